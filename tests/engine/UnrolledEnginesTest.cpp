// The engines with evaluation and pattern updates written out for one
// pattern set, checked against the generic pattern engine on the same
// evaluation and against indexes computed from scratch.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <set>

#include "EvaluationFixtures.h"
#include "GenericPatternEngine.h"
#include "MorvikEngine.h"
#include "Othello10x10PatternEngine.h"
#include "OthelloOctPatternEngine.h"
#include "SearchSupport.h"
#include "TalsenEngine.h"
#include "TestPositions.h"

using namespace kelvaris;
using namespace kelvaris::test;

namespace {

// Each engine with its evaluation, another evaluation of the same board
// and one of the other board size.
struct EngineMorvik {
    using Engine = TMorvikEngine;
    using Evaluation = TMorvikEvaluation;
    using SameBoard = TTalsenEvaluation;
    using OtherBoard = T10x10Evaluation;
};
// Talsen is paired with Morvik as the other evaluation of the same board, and with the octagon
// evaluation as one of another board; these two are used only to check that the constructor
// refuses them.
struct EngineTalsen {
    using Engine = TTalsenEngine;
    using Evaluation = TTalsenEvaluation;
    using SameBoard = TMorvikEvaluation;
    using OtherBoard = T8x8OctEvaluation;
};
// The 10x10 engine is paired with the octagon evaluation as the same board kind, and with a Talsen
// evaluation as another board.
struct Engine10x10 {
    using Engine = TOthello10x10PatternEngine;
    using Evaluation = T10x10Evaluation;
    using SameBoard = T8x8OctEvaluation;
    using OtherBoard = TTalsenEvaluation;
};
// The octagon engine is paired with the 10x10 evaluation as the same board kind, and with a Morvik
// evaluation as another board.
struct EngineOctagon {
    using Engine = TOthelloOctPatternEngine;
    using Evaluation = T8x8OctEvaluation;
    using SameBoard = T10x10Evaluation;
    using OtherBoard = TMorvikEvaluation;
};

// Empty typed fixture: every TYPED_TEST below runs once for each of the four engine tuples in
// Engines.
template <class T>
class UnrolledEngine : public testing::Test {};
using Engines = testing::Types<EngineMorvik, EngineTalsen, Engine10x10, EngineOctagon>;
TYPED_TEST_SUITE(UnrolledEngine, Engines);

// Flipped discs sorted by square, so that two engines that find the same flips in a different
// direction order compare equal.
std::vector<int> Sorted(const TMoveRecord& r)
{
    std::vector<int> v(r.Flipped, r.Flipped + r.FlipCount);
    std::sort(v.begin(), v.end());
    return v;
}

// Linear search of OctagonCutSquares; used together with Engine.Holes, because on the other boards
// these squares are ordinary squares.
bool IsCut(int square)
{
    return std::find(OctagonCutSquares.begin(), OctagonCutSquares.end(), square) != OctagonCutSquares.end();
}

// The engine under test and the generic engine follow the same position;
// at every node each legal move goes through the quick pair of both, and
// the walk plays, takes back and replays full moves at random.
template <class T>
class TWalk {
public:
    // Engine and Reference share one synthetic evaluation built from the seed, and the same seed
    // drives the move choices, so a failing walk replays exactly.
    explicit TWalk(uint32_t seed)
        : Eval(SyntheticEvaluation<typename T::Evaluation>(seed)), Engine("Unrolled", 12, Eval),
          Reference(T::Evaluation::BoardKind, Eval, 12), Rng(seed)
    {
    }

