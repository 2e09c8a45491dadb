#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "Patterns.h"
#include "Test8x8.h"

using namespace kelvaris;
using namespace kelvaris::test;

namespace {

Position FromText(const char* text, char side) { return {Board8x8FromText(text), side == 'X' ? Black : White}; }

// A fail-soft value against the true one: a bound on the right side of it
// when outside the window, the value itself inside.
::testing::AssertionResult FailSoft(int v, int alpha, int beta, int truth)
{
    const bool ok = v <= alpha ? truth <= v : v >= beta ? truth >= v : truth == v;
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "window (" << alpha << ", " << beta << ") gave " << v << ", true value "
                                         << truth;
}

// Mixed corpus of random-game endings and set-ups (some with empty centre
// squares), 0 to 12 empties, shuffled so that disc parities alternate.
std::vector<std::pair<Position, int>> SolverCorpus()
{
    std::mt19937 rng(77);
    TPlainEngine game(8);
    std::vector<std::pair<Position, int>> v;
    for (int empties = 0; empties <= 12; ++empties) {
        const int count = empties <= 8 ? 160 : empties <= 10 ? 40 : 10;
        for (int i = 0; i < count; ++i) {
            Position p;
            if (i % 2 == 0) {
                if (!RandomGamePosition(game, rng, empties, p)) continue;
            } else {
                p = RandomSetup(rng, empties, i % 4 == 1);
            }
            v.push_back({p, NaiveValue(p)});
        }
    }
    std::shuffle(v.begin(), v.end(), rng);
    return v;
}

} // namespace

// One long-lived engine (its table kept across all positions) against plain
// alpha-beta, under the full window and random windows.
TEST(Othello8x8Solver, EqualsNaiveNegamax)
{
    const auto corpus = SolverCorpus();
    ASSERT_GT(corpus.size(), 1500u);
    T8x8TestEngine e(16);
    std::mt19937 rng(5);
    for (const auto& [p, truth] : corpus) {
        e.SetPosition(p.Board, p.Side);
        e.CountRegionEmpties();
        const Snapshot before = Take(e);
        ASSERT_EQ(e.SolveExact(-64, 64, false), truth);
        ASSERT_TRUE(Take(e) == before);
        for (int w = 0; w < 3; ++w) {
            const int alpha = -66 + static_cast<int>(rng() % 131);
            const int beta = alpha + 1 + static_cast<int>(rng() % (w == 0 ? 1 : 24));
            ASSERT_TRUE(FailSoft(e.SolveExact(alpha, beta, false), alpha, beta, truth));
        }
        ASSERT_TRUE(Take(e) == before);
        e.BuildBitboards();
        const uint64_t own = e.OwnBits, opp = e.OppBits;
        e.SolveExact(-1, 1, false);
        EXPECT_EQ(e.OwnBits, own);
        EXPECT_EQ(e.OppBits, opp);
    }
}

// The layers below the table, each entered on its own: they take the
// position from the engine's fields and leave every field as it was.
TEST(Othello8x8Solver, LowerLayersEqualNaiveNegamax)
{
    const auto corpus = SolverCorpus();
    T8x8TestEngine e(12);
    std::mt19937 rng(9);
    int checked = 0;
    for (const auto& [p, truth] : corpus) {
        e.SetPosition(p.Board, p.Side);
        if (e.Empties > 7) continue;
        e.CountRegionEmpties();
        e.BuildBitboards();
        const Snapshot before = Take(e);
        const int64_t nodes = e.NodeCount;
        for (int w = 0; w < 3; ++w) {
            const int alpha = w == 0 ? -64 : -66 + static_cast<int>(rng() % 131);
            const int beta = w == 0 ? 64 : alpha + 1 + static_cast<int>(rng() % (w == 1 ? 1 : 24));
            ASSERT_TRUE(FailSoft(e.SolveParity(alpha, beta, false), alpha, beta, truth));
            if (e.Empties <= 4) {
                ASSERT_TRUE(FailSoft(e.SolveFew(alpha, beta, false), alpha, beta, truth));
            }
            if (e.Empties == 3) {
                ASSERT_TRUE(FailSoft(e.SolveLast3(alpha, beta, false), alpha, beta, truth));
            }
            ASSERT_TRUE(Take(e) == before);
            ++checked;
        }
        EXPECT_GT(e.NodeCount, nodes);
    }
    EXPECT_GT(checked, 1000);
    // the packed square list holds at most eight squares
    const Position start = FromText("---------------------------OX------XO---------------------------", 'X');
    e.SetPosition(start.Board, start.Side);
    e.BuildBitboards();
    EXPECT_THROW(e.SolveParity(-64, 64, false), std::logic_error);
}

