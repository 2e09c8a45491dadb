// The main window's frame: its regions, bounds, the square board panel, the
// coordinate labels, the delayed smooth re-layout and the end of the window.
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "BoardForm_U.h"
#include "CaptionIds.h"
#include "GameInfo.h"
#include "KelvarisApplication.h"
#include "MainData_U.h"
#include "MainForm.h"
#include "OthelloEngine.h"
#include "PlainText.h"
#include "QtRect.h"
#include "RollPanel.h"
#include "SkinFrame.h"
#include "SplashScreen_U.h"

namespace kelvaris {

namespace {

TScreenLayout ScreensOfTheDesktop()
{
    TScreenLayout layout;
    if (QScreen* primary = QGuiApplication::primaryScreen()) layout.WorkArea = ToRect(primary->availableGeometry());
    for (QScreen* s : QGuiApplication::screens()) layout.Screens.push_back(ToRect(s->availableGeometry()));
    return layout;
}

QLabel* NewLabel(QWidget* parent, const char* name, const char* design, int captionId)
{
    QLabel* l = NewPlainLabel(QString::fromUtf8(design), parent);
    l->setObjectName(name);
    if (captionId > 0) l->setProperty(TagProperty, CaptionTagBase + captionId);
    return l;
}

TStatusPanel* NewPanel(QWidget* parent, const char* name, const char* design, int captionId)
{
    auto* p = new TStatusPanel(QString::fromUtf8(design), parent);
    p->setObjectName(name);
    p->setProperty(TagProperty, CaptionTagBase + captionId);
    return p;
}

} // namespace

std::function<TScreenLayout()> TKelvarisForm::ScreenLayout = ScreensOfTheDesktop;

void TKelvarisForm::CreateFrame()
{
    auto* central = new QWidget(this);
    central->setObjectName("KelvarisClient");
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(2);
    pnlGameInformations = new TRollPanel(185, central);
    pnlGameInformations->setObjectName("pnlGameInformations");
    pnlGameInformations->setCaption("Game informations");
    pnlGameInformations->setProperty(TagProperty, CaptionTagBase + 32);
    connect(pnlGameInformations, &TRollPanel::RollChanged, this, [this] {
        // The layout gives the board panel its new width first.
        QTimer::singleShot(0, this, [this] { RunGuarded([this] { FormResize(); }); });
    });

    spShowTime = new QGroupBox("Time", pnlGameInformations);
    spShowTime->setObjectName("spShowTime");
    spShowTime->setProperty(TagProperty, CaptionTagBase + 33);
    auto* clocks = new QGridLayout(spShowTime);
    clocks->setContentsMargins(2, 2, 2, 2);
    clocks->setHorizontalSpacing(4);
    spBlackLabel = NewLabel(spShowTime, "spBlackLabel", "Black:", 35);
    spWhiteLabel = NewLabel(spShowTime, "spWhiteLabel", "White:", 36);
    clocks->addWidget(spBlackLabel, 0, 0);
    clocks->addWidget(spWhiteLabel, 1, 0);
    spBlackTime = NewLabel(spShowTime, "spBlackTime", "00:00:00.0", 0);
    spWhiteTime = NewLabel(spShowTime, "spWhiteTime", "00:00:00.0", 0);
    for (QLabel* l : {spBlackTime, spWhiteTime}) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    clocks->addWidget(spBlackTime, 0, 1);
    clocks->addWidget(spWhiteTime, 1, 1);
    clocks->setColumnStretch(1, 1);
    pnlGameInformations->Contents()->addWidget(spShowTime);

    spSkinExPanel4 = new QGroupBox("Moves", pnlGameInformations);
    spSkinExPanel4->setObjectName("spSkinExPanel4");
    spSkinExPanel4->setProperty(TagProperty, CaptionTagBase + 34);
    auto* moves = new QVBoxLayout(spSkinExPanel4);
    // No side margins: with its scroll bar beside them, the two columns
    // need every pixel of the panel for an entry such as "     88. pass".
    moves->setContentsMargins(0, 2, 0, 2);
    spMovesGrid = new QTableWidget(0, 2, spSkinExPanel4);
    spMovesGrid->setObjectName("spMovesGrid");
    spMovesGrid->horizontalHeader()->hide();
    spMovesGrid->verticalHeader()->hide();
    spMovesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    spMovesGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    spMovesGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    spMovesGrid->setShowGrid(false);
    spMovesGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    spMovesGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    spMovesGrid->verticalScrollBar()->setObjectName("spMovesScrollBar");
    spMovesGrid->verticalHeader()->setDefaultSectionSize(spMovesGrid->fontMetrics().height() + 4);
    // The columns follow the room the scroll bar leaves (eventFilter).
    spMovesGrid->viewport()->installEventFilter(this);
    moves->addWidget(spMovesGrid);
    pnlGameInformations->Contents()->addWidget(spSkinExPanel4, 1);
    middle->addWidget(pnlGameInformations);

    spLabelPanel = new QGroupBox(central);
    spLabelPanel->setObjectName("spLabelPanel");
    spLabelPanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    SizeBoardPanel();
    spPaintPanel = new QWidget(spLabelPanel);
    spPaintPanel->setObjectName("spPaintPanel");
    auto* paint = new QVBoxLayout(spPaintPanel);
    paint->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < CoordinateLabelCount; ++i) {
        auto* l = new QLabel(spLabelPanel);
        l->setObjectName(QString("CoordinateLabel%1").arg(i));
        l->setAlignment(Qt::AlignCenter);
        // Their own font and black text; the skin draws them as key caps.
        QFont font = l->font();
        font.setBold(true);
        l->setFont(font);
        QPalette palette = l->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(palette);
        l->hide();
        CoordinateLabels[static_cast<std::size_t>(i)] = l;
    }
    middle->addWidget(spLabelPanel, 1);
    column->addLayout(middle, 1);

