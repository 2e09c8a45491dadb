#include <gtest/gtest.h>

#include <random>

#include "SearchSupport.h"

using namespace kelvaris;
using namespace kelvaris::test;

namespace {

// The square where a move can flip the most discs.
int MaxFlipSquare(const TOthelloEngine& e)
{
    int best = 0;
    for (int s = 0; s < BoardCells; ++s)
        if (e.IsInnerSquare(s) && (best == 0 || e.MaxFlipsAt(s) > e.MaxFlipsAt(best))) best = s;
    return best;
}

// Two empty squares: `last`, where the opponent's reply flips every line
// to the edge (the most discs the board allows), and another square where
// the side to move has one legal move flipping a single disc.
TBoard MaxFlipPosition(TOthelloEngine& e, int& first, int& last)
{
    last = MaxFlipSquare(e);
    TBoard b;
    e.InitFrame(b);
    for (int s = 0; s < BoardCells; ++s)
        if (e.IsInnerSquare(s)) b[s] = Black; // Black to move
        else if (b[s] == Empty) b[s] = Outside;
    bool onRay[BoardCells] = {}, rayEnd[BoardCells] = {};
    for (int k = 1; k <= 8; ++k) {
        const int d = e.Directions[k];
        int p = last + d, run = 0;
        while (e.IsInnerSquare(p)) {
            onRay[p] = true;
            p += d;
            ++run;
        }
        if (run > 1) {
            b[p - d] = White; // closes the line for white
            rayEnd[p - d] = true;
        }
    }
    b[last] = Empty;
    auto nearEnd = [&](int s) {
        for (int k = 1; k <= 8; ++k)
            if (rayEnd[s + e.Directions[k]] || s + e.Directions[k] == last) return true;
        return false;
    };
    for (int s = 0; s < BoardCells; ++s) {
        if (!e.IsInnerSquare(s) || onRay[s] || s == last || nearEnd(s)) continue;
        for (int k = 1; k <= 8; ++k) {
            const int n = s + e.Directions[k], beyond = n + e.Directions[k];
            if (!e.IsInnerSquare(n) || !e.IsInnerSquare(beyond) || onRay[n] || rayEnd[beyond] || nearEnd(n)) continue;
            first = s;
            b[s] = Empty;
            b[n] = White;
            return b;
        }
    }
    ADD_FAILURE() << "no square for the first move";
    return b;
}

} // namespace

TEST(EndgameSearch, MostFlipsPerBoard)
{
    const int expected[] = {19, 27, 23};
    for (int i = 0; i < 3; ++i) {
        TPlainEngine e(BoardKinds[i]);
        EXPECT_EQ(e.MaxFlipsAt(MaxFlipSquare(e)), expected[i]) << "board " << BoardKinds[i];
    }
    TPlainEngine e(8);
    EXPECT_EQ(e.MaxFlipsAt(11), 3 * 6); // a corner: three lines of 7 squares
}

// The exact solver equals brute force on random endgames of every board,
// with the full window and with random windows (fail-soft), sharing one
// table across positions as a game would.
TEST(EndgameSearch, ExactSolverEqualsBruteForce)
{
    std::mt19937 rng(2024);
    for (int kind : BoardKinds) {
        auto e = MakeEngine(kind);
        for (int i = 0; i < 14; ++i) {
            const int empties = 1 + i % 12;
            RandomPosition(*e, empties, rng);
            const Snapshot before = Take(*e);
            const int32_t truth = BruteForce(*e);
            EXPECT_EQ(e->SolveExact(-ScoreInfinity, ScoreInfinity, false), truth) << "board " << kind;
            for (int w = 0; w < 4; ++w) {
                const int32_t a = truth + static_cast<int32_t>(rng() % 13) - 6;
                const int32_t b = a + 1 + static_cast<int32_t>(rng() % (w < 2 ? 1 : 6));
                EXPECT_TRUE(FailSoft(e->SolveExact(a, b, false), a, b, truth)) << "board " << kind;
            }
            ASSERT_TRUE(Take(*e) == before);
        }
    }
}