// Last-two-squares counting: the value of the first square survives a lazy
// fail-low of the second; a lazy fail-low of the first does not end the node;
// a centre square can flip 19 discs, so the lazy bounds must allow for it.
TEST(Othello8x8Solver, LastTwoSquaresFixtures)
{
    struct Case {
        const char* board;
        char side;
        int alpha, beta, truth;
    };
    const Case cases[] = {
        {"XXXOOOXXOOXXOXOXXOXXOOXOXOXOOXXOXXXXXX-OXOOOOXXXXOXOXOXX-XXXXXXO", 'O', 30, 40, 34},
        {"XOOXXXOXXOOOOOXXOXXOOOOOOOOO-OOOOOOOOOOOOOOXOOOOOOOXOOOX-OOOOOOX", 'X', 14, 22, 18},
        {"XXOOOOO-OXOOOOOOOOOOXOOOOOOOOOOOXOO-OOOOOXOXOOXOOOOXOOXXXOXXXOOX", 'O', -34, -27, -18},
    };
    T8x8TestEngine e;
    for (const Case& c : cases) {
        const Position p = FromText(c.board, c.side);
        ASSERT_EQ(NaiveValue(p), c.truth);
        e.SetPosition(p.Board, p.Side);
        e.BuildBitboards();
        const TEmptyNode* n = e.EmptyList[0].Next;
        const int v = e.SolveLast2(c.alpha, c.beta, false, n->Square, n->Next->Square);
        EXPECT_TRUE(FailSoft(v, c.alpha, c.beta, c.truth)) << c.board;
        EXPECT_TRUE(FailSoft(e.SolveExact(c.alpha, c.beta, false), c.alpha, c.beta, c.truth)) << c.board;
    }
    // the verified case gives the exact value inside its window
    const Position p = FromText(cases[0].board, cases[0].side);
    e.SetPosition(p.Board, p.Side);
    e.BuildBitboards();
    const TEmptyNode* n = e.EmptyList[0].Next;
    EXPECT_EQ(e.SolveLast2(30, 40, false, n->Square, n->Next->Square), 34);
}

TEST(Othello8x8Solver, GameOverPassAndStoredEntries)
{
    T8x8TestEngine e;
    // neither side can move: 40 own, 20 other, 4 empties -> 24
    // empties a1, b1, a2, b2; white only off every line through them
    std::string full;
    for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 8; ++c)
            full += (r <= 2 && c <= 2) ? '-' : (r >= 3 && c >= 3 && std::abs(r - c) >= 2) ? 'O' : 'X';
    const Position over = FromText(full.c_str(), 'X');
    ASSERT_EQ(NaiveValue(over), 24);
    e.SetPosition(over.Board, over.Side);
    EXPECT_EQ(e.SolveExact(-64, 64, false), 24);
    e.SetPosition(over.Board, White);
    EXPECT_EQ(e.SolveExact(-64, 64, false), -24);

    // white to move has no move, black has: the hash layer stores a pass
    const Position pass = FromText("XXXXXXXX"
                                   "XXXXXXXX"
                                   "XXXXXXXX"
                                   "XXXXXXXX"
                                   "XXXXXXXX"
                                   "XXXXXXOO"
                                   "XXXXXX--"
                                   "XXXXXX--",
                                   'O');
    const int truth = NaiveValue(pass);
    e.SetPosition(pass.Board, pass.Side);
    ASSERT_EQ(e.CountMoves(), 0);
    EXPECT_EQ(e.SolveExact(-64, 64, false), truth);
    const THashEntry* entry = e.TableFor(e.Empties).Probe(e.HashIndex, e.HashLock);
    ASSERT_NE(entry, nullptr);
    const THashEntry stored = *entry;
    // packed fields: compare copies
    EXPECT_EQ(int{stored.BestMove}, PassMove);
    EXPECT_EQ(int{stored.Depth}, 4);
    EXPECT_EQ(int{stored.DiscFlag}, 1);
    EXPECT_EQ(int32_t{stored.Margin}, ScoreInfinity);
    EXPECT_EQ(int32_t{stored.Value}, truth);
}