    // Everything the node must show, then the quick pair of every move.
    void CheckNode()
    {
        // The incrementally kept pattern indexes must equal the ones computed from the board
        // alone.
        ASSERT_EQ(IndexesOf(Engine), IndexesOf(*Eval, Engine.Board));
        // The reference is set from scratch at each node rather than followed move by move, so an
        // error in its own updates cannot hide one in the engine.
        Reference.SetPosition(Engine.Board, Engine.SideToMove);
        const int discs = Engine.OwnDiscs + Engine.OtherDiscs;
        // Records the stage of each disc count met; RandomWalksMatchTheGenericEngine expects every
        // stage of the pattern set to turn up over four games.
        Stages.insert(Engine.StageOf(discs));
        // Evaluates from both sides; the two switches leave the side to move as it was, so the
        // snapshot below is the node's own.
        for (int turn = 0; turn < 2; ++turn) {
            ASSERT_EQ(Engine.Evaluate(), Reference.Evaluate()) << discs << " discs";
            Engine.SwitchPlayer();
            Reference.SwitchPlayer();
        }
        // On the octagon board every cut square must still read Outside at every node.
        for (int q : OctagonCutSquares)
            if (Engine.Holes) {
                ASSERT_EQ(Engine.Board[q], Outside);
            }

        // Taken once per node; every quick and full pair below must restore exactly this snapshot
        // and these indexes.
        const Snapshot before = Take(Engine);
        const auto indexes = IndexesOf(Engine);
        for (TEmptyNode* n = Engine.EmptyList[0].Next; n->Square != 0; n = n->Next) {
            const int sq = n->Square;
            // A cut square must never appear in the empty list.
            ASSERT_FALSE(Engine.Holes && IsCut(sq));
            TMoveRecord mine, theirs;
            // Sentinel: ComputeMove must write Square only when the move flips something, which
            // the count == 0 branch checks.
            mine.Square = theirs.Square = -7;
            const int count = Engine.ComputeMove(sq, mine);
            ASSERT_EQ(count, Reference.ComputeMove(sq, theirs)) << Engine.MoveToText(sq);
            ASSERT_EQ(mine.FlipCount, count);
            if (count == 0) {
                ASSERT_EQ(mine.Square, -7); // left as it was
                continue;
            }
            ASSERT_EQ(mine.Square, sq);
            ASSERT_EQ(Sorted(mine), Sorted(theirs));
            // No cut square is ever flipped.
            for (int i = 0; i < count; ++i) ASSERT_FALSE(IsCut(mine.Flipped[i]) && Engine.Holes);

            // The board after the move, built by hand: the played square and every flipped square
            // take the mover's colour.
            TBoard after = Engine.Board;
            after[sq] = Engine.SideToMove;
            for (int i = 0; i < count; ++i) after[mine.Flipped[i]] = Engine.SideToMove;
            // The quick pair updates counts and pattern indexes only: the board, the hash keys and
            // the empty list stay as they were, as the asserts below check.
            Engine.MakeMoveQuick(mine);
            Reference.MakeMoveQuick(theirs);
            // The indexes must match the hand-built board even though Engine.Board itself is
            // unchanged.
            ASSERT_EQ(IndexesOf(Engine), IndexesOf(*Eval, after));
            const Snapshot between = Take(Engine);
            ASSERT_EQ(between.Board, before.Board);
            ASSERT_EQ(between.Index, before.Index);
            ASSERT_EQ(between.Lock, before.Lock);
            ASSERT_EQ(between.EmptyOrder, before.EmptyOrder);
            // The mover gains the played disc plus the flips and the opponent loses the flips; for
            // count 3 and Own 10, Other 8, Empties 50, this gives 14, 5 and 49.
            ASSERT_EQ(between.Own, before.Own + count + 1);
            ASSERT_EQ(between.Other, before.Other - count);
            ASSERT_EQ(between.Empties, before.Empties - 1);
            // Both switch orders are checked after a quick move; after two switches the side is
            // back where it started, as UndoMoveQuick expects.
            for (int turn = 0; turn < 2; ++turn) {
                Engine.SwitchPlayer();
                Reference.SwitchPlayer();
                ASSERT_EQ(Engine.Evaluate(), Reference.Evaluate());
            }
            Engine.UndoMoveQuick(mine);
            Reference.UndoMoveQuick(theirs);
            // The whole snapshot, RegionEmpties and side included, must match after the take-back.
            ASSERT_TRUE(Take(Engine) == before);
            ASSERT_EQ(IndexesOf(Engine), indexes);
        }

        // The full pair on a record of the engine's own list.
        TMoveList list;
        // The full pair is run on the engine's own generated records, which may carry more than
        // ComputeMove filled in.
        Engine.GenerateMovesHashed(list);
        for (TMoveRecord* r = list.First(); r; r = r->Next) {
            // MakeMove leaves the mover as the side to move; the SwitchPlayer after it hands the
            // turn over, and the second one undoes that before UndoMove.
            Engine.MakeMove(*r);
            ASSERT_EQ(IndexesOf(Engine), IndexesOf(*Eval, Engine.Board));
            Engine.SwitchPlayer();
            // The reference is set from the new board rather than moved, so only the engine's full
            // update is under test.
            Reference.SetPosition(Engine.Board, Engine.SideToMove);
            ASSERT_EQ(Engine.Evaluate(), Reference.Evaluate());
            Engine.SwitchPlayer();
            Engine.UndoMove(*r);
            ASSERT_TRUE(Take(Engine) == before);
            ASSERT_EQ(IndexesOf(Engine), indexes);
        }
    }

