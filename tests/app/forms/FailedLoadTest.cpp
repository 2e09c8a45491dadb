// The window when a skin or an evaluation fails to load: the view, the game
// and the engines stay whole and usable, only a skin that loaded is stored,
// and the program starts with a skin that loads.
#include <QAction>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>
#include <sys/stat.h>
#include <zlib.h>

#include "AnalysisRunner.h"
#include "BoardForm_U.h"
#include "BoardGeometry.h"
#include "DataRules.h"
#include "GameInfo.h"
#include "OthelloEngine.h"
#include "PipeRescue.h"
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
    // The warnings that tell of a skin gone wrong: sizes no widget or font
    // can have, a sheet Qt dropped.
    QStringList OfSkins() const
    {
        QStringList found;
        for (const QString& t : Texts)
            if (t.contains("Negative sizes") || t.contains("Pixel size") || t.contains("stylesheet", Qt::CaseInsensitive))
                found << t;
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

// Ends the test program, saying so, when a test does not end in time: a
// sheet's named pipe, read by Qt, waits for a writer for ever. The bound is
// far beyond any run, the sanitizers' included.
class THangGuard {
public:
    explicit THangGuard(std::chrono::seconds limit)
        : Thread([this, limit] {
              std::unique_lock lock(Mutex);
              if (!Ended.wait_for(lock, limit, [this] { return Finished; })) {
                  std::fprintf(stderr, "the test hung: it did not end within %lld s\n",
                               static_cast<long long>(limit.count()));
                  std::abort();
              }
          })
    {}
    ~THangGuard()
    {
        {
            std::lock_guard lock(Mutex);
            Finished = true;
        }
        Ended.notify_one();
        Thread.join();
    }

private:
    std::mutex Mutex;
    std::condition_variable Ended;
    bool Finished = false;
    std::thread Thread;
};

QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

std::string Hex(const QByteArray& bytes) { return bytes.toHex().toUpper().toStdString(); }

// The picture with the size its header gives changed to w x h, its data
// left as it is: a PNG's IHDR (with its check sum) or a JPEG's frame header.
QByteArray WithHeaderSize(QByteArray bytes, int w, int h)
{
    const auto put16 = [&bytes](qsizetype at, int v) {
        bytes[at] = static_cast<char>(v >> 8);
        bytes[at + 1] = static_cast<char>(v);
    };
    if (bytes.startsWith("\x89PNG")) {
        put16(16, 0), put16(18, w), put16(20, 0), put16(22, h);
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.constData() + 12), 17);
        put16(29, static_cast<int>(crc >> 16)), put16(31, static_cast<int>(crc & 0xFFFF));
        return bytes;
    }
    for (qsizetype i = 2; i + 9 < bytes.size() && static_cast<uchar>(bytes[i]) == 0xFF;) {
        const int marker = static_cast<uchar>(bytes[i + 1]);
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            put16(i + 5, h), put16(i + 7, w);
            return bytes;
        }
        i += 2 + (static_cast<uchar>(bytes[i + 2]) << 8 | static_cast<uchar>(bytes[i + 3]));
    }
    ADD_FAILURE() << "no header found";
    return bytes;
}

} // namespace

