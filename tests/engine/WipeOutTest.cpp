// Boards a few plies before a wipe-out: every evaluation scores them as the
// finished game, checked against a search of the engine's own legal moves.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "EvaluationFixtures.h"
#include "GenericPatternEngine.h"
#include "MorvikEngine.h"
#include "Othello10x10PatternEngine.h"
#include "OthelloOctPatternEngine.h"
#include "TalsenEngine.h"
#include "TestPositions.h"

using namespace kelvaris;
using namespace kelvaris::test;

namespace {

struct EngineMorvik {
    using Engine = TMorvikEngine;
    using Evaluation = TMorvikEvaluation;
};
struct EngineTalsen {
    using Engine = TTalsenEngine;
    using Evaluation = TTalsenEvaluation;
};
struct Engine10x10 {
    using Engine = TOthello10x10PatternEngine;
    using Evaluation = T10x10Evaluation;
};
struct EngineOctagon {
    using Engine = TOthelloOctPatternEngine;
    using Evaluation = T8x8OctEvaluation;
};

template <class T>
class WipeOut : public testing::Test {};
using Engines = testing::Types<EngineMorvik, EngineTalsen, Engine10x10, EngineOctagon>;
TYPED_TEST_SUITE(WipeOut, Engines);

bool Doomed(TOthelloEngine& e, int plies);

// The side to move takes every disc of the other side within `plies`
// plies (odd), whatever the other side answers.
bool Forces(TOthelloEngine& e, int plies)
{
    for (TMoveRecord& m : Moves(e)) {
        e.MakeMove(m);
        e.SwitchPlayer();
        const bool won = e.OwnDiscs == 0 || (plies >= 3 && Doomed(e, plies - 1));
        e.SwitchPlayer();
        e.UndoMove(m);
        if (won) return true;
    }
    return false;
}

// Whatever the side to move plays, or its pass, the other side forces its
// wipe-out within the remaining plies.
bool Doomed(TOthelloEngine& e, int plies)
{
    auto moves = Moves(e);
    if (moves.empty()) {
        e.SwitchPlayer();
        const bool lost = Forces(e, plies - 1);
        e.SwitchPlayer();
        return lost;
    }
    for (TMoveRecord& m : moves) {
        e.MakeMove(m);
        e.SwitchPlayer();
        const bool lost = Forces(e, plies - 1);
        e.SwitchPlayer();
        e.UndoMove(m);
        if (!lost) return false;
    }
    return true;
}

enum class Leaf { Pattern, Won, Lost, Finished };

// What the evaluation must return, found by the searches above within the
// disc counts the engine tests.
Leaf ExpectedLeaf(TOthelloEngine& e)
{
    if (e.OwnDiscs == 0 || e.OtherDiscs == 0) return Leaf::Finished;
    if (e.OtherDiscs <= e.WipeOutReach && (Forces(e, 1) || (e.OtherDiscs <= e.ForcedReach && Forces(e, 3))))
        return Leaf::Won;
    if (e.OwnDiscs <= e.DoomedReach && Doomed(e, e.OwnDiscs <= e.DeepReach ? 4 : 2)) return Leaf::Lost;
    return Leaf::Pattern;
}

// A few discs of each colour crowded into a small window of the board, so
// that one side often has only a few discs within reach of the other's.
TBoard CrowdedBoard(const TOthelloEngine& e, std::mt19937& rng)
{
    TBoard b;
    e.InitFrame(b);
    const int n = e.BoardSize, w = 3 + static_cast<int>(rng() % 3);
    const int r0 = 1 + static_cast<int>(rng() % (n - w + 1)), c0 = 1 + static_cast<int>(rng() % (n - w + 1));
    const int8_t few = (rng() & 1) ? Black : White;
    const int fewMax = 1 + static_cast<int>(rng() % 6);
    int fewCount = 0;
    for (int r = r0; r < r0 + w; ++r)
        for (int c = c0; c < c0 + w; ++c) {
            const int sq = r * e.Width + c;
            if (!e.IsInnerSquare(sq)) continue;
            const unsigned x = rng() % 8;
            if (x < 2 && fewCount < fewMax) {
                b[sq] = few;
                ++fewCount;
            } else if (x < 5) {
                b[sq] = static_cast<int8_t>(-few);
            }
        }
    return b;
}

// A board of the engine's kind from rows of text, row 1 first: X black,
// O white, anything else empty (cut squares stay cut).
TBoard BoardFromRows(const TOthelloEngine& e, const std::vector<std::string>& rows)
{
    TBoard b;
    e.InitFrame(b);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) {
            const int sq = (r + 1) * e.Width + c + 1;
            if (rows[r][c] == 'X') b[sq] = Black;
            else if (rows[r][c] == 'O') b[sq] = White;
        }
    return b;
}

} // namespace

