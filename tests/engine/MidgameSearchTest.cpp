#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "EvaluationFixtures.h"
#include "GenericPatternEngine.h"
#include "SearchSupport.h"

using namespace kelvaris;
using namespace kelvaris::test;

namespace {

std::vector<uint8_t> TableBytes(const TOthelloEngine& e)
{
    const auto* p = reinterpret_cast<const uint8_t*>(e.HashTable->Entries.get());
    return std::vector<uint8_t>(p, p + sizeof(THashEntry) * (e.HashTable->Size + 1));
}

} // namespace

// Without selectivity the table, the cut-offs and the orderings must not
// change a single value: PVSearch and NullWindowSearch equal plain negamax,
// with full windows and fail-soft with narrow ones, and restore the position.
TEST(MidgameSearch, EqualsNegamaxWithoutSelectivity)
{
    std::mt19937 rng(11);
    for (int kind : BoardKinds) {
        auto e = MakeEngine(kind, false);
        for (int i = 0; i < 6; ++i) {
            RandomPosition(*e, 20 + static_cast<int>(rng() % 40) % (e->SquareCount() - 24), rng);
            const Snapshot before = Take(*e);
            for (int depth = 1; depth <= 4; ++depth) {
                const int32_t truth = Negamax(*e, depth);
                int32_t margin;
                EXPECT_EQ(e->PVSearch(-ScoreInfinity, ScoreInfinity, depth, false, false, -1, margin), truth)
                    << "board " << kind << " depth " << depth;
                EXPECT_EQ(margin, ScoreInfinity);
                for (int w = 0; w < 3; ++w) {
                    const int32_t a = truth + static_cast<int32_t>(rng() % 9 - 4) * DiscValue;
                    const int32_t b = a + static_cast<int32_t>(1 + rng() % 4) * DiscValue;
                    EXPECT_TRUE(FailSoft(e->PVSearch(a, b, depth, false, false, -1, margin), a, b, truth));
                    EXPECT_TRUE(FailSoft(e->NullWindowSearch(a, a + 1, depth, false, false, margin), a, a + 1, truth));
                }
                EXPECT_EQ(e->SearchNoHash(-ScoreInfinity, ScoreInfinity, depth, false), truth);
                ASSERT_TRUE(Take(*e) == before);
            }
        }
    }
}

// A finished game is worth the final difference, empty squares to the
// winner, whatever depth is asked; the pass in between does not reduce it.
TEST(MidgameSearch, FinishedGameValue)
{
    auto e = MakeEngine(8);
    struct Case {
        int black, white, side;
        int32_t expected;
    };
    // Full boards, and a board of black discs only with 6 squares empty.
    for (const Case& c :
         {Case{40, 24, Black, 16}, Case{40, 24, White, -16}, Case{32, 32, Black, 0}, Case{58, 0, White, -64}}) {
        TBoard b;
        e->InitFrame(b);
        int k = 0;
        for (int s = 11; s <= 88; ++s) {
            if (!e->IsInnerSquare(s)) continue;
            b[s] = k < c.black ? Black : k < c.black + c.white ? White : Empty;
            ++k;
        }
        e->SetPosition(b, c.side);
        int32_t m;
        for (int depth : {1, 3, 5}) {
            EXPECT_EQ(e->PVSearch(-ScoreInfinity, ScoreInfinity, depth, false, true, -1, m), c.expected * DiscValue);
            EXPECT_EQ(e->NullWindowSearch(0, 1, depth, false, true, m) >= 1, c.expected > 0);
        }
        EXPECT_EQ(e->SearchDepth1(-ScoreInfinity, ScoreInfinity, 1, false), c.expected * DiscValue);
        EXPECT_EQ(e->SolveExact(-100, 100, false), c.expected);
    }
}

// With ProbCut on, values may differ from negamax, but the search still
// leaves the position intact.
TEST(MidgameSearch, SelectiveSearchRestoresPositionAndReportsMargin)
{
    std::mt19937 rng(5);
    for (int kind : BoardKinds) {
        auto e = MakeEngine(kind, true);
        RandomPosition(*e, e->SquareCount() - 16, rng);
        const Snapshot before = Take(*e);
        int32_t margin;
        const int32_t v = e->PVSearch(-ScoreInfinity, ScoreInfinity, 7, false, true, -1, margin);
        EXPECT_TRUE(Take(*e) == before);
        EXPECT_GT(v, -ScoreInfinity);
        EXPECT_LE(margin, ScoreInfinity);
    }
}

