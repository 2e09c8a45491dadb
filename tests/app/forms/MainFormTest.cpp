// The main window driven as a person would: menus triggered, buttons clicked,
// on copies of the built databases.
#include <QAction>
#include <QActionGroup>
#include <QFile>
#include <QGroupBox>
#include <QStatusBar>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <map>
#include <sstream>
#include <set>

#include "BoardForm_U.h"
#include "Book.h"
#include "GameInfo.h"
#include "OthelloEngine.h"
#include "Platform.h"
#include "RollPanel.h"
#include "SkinFrame.h"
#include "StatusPanel.h"
#include "WindowFixture.h"

using namespace kelvaris;
using kelvaris::test::CollectMessages;
using kelvaris::test::WindowTest;

namespace {

// Collects the menu's actions, leaving out separators and entries that open a submenu, so the
// counts and ticks below see only the menu's own choices.
QList<QAction*> Items(QMenu* menu)
{
    QList<QAction*> items;
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && !a->menu()) items << a;
    return items;
}

// Returns the one ticked action in the list, or nullptr when none is ticked. A second ticked
// action records a non-fatal failure, and the last ticked one found is returned.
QAction* Checked(const QList<QAction*>& items)
{
    QAction* found = nullptr;
    for (QAction* a : items)
        if (a->isChecked()) {
            EXPECT_EQ(found, nullptr) << "two ticked items";
            found = a;
        }
    return found;
}

// Finds the first choice whose data holds the given id, going through Items so submenu entries are
// never matched. On a miss it records a non-fatal failure naming the menu and returns nullptr.
QAction* ItemWithId(QMenu* menu, int id)
{
    for (QAction* a : Items(menu))
        if (a->data().toInt() == id) return a;
    ADD_FAILURE() << "no item " << id << " in " << menu->objectName().toStdString();
    return nullptr;
}

// Turns a QString into std::string, so gtest prints it readably and it compares directly with the
// text that Data.Value returns.
std::string Text(const QString& s) { return s.toStdString(); }

} // namespace

// ---- option menus

TEST_F(WindowTest, OptionMenusHoldOneTickedItemPerListRow)
{
    // The stored choices are written before the window opens, so the ticks checked below come from
    // the window's start-up read of USER_OPTIONS.
    Data.Exec("Kelvaris.qdb",
              "UPDATE USER_OPTIONS SET SEARCH_ID = 10, HASH_ID = 2, BOOK_RANDOMNESS_ID = 3, SKIN_ID = 2");
    TKelvarisForm& w = ShowWindow();
    // Counts a table's rows in Kelvaris.qdb. Data.Value answers with text, hence the stoi.
    const auto rows = [this](const char* table) {
        return std::stoi(Data.Value("Kelvaris.qdb", std::string("SELECT COUNT(*) FROM ") + table));
    };
    // The fixed-depth submenu holds the rows with USE_FIXED_DEPTH = 1. The next check requires the
    // two level submenus together to hold every row of SEARCH_DEFINITIONS, so the timed submenu
    // takes all the others.
    const int fixedLevels =
        std::stoi(Data.Value("Kelvaris.qdb", "SELECT COUNT(*) FROM SEARCH_DEFINITIONS WHERE USE_FIXED_DEPTH = 1"));
    EXPECT_EQ(Items(w.mnuFixedDepth).size(), fixedLevels);
    EXPECT_EQ(Items(w.mnuFixedDepth).size() + Items(w.mnuTimeDependet).size(), rows("SEARCH_DEFINITIONS"));
    EXPECT_EQ(Items(w.mnuHashOptions).size(), rows("HASH_OPTIONS"));
    EXPECT_EQ(Items(w.mnuBookRandomness).size(), rows("BOOK_RANDOMNESS"));
    // Skin choices are counted against Skins.qdb, a different database from the other option
    // menus.
    EXPECT_EQ(Items(w.popupSkins).size(), std::stoi(Data.Value("Skins.qdb", "SELECT COUNT(*) FROM SKINS")));

    // One level ticked across both submenus: the timed level 10.
    EXPECT_EQ(Checked(Items(w.mnuFixedDepth)), nullptr);
    // Asserted first because the next line dereferences the result.
    ASSERT_NE(Checked(Items(w.mnuTimeDependet)), nullptr);
    EXPECT_EQ(Checked(Items(w.mnuTimeDependet))->data().toInt(), 10);
    EXPECT_EQ(Checked(Items(w.mnuHashOptions))->data().toInt(), 2);
    EXPECT_EQ(Checked(Items(w.mnuBookRandomness))->data().toInt(), 3);
    EXPECT_EQ(Checked(Items(w.popupSkins))->data().toInt(), 2);
    // Levels and randomness show their caption; hash sizes and skins their names.
    EXPECT_EQ(Text(ItemWithId(w.mnuFixedDepth, 1)->text()),
              Data.Value("Languages.qdb", "SELECT CAPTION FROM LANGUAGE_CAPTIONS WHERE LANGUAGE_ID = 1 AND ID = "
                                          "(SELECT 100)"));
    // A hash choice's text is the NAME column of HASH_OPTIONS, not a language caption.
    EXPECT_EQ(Text(ItemWithId(w.mnuHashOptions, 1)->text()),
              Data.Value("Kelvaris.qdb", "SELECT NAME FROM HASH_OPTIONS WHERE ID = 1"));

    // A fixed level chosen after a timed one leaves one tick in the two submenus.
    ItemWithId(w.mnuFixedDepth, 2)->trigger();
    // Choosing fixed level 2 takes the tick away from timed level 10, so one tick is shared across
    // both submenus.
    EXPECT_EQ(Checked(Items(w.mnuTimeDependet)), nullptr);
    EXPECT_EQ(Checked(Items(w.mnuFixedDepth))->data().toInt(), 2);
}

// Setting reads a USER_OPTIONS column as text. Each command must change both the stored column and
// the live window field it drives. A fresh window must then show the stored values again.
TEST_F(WindowTest, EachOptionCommandWritesItsColumnAndANewWindowShowsIt)
{
    TKelvarisForm& w = ShowWindow();
    // Level 1's row gives Depth 1 and SolveEmpties 6. FixedLevel tells the clocks to count up
    // rather than down.
    ItemWithId(w.mnuFixedDepth, 1)->trigger();
    EXPECT_EQ(Setting("SEARCH_ID"), "1");
    EXPECT_TRUE(w.FixedLevel);
    EXPECT_EQ(w.SearchSettings.Depth, 1);
    EXPECT_EQ(w.SearchSettings.SolveEmpties, 6);
    // Timed level 11 gives each side 300,000 ms, which is five minutes. A later window shows this
    // as "00:05:00.0".
    ItemWithId(w.mnuTimeDependet, 11)->trigger();
    EXPECT_EQ(Setting("SEARCH_ID"), "11");
    EXPECT_FALSE(w.FixedLevel);
    EXPECT_EQ(w.WhiteTime, 300000);
    EXPECT_EQ(w.BlackTime, 300000);
    // A timed level keeps the fixed settings of the last fixed level.
    EXPECT_EQ(w.SearchSettings.Depth, 1);
    // Hash choice 3 gives 18.0. Choice 1 gives a 2^16 table and choice 5 a 2^20 one, in the hash
    // test below.
    ItemWithId(w.mnuHashOptions, 3)->trigger();
    EXPECT_EQ(Setting("HASH_ID"), "3");
    EXPECT_EQ(w.HashBigness, 18.0);
    // Randomness choice 4 stores 8 in the BOOK_RANDOM_STONES field read through Md.
    ItemWithId(w.mnuBookRandomness, 4)->trigger();
    EXPECT_EQ(Setting("BOOK_RANDOMNESS_ID"), "4");
    EXPECT_EQ(Md->FieldInt("BOOK_RANDOM_STONES"), 8);
    // Each toggle's state is read before it is triggered. The test then holds whatever the built
    // database stores.
    const bool useBook = w.Usebook1->isChecked();
    w.Usebook1->trigger();
    EXPECT_EQ(Setting("USE_BOOK"), useBook ? "0" : "1");
    const bool animation = w.Animation1->isChecked();
    w.Animation1->trigger();
    EXPECT_EQ(Setting("ANIMATION"), animation ? "0" : "1");
    EXPECT_EQ(w.BoardForm->AnimationEnabled, !animation);
    // Talsen is engine 1.
    w.action_Talsen8x8->trigger();
    EXPECT_EQ(Setting("ENGINE_ID"), "1");

    // Closing and reopening proves that the values came back from the database, not from the old
    // window's memory.
    EndWindow();
    TKelvarisForm& again = ShowWindow();
    EXPECT_EQ(Checked(Items(again.mnuTimeDependet))->data().toInt(), 11);
    EXPECT_EQ(Checked(Items(again.mnuHashOptions))->data().toInt(), 3);
    EXPECT_EQ(Checked(Items(again.mnuBookRandomness))->data().toInt(), 4);
    EXPECT_EQ(again.Usebook1->isChecked(), !useBook);
    EXPECT_EQ(again.Animation1->isChecked(), !animation);
    EXPECT_TRUE(again.action_Talsen8x8->isChecked());
    EXPECT_EQ(again.EngineName, "TALSEN");
    // Timed level 11's five minutes show in the black clock's format as hours, minutes, seconds
    // and tenths.
    EXPECT_EQ(Text(again.spBlackTime->text()), "00:05:00.0");
}