    // One game: random moves, with a random take-back now and then; at the
    // end every move is taken back and each earlier node is met again.
    void PlayGame()
    {
        // Each game restarts from the opening; the engine keeps nothing else between games but the
        // random generator's state.
        Engine.NewGamePosition();
        struct Step {
            TMoveRecord Move; // Square == PassMove for a pass
            Snapshot Before;
        };
        std::vector<Step> line;
        // A step was played as MakeMove then SwitchPlayer, or as PlaySquare(PassMove), so the side
        // is switched back first; a pass then has its side keys restored instead of an UndoMove.
        auto undo = [&] {
            Step& s = line.back();
            Engine.SwitchPlayer();
            if (s.Move.Square == PassMove) Engine.RestoreSideKeys();
            else Engine.UndoMove(s.Move);
            // An ASSERT here returns only from the lambda, which is why every call to undo is
            // followed by a HasFatalFailure check.
            ASSERT_TRUE(Take(Engine) == s.Before);
            line.pop_back();
        };
        for (;;) {
            CheckNode();
            // ASSERT failures in CheckNode return only from CheckNode; this stops the game on the
            // first one.
            if (testing::Test::HasFatalFailure()) return;
            // One time in five, when there is a move to take back, the last step is undone and the
            // loop goes round again, so CheckNode meets the earlier node a second time.
            if (!line.empty() && Rng() % 5 == 0) {
                undo();
                if (testing::Test::HasFatalFailure()) return;
                continue;
            }
            auto moves = Moves(Engine);
            // The snapshot is taken before the move or pass, so undo can compare the position it
            // restores against it.
            Step s{{}, Take(Engine)};
            if (moves.empty()) {
                // No legal move: a finished game ends the loop; otherwise the pass is played and
                // recorded with Square == PassMove.
                if (Engine.GameOver()) break;
                Engine.PlaySquare(PassMove);
                s.Move.Square = PassMove;
            } else {
                s.Move = moves[Rng() % moves.size()];
                Engine.MakeMove(s.Move);
                Engine.SwitchPlayer();
            }
            line.push_back(s);
        }
        FinalDiscs.insert(Engine.OwnDiscs + Engine.OtherDiscs);
        // Takes back every remaining step in reverse order; each undo compares the restored
        // position with the snapshot of that node.
        while (!line.empty()) {
            undo();
            if (testing::Test::HasFatalFailure()) return;
        }
    }

    // Shared by Engine and Reference, so both read the same weights.
    std::shared_ptr<TEvaluation> Eval;
    typename T::Engine Engine;
    TGenericPatternEngine Reference;
    std::mt19937 Rng;
    // Stage numbers seen by CheckNode over all games of this walk.
    std::set<int> Stages;
    std::set<int> FinalDiscs;
};

} // namespace

TYPED_TEST(UnrolledEngine, RandomWalksMatchTheGenericEngine)
{
    // One walk of four games; the stage set grows across the games.
    TWalk<TypeParam> walk(31);
    for (int g = 0; g < 4; ++g) {
        walk.PlayGame();
        if (this->HasFatalFailure()) return;
    }
    // Four random games must have reached every stage the pattern set defines.
    EXPECT_EQ(static_cast<int>(walk.Stages.size()), TypeParam::Evaluation::PatternSet().Stages);
}

TYPED_TEST(UnrolledEngine, EvaluateAtEveryDiscCount)
{
    // Hand-made boards from empty to full: the stage boundaries, and the
    // nearly empty boards a position editor can produce.
    auto e = SyntheticEvaluation<typename TypeParam::Evaluation>(32);
    // Engine and reference share evaluation e, so both see the same weights on every board.
    typename TypeParam::Engine engine("Unrolled", 10, e);
    TGenericPatternEngine reference(TypeParam::Evaluation::BoardKind, e, 10);
    PatternSumOnly(engine);
    PatternSumOnly(reference);
    std::mt19937 rng(32);
    TBoard b;
    // b starts as an empty board with its frame; discs are added to it one at a time below.
    engine.InitFrame(b);
    std::vector<int> squares;
    // The comma expression sets the opening position first, so the loop reads its empty list; the
    // occupied start squares are then added, giving every playable square once.
    for (TEmptyNode* n = (engine.NewGamePosition(), engine.EmptyList[0].Next); n->Square != 0; n = n->Next)
        squares.push_back(n->Square);
    for (int q = 0; q < BoardCells; ++q)
        if (engine.Board[q] != Outside && engine.Board[q] != Empty) squares.push_back(q);
    std::shuffle(squares.begin(), squares.end(), rng);
    // Each playable square must appear exactly once, so the loop below reaches a full board.
    ASSERT_EQ(static_cast<int>(squares.size()), engine.SquareCount());
    for (int discs = 0; discs <= engine.SquareCount(); ++discs) {
        // Board k has discs on the first k shuffled squares, each a random colour; for discs = 0
        // the board is empty.
        if (discs > 0) b[squares[discs - 1]] = (rng() & 1) ? Black : White;
        for (int side : {Black, White}) {
            engine.SetPosition(b, side);
            reference.SetPosition(b, side);
            // Board with discs = 0 or 1: at least one side has no disc, so the finished-game
            // branch below is taken.
            ASSERT_EQ(engine.OwnDiscs + engine.OtherDiscs, discs);
            const int32_t v = engine.Evaluate();
            ASSERT_EQ(v, reference.Evaluate()) << discs;
            // A board where one side has no disc is a finished game.
            if (engine.OwnDiscs == 0 || engine.OtherDiscs == 0)
                ASSERT_EQ(v, engine.FinalDiscValue() * DiscValue) << discs;
            else
                ASSERT_EQ(v, DirectEvaluate(*e, engine.Board, side, discs, engine.SquareCount())) << discs;
        }
    }
}

