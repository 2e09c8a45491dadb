// The program skin and the pictures of every shipped skin.
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLoggingCategory>
#include <QPalette>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "DataRules.h"
#include "GlobalModule_U.h"
#include "MainData_U.h"
#include "SkinFrame.h"
#include "SkinPicture.h"
#include "TestData.h"

using namespace kelvaris;
using kelvaris::test::Hex;
using kelvaris::test::TDataDir;

namespace {

// What makes a sheet a skin's: it styles the frame.
const std::string Frame = " #SkinFrame { qproperty-borderWidth: 4; }";

// Makes skin 1 (and 2) hold the given SKIN blobs, whatever the build shipped.
void SetSkinBlob(const TDataDir& data, int id, const std::string& hexBlob)
{
    data.Exec("Skins.qdb", "INSERT OR REPLACE INTO SKINS (ID, NAME, BOARD_SKIN_ID, STONES_ID, SKIN, FACTOR) VALUES (" +
                               std::to_string(id) + ", 'Test " + std::to_string(id) + "', " + std::to_string(id) + ", " +
                               std::to_string(id) + ", x'" + hexBlob + "', 80)");
}

class ProgramSkin : public ::testing::Test {
protected:
    void SetUp() override { qApp->setStyleSheet(Before); }
    void TearDown() override { qApp->setStyleSheet(QString()); }
    const QString Before = "QLabel { color: #010203; }";
    TDataDir Data;
};

QColor LabelColour()
{
    QLabel label("x");
    label.ensurePolished();
    return label.palette().color(QPalette::WindowText);
}

} // namespace

TEST_F(ProgramSkin, StoredStyleSheetRestylesTheApplication)
{
    SetSkinBlob(Data, 1, Hex(CompressStyleSheet("QLabel { color: #123456; } /* Ξύλο */" + Frame)));
    SetSkinBlob(Data, 2, Hex(CompressStyleSheet("QLabel { color: #654321; }" + Frame)));
    TMainData md;
    md.SetField("SKIN_ID", 1);
    TGlobalModule gm(md);
    EXPECT_EQ(GlobalModule, &gm);
    EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8("QLabel { color: #123456; } /* Ξύλο */" + Frame));
    EXPECT_EQ(LabelColour(), QColor("#123456"));

    md.SetField("SKIN_ID", 2);
    gm.LoadProgramSkin();
    EXPECT_EQ(LabelColour(), QColor("#654321"));
    EXPECT_EQ(gm.ProgramStyleSheet(), qApp->styleSheet());
}

