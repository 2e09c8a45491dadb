// A stop ends every search at once: on every board, in every kind of search,
// under fixed settings as under a time budget, and in the searches that
// tools enter directly. A stopped search stores nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "EvaluationFixtures.h"
#include "GameKinds.h"
#include "Platform.h"
#include "SearchSupport.h"
#include "Test8x8.h"

using namespace kelvaris;
using namespace kelvaris::test;

namespace {

using Clock = std::chrono::steady_clock;

std::shared_ptr<TEvaluation> EvaluationOf(const TGameKind& kind)
{
    static std::map<std::string, std::shared_ptr<TEvaluation>> made;
    auto& e = made[kind.EngineKey];
    if (e) return e;
    const int type = kind.BoardType;
    if (type == BoardType10x10) e = SyntheticEvaluation<T10x10Evaluation>(3);
    else if (type == BoardTypeOctagon) e = SyntheticEvaluation<T8x8OctEvaluation>(3);
    else if (std::string(kind.EngineKey) == "TALSEN") e = SyntheticEvaluation<TTalsenEvaluation>(3);
    else e = SyntheticEvaluation<TMorvikEvaluation>(3);
    return e;
}

// The board's own exact solver: the bitboard one on 8x8.
int32_t SolveExact(TOthelloEngine& e, int32_t alpha, int32_t beta)
{
    if (auto* b = dynamic_cast<TOthello8x8PatternEngine*>(&e)) return b->SolveExact(alpha, beta, false);
    return e.SolveExact(alpha, beta, false);
}

// Each search is deep enough to run for many seconds on its own.
struct TStopCase {
    const char* What;
    int Empties8x8, EmptiesLarge;
    std::function<void(TOthelloEngine&)> Search;
};

std::vector<TStopCase> StopCases()
{
    auto fixed = [](TFixedSearchInfo info) {
        return [info](TOthelloEngine& e) {
            int move = 0;
            e.ThinkFixed(info, move);
        };
    };
    TFixedSearchInfo midgame;
    midgame.Depth = 40;
    TFixedSearchInfo exact;
    exact.SolveEmpties = 100;
    TFixedSearchInfo selective; // a fixed-level selective stage at the root's empties
    selective.SelSolveCount = 1;
    // the stages run at the root's count: set below per position
    auto direct = [](int32_t selectivity, bool pv) {
        return [selectivity, pv](TOthelloEngine& e) {
            e.Selectivity = selectivity;
            e.TimeLimited = false;
            int32_t margin;
            const int n = e.SquareCount();
            if (pv) e.EndSearchPV(-n, n, false, margin);
            else e.EndSearchScout(-1, 0, false, margin);
        };
    };
    return {
        {"midgame, fixed depth", 40, 70, fixed(midgame)},
        {"exact solve, fixed level", 30, 40, fixed(exact)},
        {"selective solve, fixed level", 30, 40,
         [selective](TOthelloEngine& e) mutable {
             selective.SelSolve[0] = {e.Empties, {0.9, 0.99}};
             int move = 0;
             e.ThinkFixed(selective, move);
         }},
        {"timed search", 34, 50,
         [](TOthelloEngine& e) {
             e.SetTimeLeft(int64_t{1} << 40);
             int move = 0, depth;
             int64_t elapsed;
             e.ThinkTimed(move, elapsed, depth);
         }},
        {"exact endgame search entered directly", 28, 34, direct(ScoreInfinity, true)},
        {"selective endgame search entered directly", 30, 40, direct(1150, false)},
        {"exact solver entered directly", 24, 24,
         [](TOthelloEngine& e) {
             e.Selectivity = ScoreInfinity;
             SolveExact(e, -e.SquareCount(), e.SquareCount());
         }},
    };
}

// Runs the search, stops it from another thread after `delay` and returns
// the seconds from the stop to the search's return (negative when the
// search ended before the stop came).
double StopLatency(TOthelloEngine& e, const std::function<void(TOthelloEngine&)>& search,
                   std::chrono::milliseconds delay)
{
    std::atomic<bool> searching{true};
    Clock::time_point stoppedAt;
    bool stopped = false;
    std::thread stopper([&] {
        const Clock::time_point until = Clock::now() + delay;
        while (searching.load() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!searching.load()) return;
        stoppedAt = Clock::now();
        stopped = true;
        e.StopSearch();
    });
    search(e);
    const Clock::time_point done = Clock::now();
    searching.store(false);
    stopper.join();
    if (!stopped) return -1;
    return std::chrono::duration<double>(done - stoppedAt).count();
}

} // namespace