// ProbCut statistics come from the table only inside its bounds: a depth
// beyond the table falls back to the model instead of reading past it,
// and a zero slope disables the cut instead of dividing by zero.
TEST(MidgameSearch, ProbCutBoundsTableModelAndLimits)
{
    auto e = MakeEngine(8);
    e->NewGamePosition();
    TEvaluation& ev = *e->Evaluation;
    ev.NpcMaxDepth = 200; // beyond the table's 26 depths
    ev.Npc(4, 6, 2) = {1.0, 0.5, 2.0};
    int32_t margin, high;
    e->ProbCutBounds(6, 2, 3 * DiscValue, margin, high);
    EXPECT_EQ(margin, 2000000);
    EXPECT_EQ(high, 3 * DiscValue + 2000000 - 500000);

    // Unusable entries (slope above 3, or zero) and depths past the table:
    // the model, with its sigma widened by 1.4.
    for (auto [depth, entry] : {std::pair{6, TNpcEntry{3.5, 0.5, 2.0}}, std::pair{6, TNpcEntry{0, 0.5, 2.0}},
                                std::pair{40, TNpcEntry{1.0, 0.5, 2.0}}}) {
        if (depth < NpcDepths) ev.Npc(4, depth, 2) = entry;
        e->ProbCutBounds(depth, 2, 0, margin, high);
        const auto& c = ev.MidgameModel;
        const double E = e->Empties;
        const double a = c[0] + c[3] * E + c[6] * depth + c[9] * 2, b = c[1] + c[4] * E + c[7] * depth + c[10] * 2,
                     s = (c[2] + c[5] * E + c[8] * depth + c[11] * 2) * 1.4;
        EXPECT_EQ(margin, static_cast<int32_t>(std::nearbyint(s * 1e6)));
        EXPECT_EQ(high, static_cast<int32_t>(std::nearbyint((s * 1e6 - b * 1e6) / a)));
    }

    // Infinite beta saturates instead of wrapping.
    e->ProbCutBounds(6, 2, ScoreInfinity, margin, high);
    EXPECT_EQ(high, ScoreInfinity);
    ev.MidgameModel = {};
    e->ProbCutBounds(10, 4, 0, margin, high);
    EXPECT_EQ(high, -ScoreInfinity);
    int32_t m;
    EXPECT_GT(e->NullWindowSearch(0, 1, 10, false, true, m), -ScoreInfinity);
}

// Up to NoHashDepth the null-window search is the plain search: it stores
// nothing, and no ProbCut search runs before it.
TEST(MidgameSearch, NoHashDepthAndDepthZero)
{
    std::mt19937 rng(3);
    auto e = MakeEngine(10);
    RandomPosition(*e, 70, rng);
    const auto table = TableBytes(*e);
    int32_t m;
    e->NodeCount = 0;
    const int32_t v = e->NullWindowSearch(0, 1, 3, false, true, m);
    const int64_t nodes = e->NodeCount;
    e->NodeCount = 0;
    EXPECT_EQ(v, e->SearchNoHash(0, 1, 3, false));
    EXPECT_EQ(nodes, e->NodeCount);
    EXPECT_TRUE(TableBytes(*e) == table);

    e->NodeCount = 0;
    EXPECT_EQ(e->PVSearch(-5, 5, 0, false, true, -1, m), e->Evaluate());
    EXPECT_EQ(e->NodeCount, 1);
}

// On a principal-variation node at SwitchEmpties the search hands over to
// the exact endgame search: its value in discs times 1,000,000.
TEST(MidgameSearch, HandOverToEndgameSearch)
{
    std::mt19937 rng(8);
    for (int kind : BoardKinds) {
        auto e = MakeEngine(kind, true);
        RandomPosition(*e, 10, rng);
        const int32_t exact = BruteForce(*e);
        int32_t m;
        EXPECT_EQ(e->PVSearch(-ScoreInfinity, ScoreInfinity, 3, false, true, 10, m), exact * DiscValue);
        EXPECT_EQ(e->Selectivity, ScoreInfinity);
        EXPECT_EQ(m, ScoreInfinity);
    }
}