// A standing stop ends a solve at once and nothing is stored; cleared,
// the solve gives the value.
TEST(Othello8x8Solver, StopEndsTheSolveAndStoresNothing)
{
    std::mt19937 rng(9);
    TPlainEngine game(8);
    Position p;
    while (!RandomGamePosition(game, rng, 11, p)) {
    }
    const int truth = NaiveValue(p);
    T8x8TestEngine e;
    e.SetPosition(p.Board, p.Side);
    e.Aborted = true;
    e.NodeCount = 0;
    e.SolveExact(-64, 64, false);
    EXPECT_EQ(e.NodeCount, 0);
    EXPECT_EQ(e.TableFor(e.Empties).Probe(e.HashIndex, e.HashLock), nullptr);
    e.Aborted = false;
    EXPECT_EQ(e.SolveExact(-64, 64, false), truth);
    EXPECT_NE(e.TableFor(e.Empties).Probe(e.HashIndex, e.HashLock), nullptr);
}

// The solver keeps its nodes of few empties in a table of their own; the
// best line shown after a solve still runs through them.
TEST(Othello8x8Solver, BestLineRunsThroughTheSolverTable)
{
    std::mt19937 rng(21);
    TPlainEngine game(8);
    for (int i = 0; i < 6; ++i) {
        Position p;
        while (!RandomGamePosition(game, rng, 11, p)) {
        }
        T8x8TestEngine e;
        e.SetPosition(p.Board, p.Side);
        const int truth = e.SolveExact(-64, 64, false);
        const std::string line = e.BestLine(11);
        // entries from 11 empties down to 8: at least four moves or passes
        std::vector<std::string> moves;
        for (size_t at = 0; at < line.size();) {
            const size_t end = line.find(' ', at);
            if (end == at || end == std::string::npos) break;
            moves.push_back(line.substr(at, end - at));
            at = end + 1;
        }
        ASSERT_GE(moves.size(), 4u) << line;
        // every move legal; the first one keeps the value
        for (size_t k = 0; k < moves.size(); ++k) {
            const std::string& m = moves[k];
            ASSERT_NE(m, "ERROR") << line;
            if (m == "pa") {
                ASSERT_EQ(e.CountMoves(), 0) << line;
                e.SwitchPlayer();
                e.ToggleSideKeys();
                continue;
            }
            TMoveList list;
            e.GenerateMovesHashed(list);
            TMoveRecord* r = list.First();
            while (r && e.MoveToText(r->Square) != m) r = r->Next;
            ASSERT_NE(r, nullptr) << m << " in " << line;
            e.MakeMove(*r);
            e.SwitchPlayer();
            if (k == 0) {
                EXPECT_EQ(-NaiveValue({e.Board, e.SideToMove}), truth) << line;
            }
        }
    }
}

TEST(Othello8x8Solver, StabilityBounds)
{
    T8x8TestEngine e;
    // alpha at 64: 62 when the opponent owns a stable disc (a corner), else 64
    const Position corner = FromText("O-------"
                                     "--------"
                                     "--XO----"
                                     "--OX----"
                                     "--------"
                                     "--------"
                                     "--------"
                                     "--------",
                                     'X');
    e.SetPosition(corner.Board, corner.Side);
    e.CountRegionEmpties();
    e.BuildBitboards();
    EXPECT_EQ(e.SolveHashed(64, 65, false), 62);
    const Position none = FromText("--------"
                                   "--------"
                                   "--XO----"
                                   "--OX----"
                                   "--------"
                                   "--------"
                                   "--------"
                                   "--------",
                                   'X');
    e.SetPosition(none.Board, none.Side);
    e.CountRegionEmpties();
    e.BuildBitboards();
    EXPECT_EQ(e.SolveHashed(64, 65, false), 64);

    // and from the mover's side: beta at -64 is cut at -62 by the mover's own
    // stable corner, at -64 without one, before any move is searched
    for (const Position* p : {&corner, &none}) {
        const Position mirrored{p->Board, p->Side == Black ? White : Black};
        e.SetPosition(mirrored.Board, mirrored.Side);
        e.CountRegionEmpties();
        e.BuildBitboards();
        const int64_t nodes = e.NodeCount;
        EXPECT_EQ(e.SolveHashed(-65, -64, false), p == &corner ? -62 : -64);
        EXPECT_EQ(e.NodeCount, nodes + 1);
    }

    // stable counts never exceed the discs that keep their colour to the end
    std::mt19937 rng(11);
    TPlainEngine game(8);
    for (int i = 0; i < 300; ++i) {
        Position p;
        if (!RandomGamePosition(game, rng, 4 + static_cast<int>(rng() % 30), p)) continue;
        e.SetPosition(p.Board, p.Side);
        e.BuildBitboards();
        const int stable = T8x8TestEngine::CountStableDiscs(e.OwnBits, e.OppBits, 1 << 30);
        TBoard kept = p.Board; // cells of the mover that never changed
        for (int playout = 0; playout < 20; ++playout) {
            game.SetPosition(p.Board, p.Side);
            while (PlayRandom(game, rng)) {
            }
            for (int s = 11; s <= 88; ++s)
                if (kept[s] == p.Side && game.Board[s] != p.Side) kept[s] = Empty;
        }
        const int survivors = static_cast<int>(std::count(kept.begin(), kept.begin() + 100, p.Side));
        ASSERT_LE(stable, survivors);
        EXPECT_GE(T8x8TestEngine::CountStableDiscs(e.OwnBits, e.OppBits, 1), stable > 0 ? 1 : 0);
    }
}

