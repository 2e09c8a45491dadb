// The play loop driven through the real window: clicks on the board view,
// the computer's replies, game over with the result and the learned book,
// player modes, take-back, set-up, self play, analysis, force and close,
// improve book, and commands that arrive while the engine is busy.
#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QApplication>
#include <QButtonGroup>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>
#include <set>
#include <vector>

#include "AnalysisRunner.h"
#include "BoardForm_U.h"
#include "BoardGeometry.h"
#include "EventPump.h"
#include "Book.h"
#include "FrmImproveBook_U.h"
#include "FrmSetupBoard_U.h"
#include "GameInfo.h"
#include "OthelloEngine.h"
#include "Platform.h"
#include "WindowFixture.h"

using namespace kelvaris;
using kelvaris::test::ClickSquare;
using kelvaris::test::CollectMessages;
using kelvaris::test::LegalMoves;
using kelvaris::test::PumpUntil;
using kelvaris::test::PumpingWindowTest;

namespace {

double ProcessCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Answers the next modal dialog of type D once it shows.
template <class D> void AnswerDialog(const std::function<void(D&)>& answer)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget()); d && d->isVisible()) {
            timer->stop();
            timer->deleteLater();
            answer(*d);
        }
    });
    timer->start();
}

struct TKind {
    int EngineId;
    const char* Name;
};
const TKind Kinds[] = {{2, "Morvik"}, {1, "Talsen"}, {3, "10x10"}, {4, "Octagon"}};

} // namespace

class PlayLoopTest : public PumpingWindowTest {
protected:
    // Level 1 (depth 1, exact from 6 empties), no animation, no analysis,
    // the computer white, the book used, no randomness.
    void Settings(int engineId = 2, int searchId = 1, int analyse = 0, int startAsBlack = 0, int animation = 0)
    {
        Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET ENGINE_ID = " + std::to_string(engineId) +
                                      ", SEARCH_ID = " + std::to_string(searchId) +
                                      ", ANALYSE_MODE = " + std::to_string(analyse) +
                                      ", START_AS_BLACK = " + std::to_string(startAsBlack) +
                                      ", ANIMATION = " + std::to_string(animation) + ", BOOK_RANDOMNESS_ID = 1");
    }
    std::string BookFile(TKelvarisForm& w) const
    {
        return Data.File("books/" + w.BookName + "/" + w.BookName + ".boo").toStdString();
    }
};

