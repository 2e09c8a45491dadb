// The skinned frame of the main window and of every dialog, driven through
// the window system as a person would: caption buttons, drags on the caption
// and the edges, the keyboard, and a skin change while windows are open.
#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QWindow>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "BoardForm_U.h"
#include "CaptionBar.h"
#include "FrmAbout.h"
#include "FrmBookLearning_U.h"
#include "FrmImproveBook_U.h"
#include "FrmSetupBoard_U.h"
#include "MenuBlend.h"
#include "ProgramPicture.h"
#include "RollPanel.h"
#include "SkinFrame.h"
#include "SplashScreen_U.h"
#include "WindowFixture.h"

using namespace kelvaris;
using kelvaris::test::ClickAsAPerson;
using kelvaris::test::WindowTest;

namespace {

// A left-button drag through the window system: pressed at from (in the
// window's coordinates) and moved by `by` in one step past the drag distance.
void DragAsAPerson(QWidget* window, QPoint from, QPoint by)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QWindow* handle = window->windowHandle();
    const QPoint to = handle->mapToGlobal(from) + by;
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(handle, from + by);
    // Released where the mouse is, over the window wherever it went meanwhile.
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, handle->mapFromGlobal(to));
}

void DoubleClickAsAPerson(QWidget* widget)
{
    QWidget* window = widget->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                       widget->mapTo(window, widget->rect().center()));
}

// Bounds the desktop gives the window, as the platform reports them.
void DesktopPlaces(QWidget* window, const QRect& bounds)
{
    window->windowHandle()->setGeometry(bounds);
    QTest::qWait(10);
}

// A moment for the frame to answer a report of the desktop's: a few rounds
// of the event loop however slow the machine, since an answer can post work
// of its own, then 20 ms as a person's pause before the next report.
void FrameAnswers()
{
    for (int round = 0; round < 4; ++round) QCoreApplication::processEvents(QEventLoop::AllEvents);
    QTest::qWait(20);
}

// A point on the caption bar between the title and the buttons.
QPoint OnTheCaption(const TSkinFrame& frame)
{
    const QWidget* bar = frame.CaptionBar;
    return bar->mapTo(bar->window(), QPoint(bar->width() / 2, bar->height() / 2));
}

// A number the skin's style sheet gives the frame, or -1.
int SheetNumber(const QString& sheet, const char* property)
{
    const QRegularExpression re(QString("qproperty-%1:\\s*(\\d+)").arg(property));
    const auto m = re.match(sheet);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The colour of the frame's lit left side in the skin's style sheet.
QColor SheetBorderLight(const QString& sheet)
{
    const QRegularExpression re("#SkinFrame \\{[^}]*border-color:\\s*(#[0-9a-fA-F]{6})");
    const auto m = re.match(sheet);
    return m.hasMatch() ? QColor(m.captured(1)) : QColor();
}

} // namespace