namespace {

// Stable discs as the rule reads, cell by cell: a disc counts when along each
// of its four lines the line is full, the disc stands on an edge across it,
// or a neighbour on that line is counted; repeated to a fixed point.
int PlainStableDiscs(uint64_t discs, uint64_t others)
{
    const uint64_t occ = discs | others;
    auto on = [](uint64_t b, int r, int c) { return r >= 0 && r < 8 && c >= 0 && c < 8 && ((b >> (8 * r + c)) & 1); };
    auto inside = [](int r, int c) { return r >= 0 && r < 8 && c >= 0 && c < 8; };
    static const int dr[4] = {0, 1, 1, 1}, dc[4] = {1, 0, -1, 1};
    auto full = [&](int r, int c, int k) {
        int rr = r, cc = c;
        while (inside(rr - dr[k], cc - dc[k])) rr -= dr[k], cc -= dc[k];
        for (; inside(rr, cc); rr += dr[k], cc += dc[k])
            if (!on(occ, rr, cc)) return false;
        return true;
    };
    uint64_t s = 0;
    for (bool changed = true; changed;) {
        changed = false;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                if (!on(discs, r, c) || on(s, r, c)) continue;
                bool stable = true;
                for (int k = 0; k < 4 && stable; ++k) {
                    const bool edge = !inside(r + dr[k], c + dc[k]) || !inside(r - dr[k], c - dc[k]);
                    stable = edge || full(r, c, k) || on(s, r + dr[k], c + dc[k]) || on(s, r - dr[k], c - dc[k]);
                }
                if (stable) {
                    s |= uint64_t{1} << (8 * r + c);
                    changed = true;
                }
            }
    }
    return __builtin_popcountll(s);
}

} // namespace

// The bitboard count against the cell-by-cell rule on full and nearly full
// boards of random discs (full lines of every kind) and game positions; a
// count that stops early at its threshold has reached it.
TEST(Othello8x8Solver, StableDiscsEqualThePlainRule)
{
    std::mt19937_64 rng(5);
    TPlainEngine game(8);
    std::mt19937 gameRng(6);
    // One engine for every position: a hash table per position costs minutes under AddressSanitizer.
    T8x8TestEngine e;
    for (int i = 0; i < 3000; ++i) {
        uint64_t occ = ~uint64_t{0};
        for (int k = static_cast<int>(rng() % 12); k > 0; --k) occ &= ~(uint64_t{1} << (rng() % 64));
        uint64_t discs = rng() & occ;
        if (i % 3 == 2) {
            Position p;
            if (!RandomGamePosition(game, gameRng, static_cast<int>(gameRng() % 40), p)) continue;
            e.SetPosition(p.Board, p.Side);
            e.BuildBitboards();
            occ = e.OwnBits | e.OppBits;
            discs = e.OwnBits;
        }
        const int truth = PlainStableDiscs(discs, occ & ~discs);
        ASSERT_EQ(T8x8TestEngine::CountStableDiscs(discs, occ & ~discs, 1 << 30), truth) << std::hex << discs << " "
                                                                                          << occ;
        const int threshold = static_cast<int>(rng() % 40);
        const int early = T8x8TestEngine::CountStableDiscs(discs, occ & ~discs, threshold);
        if (truth == 0) EXPECT_EQ(early, 0);
        else if (truth >= threshold) EXPECT_TRUE(early >= threshold || (threshold <= 1 && early == 1));
        else EXPECT_EQ(early, truth);
    }
}

