#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "EvaluationFixtures.h"
#include "GenericPatternEngine.h"
#include "Platform.h"
#include "SearchSupport.h"

using namespace kelvaris;
using namespace kelvaris::test;

namespace {

// A clock that advances with the work done, so timed searches replay
// exactly: one millisecond per `nodesPerMs` nodes.
void UseNodeClock(TOthelloEngine& e, int64_t nodesPerMs)
{
    e.TickSource = [&e, nodesPerMs] { return e.NodeCount / nodesPerMs; };
}

bool IsLegal(TOthelloEngine& e, int move)
{
    auto moves = Moves(e);
    if (moves.empty()) return move == PassMove;
    for (auto& m : moves)
        if (m.Square == move) return true;
    return false;
}

TBoard FilledBoard(TOthelloEngine& e, int black, int white)
{
    TBoard b;
    e.InitFrame(b);
    int k = 0;
    for (int s = 0; s < BoardCells; ++s) {
        if (!e.IsInnerSquare(s)) continue;
        b[s] = k < black ? Black : k < black + white ? White : Empty;
        ++k;
    }
    return b;
}

} // namespace

TEST(RootSearch, SelectivityOfEveryLevel)
{
    const std::pair<double, int> levels[] = {{0.35, 453}, {0.5, 674}, {0.7, 1036}, {0.85, 1440},
                                             {0.9, 1645}, {0.95, 1960}, {0.97, 2171}};
    for (auto [p, selectivity] : levels)
        EXPECT_EQ(std::nearbyint(1000 * TOthelloEngine::InverseNormal((1 + p) * 0.5)), selectivity) << p;
    EXPECT_NEAR(TOthelloEngine::InverseNormal(0.025), -1.96, 0.001);
}

TEST(RootSearch, AspirationWindows)
{
    // An estimate of -3,500,000 starts with the window (-5, -3) around -4.
    int32_t guess = TOthelloEngine::EvenGuess(-3500000), lo, hi;
    EXPECT_EQ(guess, -4);
    TOthelloEngine::AspirationWindow(guess, -64, 64, 64, lo, hi);
    EXPECT_EQ(lo, -5);
    EXPECT_EQ(hi, -3);
    EXPECT_EQ(TOthelloEngine::EvenGuess(3000000), 2);
    // The window follows the board: a 10x10 guess of 80 stays 80.
    guess = 80;
    TOthelloEngine::AspirationWindow(guess, -100, 100, 100, lo, hi);
    EXPECT_EQ(guess, 80);
    EXPECT_EQ(lo, 79);
    EXPECT_EQ(hi, 81);
    // Clamped by the caller's window and the board.
    guess = 120;
    TOthelloEngine::AspirationWindow(guess, -10, 10, 64, lo, hi);
    EXPECT_EQ(guess, 10);
    EXPECT_EQ(lo, 9);
    EXPECT_EQ(hi, 10);
}

// ThinkFixed below SolveEmpties solves exactly: value and move agree with
// brute force on every board (the aspiration stages end on any result).
TEST(RootSearch, FixedExactSolveEqualsBruteForce)
{
    std::mt19937 rng(31);
    TFixedSearchInfo info;
    info.Depth = 4;
    info.SolveEmpties = 12;
    for (int kind : BoardKinds) {
        auto e = MakeEngine(kind);
        for (int empties : {6, 11, 12}) {
            RandomPosition(*e, empties, rng);
            if (Moves(*e).empty()) continue;
            const int32_t truth = BruteForce(*e);
            int move = 0;
            EXPECT_EQ(e->ThinkFixed(info, move), truth * DiscValue) << "board " << kind;
            ASSERT_TRUE(IsLegal(*e, move));
            EXPECT_EQ(e->BestLine(1), e->MoveToText(move) + " ") << "the line shown starts with the move";
            TMoveList list;
            e->GenerateMovesHashed(list);
            for (TMoveRecord* r = list.First(); r; r = r->Next)
                if (r->Square == move) {
                    e->MakeMove(*r);
                    e->SwitchPlayer();
                    EXPECT_EQ(-BruteForce(*e), truth) << "the move keeps the value";
                    e->SwitchPlayer();
                    e->UndoMove(*r);
                }
        }
    }
}

