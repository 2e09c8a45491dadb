// The window when a skin or an evaluation fails to load: the view, the game
// and the engines stay whole and usable, only a skin that loaded is stored,
// and the program starts with a skin that loads.
#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "AnalysisRunner.h"
#include "BoardForm_U.h"
#include "BoardGeometry.h"
#include "DataRules.h"
#include "GameInfo.h"
#include "OthelloEngine.h"
#include "Platform.h"
#include "SkinFrame.h"
#include "WindowFixture.h"

using namespace kelvaris;
using kelvaris::test::ClickSquare;
using kelvaris::test::CollectMessages;
using kelvaris::test::FirstLegalMove;
using kelvaris::test::Hex;
using kelvaris::test::TEarlyMessageWatch;
using kelvaris::test::WindowTest;

namespace {

QAction* SkinItem(TKelvarisForm& w, int id)
{
    for (QAction* a : w.popupSkins->actions())
        if (a->data().toInt() == id) return a;
    ADD_FAILURE() << "no skin item " << id;
    return nullptr;
}

// Qt's warnings while it lives, passed on as well.
class TWarnings {
public:
    TWarnings()
    {
        Current = this;
        Previous = qInstallMessageHandler(Catch);
    }
    ~TWarnings()
    {
        qInstallMessageHandler(Previous);
        Current = nullptr;
    }
    // The warnings that tell of a skin gone wrong: sizes no widget can have,
    // a sheet Qt dropped.
    QStringList OfSkins() const
    {
        QStringList found;
        for (const QString& t : Texts)
            if (t.contains("Negative sizes") || t.contains("stylesheet", Qt::CaseInsensitive)) found << t;
        return found;
    }

private:
    static void Catch(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtWarningMsg && Current) Current->Texts << text;
        Previous(type, context, text);
    }
    QStringList Texts;
    static inline QtMessageHandler Previous = nullptr;
    static inline TWarnings* Current = nullptr;
};

int TickedSkin(TKelvarisForm& w)
{
    int ticked = 0;
    for (QAction* a : w.popupSkins->actions())
        if (a->isChecked()) {
            EXPECT_EQ(ticked, 0) << "two skins ticked";
            ticked = a->data().toInt();
        }
    return ticked;
}

} // namespace

class FailedLoadTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (!KELVARIS_SHIPS_SKINS) GTEST_SKIP() << "this build ships no skins";
        // The computer white, no animation, no analysis: clicks play at once.
        Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET ENGINE_ID = 2, SEARCH_ID = 1, SKIN_ID = 1, "
                                  "START_AS_BLACK = 0, ANIMATION = 0, ANALYSE_MODE = 0");
    }
    void DamageBoard(int skinId, const char* column)
    {
        Data.Exec("Skins.qdb", std::string("UPDATE BOARD_SKINS SET ") + column +
                                   " = x'FFD8FF00' WHERE ID = (SELECT BOARD_SKIN_ID FROM SKINS WHERE ID = " +
                                   std::to_string(skinId) + ")");
    }
    void DamageStyleSheet(int skinId)
    {
        Data.Exec("Skins.qdb", "UPDATE SKINS SET SKIN = x'0102030405' WHERE ID = " + std::to_string(skinId));
    }
    // A sheet that decompresses: the skin's own with text added at its end.
    void AddToStyleSheet(int skinId, const std::string& added)
    {
        const std::string id = std::to_string(skinId);
        const std::string blob = Data.Value("Skins.qdb", "SELECT SKIN FROM SKINS WHERE ID = " + id);
        const std::string sheet = UncompressStyleSheet(reinterpret_cast<const uint8_t*>(blob.data()), blob.size());
        Data.Exec("Skins.qdb",
                  "UPDATE SKINS SET SKIN = x'" + Hex(CompressStyleSheet(sheet + "\n" + added)) + "' WHERE ID = " + id);
    }
    // The skin's style sheet and board pictures as the build made them.
    void RestoreSkin(int skinId)
    {
        const std::string id = std::to_string(skinId);
        const std::string boards = "(SELECT BOARD_SKIN_ID FROM SKINS WHERE ID = " + id + ")";
        Data.Exec("Skins.qdb", "ATTACH DATABASE '" + QDir(test::BuiltDataDir()).filePath("Skins.qdb").toStdString() +
                                   "' AS shipped; UPDATE SKINS SET SKIN = (SELECT SKIN FROM shipped.SKINS WHERE ID = " +
                                   id + ") WHERE ID = " + id +
                                   "; UPDATE BOARD_SKINS SET (BOARD_8x8, BOARD_10x10, BOARD_OCTAGON) = (SELECT "
                                   "BOARD_8x8, BOARD_10x10, BOARD_OCTAGON FROM shipped.BOARD_SKINS WHERE ID = " +
                                   boards + ") WHERE ID = " + boards + "; DETACH DATABASE shipped");
    }
    // Sheets that decompress and still cannot serve: absurd frame sizes, a
    // frame or fonts that make the window larger than the screen, a sheet Qt
    // cannot parse; with what their message names.
    struct TDamagedSheet {
        const char* Case;
        const char* Added;
        const char* Message;
    };
    static inline const TDamagedSheet DamagedSheets[] = {
        {"absurd frame sizes", "#SkinFrame { qproperty-borderWidth: 100000; qproperty-captionHeight: 100000; }",
         "skin 2: qproperty-borderWidth is 100000; it must be a whole number from 2 to 16"},
        {"frame beyond the screen", "#SkinFrame { qproperty-borderWidth: 300; }",
         "skin 2: qproperty-borderWidth is 300;"},
        {"fonts beyond the screen", "QWidget { font-size: 400px; }", "skin 2: the main window needs at least "},
        {"a sheet Qt cannot parse", "QLabel { color: red; ", "skin 2: Qt cannot parse its style sheet"},
    };
    // A new window, shown and built: the messages its start gave.
    QStringList StartMessages()
    {
        return CollectMessages([this] {
            ShowWindow();
            QTest::qWait(50);
        });
    }
    // The board of the view is the main game's, drawn and fitted to its panel,
    // and a click on a legal square plays it.
    void ExpectPlayableBoard(TKelvarisForm& w, int boardSize)
    {
        ASSERT_TRUE(w.MainGame);
        EXPECT_EQ(w.BoardForm->Game, w.MainGame.get());
        EXPECT_EQ(w.BoardForm->BoardSize, boardSize);
        EXPECT_EQ(w.MainEngine->BoardSize, boardSize);
        EXPECT_TRUE(w.BoardForm->Drawn);
        EXPECT_EQ(w.BoardForm->ViewSize(), w.spPaintPanel->size());
        const int moves = w.MainGame->MoveCount;
        ClickSquare(w, FirstLegalMove(*w.MainGame));
        EXPECT_EQ(w.MainGame->MoveCount, moves + 2) << "the click and the computer's answer";
    }
};