// A skin without a row leaves the style as it is; one whose SKIN holds no
// sheet, or an empty one, is an error and leaves it as well: it kept the
// old sheet for the session and was stored, and the next start was unskinned.
TEST_F(ProgramSkin, EmptyOrMissingSkinLeavesTheStyle)
{
    const struct {
        const char* Case;
        std::string Blob; // empty: no SKINS row at all
        const char* Message; // empty: no error
    } cases[] = {
        {"empty blob", "''", "Skins.qdb: skin 1: its SKIN holds no style sheet"},
        {"compressed empty sheet", "x'" + Hex(CompressStyleSheet("")) + "'", "Skins.qdb: skin 1: its style sheet is empty"},
        {"no skin row", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        Data.Exec("Skins.qdb", "DELETE FROM SKINS");
        Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET SKIN_ID = 1");
        if (!c.Blob.empty())
            Data.Exec("Skins.qdb", "INSERT INTO SKINS (ID, NAME, BOARD_SKIN_ID, STONES_ID, SKIN, FACTOR) VALUES (1, 'E', 1, 1, " +
                                       c.Blob + ", 80)");
        TMainData md;
        TGlobalModule gm(md);
        EXPECT_EQ(qApp->styleSheet(), Before);
        EXPECT_TRUE(gm.ProgramStyleSheet().isEmpty());
        try {
            gm.LoadProgramSkin();
            EXPECT_STREQ(c.Message, "") << "loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
        EXPECT_EQ(qApp->styleSheet(), Before);
    }
}

// A damaged stored skin does not keep the program from starting: the module
// is created with the style as it was, and loading the skin is the error.
TEST_F(ProgramSkin, DamagedSkinIsAnErrorAndChangesNothing)
{
    auto blob = CompressStyleSheet("QLabel { color: #123456; }");
    blob.resize(blob.size() - 3);
    SetSkinBlob(Data, 1, Hex(blob));
    Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET SKIN_ID = 1");
    TMainData md;
    TGlobalModule gm(md);
    EXPECT_EQ(GlobalModule, &gm);
    EXPECT_EQ(qApp->styleSheet(), Before);
    EXPECT_TRUE(gm.ProgramStyleSheet().isEmpty());
    try {
        gm.LoadProgramSkin();
        ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Skins.qdb: skin 1"), std::string::npos) << e.what();
    }
    EXPECT_EQ(qApp->styleSheet(), Before);
}

// A stone size no skin can be drawn with fails the skin's load, program
// skin and board alike, with a message naming the row and the value.
TEST_F(ProgramSkin, StoneFactorOutsideItsRangeIsRefused)
{
    SetSkinBlob(Data, 1, Hex(CompressStyleSheet("QLabel { color: #123456; }")));
    Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET SKIN_ID = 1");
    const struct {
        const char* Stored;
        const char* Shown;
    } bad[] = {{"0", "0"},     {"-50", "-50"},         {"9", "9"},   {"201", "201"},
               {"100000", "100000"}, {"'big'", "\"big\""}, {"1.5", "1.5"}};
    for (const auto& b : bad) {
        SCOPED_TRACE(b.Stored);
        Data.Exec("Skins.qdb", std::string("UPDATE SKINS SET FACTOR = ") + b.Stored + " WHERE ID = 1");
        const std::string message = std::string("Skins.qdb: SKINS.FACTOR of row 1 is ") + b.Shown +
                                    "; it must be a whole number from 10 to 200";
        TMainData md;
        TGlobalModule gm(md); // the start goes on and picks a skin that loads
        try {
            gm.LoadProgramSkin();
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), message);
        }
        EXPECT_EQ(qApp->styleSheet(), Before);
        try {
            md.SearchSkin(1);
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
    for (int good : {10, 108, 200}) {
        Data.Exec("Skins.qdb", "UPDATE SKINS SET FACTOR = " + std::to_string(good) + " WHERE ID = 1");
        TMainData md;
        EXPECT_EQ(md.SearchSkin(1)->Factor, good);
    }
}

// A sheet Qt cannot parse left every window unskinned, with only Qt's own
// warning: it is refused as damaged, also where the logging rules silence
// warnings, and the message handling in place before is whole afterwards.
TEST_F(ProgramSkin, SheetQtCannotParseIsRefused)
{
    SetSkinBlob(Data, 1, Hex(CompressStyleSheet(Frame + " QLabel { color: #123456; } QLabel { color: #654321; ")));
    Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET SKIN_ID = 1");
    static QStringList seen;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { seen << text; });
    const struct {
        const char* Rules;
        QStringList Seen; // of a warning after the load
    } cases[] = {{"", {"after the load"}}, {"default.warning=false", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Rules);
        QLoggingCategory::setFilterRules(c.Rules);
        seen.clear();
        TMainData md;
        TGlobalModule gm(md); // the start goes on and picks a skin that loads
        EXPECT_EQ(qApp->styleSheet(), Before);
        EXPECT_TRUE(gm.ProgramStyleSheet().isEmpty());
        try {
            gm.LoadProgramSkin();
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Skins.qdb: skin 1: Qt cannot parse its style sheet");
        }
        EXPECT_EQ(qApp->styleSheet(), Before);
        EXPECT_EQ(LabelColour(), QColor("#010203"));
        qWarning("after the load");
        EXPECT_EQ(seen, c.Seen);
    }
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
}

// Frame sizes the reader does not see, as a sheet can spell a property's
// name with escapes, reach the frame only within their ranges.
TEST_F(ProgramSkin, FrameSizesStayInTheirRangesWhateverSetsThem)
{
    const struct {
        const char* Sheet;
        int Border, Caption;
    } cases[] = {
        {"#SkinFrame { qproperty-\\62orderWidth: 100000; qproperty-\\63\\61ptionHeight: 100000; }", MaxFrameBorder,
         MaxCaptionHeight},
        {"#SkinFrame { qproperty-\\62orderWidth: -5; qproperty-\\63\\61ptionHeight: 0; }", MinFrameBorder,
         MinCaptionHeight},
        {"#SkinFrame { qproperty-\\62orderWidth: 7; qproperty-\\63\\61ptionHeight: 31; }", 7, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sheet);
        qApp->setStyleSheet(c.Sheet);
        QWidget form;
        form.setFixedSize(200, 100);
        const TSkinFrame* frame = new TSkinFrame(&form, {});
        EXPECT_EQ(frame->BorderWidth(), c.Border);
        EXPECT_EQ(frame->CaptionHeight(), c.Caption);
        EXPECT_EQ(form.size(), QSize(200 + 2 * c.Border, 100 + 2 * c.Border + c.Caption));
    }
}

namespace {

QImage Decode(const QByteArray& bytes, const char* format, const std::string& what)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, format);
    QImage image = reader.read();
    EXPECT_FALSE(image.isNull()) << what << ": " << reader.errorString().toStdString();
    return image;
}

