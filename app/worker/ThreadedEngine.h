// The analysis worker: analyses one position again and again on its own
// thread and hands every analysed move to the GUI thread through a queued
// signal, so that neither thread ever blocks on the other except for the
// GUI waiting for the worker's end after a stop.
#pragma once

#include <QMetaType>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kelvaris {

class TGameInfo;

// One analysed move. RunId names the worker (and so the position) it came
// from; the GUI drops reports of a run it no longer shows.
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
    bool StopRequested() const { return Terminate.load(); }

    // Holds the worker at its next report, between two searches, where it
    // owns nothing the GUI thread needs. Neither call waits for the worker.
    void Pause();
    void Resume();
    bool IsPaused() const;

    // Passes begun, analysed moves reported; for tests and figures.
    int PassCount() const { return Passes.load(); }
    int ReportCount() const { return Reports.load(); }
    // Every move has its exact value (or there is no move): the worker
    // rests without using the processor until it is stopped.
    bool IsResting() const { return Resting.load(); }

signals:
    // Emitted on the worker thread; connect with a queued connection.
    void Result(kelvaris::TAnalysisReport report);

protected:
    void run() override;

private:
    void HoldWhilePaused();
    void Rest();

    TGameInfo& AnalysisGame;
    const quint64 Id;
    std::atomic<bool> Terminate{false};
    std::atomic<int> Passes{0};
    std::atomic<int> Reports{0};
    std::atomic<bool> Resting{false};
    int MoveCount = 0;   // legal moves of the position
    int Empties = 0;     // its empty squares: the depth of an exact value
    int ExactReports = 0; // worker thread only
    mutable std::mutex PauseMutex;
    std::condition_variable PauseChanged;
    bool PauseRequested = false; // guarded by PauseMutex
};

} // namespace kelvaris

Q_DECLARE_METATYPE(kelvaris::TAnalysisReport)
