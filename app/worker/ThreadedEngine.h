// The analysis worker: analyses one position again and again on its own
// thread. Every analysed move goes into the worker's own queue, which the
// GUI thread empties when it likes: the worker never waits for the GUI, and
// the GUI waits for the worker only for its end after a stop. The handoff
// is our own locking, so that the thread sanitizer sees all of it.
#pragma once

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace kelvaris {

class TGameInfo;

// One analysed move. RunId names the worker (and so the position) it came from.
struct TAnalysisReport {
    quint64 RunId = 0;
    int Move = 0;
    int Depth = 0;
    double Score = 0.0; // discs, from the view of the side to move
    int BestMove = 0;   // best move of the iteration so far
};

class TThreadedEngine : public QThread {
    Q_OBJECT
public:
    // game is the analysis game, its engine already on the position to
    // analyse. Nothing but this worker may use game or its engine until the
    // worker has ended.
    TThreadedEngine(TGameInfo& game, quint64 runId, QObject* parent = nullptr);
    // Stops the worker and waits for its end.
    ~TThreadedEngine() override;

    quint64 RunId() const { return Id; }
    TGameInfo& Game() const { return AnalysisGame; }

    // Starts the passes at the lowest priority.
    void Start();
    // Asks the worker to end without waiting for it; a stop that arrives as
    // a pass or a search begins is not lost. Any thread, any number of times.
    void RequestStop();
    // RequestStop, then waits for the end. Also ends a paused worker.
    void Stop();
    // Waits up to timeoutMs for the end of the passes; true when they ended.
    bool WaitForEnd(int timeoutMs);
    bool StopRequested() const { return Terminate.load(); }

    // Holds the worker at its next report, between two searches, where it
    // owns nothing the GUI thread needs. Neither call waits for the worker.
    void Pause();
    void Resume();
    bool IsPaused() const;

    // The reports since the last call, oldest first. Any thread.
    std::vector<TAnalysisReport> TakeReports();

    // Passes begun, analysed moves reported; for tests and figures.
    int PassCount() const { return Passes.load(); }
    int ReportCount() const { return Reports.load(); }
    // Every move has its exact value (or there is no move): the worker
    // rests without using the processor until it is stopped.
    bool IsResting() const { return Resting.load(); }

protected:
    void run() override;

private:
    void Report(int move, int depth, double score, int bestMove);
    void HoldWhilePaused();
    void Rest();

    TGameInfo& AnalysisGame;
    const quint64 Id;
    std::atomic<bool> Terminate{false};
    std::atomic<int> Passes{0};
    std::atomic<int> Reports{0};
    std::atomic<bool> Resting{false};
    int MoveCount = 0;    // legal moves of the position
    int Empties = 0;      // its empty squares: the depth of an exact value
    int ExactReports = 0; // worker thread only

    mutable std::mutex Lock; // guards the three below
    std::condition_variable Changed;
    bool PauseRequested = false;
    bool Ended = false;
    std::vector<TAnalysisReport> Pending;
};

} // namespace kelvaris