int Brightness(const QImage& image)
{
    const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
    return c.red() + c.green() + c.blue();
}

// A stone-like picture: square, with an alpha channel, clear at the corners
// and solid in the middle.
void ExpectDisc(const QImage& image, const std::string& what)
{
    ASSERT_FALSE(image.isNull()) << what;
    EXPECT_EQ(image.width(), image.height()) << what;
    EXPECT_TRUE(image.hasAlphaChannel()) << what;
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << what;
    EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1).alpha(), 0) << what;
}

} // namespace

// Each skin gives the board view what it draws: three square JPEG boards,
// two stones with alpha of one size, and flip frames of the stones' size in
// COUNTER order from white to black.
TEST(ShippedSkins, PicturesDecodeWithTheSizesTheBoardViewNeeds)
{
    if (!KELVARIS_SHIPS_SKINS) GTEST_SKIP() << "this build has no skin generator, so Skins.qdb holds no skins";
    TDataDir data;
    TMainData md;
    ASSERT_GE(md.qrySkins.RowCount(), 2) << "the program ships at least two skins";
    for (int row = 0; row < md.qrySkins.RowCount(); ++row) {
        const int id = md.qrySkins.Value(row, "ID").toInt();
        const std::string name = md.qrySkins.Value(row, "NAME").toString().toStdString();
        SCOPED_TRACE("skin " + std::to_string(id) + " " + name);
        const auto skin = md.SearchSkin(id);
        ASSERT_TRUE(skin);
        EXPECT_FALSE(skin->Name.isEmpty());
        EXPECT_GE(skin->Factor, 50);
        EXPECT_LE(skin->Factor, 200);
        const std::string sheet = UncompressStyleSheet(reinterpret_cast<const uint8_t*>(skin->Skin.constData()),
                                                       static_cast<std::size_t>(skin->Skin.size()));
        EXPECT_FALSE(sheet.empty());

        const auto boards = md.SearchBoardSkins(skin->BoardSkinId);
        ASSERT_TRUE(boards);
        for (int kind : {8, 10, 88}) {
            const QImage board = Decode(boards->Board(kind), "jpeg", "board " + std::to_string(kind));
            EXPECT_EQ(board.width(), board.height()) << kind;
            EXPECT_GE(board.width(), 400) << kind;
        }

        const auto stones = md.SearchStones(skin->StonesId);
        ASSERT_TRUE(stones);
        const QImage white = Decode(stones->White, "png", "white");
        const QImage black = Decode(stones->Black, "png", "black");
        ExpectDisc(white, "white");
        ExpectDisc(black, "black");
        EXPECT_EQ(white.size(), black.size());
        EXPECT_GT(Brightness(white), Brightness(black));
        EXPECT_FALSE(Decode(stones->WhiteShadow, "png", "white shadow").isNull());
        EXPECT_FALSE(Decode(stones->BlackShadow, "png", "black shadow").isNull());

        const auto frames = md.SearchAnimation(stones->AnimationId);
        if (stones->Animation != 1) continue;
        ASSERT_GE(frames.size(), 2u);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            if (i > 0) {
                EXPECT_GT(frames[i].Counter, frames[i - 1].Counter);
            }
            const QImage frame = Decode(frames[i].Image, "png", "frame " + std::to_string(i));
            ExpectDisc(frame, "frame " + std::to_string(i));
            EXPECT_EQ(frame.size(), white.size());
            if (stones->Shadows == 1) {
                EXPECT_FALSE(Decode(frames[i].ShadowImage, "png", "shadow frame " + std::to_string(i)).isNull());
            }
        }
        EXPECT_GT(Brightness(Decode(frames.front().Image, "png", "first")),
                  Brightness(Decode(frames.back().Image, "png", "last")));
    }
}

// Every shipped style sheet parses: Qt only warns about a broken one.
TEST(ShippedSkins, StyleSheetsParse)
{
    TDataDir data;
    TMainData md;
    static QStringList warnings;
    const auto previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg) warnings << text;
    });
    for (int row = 0; row < md.qrySkins.RowCount(); ++row) {
        md.SetField("SKIN_ID", md.qrySkins.Value(row, "ID").toInt());
        TGlobalModule gm(md);
        QLabel label("x");
        label.ensurePolished();
        EXPECT_FALSE(gm.ProgramStyleSheet().isEmpty());
    }
    qInstallMessageHandler(previous);
    qApp->setStyleSheet(QString());
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