    spGaugeBox = new QWidget(central);
    spGaugeBox->setObjectName("spGaugeBox");
    auto* gauge = new QHBoxLayout(spGaugeBox);
    gauge->setContentsMargins(2, 0, 2, 0);
    spBtnForce = new QPushButton("Force computer to move", spGaugeBox);
    spBtnForce->setObjectName("spBtnForce");
    spBtnForce->setProperty(TagProperty, CaptionTagBase + 37);
    spBtnForce->hide();
    connect(spBtnForce, &QPushButton::clicked, this, [this] { RunGuarded([this] { spBtnForceClick(); }); });
    loadProgressBar = new QProgressBar(spGaugeBox);
    loadProgressBar->setObjectName("loadProgressBar");
    loadProgressBar->hide();
    gauge->addWidget(spBtnForce);
    gauge->addWidget(loadProgressBar, 1);
    column->addWidget(spGaugeBox);
    SizeGaugeBox();

    StatStatusBar = new QStatusBar(central);
    StatStatusBar->setObjectName("StatStatusBar");
    StatStatusBar->setSizeGripEnabled(false);
    spDrawScore = NewPanel(StatStatusBar, "spDrawScore", " Score :", 38);
    spDrawBestLine = NewPanel(StatStatusBar, "spDrawBestLine", " Bestline :", 39);
    StatStatusBar->addWidget(spDrawScore);
    StatStatusBar->addWidget(spDrawBestLine, 1);
    column->addWidget(StatStatusBar);

    StatStatusBar2 = new QStatusBar(central);
    StatStatusBar2->setObjectName("StatStatusBar2");
    spDrawDepth = NewPanel(StatStatusBar2, "spDrawDepth", " Depth :", 46);
    spDrawMoves = NewPanel(StatStatusBar2, "spDrawMoves", " Move :", 88);
    spDrawNodes = NewPanel(StatStatusBar2, "spDrawNodes", " Nodes :", 54);
    spNodesPerSecond = NewPanel(StatStatusBar2, "spNodesPerSecond", " n/sec :", 89);
    StatStatusBar2->addWidget(spDrawDepth);
    StatStatusBar2->addWidget(spDrawMoves);
    StatStatusBar2->addWidget(spDrawNodes);
    StatStatusBar2->addWidget(spNodesPerSecond, 1);
    column->addWidget(StatStatusBar2);

    setCentralWidget(central);