// Empty squares beside an opponent disc, counted cell by cell with the
// board's edges, against the shifted bitboards (edge columns must not wrap).
TEST(Othello8x8Solver, PotentialMobilityCountsEmptiesBesideTheOpponent)
{
    std::mt19937_64 rng(7);
    for (int i = 0; i < 2000; ++i) {
        const uint64_t occ = rng() | rng(), own = rng() & occ, opp = occ & ~own;
        int truth = 0;
        for (int sq = 0; sq < 64; ++sq) {
            if (occ >> sq & 1) continue;
            bool beside = false;
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc) {
                    const int r = sq / 8 + dr, c = sq % 8 + dc;
                    if ((dr || dc) && r >= 0 && r < 8 && c >= 0 && c < 8 && (opp >> (8 * r + c) & 1)) beside = true;
                }
            truth += beside;
        }
        ASSERT_EQ(T8x8TestEngine::PotentialMobility(own, opp), truth) << std::hex << own << " " << opp;
    }
    // One opponent disc: a corner has three neighbours, an edge five, the middle eight.
    EXPECT_EQ(T8x8TestEngine::PotentialMobility(0, SquareBit8x8(11)), 3);
    EXPECT_EQ(T8x8TestEngine::PotentialMobility(0, SquareBit8x8(48)), 5);
    EXPECT_EQ(T8x8TestEngine::PotentialMobility(SquareBit8x8(44), SquareBit8x8(45)), 7);
}

namespace {

std::vector<Position> EndgamePositions(int count, int minEmpties, int maxEmpties, unsigned seed)
{
    std::mt19937 rng(seed);
    TPlainEngine game(8);
    std::vector<Position> v;
    while (static_cast<int>(v.size()) < count) {
        Position p;
        const int empties = minEmpties + static_cast<int>(rng() % (maxEmpties - minEmpties + 1));
        if (RandomGamePosition(game, rng, empties, p) && game.Empties == empties) v.push_back(p);
    }
    return v;
}

int Reference(const Position& p)
{
    static T8x8TestEngine ref(18);
    ref.SetPosition(p.Board, p.Side);
    return ref.SolveExact(-64, 64, false);
}

} // namespace

// The searches from 14 empties, exact selectivity, against the bitboard
// solver run from the same position; both restore the position.
TEST(Othello8x8EndSearch, ExactSearchesEqualTheSolver)
{
    T8x8TestEngine e(16);
    std::mt19937 rng(21);
    for (const Position& p : EndgamePositions(10, 14, 16, 4)) {
        const int truth = Reference(p);
        e.SetPosition(p.Board, p.Side);
        const Snapshot before = Take(e);
        int margin = 0;
        EXPECT_EQ(e.EndSearchPV(-64, 64, false, margin), truth);
        EXPECT_EQ(margin, ScoreInfinity);
        const int alpha = -40 + static_cast<int>(rng() % 80);
        EXPECT_TRUE(FailSoft(e.EndSearchScout(alpha, alpha + 1, false, margin), alpha, alpha + 1, truth));
        EXPECT_EQ(margin, ScoreInfinity);
        EXPECT_TRUE(FailSoft(e.EndSearchPV(alpha - 5, alpha + 5, false, margin), alpha - 5, alpha + 5, truth));
        Snapshot after = Take(e);
        // quadrant counts are the solver's scratch: make and undo do not keep them
        std::copy(std::begin(before.RegionEmpties), std::end(before.RegionEmpties), after.RegionEmpties);
        EXPECT_TRUE(after == before);
    }
    const Position deep = EndgamePositions(1, 18, 18, 3)[0];
    e.SetPosition(deep.Board, deep.Side);
    int margin;
    EXPECT_EQ(e.EndSearchPV(-64, 64, false, margin), Reference(deep));
}

// Null windows one after another on a warm table: a node whose entry holds
// a move but no cut-off tries that move first and orders the others only
// when it fails; every move must still be searched there.
TEST(Othello8x8EndSearch, NullWindowsOnAWarmTable)
{
    for (const Position& p : EndgamePositions(8, 15, 17, 6)) {
        const int truth = Reference(p);
        T8x8TestEngine e(16);
        e.SetPosition(p.Board, p.Side);
        for (int beta : {truth + 5, truth - 4, truth + 2, truth - 1, truth + 1, truth}) {
            int margin = 0;
            EXPECT_TRUE(FailSoft(e.EndSearchScout(beta - 1, beta, false, margin), beta - 1, beta, truth)) << beta;
        }
    }
}

