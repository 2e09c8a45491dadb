// The data builder on copies of the SQL sources and on small skin folders.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "DataBuild.h"
#include "DataRules.h"
#include "TestData.h"

using namespace kelvaris;
using namespace kelvaris::databuild;
using kelvaris::test::SqlSourceDir;
namespace fs = std::filesystem;

namespace {

// Reads in binary so that .qdb bytes, pictures and SQL sources compare exactly, with no
// line-ending translation.
std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Truncates and writes in binary, so restoring a saved source puts it back byte for byte.
void WriteFile(const fs::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// ASSERT_TRUE returns only from this helper, so a failed save fails the test while the caller goes
// on writing the other pictures.
void SaveImage(const QImage& image, const fs::path& p, const char* format)
{
    ASSERT_TRUE(image.save(QString::fromStdString(p.string()), format)) << p;
}

// A skin folder laid out as the skin generator writes it, with plain pictures.
void WriteSkin(const fs::path& dir, const std::string& key, const std::string& name, int frames, bool shadows)
{
    // The folder is named by key, while name only goes into skin.ini; factor=85 is the FACTOR that
    // SkinFoldersFillTheSkinTables expects back.
    const fs::path f = dir / key;
    fs::create_directories(f);
    // For example, ("wood", "Wood & Brass", 5, true) writes name=Wood & Brass, factor=85,
    // animation=1 and shadows=1; with frames 0, animation=0.
    WriteFile(f / "skin.ini", "name=" + name + "\nfactor=85\nanimation=" + (frames ? "1" : "0") +
                                  "\nshadows=" + (shadows ? "1" : "0") + "\n");
    // A border width of 4 lies in the 2 to 16 range the frame check allows, so an undamaged skin
    // passes. The comment holding the key makes each skin's sheet differ, so a test can tell which
    // sheet came back.
    WriteFile(f / "style.qss", "QWidget { background: #204020; } #SkinFrame { qproperty-borderWidth: 4; } /* " + key + " */\n");
    // One plain 80x80 picture serves as all three board shapes.
    QImage board(80, 80, QImage::Format_RGB32);
    board.fill(QColor(20, 120, 40));
    for (const char* b : {"board_8x8.jpg", "board_10x10.jpg", "board_octagon.jpg"}) SaveImage(board, f / b, "JPG");
    // One transparent stone is saved under all four stone and shadow names.
    QImage stone(16, 16, QImage::Format_ARGB32);
    stone.fill(Qt::transparent);
    for (const char* s : {"white.png", "black.png", "white_shadow.png", "black_shadow.png"}) SaveImage(stone, f / s, "PNG");
    // Each frame sets pixel (0,0) to red i, so every frame file differs in bytes and a stored
    // frame can be matched to its file.
    for (int i = 0; i < frames; ++i) {
        char name[32];
        stone.setPixelColor(0, 0, QColor(i, 0, 0));
        // %02d gives anim_00.png to anim_04.png for five frames, the names the broken-folder cases
        // remove.
        std::snprintf(name, sizeof name, "anim_%02d.png", i);
        SaveImage(stone, f / name, "PNG");
        // Shadow frames exist only when the skin has shadows; with shadows=1, one missing shadow
        // frame is enough to stop the build.
        if (shadows) {
            std::snprintf(name, sizeof name, "anim_shadow_%02d.png", i);
            SaveImage(stone, f / name, "PNG");
        }
    }
}

// Each test gets a fresh temporary directory holding sql, out and skins; QTemporaryDir deletes it
// when the fixture ends.
class DataBuild : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Tmp.isValid());
        Sql = fs::path(Tmp.path().toStdString()) / "sql";
        Out = fs::path(Tmp.path().toStdString()) / "out";
        Skins = fs::path(Tmp.path().toStdString()) / "skins";
        fs::create_directories(Sql);
        // The shipped SQL sources are copied so that Edit never touches the originals. The skins
        // folder is not created here: WriteSkin creates it when a test needs skins.
        for (const auto& e : fs::directory_iterator(SqlSourceDir().toStdString())) fs::copy(e.path(), Sql / e.path().filename());
    }

    // Without skins an empty path is passed, and the report then has SkinsMissing set and Skins at
    // 0. The braces fill the build's options in the order sources, skins, output.
    TBuildReport Build(bool withSkins = false) { return BuildDatabases({Sql, withSkins ? Skins : fs::path(), Out}); }

    // Replaces the first occurrence of from in one SQL file.
    void Edit(const std::string& file, const std::string& from, const std::string& to)
    {
        std::string text = ReadFile(Sql / file);
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from << " not in " << file;
        text.replace(at, from.size(), to);
        WriteFile(Sql / file, text);
    }

    QTemporaryDir Tmp;
    fs::path Sql, Out, Skins;
};

} // namespace