// A stored skin that does not load (no row, a damaged board picture, a
// damaged style sheet, one of the damaged sheets) is reported once, and the
// window starts with the first skin that loads, stored as the one shown, in
// its screen. Any skin chosen afterwards loads as usual; the old program
// crashed there.
TEST_F(FailedLoadTest, StoredSkinThatFailsGivesWayToTheFirstThatLoads)
{
    struct TCase {
        const char* Case;
        int Stored;
        std::function<void()> Damage;
        const char* Message;
    };
    std::vector<TCase> cases = {
        {"no skin row", 99, [] {}, "no skin 99"},
        {"damaged board picture", 2, [this] { DamageBoard(2, "BOARD_8x8"); }, "skin 2 board 8x8"},
        {"damaged style sheet", 2, [this] { DamageStyleSheet(2); }, "skin 2"},
    };
    for (const TDamagedSheet& d : DamagedSheets)
        cases.push_back({d.Case, 2, [this, &d] { AddToStyleSheet(2, d.Added); }, d.Message});
    // The message waits for the window and its build: as in the program, the
    // evaluation's load keeps events running.
    TEarlyMessageWatch early(Window);
    SetMessagePump([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
    struct TPumpOff {
        ~TPumpOff() { SetMessagePump(nullptr); }
    } pumpOff;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        RestoreSkin(2);
        c.Damage();
        Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET SKIN_ID = " + std::to_string(c.Stored));
        early.Opened = false;
        TWarnings warnings;
        const QStringList shown = StartMessages();
        TKelvarisForm& w = *Window;
        EXPECT_FALSE(early.Opened);
        EXPECT_TRUE(warnings.OfSkins().isEmpty()) << warnings.OfSkins().join("|").toStdString();
        // Made no larger than its screen by the skin that loaded.
        EXPECT_LE(w.width(), 1600);
        EXPECT_LE(w.height(), 900);
        EXPECT_LE(w.minimumSizeHint().height(), 900);
        ASSERT_EQ(shown.size(), 1) << shown.join("|").toStdString();
        EXPECT_TRUE(shown[0].startsWith("Exception : Skins.qdb")) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(c.Message)) << shown[0].toStdString();
        EXPECT_EQ(Setting("SKIN_ID"), "1");
        EXPECT_EQ(TickedSkin(w), 1);
        EXPECT_FALSE(Gm->ProgramStyleSheet().isEmpty());
        EXPECT_EQ(qApp->styleSheet(), Gm->ProgramStyleSheet());
        ExpectPlayableBoard(w, 8);

        const QImage first = w.BoardForm->BoardPicture;
        SkinItem(w, 3)->trigger();
        EXPECT_EQ(Setting("SKIN_ID"), "3");
        EXPECT_NE(w.BoardForm->BoardPicture, first);
        ExpectPlayableBoard(w, 8);
        // The next start says nothing: the stored skin loads.
        EndWindow();
        const QStringList again = StartMessages();
        EXPECT_TRUE(again.isEmpty()) << again.join("|").toStdString();
        EXPECT_EQ(TickedSkin(*Window), 3);
        EndWindow();
        Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET SKIN_ID = 1");
    }
}

// Choosing a skin that does not load gives its message and changes
// nothing: the setting, the tick, the style sheet, the board and the
// window's sizes stay, and the next start is as before.
TEST_F(FailedLoadTest, ChosenSkinThatFailsIsNotStoredAndTheOldStaysWhole)
{
    struct TCase {
        const char* Case;
        std::function<void()> Damage;
        const char* Message;
    };
    std::vector<TCase> cases = {
        {"damaged board picture", [this] { DamageBoard(2, "BOARD_8x8"); }, "skin 2 board 8x8"},
        {"damaged style sheet", [this] { DamageStyleSheet(2); }, "skin 2: The stored skin is damaged"},
    };
    for (const TDamagedSheet& d : DamagedSheets)
        cases.push_back({d.Case, [this, &d] { AddToStyleSheet(2, d.Added); }, d.Message});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        RestoreSkin(2);
        c.Damage();
        TKelvarisForm& w = ShowWindow();
        QCoreApplication::processEvents();
        const QString sheet = qApp->styleSheet();
        const QImage board = w.BoardForm->BoardPicture;
        const QSize size = w.size(), least = w.minimumSizeHint();
        TWarnings warnings;
        const QStringList shown = CollectMessages([&] { SkinItem(w, 2)->trigger(); });
        QCoreApplication::processEvents();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].startsWith("Exception : Skins.qdb: ")) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(c.Message)) << shown[0].toStdString();
        EXPECT_TRUE(warnings.OfSkins().isEmpty()) << warnings.OfSkins().join("|").toStdString();
        EXPECT_EQ(Setting("SKIN_ID"), "1");
        EXPECT_EQ(TickedSkin(w), 1);
        EXPECT_EQ(qApp->styleSheet(), sheet);
        EXPECT_EQ(Gm->ProgramStyleSheet(), sheet);
        EXPECT_EQ(w.BoardForm->BoardPicture, board);
        // The window keeps its size, and the sizes its parts ask for.
        EXPECT_EQ(w.size(), size);
        EXPECT_EQ(w.minimumSizeHint(), least);
        ExpectPlayableBoard(w, 8);
        EndWindow();

        const QStringList again = StartMessages();
        EXPECT_TRUE(again.isEmpty()) << again.join("|").toStdString();
        SkinItem(*Window, 3)->trigger();
        EXPECT_EQ(Setting("SKIN_ID"), "3");
        ExpectPlayableBoard(*Window, 8);
        EndWindow();
        Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET SKIN_ID = 1");
    }
}