TEST_F(WindowTest, MainWindowCaptionButtonsDoTheirJobs)
{
    TKelvarisForm& w = ShowWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    TSkinFrame* frame = TSkinFrame::Of(&w);
    ASSERT_EQ(frame, w.spKelvarisSkin);
    TCaptionBar* bar = frame->CaptionBar;
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(bar->Title->text(), "Kelvaris v. 2.0");
    for (QAbstractButton* b :
         {bar->SystemButton, bar->MinimizeButton, bar->MaximizeButton, bar->RollUpButton, bar->CloseButton}) {
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isVisible() && b->isEnabled()) << b->objectName().toStdString();
    }
    const QRect bounds = w.geometry();
    const QRect screen = w.screen()->geometry();

    // Maximise fills the whole screen, not its work area; restore gives the bounds back.
    ClickAsAPerson(bar->MaximizeButton);
    EXPECT_TRUE(frame->IsMaximized());
    EXPECT_EQ(w.geometry(), screen);
    EXPECT_TRUE(bar->MaximizeButton->Alternate());
    ClickAsAPerson(bar->MaximizeButton);
    EXPECT_FALSE(frame->IsMaximized());
    EXPECT_EQ(w.geometry(), bounds);
    // So does a double click on the caption.
    DoubleClickAsAPerson(bar->Title);
    EXPECT_EQ(w.geometry(), screen);
    DoubleClickAsAPerson(bar->Title);
    EXPECT_EQ(w.geometry(), bounds);

    // Roll-up leaves the caption; the second press gives back the height and
    // the board and panels as they were laid out.
    QCoreApplication::processEvents();
    const QRect board = w.spPaintPanel->geometry();
    ClickAsAPerson(bar->RollUpButton);
    EXPECT_TRUE(frame->IsRolledUp());
    EXPECT_EQ(w.height(), frame->RolledHeight());
    EXPECT_EQ(w.height(), 2 * frame->BorderWidth() + frame->CaptionHeight());
    EXPECT_FALSE(w.BoardForm->isVisible());
    EXPECT_FALSE(w.spSkinToolBar2->isVisible());
    EXPECT_TRUE(bar->isVisible());
    // The menu bar stays below the caption for the keys, but what shows is
    // the caption bar in its ring: the foot in the colour of the right side.
    const QImage rolled = w.grab().toImage();
    EXPECT_EQ(rolled.pixelColor(w.width() / 2, w.height() - 1), rolled.pixelColor(w.width() - 1, w.height() / 2));
    ClickAsAPerson(bar->RollUpButton);
    EXPECT_FALSE(frame->IsRolledUp());
    EXPECT_EQ(w.geometry(), bounds);
    EXPECT_TRUE(w.BoardForm->isVisible());
    EXPECT_TRUE(w.menuBar()->isVisible());
    EXPECT_TRUE(w.pnlGameInformations->isVisible());
    EXPECT_EQ(w.spPaintPanel->geometry(), board);

    ClickAsAPerson(bar->MinimizeButton);
    EXPECT_TRUE(w.windowState() & Qt::WindowMinimized);
    w.setWindowState(w.windowState() & ~Qt::WindowMinimized);

    // Close runs the normal end: the window closes, and going it writes its bounds.
    ClickAsAPerson(bar->CloseButton);
    EXPECT_TRUE(w.Closing);
    EXPECT_FALSE(w.isVisible());
    Window.reset();
    Close();
    EXPECT_EQ(Setting("FORM_LEFT") + "," + Setting("FORM_TOP") + "," + Setting("FORM_WIDTH") + "," +
                  Setting("FORM_HEIGHT") + "," + Setting("FORM_MAXIMIZED"),
              std::to_string(bounds.x()) + "," + std::to_string(bounds.y()) + "," + std::to_string(bounds.width()) +
                  "," + std::to_string(bounds.height()) + ",0");
}

TEST_F(WindowTest, MaximisedStateAndBoundsSurviveExitAndStart)
{
    Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET FORM_LEFT = 100, FORM_TOP = 50, FORM_WIDTH = 700, "
                              "FORM_HEIGHT = 650, FORM_MAXIMIZED = 0");
    TKelvarisForm& w = ShowWindow();
    ClickAsAPerson(w.spKelvarisSkin->CaptionBar->MaximizeButton);
    EndWindow();
    EXPECT_EQ(Setting("FORM_MAXIMIZED"), "1");
    const auto stored = [this] {
        return Setting("FORM_LEFT") + "," + Setting("FORM_TOP") + "," + Setting("FORM_WIDTH") + "," +
               Setting("FORM_HEIGHT");
    };
    EXPECT_EQ(stored(), "100,50,700,650");

    // The next start restores those bounds, then maximises to the screen;
    // restoring gives the stored bounds.
    TKelvarisForm& again = ShowWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_TRUE(again.spKelvarisSkin->IsMaximized());
    EXPECT_EQ(again.geometry(), again.screen()->geometry());
    ClickAsAPerson(again.spKelvarisSkin->CaptionBar->MaximizeButton);
    EXPECT_EQ(again.geometry(), QRect(100, 50, 700, 650));

    // Rolled up at exit, the window keeps its unrolled height for the next start.
    ClickAsAPerson(again.spKelvarisSkin->CaptionBar->RollUpButton);
    ASSERT_TRUE(again.spKelvarisSkin->IsRolledUp());
    EndWindow();
    EXPECT_EQ(Setting("FORM_MAXIMIZED"), "0");
    EXPECT_EQ(stored(), "100,50,700,650");
}