// The stable-disc bound of the searches from 14 empties: fixtures where the
// stable discs decide or just fail to, then lopsided set-ups (full lines,
// many stable discs) whose cut-offs and null-window values must agree with
// the solver under windows near both ends.
TEST(Othello8x8EndSearch, StabilityCutAgreesWithTheSolver)
{
    // O owns the whole first row: 8 stable discs (their neighbours down the
    // edges are X), so X makes at most 48; X owns the last row: at least -48.
    const Position rows = FromText("OOOOOOOO"
                                   "XO-O-X-X"
                                   "--XXOO--"
                                   "-OXXOOX-"
                                   "X-OXXO-X"
                                   "--XOOX--"
                                   "O-X-O--O"
                                   "XXXXXXXX",
                                   'X');
    struct Case {
        int alpha, beta;
        bool cut;
        int bound;
    };
    const Case cases[] = {
        {48, 49, true, 48},   // low side: 64 - 2 * 8 reaches alpha
        {47, 48, false, 0},   // one short
        {-49, -48, true, -48}, // high side: 2 * 8 - 64 reaches beta
        {-48, -47, false, 0},
        {-64, 64, false, 0},  // a full window is never cut
    };
    T8x8TestEngine e(16);
    e.SetPosition(rows.Board, rows.Side);
    ASSERT_GE(e.Empties, 14);
    for (const Case& c : cases) {
        int bound = 0;
        EXPECT_EQ(e.EndStabilityCut(c.alpha, c.beta, bound), c.cut) << c.alpha << " " << c.beta;
        if (c.cut) {
            EXPECT_EQ(bound, c.bound) << c.alpha;
        }
    }

    std::mt19937 rng(31);
    int cuts = 0;
    for (int i = 0; i < 16; ++i) {
        const Position p = RandomSetup(rng, 14 + i % 2, false);
        const int truth = Reference(p);
        T8x8TestEngine f(14);
        f.SetPosition(p.Board, p.Side);
        const int windows[] = {-64, -60, -40, truth - 1, truth, 30, 50, 62, 63};
        for (int alpha : windows) {
            if (alpha < -64 || alpha > 63) continue;
            int bound = 0, margin = 0;
            if (f.EndStabilityCut(alpha, alpha + 1, bound)) {
                ++cuts;
                EXPECT_TRUE(FailSoft(bound, alpha, alpha + 1, truth)) << i;
            }
            EXPECT_TRUE(FailSoft(f.EndSearchScout(alpha, alpha + 1, false, margin), alpha, alpha + 1, truth)) << i;
            EXPECT_EQ(margin, ScoreInfinity);
        }
    }
    EXPECT_GT(cuts, 10);
}

