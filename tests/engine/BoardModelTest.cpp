/*
 * Checks the plain engine's board model on the 8x8, 10x10 and 88-square octagon boards: the start
 * position, the order in which flips are recorded, geometry and square names, input checks of
 * SetPosition, and agreement between the move primitives. Two helpers turn a text diagram into a
 * framed board and list a position's move squares in generated order. The longer tests play seeded
 * random games with PlayRandom and, at every position, compare a Snapshot taken before a move with
 * one taken after it is undone, so any state a make/undo variant forgets to restore shows up as a
 * mismatch.
 */
#include <gtest/gtest.h>

#include <random>

#include "PlainEngine.h"
#include "TestPositions.h"

using namespace kelvaris;
using namespace kelvaris::test;

namespace {

// Keeps the order in which Moves lists them, so a test can compare against an exact square
// sequence.
std::vector<int> MoveSquares(TOthelloEngine& e)
{
    std::vector<int> v;
    for (auto& m : Moves(e)) v.push_back(m.Square);
    return v;
}

// InitFrame comes first so the frame cells stay Outside and only inner cells are written. On 8x8
// the row stride is Width 10, so 'X' at row 4, column 4 (r = 3, c = 3) lands on (3+1)*10 + 3+1 =
// 44. Any character other than 'X' or 'O' becomes Empty.
TBoard BoardFromText(TOthelloEngine& e, const char* rows)
{
    // rows: N*N characters, 'X' black, 'O' white, '-' empty, row 1 first
    TBoard b;
    e.InitFrame(b);
    for (int r = 0; r < e.BoardSize; ++r)
        for (int c = 0; c < e.BoardSize; ++c) {
            char ch = rows[r * e.BoardSize + c];
            b[(r + 1) * e.Width + c + 1] = ch == 'X' ? Black : ch == 'O' ? White : Empty;
        }
    return b;
}

} // namespace

TEST(BoardModel, StartPositionMoves)
{
    TPlainEngine e(8);
    e.NewGamePosition();
    EXPECT_EQ(e.Board[44], White);
    EXPECT_EQ(e.Board[55], White);
    EXPECT_EQ(e.Board[45], Black);
    EXPECT_EQ(e.Board[54], Black);
    EXPECT_EQ(MoveSquares(e), (std::vector<int>{34, 43, 56, 65}));
    EXPECT_EQ(e.CountMoves(), 4);
    for (auto& m : Moves(e)) {
        ASSERT_EQ(m.FlipCount, 1);
        // Both d3 (34) and c4 (43) flip the white disc on 44; the other two moves flip the white
        // disc on 55.
        EXPECT_EQ(m.Flipped[0], (m.Square == 34 || m.Square == 43) ? 44 : 55);
    }
    EXPECT_EQ(e.OwnDiscs, 2);
    EXPECT_EQ(e.OtherDiscs, 2);
    EXPECT_EQ(e.Empties, 60);
}

TEST(BoardModel, FlipOrderIsNorthWestFirstEastLastNearestFirst)
{
    TPlainEngine e(8);
    // Black plays d4 (44) into a star of white lines closed by black discs.
    TBoard b = BoardFromText(e,
                             "X--X--X-"
                             "-O-O-O--"
                             "--OOO---"
                             "XOO-OOOX"
                             "--OOO---"
                             "-O-O-O--"
                             "X--X--X-"
                             "--------");
    e.SetPosition(b, Black);
    TMoveRecord rec;
    // A nonzero sentinel, so the test can tell whether ComputeMove clears the hash deltas or
    // leaves them as they were.
    rec.HashDelta[0] = rec.HashDelta[1] = 0xDEADBEEF; // must not survive
    // Seventeen flips is the sum over all eight lines of the star.
    ASSERT_EQ(e.ComputeMove(44, rec), 17);
    // directions NW, NE, N, W, SE, SW, S, E; nearest disc first
    const std::vector<int> expected = {33, 22, 35, 26, 34, 24, 43, 42, 55, 66, 53, 62, 54, 64, 45, 46, 47};
    EXPECT_EQ(std::vector<int>(rec.Flipped, rec.Flipped + rec.FlipCount), expected);
    EXPECT_EQ(rec.Square, 44);
    EXPECT_EQ(e.CountFlips(44), rec.FlipCount);
    EXPECT_EQ(rec.HashDelta[0], 0u);
    EXPECT_EQ(rec.HashDelta[1], 0u);
}