// ---- game kinds, engines and books

TEST_F(WindowTest, GameKindsBuildTheirEnginesBoardsAndBooks)
{
    // The start builds the Morvik engine at its stored level. The books that level uses are the
    // quick ones.
    TKelvarisForm& w = ShowWindow(); // Morvik, level 4: the quick books
    EXPECT_EQ(w.EngineName, "MORVIK");
    EXPECT_TRUE(w.action_Morvik8x8->isChecked());
    // Each row gives a game kind's command, its engine key, stored engine id, board type, board
    // size and quick book. The octagon has board type 88 on a size-10 board.
    const struct {
        QAction* Action;
        const char* Key;
        int EngineId, Board, Size;
        const char* Book;
    } kinds[] = {
        {w.action_10x10, "BRENK_10x10", 3, 10, 10, "10x10_Quick"},
        {w.action_Octagon, "BRENK_OCTAGON", 4, 88, 10, "Octagon_Quick"},
        {w.action_Talsen8x8, "TALSEN", 1, 8, 8, "Talsen_Quick"},
        {w.action_Morvik8x8, "MORVIK", 2, 8, 8, "Morvik_Quick"},
        {w.action_10x10, "BRENK_10x10", 3, 10, 10, "10x10_Quick"},
    };
    // The 10x10 kind is listed first and last, so the way back to a kind built before is checked
    // too. Each trigger must store the engine id and tick only its command. It must build both
    // engines and both games, tie each game to its engine and the board to the main game, and open
    // the book of that kind. It must also start an empty game with an empty move list.
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.Key);
        k.Action->trigger();
        EXPECT_EQ(Setting("ENGINE_ID"), std::to_string(k.EngineId));
        EXPECT_EQ(Text(w.EngineName), k.Key);
        EXPECT_TRUE(k.Action->isChecked());
        EXPECT_EQ(w.EngineBoard, k.Board);
        ASSERT_TRUE(w.MainEngine && w.AnalysisEngine && w.MainGame && w.AnalysisGame);
        EXPECT_EQ(w.MainEngine->BoardSize, k.Size);
        EXPECT_EQ(w.MainGame->Engine, w.MainEngine.get());
        EXPECT_EQ(w.AnalysisGame->Engine, w.AnalysisEngine.get());
        EXPECT_EQ(w.BoardForm->Game, w.MainGame.get());
        EXPECT_EQ(w.BoardForm->BoardSize, k.Size);
        // The book of the kind and level is open again, also on the way back.
        EXPECT_EQ(Text(w.BookName), k.Book);
        ASSERT_TRUE(w.MainGame->Book);
        EXPECT_EQ(w.MainGame->Book->Name, k.Book);
        EXPECT_EQ(w.MainGame->Book->BoardType, k.Board);
        EXPECT_EQ(w.MainGame->MoveCount, 0);
        EXPECT_EQ(w.spMovesGrid->rowCount(), 0);
    }
}

// Every change of the progress bar is counted while the octagon's evaluation loads. Each step must
// find the window locked and the bar shown.
TEST_F(WindowTest, EvaluationLoadShowsOnTheProgressBarUnderTheLock)
{
    TKelvarisForm& w = ShowWindow();
    int steps = 0, lockedSteps = 0, shownSteps = 0;
    QObject::connect(w.loadProgressBar, &QProgressBar::valueChanged, [&](int) {
        ++steps;
        // The window counts as locked when a game-kind command and take-back are both disabled.
        lockedSteps += !w.action_Morvik8x8->isEnabled() && !w.action_TakeBackMove->isEnabled() ? 1 : 0;
        shownSteps += w.loadProgressBar->isVisible() ? 1 : 0;
    });
    // More than ten steps are needed, so the load reports in many parts rather than only at its
    // end.
    w.action_Octagon->trigger();
    EXPECT_GT(steps, 10);
    EXPECT_EQ(lockedSteps, steps);
    EXPECT_EQ(shownSteps, steps);
    EXPECT_EQ(w.loadProgressBar->value(), w.loadProgressBar->maximum());
    // Hidden again once loaded, and the commands free.
    EXPECT_FALSE(w.loadProgressBar->isVisible());
    EXPECT_TRUE(w.action_Morvik8x8->isEnabled());
}

// The main engine's table size follows HASH_ID only when an engine is built. The analysis engine
// always gets 2^19 - 1 entries. For HASH_ID 1 the main table is 2^16 - 1 = 65,535.
TEST_F(WindowTest, HashSizeTakesEffectAtTheNextBuildAnalysisTableStaysAt2To19)
{
    TKelvarisForm& w = ShowWindow(); // HASH_ID 1: 2^16 entries
    const uint32_t analysisSize = (1u << 19) - 1;
    EXPECT_EQ(w.MainEngine->HashTable->Size, (1u << 16) - 1);
    EXPECT_EQ(w.AnalysisEngine->HashTable->Size, analysisSize);
    // The engine's address is kept to prove that it was not rebuilt.
    const TOthelloEngine* built = w.MainEngine.get();
    // Choosing 2^20 alone leaves the built engine and its 2^16 table in place.
    ItemWithId(w.mnuHashOptions, 5)->trigger(); // 2^20
    EXPECT_EQ(w.MainEngine.get(), built);
    EXPECT_EQ(w.MainEngine->HashTable->Size, (1u << 16) - 1);
    // A new game of the same kind keeps the engines.
    w.action_Morvik8x8->trigger();
    EXPECT_EQ(w.MainEngine.get(), built);
    EXPECT_EQ(w.MainEngine->HashTable->Size, (1u << 16) - 1);
    // Another kind builds new engines, and only then does the main table take the chosen 2^20 - 1.
    w.action_Talsen8x8->trigger();
    EXPECT_EQ(w.MainEngine->HashTable->Size, (1u << 20) - 1);
    EXPECT_EQ(w.AnalysisEngine->HashTable->Size, analysisSize);
}