// A whole game against the computer on every game kind: the human clicks
// legal squares (and any square to pass), the computer answers, the result
// is shown, the game is learned into the book and a new game starts.
TEST_F(PlayLoopTest, WholeGameAgainstTheComputerOnEveryGameKind)
{
    for (const TKind& kind : Kinds) {
        SCOPED_TRACE(kind.Name);
        Settings(kind.EngineId);
        TKelvarisForm& w = ShowWindow();
        ASSERT_TRUE(w.MainGame->Book) << "no book for the level";
        TGameInfo& g = *w.MainGame;
        std::vector<int> line;
        QStringList messages;
        bool over = false;
        for (int click = 0; click < 120 && !over; ++click) {
            ASSERT_EQ(g.SideToMove, Black) << "the computer did not answer";
            const int before = g.MoveCount;
            const std::vector<int> legal = LegalMoves(g);
            const int square = legal.empty() ? g.XYToSquare(1, 1) : legal[click % legal.size()];
            if (legal.empty() && g.GetSquare(1, 1) == Outside) { // the octagon's cut corner is no square
                QTest::mouseClick(w.BoardForm, Qt::LeftButton, Qt::NoModifier, w.BoardForm->rect().center());
            }
            std::vector<int> sofar;
            for (int i = 1; i <= g.MoveCount; ++i) sofar.push_back(g.Move(i).Square);
            messages += CollectMessages([&] {
                if (!(legal.empty() && g.GetSquare(1, 1) == Outside)) ClickSquare(w, square);
            });
            if (g.MoveCount < before + 1) {
                // The game ended inside this click: a new one has begun.
                over = true;
                line = sofar;
            } else {
                ASSERT_EQ(g.Move(before + 1).Square, legal.empty() ? PassMove : square);
            }
        }
        ASSERT_TRUE(over) << "the game did not end";
        ASSERT_EQ(messages.size(), 1) << messages.join("|").toStdString();
        const QString text = messages.front();
        EXPECT_TRUE(text.startsWith(Md->GetCaption(73)) || text.startsWith(Md->GetCaption(74)) ||
                    text == Md->GetCaption(75))
            << text.toStdString();
        EXPECT_EQ(g.MoveCount, 0);
        EXPECT_FALSE(w.Learning);
        EXPECT_EQ(w.LockCount, 0);
        EXPECT_EQ(w.BookLearningForm, nullptr);
        // The book file loads and holds the opening of the game.
        TBook book(w.BookName.toStdString(), g.BoardSize, w.EngineBoard, false, nullptr);
        book.LoadFromFile();
        EXPECT_GT(book.NodeCount(), 20u);
        TBookBoard board;
        book.InitBoard(board);
        for (int i = 0; i < 10 && i < static_cast<int>(line.size()) && line[i] != PassMove; ++i) {
            TBookUndo undo;
            book.MakeMove(board, undo, line[i]);
            TBook::SwitchSide(board);
        }
        TBookPath path;
        book.FindPosition(board, path);
        EXPECT_NE(path.Node, nullptr) << "the book does not hold the game";
        // The next kind's settings are read by fresh data modules.
        Window.reset();
        Close();
    }
}

// At a new game the computer waits for a trigger; each player-mode command,
// a change of player and a set-up is one. Take-back removes two plies and
// runs no turn logic; a cancelled set-up keeps the position without history.
TEST_F(PlayLoopTest, PlayerModesTakeBackAndSetUp)
{
    Settings(2, 1, 0, 1, 1); // the computer black, animation on
    TKelvarisForm& w = ShowWindow();
    TGameInfo& g = *w.MainGame;
    EXPECT_EQ(w.ComputerColor, 1);
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(g.MoveCount, 0) << "the computer moved without a trigger";

    w.action_KelvarisObserves->trigger();
    EXPECT_EQ(w.ComputerColor, 0);
    EXPECT_EQ(g.MoveCount, 0);
    w.action_KelvarisPlaysWhite->trigger();
    EXPECT_EQ(g.MoveCount, 0); // black to move: the human's
    w.action_KelvarisPlaysBlack->trigger();
    EXPECT_EQ(g.MoveCount, 1) << "plays black with black to move is a trigger";
    EXPECT_EQ(g.SideToMove, White);
    EXPECT_FALSE(w.BoardForm->Animating);

    w.action_ChangePlayer->trigger(); // the computer now white, and to move
    EXPECT_EQ(w.ComputerColor, -1);
    EXPECT_EQ(g.MoveCount, 2);
    ClickSquare(w, LegalMoves(g).front());
    EXPECT_EQ(g.MoveCount, 4);

    // Take back: two plies, black to move, and the computer (white) is not asked.
    w.action_TakeBackMove->trigger();
    EXPECT_EQ(g.MoveCount, 2);
    EXPECT_EQ(g.SideToMove, Black);
    w.ComputerColor = 1; // black is now the computer's, and still it waits
    w.action_TakeBackMove->trigger();
    EXPECT_EQ(g.MoveCount, 0);
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(g.MoveCount, 0);

    // Set-up, Ready: the position is taken and the turn logic runs: the computer (black) moves.
    AnswerDialog<TFrmSetupBoard>([](TFrmSetupBoard& d) { QTest::mouseClick(d.spSkinButton1, Qt::LeftButton); });
    w.action_SetupBoard->trigger();
    EXPECT_EQ(g.MoveCount, 1);
    EXPECT_EQ(g.SideToMove, White);

    // Set-up, Cancel: the position stays, the history is gone.
    w.ComputerColor = 0;
    const TBoard before = g.Squares;
    AnswerDialog<TFrmSetupBoard>([](TFrmSetupBoard& d) { QTest::mouseClick(d.spSkinButton2, Qt::LeftButton); });
    w.action_SetupBoard->trigger();
    EXPECT_EQ(g.Squares, before);
    EXPECT_EQ(g.MoveCount, 0);
    w.action_TakeBackMove->trigger();
    EXPECT_EQ(g.Squares, before) << "a take-back after a cancelled set-up changed the position";
    EXPECT_EQ(w.LockCount, 0);
}