TEST(BoardModel, GeometryAndText)
{
    TPlainEngine e8(8), e10(10), oct(88);
    EXPECT_EQ(e8.SquareCount(), 64);
    EXPECT_EQ(e10.SquareCount(), 100);
    EXPECT_EQ(oct.SquareCount(), 88);
    EXPECT_EQ(e8.FirstInnerSquare, 11);
    EXPECT_EQ(e8.LastInnerSquare, 88);
    EXPECT_EQ(e10.FirstInnerSquare, 13);
    // The 10x10 board uses a row stride of 12: a1 is 1*12 + 1 = 13 and j10 is 10*12 + 10 = 130.
    EXPECT_EQ(e10.LastInnerSquare, 130);
    EXPECT_EQ(e8.MoveToText(34), "d3");
    EXPECT_EQ(e10.MoveToText(13), "a1");
    EXPECT_EQ(e10.MoveToText(130), "j10");
    EXPECT_EQ(e8.Region[44], 0);
    EXPECT_EQ(e8.Region[55], 3);
    EXPECT_EQ(e8.Region[18], 1);
    EXPECT_EQ(e8.Region[81], 2);
    EXPECT_EQ(e8.Region[0], 4);
    EXPECT_EQ(TOthelloEngine::OpponentOf(1), -1);
    EXPECT_EQ(TOthelloEngine::OpponentOf(-1), 1);
    // A side value of 0 is pinned to give -1, the same result as Black.
    EXPECT_EQ(TOthelloEngine::OpponentOf(0), -1);

    TBoard b;
    e8.InitFrame(b);
    for (int s = 0; s < BoardCells; ++s) {
        // Inner cells of the 8x8 frame are 11..88 with a units digit from 1 to 8; everything else,
        // including 0 and 9 in each row, is frame.
        const bool inner = s >= 11 && s <= 88 && s % 10 >= 1 && s % 10 <= 8;
        EXPECT_EQ(b[s], inner ? Empty : Outside) << "cell " << s;
    }
    oct.NewGamePosition();
    for (int s : OctagonCutSquares) EXPECT_EQ(oct.Board[s], Outside);
    // 88 playable squares minus the 4 starting discs leaves 84 empties.
    EXPECT_EQ(oct.Empties, 84);
}

TEST(BoardModel, NoMovesLeavesListEmpty)
{
    TPlainEngine e(8);
    TBoard b;
    e.InitFrame(b);
    // White has no disc on the board, so it cannot outflank anything and has no move at all.
    b[11] = Black;
    b[12] = Black;
    e.SetPosition(b, White);
    EXPECT_EQ(e.CountMoves(), 0);
    TMoveList list;
    e.GenerateMovesHashed(list);
    EXPECT_EQ(list.First(), nullptr);
}

TEST(BoardModel, SetPositionRejectsBadInput)
{
    TPlainEngine e(8);
    TBoard b;
    e.InitFrame(b);
    EXPECT_THROW(e.SetPosition(b, 0), std::runtime_error);
    EXPECT_THROW(e.SetPosition(b, 2), std::runtime_error);
    TBoard bad = b;
    bad[44] = 3;
    EXPECT_THROW(e.SetPosition(bad, Black), std::runtime_error);
    bad = b;
    bad[44] = Outside; // not a cut square on 8x8
    EXPECT_THROW(e.SetPosition(bad, Black), std::runtime_error);
    bad = b;
    bad[10] = Black; // frame
    EXPECT_THROW(e.SetPosition(bad, Black), std::runtime_error);
    // Besides the exception type, the message itself has to name the side to move.
    try {
        e.SetPosition(b, 5);
    } catch (const std::runtime_error& ex) {
        EXPECT_NE(std::string(ex.what()).find("side to move"), std::string::npos);
    }
}

