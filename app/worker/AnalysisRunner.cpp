#include "AnalysisRunner.h"

#include "GameInfo.h"

namespace kelvaris {

TAnalysisRunner::TAnalysisRunner(QObject* parent) : QObject(parent)
{
    Collector.setInterval(CollectIntervalMs);
    connect(&Collector, &QTimer::timeout, this, &TAnalysisRunner::Collect);
}

TAnalysisRunner::~TAnalysisRunner() { Stop(); }

void TAnalysisRunner::Start(TGameInfo& game)
{
    Stop();
    Worker = std::make_unique<TThreadedEngine>(game, ++LastRun);
    Worker->Start();
    Collector.start();
}

void TAnalysisRunner::Stop()
{
    Collector.stop();
    if (!Worker) return;
    Worker->Stop();
    Dropped += static_cast<int>(Worker->TakeReports().size());
    Worker.reset();
}

void TAnalysisRunner::Pause()
{
    if (Worker) Worker->Pause();
}

void TAnalysisRunner::Resume()
{
    if (Worker) Worker->Resume();
}

void TAnalysisRunner::Collect()
{
    if (!Worker) return;
    // A worker that rests hands over nothing more: no need to wake for it.
    const bool resting = Worker->IsResting();
    const quint64 run = Worker->RunId();
    for (const TAnalysisReport& r : Worker->TakeReports()) {
        // A handler may stop or restart the analysis; the rest is then stale.
        if (!Worker || Worker->RunId() != run) {
            ++Dropped;
            continue;
        }
        emit ResultArrived(r);
    }
    if (resting && Worker && Worker->RunId() == run) Collector.stop();
}

} // namespace kelvaris