// Deleting Morvik's book row for level 3 leaves that level without a book. Switching to it must
// then keep the book already attached, not detach it.
TEST_F(WindowTest, LevelWithoutBookKeepsTheAttachedBook)
{
    Data.Exec("Kelvaris.qdb", "DELETE FROM ENGINE_BOOKS WHERE ENGINE_ID = 2 AND SEARCH_ID = 3");
    TKelvarisForm& w = ShowWindow();
    ASSERT_TRUE(w.MainGame->Book);
    // The book's address shows whether a level change reopened it.
    const TBook* book = w.MainGame->Book.get();
    ItemWithId(w.mnuFixedDepth, 3)->trigger();
    EXPECT_EQ(w.MainGame->Book.get(), book);
    EXPECT_EQ(Text(w.BookName), "Morvik_Quick");
    // The level whose book is attached does not reload it; a strong level opens its own.
    ItemWithId(w.mnuFixedDepth, 2)->trigger();
    EXPECT_EQ(w.MainGame->Book.get(), book);
    // Level 6 has a book row of its own, Morvik_Strong, so it is opened and attached.
    ItemWithId(w.mnuFixedDepth, 6)->trigger();
    EXPECT_EQ(Text(w.BookName), "Morvik_Strong");
    EXPECT_EQ(w.MainGame->Book->Name, "Morvik_Strong");
}

// START_AS_BLACK maps to ComputerColor: 0 to -1, 1 to 1, and 2 to 0. Each case runs in a fresh
// window.
TEST_F(WindowTest, NewGameTakesTheStoredOptions)
{
    const struct {
        int StartAsBlack, ComputerColor;
    } cases[] = {{0, -1}, {1, 1}, {2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.StartAsBlack);
        // Animation and book use are stored off too, to check that a new game takes them from the
        // row.
        Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET START_AS_BLACK = " + std::to_string(c.StartAsBlack) +
                                      ", BOOK_RANDOMNESS_ID = 1, ANIMATION = 0, USE_BOOK = 0");
        TKelvarisForm& w = ShowWindow();
        EXPECT_EQ(w.ComputerColor, c.ComputerColor);
        EXPECT_FALSE(w.Animation1->isChecked());
        EXPECT_FALSE(w.BoardForm->AnimationEnabled);
        EXPECT_FALSE(w.Usebook1->isChecked());
        ASSERT_TRUE(w.MainGame->Book);
        EXPECT_FALSE(w.MainGame->Book->RandomOn);
        // Randomness armed at the next new game.
        ItemWithId(w.mnuBookRandomness, 3)->trigger();
        w.NewGame();
        EXPECT_TRUE(w.MainGame->Book->RandomOn);
        EndWindow();
    }
}

// ---- the fault: a failed build keeps what was there

