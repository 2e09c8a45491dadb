// What the window shows as a game goes on, through the real window: the
// player-mode ticks, the clock of the human to move, and the status panels
// after searches, book moves, take-backs and new games.
#include <QAction>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "BoardForm_U.h"
#include "BoardGeometry.h"
#include "Book.h"
#include "EventPump.h"
#include "FrmSetupBoard_U.h"
#include "GameInfo.h"
#include "OthelloEngine.h"
#include "Platform.h"
#include "StatusPanel.h"
#include "WindowFixture.h"

using namespace kelvaris;
using kelvaris::test::ClickSquare;
using kelvaris::test::CollectMessages;
using kelvaris::test::FirstLegalMove;
using kelvaris::test::PumpUntil;
using kelvaris::test::PumpingWindowTest;

namespace {

std::string Text(const QString& s) { return s.toStdString(); }

// Answers the next set-up dialog with Ready (side to move white) or Cancel.
void AnswerSetup(bool readyWithWhite)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, readyWithWhite] {
        auto* d = qobject_cast<TFrmSetupBoard*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        if (readyWithWhite) {
            d->spPlayer->SetItemIndex(1); // white
            QTest::mouseClick(d->spSkinButton1, Qt::LeftButton);
        } else {
            QTest::mouseClick(d->spSkinButton2, Qt::LeftButton);
        }
    });
    timer->start();
}

// The caption-free part of a status panel: what follows its colon.
std::string Shown(const TStatusPanel* panel)
{
    const QString t = panel->text();
    return Text(t.mid(t.lastIndexOf(':') + 1).trimmed());
}

} // namespace

class WindowDisplays : public PumpingWindowTest {
protected:
    void Settings(int searchId, int startAsBlack, int useBook = 0)
    {
        Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET ENGINE_ID = 2, ANALYSE_MODE = 0, ANIMATION = 0, "
                                  "BOOK_RANDOMNESS_ID = 1, SEARCH_ID = " + std::to_string(searchId) +
                                      ", START_AS_BLACK = " + std::to_string(startAsBlack) +
                                      ", USE_BOOK = " + std::to_string(useBook));
    }
    // The ticked one of the three player-mode items, as a computer colour;
    // 2 when none or another item is ticked.
    static int TickedMode(const TKelvarisForm& w)
    {
        int ticked = 0, mode = 2;
        const std::pair<QAction*, int> items[] = {
            {w.action_KelvarisPlaysBlack, 1}, {w.action_KelvarisPlaysWhite, -1}, {w.action_KelvarisObserves, 0}};
        for (const auto& [item, colour] : items)
            if (item->isChecked()) {
                ++ticked;
                mode = colour;
            }
        return ticked == 1 ? mode : 2;
    }
};

// The ticks show who plays at every start, every new game and every change
// of player, and after self play.
TEST_F(WindowDisplays, PlayerModeTicksShowWhoPlays)
{
    for (int stored : {0, 1, 2}) {
        SCOPED_TRACE("START_AS_BLACK " + std::to_string(stored));
        Settings(1, stored);
        TKelvarisForm& w = ShowWindow();
        const int storedColour = stored == 0 ? -1 : stored == 1 ? 1 : 0;
        ASSERT_EQ(w.ComputerColor, storedColour);
        EXPECT_EQ(TickedMode(w), storedColour) << "at the start";
        EndWindow();
    }

    Settings(1, 0); // the computer white
    TKelvarisForm& w = ShowWindow();
    const struct {
        const char* Step;
        std::function<void()> Run;
    } steps[] = {
        {"observes", [&] { w.action_KelvarisObserves->trigger(); }},
        {"new game", [&] { w.action_Morvik8x8->trigger(); }},
        {"change player", [&] { w.action_ChangePlayer->trigger(); }},
        {"change player back", [&] { w.action_ChangePlayer->trigger(); }},
        {"plays black", [&] { w.action_KelvarisPlaysBlack->trigger(); }},
        {"new game of another kind", [&] { w.action_Talsen8x8->trigger(); }},
        {"self play", [&] { CollectMessages([&] { w.action_KelvarisSelfPlay->trigger(); }); }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Step);
        s.Run();
        EXPECT_EQ(TickedMode(w), w.ComputerColor);
    }
    EXPECT_EQ(w.ComputerColor, -1);
}

