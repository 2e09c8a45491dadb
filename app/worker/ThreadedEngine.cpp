#include "ThreadedEngine.h"

#include <chrono>

#include "GameInfo.h"
#include "OthelloEngine.h"


namespace kelvaris {

TThreadedEngine::TThreadedEngine(TGameInfo& game, quint64 runId, QObject* parent)
    : QThread(parent), AnalysisGame(game), Id(runId)
{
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
        Report(move, depth, score, bestMove);
    };
    // Qt's lowest priority; under Linux's normal scheduling class it is the
    // GUI's own. A lower nice value cannot be undone without privilege, and
    // the GUI waits for the worker's end on every move: under load a niced
    // worker took over a second to notice a stop.
    start(QThread::LowestPriority);
}

void TThreadedEngine::Report(int move, int depth, double score, int bestMove)
{
    Reports.fetch_add(1);
    {
        std::lock_guard<std::mutex> lock(Lock);
        Pending.push_back(TAnalysisReport{Id, move, depth, score, bestMove});
    }
    // Deeper passes cannot change an exact value: once every move has one,
    // the pass ends and the worker rests.
    if (depth >= Empties && ++ExactReports >= MoveCount) {
        Resting.store(true);
        AnalysisGame.AbortAnalysis.store(true);
    }
    HoldWhilePaused();
}

std::vector<TAnalysisReport> TThreadedEngine::TakeReports()
{
    std::vector<TAnalysisReport> out;
    std::lock_guard<std::mutex> lock(Lock);
    out.swap(Pending);
    return out;
}

void TThreadedEngine::RequestStop()
{
    Terminate.store(true);
    // The analysis flag before the engine's: a search that begins after
    // this sees the standing request (see TGameInfo::Analyse).
    AnalysisGame.StopAnalysis();
    std::lock_guard<std::mutex> lock(Lock);
    Changed.notify_all();
}

bool TThreadedEngine::WaitForEnd(int timeoutMs)
{
    if (!isRunning() && !isFinished()) return true; // never started
    std::unique_lock<std::mutex> lock(Lock);
    return Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return Ended; });
}

void TThreadedEngine::Stop()
{
    RequestStop();
    if (isRunning() || isFinished()) {
        std::unique_lock<std::mutex> lock(Lock);
        Changed.wait(lock, [this] { return Ended; });
    }
    // The passes have ended; this only joins the thread.
    wait();
}

void TThreadedEngine::Pause()
{
    std::lock_guard<std::mutex> lock(Lock);
    PauseRequested = true;
}

void TThreadedEngine::Resume()
{
    std::lock_guard<std::mutex> lock(Lock);
    PauseRequested = false;
    Changed.notify_all();
}

bool TThreadedEngine::IsPaused() const
{
    std::lock_guard<std::mutex> lock(Lock);
    return PauseRequested;
}

void TThreadedEngine::HoldWhilePaused()
{
    std::unique_lock<std::mutex> lock(Lock);
    Changed.wait(lock, [this] { return !PauseRequested || Terminate.load(); });
}

void TThreadedEngine::Rest()
{
    std::unique_lock<std::mutex> lock(Lock);
    Changed.wait(lock, [this] { return Terminate.load(); });
}

void TThreadedEngine::run()
{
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
    std::lock_guard<std::mutex> lock(Lock);
    Ended = true;
    Changed.notify_all();
}

} // namespace kelvaris
