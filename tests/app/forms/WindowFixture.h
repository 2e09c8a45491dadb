// A main window on copies of the built databases in a temporary data folder
// that links the built evaluation folders, on a 1600 x 900 desktop.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BoardForm_U.h"
#include "BoardGeometry.h"
#include "GameInfo.h"
#include "GlobalModule_U.h"
#include "KelvarisApplication.h"
#include "KelvarisMessage_U.h"
#include "MainData_U.h"
#include "MainForm.h"
#include "OthelloEngine.h"
#include "Platform.h"
#include "TestData.h"

namespace kelvaris::test {

inline const char* const EvaluationFolders[] = {"Morvik", "Talsen", "Bot10x10", "Bot8x8Oct"};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* folder : EvaluationFolders)
            ASSERT_TRUE(QFile::link(QDir(BuiltDataDir()).filePath(folder), Data.File(folder))) << folder;
        ASSERT_TRUE(QDir(Data.Path()).mkdir("books"));
        // Small tables keep the windows quick to build.
        Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET HASH_ID = 1");
        TKelvarisForm::ScreenLayout = [] { return TScreenLayout{{0, 0, 1600, 900}, {{0, 0, 1600, 900}}}; };
    }

    void TearDown() override
    {
        Window.reset();
        Close();
        qApp->setStyleSheet(QString());
    }

    // Opens the data modules on the copies.
    void Open()
    {
        Md = std::make_unique<TMainData>();
        Gm = std::make_unique<TGlobalModule>(*Md);
    }
    void Close()
    {
        Gm.reset();
        Md.reset();
    }

    // A new window, shown and built (its first show builds the engines).
    TKelvarisForm& ShowWindow()
    {
        if (!Md) Open();
        Window = std::make_unique<TKelvarisForm>();
        Window->show();
        QCoreApplication::processEvents();
        return *Window;
    }

    // Ends the window as the program does (its state written) and the data
    // modules with it.
    void EndWindow()
    {
        Window->close();
        Window.reset();
        Close();
    }

    std::string Setting(const std::string& column) const
    {
        return Data.Value("Kelvaris.qdb", "SELECT " + column + " FROM USER_OPTIONS");
    }

    TDataDir Data;
    std::unique_ptr<TMainData> Md;
    std::unique_ptr<TGlobalModule> Gm;
    std::unique_ptr<TKelvarisForm> Window;
};

// A window test whose engines pump Qt's events as the program's do, so that
// commands and timers run inside searches and loads.
class PumpingWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        SetMessagePump([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        SetMessagePump(nullptr);
    }
};

// The legal moves of the game's position, in the engine's order.
inline std::vector<int> LegalMoves(TGameInfo& g)
{
    TMoveList list;
    g.Engine->GenerateMovesHashed(list);
    std::vector<int> moves;
    for (TMoveRecord* r = list.First(); r; r = r->Next) moves.push_back(r->Square);
    return moves;
}

// The first of them; 0 when the side to move must pass.
inline int FirstLegalMove(TGameInfo& g)
{
    const std::vector<int> moves = LegalMoves(g);
    return moves.empty() ? 0 : moves.front();
}

// A left click on a square of the window's board view.
inline void ClickSquare(TKelvarisForm& w, int square)
{
    int x = 0, y = 0;
    w.MainGame->SquareToXY(square, x, y);
    const QSize view = w.BoardForm->ViewSize();
    const TBoardGeometry g(view.width(), view.height(), w.BoardForm->BoardSize);
    QTest::mouseClick(w.BoardForm, Qt::LeftButton, Qt::NoModifier, QPoint(g.CentreX(x), g.CentreY(y)));
}

// A left click on a shown widget through the window system, so that it
// reaches the application's own event handling as a person's click does.
inline void ClickAsAPerson(QWidget* widget)
{
    QWidget* window = widget->window();
    if (!window->isVisible()) window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QPoint at = widget->mapTo(window, widget->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

// Runs action with the program's exception handler on; every message window
// that opens meanwhile is answered with OK and its text collected.
inline QStringList CollectMessages(const std::function<void()>& action)
{
    QStringList texts;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&texts] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* m = qobject_cast<TKelvarisMessage*>(w);
            if (m && m->isVisible()) {
                texts << m->spMessage->text();
                m->OkButton->click();
            }
        }
    });
    answer.start();
    TKelvarisApplication::ShowsExceptions = true;
    try {
        action();
    } catch (...) {
        TKelvarisApplication::ShowsExceptions = false;
        throw;
    }
    TKelvarisApplication::ShowsExceptions = false;
    return texts;
}

// Notes whether a message window opens while window is not yet on the
// screen with its engines built: what the start has to say waits for both.
class TEarlyMessageWatch {
public:
    explicit TEarlyMessageWatch(const std::unique_ptr<TKelvarisForm>& window)
    {
        Timer.setInterval(1);
        QObject::connect(&Timer, &QTimer::timeout, [this, &window] {
            for (QWidget* m : QApplication::topLevelWidgets())
                if (qobject_cast<TKelvarisMessage*>(m) && m->isVisible() &&
                    (!window || !window->isVisible() || !window->MainGame || window->LockCount > 0))
                    Opened = true;
        });
        Timer.start();
    }
    bool Opened = false;

private:
    QTimer Timer;
};

} // namespace kelvaris::test