// The clock of the human to move runs whenever the game waits for that
// human, from the full time of a timed level down, and only that human's
// clock is charged; a computer that waits for a trigger has no clock running.
TEST_F(WindowDisplays, HumansClockRunsWheneverTheGameWaitsForThem)
{
    const int level = 9; // one minute per game
    const struct {
        const char* Entry;
        int StartAsBlack;
        std::function<void(TKelvarisForm&)> Run;
        int Waiting; // colour whose clock must run; 0 for none
    } entries[] = {
        {"start-up", 0, [](TKelvarisForm&) {}, Black},
        {"start-up, observing", 2, [](TKelvarisForm&) {}, Black},
        {"start-up, the computer black", 1, [](TKelvarisForm&) {}, 0},
        {"new game after a move",
         2,
         [](TKelvarisForm& w) {
             ClickSquare(w, FirstLegalMove(*w.MainGame));
             w.action_Morvik8x8->trigger();
         },
         Black},
        {"set-up with white to move",
         2,
         [](TKelvarisForm& w) {
             AnswerSetup(true);
             w.action_SetupBoard->trigger();
         },
         White},
        {"cancelled set-up",
         2,
         [](TKelvarisForm& w) {
             AnswerSetup(false);
             w.action_SetupBoard->trigger();
         },
         Black},
        {"take-back",
         2,
         [](TKelvarisForm& w) {
             ClickSquare(w, FirstLegalMove(*w.MainGame));
             ClickSquare(w, FirstLegalMove(*w.MainGame));
             w.action_TakeBackMove->trigger();
         },
         Black},
        {"take-back to the computer's turn",
         1,
         [](TKelvarisForm& w) {
             w.ComputerColor = 0;
             ClickSquare(w, FirstLegalMove(*w.MainGame));
             ClickSquare(w, FirstLegalMove(*w.MainGame));
             w.ComputerColor = 1;
             w.action_TakeBackMove->trigger();
         },
         0},
        {"change of player", 1, [](TKelvarisForm& w) { w.action_ChangePlayer->trigger(); }, Black},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.Entry);
        Settings(level, e.StartAsBlack);
        TKelvarisForm& w = ShowWindow();
        e.Run(w);
        if (e.Waiting == 0) {
            EXPECT_FALSE(w.TimeTimer->isActive());
        } else {
            ASSERT_TRUE(w.TimeTimer->isActive()) << "no clock runs";
            ASSERT_EQ(w.MainGame->SideToMove, e.Waiting);
            int& ticks = e.Waiting == Black ? w.BlackTicks : w.WhiteTicks;
            const int other = e.Waiting == Black ? w.WhiteTicks : w.BlackTicks;
            const int from = ticks;
            ASSERT_TRUE(PumpUntil([&] { return ticks >= from + 3; }, 3000));
            EXPECT_EQ((e.Waiting == Black ? w.WhiteTicks : w.BlackTicks), other) << "the other clock moved";
            const QLabel* clock = e.Waiting == Black ? w.spBlackTime : w.spWhiteTime;
            EXPECT_EQ(Text(clock->text()), Text(TKelvarisForm::FormatTime(60000 - 100 * (ticks - 1))));
        }
        // No search ran: nothing is charged to either side's computer time.
        EXPECT_EQ(w.BlackUsed, 0);
        EXPECT_EQ(w.WhiteUsed, 0);
        EndWindow();
    }

    // Self play ends in a new game under the colours it restores: with the
    // computer black and to move, no clock runs.
    Settings(1, 0);
    TKelvarisForm& w = ShowWindow();
    w.ComputerColor = 1;
    CollectMessages([&] { w.action_KelvarisSelfPlay->trigger(); });
    ASSERT_EQ(w.MainGame->MoveCount, 0);
    ASSERT_EQ(w.ComputerColor, 1);
    EXPECT_FALSE(w.TimeTimer->isActive());
}

// A search too short for a status tick still shows its rate; a book move,
// a new game and the end of a game leave no rate of an earlier search.
TEST_F(WindowDisplays, NodesPerSecondOfShortSearchesAndClearedWithTheOtherPanels)
{
    Settings(2, 0);
    TKelvarisForm& w = ShowWindow();
    ClickSquare(w, FirstLegalMove(*w.MainGame));
    ASSERT_EQ(w.MainGame->MoveCount, 2) << "the computer did not answer";
    EXPECT_FALSE(Shown(w.spDrawNodes).empty());
    const std::string rate = Shown(w.spNodesPerSecond);
    ASSERT_FALSE(rate.empty()) << "no rate after a search of " << Shown(w.spDrawNodes) << " nodes";
    EXPECT_GT(std::stoll(rate), 0);

    w.action_Morvik8x8->trigger();
    for (const TStatusPanel* p : {w.spDrawScore, w.spDrawBestLine, w.spDrawDepth, w.spDrawMoves, w.spDrawNodes,
                                  w.spNodesPerSecond})
        EXPECT_EQ(Shown(p), "") << "after a new game: " << Text(p->objectName());

    // The end of a game: every panel cleared, the rate with them.
    w.SetNodesText("123");
    w.SearchTimerTimer();
    ASSERT_FALSE(Shown(w.spNodesPerSecond).empty());
    CollectMessages([&] { w.HandleGameOver(); });
    EXPECT_EQ(Shown(w.spNodesPerSecond), "");
}