// The desktop's own maximise and full screen, as Qt reports them: the
// frame shows the window maximised, over the whole screen, and one restore
// of any way gives back the bounds from before, also where the desktop
// sized the window to its work area first (its new size, then its place).
TEST_F(WindowTest, DesktopsMaximiseAndFullScreenRestoreTheBoundsFromBefore)
{
    // Above the least height, on the 800 x 600 screen.
    Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET FORM_LEFT = 100, FORM_TOP = 30, FORM_WIDTH = 600, "
                              "FORM_HEIGHT = 560, FORM_MAXIMIZED = 0");
    TKelvarisForm& w = ShowWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    TSkinFrame* frame = w.spKelvarisSkin;
    TCaptionBar* bar = frame->CaptionBar;
    const QRect bounds(100, 30, 600, 560);
    const QRect screen = w.screen()->geometry(), area = w.screen()->availableGeometry();
    ASSERT_EQ(w.geometry(), bounds);
    const auto desktopMaximises = [&w, area] {
        DesktopPlaces(&w, area);
        w.setWindowState(Qt::WindowMaximized);
    };
    const auto desktopFillsTheScreen = [&w] { w.setWindowState(Qt::WindowFullScreen); };
    QAction* restoreItem = nullptr;
    for (QAction* a : frame->SystemMenu->actions())
        if (a->text() == "&Restore") restoreItem = a;
    ASSERT_NE(restoreItem, nullptr);
    const struct {
        const char* Way;
        std::function<void()> Out;
    } outs[] = {
        {"the restore button", [bar] { ClickAsAPerson(bar->MaximizeButton); }},
        {"a double click", [bar] { DoubleClickAsAPerson(bar->Title); }},
        {"the system menu", [restoreItem] { restoreItem->trigger(); }},
    };
    for (const auto& [in, into] : {std::pair<const char*, std::function<void()>>{"maximise", desktopMaximises},
                                   {"full screen", desktopFillsTheScreen}}) {
        for (const auto& out : outs) {
            SCOPED_TRACE(std::string("the desktop's ") + in + ", then " + out.Way);
            into();
            FrameAnswers();
            EXPECT_TRUE(frame->IsMaximized());
            EXPECT_TRUE(bar->MaximizeButton->Alternate());
            EXPECT_EQ(w.geometry(), screen);
            out.Out();
            EXPECT_FALSE(frame->IsMaximized());
            EXPECT_FALSE(w.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
            EXPECT_EQ(w.geometry(), bounds);
        }
    }
    // Closed while the desktop has it maximised: stored so, with the bounds from before.
    desktopMaximises();
    FrameAnswers();
    EndWindow();
    EXPECT_EQ(Setting("FORM_LEFT") + "," + Setting("FORM_TOP") + "," + Setting("FORM_WIDTH") + "," +
                  Setting("FORM_HEIGHT") + "," + Setting("FORM_MAXIMIZED"),
              "100,30,600,560,1");
}

// A window as large as the work area long before the desktop's maximise:
// those are its bounds, and a restore gives them back, not a smaller size
// it had at some time before (the size it was built with).
TEST_F(WindowTest, DesktopsMaximiseOfAWindowAsLargeAsTheWorkAreaRestoresThatSize)
{
    TKelvarisForm& w = ShowWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QRect area = w.screen()->availableGeometry();
    w.setGeometry(area);
    QTest::qWait(1200);
    w.setWindowState(Qt::WindowMaximized);
    FrameAnswers();
    ASSERT_TRUE(w.spKelvarisSkin->IsMaximized());
    ClickAsAPerson(w.spKelvarisSkin->CaptionBar->MaximizeButton);
    EXPECT_FALSE(w.spKelvarisSkin->IsMaximized());
    EXPECT_EQ(w.geometry(), area);
}