// The last move flips every line to the edge. Lazy bounds that assume
// fewer flips would cut this position wrongly with a window just above
// the true value.
TEST(EndgameSearch, LastMoveFlippingTheMostDiscs)
{
    for (int kind : BoardKinds) {
        auto e = MakeEngine(kind);
        int first = 0, last = 0;
        TBoard b = MaxFlipPosition(*e, first, last);
        e->SetPosition(b, Black);
        ASSERT_EQ(e->Empties, 2);
        ASSERT_EQ(Moves(*e).size(), 1u);
        const int32_t truth = BruteForce(*e);
        // Black plays `first` (one flip), white answers on `last`.
        const int flips = e->MaxFlipsAt(last);
        EXPECT_EQ(truth, e->OwnDiscs - e->OtherDiscs + 2 - 2 * flips) << "board " << kind;
        for (int32_t a = truth - 4; a <= truth + 4; ++a)
            for (int32_t width : {1, 3}) {
                EXPECT_TRUE(FailSoft(e->SolveTwoEmpties(a, a + width, false), a, a + width, truth)) << "board " << kind;
                EXPECT_TRUE(FailSoft(e->SolveExact(a, a + width, false), a, a + width, truth));
            }
    }
}

// The worked examples of the two-empties solver (8x8: a corner as the last
// square, where a move flips at most 18 discs as the constants assumed).
TEST(EndgameSearch, TwoEmptiesWorkedExamples)
{
    auto e = MakeEngine(8);
    ASSERT_EQ(e->MaxFlipsAt(11), 18);
    // D = 10, window (0, 40): a first move flipping 7 gives V = 24; the
    // opponent's reply on the corner flipping 3 gives 24 - 6 = 18.
    // Built: black to move, a1 (11) and h8 (88) empty. Black's only move,
    // h8, flips b8..g8 and h7; white answers a1.
    TBoard b;
    e->InitFrame(b);
    for (int s = 11; s <= 88; ++s)
        if (e->IsInnerSquare(s)) b[s] = Black;
    b[11] = Empty;
    b[88] = Empty;
    // Row 8: a8 black, b8..g8 white -> black on h8 flips 6; h7 white with h6
    // black -> one more: 7 flips.
    for (int s = 82; s <= 87; ++s) b[s] = White;
    b[78] = White;
    // White's reply on a1 flips b1, c1, d1 (3), closed by white e1.
    b[15] = White;
    // 62 discs: D = 10 means 36 black, 26 white. Turn black discs off
    // every line of a1 and h8 white until it holds.
    e->SetPosition(b, Black);
    const int spare[] = {24, 25, 26, 27, 34, 35, 36, 37, 46, 47, 53, 56, 57, 63, 64, 67, 73, 74, 75, 76};
    for (int s : spare) {
        if (e->OwnDiscs - e->OtherDiscs <= 10) break;
        b[s] = White;
        e->SetPosition(b, Black);
    }
    ASSERT_EQ(e->OwnDiscs - e->OtherDiscs, 10);
    ASSERT_EQ(Moves(*e).size(), 1u) << "only h8 for black";
    EXPECT_EQ(e->SolveTwoEmpties(0, 40, false), 18);
    EXPECT_EQ(BruteForce(*e), 18);

    // Alpha = 30 and a first move with V = -10: V + 38 = 28 <= 30 gives 28
    // at once as an upper bound (no other move for the side to move).
    for (int s = 11; s <= 88; ++s)
        if (e->IsInnerSquare(s)) b[s] = White;
    b[11] = Empty;
    b[88] = Empty;
    // Black's only move h8 flips g8 (f8 black). Black discs off every
    // line of h8 set D = -12, so V = D + 2 = -10.
    b[86] = Black;
    e->SetPosition(b, Black);
    for (int row = 2; row <= 7 && e->OwnDiscs - e->OtherDiscs < -12; ++row)
        for (int col = 2; col <= 6 && e->OwnDiscs - e->OtherDiscs < -12; ++col) {
            if (row == col) continue; // the diagonal through h8
            b[row * 10 + col] = Black;
            e->SetPosition(b, Black);
        }
    ASSERT_EQ(e->OwnDiscs - e->OtherDiscs, -12);
    auto moves = Moves(*e);
    ASSERT_EQ(moves.size(), 1u);
    ASSERT_EQ(moves[0].Square, 88);
    ASSERT_EQ(moves[0].FlipCount, 1);
    e->NodeCount = 0;
    const int32_t r = e->SolveTwoEmpties(30, 40, false);
    EXPECT_EQ(r, 28);
    EXPECT_EQ(e->NodeCount, 1) << "the reply is not counted";
    EXPECT_TRUE(FailSoft(r, 30, 40, BruteForce(*e)));
}