// Near the mover's own wipe-out (beta close to -64) a move that leaves the
// mover a stable disc decides the node before its moves are ordered, in the
// solver and in the searches from 14 empties alike; the bounds it gives agree
// with plain alpha-beta on lopsided set-ups.
TEST(Othello8x8EndSearch, MoveStabilityCutNearAWipeOut)
{
    // X's one disc, c1, can take the corner a1 over b1 (its only move):
    // afterwards X holds a stable disc, so X makes at least -62.
    const Position eight = FromText("-OX-----"
                                    "OOOOOOOO"
                                    "OOOOOOOO"
                                    "OOOOOOOO"
                                    "OOOOOOOO"
                                    "OOOOOOOO"
                                    "OOOOOOOO"
                                    "OOOOOO--",
                                    'X');
    const Position fourteen = FromText("-OX-----"
                                       "OOOOOOOO"
                                       "OOOOOOOO"
                                       "OOOOOOOO"
                                       "OOOOOOOO"
                                       "OOOOOOOO"
                                       "OOOOOO--"
                                       "OO------",
                                       'X');
    T8x8TestEngine e(16);
    e.SetPosition(eight.Board, eight.Side);
    ASSERT_EQ(e.Empties, 8);
    e.CountRegionEmpties();
    e.BuildBitboards();
    int64_t nodes = e.NodeCount;
    EXPECT_EQ(e.SolveHashed(-64, -63, false), -62);
    EXPECT_EQ(e.NodeCount, nodes + 1);
    EXPECT_GE(NaiveValue(eight), -62);
    // a1, b1 and c1 are stable after it: a window that needs four is searched
    EXPECT_EQ(e.SolveHashed(-62, -61, false), -58);
    nodes = e.NodeCount;
    EXPECT_TRUE(FailSoft(e.SolveHashed(-58, -57, false), -58, -57, NaiveValue(eight)));
    EXPECT_GT(e.NodeCount, nodes + 1);

    e.SetPosition(fourteen.Board, fourteen.Side);
    ASSERT_EQ(e.Empties, 14);
    nodes = e.NodeCount;
    int margin = 0;
    EXPECT_EQ(e.EndSearchScout(-64, -63, false, margin), -62);
    EXPECT_EQ(margin, ScoreInfinity);
    EXPECT_EQ(e.NodeCount, nodes + 1);
    EXPECT_EQ(e.EndSearchPV(-66, -63, false, margin), -62);

    // the mover keeps a few discs of a random set-up; windows at the low end
    std::mt19937 rng(41);
    int cuts = 0;
    for (int i = 0; i < 60; ++i) {
        const bool deep = i % 6 == 0;
        Position p = RandomSetup(rng, deep ? 14 : 6 + i % 6, false);
        const int mover = p.Side;
        for (int sq = 11; sq <= 88; ++sq)
            if (p.Board[sq] == mover && rng() % 100 < 85) p.Board[sq] = mover == Black ? White : Black;
        const int truth = NaiveValue(p);
        T8x8TestEngine f(14);
        f.SetPosition(p.Board, p.Side);
        f.CountRegionEmpties();
        uint64_t own, opp; // the searches below leave the engine's bitboards at some inner node
        f.BoardBitboards(own, opp);
        for (int beta = -64; beta <= -50; beta += 2) {
            int bound = 0;
            if (T8x8TestEngine::MoveStabilityCut(own, opp, beta, bound)) {
                ++cuts;
                ASSERT_TRUE(FailSoft(bound, beta - 1, beta, truth)) << i;
            }
            if (deep) {
                ASSERT_TRUE(FailSoft(f.EndSearchScout(beta - 1, beta, false, margin), beta - 1, beta, truth)) << i;
            } else {
                ASSERT_TRUE(FailSoft(f.SolveExact(beta - 1, beta, false), beta - 1, beta, truth)) << i;
                ASSERT_TRUE(FailSoft(f.SolveExact(beta - 8, beta, false), beta - 8, beta, truth)) << i;
                if (f.Empties <= 7) {
                    f.BuildBitboards();
                    ASSERT_TRUE(FailSoft(f.SolveParity(beta - 1, beta, false), beta - 1, beta, truth)) << i;
                }
            }
        }
    }
    EXPECT_GT(cuts, 20);
}

// ProbCut without statistics (no .ecc rows: slope 0) is skipped, so a
// selective search gives exact values; far down a path (RankSum beyond 120)
// its margin is zero, never negative, so it does not cut against its own
// prediction.
TEST(Othello8x8EndSearch, ProbCutWithoutStatisticsAndDeepRanks)
{
    std::vector<Position> positions = EndgamePositions(30, 14, 14, 12);
    // an evaluation of its own: no .ecc rows (all zero), changed below
    const std::shared_ptr<TEvaluation> evaluation = SyntheticEvaluation<TMorvikEvaluation>(3);
    T8x8TestEngine e(16, evaluation);
    e.Selectivity = 1000;
    for (const Position& p : std::vector<Position>(positions.begin(), positions.begin() + 6)) {
        const int truth = Reference(p);
        e.SetPosition(p.Board, p.Side);
        int margin;
        for (int rank : {1, 10, 200}) {
            const int v = e.SelectiveEndSearch(truth - 1, truth, false, margin, rank);
            EXPECT_TRUE(FailSoft(v, truth - 1, truth, truth));
        }
    }

    // Statistics that say "deep value = shallow value, sigma 100 discs"; the
    // node's own evaluation is far below the window and every deeper one far
    // above it, so the shallow search predicts a value above the window.
    for (int shallow = 0; shallow < EccDepths; ++shallow) e.Evaluation->Ecc(14, shallow) = {1.0, 0.0, 100.0, 0.0};
    int checked = 0;
    for (const Position& p : std::vector<Position>(positions.begin() + 6, positions.end())) {
        const int truth = Reference(p);
        if (truth < 2) continue;
        e.SetPosition(p.Board, p.Side);
        e.FixedEvaluation = [](const T8x8TestEngine& x) { return x.Empties == 14 ? -60 * DiscValue : 60 * DiscValue; };
        int margin;
        EXPECT_GE(e.SelectiveEndSearch(0, 1, false, margin, 200), 1);
        e.FixedEvaluation = nullptr;
        ++checked;
    }
    EXPECT_GT(checked, 3);
}

