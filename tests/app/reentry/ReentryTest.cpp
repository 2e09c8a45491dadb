// Commands that arrive while the window's own work pumps events: the
// evaluation load of a game kind, the flip animation of a move, and the pause
// between two steps of self play. A command run inside must not touch what
// that work is about to free or to play on, nor start the analysis worker on
// it. These run under every sanitizer, the thread sanitizer included.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "AnalysisRunner.h"
#include "BoardForm_U.h"
#include "BoardGeometry.h"
#include "EventPump.h"
#include "GameInfo.h"
#include "OthelloEngine.h"
#include "Platform.h"
#include "ThreadedEngine.h"
#include "WindowFixture.h"

using namespace kelvaris;
using kelvaris::test::ClickSquare;
using kelvaris::test::LegalMoves;
using kelvaris::test::PumpUntil;
using kelvaris::test::PumpingWindowTest;

namespace {

QAction* OtherSkin(TKelvarisForm& w)
{
    for (QAction* a : w.popupSkins->actions())
        if (!a->isSeparator() && !a->isChecked()) return a;
    return nullptr;
}

// Closes every dialog that opens, modal or not, and keeps its class name:
// none should open while the window is busy.
class TDialogCloser {
public:
    TDialogCloser()
    {
        Timer.setInterval(5);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<QDialog*>(top);
                if (!d || !d->isVisible()) continue;
                Opened.push_back(d->metaObject()->className());
                d->reject();
            }
        });
        Timer.start();
    }
    std::vector<std::string> Opened;

private:
    QTimer Timer;
};

struct TCommand {
    const char* Name;
    std::function<void(TKelvarisForm&)> Fire;
};

// Every command a person can reach while the window works, through its menu
// item or shortcut, and the handlers of the locked ones called directly.
std::vector<TCommand> Commands()
{
    return {
        {"plays black", [](TKelvarisForm& w) { w.action_KelvarisPlaysBlack->trigger(); }},
        {"plays white", [](TKelvarisForm& w) { w.action_KelvarisPlaysWhite->trigger(); }},
        {"observes", [](TKelvarisForm& w) { w.action_KelvarisObserves->trigger(); }},
        {"self play", [](TKelvarisForm& w) { w.action_KelvarisSelfPlay->trigger(); }},
        {"set-up", [](TKelvarisForm& w) { w.action_SetupBoard->trigger(); }},
        {"analyse mode off", [](TKelvarisForm& w) { w.mnuAnalyseMode->trigger(); }},
        {"analyse mode off and on",
         [](TKelvarisForm& w) {
             w.mnuAnalyseMode->trigger();
             w.mnuAnalyseMode->trigger();
         }},
        {"add games in book", [](TKelvarisForm& w) { w.AddGamesinBook1->trigger(); }},
        {"board click",
         [](TKelvarisForm& w) {
             if (w.BoardForm->Game) ClickSquare(w, LegalMoves(*w.BoardForm->Game).front());
         }},
        {"search level", [](TKelvarisForm& w) { w.SearchLevelGroup->actions().at(1)->trigger(); }},
        {"take back", [](TKelvarisForm& w) {
             w.action_TakeBackMove->trigger();
             w.action_TakeBackMoveExecute();
         }},
        {"change player", [](TKelvarisForm& w) {
             w.action_ChangePlayer->trigger();
             w.action_ChangePlayerExecute();
         }},
        {"game kind", [](TKelvarisForm& w) {
             w.action_Octagon->trigger();
             w.action_OctagonExecute();
         }},
        {"skin", [](TKelvarisForm& w) {
             if (QAction* other = OtherSkin(w)) {
                 other->trigger();
                 w.OnSkinClick(other);
             }
         }},
    };
}

// What the old engines and games hold while they are still there.
struct TSnapshot {
    const TGameInfo* Game = nullptr;
    const TOthelloEngine* Engine = nullptr;
    int Moves = 0;
    TBoard Board{};
    int Side = 0;

