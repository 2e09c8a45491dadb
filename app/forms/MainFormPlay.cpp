// Placeholder play loop of the main window; the play loop replaces these.
#include "MainForm.h"

namespace kelvaris {

void TKelvarisForm::NextTurn() { GameOver = false; }
void TKelvarisForm::OnBoardMove(QObject*, int) {}
int TKelvarisForm::ComputeMove() { return 0; }
void TKelvarisForm::AnimateMove(int) {}
void TKelvarisForm::action_KelvarisPlaysBlackExecute() { ComputerColor = 1; }
void TKelvarisForm::action_KelvarisPlaysWhiteExecute() { ComputerColor = -1; }
void TKelvarisForm::action_KelvarisObservesExecute() { ComputerColor = 0; }
void TKelvarisForm::Selfplay2Click() {}
void TKelvarisForm::action_ChangePlayerExecute() { ChangePlayerToMove(); }
void TKelvarisForm::ChangePlayerToMove() { ComputerColor = -ComputerColor; }
void TKelvarisForm::action_TakeBackMoveExecute() {}
void TKelvarisForm::action_SetupBoardExecute() {}

void TKelvarisForm::LearnFinishedGame() {}
void TKelvarisForm::OnLearnStart() {}
void TKelvarisForm::OnLearnEnd() {}
void TKelvarisForm::OnLearnProgress(int) {}
void TKelvarisForm::OnLearnCount(int) {}
void TKelvarisForm::ImproveBook() {}

} // namespace kelvaris
