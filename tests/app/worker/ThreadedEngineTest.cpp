// The analysis worker: reports reach the GUI thread without blocking it,
// stops end the worker promptly wherever they arrive, pause holds it, and a
// worker with nothing more to learn uses no processor time.
#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

#include "AnalysisRunner.h"
#include "ThreadedEngine.h"
#include "WorkerFixture.h"

using namespace kelvaris;
using namespace kelvaris::test;

namespace {

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double ProcessCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

std::vector<int> LegalMoves(TOthelloEngine& e)
{
    TMoveList list;
    e.GenerateMovesHashed(list);
    std::vector<int> moves;
    for (TMoveRecord* r = list.First(); r; r = r->Next) moves.push_back(r->Square);
    return moves;
}

} // namespace

// Every legal move of the position gets a report with a depth above 0, on
// the GUI thread and with the run's id, on every game kind.
TEST(ThreadedEngine, ReportsEveryLegalMoveOnTheGuiThread)
{
    for (const char* key : {"MORVIK", "TALSEN", "BRENK_10x10", "BRENK_OCTAGON"}) {
        SCOPED_TRACE(key);
        TAnalysisGame a(key);
        a.PlayUntil(a.Engine->Empties - 5);
        const std::vector<int> legal = LegalMoves(*a.Engine);
        ASSERT_FALSE(legal.empty());

        TAnalysisRunner runner;
        std::map<int, TAnalysisReport> seen;
        bool offThread = false;
        QObject::connect(&runner, &TAnalysisRunner::ResultArrived, [&](const TAnalysisReport& r) {
            if (QThread::currentThread() != QCoreApplication::instance()->thread()) offThread = true;
            seen[r.Move] = r;
        });
        runner.Start(a.Game);
        const quint64 run = runner.Thread()->RunId();
        EXPECT_TRUE(PumpUntil([&] { return seen.size() == legal.size(); }, 20000));
        runner.Stop();
        EXPECT_FALSE(offThread);
        for (int m : legal) {
            ASSERT_TRUE(seen.count(m)) << "move " << m << " was never reported";
            EXPECT_GT(seen[m].Depth, 0);
            EXPECT_EQ(seen[m].RunId, run);
            EXPECT_LE(std::abs(seen[m].Score), 100.0);
            EXPECT_TRUE(std::count(legal.begin(), legal.end(), seen[m].BestMove));
        }
        EXPECT_EQ(seen.size(), legal.size()) << "a report names a square that is not a legal move";
        // The analysis engine is left as it was given.
        for (uint8_t c : a.Engine->RootExcluded) EXPECT_EQ(c, 0);
        EXPECT_EQ(a.Game.Squares, a.Engine->Board);
    }
}

// Reports of a worker that has been stopped never reach the window: the
// next worker's position is a different one.
TEST(ThreadedEngine, ReportsOfAStoppedWorkerAreDropped)
{
    TAnalysisGame a;
    a.PlayUntil(50);
    TAnalysisRunner runner;
    std::vector<TAnalysisReport> delivered;
    QObject::connect(&runner, &TAnalysisRunner::ResultArrived,
                     [&](const TAnalysisReport& r) { delivered.push_back(r); });
    runner.Start(a.Game);
    // No event loop runs meanwhile: the first worker's reports are not collected.
    const auto t0 = std::chrono::steady_clock::now();
    while (runner.Thread()->ReportCount() < 5 && Ms(std::chrono::steady_clock::now() - t0) < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_GE(runner.Thread()->ReportCount(), 5);
    runner.Stop();
    a.Game.MakeMove(LegalMoves(*a.Engine).front());
    runner.Start(a.Game);
    const quint64 second = runner.Thread()->RunId();
    PumpUntil([&] { return delivered.size() >= 3; }, 10000);
    runner.Stop();
    EXPECT_GE(runner.DroppedCount(), 5);
    ASSERT_FALSE(delivered.empty());
    for (const auto& r : delivered) EXPECT_EQ(r.RunId, second);
}

// A stop ends the worker promptly however deep its search; the latency is
// measured from the request to the thread's end.
TEST(ThreadedEngine, StopEndsTheWorkerPromptly)
{
    std::mt19937 rng(5);
    std::vector<double> latencies;
    struct Case {
        const char* key;
        int empties; // 8x8 at 18 empties: exact solves from the first pass
    };
    for (const Case& c : {Case{"MORVIK", 46}, Case{"MORVIK", 18}, Case{"BRENK_10x10", 82}}) {
        const char* key = c.key;
        std::vector<double> ofCase;
        TAnalysisGame a(key);
        a.PlayUntil(c.empties, 3); // long searches
        for (int round = 0; round < 16; ++round) {
            TThreadedEngine worker(a.Game, round + 1);
            worker.Start();
            // From a few milliseconds (a pass at its start) to deep searches.
            std::this_thread::sleep_for(std::chrono::milliseconds(round < 8 ? rng() % 20 : 100 + rng() % 100));
            const auto t0 = std::chrono::steady_clock::now();
            worker.RequestStop();
            ASSERT_TRUE(worker.WaitForEnd(5000)) << key << ": the worker did not end";
            latencies.push_back(Ms(std::chrono::steady_clock::now() - t0));
            ofCase.push_back(latencies.back());
        }
        // Each kind of search stops promptly, not just most stops overall.
        std::sort(ofCase.begin(), ofCase.end());
        EXPECT_LT(ofCase[ofCase.size() / 2], 100.0) << key << " at " << c.empties << " empties";
    }
    std::sort(latencies.begin(), latencies.end());
    const double worst = latencies.back();
    const double median = latencies[latencies.size() / 2];
    const double mean = std::accumulate(latencies.begin(), latencies.end(), 0.0) / latencies.size();
    std::printf("stop latency over %zu stops: mean %.2f ms, median %.2f ms, worst %.2f ms\n", latencies.size(), mean,
                median, worst);
    RecordProperty("StopLatencyMeanMs", std::to_string(mean));
    RecordProperty("StopLatencyWorstMs", std::to_string(worst));
    // Idle, every stop takes well under a millisecond; on a machine loaded
    // far beyond its cores a single stop may wait a few hundred for a
    // processor. A stop the worker missed would take a whole deep search.
    EXPECT_LT(worst, 2000.0);
}

// A stop that arrives just as a pass or a search begins (each clears the
// engine's own stop flag as it starts) is not lost: the worker would
// otherwise analyse for ever and the wait would not end.
TEST(ThreadedEngine, StopArrivingAsAPassBeginsIsNotLost)
{
    TAnalysisGame a;
    a.PlayUntil(44, 9);
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        TThreadedEngine worker(a.Game, round + 1);
        if (round % 50 == 0) worker.RequestStop(); // before the thread even runs
        worker.Start();
        const auto spin = std::chrono::microseconds(rng() % 400);
        const auto t0 = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - t0 < spin) {
        }
        worker.RequestStop();
        ASSERT_TRUE(worker.WaitForEnd(5000)) << "round " << round << ": the stop was lost";
        if (round % 50 == 0) {
            EXPECT_EQ(worker.PassCount(), 0);
        }
    }
    for (uint8_t c : a.Engine->RootExcluded) EXPECT_EQ(c, 0);
}