// Depth 3 runs the root twice per depth 0..3; depth 0 reports nothing.
TEST(RootSearch, FixedDeepeningRunsEachDepthTwice)
{
    auto e = MakeEngine(8);
    e->NewGamePosition();
    std::vector<std::string> depths;
    e->OnDepth = [&](TOthelloEngine&, const std::string& t) { depths.push_back(t); };
    TFixedSearchInfo info;
    info.Depth = 3;
    int move = 0;
    e->ThinkFixed(info, move);
    EXPECT_EQ(depths, (std::vector<std::string>{"1", "1", "2", "2", "3", "3"}));
    EXPECT_TRUE(IsLegal(*e, move));
}

TEST(RootSearch, FixedPassAndGameOver)
{
    auto e = MakeEngine(8);
    TFixedSearchInfo info;
    info.Depth = 2;
    info.SolveEmpties = 10;
    int move = 0, depth = 0;
    int64_t elapsed = 0;
    // Neither side can move: a1, b1, a2, b2 empty, every line from them
    // white to the edge (40 discs), the 20 other squares black.
    TBoard b = FilledBoard(*e, 64, 0);
    const int corner[] = {11, 12, 21, 22};
    for (int s : corner) b[s] = Empty;
    for (int s : corner)
        for (int k = 1; k <= 8; ++k)
            for (int p = s + e->Directions[k]; e->IsInnerSquare(p) && b[p] != Empty; p += e->Directions[k])
                b[p] = White;
    e->SetPosition(b, White);
    ASSERT_EQ(e->OwnDiscs, 40);
    ASSERT_EQ(e->OtherDiscs, 20);
    EXPECT_EQ(e->ThinkFixed(info, move), 24 * DiscValue);
    EXPECT_EQ(move, PassMove);
    // Only the side to move is stuck: a pass, value 0. Black b1, white
    // c1..h1: white can take a1, black has no move.
    b = FilledBoard(*e, 0, 0);
    b[12] = Black;
    for (int s = 13; s <= 18; ++s) b[s] = White;
    e->SetPosition(b, Black);
    ASSERT_EQ(e->CountMoves(), 0);
    EXPECT_EQ(e->ThinkFixed(info, move), 0);
    EXPECT_EQ(move, PassMove);
    EXPECT_EQ(e->ThinkTimed(move, elapsed, depth), 0);
    EXPECT_EQ(move, PassMove);
}

// Time budgets: a negative time left counts as 1000 ms; the budget is
// doubled when the table has no move for the root; the hard limit is the
// budget when the time left is short.
TEST(RootSearch, TimedBudgets)
{
    std::mt19937 rng(12);
    struct Case {
        int empties;
        int64_t timeLeft;
        int64_t hardLimit;
    };
    for (const Case& c : {Case{20, -5, 600}, Case{16, 10000, 10000}, Case{60, 100000, 21816}}) {
        auto e = MakeEngine(10);
        RandomPosition(*e, c.empties, rng);
        UseNodeClock(*e, 1);
        e->SetTimeLeft(c.timeLeft);
        int move = 0, depth = -1;
        int64_t elapsed = -1;
        e->ThinkTimed(move, elapsed, depth);
        EXPECT_EQ(e->HardTimeLimit, c.hardLimit) << c.empties << " empties, " << c.timeLeft << " ms";
        EXPECT_TRUE(c.timeLeft >= 0 || e->TimeLeft == 1000);
        EXPECT_TRUE(IsLegal(*e, move));
        EXPECT_GE(elapsed, 0);
    }
}

// No time left: no division by zero, one iteration, a legal move.
TEST(RootSearch, TimedWithNoTimeLeft)
{
    std::mt19937 rng(13);
    for (int empties : {50, 20, 10}) {
        auto e = MakeEngine(8);
        RandomPosition(*e, empties, rng);
        if (Moves(*e).empty()) continue;
        UseNodeClock(*e, 1000);
        e->SetTimeLeft(0);
        int move = 0, depth = -1;
        int64_t elapsed;
        const int32_t v = e->ThinkTimed(move, elapsed, depth);
        EXPECT_TRUE(IsLegal(*e, move));
        EXPECT_EQ(depth, 0);
        EXPECT_GT(v, -ScoreInfinity);
    }
}