TYPED_TEST(UnrolledEngine, HugeWeightsAreClampedLikeTheGenericSum)
{
    // Weights near the Integer limit: the sum of the instances leaves 32 bits.
    auto e = SyntheticEvaluation<typename TypeParam::Evaluation>(33);
    typename TypeParam::Engine engine("Unrolled", 10, e);
    TGenericPatternEngine reference(TypeParam::Evaluation::BoardKind, e, 10);
    engine.NewGamePosition();
    reference.NewGamePosition();
    // Every table entry of every stage is filled, so the stage of the opening position makes no
    // difference; the sum of the instances leaves 32 bits.
    for (int32_t fill : {INT32_MAX / 3, -(INT32_MAX / 3)}) {
        for (auto& p : e->Patterns)
            for (int s = 0; s < p->Stages; ++s) std::fill(p->IntTables[s].begin(), p->IntTables[s].end(), fill);
        // Both engines are expected to clamp to one below ScoreInfinity, with the sign of the
        // weights.
        const int32_t bound = fill > 0 ? ScoreInfinity - 1 : -(ScoreInfinity - 1);
        // The tables were changed through e after both engines were built, and Evaluate is
        // expected to read the new weights.
        EXPECT_EQ(engine.Evaluate(), bound);
        EXPECT_EQ(reference.Evaluate(), bound);
    }
}

TYPED_TEST(UnrolledEngine, RefusesAnEvaluationOfAnotherPatternSet)
{
    using E = typename TypeParam::Engine;
    // Returns the constructor's runtime_error text, or "accepted" when construction succeeds.
    auto message = [](std::shared_ptr<TEvaluation> e) {
        try {
            E engine("Mine", 10, std::move(e));
        } catch (const std::runtime_error& x) {
            return std::string(x.what());
        }
        return std::string("accepted");
    };
    EXPECT_EQ(message(SyntheticEvaluation<typename TypeParam::Evaluation>(34)), "accepted");
    // Another evaluation of the same board, one of the other board size,
    // and one with a single definition changed.
    const std::string same = message(SyntheticEvaluation<typename TypeParam::SameBoard>(34));
    // An evaluation for the same board but another pattern set must be refused with a message
    // naming the evaluation the engine was written for.
    EXPECT_NE(same.find(std::string("written for the evaluation ") + TypeParam::Evaluation::EvaluationName),
              std::string::npos)
        << same;
    EXPECT_NE(message(SyntheticEvaluation<typename TypeParam::OtherBoard>(34)), "accepted");

    // Right name and definitions, with one change: the last pattern gets the same squares with the
    // first two swapped.
    auto changed = std::make_shared<TEvaluation>(TypeParam::Evaluation::EvaluationName);
    TypeParam::Evaluation::Define(*changed);
    auto& last = changed->Patterns.back();
    std::vector<int> squares(last->Variants[0].begin(), last->Variants[0].end());
    std::swap(squares[0], squares[1]);
    last = std::make_unique<TPattern>(TypeParam::Evaluation::PatternSet().N, last->Stages,
                                      std::span<const int>(squares));
    // Weights are filled and converted as for the other synthetic evaluations, so only the changed
    // squares can cause the refusal.
    FillSyntheticWeights(*changed, 34);
    changed->ConvertAll();
    const std::string why = message(changed);
    // Definitions are numbered from 1: with k definitions, the changed last one is reported as
    // definition k.
    EXPECT_NE(why.find("definition " + std::to_string(changed->Patterns.size()) + " has other squares"),
              std::string::npos)
        << why;
}

// Instances through each square, row 1 at the top; 0 for a cut square.
template <class E>
std::vector<std::vector<int>> LinkTable();