// After the desktop's own maximise, the desktop's own ways out, as its
// reports reach the window: its restore takes the maximise away and leaves
// the full screen the frame had added, its end of full screen leaves the
// maximise, or both go at once. Each gives back the bounds from before with
// no filling state left, and the frame shows the window normal.
TEST_F(WindowTest, DesktopsOwnRestoreAfterItsMaximiseGivesTheBoundsBack)
{
    Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET FORM_LEFT = 100, FORM_TOP = 30, FORM_WIDTH = 600, "
                              "FORM_HEIGHT = 560, FORM_MAXIMIZED = 0");
    TKelvarisForm& w = ShowWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    TSkinFrame* frame = w.spKelvarisSkin;
    QWindow* window = w.windowHandle();
    const QRect bounds(100, 30, 600, 560);
    const QRect screen = w.screen()->geometry(), area = w.screen()->availableGeometry();
    ASSERT_EQ(w.geometry(), bounds);
    constexpr Qt::WindowStates filling = Qt::WindowMaximized | Qt::WindowFullScreen;
    const struct {
        const char* Way;
        Qt::WindowStates Left;
    } outs[] = {
        {"its restore", Qt::WindowFullScreen},
        {"its end of full screen", Qt::WindowMaximized},
        {"both at once", Qt::WindowNoState},
    };
    for (const auto& out : outs) {
        SCOPED_TRACE(out.Way);
        DesktopPlaces(&w, area);
        w.setWindowState(Qt::WindowMaximized);
        FrameAnswers();
        ASSERT_TRUE(frame->IsMaximized());
        ASSERT_EQ(w.geometry(), screen);
        // The platform reports the change as the desktop's.
        window->setWindowStates(out.Left);
        FrameAnswers();
        EXPECT_FALSE(frame->IsMaximized());
        EXPECT_FALSE(frame->CaptionBar->MaximizeButton->Alternate());
        EXPECT_FALSE(w.windowState() & filling);
        EXPECT_FALSE(window->windowStates() & filling);
        EXPECT_EQ(w.geometry(), bounds);
    }
    // Nothing left over holds back the next maximise of either.
    ClickAsAPerson(frame->CaptionBar->MaximizeButton);
    EXPECT_TRUE(frame->IsMaximized());
    EXPECT_EQ(w.geometry(), screen);
    ClickAsAPerson(frame->CaptionBar->MaximizeButton);
    EXPECT_EQ(w.geometry(), bounds);
    w.setWindowState(Qt::WindowMaximized);
    QTest::qWait(20);
    EXPECT_TRUE(frame->IsMaximized());
    EXPECT_EQ(w.geometry(), screen);
}

// What a desktop does on its way into a filling state, as its reports
// reach the window: fluxbox's maximise stretches the window to the work
// area's height, then to its width, and metacity's full screen moves it to
// the screen's corner, each just before the state is reported. Those bounds
// are not the window's: every way back gives the bounds from before, and
// they stay the window's own for the next maximise.
TEST_F(WindowTest, DesktopsPassingBoundsOnItsWayIntoAFillingStateAreNotKept)
{
    Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET FORM_LEFT = 100, FORM_TOP = 30, FORM_WIDTH = 600, "
                              "FORM_HEIGHT = 560, FORM_MAXIMIZED = 0");
    TKelvarisForm& w = ShowWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    TSkinFrame* frame = w.spKelvarisSkin;
    QWindow* window = w.windowHandle();
    const QRect bounds(100, 30, 600, 560);
    const QRect screen = w.screen()->geometry(), area = w.screen()->availableGeometry();
    ASSERT_EQ(w.geometry(), bounds);
    constexpr Qt::WindowStates filling = Qt::WindowMaximized | Qt::WindowFullScreen;
    const auto fluxboxMaximises = [&w, window, area] {
        DesktopPlaces(&w, QRect(100, area.top(), 600, area.height()));
        DesktopPlaces(&w, area);
        window->setWindowStates(Qt::WindowMaximized);
    };
    const auto metacityFillsTheScreen = [&w, window] {
        DesktopPlaces(&w, QRect(0, 0, 600, 560));
        window->setWindowStates(Qt::WindowFullScreen);
    };
    const struct {
        const char* Way;
        std::function<void()> In, Out;
    } ways[] = {
        {"fluxbox's maximise, then its restore", fluxboxMaximises,
         [window] { window->setWindowStates(Qt::WindowFullScreen); }},
        {"fluxbox's maximise, then the restore button", fluxboxMaximises,
         [frame] { ClickAsAPerson(frame->CaptionBar->MaximizeButton); }},
        {"metacity's full screen, then its end", metacityFillsTheScreen,
         [window] { window->setWindowStates(Qt::WindowNoState); }},
        {"metacity's full screen, then the restore button", metacityFillsTheScreen,
         [frame] { ClickAsAPerson(frame->CaptionBar->MaximizeButton); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Way);
        way.In();
        FrameAnswers();
        ASSERT_TRUE(frame->IsMaximized());
        ASSERT_EQ(w.geometry(), screen);
        way.Out();
        FrameAnswers();
        EXPECT_FALSE(frame->IsMaximized());
        EXPECT_FALSE(w.windowState() & filling);
        EXPECT_EQ(w.geometry(), bounds);
        // Still the window's own bounds: the frame's maximise gives them back too.
        ClickAsAPerson(frame->CaptionBar->MaximizeButton);
        ASSERT_EQ(w.geometry(), screen);
        ClickAsAPerson(frame->CaptionBar->MaximizeButton);
        EXPECT_EQ(w.geometry(), bounds);
    }
    EndWindow();
    EXPECT_EQ(Setting("FORM_LEFT") + "," + Setting("FORM_TOP") + "," + Setting("FORM_WIDTH") + "," +
                  Setting("FORM_HEIGHT") + "," + Setting("FORM_MAXIMIZED"),
              "100,30,600,560,0");
}