TEST_F(WindowTest, FailedBuildKeepsTheOldEnginesAndGameAndShowsTheError)
{
    // A damaged copy of the Talsen evaluation.
    ASSERT_TRUE(QFile::remove(Data.File("Talsen")));
    // The copy's Talsen entry is removed and replaced by a directory, so the evaluation is read
    // from the damaged file written below.
    ASSERT_TRUE(QDir(Data.Path()).mkdir("Talsen"));
    QFile source(QDir(test::BuiltDataDir()).filePath("Talsen/Talsen.coe"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QFile damaged(Data.File("Talsen/Talsen.coe"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Only the first half of the built evaluation is written, so reading it ends early and the
    // Talsen build fails.
    damaged.write(source.read(source.size() / 2));
    damaged.close();

    // The window starts with Morvik. The engine, game and book addresses are kept to prove that
    // the failed build replaces none of them.
    TKelvarisForm& w = ShowWindow();
    TOthelloEngine* engine = w.MainEngine.get();
    TGameInfo* game = w.MainGame.get();
    const TBook* book = w.MainGame->Book.get();
    // Column 6 and row 5 are f5, a legal first move, so the game has one move to keep.
    w.MainGame->MakeMove(w.MainGame->XYToSquare(6, 5)); // f5
    ASSERT_EQ(w.MainGame->MoveCount, 1);

    // Clicked through the program's event loop, as the menu does.
    QPushButton menuItem;
    // The button relays its click to the Talsen command, and ClickAsAPerson delivers it through
    // the event loop. An exception from the build then reaches the program's handler, which shows
    // it as a message starting "Exception : ".
    QObject::connect(&menuItem, &QPushButton::clicked, w.action_Talsen8x8, &QAction::trigger);
    const QStringList shown = CollectMessages([&] { test::ClickAsAPerson(&menuItem); });
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("Exception : ")) << Text(shown[0]);
    EXPECT_TRUE(shown[0].contains("Talsen")) << Text(shown[0]);

    // After the failure everything is Morvik's again: the engine, the game, the book, the tick and
    // the stored ENGINE_ID and ENGINE_NAME. The lock count is back at zero, so the Talsen command
    // can be tried again.
    EXPECT_EQ(w.MainEngine.get(), engine);
    EXPECT_EQ(w.MainGame.get(), game);
    EXPECT_EQ(w.MainGame->Book.get(), book);
    EXPECT_EQ(w.EngineName, "MORVIK");
    EXPECT_TRUE(w.action_Morvik8x8->isChecked());
    EXPECT_FALSE(w.action_Talsen8x8->isChecked());
    EXPECT_EQ(Setting("ENGINE_ID"), "2");
    EXPECT_EQ(Md->FieldText("ENGINE_NAME"), "MORVIK");
    EXPECT_EQ(w.LockCount, 0);
    EXPECT_TRUE(w.action_Talsen8x8->isEnabled());
    EXPECT_EQ(w.BoardForm->Game, game);
    // The game goes on where it was.
    EXPECT_EQ(w.MainGame->MoveCount, 1);
    // After f5 white's usual replies are f4, d6 and f6, so a live game must allow one of them.
    EXPECT_TRUE(w.MainGame->IsLegalMove(w.MainGame->XYToSquare(6, 4)) ||
                w.MainGame->IsLegalMove(w.MainGame->XYToSquare(4, 6)) ||
                w.MainGame->IsLegalMove(w.MainGame->XYToSquare(6, 6)));
    w.MainGame->MakeMove(w.MainGame->XYToSquare(6, 6)); // f6 for white
    EXPECT_EQ(w.MainGame->MoveCount, 2);
    // Other kinds still build.
    w.action_10x10->trigger();
    EXPECT_EQ(w.EngineName, "BRENK_10x10");
}

// Renaming engine 1's key to 'NOBODY' makes the Talsen build fail before any file is read. The
// message must name the unknown key, and the Morvik engine, tick and stored id stay.
TEST_F(WindowTest, UnknownEngineKeyIsAFailedBuild)
{
    Data.Exec("Kelvaris.qdb", "UPDATE ENGINES SET NAME = 'NOBODY' WHERE ID = 1");
    TKelvarisForm& w = ShowWindow();
    TOthelloEngine* engine = w.MainEngine.get();
    const QStringList shown = CollectMessages([&] { w.action_Talsen8x8->trigger(); });
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains("NOBODY")) << Text(shown[0]);
    EXPECT_EQ(w.MainEngine.get(), engine);
    EXPECT_TRUE(w.action_Morvik8x8->isChecked());
    EXPECT_EQ(Setting("ENGINE_ID"), "2");
}

// ---- lock

TEST_F(WindowTest, NestedLocksReleaseAtTheOutermostUnlock)
{
    // The locked list covers the game kinds, take-back, change player and every skin choice. The
    // free list must stay enabled throughout.
    TKelvarisForm& w = ShowWindow();
    std::vector<QAction*> locked{w.action_Morvik8x8, w.action_Talsen8x8,    w.action_10x10,
                                 w.action_Octagon,   w.action_TakeBackMove, w.action_ChangePlayer};
    for (QAction* a : Items(w.popupSkins)) locked.push_back(a);
    const std::vector<QAction*> free{w.action_KelvarisPlaysBlack,
                                     w.action_KelvarisSelfPlay,
                                     w.action_SetupBoard,
                                     w.mnuAnalyseMode,
                                     w.Usebook1,
                                     w.English1};
    auto enabled = [&](bool expected) {
        for (QAction* a : locked) EXPECT_EQ(a->isEnabled(), expected) << Text(a->objectName());
        for (QAction* a : free) EXPECT_TRUE(a->isEnabled()) << Text(a->objectName());
    };
    enabled(true);
    // Two locks need two unlocks. After one unlock the commands are still disabled.
    w.LockUI();
    w.LockUI();
    enabled(false);
    w.UnlockUI();
    enabled(false);
    // A redraw inside the lock takes and releases its own.
    w.RefreshBoard();
    enabled(false);
    w.UnlockUI();
    enabled(true);
    // The count returns to zero, so an unbalanced lock or unlock shows up here.
    EXPECT_EQ(w.LockCount, 0);
}

// ---- language and skin

TEST_F(WindowTest, LanguageSwitchChangesEveryCaptionAtOnce)
{
    // A node figure is set before the switches to prove that the panels keep it under each
    // language's caption.
    TKelvarisForm& w = ShowWindow();
    w.SetNodesText("1234");
    // Reads one caption by id and language from Languages.qdb for comparison.
    auto caption = [this](int id, int language) {
        return QString::fromStdString(
            Data.Value("Languages.qdb", "SELECT CAPTION FROM LANGUAGE_CAPTIONS WHERE ID = " + std::to_string(id) +
                                            " AND LANGUAGE_ID = " + std::to_string(language)));
    };
    const struct {
        QAction* Command;
        int Language;
    } steps[] = {{w.Greek1, 3}, {w.German1, 2}, {w.English1, 1}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Language);
        s.Command->trigger();
        EXPECT_EQ(Setting("LANGUAGE_ID"), std::to_string(s.Language));
        EXPECT_EQ(w.menu_Game->title(), caption(2, s.Language));
        // The menu bar's first entry is the game menu, so its text must follow the menu title.
        EXPECT_EQ(w.menuBar()->actions().first()->text(), caption(2, s.Language));
        EXPECT_EQ(w.Settings1->title(), caption(3, s.Language));
        EXPECT_EQ(w.Languages1->title(), caption(76, s.Language));
        EXPECT_EQ(w.action_TakeBackMove->text(), caption(44, s.Language));
        EXPECT_EQ(ItemWithId(w.mnuFixedDepth, 1)->text(), caption(100, s.Language));
        EXPECT_EQ(ItemWithId(w.mnuBookRandomness, 1)->text(), caption(120, s.Language));
        EXPECT_EQ(w.skinMenuEngine->text(), caption(42, s.Language));
        EXPECT_EQ(w.pnlGameInformations->caption(), caption(32, s.Language));
        EXPECT_EQ(w.spShowTime->title(), caption(33, s.Language));
        EXPECT_EQ(w.spBtnForce->text(), caption(37, s.Language));
        // Panels keep their figures under the new caption, with one colon.
        EXPECT_EQ(w.spDrawScore->text(), " " + caption(38, s.Language) + " ");
        EXPECT_TRUE(w.spDrawNodes->text().endsWith(": 1234")) << Text(w.spDrawNodes->text());
        // Exactly one colon proves that the caption and figure are joined once, not stacked.
        EXPECT_EQ(w.spDrawNodes->text().count(':'), 1) << Text(w.spDrawNodes->text());
        // Game kinds keep their design captions.
        EXPECT_EQ(w.action_Morvik8x8->text(), "8 x 8 (Morvik)");
        EXPECT_EQ(Checked(Items(w.Languages1)), s.Command);
    }
    // The tick comes from the stored language when the window opens.
    EndWindow();
    // The tick at start comes from the stored LANGUAGE_ID. Language 2 ticks German.
    Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET LANGUAGE_ID = 2");
    TKelvarisForm& german = ShowWindow();
    EXPECT_EQ(Checked(Items(german.Languages1)), german.German1);
}

// A stored language without captions: the window opens in English and says
// which language was not found, once.
TEST_F(WindowTest, UnknownStoredLanguageIsSaidOnceAndTheWindowOpensInEnglish)
{
    // No captions exist for language 99. The window must fall back to English and report it in
    // exactly one message.
    Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET LANGUAGE_ID = 99");
    // The notice waits for the window's build: opened while the evaluation
    // loads (it pumps events) it would run a modal loop inside the show.
    kelvaris::test::TEarlyMessageWatch early(Window);
    // As the program does: the evaluation's load keeps events running.
    SetMessagePump([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
    // The pump is switched off on leaving the test, even when an assertion returns early.
    struct TPumpOff {
        ~TPumpOff() { SetMessagePump(nullptr); }
    } pumpOff;
    const QStringList shown = CollectMessages([this] {
        ShowWindow();
        QTest::qWait(50);
        // Later work that looks captions up says nothing more.
        Window->action_KelvarisObserves->trigger();
        Window->Animation1->trigger();
        QTest::qWait(50);
    });
    ASSERT_EQ(shown.size(), 1) << Text(shown.join(" | "));
    EXPECT_FALSE(early.Opened);
    EXPECT_EQ(shown[0], "Languages.qdb holds no captions in language 99 (USER_OPTIONS.LANGUAGE_ID); the program is "
                        "shown in English.");
    TKelvarisForm& w = *Window;
    EXPECT_TRUE(w.isVisible());
    ASSERT_TRUE(w.MainGame);
    EXPECT_EQ(w.menu_Game->title().toStdString(),
              Data.Value("Languages.qdb", "SELECT CAPTION FROM LANGUAGE_CAPTIONS WHERE ID = 2 AND LANGUAGE_ID = 1"));
    // The stored language is left as 99. The fallback to English is not written back.
    EXPECT_EQ(Setting("LANGUAGE_ID"), "99");
}

// While the start's message is open nothing analyses, whatever the stored
// mode; after it the stored mode holds: off stays off, on starts the worker.
TEST_F(WindowTest, NothingAnalysesUntilTheStartsMessageIsRead)
{
    // A skin id without a row is what gives the start its message, so a build without skins cannot
    // set this up.
    if (!KELVARIS_SHIPS_SKINS) GTEST_SKIP() << "this build ships no skins";
    // The test runs once with analysis stored off and once with it stored on.
    for (const int stored : {0, 1}) {
        SCOPED_TRACE(stored);
        // A skin without a row: the start has something to say. The
        // computer white, so the human is to move at once.
        Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET SKIN_ID = 99, START_AS_BLACK = 0, ANALYSE_MODE = " +
                                      std::to_string(stored));
        // seen counts messages found, and analysing counts those met while analysis was on or its
        // worker existed. ticked counts those where the menu tick differed from the stored mode.
        int seen = 0, analysing = 0, ticked = 0;
        bool inside = false;
        QTimer answer;
        answer.setInterval(10);
        // Every 10 ms the timer looks for a visible program message and answers it. The inside
        // flag stops re-entry, since qWait runs the event loop and this handler would fire again
        // within it.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (inside) return;
            inside = true;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<TKelvarisMessage*>(top); m && m->isVisible() && Window) {
                    ++seen;
                    // Time for a worker to report, were one running.
                    QTest::qWait(200);
                    if (Window->AnalysisThread || Window->AnalyseMode) ++analysing;
                    if (Window->mnuAnalyseMode->isChecked() != (stored == 1)) ++ticked;
                    m->OkButton->click();
                }
            inside = false;
        });
        answer.start();
        // Switched on only around the show, so the start's report opens as a message window the
        // timer can answer.
        TKelvarisApplication::ShowsExceptions = true;
        ShowWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return seen > 0; }, 5000));
        QTest::qWait(50);
        TKelvarisApplication::ShowsExceptions = false;
        answer.stop();
        EXPECT_EQ(seen, 1);
        EXPECT_EQ(analysing, 0) << "the board was analysed under the start's message";
        EXPECT_EQ(ticked, 0) << "the tick showed another mode than the stored one";
        // After the message the window must follow the stored mode. The worker exists only when
        // the mode was stored on, and the stored column is unchanged.
        EXPECT_EQ(Window->AnalyseMode, stored == 1);
        EXPECT_EQ(Window->mnuAnalyseMode->isChecked(), stored == 1);
        EXPECT_EQ(Window->AnalysisThread != nullptr, stored == 1);
        EXPECT_EQ(Setting("ANALYSE_MODE"), std::to_string(stored));
        EndWindow();
    }
}