TYPED_TEST(WipeOut, EvaluateMatchesASearchOfTheMoves)
{
    auto ev = SyntheticEvaluation<typename TypeParam::Evaluation>(71);
    typename TypeParam::Engine engine("Unrolled", 10, ev);
    TGenericPatternEngine generic(TypeParam::Evaluation::BoardKind, ev, 10);
    std::mt19937 rng(71);
    int seen[4] = {0, 0, 0, 0};
    for (int i = 0; i < 3000; ++i) {
        const TBoard b = CrowdedBoard(engine, rng);
        for (int side : {Black, White}) {
            engine.SetPosition(b, side);
            generic.SetPosition(b, side);
            const int discs = engine.OwnDiscs + engine.OtherDiscs;
            const Snapshot before = Take(engine);
            const Leaf leaf = ExpectedLeaf(engine);
            ASSERT_TRUE(Take(engine) == before);
            ++seen[static_cast<int>(leaf)];
            const int32_t v = engine.Evaluate();
            const int32_t full = engine.SquareCount() * DiscValue;
            switch (leaf) {
            case Leaf::Finished: ASSERT_EQ(v, engine.FinalDiscValue() * DiscValue); break;
            case Leaf::Won: ASSERT_EQ(v, full) << i; break;
            case Leaf::Lost: ASSERT_EQ(v, -full) << i; break;
            case Leaf::Pattern:
                ASSERT_EQ(v, DirectEvaluate(*ev, engine.Board, side, discs, engine.SquareCount())) << i;
                break;
            }
            ASSERT_EQ(generic.Evaluate(), v) << i;
            ASSERT_TRUE(Take(engine) == before) << "the evaluation left the board changed";
        }
    }
    // Every case came up, the exact ones more than a few times.
    EXPECT_GT(seen[static_cast<int>(Leaf::Won)], 20);
    EXPECT_GT(seen[static_cast<int>(Leaf::Lost)], 20);
    EXPECT_GT(seen[static_cast<int>(Leaf::Pattern)], 20);
}

TYPED_TEST(WipeOut, OnePlySearchSeesTheBoardTheEvaluationReads)
{
    // The one-ply search evaluates between quick moves that leave the board
    // behind; it must value every move as the full move and evaluation do.
    auto ev = SyntheticEvaluation<typename TypeParam::Evaluation>(72);
    typename TypeParam::Engine engine("Unrolled", 10, ev);
    std::mt19937 rng(72);
    int exact = 0;
    for (int i = 0; i < 1500; ++i) {
        engine.SetPosition(CrowdedBoard(engine, rng), (i & 1) ? Black : White);
        if (engine.WipedOut()) continue;
        auto moves = Moves(engine);
        if (moves.empty()) continue;
        int32_t best = -ScoreInfinity;
        for (TMoveRecord& m : moves) {
            engine.MakeMove(m);
            engine.SwitchPlayer();
            const int32_t v = -engine.Evaluate();
            exact += std::abs(v) == engine.SquareCount() * DiscValue;
            engine.SwitchPlayer();
            engine.UndoMove(m);
            best = std::max(best, v);
        }
        const Snapshot before = Take(engine);
        ASSERT_EQ(engine.SearchNoHash(-ScoreInfinity, ScoreInfinity, 1, false), best) << i;
        ASSERT_TRUE(Take(engine) == before);
    }
    EXPECT_GT(exact, 20);
}

TEST(WipeOutFixtures, OneMoveTakesEveryDiscOrLeavesOne)
{
    // Black to move takes both white discs with one move; with a white disc
    // in a corner or far away that no move reaches, the evaluation is the
    // patterns' again. White to move takes the lone black disc either way.
    struct Case {
        int kind;
        std::vector<std::string> rows;
        bool blackWipes;
        bool whiteWipes;
    };
    const Case cases[] = {
        {8, {"", "", "", "..XOO..."}, true, true},
        {8, {"", "", "", "..XOO...", "", "", "", ".......O"}, false, true},
        {10, {"", "", "", "", "...XOO"}, true, true},
        {10, {"", "", "", "", "...XOO", "", "", ".......O"}, false, true},
        {88, {"", "", "", "", "...XOO"}, true, true},
        {88, {"", "", "", "", "...XOO", "", "", ".......O"}, false, true},
        // c6 takes d5 on its diagonal and d6, e6 on its row.
        {10, {"", "", "", "....X", "...O", "...OOX"}, true, false},
    };
    for (const Case& c : cases) {
        std::shared_ptr<TEvaluation> ev;
        if (c.kind == 8) ev = SyntheticEvaluation<TMorvikEvaluation>(73);
        else if (c.kind == 10) ev = SyntheticEvaluation<T10x10Evaluation>(73);
        else ev = SyntheticEvaluation<T8x8OctEvaluation>(73);
        TGenericPatternEngine engine(c.kind, ev, 10);
        const TBoard b = BoardFromRows(engine, c.rows);
        for (int side : {Black, White}) {
            engine.SetPosition(b, side);
            const int discs = engine.OwnDiscs + engine.OtherDiscs;
            const bool wipes = side == Black ? c.blackWipes : c.whiteWipes;
            const std::string label = std::to_string(c.kind) + " case " + std::to_string(&c - cases) +
                                      (side == Black ? " black" : " white");
            ASSERT_EQ(ExpectedLeaf(engine), wipes ? Leaf::Won : Leaf::Pattern) << label;
            if (wipes)
                EXPECT_EQ(engine.Evaluate(), engine.SquareCount() * DiscValue) << label;
            else
                EXPECT_EQ(engine.Evaluate(), DirectEvaluate(*ev, engine.Board, side, discs, engine.SquareCount()))
                    << label;
        }
    }
}