// Rolled up, the window's shortcuts and its menus' keys still work: the
// actions live in the menu bar, which a rolled-up window keeps.
TEST_F(WindowTest, ShortcutsWorkWhileRolledUp)
{
    TKelvarisForm& w = ShowWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ClickAsAPerson(w.spKelvarisSkin->CaptionBar->RollUpButton);
    ASSERT_TRUE(w.spKelvarisSkin->IsRolledUp());
    ASSERT_EQ(w.MainGame->BoardSize, 8);
    // Ctrl+F10: the 10x10 board.
    QTest::keyClick(w.windowHandle(), Qt::Key_F10, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&w] { return w.MainGame && w.MainGame->BoardSize == 10; }, 5000));
    // Alt+G: the Game menu opens.
    QTest::keyClick(w.windowHandle(), Qt::Key_G, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&w] { return w.menu_Game->isVisible(); }, 2000));
    w.menu_Game->hide();
    // Still rolled up, and down again as it was.
    EXPECT_TRUE(w.spKelvarisSkin->IsRolledUp());
    EXPECT_EQ(w.height(), w.spKelvarisSkin->RolledHeight());
}

// Rolled up, the menus open at the window's foot, where the caption bar ends,
// and not below the menu bar hidden there; or above the window where there is
// no room below it. Unrolled, they open below the menu bar again.
TEST_F(WindowTest, RolledUpWindowOpensItsMenusAtItsFoot)
{
    TKelvarisForm& w = ShowWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    TSkinFrame* frame = w.spKelvarisSkin;
    const QRect screen = w.screen()->geometry();
    QMenu* menu = w.menu_Game;
    const auto open = [&w, menu] {
        QTest::keyClick(w.windowHandle(), Qt::Key_G, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
        const QRect shown = menu->geometry();
        menu->hide();
        return shown;
    };
    const QRect unrolled = open();
    const QPoint below = w.menuBar()->mapToGlobal(w.menuBar()->actionGeometry(menu->menuAction()).bottomLeft());
    EXPECT_EQ(unrolled.top(), below.y() + 1);

    ClickAsAPerson(frame->CaptionBar->RollUpButton);
    ASSERT_TRUE(frame->IsRolledUp());
    const struct {
        const char* Case;
        int Top; // of the rolled window
        bool Above;
    } cases[] = {
        {"room below", 40, false},
        {"at the screen's foot", screen.bottom() + 1 - frame->RolledHeight(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        w.move(w.x(), c.Top);
        const QRect window = w.frameGeometry();
        const QRect shown = open();
        EXPECT_EQ(shown.left(), unrolled.left());
        if (c.Above) {
            EXPECT_EQ(shown.bottom(), window.top() - 1);
        } else {
            EXPECT_EQ(shown.top(), window.bottom() + 1);
        }
    }
    w.move(w.x(), 40);
    ClickAsAPerson(frame->CaptionBar->RollUpButton);
    ASSERT_FALSE(frame->IsRolledUp());
    EXPECT_EQ(open().top(),
              w.menuBar()->mapToGlobal(w.menuBar()->actionGeometry(menu->menuAction()).bottomLeft()).y() + 1);
}

// A maximised window rolls up to a bar across its screen's top and rolls
// down maximised again; closed rolled up so, it is stored maximised.
TEST_F(WindowTest, MaximisedWindowRollsDownMaximised)
{
    Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET FORM_LEFT = 100, FORM_TOP = 50, FORM_WIDTH = 700, "
                              "FORM_HEIGHT = 650, FORM_MAXIMIZED = 0");
    TKelvarisForm& w = ShowWindow();
    TSkinFrame* frame = w.spKelvarisSkin;
    const QRect screen = w.screen()->geometry();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ClickAsAPerson(frame->CaptionBar->MaximizeButton);
        ASSERT_EQ(w.geometry(), screen);
        ClickAsAPerson(frame->CaptionBar->RollUpButton);
        EXPECT_TRUE(frame->IsRolledUp());
        EXPECT_TRUE(frame->IsMaximized());
        EXPECT_FALSE(w.windowState() & Qt::WindowFullScreen);
        QTest::qWait(50); // a late answer of the platform changes nothing
        EXPECT_EQ(w.geometry(), QRect(screen.topLeft(), QSize(screen.width(), frame->RolledHeight())));
        if (round == 0) {
            ClickAsAPerson(frame->CaptionBar->RollUpButton);
            EXPECT_FALSE(frame->IsRolledUp());
            EXPECT_TRUE(frame->IsMaximized());
            EXPECT_TRUE(w.windowState() & Qt::WindowFullScreen);
            EXPECT_EQ(w.geometry(), screen);
            EXPECT_TRUE(w.BoardForm->isVisible());
            // Restored, it has its bounds from before the maximise.
            ClickAsAPerson(frame->CaptionBar->MaximizeButton);
            EXPECT_EQ(w.geometry(), QRect(100, 50, 700, 650));
        }
    }
    EndWindow();
    EXPECT_EQ(Setting("FORM_MAXIMIZED"), "1");
    EXPECT_EQ(Setting("FORM_LEFT") + "," + Setting("FORM_TOP") + "," + Setting("FORM_WIDTH") + "," +
                  Setting("FORM_HEIGHT"),
              "100,50,700,650");
}

TEST_F(WindowTest, CaptionDragMovesAndSnapsEdgeDragResizes)
{
    // Above the least height, and sized below to the foot of the 800 x 600 screen.
    Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET FORM_LEFT = 60, FORM_TOP = 40, FORM_WIDTH = 600, "
                              "FORM_HEIGHT = 560, FORM_MAXIMIZED = 0");
    TKelvarisForm& w = ShowWindow();
    TSkinFrame* frame = w.spKelvarisSkin;
    // The offscreen platform moves no window itself, as a bare X server.
    DragAsAPerson(&w, OnTheCaption(*frame), QPoint(37, 21));
    EXPECT_EQ(w.geometry(), QRect(97, 61, 600, 560));

    // Within 4 pixels of the available area's left and top edges it lands on them.
    const QRect area = w.screen()->availableGeometry();
    DragAsAPerson(&w, OnTheCaption(*frame), QPoint(area.left() + 3 - 97, area.top() + 4 - 61));
    EXPECT_EQ(w.pos(), area.topLeft());
    // 5 pixels away it stays where it was dropped.
    DragAsAPerson(&w, OnTheCaption(*frame), QPoint(5, 5));
    EXPECT_EQ(w.pos(), area.topLeft() + QPoint(5, 5));

    // The bottom right corner sizes the window; the left edge moves and sizes it.
    const QRect before = w.geometry();
    DragAsAPerson(&w, QPoint(w.width() - 2, w.height() - 2), QPoint(60, 40));
    EXPECT_EQ(w.geometry(), before.adjusted(0, 0, 60, 40));
    DragAsAPerson(&w, QPoint(1, w.height() / 2), QPoint(30, 99));
    EXPECT_EQ(w.geometry(), before.adjusted(30, 0, 60, 40));
    // A click on the caption is no drag.
    const QRect still = w.geometry();
    ClickAsAPerson(frame->CaptionBar->Title);
    EXPECT_EQ(w.geometry(), still);
    // A maximised window stays put.
    frame->Maximize();
    DragAsAPerson(&w, OnTheCaption(*frame), QPoint(40, 40));
    EXPECT_EQ(w.geometry(), w.screen()->geometry());
}