// The human's clock waits for the start's message as the analysis does:
// the time it takes to read it is not the human's. Then it runs.
TEST_F(WindowTest, TheHumansClockWaitsUntilTheStartsMessageIsRead)
{
    // Like the analysis test above, this needs a skin without a row to produce the start's
    // message.
    if (!KELVARIS_SHIPS_SKINS) GTEST_SKIP() << "this build ships no skins";
    // A skin without a row: the start has something to say. The computer
    // white and a fixed level: the human's clock counts up from zero at once.
    Data.Exec("Kelvaris.qdb",
              "UPDATE USER_OPTIONS SET SKIN_ID = 99, START_AS_BLACK = 0, SEARCH_ID = 1, ANALYSE_MODE = 0");
    // running counts messages met while the clock timer was active. shown keeps the human's clock
    // text read under the message.
    int seen = 0, running = 0;
    QString shown;
    bool inside = false;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (inside) return;
        inside = true;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<TKelvarisMessage*>(top); m && m->isVisible() && Window) {
                ++seen;
                // Three ticks of the clock, were it running.
                QTest::qWait(300);
                if (Window->TimeTimer->isActive()) ++running;
                shown = Window->spBlackTime->text();
                m->OkButton->click();
            }
        inside = false;
    });
    answer.start();
    TKelvarisApplication::ShowsExceptions = true;
    ShowWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen > 0; }, 5000));
    // Switched on only around the show, as in the analysis test.
    TKelvarisApplication::ShowsExceptions = false;
    answer.stop();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(running, 0) << "the clock ran under the start's message";
    // With a fixed level the clock counts up from zero. Under the message it must still read zero.
    EXPECT_EQ(shown, "00:00:00.0");
    EXPECT_TRUE(Window->TimeTimer->isActive());
    // The computer plays white, so black is the human. Black's clock must start once the message
    // is answered, while white's stays at zero.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window->spBlackTime->text() != "00:00:00.0"; }, 5000))
        << "the clock does not run once the message is read";
    EXPECT_EQ(Window->spWhiteTime->text(), "00:00:00.0");
}

TEST_F(WindowTest, SkinSwitchChangesStyleSheetAndBoardPictures)
{
    // At least two skins are needed to switch from the ticked one to another.
    if (Items(ShowWindow().popupSkins).size() < 2) GTEST_SKIP() << "fewer than two skins built";
    TKelvarisForm& w = *Window;
    QAction* other = nullptr;
    // Picks the last unticked skin.
    for (QAction* a : Items(w.popupSkins))
        if (!a->isChecked()) other = a;
    ASSERT_NE(other, nullptr);
    // The style sheet and board picture are kept to prove that both change.
    const QString before = qApp->styleSheet();
    const QImage board = w.BoardForm->BoardPicture;
    other->trigger();
    EXPECT_EQ(Setting("SKIN_ID"), std::to_string(other->data().toInt()));
    EXPECT_TRUE(other->isChecked());
    EXPECT_NE(qApp->styleSheet(), before);
    // The new style sheet is exactly the one Gm gives for the program.
    EXPECT_EQ(qApp->styleSheet(), Gm->ProgramStyleSheet());
    EXPECT_NE(w.BoardForm->BoardPicture, board);
}

// ---- frame and bounds

TEST_F(WindowTest, BoundsRestoredFromTheSettingsRow)
{
    // The expectations fit a 1600 x 900 work area at the origin. None stored gives the centred
    // default: (1600 - 656) / 2 = 472 and (900 - 684) / 2 = 108. A left of 0 alone still counts as
    // stored. Bounds wholly off the screen fall back to the default, and oversize bounds shrink to
    // the whole screen. For partly off, 1200 + 700 passes 1600, so the left becomes 900, and 500 +
    // 600 passes 900, so the top becomes 300.
    const struct {
        const char* Case;
        const char* Stored; // left, top, width, height
        QRect Expected;
    } cases[] = {
        {"none stored", "0, 0, 0, 0", QRect(472, 108, 656, 684)},
        {"only left 0", "0, 40, 700, 600", QRect(0, 40, 700, 600)},
        {"wholly off the screen", "2000, 100, 700, 600", QRect(472, 108, 656, 684)},
        // Fitted into the screen, and the fitted bounds are what is saved.
        {"as large as 16 bits hold", "0, 0, 32767, 32767", QRect(0, 0, 1600, 900)},
        {"from a larger screen", "100, 50, 3840, 2160", QRect(0, 0, 1600, 900)},
        {"partly off the screen", "1200, 500, 700, 600", QRect(900, 300, 700, 600)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // All four bounds are written in one row-value UPDATE, with maximised cleared so the
        // bounds are used as they are.
        Data.Exec("Kelvaris.qdb",
                  std::string("UPDATE USER_OPTIONS SET (FORM_LEFT, FORM_TOP, FORM_WIDTH, FORM_HEIGHT) = (") + c.Stored +
                      "), FORM_MAXIMIZED = 0");
        TKelvarisForm& w = ShowWindow();
        EXPECT_EQ(QRect(w.pos(), w.size()), c.Expected);
        // After the window ends, the saved row must hold the fitted bounds rather than the stored
        // input.
        EndWindow();
        // The next start finds the bounds the window had.
        EXPECT_EQ(Setting("FORM_LEFT") + "," + Setting("FORM_TOP") + "," + Setting("FORM_WIDTH") + "," +
                      Setting("FORM_HEIGHT"),
                  std::to_string(c.Expected.x()) + "," + std::to_string(c.Expected.y()) + "," +
                      std::to_string(c.Expected.width()) + "," + std::to_string(c.Expected.height()));
        EXPECT_EQ(Setting("FORM_MAXIMIZED"), "0");
    }
}

// Stored lower and smaller than the window's least size allows, the window
// is fitted to the screen at that size: its foot stays on the screen.
TEST_F(WindowTest, StoredBoundsBelowTheLeastSizeFitTheScreenAtIt)
{
    // The least height and the work area's bottom edge come from a first window, so the stored
    // bounds below can be set relative to them.
    TKelvarisForm& first = ShowWindow();
    const int least = first.minimumHeight();
    const TRect area = TKelvarisForm::ScreenLayout().WorkArea;
    const int foot = area.Top + area.Height;
    EndWindow();
    ASSERT_GT(least, 100);
    // The stored bottom edge lies exactly at the foot, but the height is 18 below the least. Grown
    // to the least height at the same top, the window would reach 18 past the foot. It is instead
    // moved up to foot - least. With a least height of 500 and a foot of 900, the stored top is
    // 418 and the height 482, and the window shows at top 400 with height 500.
    Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET FORM_LEFT = 472, FORM_TOP = " + std::to_string(foot - least + 18) +
                                  ", FORM_WIDTH = 656, FORM_HEIGHT = " + std::to_string(least - 18) +
                                  ", FORM_MAXIMIZED = 0");
    TKelvarisForm& w = ShowWindow();
    QTest::qWait(20);
    EXPECT_EQ(w.minimumHeight(), least) << "the least height is the same all along";
    EXPECT_EQ(w.geometry(), QRect(472, foot - least, 656, least));
}

