// The GUI thread's side of analysis: at most one worker at a time, started
// on a position and stopped before anything the worker uses changes. A
// timer on the GUI thread collects the worker's reports; what a stopped
// worker had not handed over is dropped with it.
#pragma once

#include <QObject>
#include <QTimer>

#include <memory>

#include "ThreadedEngine.h"

namespace kelvaris {

class TGameInfo;

class TAnalysisRunner : public QObject {
    Q_OBJECT
public:
    // How often the GUI thread collects reports while a worker analyses.
    static constexpr int CollectIntervalMs = 25;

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
    // Reports dropped because their worker was stopped first; for tests.
    int DroppedCount() const { return Dropped; }
    // Hands over the reports collected so far at once (the timer does it
    // otherwise).
    void Collect();

signals:
    // A report of the running worker, on the GUI thread.
    void ResultArrived(kelvaris::TAnalysisReport report);

private:
    std::unique_ptr<TThreadedEngine> Worker;
    QTimer Collector;
    quint64 LastRun = 0;
    int Dropped = 0;
};

} // namespace kelvaris