TEST_F(DataBuild, ShippedSourcesBuildWithoutSkins)
{
    const auto report = Build();
    EXPECT_TRUE(report.SkinsMissing);
    EXPECT_EQ(report.Skins, 0);
    EXPECT_GT(report.Captions, 0);
    for (const char* f : {"Kelvaris.qdb", "Languages.qdb", "Skins.qdb"}) EXPECT_TRUE(fs::is_regular_file(Out / f)) << f;
    EXPECT_TRUE(fs::is_directory(Out / "books"));
    EXPECT_TRUE(fs::is_empty(Out / "books"));
    // The user's options at the first start, one row written from the
    // program's shipped values: English, Morvik, the computer white, book on
    // with a little randomness, 2^21 entries, animation on, analyse mode
    // off, the first skin, the club-player level, default window bounds.
    EXPECT_EQ(test::SqlRows(QString::fromStdString((Out / "Kelvaris.qdb").string()), "SELECT * FROM USER_OPTIONS"),
              (std::vector<std::vector<std::string>>{
                  {"1", "1", "2", "0", "1", "6", "1", "0", "2", "1", "1", "4", "0", "0", "0", "0", "0", "1"}}));
}

// Each broken source stops the build with a message naming the fault, and
// the databases of the last good build stay as they were.
TEST_F(DataBuild, RejectsDataTheProgramCannotUse)
{
    // A first good build supplies the reference bytes that every failed build must leave
    // untouched.
    Build();
    const std::string goodKelvaris = ReadFile(Out / "Kelvaris.qdb");
    const std::string goodLanguages = ReadFile(Out / "Languages.qdb");

    const struct {
        const char* File;
        std::string From, To;
        const char* Message;
    } cases[] = {
        {"Kelvaris.rows.sql", "'Talsen_Quick'", "'../Talsen'", "not a plain name"},
        {"Kelvaris.rows.sql", "'Talsen_Quick'", "'books/Talsen'", "not a plain name"},
        {"Kelvaris.rows.sql", "'Talsen_Quick'", "''", "not a plain name"},
        {"Kelvaris.rows.sql", "'Talsen_Quick'", "'Tal' || char(9) || 'sen'", "not a plain name"},
        {"Kelvaris.rows.sql", "'16 M entries (272 MB)', 24", "'1 G entries', 30", "BIGNESS"},
        {"Kelvaris.rows.sql", "'64 K entries (1 MB)', 16", "'512 entries', 9", "BIGNESS"},
        {"Kelvaris.rows.sql", "'MORVIK'", "'MORVICK'", "ENGINES row 2 must be (2, MORVIK, board 8)"},
        {"Kelvaris.rows.sql", "'Bot8x8Oct', 88", "'Bot8x8Oct', 10", "ENGINES row 4"},
        {"Kelvaris.rows.sql", "(4, 14, 'Octagon_Strong')", "(4, 99, 'Octagon_Strong')", "refers to a missing row"},
        // The settings row has one home, the program's shipped values.
        {"Kelvaris.rows.sql", "-- USER_OPTIONS stays empty here",
         "INSERT INTO USER_OPTIONS (LANGUAGE_ID, ENGINE_ID, START_AS_BLACK, USE_BOOK, HASH_ID, ANIMATION, "
         "ANALYSE_MODE, BOOK_RANDOMNESS_ID, SHADOWS, SKIN_ID, SEARCH_ID, FORM_LEFT, FORM_TOP, FORM_WIDTH, "
         "FORM_HEIGHT, FORM_MAXIMIZED, GAME_INFO_SHOWN) "
         "VALUES (1, 2, 0, 1, 6, 1, 0, 2, 1, 1, 4, 0, 0, 0, 0, 0, 1);\n--",
         "USER_OPTIONS must be left empty by the SQL"},
        {"Kelvaris.rows.sql", "(1, 100, 1, 1, 6, 0)", "(1, 199, 1, 1, 6, 0)", "caption 199"},
        {"Kelvaris.rows.sql", "(9, 110, 0, 0, 0, 60000)", "(9, 110, 0, 0, 0, 0)", "TIME_TO_USE"},
        {"Languages.rows.sql", "(45, 3, 'Λειτουργία ανάλυσης'),", "", "caption 45 has no text in language 3"},
        {"Languages.rows.sql", "(33, 2, 'Zeit')", "(33, 2, 'Zeit Zeit Zeit Zeit Zeit Zeit Zeit Zeit Zeit Zeit Zeit')",
         "longer than 50"},
        {"Languages.rows.sql", "(33, 1, 'Time')", "(33, 1, 'Clock')", "design text is \"Time\""},
        {"Languages.rows.sql", "(33, 3, 'Χρόνος')", "(33, 4, 'Χρόνος')", "language"},
    };
    // For each case, one edit is made, the build must throw a runtime_error whose message contains
    // the expected fragment, and the source is then restored.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.From + " -> " + c.To);
        // The text is saved before the edit and written back at the end, so each case starts again
        // from the shipped sources.
        const std::string original = ReadFile(Sql / c.File);
        Edit(c.File, c.From, c.To);
        try {
            Build();
            // Reached only if the damaged data built.
            ADD_FAILURE() << "built";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
        WriteFile(Sql / c.File, original);
        // A failed build must leave the databases of the last good build byte for byte as they
        // were.
        EXPECT_EQ(ReadFile(Out / "Kelvaris.qdb"), goodKelvaris);
        EXPECT_EQ(ReadFile(Out / "Languages.qdb"), goodLanguages);
        // No .tmp file may be left in the output folder after a refused build.
        for (const auto& e : fs::directory_iterator(Out)) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    }
}