// Each entry is LinkCount + 1 for that square, as the LinkCount test below reads it.
template <>
std::vector<std::vector<int>> LinkTable<TMorvikEvaluation>()
{
    return {{6, 6, 5, 6, 6, 5, 6, 6}, {6, 8, 5, 6, 6, 5, 8, 6}, {5, 5, 4, 4, 4, 4, 5, 5}, {6, 6, 4, 4, 4, 4, 6, 6},
            {6, 6, 4, 4, 4, 4, 6, 6}, {5, 5, 4, 4, 4, 4, 5, 5}, {6, 8, 5, 6, 6, 5, 8, 6}, {6, 6, 5, 6, 6, 5, 6, 6}};
}

template <>
std::vector<std::vector<int>> LinkTable<TTalsenEvaluation>()
{
    return {{6, 6, 5, 6, 6, 5, 6, 6}, {6, 8, 6, 6, 6, 6, 8, 6}, {5, 6, 5, 4, 4, 5, 6, 5}, {6, 6, 4, 4, 4, 4, 6, 6},
            {6, 6, 4, 4, 4, 4, 6, 6}, {5, 6, 5, 4, 4, 5, 6, 5}, {6, 8, 6, 6, 6, 6, 8, 6}, {6, 6, 5, 6, 6, 5, 6, 6}};
}

template <>
std::vector<std::vector<int>> LinkTable<T10x10Evaluation>()
{
    return {{6, 6, 5, 6, 4, 4, 6, 5, 6, 6}, {6, 6, 6, 6, 4, 4, 6, 6, 6, 6}, {5, 6, 5, 5, 3, 3, 5, 5, 6, 5},
            {6, 6, 5, 6, 4, 4, 6, 5, 6, 6}, {4, 4, 3, 4, 2, 2, 4, 3, 4, 4}, {4, 4, 3, 4, 2, 2, 4, 3, 4, 4},
            {6, 6, 5, 6, 4, 4, 6, 5, 6, 6}, {5, 6, 5, 5, 3, 3, 5, 5, 6, 5}, {6, 6, 6, 6, 4, 4, 6, 6, 6, 6},
            {6, 6, 5, 6, 4, 4, 6, 5, 6, 6}};
}

template <>
std::vector<std::vector<int>> LinkTable<T8x8OctEvaluation>()
{
    // The octagon table uses 0 on cut squares, matching their LinkCount of -1.
    return {{0, 0, 8, 7, 8, 8, 7, 8, 0, 0}, {0, 9, 8, 7, 8, 8, 7, 8, 9, 0}, {8, 8, 7, 6, 6, 6, 6, 7, 8, 8},
            {7, 7, 6, 6, 6, 6, 6, 6, 7, 7}, {8, 8, 6, 6, 6, 6, 6, 6, 8, 8}, {8, 8, 6, 6, 6, 6, 6, 6, 8, 8},
            {7, 7, 6, 6, 6, 6, 6, 6, 7, 7}, {8, 8, 7, 6, 6, 6, 6, 7, 8, 8}, {0, 9, 8, 7, 8, 8, 7, 8, 9, 0},
            {0, 0, 8, 7, 8, 8, 7, 8, 0, 0}};
}

TYPED_TEST(UnrolledEngine, LinkCountsAreTheOnesTheUnrolledCodeHandles)
{
    const auto table = LinkTable<typename TypeParam::Evaluation>();
    const int n = static_cast<int>(table.size());
    typename TypeParam::Engine engine("Unrolled", 10, SyntheticEvaluation<typename TypeParam::Evaluation>(35));
    engine.NewGamePosition();
    for (int r = 1; r <= n; ++r)
        for (int c = 1; c <= n; ++c) {
            // Square numbers include a one-square frame, so a row is n + 2 wide; for n = 8, row 1,
            // column 1 is 10 * 1 + 1 = 11.
            const int q = (n + 2) * r + c;
            EXPECT_EQ(engine.LinkCount[q] + 1, table[r - 1][c - 1]) << engine.MoveToText(q);
        }
}

