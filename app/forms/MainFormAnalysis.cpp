// Analyse mode of the main window: the analysis worker started on the
// position a human is to move in, its reports shown on the board, stopped
// before anything it uses changes, paused during a skin change.
#include <QAction>

#include "AnalysisRunner.h"
#include "BoardForm_U.h"
#include "GameInfo.h"
#include "MainData_U.h"
#include "MainForm.h"
#include "OthelloEngine.h"
#include "PlayRules.h"

namespace kelvaris {

void TKelvarisForm::StartAnalysis()
{
    if (!AnalysisGame || !MainEngine || Closing) return;
    if (!AnalysisRunner) {
        AnalysisRunner = new TAnalysisRunner(this);
        connect(AnalysisRunner, &TAnalysisRunner::ResultArrived, this, [this](const TAnalysisReport& r) {
            OnAnalysisResult(r.Move, r.Depth, r.Score, r.BestMove);
        });
    }
    StopAnalysis();
    // The worker analyses a copy of the main game's position.
    AnalysisGame->SetupPosition(MainEngine->Board, MainEngine->SideToMove);
    AnalysisRunner->Start(*AnalysisGame);
    AnalysisThread = AnalysisRunner->Thread();
}

void TKelvarisForm::StopAnalysis()
{
    if (AnalysisRunner) AnalysisRunner->Stop();
    AnalysisThread = nullptr;
    AnalysisResults = {};
    AnalysisBest = 0;
}

void TKelvarisForm::SuspendAnalysis()
{
    if (AnalysisRunner) AnalysisRunner->Pause();
}

void TKelvarisForm::ResumeAnalysis()
{
    if (AnalysisRunner) AnalysisRunner->Resume();
}

void TKelvarisForm::OnAnalysisResult(int move, int depth, double score, int bestMove)
{
    // Only reports of the running worker arrive here, on the GUI thread.
    if (move <= 0 || move >= static_cast<int>(AnalysisResults.size())) return;
    AnalysisResults[move].Score = play::AnalysisScoreUnits(score);
    AnalysisResults[move].Depth = depth;
    AnalysisBest = bestMove;
    if (BoardForm && !BoardForm->Animating) BoardForm->ShowAnalysis(AnalysisResults, AnalysisBest);
}

int TKelvarisForm::AnalysisHighlight() const { return AnalysisBest; }

void TKelvarisForm::mnuAnalyseModeClick()
{
    mnuAnalyseMode->setChecked(!mnuAnalyseMode->isChecked());
    try {
        MainData->SetField("ANALYSE_MODE", mnuAnalyseMode->isChecked() ? 1 : 0);
    } catch (...) {
        // The tick shows the mode that holds.
        mnuAnalyseMode->setChecked(AnalyseMode);
        throw;
    }
    if (mnuAnalyseMode->isChecked()) {
        AnalyseMode = true;
        AnalysisResults = {};
        // While the window is busy the work's own end starts the worker:
        // the turn logic after a search, a move or a learning, the end of an
        // engine build.
        if (play::CommandEffect(play::TCommand::AnalyseMode, Busy()) == play::TCommandEffect::Run) NextTurn();
    } else {
        StopAnalysis();
        AnalyseMode = false;
        RefreshBoard();
    }
}

} // namespace kelvaris
