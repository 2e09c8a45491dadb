// Book learning of a finished game with its progress dialog, and the
// improve-book command.
#include <QCoreApplication>
#include <QProgressBar>

#include "Book.h"
#include "FrmBookLearning_U.h"
#include "FrmImproveBook_U.h"
#include "GameInfo.h"
#include "KelvarisApplication.h"
#include "KelvarisMessage_U.h"
#include "MainForm.h"
#include "PlayRules.h"

namespace kelvaris {

namespace {
// Runs its stored action when it leaves scope, including when that happens by an exception.
template <class F> struct TFinally {
    F Action;
    ~TFinally() { Action(); }
};
template <class F> TFinally(F) -> TFinally<F>;
} // namespace

void TKelvarisForm::LearnFinishedGame()
{
    // While Learning is set, OnBoardMove ignores moves, so no move can be played during learning.
    Learning = true;
    HookEngineEvents(false);
    // Also when the learning raises: the flag, the events and the dialog
    // are released before the error is shown.
    TFinally release{[this] {
        Learning = false;
        HookEngineEvents(true);
        delete BookLearningForm;
        BookLearningForm = nullptr;
    }};
    // This call runs on this thread; the OnLearn callbacks come back through the game during it.
    MainGame->LearnCurrentGame(*MainGame);
}

void TKelvarisForm::OnLearnStart()
{
    // Deleting first means a second start never leaves an older dialog behind.
    delete BookLearningForm;
    BookLearningForm = new TFrmBookLearning(this);
    BookLearningForm->prgGames->hide();
    BookLearningForm->GameInfo = MainGame.get();
    BookLearningForm->show();
}

void TKelvarisForm::OnLearnEnd()
{
    delete BookLearningForm;
    BookLearningForm = nullptr;
}

void TKelvarisForm::OnLearnProgress(int value)
{
    if (BookLearningForm) {
        QProgressBar* bar = BookLearningForm->prgBookLearning;
        // The bar's maximum grows so the value is never clamped: with a maximum of 100, a value of
        // 120 raises the maximum to 120 and the bar shows full.
        if (value > bar->maximum()) bar->setMaximum(value);
        bar->setValue(value);
    }
    // Learning holds the event loop, so the dialog repaints only through this call.
    QCoreApplication::processEvents();
}

void TKelvarisForm::OnLearnCount(int value)
{
    if (BookLearningForm) SetGaugeMaximum(BookLearningForm->prgBookLearning, value);
}

void TKelvarisForm::ImproveBook()
{
    if (SelfPlaying || play::CommandEffect(play::TCommand::ImproveBook, Busy()) != play::TCommandEffect::Run) return;
    if (!MainGame || !MainGame->Book) {
        ShowKelvarisMessage(this, QStringLiteral("No opening book is attached to this game kind and level: "
                                                 "there is nothing to improve."));
        return;
    }
    StopAnalysis();
    const bool analyseMode = AnalyseMode;
    HookEngineEvents(false);
    ImprovingBook = true;
    TFinally restore{[&] {
        ImprovingBook = false;
        ImproveBookForm = nullptr;
        HookEngineEvents(true);
        AnalyseMode = analyseMode;
    }};
    MainGame->SetFixedSearch(SearchSettings);
    {
        TFrmImproveBook dialog(this);
        dialog.GameInfo = MainGame.get();
        dialog.OnError = [](const std::exception& e) { ShowException(e); };
        // AbandonPlay calls Abandon through this pointer while closing. It points at a stack
        // object, so it is cleared before the dialog's scope ends.
        ImproveBookForm = &dialog;
        dialog.exec();
        ImproveBookForm = nullptr;
    }
    // These are reset before the refresh below so StartAnalysis sees the restored mode.
    ImprovingBook = false;
    HookEngineEvents(true);
    AnalyseMode = analyseMode;
    // If the window closed during the dialog, no analysis restarts and nothing is redrawn.
    if (Closing) return;
    if (AnalyseMode) StartAnalysis();
    RefreshBoard();
    RefreshMoveList();
}

} // namespace kelvaris