// Paused, the worker reports nothing more and does not hold the GUI thread;
// it goes on when continued, and a stop ends it while it is held.
TEST(ThreadedEngine, PauseHoldsTheWorkerAndStopStillEndsIt)
{
    TAnalysisGame a;
    TAnalysisRunner runner;
    int delivered = 0;
    QObject::connect(&runner, &TAnalysisRunner::ResultArrived, [&](const TAnalysisReport&) { ++delivered; });
    runner.Start(a.Game);
    TThreadedEngine* worker = runner.Thread();
    ASSERT_TRUE(PumpUntil([&] { return worker->ReportCount() >= 4; }, 10000));

    const auto t0 = std::chrono::steady_clock::now();
    runner.Pause();
    EXPECT_LT(Ms(std::chrono::steady_clock::now() - t0), 50.0) << "pausing waited for the worker";
    const int atPause = worker->ReportCount();
    // The search under way may still finish and report once, then it holds.
    PumpUntil([] { return false; }, 300);
    const int held = worker->ReportCount();
    EXPECT_LE(held, atPause + 1);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(worker->ReportCount(), held);

    runner.Resume();
    EXPECT_TRUE(PumpUntil([&] { return worker->ReportCount() > held + 2; }, 10000));

    runner.Pause();
    PumpUntil([] { return false; }, 100);
    const auto t1 = std::chrono::steady_clock::now();
    runner.Stop();
    EXPECT_LT(Ms(std::chrono::steady_clock::now() - t1), 1000.0);
    EXPECT_FALSE(runner.IsRunning());
    EXPECT_GT(delivered, 0);
}

// With every move solved exactly, or with no move at all, the worker rests:
// no further passes and no processor time until it is stopped.
TEST(ThreadedEngine, RestsWhenNothingIsLeftToLearn)
{
    struct Case {
        const char* name;
        int empties;
    };
    for (const Case& c : {Case{"solved endgame", 9}, Case{"no move", -1}}) {
        SCOPED_TRACE(c.name);
        TAnalysisGame a;
        if (c.empties > 0) {
            a.PlayUntil(c.empties, 21);
        } else {
            // a1 black, b1 white: white to move has no move, black has.
            TBoard b = EmptyBoard(BoardType8x8);
            b[a.Game.XYToSquare(1, 1)] = Black;
            b[a.Game.XYToSquare(2, 1)] = White;
            a.Game.SetupPosition(b, White);
            ASSERT_TRUE(a.Game.MustPass());
        }
        const int moves = a.Game.MustPass() ? 0 : a.Engine->CountMoves();
        TAnalysisRunner runner;
        int delivered = 0;
        QObject::connect(&runner, &TAnalysisRunner::ResultArrived, [&](const TAnalysisReport&) { ++delivered; });
        runner.Start(a.Game);
        ASSERT_TRUE(PumpUntil([&] { return runner.Thread()->IsResting(); }, 20000));
        PumpUntil([] { return false; }, 50);
        const int passes = runner.Thread()->PassCount();
        const double cpu0 = ProcessCpuMs();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const double cpu = ProcessCpuMs() - cpu0;
        EXPECT_LT(cpu, 30.0) << "a resting worker used the processor";
        EXPECT_EQ(runner.Thread()->PassCount(), passes);
        if (moves == 0) {
            EXPECT_EQ(delivered, 0);
            EXPECT_EQ(passes, 0);
        } else {
            EXPECT_GE(delivered, moves);
        }
        runner.Stop();
    }
}