// Whatever size the window had at its end (grown past the screen, as a
// skin could make it), the bounds stored fit the screen: they were stored
// at every quit and met at every start.
TEST_F(WindowTest, BoundsStoredAtTheEndFitTheScreen)
{
    // Each case gives the geometry forced on the window and the bounds saved at its end. 5209 x
    // 5206 is saved as the whole screen. A 2206 height is cut to 900 with the top moved to 0. A
    // width of 3000 is cut to 1600 while the left of -9000 is kept.
    const struct {
        const char* Case;
        QRect Window;
        const char* Stored;
    } cases[] = {
        {"grown past the screen", QRect(472, 108, 5209, 5206), "0,0,1600,900"},
        {"taller than the screen", QRect(472, 108, 656, 2206), "472,0,656,900"},
        {"off the screen", QRect(-9000, 100, 3000, 700), "-9000,100,1600,700"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET FORM_MAXIMIZED = 0");
        TKelvarisForm& w = ShowWindow();
        w.setGeometry(c.Window);
        QCoreApplication::processEvents();
        // Asserted first, so a size the window refused cannot pass for one fitted at the end.
        ASSERT_EQ(w.geometry(), c.Window);
        EndWindow();
        EXPECT_EQ(Setting("FORM_LEFT") + "," + Setting("FORM_TOP") + "," + Setting("FORM_WIDTH") + "," +
                      Setting("FORM_HEIGHT"),
                  c.Stored);
    }
}

// Maximising must store the flag while keeping the normal bounds written before, 100, 50, 700 and
// 650.
TEST_F(WindowTest, MaximisedExitKeepsTheStoredBounds)
{
    Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET FORM_LEFT = 100, FORM_TOP = 50, FORM_WIDTH = 700, "
                              "FORM_HEIGHT = 650, FORM_MAXIMIZED = 0");
    TKelvarisForm& w = ShowWindow();
    w.showMaximized();
    QCoreApplication::processEvents();
    EndWindow();
    EXPECT_EQ(Setting("FORM_MAXIMIZED"), "1");
    EXPECT_EQ(Setting("FORM_LEFT") + "," + Setting("FORM_TOP") + "," + Setting("FORM_WIDTH") + "," +
                  Setting("FORM_HEIGHT"),
              "100,50,700,650");
    // The next start restores those bounds, then maximises (to the screen, in the skinned frame).
    TKelvarisForm& again = ShowWindow();
    // The next start maximises through the skinned frame, whose maximised geometry is the whole
    // screen.
    EXPECT_TRUE(again.spKelvarisSkin->IsMaximized());
    EXPECT_EQ(again.geometry(), again.screen()->geometry());
}

// The rolled state is stored in GAME_INFO_SHOWN, as 0 when rolled up, and a new window starts in
// the stored state. Clicking again unrolls the panel and stores 1.
TEST_F(WindowTest, RolledUpPanelStaysRolledUp)
{
    TKelvarisForm& w = ShowWindow();
    ASSERT_FALSE(w.pnlGameInformations->RolledUp());
    QTest::mouseClick(w.pnlGameInformations->RollButton, Qt::LeftButton);
    EXPECT_TRUE(w.pnlGameInformations->RolledUp());
    // Rolled up, the panel narrows to little more than its roll button.
    EXPECT_LT(w.pnlGameInformations->width(), 60);
    EndWindow();
    EXPECT_EQ(Setting("GAME_INFO_SHOWN"), "0");
    TKelvarisForm& again = ShowWindow();
    EXPECT_TRUE(again.pnlGameInformations->RolledUp());
    QTest::mouseClick(again.pnlGameInformations->RollButton, Qt::LeftButton);
    EndWindow();
    EXPECT_EQ(Setting("GAME_INFO_SHOWN"), "1");
}

// The window is made but never shown, so the resize handler runs before the board's first draw.
TEST_F(WindowTest, ResizeBeforeTheFirstDrawOnlyPlacesThePanel)
{
    Open();
    Window = std::make_unique<TKelvarisForm>();
    TKelvarisForm& w = *Window;
    w.resize(700, 600);
    // Here the handler must only size the board panel square. It must not draw the board, start
    // the label timer or show coordinate labels.
    w.FormResize();
    EXPECT_FALSE(w.BoardForm->Drawn);
    EXPECT_FALSE(w.LabelTimer->isActive());
    EXPECT_EQ(w.spPaintPanel->width(), w.spPaintPanel->height());
    EXPECT_FALSE(w.CoordinateLabels[0]->isVisible());
}

// After a resize the board panel stays square and inside the label panel, and the coordinate
// labels appear only after the label timer fires once.
TEST_F(WindowTest, SquareBoardPanelAndCoordinateLabelsFollowAResize)
{
    TKelvarisForm& w = ShowWindow();
    w.resize(900, 700);
    QCoreApplication::processEvents();
    const QRect p = w.spPaintPanel->geometry();
    EXPECT_EQ(p.width(), p.height());
    EXPECT_GT(p.width(), 300);
    EXPECT_TRUE(QRect(QPoint(0, 0), w.spLabelPanel->size()).contains(p));
    // The labels come with the delayed re-layout, once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.CoordinateLabels[0]->isVisible(); }, 2000));
    EXPECT_FALSE(w.LabelTimer->isActive());
    int shown = 0;
    for (QLabel* l : w.CoordinateLabels) shown += l->isVisible() ? 1 : 0;
    // An 8 x 8 board shows 16 labels: entries 0 to 7 are the letters a to h and entries 8 to 15
    // the numbers from 1. Letters sit above the board and numbers to its left.
    EXPECT_EQ(shown, 16);
    EXPECT_EQ(w.CoordinateLabels[0]->text(), "a");
    EXPECT_EQ(w.CoordinateLabels[7]->text(), "h");
    EXPECT_EQ(w.CoordinateLabels[8]->text(), "1");
    EXPECT_LT(w.CoordinateLabels[0]->geometry().bottom(), p.top());
    EXPECT_LT(w.CoordinateLabels[8]->geometry().right(), p.left());
    // A resize hides them at once and starts the timer.
    w.resize(800, 650);
    EXPECT_FALSE(w.CoordinateLabels[0]->isVisible());
    EXPECT_TRUE(w.LabelTimer->isActive());
    // A 10 x 10 board uses entries 0 to 19, letters a to j and then numbers from 1 to 10. Entry 20
    // stays hidden.
    w.action_10x10->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.CoordinateLabels[19]->isVisible(); }, 2000));
    EXPECT_EQ(w.CoordinateLabels[9]->text(), "j");
    EXPECT_EQ(w.CoordinateLabels[19]->text(), "10");
    EXPECT_FALSE(w.CoordinateLabels[20]->isVisible());
}

// ---- clocks, status panels, force button, move list

TEST_F(WindowTest, TimedLevelClocksOverElevenTicks)
{
    // Timed level 11 gives both sides five minutes.
    Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET SEARCH_ID = 11"); // 300,000 ms
    TKelvarisForm& w = ShowWindow();
    EXPECT_EQ(Text(w.spBlackTime->text()), "00:05:00.0");
    EXPECT_EQ(Text(w.spWhiteTime->text()), "00:05:00.0");
    // Black's f5 makes white the side to move, so only white's clock is driven by the ticks.
    w.MainGame->MakeMove(w.MainGame->XYToSquare(6, 5)); // white to move
    // A tick is a tenth of a second, and the first tick after the move takes nothing off. The
    // ticks 2 to 11 take ten tenths, so 11 ticks show 04:59.0.
    w.TimeTimerTimer();
    EXPECT_EQ(Text(w.spWhiteTime->text()), "00:05:00.0");
    for (int i = 2; i <= 11; ++i) w.TimeTimerTimer();
    EXPECT_EQ(Text(w.spWhiteTime->text()), "00:04:59.0");
    EXPECT_EQ(Text(w.spBlackTime->text()), "00:05:00.0");
    EXPECT_EQ(w.WhiteTicks, 11);
    // A fixed level shows zero and counts up.
    ItemWithId(w.mnuFixedDepth, 1)->trigger();
    EXPECT_EQ(Text(w.spWhiteTime->text()), "00:00:00.0");
    EXPECT_EQ(w.WhiteTicks, 0);
    for (int i = 0; i < 12; ++i) w.TimeTimerTimer();
    EXPECT_EQ(Text(w.spWhiteTime->text()), "00:00:01.1");
}