TYPED_TEST(UnrolledEngine, EngineGamesUnderFixedAndTimedSettings)
{
    // Engine against engine to the end of the game: every search leaves the
    // position, indexes and keys as it found them, and plays a legal move.
    auto e = SyntheticEvaluation<typename TypeParam::Evaluation>(41);
    // Both settings build fresh engines, so the timed game does not inherit anything from the
    // fixed one.
    for (bool timed : {false, true}) {
        typename TypeParam::Engine black("Black", 14, e), white("White", 14, e);
        TFixedSearchInfo info;
        info.Depth = 3;
        info.SolveEmpties = 8;
        // Each side's time budget, in units of TickSource, reduced by the elapsed time of each of
        // its moves.
        int64_t timeLeft[2] = {800, 800};
        for (auto* x : {&black, &white}) {
            // A clock that advances with the nodes searched: the game replays exactly.
            x->TickSource = [x] { return x->NodeCount / 200; };
            x->NewGamePosition();
        }
        int passes = 0, ply = 0;
        // Ends after two passes in a row, or after 200 plies at most.
        for (; passes < 2 && ply < 200; ++ply) {
            auto& mover = ply % 2 == 0 ? black : white;
            const Snapshot before = Take(mover);
            int move = 0;
            if (timed) {
                mover.SetTimeLeft(timeLeft[ply % 2]);
                int64_t elapsed = 0;
                int depth = 0;
                mover.ThinkTimed(move, elapsed, depth);
                timeLeft[ply % 2] -= elapsed;
            } else {
                mover.ThinkFixed(info, move);
            }
            // The quadrant counts are the solvers' own bookkeeping: they
            // count them afresh when they start.
            Snapshot after = Take(mover);
            // Only RegionEmpties is copied over from before; every other field must be as the
            // search found it.
            std::copy(std::begin(before.RegionEmpties), std::end(before.RegionEmpties), after.RegionEmpties);
            ASSERT_TRUE(after == before) << "ply " << ply;
            ASSERT_EQ(IndexesOf(mover), IndexesOf(*e, mover.Board)) << "ply " << ply;
            const auto moves = Moves(mover);
            // A pass is legal only when there is no move; otherwise the chosen square must be one
            // of the generated moves.
            ASSERT_TRUE(moves.empty() ? move == PassMove
                                      : std::any_of(moves.begin(), moves.end(),
                                                    [&](const TMoveRecord& m) { return m.Square == move; }))
                << "ply " << ply << " move " << move;
            passes = move == PassMove ? passes + 1 : 0;
            // Both engines play every move, so each keeps the whole game's position.
            for (auto* x : {&black, &white}) x->PlaySquare(move);
        }
        // The game must end on two passes, last more than 30 plies, leave black with no move, and
        // leave the two boards equal.
        EXPECT_EQ(passes, 2) << (timed ? "timed" : "fixed") << ": the game ends";
        EXPECT_GT(ply, 30);
        EXPECT_EQ(black.CountMoves(), 0);
        EXPECT_EQ(black.Board, white.Board);
    }
}

TEST(TenByTenEngine, SquareOrderAndStartList)
{
    std::set<int> seen(SquareOrder10x10.begin(), SquareOrder10x10.end());
    ASSERT_EQ(seen.size(), 100u);
    // Square q lies in row q / 12 and column q % 12 of a board framed to a width of 12; for
    // example, 13 is row 1, column 1.
    for (int q : seen) EXPECT_TRUE(q / 12 >= 1 && q / 12 <= 10 && q % 12 >= 1 && q % 12 <= 10) << q;

    TOthello10x10PatternEngine engine("10x10", 10, SyntheticEvaluation<T10x10Evaluation>(36));
    engine.NewGamePosition();
    const auto list = EmptyOrder(engine);
    // 100 squares minus the 4 start discs.
    ASSERT_EQ(list.size(), 96u);
    std::vector<int> expected;
    for (int q : SquareOrder10x10)
        if (engine.Board[q] == Empty) expected.push_back(q);
    EXPECT_EQ(list, expected);
    auto text = [&](int i) { return engine.MoveToText(list[i]); };
    // The list follows SquareOrder10x10: corners first, X-squares last.
    EXPECT_EQ(text(0) + text(1) + text(2) + text(3), "a1j1a10j10");
    EXPECT_EQ(text(92) + text(93) + text(94) + text(95), "b2i2b9i9");
    EXPECT_EQ(engine.Board[SquareOfText("e5", 10)], White);
    EXPECT_EQ(engine.Board[SquareOfText("f5", 10)], Black);
}