// A picture cut short, anywhere, or with bytes changed is refused or gives
// a picture of its header's size, never one with made-up parts: Qt decoded
// a JPEG board cut to its first third and drew the rest grey. A board
// decodes in libjpeg as well as in Qt, each to its end.
TEST(SkinPictures, CutOrChangedPicturesAreRefusedOrWhole)
{
    if (!KELVARIS_SHIPS_SKINS) GTEST_SKIP() << "this build has no skin generator, so Skins.qdb holds no skins";
    TDataDir data;
    const struct {
        TSkinPictureKind Kind;
        const char* Sql;
    } pictures[] = {
        {TSkinPictureKind::Board, "SELECT BOARD_8x8 FROM BOARD_SKINS WHERE ID = 1"},
        {TSkinPictureKind::Stone, "SELECT WHITE FROM STONES WHERE ID = 1"},
        {TSkinPictureKind::Stone, "SELECT IMAGE FROM ANIMATIONS WHERE ID = 1 ORDER BY COUNTER LIMIT 1"},
    };
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.Sql);
        const QByteArray whole = QByteArray::fromStdString(data.Value("Skins.qdb", p.Sql));
        TSkinBudget budget;
        const QImage image = ReadSkinPicture(whole, p.Kind, budget, "whole");
        ASSERT_FALSE(image.isNull());
        for (int part = 1; part < 64; ++part) {
            const QByteArray cut = whole.left(whole.size() * part / 64);
            EXPECT_THROW(ReadSkinPicture(cut, p.Kind, budget, "cut"), std::runtime_error) << cut.size() << " bytes";
        }
        for (unsigned x = 7, n = 0; n < 200; ++n) {
            x = x * 1103515245u + 12345u;
            QByteArray changed = whole;
            changed[static_cast<qsizetype>(x % static_cast<unsigned>(whole.size()))] ^=
                static_cast<char>(1 + (x >> 24) % 255);
            try {
                const QImage read = ReadSkinPicture(changed, p.Kind, budget, "changed");
                EXPECT_EQ(read.size(), image.size());
            } catch (const std::runtime_error&) {}
        }
    }
}

// Each bound is said with the picture, what it is and what it may be.
TEST(SkinPictures, BoundsNameThePictureAndTheBound)
{
    const auto encoded = [](QSize size, const char* format) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    };
    const struct {
        const char* Case;
        QByteArray Bytes;
        TSkinPictureKind Kind;
        std::int64_t Spent;  // of the budget, before
        const char* Message; // empty: read
    } cases[] = {
        {"a board at its bound", encoded({MaxBoardSide, 100}, "JPG"), TSkinPictureKind::Board, 0, ""},
        {"a board beyond it", encoded({100, MaxBoardSide + 1}, "JPG"), TSkinPictureKind::Board, 0,
         "p: 100 x 2049 pixels, more than the 2048 x 2048 a board may have"},
        {"a stone at its bound", encoded({MaxStoneSide, MaxStoneSide}, "PNG"), TSkinPictureKind::Stone, 0, ""},
        {"a stone beyond it", encoded({MaxStoneSide + 1, 1}, "PNG"), TSkinPictureKind::Stone, 0,
         "p: 513 x 1 pixels, more than the 512 x 512 a stone, a frame or a shadow may have"},
        {"a PNG board", encoded({100, 100}, "PNG"), TSkinPictureKind::Board, 0, "p: not a JPEG picture ("},
        {"a JPEG stone", encoded({100, 100}, "JPG"), TSkinPictureKind::Stone, 0, "p: not a PNG picture ("},
        {"nothing", QByteArray(), TSkinPictureKind::Stone, 0, "p: not a PNG picture ("},
        {"one byte too many", QByteArray(MaxPictureBytes + 1, '\0'), TSkinPictureKind::Board, 0,
         "p: 4194305 bytes stored, more than the 4 MB a picture may take"},
        {"the budget to the byte", encoded({10, 10}, "PNG"), TSkinPictureKind::Stone, MaxSkinPixelBytes - 400, ""},
        {"a pixel over the budget", encoded({10, 10}, "PNG"), TSkinPictureKind::Stone, MaxSkinPixelBytes - 396,
         "p: the skin's pictures would take more than 24 MB decoded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        TSkinBudget budget;
        budget.Take(QSize(static_cast<int>(c.Spent / 4), 1), "before");
        try {
            const QImage image = ReadSkinPicture(c.Bytes, c.Kind, budget, "p");
            EXPECT_STREQ(c.Message, "") << "read";
            EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.Message, 0), 0u) << e.what();
            EXPECT_STRNE(c.Message, "");
        }
    }
}