TEST_F(DataBuild, SkinFoldersFillTheSkinTables)
{
    WriteSkin(Skins, "plain", "Plain", 0, false);
    WriteSkin(Skins, "wood", "Wood & Brass", 5, true);
    // skins.txt lists wood first, so Wood & Brass gets ID 1 even though plain would come first by
    // name.
    WriteFile(Skins / "skins.txt", "wood\nplain\n"); // menu order, not the folders' order
    const auto report = Build(true);
    EXPECT_FALSE(report.SkinsMissing);
    EXPECT_EQ(report.Skins, 2);

    // Every query runs against the freshly built Skins.qdb.
    auto rows = [&](const std::string& sql) { return test::SqlRows(QString::fromStdString((Out / "Skins.qdb").string()), sql); };
    using Rows = std::vector<std::vector<std::string>>;
    // IDs follow the order in skins.txt, and each skin's BOARD_SKIN_ID and STONES_ID equal its own
    // ID.
    EXPECT_EQ(rows("SELECT ID, NAME, BOARD_SKIN_ID, STONES_ID, FACTOR FROM SKINS ORDER BY ID"),
              (Rows{{"1", "Wood & Brass", "1", "1", "85"}, {"2", "Plain", "2", "2", "85"}}));
    EXPECT_EQ(rows("SELECT ID, FILENAME FROM BOARD_SKINS ORDER BY ID"), (Rows{{"1", "wood"}, {"2", "plain"}}));
    // Plain still gets ANIMATION_ID 2 with ANIMATION 0. The next query shows that ANIMATIONS holds
    // rows only for ID 1.
    EXPECT_EQ(rows("SELECT ID, ANIMATION, SHADOWS, ANIMATION_ID FROM STONES ORDER BY ID"),
              (Rows{{"1", "1", "1", "1"}, {"2", "0", "0", "2"}}));
    // Wood's five frames are stored as COUNTER 0 to 4, each with a shadow image, because
    // shadows=1.
    EXPECT_EQ(rows("SELECT ID, COUNTER, SHADOW_IMAGE IS NULL FROM ANIMATIONS ORDER BY ID, COUNTER"),
              (Rows{{"1", "0", "0"}, {"1", "1", "0"}, {"1", "2", "0"}, {"1", "3", "0"}, {"1", "4", "0"}}));
    // Pictures are stored as the files hold them, frame n from anim_0n.png.
    EXPECT_EQ(rows("SELECT IMAGE FROM ANIMATIONS WHERE ID = 1 AND COUNTER = 3")[0][0], ReadFile(Skins / "wood" / "anim_03.png"));
    EXPECT_EQ(rows("SELECT BOARD_OCTAGON FROM BOARD_SKINS WHERE ID = 2")[0][0], ReadFile(Skins / "plain" / "board_octagon.jpg"));
    // The SKIN column holds the compressed style sheet, so it is uncompressed before it is
    // compared with style.qss.
    const std::string blob = rows("SELECT SKIN FROM SKINS WHERE ID = 1")[0][0];
    EXPECT_EQ(UncompressStyleSheet(reinterpret_cast<const uint8_t*>(blob.data()), blob.size()),
              ReadFile(Skins / "wood" / "style.qss"));
}