// A switch to 10x10 whose board picture is damaged in the current skin
// completes whole or not at all: the 8x8 game goes on where it was, engine,
// board, tick and stored kind included, and another skin can be chosen.
// Rolled up, the window's menus still work; a skin too large for the screen
// is refused there as well, though the parts it would swell are hidden.
TEST_F(FailedLoadTest, SkinTooLargeForTheScreenIsRefusedWhileRolledUp)
{
    AddToStyleSheet(2, "QWidget { font-size: 400px; }");
    TKelvarisForm& w = ShowWindow();
    QCoreApplication::processEvents();
    w.spKelvarisSkin->SetRolledUp(true);
    const QString sheet = qApp->styleSheet();
    const QStringList shown = CollectMessages([&] { SkinItem(w, 2)->trigger(); });
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains("skin 2: the main window needs at least ")) << shown[0].toStdString();
    EXPECT_EQ(Setting("SKIN_ID"), "1");
    EXPECT_EQ(qApp->styleSheet(), sheet);
    EXPECT_TRUE(w.spKelvarisSkin->IsRolledUp());
    EXPECT_EQ(w.height(), w.spKelvarisSkin->RolledHeight());
    w.spKelvarisSkin->SetRolledUp(false);
    ExpectPlayableBoard(w, 8);
}

TEST_F(FailedLoadTest, FailedSwitchOfGameKindKeepsTheGameInProgressWhole)
{
    DamageBoard(1, "BOARD_10x10");
    TKelvarisForm& w = ShowWindow();
    const TOthelloEngine* engine = w.MainEngine.get();
    ClickSquare(w, FirstLegalMove(*w.MainGame));
    ASSERT_EQ(w.MainGame->MoveCount, 2);
    const QStringList shown = CollectMessages([&] { w.action_10x10->trigger(); });
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains("skin 1 board 10x10: not a picture")) << shown[0].toStdString();
    EXPECT_EQ(w.EngineName, "MORVIK");
    EXPECT_EQ(w.MainEngine.get(), engine);
    EXPECT_EQ(Setting("ENGINE_ID"), "2");
    EXPECT_TRUE(w.action_Morvik8x8->isChecked());
    EXPECT_EQ(w.MainGame->MoveCount, 2);
    EXPECT_EQ(w.LockCount, 0);
    ExpectPlayableBoard(w, 8);

    SkinItem(w, 3)->trigger();
    EXPECT_EQ(Setting("SKIN_ID"), "3");
    ExpectPlayableBoard(w, 8);
    // The kind builds with a skin whose 10x10 picture is whole.
    w.action_10x10->trigger();
    EXPECT_EQ(w.EngineName, "BRENK_10x10");
    ExpectPlayableBoard(w, 10);
}

// Without the evaluation of the start kind the window shows with the error
// and without engines: the commands that play are unavailable and self play
// returns at once instead of spinning. The next kind that builds lays its
// board out in the panel as usual.
TEST_F(FailedLoadTest, MissingStartEvaluationLeavesNothingToPlayUntilAKindBuilds)
{
    ASSERT_TRUE(QFile::remove(Data.File("Morvik")));
    const QStringList shown = StartMessages();
    TKelvarisForm& w = *Window;
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains("Morvik")) << shown[0].toStdString();
    ASSERT_FALSE(w.MainGame);
    // The stored mode (off) holds though the build failed.
    EXPECT_FALSE(w.AnalyseMode);
    EXPECT_FALSE(w.mnuAnalyseMode->isChecked());
    for (QAction* a : {w.action_KelvarisSelfPlay, w.action_SetupBoard, w.action_TakeBackMove, w.action_ChangePlayer,
                       w.AddGamesinBook1})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // A skin chosen meanwhile shows no board without a game (its picture
    // would show at its own size, not fitted to the panel).
    SkinItem(w, 3)->trigger();
    EXPECT_EQ(Setting("SKIN_ID"), "3");
    const QImage view = w.BoardForm->grab().toImage();
    ASSERT_FALSE(view.isNull());
    EXPECT_EQ(view.pixelColor(view.rect().center()), w.BoardForm->palette().window().color());
    // Called anyway, self play ends at once (a closing window ends a loop that spins).
    QTimer::singleShot(2000, &w, [&w] { w.close(); });
    QElapsedTimer t;
    t.start();
    w.Selfplay2Click();
    EXPECT_LT(t.elapsed(), 1000) << "self play spun without engines";
    ASSERT_FALSE(w.Closing);

    w.action_Talsen8x8->trigger();
    EXPECT_EQ(w.EngineName, "TALSEN");
    for (QAction* a : {w.action_KelvarisSelfPlay, w.action_SetupBoard, w.action_TakeBackMove, w.AddGamesinBook1})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_FALSE(w.AnalysisRunner && w.AnalysisRunner->IsRunning()) << "analysis though the mode is off";
    ExpectPlayableBoard(w, 8);
}