    // The skinned frame in place of the desktop's; the menus exist by now.
    TFrameStyle frame;
    frame.SystemMenu = frame.Minimize = frame.Maximize = frame.RollUp = frame.Close = true;
    frame.Sizeable = frame.BlendMenus = true;
    frame.Magnetic = 4;
    spKelvarisSkin = new TSkinFrame(this, frame);
    connect(spKelvarisSkin, &TSkinFrame::ChangeSkinData, this, [this] { RefreshMoveList(); });
}

void TKelvarisForm::InitWindow()
{
    MainData->LocalizeComponent(this);
    LoadPanelCaptions();

    BoardForm->setParent(spPaintPanel);
    spPaintPanel->layout()->addWidget(BoardForm);
    BoardForm->show();

    const QRect r = StoredBounds();
    // Left and top place the frame, width and height size the client area,
    // as they are written back at the end.
    move(r.topLeft());
    resize(r.size());
    if (MainData->FieldInt("FORM_MAXIMIZED") == 1) spKelvarisSkin->Maximize();
    pnlGameInformations->SetRolledUp(MainData->FieldInt("GAME_INFO_SHOWN") == 0);
}

QRect TKelvarisForm::StoredBounds() const
{
    const TRect stored{MainData->FieldInt("FORM_LEFT"), MainData->FieldInt("FORM_TOP"),
                       MainData->FieldInt("FORM_WIDTH"), MainData->FieldInt("FORM_HEIGHT")};
    const TScreenLayout screens = ScreenLayout();
    // Fitted to the screen at the least size the window will hold, not
    // before: grown after, a window stored low reached below the screen.
    const QSize least = minimumSize().expandedTo(minimumSizeHint());
    return ToQRect(RestoredBounds(stored, screens.WorkArea, screens.Screens, least.width(), least.height()));
}

void TKelvarisForm::SizeBoardPanel()
{
    // The largest board with its analysis figures readable; the window's
    // layout keeps the panel from being made smaller. The skin's frame of
    // the panel comes on top.
    const int side = BoardAreaSide(10, TBoardForm::MinimumFiguresCell());
    const QRect inner = spLabelPanel->contentsRect();
    spLabelPanel->setMinimumSize(side + spLabelPanel->width() - inner.width(),
                                 side + spLabelPanel->height() - inner.height());
}

void TKelvarisForm::SizeGaugeBox()
{
    // As high as the taller of its two controls whether they show or not:
    // a build's progress or the force button coming up never changes the
    // window's least size, which would grow a window standing at it.
    const QMargins m = spGaugeBox->contentsMargins();
    spGaugeBox->setMinimumHeight(std::max(spBtnForce->sizeHint().height(), loadProgressBar->sizeHint().height()) +
                                 m.top() + m.bottom());
}

void TKelvarisForm::FormResize()
{
    if (!BoardForm || !spPaintPanel) return;
    SizeBoardPanel(); // the skin may have changed the panel's frame
    SizeGaugeBox();
    if (BoardForm->Drawn && !LabelTimer->isActive()) LabelTimer->start();
    spPaintPanel->hide();
    const TRect r = BoardPanelBounds(ToRect(spLabelPanel->contentsRect()));
    spPaintPanel->setGeometry(r.Left, r.Top, r.Width, r.Height);
    if (BoardForm->Drawn) {
        BoardForm->ResizeBoard(r.Width, r.Height, false);
        BoardForm->DrawBoard(IsHumanToMove());
    }
    PlaceCoordinateLabels(false);
    spPaintPanel->show();
}

void TKelvarisForm::LabelTimerTimer()
{
    LabelTimer->stop();
    if (!MainGame) return;
    BoardForm->ResizeBoard(spPaintPanel->width(), spPaintPanel->height(), true);
    BoardForm->DrawBoard(IsHumanToMove());
    PlaceCoordinateLabels(true);
    if (AnalyseMode && AnalysisThread) {
        BoardForm->ShowAnalysis(AnalysisResults, AnalysisHighlight());
        BoardForm->repaint();
    }
}

void TKelvarisForm::PlaceCoordinateLabels(bool show)
{
    for (QLabel* l : CoordinateLabels) l->hide();
    if (!show) return;
    const QRect p = spPaintPanel->geometry();
    const auto labels = CoordinateLabelBounds(BoardForm->BoardSize, {p.x(), p.y(), p.width(), p.height()});
    for (std::size_t i = 0; i < labels.size() && i < CoordinateLabels.size(); ++i) {
        QLabel* l = CoordinateLabels[i];
        const TRect& b = labels[i].Bounds;
        l->setGeometry(b.Left, b.Top, b.Width, b.Height);
        l->setText(QString::fromStdString(labels[i].Caption));
        l->show();
    }
}