// Neither side can play either square: the side to move passes, and the
// two squares go to the winner.
TEST(EndgameSearch, TwoEmptiesNobodyCanMove)
{
    auto e = MakeEngine(8);
    struct Case {
        int black;
        int32_t expected;
    };
    for (const Case& c : {Case{40, 40 - 22 + 2}, Case{20, 20 - 42 - 2}, Case{31, 0}}) {
        TBoard b;
        e->InitFrame(b);
        int k = 0;
        for (int s = 11; s <= 88; ++s) {
            if (!e->IsInnerSquare(s)) continue;
            b[s] = k < c.black ? Black : White;
            ++k;
        }
        // Two empties in the middle of the black area, surrounded by black.
        b[11] = b[13] = Empty;
        b[12] = Black;
        e->SetPosition(b, Black);
        if (e->CountMoves() != 0) continue; // the colours happen to allow a move
        e->SwitchPlayer();
        const bool opponentStuck = e->CountMoves() == 0;
        e->SwitchPlayer();
        if (!opponentStuck) continue;
        const int d = e->OwnDiscs - e->OtherDiscs;
        const int32_t expected = d > 0 ? d + 2 : d < 0 ? d - 2 : 0;
        EXPECT_EQ(e->SolveTwoEmpties(-100, 100, false), expected);
        EXPECT_EQ(BruteForce(*e), expected);
    }
}

// At 14 and more empties the endgame searches run their own nodes; solving
// exactly they must agree with the solver below them, and leave the
// position as they found it.
TEST(EndgameSearch, ExactEndSearchesAgreeWithSolver)
{
    std::mt19937 rng(77);
    for (int kind : BoardKinds) {
        auto e = MakeEngine(kind);
        RandomPosition(*e, 14, rng);
        const Snapshot before = Take(*e);
        e->Selectivity = ScoreInfinity;
        auto reference = MakeEngine(kind);
        reference->SetPosition(e->Board, e->SideToMove);
        const int32_t truth = reference->SolveExact(-ScoreInfinity, ScoreInfinity, false);
        int32_t m;
        EXPECT_EQ(e->EndSearchPV(-ScoreInfinity, ScoreInfinity, false, m), truth);
        EXPECT_EQ(m, ScoreInfinity);
        const int32_t r = e->EndSearchScout(truth, truth + 1, false, m);
        EXPECT_TRUE(FailSoft(r, truth, truth + 1, truth));
        EXPECT_TRUE(FailSoft(e->EndSearchScout(truth - 1, truth, false, m), truth - 1, truth, truth));
        EXPECT_TRUE(Take(*e) == before);
    }
}

// Selective endgame search: runs on every board from the linear model
// (no statistics), reports the selectivity it rests on, restores the
// position. With a zero model it searches without ProbCut: exactly.
TEST(EndgameSearch, SelectiveEndSearch)
{
    std::mt19937 rng(99);
    for (int kind : BoardKinds) {
        auto e = MakeEngine(kind);
        RandomPosition(*e, 15, rng);
        const Snapshot before = Take(*e);
        e->Selectivity = 674;
        int32_t m;
        const int32_t v = e->EndSearchPV(-ScoreInfinity, ScoreInfinity, false, m);
        EXPECT_TRUE(Take(*e) == before);
        EXPECT_GE(v, -e->SquareCount());
        EXPECT_LE(v, e->SquareCount());
        EXPECT_TRUE(m == 674 || m == ScoreInfinity);
    }
}

// Under a time limit a node reached after the hard limit sets the stop
// flag and returns; nothing of the stopped search is stored.
TEST(EndgameSearch, HardTimeLimitStopsAndStoresNothing)
{
    std::mt19937 rng(6);
    auto e = MakeEngine(10);
    RandomPosition(*e, 24, rng);
    int64_t clock = 0;
    e->TickSource = [&] { return clock; };
    e->TimeLimited = true;
    e->StartTick = 0;
    e->HardTimeLimit = 100;
    clock = 100;
    e->Aborted = false;
    e->Selectivity = ScoreInfinity;
    int32_t m;
    e->EndSearchScout(0, 1, false, m);
    EXPECT_TRUE(e->Aborted);
    EXPECT_EQ(e->HashTable->Probe(e->HashIndex, e->HashLock), nullptr);

    // Below 14 empties the exact solver honours a stop too, whatever the
    // settings, and stores nothing.
    auto f = MakeEngine(10);
    RandomPosition(*f, 12, rng);
    f->TimeLimited = false;
    f->StopSearch();
    EXPECT_EQ(f->NodeCount, 0);
    f->SolveExact(-ScoreInfinity, ScoreInfinity, false);
    EXPECT_EQ(f->NodeCount, 0);
    EXPECT_EQ(f->HashTable->Probe(f->HashIndex, f->HashLock), nullptr);
}