TEST(TenByTenEngine, ComputeMoveRunsAndDirectionOrder)
{
    TOthello10x10PatternEngine engine("10x10", 10, SyntheticEvaluation<T10x10Evaluation>(37));
    auto sq = [](const char* t) { return SquareOfText(t, 10); };
    struct Case {
        std::vector<const char*> black, white;
        const char* move;
        std::vector<const char*> flipped; // in the engine's direction order
    };
    // Runs of eight discs, longer than any line on 8x8, must flip whole along a row, a column and
    // a diagonal.
    const Case cases[] = {
        // Eight discs in a row, closed by a black disc: all eight flip.
        {{"j1"}, {"b1", "c1", "d1", "e1", "f1", "g1", "h1", "i1"}, "a1",
         {"b1", "c1", "d1", "e1", "f1", "g1", "h1", "i1"}},
        // The same along a column and a diagonal.
        {{"a10"}, {"a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9"}, "a1",
         {"a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9"}},
        {{"j10"}, {"b2", "c3", "d4", "e5", "f6", "g7", "h8", "i9"}, "a1",
         {"b2", "c3", "d4", "e5", "f6", "g7", "h8", "i9"}},
        // A run that ends at the frame or at an empty square flips nothing.
        {{"a5"}, {"b1", "c1", "d1", "e1", "f1", "g1", "h1", "i1", "j1"}, "a1", {}},
        {{"j1"}, {"b1", "c1", "e1"}, "a1", {}},
        // Several directions: east, west, south, north, then the diagonals.
        {{"e3", "a3", "c5", "c1", "a5", "e1", "e5", "a1"},
         {"d3", "b3", "c4", "c2", "b4", "d2", "d4", "b2"},
         "c3",
         {"d3", "b3", "c4", "c2", "b4", "d2", "d4", "b2"}},
    };
    for (const Case& c : cases) {
        TBoard b;
        engine.InitFrame(b);
        for (const char* t : c.black) b[sq(t)] = Black;
        for (const char* t : c.white) b[sq(t)] = White;
        engine.SetPosition(b, Black);
        TMoveRecord rec;
        // Sentinel: Square must stay -1 when nothing flips.
        rec.Square = -1;
        const int n = engine.ComputeMove(sq(c.move), rec);
        std::vector<int> expected;
        for (const char* t : c.flipped) expected.push_back(sq(t));
        ASSERT_EQ(n, static_cast<int>(expected.size())) << c.move;
        EXPECT_EQ(std::vector<int>(rec.Flipped, rec.Flipped + n), expected) << c.move;
        EXPECT_EQ(rec.Square, n ? sq(c.move) : -1);
        // ComputeMove only reads the board; SetPosition keeps its own copy of b, so equality shows
        // nothing was written.
        EXPECT_EQ(engine.Board, b); // the scan writes nothing
    }
}

TEST(TenByTenEngine, CornerStability)
{
    TOthello10x10PatternEngine engine("10x10", 10, SyntheticEvaluation<T10x10Evaluation>(38));
    auto sq = [](const char* t) { return SquareOfText(t, 10); };
    struct Case {
        std::vector<const char*> black, white;
        int black_, white_;
    };
    // For example, in the fourth case black's j9 counts with its black corner j10, but white's i10
    // does not; a10, a9 and b10 give white 3.
    const Case cases[] = {
        {{"a1", "b1", "a2", "j1", "i1", "j2", "a10", "b10", "a9", "j10", "i10", "j9"}, {}, 12, 0},
        // Neighbours count only while their corner holds the colour.
        {{"b1", "a2", "i1", "j2", "b10", "a9", "i10", "j9"}, {"a1"}, 0, 1},
        {{"a1", "b1"}, {"a2"}, 2, 0},
        {{"j10", "j9"}, {"i10", "a10", "a9", "b10"}, 2, 3},
        {{"j1"}, {"i1", "j2"}, 1, 0},
        {{"b2", "i2", "b9", "i9"}, {}, 0, 0}, // X-squares are not edge neighbours
    };
    for (const Case& c : cases) {
        TBoard b;
        engine.InitFrame(b);
        for (const char* t : c.black) b[sq(t)] = Black;
        for (const char* t : c.white) b[sq(t)] = White;
        engine.SetPosition(b, Black);
        EXPECT_EQ(engine.CornerStability(Black), c.black_);
        EXPECT_EQ(engine.CornerStability(White), c.white_);
    }
}

TEST(OctagonEngine, SquareOrderAndCutSquares)
{
    // The cut squares fill the last twelve places of the order.
    std::set<int> seen(SquareOrderOct.begin(), SquareOrderOct.end());
    ASSERT_EQ(seen.size(), 100u);
    for (int q : seen) EXPECT_TRUE(q / 12 >= 1 && q / 12 <= 10 && q % 12 >= 1 && q % 12 <= 10) << q;
    // The last twelve entries of SquareOrderOct are exactly the twelve cut squares.
    EXPECT_EQ(std::set<int>(SquareOrderOct.end() - 12, SquareOrderOct.end()),
              std::set<int>(OctagonCutSquares.begin(), OctagonCutSquares.end()));

    TOthelloOctPatternEngine engine("Octagon", 10, SyntheticEvaluation<T8x8OctEvaluation>(39));
    EXPECT_EQ(engine.Holes, 12);
    EXPECT_EQ(engine.SquareCount(), 88);
    engine.NewGamePosition();
    const auto list = EmptyOrder(engine);
    // 88 playable squares minus the 4 start discs.
    ASSERT_EQ(list.size(), 84u);
    std::vector<int> expected;
    for (int q : SquareOrderOct)
        if (engine.Board[q] == Empty) expected.push_back(q);
    EXPECT_EQ(list, expected);
    auto text = [&](int i) { return engine.MoveToText(list[i]); };
    EXPECT_EQ(text(0) + text(1) + text(2) + text(3), "c1h1a3j3");
    EXPECT_EQ(text(80) + text(81) + text(82) + text(83), "d10g10j4j7");
    // No disc stands in a corner region at the start, so neither side has any corner stability.
    EXPECT_EQ(engine.CornerStability(Black) + engine.CornerStability(White), 0);
}