// A stop sent mid-search from another thread, as the force button, the
// window's close and the analysis worker send it: every board and every
// kind of search returns well within 0.2 s.
TEST(SearchStop, EveryBoardAndSearchKindStopsFromAnotherThread)
{
    std::mt19937 rng(19);
    for (const TGameKind& kind : GameKinds()) {
        const auto evaluation = EvaluationOf(kind);
        for (const TStopCase& c : StopCases()) {
            auto e = CreateEngine(kind, "Stop", 18, evaluation);
            RandomPosition(*e, kind.BoardType == BoardType8x8 ? c.Empties8x8 : c.EmptiesLarge, rng);
            const double latency = StopLatency(*e, c.Search, std::chrono::milliseconds(150));
            ASSERT_GE(latency, 0) << kind.EngineKey << ", " << c.What << ": ended before the stop";
            EXPECT_LT(latency, 0.2) << kind.EngineKey << ", " << c.What;
            std::printf("[ stop     ] %-13s %-42s %6.1f ms\n", kind.EngineKey, c.What, 1000 * latency);
        }
    }
}

// A search entered with the stop already set returns at once and leaves
// the table as it was, whatever the settings.
TEST(SearchStop, StandingStopStoresNothing)
{
    std::mt19937 rng(23);
    for (const TGameKind& kind : GameKinds()) {
        auto e = CreateEngine(kind, "Stop", 14, EvaluationOf(kind));
        const int deep = kind.BoardType == BoardType8x8 ? 24 : 30;
        RandomPosition(*e, deep, rng);
        const size_t bytes = (size_t{e->HashTable->Size} + 1) * sizeof(THashEntry);
        std::vector<char> before(bytes);
        std::memcpy(before.data(), e->HashTable->Entries.get(), bytes);
        const int n = e->SquareCount();
        for (const int32_t selectivity : {ScoreInfinity, 1150})
            for (const bool timed : {false, true}) {
                e->Selectivity = selectivity;
                e->TimeLimited = timed;
                e->StartTick = e->Ticks();
                e->HardTimeLimit = int64_t{1} << 40;
                int32_t margin;
                e->StopSearch();
                e->NodeCount = 0;
                e->EndSearchPV(-n, n, false, margin);
                e->EndSearchScout(-1, 0, false, margin);
                SolveExact(*e, -n, n);
                EXPECT_LT(e->NodeCount, 100) << kind.EngineKey;
                EXPECT_EQ(std::memcmp(before.data(), e->HashTable->Entries.get(), bytes), 0) << kind.EngineKey;
            }
    }
}

// Stops that come at chosen points of a solve (through the message pump,
// on the search's own thread, with a clock driven by the node count) leave
// no wrong value behind: the same engine, table kept, then solves the
// position right.
TEST(SearchStop, StoppedSolveLeavesTheTableSound)
{
    std::mt19937 rng(29);
    TPlainEngine game(8);
    Position p;
    while (!RandomGamePosition(game, rng, 17, p)) {
    }
    auto solve = [&](T8x8TestEngine& e) {
        e.SetPosition(p.Board, p.Side);
        e.Selectivity = ScoreInfinity;
        e.TimeLimited = false;
        e.Aborted = false;
        int32_t margin;
        return e.EndSearchPV(-64, 64, false, margin);
    };
    T8x8TestEngine reference;
    const int truth = solve(reference);
    for (const int stopAt : {1, 3, 8}) {
        T8x8TestEngine e;
        e.TickSource = [&e] { return e.NodeCount / 20; };
        int calls = 0;
        SetMessagePump([&] {
            if (++calls == stopAt) e.StopSearch();
        });
        e.SetPosition(p.Board, p.Side);
        e.Selectivity = ScoreInfinity;
        e.TimeLimited = false;
        e.Aborted = false;
        int32_t margin;
        e.EndSearchPV(-64, 64, false, margin);
        SetMessagePump({});
        EXPECT_TRUE(e.Aborted) << "stop at pump call " << stopAt;
        EXPECT_EQ(solve(e), truth) << "stop at pump call " << stopAt;
    }
}
