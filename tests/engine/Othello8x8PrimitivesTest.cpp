/*
 * Checks the 8x8 engine's specialised mailbox and bitboard move primitives against the generic
 * `TPlainEngine` scan, using one shared corpus of random-game and set-up positions. Mailbox
 * squares are numbered 10 * row + column (11..88), so a step of 1 moves one column and 10 one row.
 * The checks cover flip counts, flip sets, hash deltas, scan order and the boards after a move.
 * They also cover move-list order, the empty-square order, corner stability and runs that end on
 * the board's edges.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Othello8x8LastFlips.h"
#include "Test8x8.h"

using namespace kelvaris;
using namespace kelvaris::test;

namespace {

// Random games at every stage and set-ups with empty centre squares.
std::vector<Position> Corpus()
{
    std::vector<Position> v;
    // A fixed seed keeps the corpus the same on every run, so a failure can be reproduced.
    std::mt19937 rng(2024);
    TPlainEngine e(8);
    for (int game = 0; game < 60; ++game) {
        e.NewGamePosition();
        // The do-while records the position before each random move, so every game contributes its
        // start position and each position reached after a successful move.
        do v.push_back({e.Board, e.SideToMove});
        while (PlayRandom(e, rng));
    }
    // Each set-up has between 1 and 40 empties, and its third argument alternates between even and
    // odd `i`.
    for (int i = 0; i < 1500; ++i) v.push_back(RandomSetup(rng, 1 + static_cast<int>(rng() % 40), i % 2 == 0));
    return v;
}

const std::vector<Position>& TheCorpus()
{
    // A function-local static builds the corpus once, on first use, and both corpus tests then
    // share it.
    static const std::vector<Position> corpus = Corpus();
    return corpus;
}

uint64_t BitsOf(const TBoard& b, int colour)
{
    // Only inner squares are visited, so frame cells never set a bit; `SquareBit8x8` maps each one
    // to its bitboard bit.
    uint64_t bits = 0;
    for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 8; ++c)
            if (b[10 * r + c] == colour) bits |= SquareBit8x8(10 * r + c);
    return bits;
}

// Rank of the direction from `square` to `f` in a direction order, and the distance.
std::pair<int, int> DirectionAndDistance(int square, int f, const std::vector<int>& order)
{
    // `f` must lie on a line through `square` and differ from it; otherwise `dist` is zero and the
    // divisions below fail.
    const int dr = f / 10 - square / 10, dc = f % 10 - square % 10;
    const int dist = std::max(std::abs(dr), std::abs(dc));
    // Dividing by the Chebyshev distance gives the unit step. For example, square 44 and f 66 give
    // dr 2, dc 2, dist 2 and step 11.
    const int d = (dr / dist) * 10 + dc / dist;
    // A step missing from `order` ranks as `order.size()`. The pair compares direction rank first
    // and distance second.
    return {static_cast<int>(std::find(order.begin(), order.end(), d) - order.begin()), dist};
}

void ExpectScanOrder(const TMoveRecord& rec, int square, const std::vector<int>& order)
{
    // Strictly increasing pairs mean the flips are grouped by direction in the given order, nearer
    // discs first within a direction, with no square repeated.
    for (int i = 1; i < rec.FlipCount; ++i)
        ASSERT_LT(DirectionAndDistance(square, rec.Flipped[i - 1], order),
                  DirectionAndDistance(square, rec.Flipped[i], order))
            << "square " << square;
}

std::set<int> FlipSet(const TMoveRecord& r) { return std::set<int>(r.Flipped, r.Flipped + r.FlipCount); }

// These are the direction offsets in the order each scan must report its flips; the hashed scan
// starts with 1, 10, 9, 11.
const std::vector<int> HashedOrder = {1, 10, 9, 11, -1, -10, -9, -11};
const std::vector<int> PlainOrder = {1, -1, 9, -9, 10, -10, 11, -11};

} // namespace

// The count of the last empty square's flips against the flips made, on
// boards of random fills, some nearly all one colour so that runs reach
// across the board and end on its edges.
TEST(Othello8x8Bitboard, LastFlipCountEqualsTheFlipsMade)
{
    std::mt19937_64 rng(7);
    for (int round = 0; round < 400; ++round) {
        uint64_t fill = rng();
        // OR-ing three random words sets about seven bits in eight, so runs of the mover's discs
        // reach the edges. AND-ing in the next line clears about as many, favouring the opponent.
        if (round % 4 == 1) fill |= rng() | rng(); // mostly the mover's
        if (round % 4 == 2) fill &= rng() & rng(); // mostly the opponent's
        for (int r = 1; r <= 8; ++r)
            for (int c = 1; c <= 8; ++c) {
                const int sq = 10 * r + c;
                // Every square except `sq` is filled, so the opponent is the complement of the
                // mover. That is why `CountLastFlips8x8` needs only the mover's bits.
                const uint64_t empty = SquareBit8x8(sq), mover = fill & ~empty, other = ~fill & ~empty;
                ASSERT_EQ(CountLastFlips8x8(sq, mover),
                          TOthello8x8PatternEngine::PopCount64(FlipsBySquare8x8[sq](mover, other)))
                    << "square " << sq << " fill " << fill;
            }
    }
}

// Every written-out primitive against the generic scan, on every empty square
// of every corpus position, for both sides.
TEST(Othello8x8Primitives, EqualTheGenericOperations)
{
    TPlainEngine plain(8);
    T8x8TestEngine fast;
    long checked = 0;
    for (const Position& p : TheCorpus())
        for (int side : {Black, White}) {
            plain.SetPosition(p.Board, side);
            fast.SetPosition(p.Board, side);
            // The empty list is circular with a head node at index 0; the walk stops on reaching a
            // node whose square is 0.
            for (const TEmptyNode* n = plain.EmptyList[0].Next; n->Square != 0; n = n->Next) {
                const int sq = n->Square;
                // `g` comes from the generic engine, `h` from the fast hashed scan, and `c` from
                // the fast plain scan.
                TMoveRecord g{}, h{}, c{};
                const int count = plain.ComputeMoveHashed(sq, g);
                ASSERT_EQ(fast.ComputeMoveHashed(sq, h), count);
                ASSERT_EQ(fast.ComputeMove(sq, c), count);
                ASSERT_EQ(fast.CountFlips(sq), count);
                ASSERT_EQ(fast.IsLegalMove(sq), count > 0);
                if (count == 0) continue;
                ++checked;
                // Flips are compared as sets because the two scans emit them in different orders;
                // `ExpectScanOrder` checks each order below.
                ASSERT_EQ(FlipSet(h), FlipSet(g));
                ASSERT_EQ(FlipSet(c), FlipSet(g));
                ASSERT_EQ(h.HashDelta[0], g.HashDelta[0]);
                ASSERT_EQ(h.HashDelta[1], g.HashDelta[1]);
                ASSERT_EQ(h.Square, sq);
                ASSERT_EQ(c.Square, sq);
                ExpectScanOrder(h, sq, HashedOrder);
                ExpectScanOrder(c, sq, PlainOrder);

                TMoveRecord pf{};
                const TBoard before = fast.Board;
                ASSERT_EQ(fast.PlayFlips(sq, pf), count);
                // `PlayFlips` must list its flips in exactly the hashed scan's order, not just as
                // the same set.
                ASSERT_EQ(std::vector<int>(pf.Flipped, pf.Flipped + count),
                          std::vector<int>(h.Flipped, h.Flipped + count));
                TBoard expected = before;
                plain.PlayFlips(sq, g);
                expected = plain.Board;
                ASSERT_EQ(fast.Board, expected);
                // `PlayFlips` changed both boards, so both engines are reset before the next empty
                // square is tried.
                fast.SetPosition(p.Board, side);
                plain.SetPosition(p.Board, side);
            }
            // the move list: the same moves, in the 8x8 square order
            std::vector<int> want;
            // The expected list follows `SquareOrder8x8`, so `Moves(fast)` must match both the
            // moves and their order.
            for (int sq : SquareOrder8x8)
                if (plain.Board[sq] == Empty && plain.IsLegalMove(sq)) want.push_back(sq);
            std::vector<int> got;
            for (const TMoveRecord& m : Moves(fast)) got.push_back(m.Square);
            ASSERT_EQ(got, want);
            ASSERT_EQ(fast.CountMoves(), static_cast<int>(want.size()));
        }
    // The threshold guards against a corpus that exercises too few legal moves to be meaningful.
    EXPECT_GT(checked, 20000);
}

// The bitboard flips (the generated per-square code, and the vector code where
// it is built) against the generic operations: count and the bitboards after
// the move; frame squares change nothing.
TEST(Othello8x8Bitboard, GeneratedCodeEqualsTheGenericOperations)
{
    TPlainEngine plain(8);
    T8x8TestEngine fast;
    long checked = 0;
    for (const Position& p : TheCorpus())
        for (int side : {Black, White}) {
            fast.SetPosition(p.Board, side);
            plain.SetPosition(p.Board, side);
            fast.BuildBitboards();
            // These are snapshots: the count and table calls below must leave the bitboards
            // unchanged, and `MakeMoveBitboard` is undone by hand.
            const uint64_t own = fast.OwnBits, opp = fast.OppBits;
            ASSERT_EQ(own, BitsOf(p.Board, side));
            ASSERT_EQ(opp, BitsOf(p.Board, -side));
            ASSERT_EQ(fast.MobilityBitboard(), [&] {
                uint64_t m = 0;
                for (int sq : SquareOrder8x8)
                    if (plain.Board[sq] == Empty && plain.IsLegalMove(sq)) m |= SquareBit8x8(sq);
                return m;
            }());
            // Frame cells are included on purpose; each must report zero flips and leave both
            // bitboards as they were.
            for (int sq = 0; sq < BoardCells; ++sq) {
                const bool inner = sq >= 11 && sq <= 88 && sq % 10 != 0 && sq % 10 != 9;
                // Occupied inner squares are skipped because callers only pass empty squares.
                if (inner && p.Board[sq] != Empty) continue; // callers pass empty squares only
                TMoveRecord g{};
                const int count = inner ? plain.ComputeMoveHashed(sq, g) : 0;

                ASSERT_EQ(fast.CountFlipsBitboard(sq), count) << sq;
                // the table the vector flips replace where the processor has them
                if (sq < 100) {
                    ASSERT_EQ(FlipsBySquare8x8[sq](own, opp), Flips8x8(sq, own, opp)) << sq;
                }
                ASSERT_EQ(fast.OwnBits, own);
                ASSERT_EQ(fast.OppBits, opp);

                ASSERT_EQ(fast.MakeMoveBitboard(sq), count) << sq;
                uint64_t wantOwn = own, wantOpp = opp;
                if (count) {
                    // The expected bitboards come from the generic board after the move; the
                    // generic engine is then reset.
                    plain.PlayFlips(sq, g);
                    wantOwn = BitsOf(plain.Board, side);
                    wantOpp = BitsOf(plain.Board, -side);
                    plain.SetPosition(p.Board, side);
                }
                ASSERT_EQ(fast.OwnBits, wantOwn) << sq;
                ASSERT_EQ(fast.OppBits, wantOpp) << sq;
                // The fast engine is restored directly on its bitboards, without a `SetPosition`
                // call.
                fast.OwnBits = own;
                fast.OppBits = opp;

                if (count) ++checked;
            }
        }
    EXPECT_GT(checked, 20000);
}

TEST(Othello8x8Primitives, SquareOrderAndStartPosition)
{
    // `SquareOrder8x8` must name each of the 64 inner squares exactly once, from 11 up to 88.
    std::set<int> all(SquareOrder8x8.begin(), SquareOrder8x8.end());
    EXPECT_EQ(all.size(), 64u);
    EXPECT_EQ(*all.begin(), 11);
    EXPECT_EQ(*all.rbegin(), 88);

    T8x8TestEngine e;
    e.NewGamePosition();
    const std::vector<int> order = EmptyOrder(e);
    ASSERT_EQ(order.size(), 60u);
    // At the start position the empty order lists the corners first and the corners' diagonal
    // neighbours last.
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 4), (std::vector<int>{11, 18, 81, 88}));
    EXPECT_EQ(std::vector<int>(order.end() - 4, order.end()), (std::vector<int>{22, 27, 72, 77}));
    std::vector<int> moves;
    for (const TMoveRecord& m : Moves(e)) {
        moves.push_back(m.Square);
        EXPECT_EQ(m.FlipCount, 1);
    }
    // These are the four opening moves in square order, each flipping one disc.
    EXPECT_EQ(moves, (std::vector<int>{34, 43, 56, 65}));

    // a set-up with an empty centre square lists it after every other square
    TBoard b = e.Board;
    // Square 12 becomes black as square 45 is emptied, keeping a black disc on the board.
    b[45] = Empty;
    b[12] = Black;
    e.SetPosition(b, Black);
    EXPECT_EQ(EmptyOrder(e).back(), 45);

    // full board: nothing to list, nothing to generate
    TBoard full = Board8x8FromText("XOXOXOXOXOXOXOXOXOXOXOXOXOXOXOXOXOXOXOXOXOXOXOXOXOXOXOXOXOXOXOXO");
    e.SetPosition(full, White);
    EXPECT_TRUE(EmptyOrder(e).empty());
    EXPECT_TRUE(Moves(e).empty());
    TBitboardMove list[MaxBitboardMoves];
    // Bitboards are rebuilt from the full board before generation, which reads `OwnBits` and
    // `OppBits`.
    e.BuildBitboards();
    EXPECT_EQ(e.GenerateMovesBitboard(list), 0);
}

TEST(Othello8x8Primitives, RunsAlongTheTopEdgeAndFlipOrder)
{
    T8x8TestEngine e;
    // a1 empty, b1..g1 white, h1 black: black's a1 flips six
    e.SetPosition(Board8x8FromText("-OOOOOOX"
                                   "X-------"
                                   "--------"
                                   "--------"
                                   "--------"
                                   "--------"
                                   "--------"
                                   "--------"),
                  Black);
    EXPECT_EQ(e.CountFlips(11), 6);
    e.BuildBitboards();
    EXPECT_EQ(e.CountFlipsBitboard(11), 6);
    ASSERT_EQ(e.MakeMoveBitboard(11), 6);
    // Bits follow row-major order from a1 at bit 0, so 0xFF is the whole first row. Black ends up
    // owning a1 to h1 and a2.
    EXPECT_EQ(e.OwnBits, 0xFFull | SquareBit8x8(21)); // a1..h1 and a2
    EXPECT_EQ(e.OppBits, 0u);
    // with h1 white too, the row brackets nothing
    e.SetPosition(Board8x8FromText("-OOOOOOO"
                                   "--------"
                                   "--------"
                                   "--------"
                                   "--------"
                                   "--------"
                                   "--------"
                                   "-------X"),
                  Black);
    EXPECT_EQ(e.CountFlips(11), 0);
    e.BuildBitboards();
    // Without a bracketing disc the move flips nothing, and black keeps only its h8 disc.
    EXPECT_EQ(e.MakeMoveBitboard(11), 0);
    EXPECT_EQ(e.OwnBits, SquareBit8x8(88));

    // d4 (44) flips east (45) and south (54): +1 first for the hashed scan,
    // and for ComputeMove a west run (43) before the south one
    e.SetPosition(Board8x8FromText("--------"
                                   "--------"
                                   "--------"
                                   "-XO-OX--"
                                   "---O----"
                                   "---X----"
                                   "--------"
                                   "--------"),
                  Black);
    TMoveRecord r{};
    ASSERT_EQ(e.ComputeMoveHashed(44, r), 3);
    EXPECT_EQ(std::vector<int>(r.Flipped, r.Flipped + 3), (std::vector<int>{45, 54, 43}));
    ASSERT_EQ(e.ComputeMove(44, r), 3);
    // `ComputeMove` follows `PlainOrder`, so its west run (step -1) comes before the south run
    // (step 10).
    EXPECT_EQ(std::vector<int>(r.Flipped, r.Flipped + 3), (std::vector<int>{45, 43, 54}));
}

TEST(Othello8x8Primitives, CornerStability)
{
    T8x8TestEngine e;
    e.NewGamePosition();
    EXPECT_EQ(e.CornerStability(Black), 0);
    struct Case {
        std::string board;
        int black;
    };
    // The string covers rows three to eight, which stay empty in the first three cases.
    const std::string rest(48, '-');
    const Case cases[] = {
        {"XX------" "X-------" + rest, 3},          // a1 with b1 and a2
        {"-X------" "X-------" + rest, 0},          // neighbours without the corner
        {"XXO-----" "O-------" + rest, 2},          // a white a2 counts nothing
        {"XX----XX" "X------X" + std::string(32, '-') + "X------X" "XX----XX", 12},
    };
    for (const Case& c : cases) {
        e.SetPosition(Board8x8FromText(c.board.c_str()), Black);
        EXPECT_EQ(e.CornerStability(Black), c.black) << c.board;
        // The bitboard version must agree with the mailbox version for both colours. White has no
        // discs here, so its count is compared rather than fixed.
        e.BuildBitboards();
        EXPECT_EQ(e.CornerStabilityBitboard(Black), c.black) << c.board;
        EXPECT_EQ(e.CornerStabilityBitboard(White), e.CornerStability(White)) << c.board;
    }
}