// The hash layer's move list against the mailbox engine: positions and keys
// after each move (no keys where the children leave the hash layer), and
// fastest-first keys (the mover's corner stability, the opponent's replies
// with corner replies counted twice, the parity point), ties broken by the
// empty list's order whatever order the moves were generated in.
TEST(Othello8x8Solver, HashLayerMovesAndFastestFirst)
{
    std::mt19937 rng(31);
    TPlainEngine game(8);
    T8x8TestEngine e;
    int corners = 0, cornerReplies = 0;
    for (int i = 0; i < 300; ++i) {
        Position p;
        if (!RandomGamePosition(game, rng, 4 + static_cast<int>(rng() % 12), p)) continue;
        e.SetPosition(p.Board, p.Side);
        e.CountRegionEmpties();
        e.BuildBitboards();
        TBitboardMove list[MaxBitboardMoves];
        const int n = e.GenerateMovesBitboard(list);
        const std::vector<TMoveRecord> mailbox = Moves(e);
        ASSERT_EQ(n, static_cast<int>(mailbox.size()));
        std::vector<int> listOrder;
        for (const TMoveRecord& r : mailbox) listOrder.push_back(r.Square);
        e.OrderFastestFirst(list, n);
        for (int k = 0; k < n; ++k) {
            const TBitboardMove m = list[k];
            TMoveList ml;
            e.GenerateMovesHashed(ml);
            TMoveRecord* r = ml.First();
            while (r && r->Square != m.Square) r = r->Next;
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(m.FlipCount, r->FlipCount);
            if (e.Empties > 8) {
                EXPECT_EQ(m.Key[0], e.HashIndex ^ r->HashDelta[0]);
                EXPECT_EQ(m.Key[1], e.HashLock ^ r->HashDelta[1]);
            }
            const bool odd = e.Empties >= 5 && (e.RegionEmpties[e.Region[m.Square]] & 1);
            e.MakeMove(*r);
            e.SwitchPlayer();
            e.BuildBitboards();
            EXPECT_EQ(m.MoverBits, e.OppBits);
            EXPECT_EQ(m.OpponentBits, e.OwnBits);
            const int corner = e.CornerStability(e.OtherSide);
            corners += corner > 0;
            int replies = e.CountMoves();
            for (int sq : {11, 18, 81, 88})
                if (e.Board[sq] == Empty && e.IsLegalMove(sq)) ++replies;
            cornerReplies += replies > e.CountMoves();
            const int rank = static_cast<int>(std::find(SquareOrder8x8.begin(), SquareOrder8x8.end(), m.Square) -
                                              SquareOrder8x8.begin());
            EXPECT_EQ(m.SortKey, 64 * (corner - 32 * replies + (odd ? 1 : 0)) + 63 - rank) << "square " << int(m.Square);
            e.SwitchPlayer();
            e.UndoMove(*r);
            e.BuildBitboards();
            if (k > 0) {
                ASSERT_GT(list[k - 1].SortKey, m.SortKey);
                if (list[k - 1].SortKey >> 6 == m.SortKey >> 6) { // equal keys: empty list order
                    EXPECT_LT(std::find(listOrder.begin(), listOrder.end(), list[k - 1].Square),
                              std::find(listOrder.begin(), listOrder.end(), m.Square));
                }
            }
        }
    }
    EXPECT_GT(corners, 20);
    EXPECT_GT(cornerReplies, 20);
}

// Roots reach the ordering with up to 54 empties: beyond 50 the table's last
// depth holds; below 10 its first.
TEST(Othello8x8EndSearch, OrderingDepths)
{
    const std::pair<int, int> byEmpties[] = {{0, 0},  {9, 0},  {15, 0}, {16, 1}, {19, 1}, {20, 2}, {23, 3},
                                             {27, 4}, {32, 4}, {33, 5}, {37, 6}, {50, 6}, {51, 6}, {54, 6}};
    for (auto [empties, depth] : byEmpties)
        EXPECT_EQ(TOthelloEngine::OrderDepthByEmpties(empties), depth) << empties;
    const std::pair<int, int> byDepth[] = {{0, 0}, {6, 0}, {7, 1}, {11, 2}, {14, 3}, {17, 4},
                                           {22, 5}, {26, 6}, {30, 6}, {31, 0}, {64, 0}, {70, 0}};
    for (auto [remaining, depth] : byDepth)
        EXPECT_EQ(TOthelloEngine::OrderDepthByDepth(remaining), depth) << remaining;
}