TEST(OctagonEngine, SetPositionPutsOutsideOnTheCutSquares)
{
    TOthelloOctPatternEngine engine("Octagon", 10, SyntheticEvaluation<T8x8OctEvaluation>(40));
    auto sq = [](const char* t) { return SquareOfText(t, 10); };
    TBoard b;
    // a1, b1 and j10 below are cut squares on the octagon; discs put there must not reach the
    // engine.
    engine.InitFrame(b); // the plain 10x10 frame: cut squares empty
    b[sq("e5")] = b[sq("f6")] = White;
    b[sq("f5")] = b[sq("e6")] = Black;
    b[sq("a1")] = Black;
    b[sq("j10")] = White;
    b[sq("b1")] = Black;
    const TBoard given = b;
    engine.SetPosition(b, Black);
    // SetPosition leaves the caller's board unchanged; only the engine's copy gets Outside on the
    // cut squares.
    EXPECT_EQ(b, given);
    for (int q : OctagonCutSquares) EXPECT_EQ(engine.Board[q], Outside) << engine.MoveToText(q);
    // Only the four centre discs count: the discs on a1, b1 and j10 are dropped.
    EXPECT_EQ(engine.OwnDiscs, 2);
    EXPECT_EQ(engine.OtherDiscs, 2);
    EXPECT_EQ(engine.Empties, 84);
    EXPECT_EQ(static_cast<int>(EmptyOrder(engine).size()), 84);
    for (int q : OctagonCutSquares) EXPECT_EQ(engine.LinkCount[q], -1);

    // The short diagonal c1, b2, a3 is a line of three: a cut square ends
    // it like the frame.
    for (const char* move : {"c1", "a3"}) {
        engine.InitFrame(b);
        b[sq("b2")] = White;
        b[sq(std::string(move) == "c1" ? "a3" : "c1")] = Black;
        b[sq("d1")] = White; // c1 also closes east: d1, then e1
        b[sq("e1")] = Black;
        engine.SetPosition(b, Black);
        TMoveRecord rec;
        // Built inside the loop on this board, sharing the engine's evaluation.
        TGenericPatternEngine reference(BoardTypeOctagon, engine.Evaluation, 10);
        reference.SetPosition(b, Black);
        TMoveRecord theirs;
        const int n = engine.ComputeMove(sq(move), rec);
        ASSERT_EQ(n, reference.ComputeMove(sq(move), theirs));
        EXPECT_EQ(Sorted(rec), std::string(move) == "c1" ? (std::vector<int>{sq("d1"), sq("b2")})
                                                           : (std::vector<int>{sq("b2")}));
    }
}

TYPED_TEST(UnrolledEngine, SearchesFindTheGenericEnginesValues)
{
    // Without ProbCut a fixed-depth search has one value whatever the move
    // order, and an exact solve has one anyway: the engines' own square
    // order and move scan may change the tree, never the value.
    auto e = SyntheticEvaluation<typename TypeParam::Evaluation>(42);
    e->Selective = false;
    typename TypeParam::Engine engine("Unrolled", 16, e);
    TGenericPatternEngine reference(TypeParam::Evaluation::BoardKind, e, 16);
    std::mt19937 rng(42);
    // The exact solve is started with 15 empties on 8x8 and 11 on the larger boards.
    const int solveAt = TypeParam::Evaluation::BoardKind == BoardType8x8 ? 15 : 11;
    for (int i = 0; i < 6; ++i) {
        const bool solve = i % 3 == 2;
        // Solve cases (i = 2 and 5) pass solveAt, the same number later used as SolveEmpties; the
        // others pass SquareCount() - 16 - 4i, for example 48 for i = 0 on 64 squares.
        RandomPosition(engine, solve ? solveAt : engine.SquareCount() - 4 - 12 - 4 * i, rng);
        reference.SetPosition(engine.Board, engine.SideToMove);
        TFixedSearchInfo info;
        info.Depth = 5;
        info.SolveEmpties = solve ? solveAt : 0;
        int m1 = 0, m2 = 0;
        // Only the values are compared; the chosen moves m1 and m2 are not checked.
        const int32_t v = engine.ThinkFixed(info, m1);
        EXPECT_EQ(v, reference.ThinkFixed(info, m2)) << (solve ? "solve " : "depth 5 ") << i;
    }
}