    static TSnapshot Of(const TKelvarisForm& w)
    {
        return {w.MainGame.get(), w.MainEngine.get(), w.MainGame->MoveCount, w.MainEngine->Board,
                w.MainEngine->SideToMove};
    }
    bool operator==(const TSnapshot&) const = default;
};

bool WorkerRuns(const TKelvarisForm& w) { return w.AnalysisRunner && w.AnalysisRunner->IsRunning(); }

// The worker analyses the window's own analysis game, not one freed before.
bool WorkerOnTheCurrentGame(const TKelvarisForm& w)
{
    return WorkerRuns(w) && &w.AnalysisRunner->Thread()->Game() == w.AnalysisGame.get();
}

} // namespace

class ReentryTest : public PumpingWindowTest {
protected:
    void Settings(int analyse, int startAsBlack, int animation)
    {
        Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET ENGINE_ID = 2, SEARCH_ID = 1, ANALYSE_MODE = " +
                                      std::to_string(analyse) + ", START_AS_BLACK = " + std::to_string(startAsBlack) +
                                      ", ANIMATION = " + std::to_string(animation) + ", BOOK_RANDOMNESS_ID = 1");
    }
    std::string BookOf(int engineId, int searchId) const
    {
        return Data.Value("Kelvaris.qdb", "SELECT BOOK_NAME FROM ENGINE_BOOKS WHERE ENGINE_ID = " +
                                              std::to_string(engineId) +
                                              " AND SEARCH_ID = " + std::to_string(searchId));
    }
};

// Analyse mode on and the computer observing, as a person met it: each
// command is fired from the load gauge while a new game kind's evaluation
// loads. The build then completes whole, and the analysis runs on the new
// game only once the build is done.
TEST_F(ReentryTest, CommandsDuringAnEngineBuildTouchNothingItFrees)
{
    Settings(1, 2, 0);
    TKelvarisForm& w = ShowWindow();
    ASSERT_TRUE(PumpUntil([&] { return WorkerRuns(w); }, 5000));
    const struct {
        QAction* Action;
        const char* Name;
        int EngineId;
    } kinds[] = {{w.action_10x10, "BRENK_10x10", 3}, {w.action_Morvik8x8, "MORVIK", 2}};
    int round = 0;
    for (const TCommand& command : Commands()) {
        SCOPED_TRACE(command.Name);
        const auto& kind = kinds[round++ % 2];
        const TSnapshot before = TSnapshot::Of(w);
        bool fired = false, workerDuring = false, changedDuring = false;
        const auto connection = QObject::connect(w.loadProgressBar, &QProgressBar::valueChanged, [&](int) {
            if (fired) return;
            fired = true;
            command.Fire(w);
            workerDuring = WorkerRuns(w);
            changedDuring = !(TSnapshot::Of(w) == before);
        });
        TDialogCloser dialogs;
        kind.Action->trigger();
        QObject::disconnect(connection);

        ASSERT_TRUE(fired) << "no load step";
        EXPECT_FALSE(workerDuring) << "the worker runs on the engines the build frees";
        EXPECT_FALSE(changedDuring) << "the old game or engine was played on";
        EXPECT_TRUE(dialogs.Opened.empty()) << dialogs.Opened.front();
        // The build is whole: the new kind everywhere, a fresh game, its book.
        EXPECT_EQ(w.EngineName.toStdString(), kind.Name);
        EXPECT_EQ(Setting("ENGINE_ID"), std::to_string(kind.EngineId));
        EXPECT_TRUE(kind.Action->isChecked());
        EXPECT_EQ(w.BoardForm->Game, w.MainGame.get());
        EXPECT_EQ(w.MainGame->MoveCount, 0);
        EXPECT_EQ(w.BookName.toStdString(), BookOf(kind.EngineId, std::stoi(Setting("SEARCH_ID"))));
        EXPECT_EQ(w.LockCount, 0);
        EXPECT_TRUE(w.action_TakeBackMove->isEnabled());
        // The analysis follows the mode as it stands after the command.
        EXPECT_EQ(w.AnalyseMode, Setting("ANALYSE_MODE") == "1");
        if (w.AnalyseMode) {
            EXPECT_TRUE(WorkerOnTheCurrentGame(w));
        } else {
            EXPECT_FALSE(WorkerRuns(w));
            w.mnuAnalyseMode->trigger();
            ASSERT_TRUE(WorkerOnTheCurrentGame(w));
        }
    }
}