// Self play: the computer plays one whole game against itself, learns it
// and starts the next; the player mode is as before.
TEST_F(PlayLoopTest, SelfPlayPlaysOneGameAndLearnsIt)
{
    Settings();
    TKelvarisForm& w = ShowWindow();
    const QStringList messages = CollectMessages([&] { w.action_KelvarisSelfPlay->trigger(); });
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(w.GameOver);
    EXPECT_FALSE(w.SelfPlaying);
    EXPECT_EQ(w.ComputerColor, -1);
    EXPECT_EQ(w.MainGame->MoveCount, 0);
    TBook book(w.BookName.toStdString(), 8, 8, false, nullptr);
    book.LoadFromFile();
    EXPECT_GT(book.NodeCount(), 20u);
}

// Self play in observer mode makes no move and sleeps instead of spinning;
// closing the window ends it.
TEST_F(PlayLoopTest, SelfPlayAsObserverIdlesAndClosingEndsIt)
{
    Settings(2, 1, 0, 2); // observer
    TKelvarisForm& w = ShowWindow();
    ASSERT_EQ(w.ComputerColor, 0);
    // The loop's own processor time, not the start's smooth re-layout.
    ASSERT_TRUE(QTest::qWaitFor([&w] { return !w.LabelTimer->isActive(); }, 5000));
    double cpu = -1, cpu0 = 0;
    int moves = -1;
    QTimer start, end;
    start.setSingleShot(true);
    end.setSingleShot(true);
    QObject::connect(&start, &QTimer::timeout, [&] {
        EXPECT_TRUE(w.SelfPlaying);
        cpu0 = ProcessCpuMs();
        end.start(500);
    });
    QObject::connect(&end, &QTimer::timeout, [&] {
        cpu = ProcessCpuMs() - cpu0;
        moves = w.MainGame->MoveCount;
        w.close();
    });
    start.start(50);
    QElapsedTimer t;
    t.start();
    w.action_KelvarisSelfPlay->trigger();
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_FALSE(w.SelfPlaying);
    EXPECT_EQ(moves, 0);
    std::printf("observer self play: %.1f ms processor time in 500 ms\n", cpu);
    EXPECT_GE(cpu, 0.0);
    EXPECT_LT(cpu, 100.0) << "the observer loop spins";
}