// Settings cells the program cannot use: the window starts with the values
// it ships with, says each cell in turn once it is up and built, before any
// other message, and plays; the row holds the shipped values, and the next
// start says nothing.
TEST_F(FailedLoadTest, UnusableSettingsAreSaidInTurnAndTheWindowStarts)
{
    Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET USE_BOOK = 7, HASH_ID = 99, SKIN_ID = 'dark', SEARCH_ID = 2.5, "
                              "START_AS_BLACK = 3, LANGUAGE_ID = 2");
    TEarlyMessageWatch early(Window);
    SetMessagePump([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
    struct TPumpOff {
        ~TPumpOff() { SetMessagePump(nullptr); }
    } pumpOff;
    const QStringList shown = StartMessages();
    EXPECT_FALSE(early.Opened);
    const char* const cells[] = {"START_AS_BLACK of USER_OPTIONS row 1 was 3;", "USE_BOOK of USER_OPTIONS row 1 was 7;",
                                 "HASH_ID of USER_OPTIONS row 1 was 99;", "SKIN_ID of USER_OPTIONS row 1 was \"dark\";",
                                 "SEARCH_ID of USER_OPTIONS row 1 was 2.5;"};
    ASSERT_EQ(shown.size(), static_cast<int>(std::size(cells))) << shown.join("|").toStdString();
    for (std::size_t i = 0; i < std::size(cells); ++i) {
        const QString& text = shown[static_cast<int>(i)];
        EXPECT_TRUE(text.startsWith(QString("Kelvaris.qdb: ") + cells[i])) << text.toStdString();
        EXPECT_TRUE(text.endsWith(", the value it ships with, and has stored it.")) << text.toStdString();
    }
    TKelvarisForm& w = *Window;
    EXPECT_EQ(Data.Value("Kelvaris.qdb", "SELECT START_AS_BLACK || USE_BOOK || HASH_ID || SKIN_ID || SEARCH_ID || "
                                         "LANGUAGE_ID FROM USER_OPTIONS"),
              "016142");
    EXPECT_EQ(w.ComputerColor, -1);
    EXPECT_TRUE(w.Usebook1->isChecked());
    EXPECT_EQ(TickedSkin(w), 1);
    EXPECT_TRUE(w.German1->isChecked()); // the sound cells stay
    ExpectPlayableBoard(w, 8);
    EndWindow();
    const QStringList again = StartMessages();
    EXPECT_TRUE(again.isEmpty()) << again.join("|").toStdString();
}

namespace {

// A connection of its own to one of the data folder's databases.
class TOtherConnection {
public:
    explicit TOtherConnection(const QString& path)
    {
        EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &Db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    }
    ~TOtherConnection() { sqlite3_close(Db); }
    void Exec(const char* sql) { EXPECT_EQ(sqlite3_exec(Db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

private:
    sqlite3* Db = nullptr;
};

} // namespace

// A language database that another program holds locked: the switch gives
// its message and changes nothing, neither the stored language nor a
// caption nor the tick; once the lock is gone the same switch goes through.
TEST_F(WindowTest, LanguageSwitchOnALockedLanguageDatabaseChangesNothing)
{
    TKelvarisForm& w = ShowWindow();
    ASSERT_TRUE(w.English1->isChecked());
    const QString game = w.menu_Game->title(), score = w.spDrawScore->text(), label = w.spBlackLabel->text();
    {
        TOtherConnection other(Data.File("Languages.qdb"));
        other.Exec("BEGIN EXCLUSIVE");
        // The driver waits for the lock a while before it gives up.
        const QStringList shown = CollectMessages([&] { w.German1->trigger(); });
        ASSERT_EQ(shown.size(), 1) << shown.join("|").toStdString();
        EXPECT_TRUE(shown[0].contains("Languages.qdb") && shown[0].contains("locked")) << shown[0].toStdString();
        EXPECT_EQ(Setting("LANGUAGE_ID"), "1");
        EXPECT_EQ(Md->FieldInt("LANGUAGE_ID"), 1);
        EXPECT_TRUE(w.English1->isChecked());
        EXPECT_FALSE(w.German1->isChecked());
        EXPECT_EQ(w.menu_Game->title(), game);
        EXPECT_EQ(w.spDrawScore->text(), score);
        EXPECT_EQ(w.spBlackLabel->text(), label);
        other.Exec("COMMIT");
    }
    w.German1->trigger();
    EXPECT_EQ(Setting("LANGUAGE_ID"), "2");
    EXPECT_TRUE(w.German1->isChecked());
    EXPECT_EQ(w.menu_Game->title().toStdString(),
              Data.Value("Languages.qdb", "SELECT CAPTION FROM LANGUAGE_CAPTIONS WHERE ID = 2 AND LANGUAGE_ID = 2"));
}

// A settings row that refuses a write (locked by another program): every
// option command gives its message, and its tick, its effect and the row
// stay on what was stored; without the refusal the same command goes
// through.
TEST_F(WindowTest, OptionCommandsThatCannotStoreKeepTheirTicksAndEffects)
{
    Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET SEARCH_ID = 1, HASH_ID = 1, BOOK_RANDOMNESS_ID = 1, "
                              "USE_BOOK = 1, ANIMATION = 1, ANALYSE_MODE = 0, LANGUAGE_ID = 1");
    TKelvarisForm& w = ShowWindow();
    QCoreApplication::processEvents();
    auto item = [](QMenu* menu, int id) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->data().toInt() == id && !a->menu()) return a;
        ADD_FAILURE() << "no item " << id;
        return nullptr;
    };
    const struct {
        const char* Case;
        QAction* Command;
        const char* Column;
        std::string Stored;
        std::function<bool()> Unchanged;
    } cases[] = {
        {"search level", item(w.mnuFixedDepth, 3), "SEARCH_ID", "1",
         [&] { return item(w.mnuFixedDepth, 1)->isChecked() && w.SearchSettings.Depth == 1; }},
        {"hash size", item(w.mnuHashOptions, 4), "HASH_ID", "1",
         [&] { return item(w.mnuHashOptions, 1)->isChecked() && w.HashBigness == 16.0; }},
        {"book randomness", item(w.mnuBookRandomness, 3), "BOOK_RANDOMNESS_ID", "1",
         [&] { return item(w.mnuBookRandomness, 1)->isChecked(); }},
        {"use book", w.Usebook1, "USE_BOOK", "1", [&] { return w.Usebook1->isChecked(); }},
        {"animation", w.Animation1, "ANIMATION", "1",
         [&] { return w.Animation1->isChecked() && w.BoardForm->AnimationEnabled; }},
        {"analyse mode", w.mnuAnalyseMode, "ANALYSE_MODE", "0",
         [&] { return !w.mnuAnalyseMode->isChecked() && !w.AnalyseMode && !w.AnalysisThread; }},
        {"language", w.Greek1, "LANGUAGE_ID", "1", [&] { return w.English1->isChecked() && !w.Greek1->isChecked(); }},
    };
    Data.Exec("Kelvaris.qdb", "CREATE TRIGGER REFUSE BEFORE UPDATE ON USER_OPTIONS "
                              "BEGIN SELECT RAISE(ABORT, 'the settings are locked'); END");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        ASSERT_TRUE(c.Command);
        ASSERT_TRUE(c.Unchanged());
        const QStringList shown = CollectMessages([&] { c.Command->trigger(); });
        ASSERT_EQ(shown.size(), 1) << shown.join("|").toStdString();
        EXPECT_TRUE(shown[0].contains("the settings are locked")) << shown[0].toStdString();
        EXPECT_TRUE(c.Unchanged());
        EXPECT_EQ(Setting(c.Column), c.Stored);
    }
    Data.Exec("Kelvaris.qdb", "DROP TRIGGER REFUSE");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        c.Command->trigger();
        EXPECT_FALSE(c.Unchanged());
        EXPECT_NE(Setting(c.Column), c.Stored);
    }
}
