/*
 * Checks TGenericPatternEngine against evaluations computed from scratch: the pattern indexes it
 * keeps up to date, the stage it picks by disc count, and the score Evaluate returns.
 * DirectAtStage and the fixture helpers DirectEvaluate and IndexesOf recompute every orientation's
 * configuration from the bare board, so any difference points at the engine's incremental
 * bookkeeping. Random games run each make/undo variant on every legal move and require the exact
 * snapshot back after each undo. Further tests cover the per-square link tables, the evaluations
 * the engine refuses, the clamp at ScoreInfinity and the shared ownership of one evaluation by
 * several engines.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "EvaluationFixtures.h"
#include "GenericPatternEngine.h"
#include "TestPositions.h"

using namespace kelvaris;
using namespace kelvaris::test;

namespace {

// Recomputes a score with no engine state: the disc term for the disc count plus, for every
// orientation of every pattern, the stage's table entry at that orientation's configuration. It
// sums in int64_t and does not clamp, so it matches Evaluate only while the sum stays inside the
// bound.
int64_t DirectAtStage(const TEvaluation& e, const TBoard& board, int side, int discs, int stage)
{
    int64_t sum = e.DiscTerm[discs];
    for (const auto& p : e.Patterns)
        for (const auto& o : p->Orientations) sum += p->IntTables[stage][ConfigurationOf(o, board, side)];
    return sum;
}

// Builds a converted evaluation on an n-wide board with two stages and synthetic weights (seed 5).
// Each definition is added copies times, which lets a test push the instance counts past what the
// engine accepts.
std::shared_ptr<TEvaluation> Custom(int n, std::initializer_list<std::initializer_list<const char*>> patterns,
                                    int copies = 1)
{
    auto e = std::make_shared<TEvaluation>("Custom");
    for (int i = 0; i < copies; ++i)
        for (const auto& squares : patterns) {
            std::vector<int> v;
            for (const char* s : squares) v.push_back(SquareOfText(s, n));
            e->AddPattern(std::make_unique<TPattern>(n, 2, std::span<const int>(v)));
        }
    FillSyntheticWeights(*e, 5);
    e->ConvertAll();
    return e;
}

} // namespace

TEST(PatternEngine, MorvikStartPosition)
{
    auto e = SyntheticEvaluation<TMorvikEvaluation>(1);
    TGenericPatternEngine engine(8, e);
    engine.NewGamePosition();
    EXPECT_EQ(engine.InstanceCount, 42);
    // Definitions 1 to 3 keep four orientations each: a4..h4 is instance 12.
    const int a4 = SquareOfText("a4", 8);
    ASSERT_EQ(e->Patterns[3]->Orientations[0].front(), a4);
    // The engine keeps the index centred: configuration minus 3280, the middle of 0..6560 for
    // eight squares. Here -81 + 27 = -54, and 3280 - 54 = 3226 is the plain configuration.
    EXPECT_EQ(engine.PatternIndex[12], -81 + 27);
    EXPECT_EQ(3280 + engine.PatternIndex[12], 3226);
    EXPECT_EQ(ConfigurationOf(e->Patterns[3]->Orientations[0], engine.Board, Black), 3226);
    // Four discs at the start, so stage 0.
    EXPECT_EQ(engine.Evaluate(), DirectAtStage(*e, engine.Board, Black, 4, 0));
}

TEST(PatternEngine, StageByDiscCount)
{
    // Board kind (8, 10, or 88 for the octagon), disc count, and the stage StageOf must give for
    // it.
    struct Case {
        int kind;
        int discs;
        int stage;
    };
    const Case cases[] = {
        {8, 4, 0},   {8, 9, 0},   {8, 10, 1},  {8, 14, 1},  {8, 59, 10}, {8, 60, 11},
        {8, 64, 11}, {8, 3, 0},   {8, 0, 0}, // hand-made positions below 4 discs stay in stage 0
        {10, 4, 0},  {10, 24, 0}, {10, 25, 1}, {10, 84, 3}, {10, 85, 4}, {10, 100, 4}, {10, 0, 0},
        {88, 4, 0},  {88, 81, 6}, {88, 82, 7}, {88, 88, 7},
    };
    std::shared_ptr<TEvaluation> evaluations[3] = {SyntheticEvaluation<TMorvikEvaluation>(2),
                                                   SyntheticEvaluation<T10x10Evaluation>(2),
                                                   SyntheticEvaluation<T8x8OctEvaluation>(2)};
    for (const Case& c : cases) {
        auto& e = evaluations[c.kind == 8 ? 0 : c.kind == 10 ? 1 : 2];
        TGenericPatternEngine engine(c.kind, e);
        // Evaluate is compared below with a plain sum of disc term and tables, so the engine is
        // set up here to return that sum alone.
        PatternSumOnly(engine);
        TBoard b;
        engine.InitFrame(b);
        // On the octagon the cut squares become Outside before any disc is placed, so they are
        // never filled or counted as discs.
        for (int q : OctagonCutSquares)
            if (c.kind == 88) b[q] = Outside;
        int placed = 0;
        // Fills the first c.discs empty cells in cell order; placements 0, 3, 6, … are White and
        // the rest Black. The position need not be reachable, only have the right disc count.
        for (int q = 0; q < BoardCells && placed < c.discs; ++q)
            if (b[q] == Empty) b[q] = (placed++ % 3 == 0) ? White : Black;
        for (int side : {Black, White}) {
            engine.SetPosition(b, side);
            ASSERT_EQ(engine.OwnDiscs + engine.OtherDiscs, c.discs);
            EXPECT_EQ(engine.StageOf(c.discs), c.stage) << c.kind << " " << c.discs;
            if (c.discs > 0)
                EXPECT_EQ(engine.Evaluate(), DirectAtStage(*e, b, side, c.discs, c.stage)) << c.kind << " " << c.discs;
            else
                EXPECT_EQ(engine.Evaluate(), 0); // no discs at all: a drawn, finished board
        }
    }
}

namespace {

// Plays random games; at every position checks the incremental indexes and
// the evaluation against a computation from scratch, for both sides, and
// every legal move through each make/undo variant.
template <class T>
void CheckRandomGames(uint32_t seed, int games)
{
    auto e = SyntheticEvaluation<T>(seed);
    TGenericPatternEngine engine(T::BoardKind, e);
    PatternSumOnly(engine);
    std::mt19937 rng(seed);
    std::set<int> stages;
    const int squares = engine.SquareCount();

    // Checks the indexes once, then evaluates from both sides; the two switches leave SideToMove
    // as it was.
    auto checkHere = [&](const char* where) {
        ASSERT_EQ(IndexesOf(engine), IndexesOf(*e, engine.Board)) << where;
        const int discs = engine.OwnDiscs + engine.OtherDiscs;
        for (int turn = 0; turn < 2; ++turn) {
            ASSERT_EQ(engine.Evaluate(), DirectEvaluate(*e, engine.Board, engine.SideToMove, discs, squares)) << where;
            engine.SwitchPlayer();
        }
        // Records the stage so the end of the run can require that every stage was reached.
        stages.insert(engine.StageOf(discs));
    };

    for (int g = 0; g < games; ++g) {
        engine.NewGamePosition();
        for (;;) {
            checkHere("position");
            engine.CountRegionEmpties();
            // The snapshot and the index list are what every undo below must restore exactly.
            const Snapshot before = Take(engine);
            const auto indexes = IndexesOf(engine);
            const int8_t me = engine.SideToMove;

            for (const TMoveRecord& listed : Moves(engine)) {
                // Quick pair, as the one-ply search uses it: a ComputeMove record.
                TMoveRecord rec;
                // A listed legal move must give a positive result and fill rec with the square and
                // the flipped discs.
                ASSERT_GT(engine.ComputeMove(listed.Square, rec), 0);
                // Builds the board the move should lead to by hand from rec: the placed square and
                // every flipped square take the mover's colour.
                TBoard after = engine.Board;
                after[rec.Square] = me;
                for (int i = 0; i < rec.FlipCount; ++i) after[rec.Flipped[i]] = me;
                engine.MakeMoveQuick(rec);
                ASSERT_EQ(IndexesOf(engine), IndexesOf(*e, after));
                Snapshot between = Take(engine);
                // The quick make leaves the board, Index, Lock and EmptyOrder as they were and
                // changes only the indexes and counts. For example, a move that flips 2 discs
                // gives Own +3, Other −2 and one empty fewer.
                EXPECT_EQ(between.Board, before.Board);
                EXPECT_EQ(between.Index, before.Index);
                EXPECT_EQ(between.Lock, before.Lock);
                EXPECT_EQ(between.EmptyOrder, before.EmptyOrder);
                EXPECT_EQ(between.Own, before.Own + rec.FlipCount + 1);
                EXPECT_EQ(between.Other, before.Other - rec.FlipCount);
                EXPECT_EQ(between.Empties, before.Empties - 1);
                // The position after the move is evaluated from the opponent's side; the second
                // switch restores the mover before the undo.
                engine.SwitchPlayer();
                const int discs = engine.OwnDiscs + engine.OtherDiscs;
                ASSERT_EQ(engine.Evaluate(), DirectEvaluate(*e, after, engine.SideToMove, discs, squares));
                engine.SwitchPlayer();
                engine.UndoMoveQuick(rec);
                ASSERT_TRUE(Take(engine) == before);
                ASSERT_EQ(IndexesOf(engine), indexes);

                // Full make/undo with a hashed record of the current list.
                TMoveList list;
                // Looks up the same square in a freshly generated hashed list. The loop relies on
                // the square being there, since it came from Moves(engine).
                engine.GenerateMovesHashed(list);
                TMoveRecord* r = list.First();
                while (r->Square != listed.Square) r = r->Next;
                engine.MakeMove(*r);
                // checkHere runs with the opponent to move, as after a real move; the switch back
                // is needed before UndoMove.
                engine.SwitchPlayer();
                checkHere("after make");
                engine.SwitchPlayer();
                engine.UndoMove(*r);
                ASSERT_TRUE(Take(engine) == before);
                ASSERT_EQ(IndexesOf(engine), indexes);

                // The parity pair leaves the indexes alone; they match again after the undo.
                engine.MakeMoveParity(*r);
                engine.UndoMoveParity(*r);
                ASSERT_EQ(IndexesOf(engine), indexes);
            }
            if (!PlayRandom(engine, rng)) break;
        }
    }
    // The games went through every stage of the evaluation.
    EXPECT_EQ(static_cast<int>(stages.size()), e->Patterns[0]->Stages);
}

} // namespace

TEST(PatternEngine, RandomGamesMorvik) { CheckRandomGames<TMorvikEvaluation>(11, 20); }
TEST(PatternEngine, RandomGamesTalsen) { CheckRandomGames<TTalsenEvaluation>(12, 20); }
// Fewer games on the larger boards, which have longer games.
TEST(PatternEngine, RandomGames10x10) { CheckRandomGames<T10x10Evaluation>(13, 8); }
TEST(PatternEngine, RandomGamesOctagon) { CheckRandomGames<T8x8OctEvaluation>(14, 8); }

TEST(PatternEngine, SquareOutsideEveryInstanceHasNoLinks)
{
    // Only the four edges: the centre squares belong to no instance.
    auto e = Custom(8, {{"a1", "b1", "c1", "d1", "e1", "f1", "g1", "h1"}});
    TGenericPatternEngine engine(8, e);
    engine.NewGamePosition();
    const int d3 = SquareOfText("d3", 8);
    // LinkCount holds the number of links minus one: −1 for none, and 1 for a1, which lies in row
    // 1 and column a.
    EXPECT_EQ(engine.LinkCount[d3], -1);
    EXPECT_EQ(engine.LinkCount[SquareOfText("a1", 8)], 1); // row 1 and column a
    // Spare links point at ScratchIndex with zero deltas, so a move through them writes nothing
    // that matters.
    for (const TPatternLink& l : engine.Links[d3]) {
        EXPECT_EQ(l.Target, &engine.ScratchIndex);
        EXPECT_EQ(l.PlaceDelta, 0);
        EXPECT_EQ(l.FlipDelta, 0);
    }
    // Links of a square run in instance order; spare ones follow.
    const int b1 = SquareOfText("b1", 8);
    ASSERT_EQ(engine.LinkCount[b1], 0);
    EXPECT_EQ(engine.Links[b1][0].Target, &engine.PatternIndex[0]);
    // b1 is the second of eight squares in row 1, so its digit weight is 3^6 = 729. A flip changes
    // the digit by 2, giving 1458.
    EXPECT_EQ(engine.Links[b1][0].PlaceDelta, 729);
    EXPECT_EQ(engine.Links[b1][0].FlipDelta, 1458);
    EXPECT_EQ(engine.Links[b1][1].Target, &engine.ScratchIndex);
    const int h1 = SquareOfText("h1", 8); // end of row 1 (instance 0), start of column h (instance 3)
    ASSERT_EQ(engine.LinkCount[h1], 1);
    EXPECT_EQ(engine.Links[h1][0].Target, &engine.PatternIndex[0]);
    // h1 is the last square of row 1 (3^0 = 1) and the first of column h (3^7 = 2187).
    EXPECT_EQ(engine.Links[h1][0].PlaceDelta, 1);
    EXPECT_EQ(engine.Links[h1][1].Target, &engine.PatternIndex[3]);
    EXPECT_EQ(engine.Links[h1][1].PlaceDelta, 2187);

    const auto indexes = IndexesOf(engine);
    TMoveList list;
    engine.GenerateMovesHashed(list);
    // d3 is checked to be the first hashed move. Playing it must change no index, and ScratchIndex
    // stays 0 because its deltas are zero.
    ASSERT_EQ(list.First()->Square, d3);
    engine.MakeMove(*list.First());
    EXPECT_EQ(IndexesOf(engine), indexes);
    EXPECT_EQ(engine.ScratchIndex, 0);
}

TEST(PatternEngine, RefusesEvaluationsItCannotHold)
{
    EXPECT_THROW(TGenericPatternEngine(8, nullptr), std::runtime_error);
    EXPECT_THROW(TGenericPatternEngine(8, EvaluationShell<TMorvikEvaluation>()), std::runtime_error); // not converted
    // A 10x10 engine is given an 8x8 evaluation.
    EXPECT_THROW(TGenericPatternEngine(10, SyntheticEvaluation<TMorvikEvaluation>(1)), std::runtime_error);
    auto message = [](std::shared_ptr<TEvaluation> e) {
        try {
            TGenericPatternEngine engine(8, std::move(e));
        } catch (const std::exception& x) {
            return std::string(x.what());
        }
        return std::string("no error");
    };
    // 13 definitions of eight orientations: 104 instances.
    EXPECT_NE(message(Custom(8, {{"a1", "b1", "c1"}}, 13)).find("104 pattern instances"), std::string::npos);
    // 22 instances through d4.
    EXPECT_NE(message(Custom(8, {{"d4", "e4", "d5", "e5"}}, 22)).find("22 instances through square d4"),
              std::string::npos);
    // The centre block keeps one orientation, so each copy adds one instance through d4: 21 copies
    // pass and 22 are refused.
    EXPECT_EQ(message(Custom(8, {{"d4", "e4", "d5", "e5"}}, 21)), "no error");
    // A pattern over a cut square of the octagon.
    TGenericPatternEngine oct(88, Custom(10, {{"a1", "b1", "c1"}}));
    EXPECT_THROW(oct.NewGamePosition(), std::runtime_error);
}

TEST(PatternEngine, EvaluateStaysInsideTheInfiniteBound)
{
    // Two instances of 8 x 200 discs each: their sum passes ScoreInfinity.
    auto e = std::make_shared<TEvaluation>("Huge");
    for (int i = 0; i < 2; ++i) {
        // One stage per pattern, four squares, and a weight of 200 on every configuration.
        e->AddPattern(std::make_unique<TPattern>(8, 1, std::initializer_list<int>{44, 45, 54, 55}));
        for (float& w : e->Patterns[i]->Weights[0]) w = 200.0f;
    }
    e->ConvertAll();
    TGenericPatternEngine engine(8, e);
    engine.NewGamePosition();
    // Conversion multiplies by 1e6 and by the multiplicity, 8 here, so each instance adds 1.6e9.
    // The sum of 3.2e9 is clamped to ScoreInfinity − 1.
    EXPECT_EQ(engine.Evaluate(), ScoreInfinity - 1);
    // Negating the shared tables after the engine was built changes its result, so the engine
    // reads them through the evaluation. The clamp holds at the negative bound as well.
    for (auto& p : e->Patterns)
        for (int32_t& x : p->IntTables[0]) x = -x;
    EXPECT_EQ(engine.Evaluate(), -(ScoreInfinity - 1));
}

TEST(PatternEngine, SharedEvaluationIsFreedOnceWithTheLastEngine)
{
    std::weak_ptr<TEvaluation> watch;
    {
        auto e = SyntheticEvaluation<TTalsenEvaluation>(3);
        watch = e;
        auto main = std::make_unique<TGenericPatternEngine>(8, e, 10);
        auto analysis = std::make_unique<TGenericPatternEngine>(8, e, 19);
        // After this only the two engines own the evaluation.
        e.reset();
        main->NewGamePosition();
        analysis->NewGamePosition();
        EXPECT_EQ(main->Evaluate(), analysis->Evaluate());
        main.reset();
        EXPECT_FALSE(watch.expired());
        // watch.lock() gives a temporary owner, so the evaluation stays alive for this direct
        // computation.
        EXPECT_EQ(analysis->Evaluate(), DirectEvaluate(*watch.lock(), analysis->Board, Black, 4, 64));
        analysis.reset();
        EXPECT_TRUE(watch.expired());
    }
}