TEST_F(WindowTest, KeyboardOpensTheSystemMenuAndCloses)
{
    TKelvarisForm& w = ShowWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QMenu* menu = w.spKelvarisSkin->SystemMenu;
    ASSERT_NE(menu, nullptr);
    // After a dialog the keys reach the window again.
    QTimer::singleShot(0, [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* about = qobject_cast<TFrmAboutForm*>(top)) about->spSkinButton1->click();
    });
    w.AboutKelvaris1->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&w] { return w.isActiveWindow(); }, 2000));
    QTest::keyClick(w.windowHandle(), Qt::Key_Space, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
    // It opens below the program picture.
    const QPoint below = w.spKelvarisSkin->CaptionBar->mapToGlobal(
        QPoint(w.spKelvarisSkin->CaptionBar->SystemButton->x(), w.spKelvarisSkin->CaptionBar->height()));
    EXPECT_EQ(menu->pos(), below);
    QStringList items;
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->isVisible()) items << a->text();
    EXPECT_EQ(items, QStringList({"&Restore", "Mi&nimize", "Ma&ximize", "Roll &up", "&Close"}));
    menu->hide();
    QTest::keyClick(w.windowHandle(), Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(w.Closing);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(WindowTest, MenusFadeInToAlpha230)
{
    TKelvarisForm& w = ShowWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QPoint at = w.mapToGlobal(QPoint(40, 60));
    for (QMenu* menu : {w.menu_Game, w.Settings1, w.Actions1, w.Help1, w.popupEngine, w.popupSkins,
                        w.spKelvarisSkin->SystemMenu, w.mnuSearchOptions}) {
        SCOPED_TRACE(menu->objectName().toStdString());
        for (int showing = 0; showing < 2; ++showing) {
            menu->popup(at);
            EXPECT_TRUE(QTest::qWaitFor([menu] { return qAbs(menu->windowOpacity() - MenuOpacity) < 1e-3; }, 2000));
            menu->hide();
        }
    }
}

TEST_F(WindowTest, DialogsStandInTheirOwnFrames)
{
    // Off the middle of the (800 x 600) screen, so that a dialog centred on
    // the screen shows.
    Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET FORM_LEFT = 70, FORM_TOP = 30, FORM_WIDTH = 700, "
                              "FORM_HEIGHT = 560, FORM_MAXIMIZED = 0");
    TKelvarisForm& w = ShowWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    enum TClose { NoClose, Closes, StaysToTheEnd };
    const struct {
        const char* Case;
        std::function<QWidget*()> Make;
        TClose Close;
        QSize Client; // empty where the form takes the size of its contents
    } cases[] = {
        {"message", [&w] { return new TKelvarisMessage(&w); }, NoClose, QSize(454, 207)},
        // The test's own: not the one the main window frees when activated.
        {"splash",
         [] {
             auto* splash = new TSplashScreen;
             SplashScreen = nullptr;
             return splash;
         },
         NoClose, QSize(287, 246)},
        {"about", [&w] { return new TFrmAboutForm(&w); }, NoClose, QSize()},
        {"set-up board", [&w] { return new TFrmSetupBoard(&w); }, NoClose, QSize(594, 412)},
        // Its close button is a Cancel; the end of the learning frees it.
        {"book learning", [&w] { return new TFrmBookLearning(&w); }, StaysToTheEnd, QSize()},
        {"improve book", [&w] { return new TFrmImproveBook(&w); }, Closes, QSize()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        std::unique_ptr<QWidget> form(c.Make());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // Centred on the main window; the splash, which has no owner, on the
        // screen's work area.
        const QRect around = form->parentWidget() ? w.frameGeometry() : w.screen()->availableGeometry();
        const QPoint off = form->frameGeometry().center() - around.center();
        EXPECT_LE(std::abs(off.x()), 1) << off.x() << "," << off.y();
        EXPECT_LE(std::abs(off.y()), 1) << off.x() << "," << off.y();
        TSkinFrame* frame = TSkinFrame::Of(form.get());
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(frame->CaptionBar->Title->text(), form->windowTitle());
        EXPECT_TRUE(frame->CaptionBar->SystemButton->isVisible()); // the program picture
        EXPECT_FALSE(frame->SystemMenu);
        EXPECT_EQ(frame->CaptionBar->MinimizeButton, nullptr);
        EXPECT_EQ(frame->CaptionBar->MaximizeButton, nullptr);
        EXPECT_EQ(frame->CaptionBar->RollUpButton, nullptr);
        EXPECT_EQ(frame->CaptionBar->CloseButton != nullptr, c.Close != NoClose);
        if (c.Client.isValid()) {
            EXPECT_EQ(form->contentsRect().size(), c.Client);
        }
        // No edge or corner resizes it; the caption moves it.
        const QRect before = form->geometry();
        DragAsAPerson(form.get(), QPoint(form->width() - 2, form->height() - 2), QPoint(50, 40));
        DragAsAPerson(form.get(), QPoint(1, form->height() / 2), QPoint(-30, 0));
        EXPECT_EQ(form->geometry(), before);
        DragAsAPerson(form.get(), OnTheCaption(*frame), QPoint(25, 15));
        EXPECT_EQ(form->geometry(), before.translated(25, 15));
        if (c.Close != NoClose) {
            ClickAsAPerson(frame->CaptionBar->CloseButton);
            EXPECT_EQ(form->isVisible(), c.Close == StaysToTheEnd);
        }
    }
}

// The desktop's task bar and window switcher show the main window and every
// dialog with the picture of their caption bars, at every size it asks for.
TEST_F(WindowTest, EveryWindowHasTheCaptionsPictureAsItsIcon)
{
    TKelvarisForm& w = ShowWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    std::vector<std::unique_ptr<QWidget>> dialogs;
    dialogs.emplace_back(new TKelvarisMessage(&w));
    dialogs.emplace_back(new TFrmAboutForm(&w));
    dialogs.emplace_back(new TFrmSetupBoard(&w));
    dialogs.emplace_back(new TFrmImproveBook(&w));
    std::vector<QWidget*> forms{&w};
    for (const auto& d : dialogs) forms.push_back(d.get());
    for (QWidget* form : forms) {
        SCOPED_TRACE(form->metaObject()->className());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        // What the platform hands the desktop.
        const QIcon icon = form->windowHandle()->icon();
        ASSERT_FALSE(icon.isNull());
        EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32)));
        // Every size a caption bar shows it at, and the desktop's.
        for (int side : {12, 16, 20, 22, 24, 32, 48, 128}) {
            SCOPED_TRACE(side);
            EXPECT_EQ(icon.pixmap(side).toImage(), ProgramPicture(side, side).toImage());
        }
    }
}

