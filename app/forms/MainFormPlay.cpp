// The play loop of the main window: moves from the board view and from the
// computer, the turn logic, the flip animation wait, the end of a game, the
// player modes, self play, take-back and the board set-up.
#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <exception>
#include <stdexcept>

#include "Book.h"
#include "BoardForm_U.h"
#include "AnalysisRunner.h"
#include "FrmImproveBook_U.h"
#include "FrmSetupBoard_U.h"
#include "GameInfo.h"
#include "KelvarisApplication.h"
#include "KelvarisMessage_U.h"
#include "MainData_U.h"
#include "MainForm.h"
#include "OthelloEngine.h"
#include "Platform.h"
#include "PlayRules.h"
#include "StatusText.h"

namespace kelvaris {

namespace {

// Restores a scope's changes also when it ends by an exception.
template <class F> struct TFinally {
    F Action;
    ~TFinally() { Action(); }
};
template <class F> TFinally(F) -> TFinally<F>;

} // namespace

// ---- turn logic

void TKelvarisForm::NextTurn()
{
    GameOver = false;
    // The work under way runs the turn logic again when it ends, or (an
    // engine build) leaves the new game waiting for a trigger.
    if (!MainGame || Closing || Busy().Any()) return;
    switch (play::DecideTurn(MainGame->IsGameOver(), ComputerColor, MainGame->SideToMove)) {
    case play::TTurn::GameOver:
        HandleGameOver();
        break;
    case play::TTurn::ComputerMoves: {
        const int move = ComputeMove();
        OnBoardMove(this, move);
        break;
    }
    case play::TTurn::HumanMoves:
        TimeTimer->start();
        if (AnalyseMode) StartAnalysis();
        break;
    }
}

void TKelvarisForm::HandleGameOver()
{
    GameOver = true;
    TimeTimer->stop();
    ResetStatusPanels();
    const play::TResultMessage result = play::ResultMessage(MainGame->FinalResult());
    ShowKelvarisMessage(this, QString::fromStdString(play::ResultText(
                                  result, MainData->GetCaption(result.CaptionId).toStdString())));
    LockUI();
    TFinally unlock{[this] { UnlockUI(); }};
    if (Closing) return;
    if (MainGame->Book) {
        MainGame->OnLearnStart = [this](TGameInfo&) { OnLearnStart(); };
        MainGame->OnLearnEnd = [this](TGameInfo&) { OnLearnEnd(); };
        MainGame->OnLearnProgress = [this](TBook&, int n) { OnLearnProgress(n); };
        MainGame->OnLearnCount = [this](TBook&, int n) { OnLearnCount(n); };
        try {
            LearnFinishedGame();
        } catch (...) {
            // The next game still starts: the finished one would otherwise
            // end again, and fail again, at the next turn.
            if (!Closing) {
                NewGame();
                RefreshBoard();
            }
            throw;
        }
    }
    if (Closing) return;
    NewGame();
    RefreshBoard();
}

// ---- moves

void TKelvarisForm::OnBoardMove(QObject* sender, int move)
{
    // A click is an event of its own: its errors end here. The computer's
    // move comes from inside the turn logic, which passes errors on.
    if (sender == BoardForm) {
        if (play::CommandEffect(play::TCommand::BoardMove, Busy()) != play::TCommandEffect::Run) return;
        RunGuarded([&] { OnBoardMove(this, move); });
        return;
    }
    if (Searching || Learning || Closing || !MainGame) return;
    // Also a worker that runs while self play holds the mode off.
    StopAnalysis();
    if (TimeTimer->isActive()) TimeTimer->stop();
    if (MainGame->MustPass()) {
        move = PassMove;
    } else {
        AnimateMove(move);
        if (Closing) return;
    }
    MainGame->MakeMove(move);
    RefreshBoard();
    RefreshMoveList();
    NextTurn();
}

void TKelvarisForm::AnimateMove(int move)
{
    LockUI();
    TFinally unlock{[this] { UnlockUI(); }};
    if (MainData->FieldInt("ANIMATION") == 0) return;
    // The move is played on the position it was chosen in once the wait
    // ends: nothing that runs meanwhile may play or set up another first.
    PlayingMove = true;
    TFinally played{[this] { PlayingMove = false; }};
    BoardForm->StartFlipAnimation(move);
    // The view's animation timer wakes this wait; nothing spins meanwhile.
    while (BoardForm->Animating && !Closing) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

int TKelvarisForm::ComputeMove()
{
    if (Searching) throw std::logic_error("a computer search is already running");
    if (AnalysisRunner && AnalysisRunner->IsRunning()) StopAnalysis();
    MainGame->SetFixedSearch(SearchSettings);
    SearchTimer->start();
    SearchStart = GetTickCount64();
    MainGame->UseFixedSearch = FixedLevel;
    const play::TSearchClock clock = play::ClockForSearch(FixedLevel, BlackTime, WhiteTime, BlackUsed, WhiteUsed);
    MainGame->SetClock(clock.BlackRemaining, clock.WhiteRemaining);
    const bool useBook = MainData->FieldInt("USE_BOOK") == 1;
    const int side = MainGame->SideToMove;

    LockUI();
    Searching = true;
    RateShown = false;
    TimeTimer->start();
    bool released = false;
    auto release = [this, &released] {
        if (released) return;
        released = true;
        TimeTimer->stop();
        UnlockUI();
        SearchTimer->stop();
        spBtnForce->hide();
        Searching = false;
    };
    TFinally onError{release};

    int move = 0, depth = 0;
    int64_t elapsed = 0;
    bool fromBook = false;
    QElapsedTimer searchTime;
    searchTime.start();
    const double value = MainGame->GetEngineMove(useBook, move, elapsed, fromBook, depth);
    const int64_t searchNs = searchTime.nsecsElapsed();
    TimeTimer->stop();
    if (fromBook) {
        // Nothing was searched: no figure of an earlier search stays. The
        // game has reported the move as the line.
        SetDepthText({});
        SetMoveText({});
        SetNodesText({});
        ShowRate({});
        SetScoreText(play::BookScoreText(value, MainGame->Engine->SquareCount()));
    } else if (!RateShown && MainGame->Engine) {
        // A search too short for a status tick, as every one at the quick levels.
        ShowRate(SearchRateText(MainGame->Engine->NodeCount, searchNs));
    }
    play::ChargeSearchTime(side, elapsed, BlackUsed, WhiteUsed);
    release();
    return move;
}

// ---- player modes

void TKelvarisForm::action_KelvarisPlaysBlackExecute() { ChoosePlayerMode(1); }

void TKelvarisForm::action_KelvarisPlaysWhiteExecute() { ChoosePlayerMode(-1); }

void TKelvarisForm::action_KelvarisObservesExecute() { ChoosePlayerMode(0); }

void TKelvarisForm::ChoosePlayerMode(int computerColor)
{
    ComputerColor = computerColor;
    // Self play would swap the colour chosen at its next step and put its
    // own back at its end.
    if (SelfPlaying) SelfPlayModeChosen = true;
    if (play::CommandEffect(play::TCommand::PlayerMode, Busy()) == play::TCommandEffect::Run)
        RunGuarded([this] { NextTurn(); });
}

void TKelvarisForm::action_ChangePlayerExecute()
{
    const play::TCommandEffect effect = play::CommandEffect(play::TCommand::ChangePlayer, Busy());
    if (effect == play::TCommandEffect::Ignore) return;
    ChangePlayerToMove();
    if (effect == play::TCommandEffect::Run) RunGuarded([this] { NextTurn(); });
}

void TKelvarisForm::ChangePlayerToMove()
{
    ComputerColor = play::SwapComputerColor(ComputerColor);
    ShowPlayerMode();
}

void TKelvarisForm::ShowPlayerMode()
{
    QAction* mode = ComputerColor == 1    ? action_KelvarisPlaysBlack
                    : ComputerColor == -1 ? action_KelvarisPlaysWhite
                                          : action_KelvarisObserves;
    mode->setChecked(true);
}

void TKelvarisForm::Selfplay2Click()
{
    if (SelfPlaying) return;
    // Without engines no step could end the loop.
    if (!MainGame || play::CommandEffect(play::TCommand::SelfPlay, Busy()) != play::TCommandEffect::Run) {
        ShowPlayerMode(); // the item ticked itself; nothing plays
        return;
    }
    SelfPlaying = true;
    SelfPlayModeChosen = false;
    StopAnalysis();
    const int computerColor = ComputerColor;
    const auto restore = [&] {
        SelfPlaying = false;
        // The tick is what was chosen last, also while the loop ran.
        AnalyseMode = mnuAnalyseMode->isChecked();
        if (!SelfPlayModeChosen) ComputerColor = computerColor;
        ShowPlayerMode();
    };
    TFinally restoreOnError{restore};
    RunGuarded([&] {
        do {
            AnalyseMode = false;
            NextTurn();
            if (Closing || SelfPlayModeChosen) break;
            ComputerColor = play::SwapComputerColor(ComputerColor);
            // An observer makes no move of its own: the loop sleeps until
            // something happens (a click, a command, a timer) instead of spinning.
            QCoreApplication::processEvents(ComputerColor == 0 ? QEventLoop::WaitForMoreEvents
                                                               : QEventLoop::AllEvents);
        } while (!GameOver && !Closing && !SelfPlayModeChosen);
    });
    restore();
    if (Closing) return;
    // The new game began under the stored colours; the restored ones decide
    // whose clock runs.
    TimeTimer->stop();
    StartHumanClock();
    if (AnalyseMode) RunGuarded([this] { StartAnalysis(); });
}

// ---- take back and set-up

void TKelvarisForm::action_TakeBackMoveExecute()
{
    if (!MainGame || play::CommandEffect(play::TCommand::TakeBack, Busy()) != play::TCommandEffect::Run)
        return;
    RunGuarded([this] {
        MainGame->TakeBack();
        RefreshMoveList();
        RefreshBoard();
        // The undone search's value and line describe a position that is gone.
        SetScoreText({});
        SetBestLineText({});
        TimeTimer->stop();
        StartHumanClock();
        if (AnalyseMode) {
            StopAnalysis();
            StartAnalysis();
        }
    });
}

void TKelvarisForm::action_SetupBoardExecute()
{
    if (!MainGame || play::CommandEffect(play::TCommand::SetupBoard, Busy()) != play::TCommandEffect::Run)
        return;
    RunGuarded([this] {
        const TBoard board = MainGame->Squares;
        const int side = MainGame->SideToMove;
        StopAnalysis();
        const bool analyseMode = AnalyseMode;
        {
            TFrmSetupBoard dialog(this);
            dialog.BoardView->LoadSkin(EngineBoard, MainData->FieldInt("SKIN_ID"));
            dialog.SetGame(MainGame.get());
            if (dialog.exec() == 1) {
                TBookBoard position;
                dialog.GetPosition(position);
                MainGame->MoveCount = 0;
                RefreshMoveList();
                MainGame->SetupPosition(position.Squares, position.Side);
                RefreshBoard();
            } else {
                RefreshMoveList();
                MainGame->SetupPosition(board, side);
                RefreshBoard();
            }
        }
        AnalyseMode = analyseMode;
        if (AnalyseMode) StartAnalysis();
        NextTurn();
    });
}

// ---- closing

void TKelvarisForm::AbandonPlay()
{
    Closing = true;
    if (MainGame && MainGame->Book && Learning) MainGame->Book->Abort();
    if (ImproveBookForm) ImproveBookForm->Abandon();
    if (MainEngine) MainEngine->StopSearch();
}

} // namespace kelvaris