// A move waits for its flip animation before it is played. A command fired
// meanwhile must not play another move, another game or another position
// first: the clicked move is the one played, on the position it was clicked on.
TEST_F(ReentryTest, CommandsDuringTheFlipAnimationPlayNothingFirst)
{
    Settings(1, 0, 1); // the human black, the computer white
    TKelvarisForm& w = ShowWindow();
    if (w.BoardForm->FrameCount() == 0) GTEST_SKIP() << "the skin has no flip animation";
    for (const TCommand& command : Commands()) {
        SCOPED_TRACE(command.Name);
        w.NewGame();
        w.RefreshBoard();
        w.ComputerColor = -1;
        const TSnapshot before = TSnapshot::Of(w);
        const int clicked = LegalMoves(*w.MainGame).front();
        bool fired = false, workerDuring = false, changedDuring = false;
        QTimer during;
        during.setInterval(1);
        QObject::connect(&during, &QTimer::timeout, [&] {
            if (fired || !w.BoardForm->Animating) return;
            fired = true;
            command.Fire(w);
            workerDuring = WorkerRuns(w);
            changedDuring = !(TSnapshot::Of(w) == before);
        });
        during.start();
        TDialogCloser dialogs;
        ClickSquare(w, clicked);
        during.stop();

        ASSERT_TRUE(fired) << "no animation step";
        EXPECT_FALSE(workerDuring) << "the worker analyses a position about to change";
        EXPECT_FALSE(changedDuring) << "something was played before the clicked move";
        EXPECT_TRUE(dialogs.Opened.empty()) << dialogs.Opened.front();
        ASSERT_GE(w.MainGame->MoveCount, 1);
        EXPECT_EQ(w.MainGame->Move(1).Square, clicked);
        EXPECT_EQ(w.MainGame->Move(1).Side, Black);
        EXPECT_LE(w.MainGame->MoveCount, 2);
        EXPECT_EQ(w.EngineName, "MORVIK");
        EXPECT_EQ(w.LockCount, 0);
        if (!w.AnalyseMode) w.mnuAnalyseMode->trigger();
    }
}

// Self play lets events in between its steps, where a game kind may be
// chosen. A worker started there (analyse mode switched off and on while
// the computer only watches) is stopped before the build frees its engine,
// though self play holds analyse mode off meanwhile.
TEST_F(ReentryTest, WorkerStartedInsideSelfPlayIsStoppedBeforeABuild)
{
    Settings(1, 2, 0);
    TKelvarisForm& w = ShowWindow();
    bool workerBefore = false, built = false, outlived = false;
    quint64 run = 0;
    int step = 0;
    QTimer inside;
    inside.setInterval(20);
    QObject::connect(&inside, &QTimer::timeout, [&] {
        if (!w.SelfPlaying) return;
        switch (step++) {
        case 0:
            w.mnuAnalyseMode->trigger(); // off
            w.mnuAnalyseMode->trigger(); // on: the worker starts for the human to move
            workerBefore = WorkerRuns(w);
            if (workerBefore) run = w.AnalysisRunner->Thread()->RunId();
            break;
        case 1:
            w.action_10x10->trigger();
            built = w.EngineName == "BRENK_10x10";
            outlived = WorkerRuns(w) && w.AnalysisRunner->Thread()->RunId() == run;
            break;
        default:
            w.close();
        }
    });
    inside.start();
    w.action_KelvarisSelfPlay->trigger();
    inside.stop();
    EXPECT_TRUE(workerBefore);
    EXPECT_TRUE(built);
    EXPECT_FALSE(outlived) << "the worker outlived its engine";
}
