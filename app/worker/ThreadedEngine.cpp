#include "ThreadedEngine.h"

#include "GameInfo.h"
#include "OthelloEngine.h"

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace kelvaris {

namespace {
// Registers the report type once, for queued connections.
const int ReportTypeId = qRegisterMetaType<TAnalysisReport>("kelvaris::TAnalysisReport");
} // namespace

TThreadedEngine::TThreadedEngine(TGameInfo& game, quint64 runId, QObject* parent)
    : QThread(parent), AnalysisGame(game), Id(runId)
{
    (void)ReportTypeId;
}

TThreadedEngine::~TThreadedEngine()
{
    Stop();
    AnalysisGame.OnAnalyse = nullptr;
}

void TThreadedEngine::Start()
{
    // Set up on this thread before the worker exists: the worker itself
    // never clears a stop, so a stop sent right after Start is kept.
    AnalysisGame.AbortAnalysis.store(false);
    MoveCount = AnalysisGame.Engine->CountMoves();
    Empties = AnalysisGame.Engine->Empties;
    AnalysisGame.OnAnalyse = [this](TGameInfo&, int move, int depth, double score, int bestMove) {
        Reports.fetch_add(1);
        emit Result(TAnalysisReport{Id, move, depth, score, bestMove});
        // Deeper passes cannot change an exact value: once every move has
        // one, the pass ends and the worker rests.
        if (depth >= Empties && ++ExactReports >= MoveCount) {
            Resting.store(true);
            AnalysisGame.AbortAnalysis.store(true);
        }
        HoldWhilePaused();
    };
    start(QThread::LowestPriority);
}

void TThreadedEngine::RequestStop()
{
    Terminate.store(true);
    // The analysis flag before the engine's: a search that begins after
    // this sees the standing request (see TGameInfo::Analyse).
    AnalysisGame.StopAnalysis();
    std::lock_guard<std::mutex> lock(PauseMutex);
    PauseChanged.notify_all();
}

void TThreadedEngine::Stop()
{
    RequestStop();
    wait();
}

void TThreadedEngine::Pause()
{
    std::lock_guard<std::mutex> lock(PauseMutex);
    PauseRequested = true;
}

void TThreadedEngine::Resume()
{
    std::lock_guard<std::mutex> lock(PauseMutex);
    PauseRequested = false;
    PauseChanged.notify_all();
}

bool TThreadedEngine::IsPaused() const
{
    std::lock_guard<std::mutex> lock(PauseMutex);
    return PauseRequested;
}

void TThreadedEngine::HoldWhilePaused()
{
    std::unique_lock<std::mutex> lock(PauseMutex);
    PauseChanged.wait(lock, [this] { return !PauseRequested || Terminate.load(); });
}

void TThreadedEngine::Rest()
{
    std::unique_lock<std::mutex> lock(PauseMutex);
    PauseChanged.wait(lock, [this] { return Terminate.load(); });
}

void TThreadedEngine::run()
{
#ifdef __linux__
    // Qt's priorities do nothing under Linux's normal scheduling class, and
    // its idle class can starve the thread for long spells under load while
    // the GUI waits for it to stop; the highest nice value is the lowest
    // priority that still ends promptly.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
#endif
    try {
        while (!Terminate.load()) {
            HoldWhilePaused();
            if (Terminate.load()) break;
            if (MoveCount == 0) Resting.store(true);
            if (Resting.load()) {
                Rest();
                break;
            }
            Passes.fetch_add(1);
            AnalysisGame.Analyse();
        }
    } catch (...) {
        // An analysis that fails just ends the worker; nothing is reported.
    }
}

} // namespace kelvaris