// A player-mode command ends a self play, one that waits (the computer only
// observing) as one that searches: the computer then plays only the side
// chosen, and the self play puts back none of its own colours. After the
// first case the human plays black to the end against the computer's white,
// and the next game takes the stored colour, white again.
TEST_F(PlayLoopTest, PlayerModeCommandEndsSelfPlay)
{
    const struct {
        const char* name;
        int searchId;       // 1: depth 1; 8: depth 14, searches that run until forced
        bool observeFirst;  // "Kelvaris observes" before the self play
        bool duringSearch;  // else while the self play waits
        QAction* TKelvarisForm::*command;
        int colour;
        int moves;
        bool playToTheEnd;
    } cases[] = {
        {"plays white while an observing self play waits", 1, true, false, &TKelvarisForm::action_KelvarisPlaysWhite,
         -1, 0, true},
        {"observes while self play searches", 8, false, true, &TKelvarisForm::action_KelvarisObserves, 0, 1, false},
        {"plays black while self play searches black's move", 8, false, true,
         &TKelvarisForm::action_KelvarisPlaysBlack, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings(2, c.searchId); // stored: the computer white
        TKelvarisForm& w = ShowWindow();
        TGameInfo& g = *w.MainGame;
        if (c.observeFirst) w.action_KelvarisObserves->trigger();
        ASSERT_EQ(g.MoveCount, 0);
        bool fired = false, closed = false;
        QTimer command, bound;
        command.setInterval(20);
        QObject::connect(&command, &QTimer::timeout, [&] {
            if (fired || !w.SelfPlaying || w.Searching != c.duringSearch) return;
            fired = true;
            (w.*c.command)->trigger();
            if (c.duringSearch) w.spBtnForceClick();
        });
        // A self play that goes on is ended by closing the window.
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, [&] {
            closed = true;
            w.close();
        });
        command.start();
        bound.start(10000);
        const QStringList messages = CollectMessages([&] { w.action_KelvarisSelfPlay->trigger(); });
        command.stop();
        bound.stop();
        EXPECT_TRUE(fired);
        EXPECT_FALSE(closed) << "the self play went on after the command";
        EXPECT_TRUE(messages.isEmpty()) << "the game was played to its end: " << messages.join("|").toStdString();
        EXPECT_FALSE(w.SelfPlaying);
        EXPECT_EQ(w.ComputerColor, c.colour);
        EXPECT_TRUE((w.*c.command)->isChecked());
        EXPECT_EQ(g.MoveCount, c.moves);
        EXPECT_EQ(w.LockCount, 0);

        if (c.playToTheEnd && !closed && messages.isEmpty()) {
            QStringList end;
            bool over = false;
            for (int click = 0; click < 80 && !over; ++click) {
                ASSERT_EQ(g.SideToMove, Black) << "the computer did not answer as white";
                const int before = g.MoveCount;
                const std::vector<int> legal = LegalMoves(g);
                end += CollectMessages([&] { ClickSquare(w, legal.empty() ? g.XYToSquare(1, 1) : legal.front()); });
                over = g.MoveCount <= before;
                if (!over) {
                    EXPECT_EQ(g.Move(before + 1).Side, Black);
                    EXPECT_EQ(w.ComputerColor, -1);
                }
            }
            ASSERT_TRUE(over) << "the game did not end";
            EXPECT_EQ(end.size(), 1) << end.join("|").toStdString();
            EXPECT_EQ(g.MoveCount, 0);
            EXPECT_EQ(w.ComputerColor, -1) << "the next game has not the stored colour";
            EXPECT_TRUE(w.action_KelvarisPlaysWhite->isChecked());
        }
        Window.reset();
        Close();
    }
}

// Analyse mode switched during a self play stands once the self play ends:
// the loop put back the mode it started with, against the tick and the setting.
TEST_F(PlayLoopTest, AnalyseModeSwitchedDuringSelfPlayStands)
{
    for (const int stored : {0, 1}) {
        SCOPED_TRACE(stored ? "switched off" : "switched on");
        Settings(2, 1, stored, 2); // observer: the self play waits
        TKelvarisForm& w = ShowWindow();
        ASSERT_EQ(w.AnalyseMode, stored == 1);
        int step = 0;
        QTimer command;
        command.setInterval(20);
        QObject::connect(&command, &QTimer::timeout, [&] {
            if (!w.SelfPlaying) return;
            if (step == 0) w.mnuAnalyseMode->trigger();
            else if (step == 1) w.action_KelvarisPlaysWhite->trigger();
            ++step;
        });
        command.start();
        w.action_KelvarisSelfPlay->trigger();
        command.stop();
        ASSERT_EQ(step, 2);
        EXPECT_FALSE(w.SelfPlaying);
        const bool on = stored == 0;
        EXPECT_EQ(w.mnuAnalyseMode->isChecked(), on);
        EXPECT_EQ(Setting("ANALYSE_MODE"), on ? "1" : "0");
        EXPECT_EQ(w.AnalyseMode, on);
        EXPECT_EQ(w.AnalysisRunner && w.AnalysisRunner->IsRunning(), on);
        Window.reset();
        Close();
    }
}