TEST_F(WindowDisplays, BookMoveShowsItselfAndNoFiguresOfTheLastSearch)
{
    Settings(2, 1, 1); // the computer black, book on
    TKelvarisForm& w = ShowWindow();
    ASSERT_TRUE(w.MainGame->Book);
    TBook& book = *w.MainGame->Book;
    TBookBoard board;
    book.InitBoard(board);
    const int f5 = w.MainGame->XYToSquare(6, 5);
    TBookUndo undo;
    book.MakeMove(board, undo, f5);
    TBook::SwitchSide(board);
    TNode* node = book.AddChild(book.Root, 0, f5, board);
    node->LeafScore = 1.5;
    node->LineLength = 4;
    book.Recompute();
    // Figures of an earlier search.
    w.SetScoreText("3.250");
    w.SetBestLineText("d3 c3 ");
    w.SetDepthText("6");
    w.SetMoveText("[4/4] c4");
    w.SetNodesText("91234");
    w.SearchTimerTimer();

    w.action_KelvarisPlaysBlack->trigger();
    ASSERT_EQ(w.MainGame->MoveCount, 1);
    ASSERT_EQ(w.MainGame->Move(1).Square, f5);
    EXPECT_EQ(Shown(w.spDrawScore), "1.500(Book)");
    EXPECT_EQ(Shown(w.spDrawBestLine), "f5");
    for (const TStatusPanel* p : {w.spDrawDepth, w.spDrawMoves, w.spDrawNodes, w.spNodesPerSecond})
        EXPECT_EQ(Shown(p), "") << Text(p->objectName());
}

// A take-back undoes the position the last search valued: its score and
// line go with it.
TEST_F(WindowDisplays, TakeBackClearsTheUndoneSearchsScoreAndLine)
{
    Settings(3, 0);
    TKelvarisForm& w = ShowWindow();
    ClickSquare(w, FirstLegalMove(*w.MainGame));
    ASSERT_EQ(w.MainGame->MoveCount, 2);
    ASSERT_FALSE(Shown(w.spDrawScore).empty());
    ASSERT_FALSE(Shown(w.spDrawBestLine).empty());
    w.action_TakeBackMove->trigger();
    ASSERT_EQ(w.MainGame->MoveCount, 0);
    EXPECT_EQ(Shown(w.spDrawScore), "");
    EXPECT_EQ(Shown(w.spDrawBestLine), "");
}

// Made as small as it goes, the window keeps every status panel's caption
// and usual figure whole, and each analysis figure inside its own cell:
// every pixel the overlay changes lies in a cell that was analysed.
TEST_F(WindowDisplays, SmallestWindowKeepsPanelsAndFiguresReadable)
{
    Settings(1, 2);
    TKelvarisForm& w = ShowWindow();
    w.action_10x10->trigger(); // the most cells
    for (QAction* language : {w.English1, w.German1, w.Greek1}) {
        SCOPED_TRACE(Text(language->objectName()));
        language->trigger();
        // As the window system sizes it where no window manager keeps the
        // window's least size.
        w.windowHandle()->resize(400, 300);
        (void)QTest::qWaitFor([&] { return w.width() > 400 && w.height() > 300 && !w.LabelTimer->isActive(); }, 2000);
        EXPECT_GT(w.width(), 400);
        EXPECT_GT(w.height(), 300);

        w.SetScoreText("-64  [100%]");
        w.SetBestLineText("f5 d6 c3 d3");
        w.SetDepthText("24");
        w.SetMoveText("[12/12] j10");
        w.SetNodesText("123456789");
        w.SearchTimerTimer(); // a rate
        QCoreApplication::processEvents();
        for (const TStatusPanel* p : {w.spDrawScore, w.spDrawBestLine, w.spDrawDepth, w.spDrawMoves, w.spDrawNodes,
                                      w.spNodesPerSecond})
            EXPECT_EQ(Text(p->ShownText()), Text(p->text())) << Text(p->objectName());
    }

    TBoardForm& view = *w.BoardForm;
    view.DrawBoard(true);
    const QImage before = view.Bitmap();
    TAnalysisResults results{};
    TMoveList list;
    w.MainGame->Engine->GenerateMovesHashed(list);
    std::vector<int> analysed;
    for (const TMoveRecord* m = list.First(); m; m = m->Next) {
        results[m->Square] = {-88880000, 24};
        analysed.push_back(m->Square);
    }
    ASSERT_FALSE(analysed.empty());
    view.ShowAnalysis(results, analysed.front());
    const QImage& after = view.Bitmap();
    ASSERT_EQ(after.size(), before.size());
    const TBoardGeometry g(view.Background.width(), view.Background.height(), view.BoardSize);
    int changed = 0, outside = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            if (after.pixel(x, y) == before.pixel(x, y)) continue;
            ++changed;
            int col = 0, row = 0;
            ASSERT_TRUE(g.PixelToCell(x, y, col, row));
            if (std::find(analysed.begin(), analysed.end(), CellOf(col, row, view.BoardSize)) == analysed.end())
                ++outside;
        }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(outside, 0) << "figures spill into other cells at cells of " << g.CellWidth() << " pixels";
}