TEST_F(DataBuild, RejectsBrokenSkinFolders)
{
    // Each case damages an otherwise good skin in one way and names the fragment the build's
    // message must contain.
    const struct {
        const char* Damage;
        std::function<void(const fs::path&)> Apply;
        const char* Message;
    } cases[] = {
        {"board missing", [](const fs::path& f) { fs::remove(f / "board_10x10.jpg"); }, "board_10x10.jpg"},
        {"board is a PNG", [](const fs::path& f) { fs::copy_file(f / "white.png", f / "board_8x8.jpg", fs::copy_options::overwrite_existing); },
         "is not a JPEG"},
        {"stone is a JPEG", [](const fs::path& f) { fs::copy_file(f / "board_8x8.jpg", f / "black.png", fs::copy_options::overwrite_existing); },
         "is not a PNG"},
        {"one frame only", [](const fs::path& f) { for (int i = 1; i < 5; ++i) fs::remove(f / ("anim_0" + std::to_string(i) + ".png")); },
         "fewer than two"},
        {"shadow frame missing", [](const fs::path& f) { fs::remove(f / "anim_shadow_02.png"); }, "anim_shadow_02.png"},
        {"factor out of range", [](const fs::path& f) { WriteFile(f / "skin.ini", "name=X\nfactor=300\nanimation=1\nshadows=1\n"); },
         "factor=300"},
        {"no name", [](const fs::path& f) { WriteFile(f / "skin.ini", "factor=80\nanimation=1\nshadows=1\n"); }, "name="},
        {"frame border out of range",
         [](const fs::path& f) { WriteFile(f / "style.qss", "#SkinFrame { qproperty-borderWidth: 40; }\n"); },
         "style.qss: qproperty-borderWidth is 40; it must be a whole number from 2 to 16"},
        {"sheet without a frame size",
         [](const fs::path& f) { WriteFile(f / "style.qss", "QWidget { background: #204020; }\n"); },
         "style.qss: its style sheet sets neither qproperty-borderWidth nor qproperty-captionHeight"},
        {"empty sheet", [](const fs::path& f) { WriteFile(f / "style.qss", "/* nothing yet */\n"); },
         "style.qss: its style sheet is empty"},
    };
    // The skins folder is wiped and rewritten for each case, so one case's damage does not carry
    // into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Damage);
        fs::remove_all(Skins);
        WriteSkin(Skins, "wood", "Wood", 5, true);
        // The damage only replaces or removes files inside the folder. The JPEG and PNG cases keep
        // the expected file names, so the builder must judge the contents, not the extension.
        c.Apply(Skins / "wood");
        try {
            Build(true);
            ADD_FAILURE() << "built";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
    }
}