// With a human to move every legal move gets a result; a take-back or a
// set-up restarts the worker on the new position with an empty table; a
// move stops it; switching the mode off removes the overlay and writes 0.
TEST_F(PlayLoopTest, AnalysisFollowsThePosition)
{
    Settings(2, 1, 1);
    TKelvarisForm& w = ShowWindow();
    TGameInfo& g = *w.MainGame;
    ASSERT_TRUE(w.AnalyseMode);
    ASSERT_TRUE(w.AnalysisRunner && w.AnalysisRunner->IsRunning());
    auto analysed = [&] {
        for (int m : LegalMoves(g))
            if (w.AnalysisResults[m].Depth <= 0) return false;
        return true;
    };
    auto onlyLegal = [&] {
        const std::vector<int> legal = LegalMoves(g);
        for (int sq = 0; sq < 151; ++sq)
            if (w.AnalysisResults[sq].Depth > 0 && std::count(legal.begin(), legal.end(), sq) == 0) return false;
        return true;
    };
    ASSERT_TRUE(PumpUntil(analysed, 10000));

    ClickSquare(w, LegalMoves(g).front()); // the computer answers; the worker runs again for black
    ASSERT_EQ(g.MoveCount, 2);
    ASSERT_TRUE(w.AnalysisRunner->IsRunning());
    ASSERT_TRUE(PumpUntil(analysed, 10000));
    EXPECT_TRUE(onlyLegal());

    // The worker has analysed for a while: a stop still ends it at once
    // (the median of a few, as a loaded machine may delay any one of them).
    std::vector<qint64> stops;
    for (int i = 0; i < 5; ++i) {
        PumpUntil([] { return false; }, 60);
        QElapsedTimer t;
        t.start();
        w.StopAnalysis();
        stops.push_back(t.elapsed());
        w.StartAnalysis();
    }
    std::sort(stops.begin(), stops.end());
    EXPECT_LT(stops[2], 100) << "the stop waited for a search";

    quint64 before = w.AnalysisThread->RunId();
    w.action_TakeBackMove->trigger();
    EXPECT_NE(w.AnalysisThread->RunId(), before);
    for (const TAnalysisResult& r : w.AnalysisResults) EXPECT_EQ(r.Depth, 0);
    ASSERT_TRUE(PumpUntil(analysed, 10000));
    EXPECT_TRUE(onlyLegal());

    AnswerDialog<TFrmSetupBoard>([](TFrmSetupBoard& d) { QTest::mouseClick(d.spSkinButton2, Qt::LeftButton); });
    before = w.AnalysisThread->RunId();
    w.action_SetupBoard->trigger();
    EXPECT_NE(w.AnalysisThread->RunId(), before);
    ASSERT_TRUE(PumpUntil(analysed, 10000));

    w.mnuAnalyseMode->trigger();
    EXPECT_FALSE(w.AnalyseMode);
    EXPECT_FALSE(w.AnalysisRunner->IsRunning());
    for (const TAnalysisResult& r : w.AnalysisResults) EXPECT_EQ(r.Depth, 0);
    EXPECT_EQ(Setting("ANALYSE_MODE"), "0");
    // On again: the worker runs for the human to move, and the setting is 1.
    w.mnuAnalyseMode->trigger();
    EXPECT_EQ(Setting("ANALYSE_MODE"), "1");
    EXPECT_TRUE(w.AnalysisRunner->IsRunning());
}