// Excluded root moves: the best of the rest is played and the value is
// not stored as the position's; with every move excluded, no move.
TEST(RootSearch, ExcludedRootMoves)
{
    std::mt19937 rng(21);
    TFixedSearchInfo info;
    info.Depth = 3;
    info.SolveEmpties = 10;
    for (int empties : {40, 10}) {
        auto e = MakeEngine(8);
        RandomPosition(*e, empties, rng);
        auto moves = Moves(*e);
        ASSERT_GE(moves.size(), 2u);
        int best = 0;
        e->ThinkFixed(info, best);
        const THashEntry stored = *e->HashTable->Probe(e->HashIndex, e->HashLock);
        e->RootExcluded[best] = 2;
        int move = 0;
        e->ThinkFixed(info, move);
        EXPECT_NE(move, best);
        EXPECT_TRUE(IsLegal(*e, move));
        const THashEntry* after = e->HashTable->Probe(e->HashIndex, e->HashLock);
        ASSERT_NE(after, nullptr);
        const int32_t before = stored.Value, now = after->Value;
        EXPECT_EQ(now, before) << "the partial search must not overwrite the root's value";

        for (auto& m : moves) e->RootExcluded[m.Square] = 1;
        move = -1;
        EXPECT_EQ(e->ThinkFixed(info, move), -ScoreInfinity);
        EXPECT_EQ(move, 0);
        int64_t elapsed;
        int depth;
        UseNodeClock(*e, 1000);
        e->SetTimeLeft(5000);
        move = -1;
        EXPECT_EQ(e->ThinkTimed(move, elapsed, depth), -ScoreInfinity);
        EXPECT_EQ(move, 0);
        std::fill(std::begin(e->RootExcluded), std::end(e->RootExcluded), 0);
    }
}

// A root entry marked solved whose move is not legal in the position (a
// key collision) is not played.
TEST(RootSearch, TimedChecksTheTableMove)
{
    std::mt19937 rng(41);
    auto e = MakeEngine(10);
    RandomPosition(*e, 30, rng);
    int illegal = 0;
    for (int s = 0; s < BoardCells && !illegal; ++s)
        if (e->IsInnerSquare(s) && e->Board[s] != Empty) illegal = s;
    e->HashTable->Store(e->HashIndex, e->HashLock, 30, -5, 5, 0, static_cast<uint8_t>(illegal), ScoreInfinity, 1);
    UseNodeClock(*e, 1000);
    e->SetTimeLeft(0); // no time for the endgame attempt: the fallback move
    int move = 0, depth;
    int64_t elapsed;
    e->ThinkTimed(move, elapsed, depth);
    EXPECT_TRUE(IsLegal(*e, move));
}

// A stop from another thread ends every kind of search promptly, and the
// entry point still answers with a legal move.
TEST(RootSearch, StopFromAnotherThread)
{
    std::mt19937 rng(51);
    struct Case {
        const char* what;
        int empties;
        bool timed;
        TFixedSearchInfo info;
    };
    TFixedSearchInfo solve;
    solve.SolveEmpties = 40;
    TFixedSearchInfo deep;
    deep.Depth = 40;
    deep.SolveEmpties = 10;
    for (const Case& c : {Case{"exact solve", 30, false, solve}, Case{"midgame", 70, false, deep},
                          Case{"timed endgame", 30, true, {}}}) {
        auto e = MakeEngine(10);
        RandomPosition(*e, c.empties, rng);
        e->SetTimeLeft(int64_t(1) << 40);
        if (c.timed) // a solved root: straight to the endgame attempt
            e->HashTable->Store(e->HashIndex, e->HashLock, static_cast<uint8_t>(c.empties), -5, 5, 0,
                                static_cast<uint8_t>(Moves(*e)[0].Square), 674, 1);
        using Clock = std::chrono::steady_clock;
        Clock::time_point stoppedAt;
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            stoppedAt = Clock::now();
            e->StopSearch();
        });
        int move = 0, depth;
        int64_t elapsed;
        if (c.timed) e->ThinkTimed(move, elapsed, depth);
        else e->ThinkFixed(c.info, move);
        const auto done = Clock::now();
        stopper.join();
        // Generous: a stop must not wait for the search to end by itself.
        EXPECT_LT(std::chrono::duration<double>(done - stoppedAt).count(), 10.0) << c.what;
        EXPECT_TRUE(IsLegal(*e, move)) << c.what;
    }
}

