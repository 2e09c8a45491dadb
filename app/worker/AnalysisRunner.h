// The GUI thread's side of analysis: at most one worker at a time, started
// on a position and stopped before anything the worker uses changes. Only
// reports of the running worker get through; a report still queued from a
// worker that was stopped is dropped.
#pragma once

#include <QObject>

#include <memory>

#include "ThreadedEngine.h"

namespace kelvaris {

class TGameInfo;

class TAnalysisRunner : public QObject {
    Q_OBJECT
public:
    explicit TAnalysisRunner(QObject* parent = nullptr);
    // Stops a running worker.
    ~TAnalysisRunner() override;

    // Stops a running worker, then starts one on game's current position.
    // game's engine must not be searching, and nothing else may use game or
    // its engine until Stop.
    void Start(TGameInfo& game);
    // Stops the worker and waits for its end; nothing when none runs.
    void Stop();
    // Holds and continues the worker; neither waits for it.
    void Pause();
    void Resume();

    bool IsRunning() const { return Worker != nullptr; }
    TThreadedEngine* Thread() const { return Worker.get(); }
    // Reports dropped because their worker was stopped; for tests.
    int DroppedCount() const { return Dropped; }

signals:
    // A report of the running worker, on the GUI thread.
    void ResultArrived(kelvaris::TAnalysisReport report);

private:
    void Deliver(const TAnalysisReport& report);

    std::unique_ptr<TThreadedEngine> Worker;
    quint64 LastRun = 0;
    quint64 LiveRun = 0; // 0 while no worker runs
    int Dropped = 0;
};

} // namespace kelvaris