// Force stops a long search and plays its best move so far; closing the
// window in the middle of a search ends it and every loop at once.
TEST_F(PlayLoopTest, ForceAndCloseDuringALongSearch)
{
    Settings(2, 14, 0, 2); // half an hour per game: a search far longer than the test waits
    TKelvarisForm& w = ShowWindow();
    for (int i = 0; i < 16; ++i) ClickSquare(w, LegalMoves(*w.MainGame)[i % LegalMoves(*w.MainGame).size()]);
    ASSERT_EQ(w.MainGame->MoveCount, 16);
    ASSERT_EQ(w.MainGame->SideToMove, Black);
    QElapsedTimer t;
    // The force button shows once the search has run a second.
    QTimer force;
    force.setInterval(50);
    bool forced = false;
    QObject::connect(&force, &QTimer::timeout, [&] {
        if (forced || w.spBtnForce->isHidden()) return;
        EXPECT_TRUE(w.Searching);
        EXPECT_GE(t.elapsed(), 1000);
        forced = true;
        QTest::mouseClick(w.spBtnForce, Qt::LeftButton);
    });
    force.start();
    t.start();
    w.action_KelvarisPlaysBlack->trigger();
    force.stop();
    EXPECT_TRUE(forced);
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(w.MainGame->MoveCount, 17);
    EXPECT_FALSE(w.Searching);
    EXPECT_TRUE(w.spBtnForce->isHidden());
    EXPECT_EQ(w.LockCount, 0);

    qint64 closedAt = -1;
    QTimer close;
    close.setSingleShot(true);
    close.setInterval(300);
    QObject::connect(&close, &QTimer::timeout, [&] {
        closedAt = t.elapsed();
        w.close();
    });
    close.start();
    t.restart();
    w.action_KelvarisPlaysWhite->trigger(); // white is to move
    ASSERT_GE(closedAt, 0);
    EXPECT_LT(t.elapsed() - closedAt, 1000) << "closing did not end the search";
    EXPECT_TRUE(w.Closing);
    EXPECT_FALSE(w.Searching);
    EXPECT_EQ(w.MainGame->MoveCount, 17) << "a move was played after the close";
}

// Commands fired during a computer search or a learning neither start a
// second search nor move the engine: the position and the history stay.
TEST_F(PlayLoopTest, CommandsDuringASearchOrALearningStartNoSecondSearch)
{
    Settings(2, 8, 0, 1); // depth 14: searches that pump until forced
    TKelvarisForm& w = ShowWindow();
    TGameInfo& g = *w.MainGame;
    std::vector<std::pair<const char*, std::function<void()>>> commands = {
        {"plays black", [&] { w.action_KelvarisPlaysBlack->trigger(); }},
        {"plays white", [&] { w.action_KelvarisPlaysWhite->trigger(); }},
        {"observes", [&] { w.action_KelvarisObserves->trigger(); }},
        {"self play", [&] { w.action_KelvarisSelfPlay->trigger(); }},
        {"change player", [&] { w.action_ChangePlayer->trigger(); }},
        {"set-up", [&] { w.action_SetupBoard->trigger(); }},
        {"analyse mode", [&] { w.mnuAnalyseMode->trigger(); }},
        {"improve book", [&] { w.AddGamesinBook1->trigger(); }},
        {"take back", [&] { w.action_TakeBackMove->trigger(); }},
        {"new game", [&] { w.action_Talsen8x8->trigger(); }},
        {"board click", [&] { ClickSquare(w, LegalMoves(g).empty() ? 0 : LegalMoves(g).front()); }},
    };
    int fired = 0;
    auto fireAll = [&](bool learning) {
        for (auto& [name, run] : commands) {
            SCOPED_TRACE(name);
            const int moves = g.MoveCount;
            const TBoard board = w.MainEngine->Board;
            const QString engine = w.EngineName;
            run();
            EXPECT_EQ(g.MoveCount, moves);
            if (!learning) {
                EXPECT_EQ(w.MainEngine->Board, board);
            }
            EXPECT_EQ(w.EngineName, engine);
            EXPECT_FALSE(QApplication::activeModalWidget()) << "a dialog opened";
            ++fired;
        }
        w.ComputerColor = 1;
    };
    QTimer during;
    during.setInterval(20);
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (w.Searching && fired == 0) {
            EXPECT_TRUE(w.Searching);
            fireAll(false);
            w.ComputerColor = 1;
            // The analyse-mode command toggled the setting once; back as it was.
            if (w.AnalyseMode) w.mnuAnalyseMode->trigger();
            w.spBtnForceClick();
        }
    });
    during.start();
    w.action_KelvarisPlaysBlack->trigger();
    during.stop();
    EXPECT_EQ(fired, static_cast<int>(commands.size()));
    EXPECT_EQ(g.MoveCount, 1);
    EXPECT_FALSE(w.Searching);
    EXPECT_EQ(w.LockCount, 0);

    // The same while self play learns its finished game into the book.
    w.OnSearchDefinitionClick(w.SearchLevelGroup->actions().front()); // the lowest level
    fired = 0;
    QTimer learning;
    learning.setInterval(0);
    QObject::connect(&learning, &QTimer::timeout, [&] {
        if (w.Learning && fired == 0) {
            const bool analyse = w.AnalyseMode;
            fireAll(true);
            EXPECT_TRUE(w.Learning);
            EXPECT_FALSE(w.Searching);
            if (w.AnalyseMode != analyse) w.mnuAnalyseMode->trigger();
        }
    });
    learning.start();
    w.ComputerColor = -1;
    const QStringList messages = CollectMessages([&] { w.action_KelvarisSelfPlay->trigger(); });
    learning.stop();
    EXPECT_EQ(messages.size(), 1) << messages.join("|").toStdString();
    EXPECT_EQ(fired, static_cast<int>(commands.size())) << "no command arrived during the learning";
    EXPECT_FALSE(w.Learning);
    EXPECT_EQ(w.LockCount, 0);
}