class FailedLoadTest : public WindowTest {
protected:
    // A damage done to skin 2, with what its message names.
    struct TSheetCase {
        std::string Case;
        std::function<void()> Damage;
        std::string Message;
    };
    void SetUp() override
    {
        WindowTest::SetUp();
        if (!KELVARIS_SHIPS_SKINS) GTEST_SKIP() << "this build ships no skins";
        // The computer white, no animation, no analysis: clicks play at once.
        Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET ENGINE_ID = 2, SEARCH_ID = 1, SKIN_ID = 1, "
                                  "START_AS_BLACK = 0, ANIMATION = 0, ANALYSE_MODE = 0");
        // A damaged row may hold the NULLs the shipped schema keeps out.
        Data.Exec("Skins.qdb", "CREATE TABLE LOOSE_SKINS (ID INTEGER PRIMARY KEY, NAME VARCHAR(30), BOARD_SKIN_ID INTEGER, "
                               "STONES_ID INTEGER, SKIN BLOB, FACTOR INTEGER); INSERT INTO LOOSE_SKINS SELECT * FROM SKINS; "
                               "DROP TABLE SKINS; ALTER TABLE LOOSE_SKINS RENAME TO SKINS");
        // What the hostile sheets name, beside the databases: a named pipe
        // (Qt waits on it for ever), a picture of 5000 x 5000 pixels (100 MB
        // for every widget it styles), and bytes that are no picture.
        ASSERT_EQ(::mkfifo(Data.File("pipe.png").toUtf8().constData(), 0600), 0);
        QImage huge(5000, 5000, QImage::Format_Mono);
        huge.fill(0);
        ASSERT_TRUE(huge.save(Data.File("huge.png"), "PNG"));
        QFile broken(Data.File("broken.png"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(5000, 'x'));
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        Guard.reset();
    }
    std::unique_ptr<THangGuard> Guard = std::make_unique<THangGuard>(std::chrono::seconds(900));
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
    // The skin's style sheet, board and stone pictures and flip frames as
    // the build made them.
    void RestoreSkin(int skinId)
    {
        const std::string id = std::to_string(skinId);
        const std::string boards = "(SELECT BOARD_SKIN_ID FROM SKINS WHERE ID = " + id + ")";
        const std::string stones = "(SELECT STONES_ID FROM SKINS WHERE ID = " + id + ")";
        const std::string animation = "(SELECT ANIMATION_ID FROM STONES WHERE ID = " + stones + ")";
        Data.Exec("Skins.qdb", "ATTACH DATABASE '" + QDir(test::BuiltDataDir()).filePath("Skins.qdb").toStdString() +
                                   "' AS shipped; UPDATE SKINS SET SKIN = (SELECT SKIN FROM shipped.SKINS WHERE ID = " +
                                   id + ") WHERE ID = " + id +
                                   "; UPDATE BOARD_SKINS SET (BOARD_8x8, BOARD_10x10, BOARD_OCTAGON) = (SELECT "
                                   "BOARD_8x8, BOARD_10x10, BOARD_OCTAGON FROM shipped.BOARD_SKINS WHERE ID = " +
                                   boards + ") WHERE ID = " + boards + "; DELETE FROM STONES WHERE ID = " + stones +
                                   "; INSERT INTO STONES SELECT * FROM shipped.STONES WHERE ID = " + stones +
                                   "; DELETE FROM ANIMATIONS WHERE ID = " + animation +
                                   "; INSERT INTO ANIMATIONS SELECT * FROM shipped.ANIMATIONS WHERE ID = " + animation +
                                   "; DETACH DATABASE shipped");
    }
    // Skin 2's pictures made hostile: the board's, the stones' and the flip
    // frames' bounds, and a picture that decodes only in part.
    std::vector<TSheetCase> DamagedPictures()
    {
        const std::string board8 = "WHERE ID = (SELECT BOARD_SKIN_ID FROM SKINS WHERE ID = 2)";
        const std::string stones = "WHERE ID = (SELECT STONES_ID FROM SKINS WHERE ID = 2)";
        const std::string animation = "(SELECT ANIMATION_ID FROM STONES " + stones + ")";
        // n frames beyond the shipped ones, copies of the first.
        const auto moreFrames = [this, animation](int n) {
            Data.Exec("Skins.qdb",
                      "WITH RECURSIVE N(K) AS (SELECT 1 UNION ALL SELECT K + 1 FROM N WHERE K < " + std::to_string(n) +
                          ") INSERT INTO ANIMATIONS (ID, COUNTER, IMAGE, SHADOW_IMAGE) SELECT A.ID, 1000 + K, "
                          "A.IMAGE, A.SHADOW_IMAGE FROM ANIMATIONS A, N WHERE A.ID = " +
                          animation + " AND A.COUNTER = (SELECT MIN(COUNTER) FROM ANIMATIONS WHERE ID = " + animation +
                          ")");
        };
        return {
            {"a JPEG board cut to its first third",
             [this, board8] {
                 Data.Exec("Skins.qdb",
                           "UPDATE BOARD_SKINS SET BOARD_8x8 = substr(BOARD_8x8, 1, length(BOARD_8x8) / 3) " + board8);
             },
             "skin 2 board 8x8: does not decode whole (Premature end of JPEG file)"},
            {"a JPEG board whose header says 4000 x 4000 pixels",
             [this, board8] {
                 const std::string board = Data.Value("Skins.qdb", "SELECT BOARD_8x8 FROM BOARD_SKINS " + board8);
                 Data.Exec("Skins.qdb", "UPDATE BOARD_SKINS SET BOARD_8x8 = x'" +
                                            Hex(WithHeaderSize(QByteArray::fromStdString(board), 4000, 4000)) + "' " +
                                            board8);
             },
             "skin 2 board 8x8: 4000 x 4000 pixels, more than the 2048 x 2048 a board may have"},
            {"a stone whose header says 5000 x 5000 pixels",
             [this, stones] {
                 const std::string white = Data.Value("Skins.qdb", "SELECT WHITE FROM STONES " + stones);
                 Data.Exec("Skins.qdb", "UPDATE STONES SET WHITE = x'" +
                                            Hex(WithHeaderSize(QByteArray::fromStdString(white), 5000, 5000)) + "' " +
                                            stones);
             },
             "skin 2 white stone: 5000 x 5000 pixels, more than the 512 x 512 a stone, a frame or a shadow may have"},
            {"a stone of 5,000,000 bytes",
             [this, stones] { Data.Exec("Skins.qdb", "UPDATE STONES SET WHITE = zeroblob(5000000) " + stones); },
             "skin 2 white stone: 5000000 bytes stored, more than the 4 MB a picture may take"},
            {"61 flip frames", [moreFrames] { moreFrames(50); },
             "skin 2: its flip animation has more than the 32 frames an animation may have"},
            {"20 flip frames of 512 x 512 pixels with shadows",
             [this, animation, moreFrames] {
                 QImage frame(512, 512, QImage::Format_ARGB32);
                 frame.fill(Qt::transparent);
                 QPainter(&frame).fillRect(100, 100, 312, 312, Qt::black);
                 const std::string png = Hex(Encoded(frame, "PNG"));
                 Data.Exec("Skins.qdb", "UPDATE ANIMATIONS SET IMAGE = x'" + png + "', SHADOW_IMAGE = x'" + png +
                                            "' WHERE ID = " + animation);
                 moreFrames(9);
             },
             "skin 2 shadow 10: the skin's pictures would take more than 24 MB decoded"},
        };
    }
    // Sheets that decompress and still cannot serve, added to the skin's
    // own: absurd frame sizes, a sheet Qt cannot parse, and sheets with
    // which a window or a part of one is larger than the screen, a part the
    // window cannot do without has no room, text has no size to be read, or
    // Qt warns of sizes no widget can have. With what their message names.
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
        {"a board panel beyond the screen", "#spLabelPanel { min-width: 5000px; min-height: 5000px; }",
         "skin 2: the main window"},
        {"a board panel taller than the screen", "#spLabelPanel { min-height: 2000px; }", "skin 2: the main window"},
        // Its own size fits; the window round it does not.
        {"a board panel too tall for the window", "#spLabelPanel { min-height: 800px; }",
         "skin 2: the main window needs at least "},
        {"a board beyond the screen", "#BoardForm { min-width: 3000px; min-height: 3000px; }",
         "needs at least 3000 x 3000 pixels, more than the 1600 x 900 of its screen"},
        {"the board's panel beyond the screen", "#spPaintPanel { min-width: 3000px; min-height: 3000px; }",
         "spPaintPanel needs at least 3000 x 3000 pixels, more than the 1600 x 900 of its screen"},
        {"dialog fonts beyond the screen", "QDialog, QDialog * { font-size: 300px; }",
         "skin 2: the about box needs at least "},
        {"menu fonts beyond the screen", "QMenu { font-size: 300px; }", "pixels high; it must be 6 to 48"},
        {"fonts too small to read", "QWidget { font-size: 3px; }",
         "skin 2: the text of the main window is 3 pixels high"},
        {"negative margins", "QWidget { margin: -5000px; }", "skin 2: the main window's "},
        {"no tool bar", "QToolBar { max-height: 0px; }", "skin 2: the tool bar may be at most 5 pixels high"},
        {"no Skins button", "#skinMenuSkins { max-width: 0px; max-height: 0px; }",
         "skin 2: the Skins button may be at most"},
        {"no board", "#BoardForm { max-width: 0px; max-height: 0px; }", "skin 2: the board may be at most 0 pixels"},
        {"no menu bar", "QMenuBar { max-height: 0px; }", "skin 2: the menu bar may be at most"},
        {"no caption bar", "#SkinCaptionBar { max-height: 0px; }", "skin 2: the caption bar may be at most"},
        {"fonts of no size", "QWidget { font-size: 0px; }", "skin 2: Qt warns: QFont::setPixelSize: Pixel size <= 0"},
        // Files Qt would load unread as it styles the widgets.
        {"a named pipe in a url()", "QPushButton, QToolButton { background-image: url(pipe.png); }",
         "skin 2: its style sheet names a file, url(pipe.png); a skin's sheet may name none"},
        {"a 5000 x 5000 picture in a url()", "QWidget { background-image: url(huge.png); }",
         "skin 2: its style sheet names a file, url(huge.png)"},
        {"bytes that are no picture in a url()", "QWidget { border-image: url(broken.png) 0 0 0 0 stretch; }",
         "skin 2: its style sheet names a file, url(broken.png)"},
        {"rich text naming a named pipe in a property",
         "QLabel { qproperty-textFormat: 1; qproperty-text: \"<img src=pipe.png>\"; }",
         "skin 2: its style sheet sets the property qproperty-textFormat;"},
    };
    // SKIN values that hold no skin: nothing, a sheet of nothing, and text
    // that Qt happens to parse and that styles no frame.
    struct TEmptySkin {
        const char* Case;
        std::string Value;
        const char* Message;
    };
    static std::vector<TEmptySkin> EmptySkins()
    {
        std::string noise;
        for (unsigned x = 1; noise.size() < 200;) {
            x = x * 134775813u + 1;
            noise += static_cast<char>(x >> 24);
        }
        return {
            {"a NULL SKIN", "NULL", "skin 2: its SKIN holds no style sheet"},
            {"a SKIN of 0 bytes", "x''", "skin 2: its SKIN holds no style sheet"},
            {"an empty sheet", "x'" + Hex(CompressStyleSheet("")) + "'", "skin 2: its style sheet is empty"},
            {"a sheet of comments", "x'" + Hex(CompressStyleSheet(" /* nothing */\n\t")) + "'",
             "skin 2: its style sheet is empty"},
            {"200 bytes of noise", "x'" + Hex(CompressStyleSheet(noise)) + "'",
             "skin 2: its style sheet sets neither qproperty-borderWidth nor qproperty-captionHeight"},
        };
    }
    // Every damage of a sheet above done to skin 2.
    std::vector<TSheetCase> SheetCases()
    {
        std::vector<TSheetCase> cases;
        for (const TDamagedSheet& d : DamagedSheets)
            cases.push_back({d.Case, [this, &d] { AddToStyleSheet(2, d.Added); }, d.Message});
        for (const TEmptySkin& e : EmptySkins())
            cases.push_back({e.Case, [this, v = e.Value] { Data.Exec("Skins.qdb", "UPDATE SKINS SET SKIN = " + v + " WHERE ID = 2"); },
                             e.Message});
        return cases;
    }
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

