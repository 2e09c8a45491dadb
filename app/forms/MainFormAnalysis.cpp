// Placeholder analysis mode of the main window; the analysis worker replaces these.
#include <QAction>

#include "MainData_U.h"
#include "MainForm.h"

namespace kelvaris {

void TKelvarisForm::StartAnalysis() {}
void TKelvarisForm::StopAnalysis() { AnalysisResults = {}; }
void TKelvarisForm::SuspendAnalysis() {}
void TKelvarisForm::ResumeAnalysis() {}
void TKelvarisForm::OnAnalysisResult(int, int, double, int) {}
int TKelvarisForm::AnalysisHighlight() const { return 0; }

void TKelvarisForm::mnuAnalyseModeClick()
{
    mnuAnalyseMode->setChecked(!mnuAnalyseMode->isChecked());
    MainData->SetField("ANALYSE_MODE", mnuAnalyseMode->isChecked() ? 1 : 0);
    AnalyseMode = mnuAnalyseMode->isChecked();
}

} // namespace kelvaris