// A search that raises releases the lock, the timers, Searching and the
// force button before the error is shown; a learning that raises releases
// the learning flag and its dialog.
TEST_F(PlayLoopTest, FailedSearchOrLearningReleasesEverything)
{
    Settings(2, 1, 0, 1);
    TKelvarisForm& w = ShowWindow();
    w.MainEngine->OnDepth = [](TOthelloEngine&, const std::string&) { throw std::runtime_error("the clock broke"); };
    const QStringList messages = CollectMessages([&] { w.action_KelvarisPlaysBlack->trigger(); });
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.front().toStdString(), "Exception : the clock broke");
    EXPECT_FALSE(w.Searching);
    EXPECT_EQ(w.LockCount, 0);
    EXPECT_FALSE(w.SearchTimer->isActive());
    EXPECT_FALSE(w.TimeTimer->isActive());
    EXPECT_TRUE(w.spBtnForce->isHidden());
    w.HookEngineEvents(true);

    // No folder books/: the learned book cannot be saved.
    ASSERT_TRUE(QDir(Data.File("books")).removeRecursively());
    const QStringList learned = CollectMessages([&] { w.action_KelvarisSelfPlay->trigger(); });
    ASSERT_EQ(learned.size(), 2) << learned.join("|").toStdString();
    EXPECT_TRUE(learned[1].startsWith("Exception : Cannot save the book")) << learned[1].toStdString();
    EXPECT_FALSE(w.Learning);
    EXPECT_FALSE(w.SelfPlaying);
    EXPECT_EQ(w.BookLearningForm, nullptr);
    EXPECT_EQ(w.LockCount, 0);
    EXPECT_EQ(w.MainGame->MoveCount, 0) << "no new game after the failed learning";
}