// A position handed over again is answered by its exact entry when the value
// lies inside the hand-over's window, without a node; beyond the window the
// endgame search runs and bounds the value from the right side.
TEST(MidgameSearch, HandOverAgainReadsTheExactEntry)
{
    std::mt19937 rng(9);
    for (int kind : BoardKinds) {
        auto e = MakeEngine(kind, true);
        RandomPosition(*e, 10, rng);
        if (e->CountMoves() == 0) continue; // a pass is stored under the other side's keys
        const int32_t exact = BruteForce(*e);
        int32_t m;
        EXPECT_EQ(e->PVSearch(-ScoreInfinity, ScoreInfinity, 3, false, true, 10, m), exact * DiscValue);
        e->NodeCount = 0;
        EXPECT_EQ(e->PVSearch((exact - 1) * DiscValue, (exact + 1) * DiscValue, 3, false, true, 10, m),
                  exact * DiscValue);
        EXPECT_EQ(e->NodeCount, 0);
        // The hand-over widens the window by two discs: exact + 3 lies outside.
        const int32_t v = e->PVSearch((exact + 5) * DiscValue, (exact + 9) * DiscValue, 3, false, true, 10, m);
        EXPECT_GT(e->NodeCount, 0);
        EXPECT_GE(v, exact * DiscValue);
        EXPECT_LE(v, (exact + 3) * DiscValue);
    }
}

// A search entered with the stop flag set returns at once and leaves the
// table as it was.
TEST(MidgameSearch, StoppedSearchStoresNothing)
{
    std::mt19937 rng(4);
    auto e = MakeEngine(10);
    RandomPosition(*e, 60, rng);
    const auto table = TableBytes(*e);
    e->StopSearch();
    int32_t m;
    e->NodeCount = 0;
    e->PVSearch(-ScoreInfinity, ScoreInfinity, 6, false, true, -1, m);
    e->NullWindowSearch(0, 1, 6, false, true, m);
    EXPECT_EQ(e->NodeCount, 0);
    EXPECT_TRUE(TableBytes(*e) == table);
}

// The same with the pattern evaluation (random weights) of every game
// kind: values that are not whole discs, transpositions and cut-offs
// included.
TEST(MidgameSearch, PatternEngineEqualsNegamaxWithoutSelectivity)
{
    std::mt19937 rng(23);
    const std::pair<int, std::shared_ptr<TEvaluation>> engines[] = {
        {BoardType8x8, SyntheticEvaluation<TMorvikEvaluation>(1)},
        {BoardType8x8, SyntheticEvaluation<TTalsenEvaluation>(2)},
        {BoardType10x10, SyntheticEvaluation<T10x10Evaluation>(3)},
        {BoardTypeOctagon, SyntheticEvaluation<T8x8OctEvaluation>(4)},
    };
    for (const auto& [kind, evaluation] : engines) {
        evaluation->Selective = false;
        TGenericPatternEngine e(kind, evaluation);
        for (int i = 0; i < 4; ++i) {
            RandomPosition(e, 12 + static_cast<int>(rng() % (e.SquareCount() - 20)), rng);
            for (int depth = 1; depth <= 4; ++depth) {
                const int32_t truth = Negamax(e, depth);
                int32_t margin;
                EXPECT_EQ(e.PVSearch(-ScoreInfinity, ScoreInfinity, depth, false, false, -1, margin), truth)
                    << evaluation->Name << " depth " << depth;
                const int32_t a = truth - static_cast<int32_t>(rng() % 3000000);
                EXPECT_TRUE(
                    FailSoft(e.PVSearch(a, a + 1500000, depth, false, false, -1, margin), a, a + 1500000, truth));
                EXPECT_TRUE(FailSoft(e.NullWindowSearch(a, a + 1, depth, false, false, margin), a, a + 1, truth));
            }
        }
    }
}
