// Figures of the play loop, not a check: run on demand with
//   app_tests --gtest_also_run_disabled_tests --gtest_filter='*PlayFigures*'
// Click-to-reply and click-to-first-analysis times per fixed level on 8x8,
// and the processor time the idle window uses in each mode.
#include <QAction>
#include <QActionGroup>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "AnalysisRunner.h"
#include "BoardForm_U.h"
#include "BoardGeometry.h"
#include "GameInfo.h"
#include "OthelloEngine.h"
#include "Platform.h"
#include "WindowFixture.h"

using namespace kelvaris;
using kelvaris::test::ClickSquare;
using kelvaris::test::CollectMessages;
using kelvaris::test::FirstLegalMove;
using kelvaris::test::PumpingWindowTest;

namespace {

// Returns the processor time used by all threads of the process, in milliseconds, from the POSIX
// per-process clock. Only the difference between two calls means anything.
double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    // Example: 2 s and 500000000 ns give 2000 + 500 = 2500 ms.
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Runs the event loop for ms, sleeping while there is nothing to do.
void Pump(int ms)
{
    QEventLoop loop;
    // The single-shot quit ends exec after ms. Events queued meanwhile, such as the window's and
    // the engine's timers, are dispatched by this nested loop.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The vector is taken by value, so sorting leaves the caller's samples alone. An even size gives
// the upper middle: {3,1,4,2} sorts to {1,2,3,4} and yields v[2] = 3. An empty vector gives 0.
double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

class PlayFigures : public PumpingWindowTest {
};

TEST_F(PlayFigures, DISABLED_ReplyAndAnalysisTimesPerLevel)
{
    // Each level gets a fresh window, because the options are written to the database before
    // ShowWindow reads them.
    for (int level = 1; level <= 8; ++level) {
        // No book, so that every reply is a search.
        Data.Exec("Kelvaris.qdb", "DELETE FROM ENGINE_BOOKS");
        // ANALYSE_MODE = 1 makes the worker analyse for the human, which the first-analysis
        // figures need. ANIMATION = 0 keeps animation out of the reply times.
        Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET ENGINE_ID = 2, ANIMATION = 0, ANALYSE_MODE = 1, "
                                  "START_AS_BLACK = 0, SEARCH_ID = " + std::to_string(level));
        TKelvarisForm& w = ShowWindow();
        TGameInfo& g = *w.MainGame;
        std::vector<double> reply, first, all;
        // The loop makes at most 20 human moves. When the human must pass, a click on square (1,1)
        // stands for the pass.
        for (int move = 0; move < 20 && !g.IsGameOver(); ++move) {
            const int before = g.MoveCount;
            QElapsedTimer t;
            t.start();
            CollectMessages([&] { ClickSquare(w, g.MustPass() ? g.XYToSquare(1, 1) : FirstLegalMove(g)); });
            // A move count below the one before the click means the game ended and a new one
            // began, so no time is recorded.
            if (g.MoveCount < before) break;
            reply.push_back(t.elapsed());
            auto any = [&] {
                for (const auto& r : w.AnalysisResults)
                    if (r.Depth > 0) return true;
                return false;
            };
            // True only when every move from GenerateMovesHashed has a positive depth in
            // AnalysisResults. An empty list counts as analysed.
            auto every = [&] {
                TMoveList list;
                g.Engine->GenerateMovesHashed(list);
                for (TMoveRecord* r = list.First(); r; r = r->Next)
                    if (w.AnalysisResults[r->Square].Depth <= 0) return false;
                return true;
            };
            QElapsedTimer a;
            a.start();
            while (!any() && a.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            // first and all are read from the same timer, so both count from the end of the reply.
            // Either stops near 5000 ms if results never come.
            first.push_back(a.elapsed());
            while (!every() && a.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            all.push_back(a.elapsed());
        }
        std::printf("level %d (depth %d, exact from %d): reply median %.0f ms, worst %.0f ms; first analysis "
                    "median %.0f ms; every move analysed median %.0f ms (%zu moves)\n",
                    level, w.SearchSettings.Depth, w.SearchSettings.SolveEmpties, Median(reply),
                    reply.empty() ? 0 : *std::max_element(reply.begin(), reply.end()), Median(first), Median(all),
                    reply.size());
        // The window is released so that the next level's options are read by a new one.
        Window.reset();
        Close();
    }
}

TEST_F(PlayFigures, DISABLED_IdleProcessorTime)
{
    Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET ENGINE_ID = 2, ANIMATION = 0, ANALYSE_MODE = 0, "
                              "START_AS_BLACK = 0, SEARCH_ID = 1");
    TKelvarisForm& w = ShowWindow();
    // measure lets 300 ms of start-up work settle, then divides processor time by wall time over
    // 2000 ms. For example, 50 ms over 2000 ms is 2.5 % of one core.
    auto measure = [&](const char* what) {
        Pump(300);
        const double c0 = CpuMs();
        QElapsedTimer t;
        t.start();
        Pump(2000);
        std::printf("%-48s %5.1f %% of one core\n", what, 100.0 * (CpuMs() - c0) / t.elapsed());
    };
    measure("human to move, analysis off (clock running):");
    w.action_KelvarisObserves->trigger();
    measure("observer, analysis off:");
    w.mnuAnalyseMode->trigger();
    measure("observer, analysis on (worker analysing):");
    // The second trigger switches analysis back off before self play.
    w.mnuAnalyseMode->trigger();
    QTimer stop;
    stop.setSingleShot(true);
    double selfPlay = 0;
    // The sample is taken inside a timer, since the self-play trigger does not return while self
    // play runs. Closing the window ends it, so the print below is reached.
    QObject::connect(&stop, &QTimer::timeout, [&] {
        const double c0 = CpuMs();
        QElapsedTimer t;
        t.start();
        Pump(2000);
        selfPlay = 100.0 * (CpuMs() - c0) / t.elapsed();
        w.close();
    });
    stop.start(300);
    w.action_KelvarisSelfPlay->trigger();
    std::printf("%-48s %5.1f %% of one core\n", "self play as observer (waiting):", selfPlay);
}
