/*
 * Runs the improve-book dialog. Start checks the game count and the bound game's book, then
 * PlayGames plays each game move by move with the engine until it ends. Each finished game is then
 * learned into the book, with the book's count and progress events routed to this dialog's gauges
 * for that call only. Cancel aborts the book and sets Cancelled, which the move loop reads after
 * each move. During a run the dialog closes only after spBtnStartClick has control again, through
 * CloseWhenDone. LearnProgress runs the event loop, so clicks reach the dialog while a game is
 * being learned.
 */
#include "FrmImproveBook_U.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

#include "Book.h"
#include "CaptionIds.h"
#include "FrmBookLearning_U.h"
#include "GameInfo.h"
#include "MainData_U.h"
#include "ProgramPicture.h"
#include "SkinFrame.h"
#include "OthelloEngine.h"

namespace kelvaris {

namespace {
QString Caption(int id) { return MainData ? MainData->GetCaption(id) : QString(); }
// These are the counts for radio ids 0 to 4. Id 5 (ItemOther) takes its count from the spin box
// instead.
constexpr int ItemCounts[] = {1, 10, 100, 500, 1000};
constexpr int ItemOther = 5;
} // namespace

TFrmImproveBook::TFrmImproveBook(QWidget* owner) : QDialog(owner)
{
    setObjectName("FrmImproveBook");
    setProperty(TagProperty, CaptionTagBase + 64);
    setWindowTitle("Improve Book");
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    imgPicture = new QLabel(this);
    imgPicture->setObjectName("imgPicture");
    imgPicture->setFixedSize(64, 64);
    imgPicture->setPixmap(ProgramPicture(64, 64));

    rgGamesCount = new QGroupBox("# of games", this);
    rgGamesCount->setObjectName("rgGamesCount");
    rgGamesCount->setProperty(TagProperty, CaptionTagBase + 65);
    rgGamesCountButtons = new QButtonGroup(this);
    auto* grid = new QGridLayout(rgGamesCount);
    const char* items[] = {"1", "10", "100", "500", "1000", "Other"};
    // The buttons fill a 3-row grid down the columns: ids 0 to 2 go in the left column and ids 3
    // to 5 in the right, so "Other" lands at row 2, column 1.
    for (int i = 0; i < 6; ++i) {
        auto* b = new QRadioButton(items[i], rgGamesCount);
        b->setObjectName(QString("rgGamesCountItem%1").arg(i));
        rgGamesCountButtons->addButton(b, i);
        // Only "Other" is tagged for translation; the number labels stay as they are.
        if (i == ItemOther) b->setProperty(TagProperty, CaptionTagBase + 90);
        grid->addWidget(b, i % 3, i / 3); // two columns
    }
    // The first item (1 game) is checked to match GamesCount = 1, which the constructor sets at
    // its end.
    rgGamesCountButtons->button(0)->setChecked(true);

    edtGamesCount = new QSpinBox(this);
    edtGamesCount->setObjectName("edtGamesCount");
    // The box allows 1 to 10,000,000 and starts at 200. It stays disabled until "Other" is chosen,
    // so its changes reach GamesCount only while that item is selected.
    edtGamesCount->setRange(1, 10000000);
    edtGamesCount->setSingleStep(10);
    edtGamesCount->setValue(200);
    edtGamesCount->setEnabled(false);

    prgBookLearning = new QProgressBar(this);
    prgBookLearning->setObjectName("prgBookLearning");
    prgGames = new QProgressBar(this);
    prgGames->setObjectName("prgGames");

    spBtnStart = new QPushButton("Start", this);
    spBtnStart->setObjectName("spBtnStart");
    spBtnStart->setProperty(TagProperty, CaptionTagBase + 68);
    spBtnStart->setAutoDefault(false);
    bsSkinButton1 = new QPushButton("Cancel", this);
    bsSkinButton1->setObjectName("bsSkinButton1");
    bsSkinButton1->setProperty(TagProperty, CaptionTagBase + 61);
    bsSkinButton1->setAutoDefault(false);

    auto* right = new QVBoxLayout;
    auto* choice = new QHBoxLayout;
    choice->addWidget(rgGamesCount, 1);
    choice->addWidget(edtGamesCount, 0, Qt::AlignBottom);
    right->addLayout(choice);
    right->addWidget(prgGames);
    right->addWidget(prgBookLearning);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(spBtnStart);
    buttons->addWidget(bsSkinButton1);
    right->addLayout(buttons);
    auto* main = new QHBoxLayout(this);
    main->addWidget(imgPicture, 0, Qt::AlignTop);
    main->addLayout(right, 1);
    setMinimumWidth(420);
    SkinFrame = new TSkinFrame(this, {.Close = true});

    connect(rgGamesCountButtons, &QButtonGroup::idClicked, this, &TFrmImproveBook::rgGamesCountClick);
    connect(edtGamesCount, &QSpinBox::valueChanged, this, &TFrmImproveBook::edtGamesCountChange);
    connect(spBtnStart, &QPushButton::clicked, this, &TFrmImproveBook::spBtnStartClick);
    connect(bsSkinButton1, &QPushButton::clicked, this, &TFrmImproveBook::bsSkinButton1Click);

    // FormCreate
    GamesCount = 1;
    ResetGauges();
}

void TFrmImproveBook::showEvent(QShowEvent* event)
{
    if (MainData) MainData->LocalizeComponent(this);
    QDialog::showEvent(event);
}

void TFrmImproveBook::ResetGauges()
{
    // For example, GamesCount 100 gives the text "<caption> [0/100]  " and a games gauge with
    // maximum 100.
    SetGaugeText(prgGames, Caption(69) + QString(" [0/%1]  ").arg(GamesCount));
    SetGaugeMaximum(prgGames, GamesCount);
    prgGames->setValue(0);
    SetGaugeText(prgBookLearning, Caption(70));
    // The learning gauge keeps its current maximum here; before the first run that is Qt's default
    // of 100.
    prgBookLearning->setValue(0);
}

void TFrmImproveBook::rgGamesCountClick(int item)
{
    // The box is disabled first and enabled again only for "Other". An id outside 0 to 5 leaves
    // GamesCount unchanged but still resets the gauges.
    edtGamesCount->setEnabled(false);
    if (item >= 0 && item < ItemOther) {
        GamesCount = ItemCounts[item];
    } else if (item == ItemOther) {
        edtGamesCount->setEnabled(true);
        // Choosing "Other" takes the box's current value at once, which is 200 the first time.
        GamesCount = edtGamesCount->value();
    }
    ResetGauges();
}

void TFrmImproveBook::edtGamesCountChange(int value)
{
    GamesCount = value;
    ResetGauges();
}

// The book announces how many steps the learning has. A count of 0 becomes maximum 1.
void TFrmImproveBook::LearnCount(TBook&, int n) { SetGaugeMaximum(prgBookLearning, n); }

void TFrmImproveBook::LearnProgress(TBook&, int n)
{
    // QProgressBar ignores values outside its range, so a step beyond the announced count first
    // widens the range.
    if (n > prgBookLearning->maximum()) prgBookLearning->setMaximum(n);
    prgBookLearning->setValue(n);
    // Events are pumped here so a Cancel click is handled during learning. Because InRun is true,
    // that click sets CloseWhenDone instead of closing the dialog.
    QCoreApplication::processEvents();
}

void TFrmImproveBook::bsSkinButton1Click()
{
    if (GameInfo && GameInfo->Book) GameInfo->Book->Abort();
    Cancelled = true;
    // During a run the dialog closes once the run has given control back.
    if (InRun)
        CloseWhenDone = true;
    else
        done(2);
}

// Unlike Cancel, this also stops the engine's search and sets CloseWhenDone even outside a run.
void TFrmImproveBook::Abandon()
{
    Cancelled = true;
    CloseWhenDone = true;
    if (GameInfo) {
        if (GameInfo->Book) GameInfo->Book->Abort();
        if (GameInfo->Engine) GameInfo->Engine->StopSearch();
    }
    if (!InRun) done(2);
}

void TFrmImproveBook::closeEvent(QCloseEvent* event)
{
    // The frame's close button is Cancel.
    event->ignore();
    bsSkinButton1Click();
}

void TFrmImproveBook::reject() { bsSkinButton1Click(); }

void TFrmImproveBook::spBtnStartClick()
{
    // Repeated Start requests during a run are ignored.
    if (InRun) return;
    spBtnStart->setEnabled(false);
    // Clears the Cancelled flag left by an earlier Cancel, which would otherwise end the new run
    // after its first move.
    Cancelled = false;
    // Nothing starts with no game, no book or a count below 1, and Start is enabled again.
    if (GamesCount < 1 || !GameInfo || !GameInfo->Book) {
        spBtnStart->setEnabled(true);
        return;
    }
    InRun = true;
    // The radio group is locked for the run.
    rgGamesCount->setEnabled(false);
    // Only std::exception is caught here; any other exception leaves with InRun still true.
    try {
        PlayGames();
    } catch (const std::exception& e) {
        // The run ends with a fresh game; the dialog stays for another run.
        GameInfo->NewGame();
        InRun = false;
        rgGamesCount->setEnabled(true);
        spBtnStart->setEnabled(true);
        // Without an OnError handler the error is dropped.
        if (OnError) OnError(e);
        if (CloseWhenDone) done(2);
        return;
    }
    InRun = false;
    rgGamesCount->setEnabled(true);
    spBtnStart->setEnabled(true);
    if (CloseWhenDone) done(2);
}

void TFrmImproveBook::PlayGames()
{
    TGameInfo& game = *GameInfo;
    // This is the number of squares beyond the first four: an 8-wide board gives 64 - 4 = 60, the
    // move gauge's maximum for one game.
    const int squares = game.BoardSize * game.BoardSize - 4;
    for (int g = 1; g <= GamesCount; ++g) {
        // The games gauge shows the game being played, so game 3 of 10 shows value 3 out of a
        // maximum of 10.
        prgGames->setValue(g);
        SetGaugeText(prgGames, " " + Caption(69) + QString("[%1/%2]  ").arg(g).arg(GamesCount));
        SetGaugeMaximum(prgBookLearning, squares);
        prgBookLearning->setValue(0);
        SetGaugeText(prgBookLearning, Caption(70) + "    ");
        game.UseFixedSearch = true;
        game.Book->SetRandomness(game.Book->Randomness);
        do {
            // Each pass of the loop moves the gauge by one, passes included.
            prgBookLearning->setValue(prgBookLearning->value() + 1);
            if (game.IsGameOver()) {
                // These two hooks are cleared and not restored, so they stay off for the rest of
                // the run and afterwards.
                game.OnLearnStart = nullptr;
                game.OnLearnEnd = nullptr;
                prgBookLearning->setValue(0);
                SetGaugeText(prgBookLearning, Caption(70) + "    ");
                game.OnLearnProgress = [this](TBook& b, int n) { LearnProgress(b, n); };
                game.OnLearnCount = [this](TBook& b, int n) { LearnCount(b, n); };
                // Unhook clears the progress hooks when the block ends, an exception included, so
                // the book is never left calling into this dialog.
                struct Unhook {
                    TGameInfo& g;
                    ~Unhook()
                    {
                        g.OnLearnProgress = nullptr;
                        g.OnLearnCount = nullptr;
                    }
                } unhook{game};
                game.LearnCurrentGame(game);
                // After learning, the move loop ends whether or not Cancel was pressed.
                break;
            }
            int move = 0, depth = 0;
            int64_t elapsed = 0;
            bool fromBook = false;
            // Only the move is used; the elapsed time, the book flag and the depth are dropped.
            game.GetEngineMove(true, move, elapsed, fromBook, depth);
            // When the side to move must pass, PassMove is played instead of the engine's move.
            game.MakeMove(game.MustPass() ? PassMove : move);
        } while (!Cancelled);
        // Every game is replaced by a new one, cancelled or not, so the main game is left fresh.
        game.NewGame();
        if (Cancelled) break;
    }
}

} // namespace kelvaris