void TKelvarisForm::ReleaseSplash()
{
    if (!SplashScreen) return;
    delete SplashScreen;
    // The keyboard comes to the window at once, also on a bare X server,
    // where no window manager gives it to a new window.
    if (isVisible() && !isActiveWindow()) activateWindow();
}

void TKelvarisForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (Shown) return;
    Shown = true;
    // The splash goes once the window is up, also where no window manager
    // ever activates the window.
    QTimer::singleShot(0, this, &TKelvarisForm::ReleaseSplash);
    try {
        FormShow();
    } catch (...) {
        // Reported once the window is on the screen: an error escaping the
        // show itself would leave the window unshown.
        QTimer::singleShot(0, this, [e = std::current_exception()] { HandleException(e); });
    }
}

void TKelvarisForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Without a window manager nothing holds the window to its least size,
    // nor keeps it on the screen as it grows to it.
    if (!isMaximized() && !isFullScreen() && (width() < minimumWidth() || height() < minimumHeight())) {
        QTimer::singleShot(0, this, [this] {
            const QSize grown = size().expandedTo(minimumSize());
            const TRect r = FittedBounds(ToRect(QRect(pos(), grown)), ScreenLayout().Screens);
            setGeometry(r.Left, r.Top, std::max(r.Width, minimumWidth()), std::max(r.Height, minimumHeight()));
        });
        return;
    }
    if (Shown && !LayoutsStill) RunGuarded([this] { FormResize(); });
}

bool TKelvarisForm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) ReleaseSplash();
    return QMainWindow::event(event);
}

bool TKelvarisForm::eventFilter(QObject* watched, QEvent* event)
{
    // A skin's frame and scroll bar change the room the move list has.
    if (spMovesGrid && watched == spMovesGrid->viewport() && event->type() == QEvent::Resize) RefreshMoveList();
    return QMainWindow::eventFilter(watched, event);
}

void TKelvarisForm::closeEvent(QCloseEvent* event)
{
    Closing = true;
    AbandonPlay();
    event->accept();
}

void TKelvarisForm::FormDestroy()
{
    if (Destroyed) return;
    Destroyed = true;
    try {
        StopAnalysis();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvaris: %s\n", e.what());
    }
    TimeTimer->stop();
    SearchTimer->stop();
    LabelTimer->stop();
    if (BoardForm) BoardForm->SetGame(nullptr);
    HookEngineEvents(false);
    if (MainGame) MainGame->Book.reset();
    MainGame.reset();
    MainEngine.reset();
    AnalysisGame.reset();
    AnalysisEngine.reset();
    Evaluation.reset();
    if (!MainData || !Shown) return;
    try {
        MainData->SetCalculationEnabled(false);
        // One write: a commit per field waited for the disk six times, which
        // on a busy disk kept the process alive a second after the window went.
        std::vector<std::pair<QString, int>> state;
        if (spKelvarisSkin->IsMaximized()) {
            state = {{"FORM_MAXIMIZED", 1}};
        } else {
            // A rolled-up window keeps its unrolled height; a window grown
            // past its screen (by a skin, say) is kept within it.
            const TScreenLayout screens = ScreenLayout();
            const TRect r = BoundsToStore(ToRect(spKelvarisSkin->NormalGeometry()), screens.WorkArea, screens.Screens);
            state = {{"FORM_LEFT", r.Left},
                     {"FORM_TOP", r.Top},
                     {"FORM_HEIGHT", r.Height},
                     {"FORM_WIDTH", r.Width},
                     {"FORM_MAXIMIZED", 0}};
        }
        state.emplace_back("GAME_INFO_SHOWN", pnlGameInformations->RolledUp() ? 0 : 1);
        MainData->SetFields(state);
    } catch (const std::exception& e) {
        // The window is going; the message loop may be gone with it.
        std::fprintf(stderr, "kelvaris: the window state was not saved: %s\n", e.what());
    }
    MainData->SetCalculationEnabled(true);
}

} // namespace kelvaris
