#include "AnalysisRunner.h"

#include "GameInfo.h"

namespace kelvaris {

TAnalysisRunner::TAnalysisRunner(QObject* parent) : QObject(parent) {}

TAnalysisRunner::~TAnalysisRunner() { Stop(); }

void TAnalysisRunner::Start(TGameInfo& game)
{
    Stop();
    LiveRun = ++LastRun;
    Worker = std::make_unique<TThreadedEngine>(game, LiveRun);
    connect(Worker.get(), &TThreadedEngine::Result, this, &TAnalysisRunner::Deliver, Qt::QueuedConnection);
    Worker->Start();
}

void TAnalysisRunner::Stop()
{
    if (!Worker) return;
    LiveRun = 0;
    Worker->Stop();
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

void TAnalysisRunner::Deliver(const TAnalysisReport& report)
{
    if (report.RunId == 0 || report.RunId != LiveRun) {
        ++Dropped;
        return;
    }
    emit ResultArrived(report);
}

} // namespace kelvaris