TEST_F(WindowTest, StatusPanelsNodesPerSecondAndForceButton)
{
    TKelvarisForm& w = ShowWindow();
    // Each setter puts its caption, a colon and the value behind leading blanks. The score and
    // depth panels take two blanks and the move panel one.
    w.SetScoreText("1.25");
    w.SetDepthText("6");
    w.SetBestLineText("f5 d6");
    w.SetMoveText("[2/4] c3");
    EXPECT_EQ(Text(w.spDrawScore->text()), "  Score : 1.25");
    EXPECT_EQ(Text(w.spDrawDepth->text()), "  Depth : 6");
    EXPECT_EQ(Text(w.spDrawBestLine->text()), "  Bestline : f5 d6");
    EXPECT_EQ(Text(w.spDrawMoves->text()), " Move : [2/4] c3");

    // The status tick raises the engine's node report and the rate.
    TOthelloEngine& e = *w.MainEngine;
    // Each status tick turns the nodes counted since the last tick into a rate of twice that
    // number. From 0 to 5000 the rate is 10,000, and from 5000 to 6000 it is 2000. When the count
    // falls to 300, a new search has begun, and 300 itself gives 600.
    w.LastNodeCount = 0;
    e.NodeCount = 5000;
    w.SearchTimerTimer();
    EXPECT_EQ(Text(w.spNodesPerSecond->text()), " n/sec : 10000");
    EXPECT_TRUE(w.spDrawNodes->text().contains("5")) << Text(w.spDrawNodes->text());
    EXPECT_EQ(w.spDrawNodes->text().count(':'), 1) << Text(w.spDrawNodes->text());
    e.NodeCount = 6000;
    w.SearchTimerTimer();
    EXPECT_EQ(Text(w.spNodesPerSecond->text()), " n/sec : 2000");
    e.NodeCount = 300; // a new search started counting again
    w.SearchTimerTimer();
    EXPECT_EQ(Text(w.spNodesPerSecond->text()), " n/sec : 600");

    // The force button shows once a search has run a second, and stops it.
    w.Searching = true;
    w.SearchStart = GetTickCount64() - 500;
    w.SearchTimerTimer();
    EXPECT_TRUE(w.spBtnForce->isHidden());
    w.SearchStart = GetTickCount64() - 1000;
    w.SearchTimerTimer();
    EXPECT_FALSE(w.spBtnForce->isHidden());
    // The stop flag is cleared first, so Aborted proves that the click set it.
    e.ClearStopFlag();
    QTest::mouseClick(w.spBtnForce, Qt::LeftButton);
    EXPECT_TRUE(e.Aborted.load());
    w.Searching = false;

    // A reset leaves each panel with its caption and an empty value.
    w.ResetStatusPanels();
    EXPECT_EQ(Text(w.spDrawScore->text()), "  Score : ");
    EXPECT_EQ(Text(w.spDrawMoves->text()), " Move : ");
}

// A 240-character best line, a long node count and a doubled score must not change the window's
// 656 x 684 size. The minimum size hint must also stay within the old width, so that size could
// always be given back.
TEST_F(WindowTest, LongStatusTextsNeverResizeTheWindow)
{
    TKelvarisForm& w = ShowWindow();
    const QSize before = w.size();
    ASSERT_EQ(before, QSize(656, 684));
    std::string line;
    for (int i = 0; i < 40; ++i) line += "f5 d6 ";
    w.SetBestLineText(line);
    w.SetNodesText("123456789012345678");
    w.SetScoreText("-12.345(Book) -12.345(Book)");
    QCoreApplication::processEvents();
    // The window could not even be given its old width back otherwise.
    EXPECT_LE(w.minimumSizeHint().width(), before.width());
    EXPECT_EQ(w.size(), before);
    EXPECT_LE(w.spDrawBestLine->geometry().right(), w.StatStatusBar->width());
    // The panel cuts the line off visibly and keeps it whole as its tooltip.
    EXPECT_TRUE(w.spDrawBestLine->ShownText().endsWith(QChar(0x2026)));
    EXPECT_EQ(w.spDrawBestLine->toolTip(), w.spDrawBestLine->text());
    EndWindow();
    // The unchanged width is also what gets saved.
    EXPECT_EQ(Setting("FORM_WIDTH"), "656");
}

// In each language the usual status values and clock texts must show unshortened. Each clock label
// must be at least as wide as its text needs. The clock values use digit 8 in every place.
TEST_F(WindowTest, UsualStatusTextsAndClocksShowWholeInEveryLanguage)
{
    TKelvarisForm& w = ShowWindow();
    for (QAction* language : {w.English1, w.German1, w.Greek1}) {
        SCOPED_TRACE(Text(language->objectName()));
        language->trigger();
        w.SetDepthText("24");
        w.SetMoveText("[12/12] j10");
        w.SetNodesText("123456789");
        w.spBlackTime->setText("00:00:00.0");
        w.spWhiteTime->setText("88:88:88.8");
        for (const char* score : {"-40  [100%]", "-12.345(Book)"}) {
            w.SetScoreText(score);
            QCoreApplication::processEvents();
            for (TStatusPanel* p : {w.spDrawScore, w.spDrawDepth, w.spDrawMoves, w.spDrawNodes})
                EXPECT_EQ(Text(p->ShownText()), Text(p->text())) << Text(p->objectName());
        }
        for (QLabel* l : {w.spBlackLabel, w.spWhiteLabel, w.spBlackTime, w.spWhiteTime})
            EXPECT_LE(l->sizeHint().width(), l->width()) << Text(l->objectName()) << " " << Text(l->text());
        EXPECT_EQ(w.size(), QSize(656, 684));
    }
}

// The first move is white's, so black's cell in the first row stays empty and white's entry is
// numbered 01.
TEST_F(WindowTest, MoveListFromWhiteFirstAndAPass)
{
    TKelvarisForm& w = ShowWindow();
    TGameInfo& g = *w.MainGame;
    // White a1, black b1: black has no move, white plays c1.
    TBoard board = g.Squares;
    // The board is cleared to four stones. White c1 flips b1 back through a1, and the pair at h7
    // and h8 leaves the game running after c1.
    for (int y = 1; y <= 8; ++y)
        for (int x = 1; x <= 8; ++x) board[g.XYToSquare(x, y)] = 0;
    board[g.XYToSquare(1, 1)] = White;
    board[g.XYToSquare(2, 1)] = Black;
    board[g.XYToSquare(8, 8)] = White; // keeps the game going after c1
    board[g.XYToSquare(8, 7)] = Black;

    g.SetupPosition(board, White);
    g.MakeMove(g.XYToSquare(3, 1));
    ASSERT_EQ(g.MoveCount, 1);
    w.RefreshMoveList();
    EXPECT_EQ(Text(w.spMovesGrid->item(0, 0)->text()), "");
    EXPECT_EQ(Text(w.spMovesGrid->item(0, 1)->text()), "     01. c1");
    // The current cell is put on the last entry, here white's column in the first row.
    EXPECT_EQ(w.spMovesGrid->currentRow(), 0);
    EXPECT_EQ(w.spMovesGrid->currentColumn(), 1);

    // With black to move, black has no flanking move, so it must pass.
    g.SetupPosition(board, Black);
    ASSERT_TRUE(g.MustPass());
    g.MakeMove(PassMove);
    g.MakeMove(g.XYToSquare(3, 1));
    ASSERT_EQ(g.MoveCount, 2);
    w.RefreshMoveList();
    // A pass takes a numbered entry of its own, so white's c1 becomes entry 02.
    EXPECT_EQ(Text(w.spMovesGrid->item(0, 0)->text()), "     01. pass");
    EXPECT_EQ(Text(w.spMovesGrid->item(0, 1)->text()), "     02. c1");
    // Rows of the longer list before are emptied.
    for (int row = 1; row < w.spMovesGrid->rowCount(); ++row)
        for (int column = 0; column < 2; ++column) EXPECT_EQ(Text(w.spMovesGrid->item(row, column)->text()), "");
}