// Engine against engine on every board, with the plain and the pattern
// evaluation, under fixed settings and under a time budget (with a clock
// driven by the node count): legal moves only, the game ends, and a replay
// gives the same moves and node counts.
TEST(RootSearch, EngineGamesAreLegalAndReproducible)
{
    struct Record {
        std::vector<int> moves;
        std::vector<int64_t> nodes;
        bool operator==(const Record&) const = default;
    };
    auto makePlayer = [](int kind, bool pattern) -> std::unique_ptr<TOthelloEngine> {
        if (!pattern) return MakeEngine(kind);
        std::shared_ptr<TEvaluation> ev = kind == BoardType8x8    ? SyntheticEvaluation<TMorvikEvaluation>(5)
                                          : kind == BoardType10x10 ? SyntheticEvaluation<T10x10Evaluation>(5)
                                                                   : SyntheticEvaluation<T8x8OctEvaluation>(5);
        return std::make_unique<TGenericPatternEngine>(kind, ev);
    };
    auto play = [&](int kind, bool timed, bool pattern) {
        auto black = makePlayer(kind, pattern), white = makePlayer(kind, pattern);
        TFixedSearchInfo info;
        info.Depth = 2;
        info.SolveEmpties = 8;
        int64_t timeLeft[2] = {600, 600};
        for (auto* e : {black.get(), white.get()}) {
            UseNodeClock(*e, 100);
            e->NewGamePosition();
        }
        Record rec;
        int passes = 0;
        for (int ply = 0; passes < 2; ++ply) {
            EXPECT_LT(ply, 200);
            if (ply >= 200) break;
            TOthelloEngine& mover = ply % 2 == 0 ? *black : *white;
            int move = 0;
            if (timed) {
                mover.SetTimeLeft(timeLeft[ply % 2]);
                int64_t elapsed;
                int depth;
                mover.ThinkTimed(move, elapsed, depth);
                timeLeft[ply % 2] -= elapsed;
            } else {
                mover.ThinkFixed(info, move);
            }
            EXPECT_TRUE(IsLegal(mover, move)) << "board " << kind << " ply " << ply;
            rec.moves.push_back(move);
            rec.nodes.push_back(mover.NodeCount);
            passes = move == PassMove ? passes + 1 : 0;
            for (auto* e : {black.get(), white.get()})
                if (!e->PlaySquare(move)) return rec;
        }
        EXPECT_EQ(black->Empties, white->Empties);
        EXPECT_EQ(black->CountMoves(), 0) << "the game ended";
        return rec;
    };
    for (int kind : BoardKinds)
        for (bool timed : {false, true})
            for (bool pattern : {false, true}) {
                const Record first = play(kind, timed, pattern);
                EXPECT_GT(first.moves.size(), 20u);
                EXPECT_TRUE(play(kind, timed, pattern) == first)
                    << "board " << kind << (timed ? " timed" : " fixed") << (pattern ? " pattern" : " plain");
            }
}

// The searches run the message pump on the thread that installed it, at a
// bounded rate; a handler may force the move by stopping the search. An
// engine searching on another thread never runs it.
TEST(RootSearch, MessagePumpOnTheGuiThreadOnly)
{
    std::mt19937 rng(61);
    auto e = MakeEngine(10);
    RandomPosition(*e, 70, rng);
    int calls = 0;
    const int64_t t0 = GetTickCount64();
    SetMessagePump([&] {
        ++calls;
        if (GetTickCount64() - t0 >= 200) e->StopSearch(); // the force-move button
    });
    TFixedSearchInfo deep;
    deep.Depth = 40;
    int move = 0;
    e->ThinkFixed(deep, move);
    EXPECT_TRUE(IsLegal(*e, move));
    EXPECT_GT(calls, 0);
    EXPECT_LT(calls, 1000) << "throttled";

    const int before = calls;
    std::thread worker([&] {
        auto w = MakeEngine(10);
        RandomPosition(*w, 60, rng);
        TFixedSearchInfo info;
        info.Depth = 9;
        int m;
        w->ThinkFixed(info, m);
    });
    worker.join();
    EXPECT_EQ(calls, before);
    SetMessagePump({});
}