TEST_F(WindowTest, SkinChangeReachesEveryOpenFrameAtOnce)
{
    if (!KELVARIS_SHIPS_SKINS) GTEST_SKIP() << "this build has no skins";
    TKelvarisForm& w = ShowWindow();
    TFrmAboutForm about(&w);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    for (QAction* skin : w.popupSkins->actions()) {
        SCOPED_TRACE(skin->text().toStdString());
        skin->trigger();
        const QString sheet = Gm->ProgramStyleSheet();
        const int border = SheetNumber(sheet, "borderWidth"), caption = SheetNumber(sheet, "captionHeight");
        ASSERT_GT(border, 0);
        ASSERT_GT(caption, 0);
        for (QWidget* form : {static_cast<QWidget*>(&w), static_cast<QWidget*>(&about)}) {
            TSkinFrame* frame = TSkinFrame::Of(form);
            EXPECT_EQ(frame->BorderWidth(), border);
            EXPECT_EQ(frame->CaptionHeight(), caption);
            EXPECT_EQ(form->contentsMargins(), QMargins(border, border + caption, border, border));
            EXPECT_EQ(frame->CaptionBar->geometry(), QRect(border, border, form->width() - 2 * border, caption));
            // The border is drawn in the skin's colour.
            const QImage drawn = form->grab().toImage();
            EXPECT_EQ(drawn.pixelColor(1, form->height() / 2), SheetBorderLight(sheet));
        }
    }
}