namespace {

// The text rectangle and elision the view draws a cell with.
struct TCellOption : QStyledItemDelegate {
    // Builds the style option the view would draw the cell with: the viewport's state, the grid's
    // font and elide mode, and the cell's rectangle. initStyleOption then fills in the cell's
    // text. It is protected in QStyledItemDelegate, hence the derived struct.
    QStyleOptionViewItem Of(QTableWidget* grid, int row, int column) const
    {
        QStyleOptionViewItem option;
        option.initFrom(grid->viewport());
        option.font = grid->font();
        option.fontMetrics = QFontMetrics(option.font);
        option.textElideMode = grid->textElideMode();
        const QModelIndex index = grid->model()->index(row, column);
        option.rect = grid->visualRect(index);
        initStyleOption(&option, index);
        return option;
    }
};

// Long games with many passes (square 1), past entry 99 where the board
// allows it.
const struct {
    // Names the case in the trace.
    const char* Name;
    // A member pointer to the window's game-kind command, resolved on the live window at the time
    // of the test.
    QAction* TKelvarisForm::*Kind;
    // Square numbers separated by blanks, played in order. Square 1 is a pass.
    const char* Line;
} LongGames[] = {
    {"8 x 8, 67 entries", &TKelvarisForm::action_Morvik8x8,
     "34 33 43 35 25 42 52 24 14 53 36 15 64 74 16 32 23 51 31 13 12 21 11 26 27 17 37 38 18 1 61 62 75 41 84 71 81 "
     "86 46 73 22 1 56 1 28 1 48 1 66 76 63 57 58 1 65 47 67 77 68 1 82 72 83 1 85 1 87"},
    {"10 x 10, 102 entries", &TKelvarisForm::action_10x10,
     "53 54 55 52 64 42 40 39 67 76 75 63 88 41 27 68 44 28 16 51 50 43 56 69 57 32 33 58 70 79 21 45 92 22 31 62 90 "
     "49 29 17 15 18 38 14 30 20 34 46 37 19 61 26 13 25 1 80 81 82 1 105 91 94 118 104 117 116 93 106 128 130 1 129 "
     "1 100 99 110 89 87 111 113 101 122 125 73 85 74 112 123 103 127 109 115 86 98 102 124 121 1 97 1 114 126"},
    {"octagon, 105 entries", &TKelvarisForm::action_Octagon,
     "53 52 64 54 42 63 90 43 55 56 44 102 76 89 57 30 17 18 41 28 19 31 29 45 32 33 20 70 46 67 58 1 82 1 69 68 80 "
     "81 79 93 16 91 94 1 105 106 92 104 15 27 113 114 115 124 116 126 26 117 40 1 103 1 125 1 39 1 123 1 128 1 51 "
     "1 87 1 100 74 98 1 111 1 127 1 50 37 85 61 49 1 112 110 97 38 62 1 99 1 73 1 86 1 75 1 88 1 101"},
};

} // namespace

// Every entry of a long game shows whole: its text fits the cell it is
// drawn in with the grid's font, and both columns lie inside the grid's
// visible part, on every board in every skin. Entries up to 99 keep all
// five leading blanks.
TEST_F(WindowTest, EveryMoveListEntryFitsItsColumn)
{
    // Every skin choice is tried on every long game. With no skins built, one pass runs with a
    // null entry and no skin.
    TKelvarisForm& w = ShowWindow();
    QList<QAction*> skins;
    for (QAction* a : w.popupSkins->actions())
        if (!a->isSeparator()) skins << a;
    if (skins.isEmpty()) skins << nullptr; // unskinned
    QTableWidget* grid = w.spMovesGrid;
    const TCellOption cell;
    for (const auto& game : LongGames) {
        (w.*game.Kind)->trigger();
        for (QAction* skin : skins) {
            SCOPED_TRACE(std::string(game.Name) + ", " + (skin ? Text(skin->text()) : std::string("no skin")));
            if (skin) skin->trigger();
            TGameInfo& g = *w.MainGame;
            g.NewGame();
            std::istringstream line(game.Line);
            // Each number must be accepted as one move, so a bad entry stops the case at the move
            // it names.
            for (int square; line >> square;) {
                const int before = g.MoveCount;
                g.MakeMove(square);
                ASSERT_EQ(g.MoveCount, before + 1) << "move " << square << " refused";
            }
            // The game passes 60 entries on 8 x 8 and 99 on the larger boards, so three-digit
            // entry numbers are drawn.
            ASSERT_GT(g.MoveCount, w.EngineBoard == BoardType8x8 ? 60 : 99);
            w.RefreshMoveList();
            QCoreApplication::processEvents();
            for (int column = 0; column < 2; ++column) {
                // Both columns must lie wholly inside the viewport, neither scrolled left nor
                // running past its right edge.
                EXPECT_GE(grid->columnViewportPosition(column), 0) << "column " << column << " is cut on the left";
                EXPECT_LE(grid->columnViewportPosition(column) + grid->columnWidth(column), grid->viewport()->width())
                    << "column " << column << " is cut on the right";
            }
            // The text room is the style's item text rectangle, less the focus frame margin plus
            // one pixel on each side.
            const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
            int checked = 0;
            for (int row = 0; row < grid->rowCount(); ++row)
                for (int column = 0; column < 2; ++column) {
                    const QStyleOptionViewItem option = cell.Of(grid, row, column);
                    if (option.text.isEmpty()) continue;
                    const QRect text = grid->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, grid);
                    // A text fits when eliding it to this room leaves it unchanged. The message
                    // gives the text's width against the room.
                    const int room = text.width() - 2 * margin;
                    EXPECT_EQ(Text(option.fontMetrics.elidedText(option.text, option.textElideMode, room)),
                              Text(option.text))
                        << option.fontMetrics.horizontalAdvance(option.text) << " pixels in " << room;
                    // The entry number is the part before the dot. "     01. c1" gives 1, so
                    // entries below 100 must keep all five leading blanks.
                    if (option.text.trimmed().section('.', 0, 0).toInt() < 100) {
                        EXPECT_TRUE(option.text.startsWith("     ")) << Text(option.text);
                    }
                    ++checked;
                }
            // One non-empty cell per move proves that every entry, passes included, is shown and
            // that no stale text remains.
            EXPECT_EQ(checked, g.MoveCount);
        }
    }
}

// Morvik, engine 2, is what the window builds at start, so renaming its key makes the first build
// fail.
TEST_F(WindowTest, FailedFirstBuildShowsTheWindowAndTheError)
{
    Data.Exec("Kelvaris.qdb", "UPDATE ENGINES SET NAME = 'NOBODY' WHERE ID = 2");
    const QStringList shown = CollectMessages([this] {
        ShowWindow();
        QTest::qWait(50);
    });
    TKelvarisForm& w = *Window;
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("Exception : ")) << Text(shown[0]);
    EXPECT_TRUE(shown[0].contains("NOBODY")) << Text(shown[0]);
    // The window still shows, holds no game and is left unlocked after the failed first build.
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.MainGame);
    EXPECT_EQ(w.LockCount, 0);
    // Another game kind builds.
    w.action_Talsen8x8->trigger();
    EXPECT_EQ(w.EngineName, "TALSEN");
    ASSERT_TRUE(w.MainGame);
    EXPECT_EQ(w.BoardForm->Game, w.MainGame.get());
}