// Improve book: with no book it says so and plays nothing; with a book one
// game at the lowest level is played, learned and saved, and the board
// shows a fresh game afterwards.
TEST_F(PlayLoopTest, ImproveBookFromTheWindow)
{
    Data.Exec("Kelvaris.qdb", "DELETE FROM ENGINE_BOOKS WHERE ENGINE_ID = 2 AND SEARCH_ID = 1");
    Settings(2, 1, 1);
    {
        TKelvarisForm& w = ShowWindow();
        ASSERT_FALSE(w.MainGame->Book);
        ClickSquare(w, LegalMoves(*w.MainGame).front());
        const int moves = w.MainGame->MoveCount;
        const QStringList texts = CollectMessages([&] { w.AddGamesinBook1->trigger(); });
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts.front().contains("No opening book")) << texts.front().toStdString();
        EXPECT_EQ(w.MainGame->MoveCount, moves);
        EXPECT_TRUE(w.AnalysisRunner->IsRunning()) << "the analysis was not restarted";
        Window.reset();
        Close();
    }
    Settings(2, 2, 1);
    TKelvarisForm& w = ShowWindow();
    ASSERT_TRUE(w.MainGame->Book);
    w.ApplySearchSettings();
    AnswerDialog<TFrmImproveBook>([](TFrmImproveBook& d) {
        QTest::mouseClick(d.spBtnStart, Qt::LeftButton); // one game
        QTest::mouseClick(d.bsSkinButton1, Qt::LeftButton);
    });
    w.AddGamesinBook1->trigger();
    EXPECT_FALSE(w.ImprovingBook);
    EXPECT_EQ(w.MainGame->MoveCount, 0);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(BookFile(w))));
    EXPECT_GT(w.MainGame->Book->NodeCount(), 20u);
    EXPECT_TRUE(w.AnalysisRunner->IsRunning());
}

// Closing the window during an improve-book run or the learning of a
// finished game ends the run or the learning at once.
TEST_F(PlayLoopTest, ClosingEndsImproveBookAndLearning)
{
    Settings(2, 4); // depth 6, exact from 12
    {
        TKelvarisForm& w = ShowWindow();
        ASSERT_TRUE(w.MainGame->Book);
        w.ApplySearchSettings();
        QElapsedTimer t;
        qint64 closedAt = -1;
        QTimer close;
        close.setInterval(5);
        QObject::connect(&close, &QTimer::timeout, [&] {
            if (closedAt < 0 && w.ImprovingBook && w.MainGame->MoveCount >= 10) {
                closedAt = t.elapsed();
                w.close();
            }
        });
        AnswerDialog<TFrmImproveBook>([&](TFrmImproveBook& d) {
            QTest::mouseClick(d.rgGamesCountButtons->button(4), Qt::LeftButton, {}, QPoint(6, 6)); // 1000 games
            close.start();
            t.start();
            QTest::mouseClick(d.spBtnStart, Qt::LeftButton);
        });
        w.AddGamesinBook1->trigger();
        close.stop();
        ASSERT_GE(closedAt, 0);
        EXPECT_LT(t.elapsed() - closedAt, 1000) << "closing did not end the improve-book run";
        EXPECT_FALSE(w.ImprovingBook);
        EXPECT_FALSE(w.AnalysisRunner && w.AnalysisRunner->IsRunning());
        Window.reset();
        Close();
    }
    Settings(2, 4);
    TKelvarisForm& w = ShowWindow();
    QElapsedTimer t;
    t.start();
    qint64 closedAt = -1;
    QTimer close;
    close.setInterval(0);
    QObject::connect(&close, &QTimer::timeout, [&] {
        if (closedAt < 0 && w.Learning) {
            closedAt = t.elapsed();
            w.close();
        }
    });
    close.start();
    const QStringList messages = CollectMessages([&] { w.action_KelvarisSelfPlay->trigger(); });
    close.stop();
    ASSERT_GE(closedAt, 0);
    EXPECT_LT(t.elapsed() - closedAt, 1000) << "closing did not end the learning";
    EXPECT_FALSE(w.Learning);
    EXPECT_FALSE(w.SelfPlaying);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(BookFile(w)))) << "an aborted learning was saved";
}