// Every make/undo variant restores everything exactly, on every board kind,
// at every position of random games.
TEST(BoardModel, MakeUndoVariantsRestoreState)
{
    std::mt19937 rng(7);
    for (int kind : {8, 10, 88}) {
        TPlainEngine e(kind);
        for (int game = 0; game < 20; ++game) {
            e.NewGamePosition();
            do {
                // Region empties are counted before the snapshot, so the parity variants are
                // compared against correct region counts.
                e.CountRegionEmpties();
                const Snapshot before = Take(e);
                TMoveList list;
                e.GenerateMovesHashed(list);
                for (TMoveRecord* m = list.First(); m; m = m->Next) {
                    e.MakeMove(*m);
                    EXPECT_EQ(e.Board[m->Square], before.Side);
                    EXPECT_EQ(e.Empties, before.Empties - 1);
                    // Switching twice returns the side to where MakeMove left it, which is the
                    // state UndoMove expects.
                    e.SwitchPlayer();
                    e.SwitchPlayer();
                    e.UndoMove(*m);
                    ASSERT_EQ(Take(e), before);

                    e.MakeMoveParity(*m);
                    EXPECT_EQ(e.RegionEmpties[e.Region[m->Square]], before.RegionEmpties[e.Region[m->Square]] - 1);
                    e.UndoMoveParity(*m);
                    ASSERT_EQ(Take(e), before);

                    // The quick variant leaves Board untouched and only moves the counters: own
                    // discs grow by the flips plus the placed disc.
                    e.MakeMoveQuick(*m);
                    EXPECT_EQ(e.Board, before.Board);
                    EXPECT_EQ(e.OwnDiscs, before.Own + m->FlipCount + 1);
                    e.UndoMoveQuick(*m);
                    ASSERT_EQ(Take(e), before);

                    TMoveRecord rec;
                    EXPECT_EQ(e.PlayFlips(m->Square, rec), m->FlipCount);
                    EXPECT_EQ(e.Board[m->Square], before.Side);
                    for (int i = 0; i < rec.FlipCount; ++i) EXPECT_EQ(e.Board[rec.Flipped[i]], before.Side);
                    // PlayFlips writes only the board, so copying the board back restores the
                    // position.
                    e.Board = before.Board;
                }
                // Nested: two plies deep, then undone in reverse order.
                if (TMoveRecord* m = list.First()) {
                    e.MakeMove(*m);
                    // The opponent must be to move before the reply is generated. Each UndoMove
                    // then runs with the side as it stood right after its own MakeMove, hence the
                    // SwitchPlayer before undoing m.
                    e.SwitchPlayer();
                    TMoveList inner;
                    e.GenerateMovesHashed(inner);
                    if (TMoveRecord* r = inner.First()) {
                        e.MakeMove(*r);
                        e.SwitchPlayer();
                        e.SwitchPlayer();
                        e.UndoMove(*r);
                    }
                    e.SwitchPlayer();
                    e.UndoMove(*m);
                    ASSERT_EQ(Take(e), before);
                }
            } while (PlayRandom(e, rng));
            // invariants after a whole game
            int own = 0, other = 0, empty = 0;
            for (int s = e.FirstInnerSquare; s <= e.LastInnerSquare; ++s) {
                // Counted from the side to move's point of view, which is how OwnDiscs and
                // OtherDiscs are kept.
                if (e.Board[s] == e.SideToMove) ++own;
                else if (e.Board[s] == e.OtherSide) ++other;
                else if (e.Board[s] == Empty) ++empty;
            }
            EXPECT_EQ(own, e.OwnDiscs);
            EXPECT_EQ(other, e.OtherDiscs);
            EXPECT_EQ(empty, e.Empties);
            // The empty list must hold exactly one node per empty square.
            EXPECT_EQ(static_cast<int>(EmptyOrder(e).size()), e.Empties);
        }
    }
}

// The generated lists agree with a plain scan of the board on legality and
// flip counts.
TEST(BoardModel, PrimitivesAgreeWithEachOther)
{
    std::mt19937 rng(11);
    for (int kind : {8, 10, 88}) {
        TPlainEngine e(kind);
        for (int game = 0; game < 10; ++game) {
            e.NewGamePosition();
            do {
                auto moves = Moves(e);
                size_t k = 0;
                // Walks the engine's empty list from its first real node until the node whose
                // Square is 0, which closes the list.
                for (const TEmptyNode* n = e.EmptyList[0].Next; n->Square != 0; n = n->Next) {
                    const int sq = n->Square;
                    TMoveRecord rec;
                    const int flips = e.ComputeMove(sq, rec);
                    EXPECT_EQ(flips, e.CountFlips(sq));
                    EXPECT_EQ(flips > 0, e.IsLegalMove(sq));
                    if (flips > 0) {
                        ASSERT_LT(k, moves.size());
                        // The generated list follows the empty-list order, skipping illegal
                        // squares, so its k-th entry must be the k-th legal square met here.
                        EXPECT_EQ(moves[k].Square, sq);
                        EXPECT_EQ(moves[k].FlipCount, flips);
                        ++k;
                    }
                }
                EXPECT_EQ(k, moves.size());
                EXPECT_EQ(static_cast<int>(moves.size()), e.CountMoves());
            } while (PlayRandom(e, rng));
        }
    }
}

// A hand-made 10x10 position with 56 legal moves: lists hold them all.
TEST(BoardModel, ListsHoldMoreThanFiftyMoves)
{
    TPlainEngine e(10);
    TBoard b = BoardFromText(e,
                             "----------"
                             "-XOO--OXO-"
                             "-OXXXXXXO-"
                             "-OXO--OOX-"
                             "----------"
                             "--------O-"
                             "-OXO--OOOX"
                             "XXXX-OXXO-"
                             "-OXOO-XOO-"
                             "----------");
    e.SetPosition(b, Black);
    // 56 is more than fifty, so both CountMoves and the generated list must handle a list that
    // long in full.
    EXPECT_EQ(e.CountMoves(), 56);
    EXPECT_EQ(Moves(e).size(), 56u);
}