// The long tables of damaged sheets, each run in parts side by side: part
// p takes the cases whose place in the table leaves p over by the parts.
constexpr int SheetTableParts = 4;
class FailedSheetTable : public FailedLoadTest, public ::testing::WithParamInterface<int> {
protected:
    bool Mine(size_t place) const { return static_cast<int>(place % SheetTableParts) == GetParam(); }
};

// A stored skin that does not load (no row, a damaged board picture, a
// damaged style sheet, one of the damaged sheets) is reported once, and the
// window starts with the first skin that loads, stored as the one shown, in
// its screen. Any skin chosen afterwards loads as usual; the old program
// crashed there.
TEST_P(FailedSheetTable, StoredSkinThatFailsGivesWayToTheFirstThatLoads)
{
    struct TCase {
        std::string Case;
        int Stored;
        std::function<void()> Damage;
        std::string Message;
    };
    std::vector<TCase> cases = {
        {"no skin row", 99, [] {}, "no skin 99"},
        {"damaged board picture", 2, [this] { DamageBoard(2, "BOARD_8x8"); }, "skin 2 board 8x8"},
        {"damaged style sheet", 2, [this] { DamageStyleSheet(2); }, "skin 2"},
    };
    for (TSheetCase& d : SheetCases()) cases.push_back({d.Case, 2, std::move(d.Damage), d.Message});
    for (TSheetCase& d : DamagedPictures()) cases.push_back({d.Case, 2, std::move(d.Damage), d.Message});
    // The message waits for the window and its build: as in the program, the
    // evaluation's load keeps events running.
    TEarlyMessageWatch early(Window);
    SetMessagePump([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
    struct TPumpOff {
        ~TPumpOff() { SetMessagePump(nullptr); }
    } pumpOff;
    for (size_t place = 0; place < cases.size(); ++place) {
        if (!Mine(place)) continue;
        const auto& c = cases[place];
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
        EXPECT_TRUE(shown[0].contains(QString::fromStdString(c.Message))) << shown[0].toStdString();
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
        // The next start says nothing: the stored skin loads. No bounds
        // larger than the screen were stored meanwhile.
        EndWindow();
        EXPECT_LE(std::stoi(Setting("FORM_WIDTH")), 1600);
        EXPECT_LE(std::stoi(Setting("FORM_HEIGHT")), 900);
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
TEST_P(FailedSheetTable, ChosenSkinThatFailsIsNotStoredAndTheOldStaysWhole)
{
    std::vector<TSheetCase> cases = {
        {"damaged board picture", [this] { DamageBoard(2, "BOARD_8x8"); }, "skin 2 board 8x8"},
        {"damaged style sheet", [this] { DamageStyleSheet(2); }, "skin 2: The stored skin is damaged"},
    };
    for (TSheetCase& d : SheetCases()) cases.push_back(std::move(d));
    for (TSheetCase& d : DamagedPictures()) cases.push_back(std::move(d));
    for (size_t place = 0; place < cases.size(); ++place) {
        if (!Mine(place)) continue;
        const auto& c = cases[place];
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
        EXPECT_TRUE(shown[0].contains(QString::fromStdString(c.Message))) << shown[0].toStdString();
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

// Rolled up or maximised, the window's menus still work; a damaged sheet is
// refused there as well, though the parts it would spoil are hidden or the
// window already fills the screen, and the window stays as it was.
TEST_P(FailedSheetTable, DamagedSheetIsRefusedWhileRolledUpOrMaximised)
{
    size_t place = 0;
    for (const bool rolled : {true, false}) {
        for (const TDamagedSheet& d : DamagedSheets) {
            if (!Mine(place++)) continue;
            SCOPED_TRACE(std::string(d.Case) + (rolled ? ", rolled up" : ", maximised"));
            RestoreSkin(2);
            AddToStyleSheet(2, d.Added);
            TKelvarisForm& w = ShowWindow();
            if (rolled) w.spKelvarisSkin->SetRolledUp(true);
            else w.spKelvarisSkin->Maximize();
            QCoreApplication::processEvents();
            const QString sheet = qApp->styleSheet();
            const QRect bounds = w.geometry();
            const QStringList shown = CollectMessages([&] { SkinItem(w, 2)->trigger(); });
            QCoreApplication::processEvents();
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown[0].contains(d.Message)) << shown[0].toStdString();
            EXPECT_EQ(Setting("SKIN_ID"), "1");
            EXPECT_EQ(qApp->styleSheet(), sheet);
            EXPECT_EQ(w.spKelvarisSkin->IsRolledUp(), rolled);
            EXPECT_EQ(w.spKelvarisSkin->IsMaximized(), !rolled);
            EXPECT_EQ(w.geometry(), bounds) << w.geometry().width() << "x" << w.geometry().height() << " from "
                                            << bounds.width() << "x" << bounds.height();
            if (rolled) {
                EXPECT_EQ(w.height(), w.spKelvarisSkin->RolledHeight());
                w.spKelvarisSkin->SetRolledUp(false);
            } else {
                w.spKelvarisSkin->Restore();
            }
            QCoreApplication::processEvents();
            ExpectPlayableBoard(w, 8);
            EndWindow();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, FailedSheetTable, ::testing::Range(0, SheetTableParts));

// A switch to 10x10 whose board picture is damaged in the current skin
// completes whole or not at all: the 8x8 game goes on where it was, engine,
// board, tick and stored kind included, and another skin can be chosen.
// The skins the program ships pass every check, chosen in every state of
// the window and stored for the start, without a message.
TEST_F(FailedLoadTest, ShippedSkinsPassInEveryStateOfTheWindow)
{
    std::vector<int> ids;
    for (const auto& row : Data.Rows("Skins.qdb", "SELECT ID FROM SKINS ORDER BY ID")) ids.push_back(std::stoi(row[0]));
    ASSERT_GE(ids.size(), 3u);
    TKelvarisForm& w = ShowWindow();
    for (const char* state : {"normal", "rolled up", "maximised"}) {
        if (state == std::string("rolled up")) w.spKelvarisSkin->SetRolledUp(true);
        if (state == std::string("maximised")) w.spKelvarisSkin->Maximize();
        for (const int id : ids) {
            SCOPED_TRACE(std::string(state) + ", skin " + std::to_string(id));
            const QStringList shown = CollectMessages([&] { SkinItem(w, id)->trigger(); });
            EXPECT_TRUE(shown.isEmpty()) << shown.join("|").toStdString();
            EXPECT_EQ(Setting("SKIN_ID"), std::to_string(id));
        }
        w.spKelvarisSkin->SetRolledUp(false);
        w.spKelvarisSkin->Restore();
    }
    EndWindow();
    for (const int id : ids) {
        SCOPED_TRACE("start with skin " + std::to_string(id));
        Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET SKIN_ID = " + std::to_string(id));
        const QStringList shown = StartMessages();
        EXPECT_TRUE(shown.isEmpty()) << shown.join("|").toStdString();
        EXPECT_EQ(TickedSkin(*Window), id);
        EndWindow();
    }
}

// A skin row without a name still has an item that can be told apart in
// the Skins menu (it was an empty line), and its skin is used as any other.
TEST_F(FailedLoadTest, SkinWithoutANameIsOfferedByItsNumber)
{
    const std::string shipped = Data.Value("Skins.qdb", "SELECT NAME FROM SKINS WHERE ID = 1");
    Data.Exec("Skins.qdb", "UPDATE SKINS SET NAME = NULL WHERE ID = 2; UPDATE SKINS SET NAME = '  ' WHERE ID = 3");
    TKelvarisForm& w = ShowWindow();
    EXPECT_EQ(SkinItem(w, 1)->text().toStdString(), shipped);
    EXPECT_EQ(SkinItem(w, 2)->text(), "Skin 2");
    EXPECT_EQ(SkinItem(w, 3)->text(), "Skin 3");
    SkinItem(w, 2)->trigger();
    EXPECT_EQ(Setting("SKIN_ID"), "2");
    EXPECT_EQ(TickedSkin(w), 2);
}

// A name longer than the 30 characters of its column is shown cut to them:
// a name of 1 MB made the Skins menu 8,388,698 pixels wide, so that every
// skin was refused, each for the menu, and the start blamed the stored one.
// The name harms no skin; "&" shows as itself.
TEST_F(FailedLoadTest, ALongSkinNameIsShownShortAndHarmsNoOtherSkin)
{
    std::string huge;
    while (huge.size() < (1u << 20)) huge += "Midnight & Moonlight over the Bay ";
    Data.Exec("Skins.qdb", "UPDATE SKINS SET NAME = '" + huge + "' WHERE ID = 2");
    const QStringList shown = StartMessages();
    EXPECT_TRUE(shown.isEmpty()) << shown.join("|").left(300).toStdString();
    TKelvarisForm& w = *Window;
    EXPECT_EQ(TickedSkin(w), 1);
    const QString text = SkinItem(w, 2)->text();
    EXPECT_EQ(text.left(100), QString::fromUtf8("Midnight && Moonlight over the\u2026"));
    EXPECT_LT(w.popupSkins->sizeHint().width(), 800);
    for (const int id : {2, 3, 1, 2}) {
        SCOPED_TRACE("skin " + std::to_string(id));
        const QStringList chosen = CollectMessages([&] { SkinItem(w, id)->trigger(); });
        EXPECT_TRUE(chosen.isEmpty()) << chosen.join("|").left(300).toStdString();
        EXPECT_EQ(Setting("SKIN_ID"), std::to_string(id));
        EXPECT_EQ(TickedSkin(w), id);
    }
    ExpectPlayableBoard(w, 8);
    EndWindow();
    const QStringList again = StartMessages();
    EXPECT_TRUE(again.isEmpty()) << again.join("|").left(300).toStdString();
    EXPECT_EQ(TickedSkin(*Window), 2);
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
    EXPECT_TRUE(shown[0].contains("skin 1 board 10x10: not a JPEG picture")) << shown[0].toStdString();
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

// A named pipe made beside a database while the window runs (where SQLite
// would wait in open() for good): the next option change, language or skin
// choice that reads or writes that database gives its message at once and
// changes nothing, neither the stored value nor the tick nor what shows;
// once the pipe is gone the same command goes through.
TEST_F(WindowTest, PipeBesideADatabaseWhileTheWindowRunsIsSaidAtTheNextCommand)
{
    Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET SEARCH_ID = 1, LANGUAGE_ID = 1, SKIN_ID = 1, USE_BOOK = 1, "
                              "ANALYSE_MODE = 0");
    TKelvarisForm& w = ShowWindow();
    QCoreApplication::processEvents();
    auto item = [](QMenu* menu, int id) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->data().toInt() == id && !a->menu()) return a;
        return nullptr;
    };
    // The value each column's menu ticks.
    auto ticked = [&](const std::string& column) {
        if (column == "LANGUAGE_ID") return w.English1->isChecked() ? 1 : w.German1->isChecked() ? 2 : 3;
        if (column == "SKIN_ID") return TickedSkin(w);
        if (column == "USE_BOOK") return w.Usebook1->isChecked() ? 1 : 0;
        for (QMenu* menu : {w.mnuFixedDepth, w.mnuTimeDependet})
            for (QAction* a : menu->actions())
                if (a->isChecked()) return a->data().toInt();
        return 0;
    };
    const bool twoSkins = item(w.popupSkins, 1) && item(w.popupSkins, 2);
    const struct {
        const char* Case;
        QAction* Command;
        const char* Beside;
        const char* Database;
        const char* What;
        std::string Column;
        int Value;
    } cases[] = {
        {"search level", item(w.mnuFixedDepth, 3), "Kelvaris.qdb-journal", "Kelvaris.qdb", "journal", "SEARCH_ID", 3},
        {"use book", w.Usebook1, "Kelvaris.qdb-wal", "Kelvaris.qdb", "write-ahead log", "USE_BOOK", 0},
        {"language read", w.Greek1, "Languages.qdb-journal", "Languages.qdb", "journal", "LANGUAGE_ID", 3},
        {"language stored", w.German1, "Kelvaris.qdb-journal", "Kelvaris.qdb", "journal", "LANGUAGE_ID", 2},
        {"skin read", item(w.popupSkins, 2), "Skins.qdb-journal", "Skins.qdb", "journal", "SKIN_ID", 2},
        {"skin stored", item(w.popupSkins, 1), "Kelvaris.qdb-journal", "Kelvaris.qdb", "journal", "SKIN_ID", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        if (c.Column == "SKIN_ID" && !twoSkins) continue;
        ASSERT_TRUE(c.Command);
        const std::string stored = Setting(c.Column);
        ASSERT_NE(stored, std::to_string(c.Value));
        ASSERT_EQ(std::to_string(ticked(c.Column)), stored);
        const QString title = w.menu_Game->title(), sheet = qApp->styleSheet();
        const QImage board = w.BoardForm->BoardPicture;
        QFile settings(Data.File("Kelvaris.qdb"));
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        const QByteArray bytes = settings.readAll();
        settings.close();

        const QString pipe = Data.File(c.Beside);
        ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        kelvaris::test::TPipeRescue rescue({pipe});
        const QStringList shown = CollectMessages([&] { c.Command->trigger(); });
        EXPECT_FALSE(rescue.End()) << "waited on the pipe";
        ASSERT_EQ(shown.size(), 1) << shown.join("|").toStdString();
        EXPECT_EQ(shown[0], QString("Exception : The %1 \"%2\" of the database \"%3\" in %4 is a named pipe, not a file")
                                .arg(c.What, c.Beside, c.Database, Data.Path()));
        EXPECT_EQ(std::to_string(ticked(c.Column)), stored);
        EXPECT_EQ(w.menu_Game->title(), title);
        EXPECT_EQ(qApp->styleSheet(), sheet);
        EXPECT_EQ(w.BoardForm->BoardPicture, board);
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        EXPECT_TRUE(settings.readAll() == bytes) << "written";
        settings.close();
        struct stat st {};
        EXPECT_TRUE(::lstat(QFile::encodeName(pipe).constData(), &st) == 0 && S_ISFIFO(st.st_mode)) << "the pipe went";

        ASSERT_TRUE(QFile::remove(pipe));
        EXPECT_EQ(Setting(c.Column), stored);
        c.Command->trigger();
        EXPECT_EQ(Setting(c.Column), std::to_string(c.Value));
        EXPECT_EQ(ticked(c.Column), c.Value);
    }
}
