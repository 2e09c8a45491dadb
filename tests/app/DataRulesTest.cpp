/*
 * Checks the rules in DataRules.h directly, with no database: plain book names, the hash bigness
 * range, the settings-row rules against the USER_OPTIONS column order, UTF-8 character counting,
 * style-sheet compression in qCompress's layout, and the checks a skin's style sheet must pass.
 * Each test walks a table of inputs with the expected verdict or message, and traces the input on
 * failure, so a failing line shows which input broke. The style-sheet tests build on each other:
 * CheckFrameSizes counts and range-checks the frame sizes, while CheckSkinStyleSheet adds the
 * rules that a skin's sheet is not empty, sets a frame size, names no file and sets no other
 * property.
 */
#include <QByteArray>

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>

#include "DataRules.h"

using namespace kelvaris;

TEST(DataRules, PlainBookNames)
{
    // Plain names may hold inner spaces, dots and non-ASCII letters. Refused are the empty name, .
    // and .., anything with .., a slash, a backslash or a colon, control characters including DEL,
    // and leading or trailing spaces.
    const struct {
        const char* Name;
        bool Plain;
    } cases[] = {
        {"Morvik_Strong", true}, {"10x10 Quick", true}, {"v2.1", true}, {"Βιβλίο", true},
        {"", false},             {".", false},          {"..", false},  {"../Morvik", false},
        {"a..b", false},         {"books/Morvik", false}, {"books\\Morvik", false}, {"C:Morvik", false},
        {"Mor\tvik", false},     {"Mor\nvik", false},   {"Mor\x7fvik", false}, {" Morvik", false},
        {"Morvik ", false},
    };
    // The name is printed in quotes on failure, so leading and trailing spaces show.
    for (const auto& c : cases) EXPECT_EQ(IsPlainBookName(c.Name), c.Plain) << '"' << c.Name << '"';
}

TEST(DataRules, HashBignessRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The limits 10 and 28 are both accepted.
    for (double ok : {10.0, 16.0, 19.0, 24.0, 28.0}) EXPECT_TRUE(IsValidHashBigness(ok)) << ok;
    // 9.99 and 28.01 sit just outside the range; NaN and infinity must also be refused, because
    // comparisons with NaN are always false.
    for (double bad : {-1.0, 0.0, 9.99, 28.01, 31.0, 64.0, nan, inf}) EXPECT_FALSE(IsValidHashBigness(bad)) << bad;
}

// Every column of the settings row has a rule, in the row's order; each
// range fits the column's 16 bits (LANGUAGE_ID unsigned), and each shipped
// value lies in its range.
TEST(DataRules, SettingRulesCoverTheRowAndHoldTheirShippedValues)
{
    // The USER_OPTIONS columns without ID, in the order of the settings row; SettingRules must
    // follow the same order.
    const char* const columns[] = {
        "LANGUAGE_ID",  "ENGINE_ID",          "START_AS_BLACK", "USE_BOOK",       "HASH_ID",        "ANIMATION",
        "ANALYSE_MODE", "BOOK_RANDOMNESS_ID", "SHADOWS",        "SKIN_ID",        "SEARCH_ID",      "FORM_LEFT",
        "FORM_TOP",     "FORM_WIDTH",         "FORM_HEIGHT",    "FORM_MAXIMIZED", "GAME_INFO_SHOWN"};
    // Equal counts, together with the name check at each index, give exactly one rule per column.
    ASSERT_EQ(std::size(SettingRules), std::size(columns));
    for (std::size_t i = 0; i < std::size(columns); ++i) {
        const TSettingRule& rule = SettingRules[i];
        EXPECT_EQ(rule.Column, columns[i]);
        // FindSettingRule must return the address of the array entry itself, not a copy.
        EXPECT_EQ(FindSettingRule(columns[i]), &rule);
        EXPECT_LE(rule.Min, rule.Max) << columns[i];
        // Index 0 is LANGUAGE_ID, whose range must fit 0 to 65535; every other column's range must
        // fit -32768 to 32767.
        EXPECT_GE(rule.Min, i == 0 ? 0 : -32768) << columns[i];
        EXPECT_LE(rule.Max, i == 0 ? 65535 : 32767) << columns[i];
        EXPECT_GE(rule.Shipped, rule.Min) << columns[i];
        EXPECT_LE(rule.Shipped, rule.Max) << columns[i];
    }
    // ID and the looked-up names such as ENGINE_NAME have no rule, so they cannot be written as
    // settings.
    EXPECT_EQ(FindSettingRule("ID"), nullptr);
    EXPECT_EQ(FindSettingRule("ENGINE_NAME"), nullptr);
}

TEST(DataRules, Utf8LengthCountsCharacters)
{
    // The result counts characters, not bytes: "Γλώσσα" is 12 bytes but 6 characters, and "Weiß"
    // is 5 bytes but 4.
    EXPECT_EQ(Utf8Length(""), 0);
    EXPECT_EQ(Utf8Length(" Score :"), 8);
    EXPECT_EQ(Utf8Length("Γλώσσα"), 6);
    EXPECT_EQ(Utf8Length("Weiß"), 4);
    // Any invalid sequence gives -1 rather than a partial count.
    EXPECT_EQ(Utf8Length("\xC3"), -1);         // cut in the middle of a character
    EXPECT_EQ(Utf8Length("a\xFF"), -1);        // never valid
    EXPECT_EQ(Utf8Length("\xE2\x82"), -1);     // three-byte form cut short
    EXPECT_EQ(Utf8Length("\xC0\xAF"), -1);     // overlong slash
}

TEST(DataRules, StyleSheetRoundTripMatchesQtLayout)
{
    const std::string sheet = "QWidget { color: #112233; } /* Καλή εμφάνιση */\n";
    // The round trip must give back the exact bytes, Greek in the comment included.
    const auto blob = CompressStyleSheet(sheet);
    EXPECT_EQ(UncompressStyleSheet(blob.data(), blob.size()), sheet);
    // The layout is qCompress's, so either side can be read by the other.
    const QByteArray viaQt = qUncompress(reinterpret_cast<const uchar*>(blob.data()), static_cast<qsizetype>(blob.size()));
    EXPECT_EQ(viaQt.toStdString(), sheet);
    const QByteArray fromQt = qCompress(QByteArray::fromStdString(sheet));
    EXPECT_EQ(UncompressStyleSheet(reinterpret_cast<const uint8_t*>(fromQt.constData()), static_cast<std::size_t>(fromQt.size())),
              sheet);

    // An empty sheet must round-trip, and a null pointer with size 0 must give an empty string
    // rather than throw.
    const auto empty = CompressStyleSheet("");
    EXPECT_EQ(UncompressStyleSheet(empty.data(), empty.size()), "");
    EXPECT_EQ(UncompressStyleSheet(nullptr, 0), "");
}

TEST(DataRules, DamagedStyleSheetsThrow)
{
    // 5000 repeated characters compress to a blob long enough to cut in half and to damage in its
    // middle.
    const auto good = CompressStyleSheet(std::string(5000, 'x'));
    auto truncated = good;
    truncated.resize(good.size() / 2);
    auto wrongLength = good;
    // In qCompress's layout the first four bytes hold the uncompressed length big-endian, so
    // flipping the low bit of byte 3 makes the stated length off by one.
    wrongLength[3] ^= 1;
    auto flipped = good;
    // This damages a byte inside the compressed stream itself.
    flipped[good.size() / 2] ^= 0x55;
    std::vector<uint8_t> huge = {0x7F, 0xFF, 0xFF, 0xFF, 0x78, 0x9C, 0x03, 0x00};
    // Three bytes are fewer than the four-byte length header.
    std::vector<uint8_t> tiny = {0x00, 0x00, 0x00};
    // Every damaged blob must throw runtime_error, never return a partial or wrong sheet.
    for (const std::vector<uint8_t>* blob : {&truncated, &wrongLength, &flipped, &huge, &tiny})
        EXPECT_THROW(UncompressStyleSheet(blob->data(), blob->size()), std::runtime_error);
}

// The frame sizes a style sheet sets are read as Qt reads them and must lie
// in their ranges: 100000 left an empty window and hundreds of warnings, 300
// a window larger than the screen.
TEST(DataRules, FrameSizesOfAStyleSheet)
{
    // Accepted: no sheet at all, sheets without frame sizes, in-range values with any spacing or
    // semicolons, a property name in upper case, a + sign, !important, a quoted value, and a
    // comment inside the value.
    const char* const accepted[] = {
        "",
        "QLabel { color: #123456; }",
        "#SkinFrame { qproperty-borderWidth: 4; qproperty-captionHeight: 24; }",
        "#SkinFrame { qproperty-borderWidth: 2; qproperty-captionHeight: 18 }",
        "#SkinFrame{qproperty-borderWidth:16;qproperty-captionHeight:48}",
        "#SkinFrame { QPROPERTY-borderWidth: +6 !important; qproperty-captionHeight: \"30\"; }",
        "#SkinFrame { qproperty-borderWidth: /* thin */ 3; }",
        // Not the frame's properties, or no declarations at all.
        "/* qproperty-borderWidth: 100000; */ QLabel { color: red; }",
        "QLabel { font-family: \"qproperty-borderWidth: 100000\"; }",
        "#SkinFrame { qproperty-BorderWidth: 100000; qproperty-captionHeights: 100000; }",
        "#qproperty-borderWidth:hover { color: red; }",
        "qproperty-borderWidth: 100000",
    };
    for (const char* sheet : accepted) EXPECT_NO_THROW(CheckFrameSizes(sheet)) << sheet;

    // The messages are exact. They quote the property as spelled and the value as written, so 4px,
    // 4.5 and a 20-digit number appear verbatim, an empty value is called empty, and a quoted
    // "400" appears without quotes.
    const struct {
        const char* Sheet;
        const char* Message;
    } refused[] = {
        {"#SkinFrame { qproperty-borderWidth: 100000; qproperty-captionHeight: 100000; }",
         "qproperty-borderWidth is 100000; it must be a whole number from 2 to 16"},
        {"#SkinFrame { qproperty-borderWidth: 4; qproperty-captionHeight: 100000; }",
         "qproperty-captionHeight is 100000; it must be a whole number from 18 to 48"},
        {"#SkinFrame { qproperty-borderWidth: 300 }",
         "qproperty-borderWidth is 300; it must be a whole number from 2 to 16"},
        {"#SkinFrame { qproperty-borderWidth: 1; }",
         "qproperty-borderWidth is 1; it must be a whole number from 2 to 16"},
        {"#SkinFrame { qproperty-borderWidth: 0; }",
         "qproperty-borderWidth is 0; it must be a whole number from 2 to 16"},
        {"#SkinFrame { qproperty-captionHeight: 17; }",
         "qproperty-captionHeight is 17; it must be a whole number from 18 to 48"},
        {"#SkinFrame { qproperty-captionHeight: 49; }",
         "qproperty-captionHeight is 49; it must be a whole number from 18 to 48"},
        {"#SkinFrame { qproperty-borderWidth: -4; }",
         "qproperty-borderWidth is -4; it must be a whole number from 2 to 16"},
        {"#SkinFrame { qproperty-borderWidth: 4px; }",
         "qproperty-borderWidth is 4px; it must be a whole number from 2 to 16"},
        {"#SkinFrame { qproperty-borderWidth: 4.5; }",
         "qproperty-borderWidth is 4.5; it must be a whole number from 2 to 16"},
        {"#SkinFrame { qproperty-borderWidth: ; }",
         "qproperty-borderWidth is empty; it must be a whole number from 2 to 16"},
        {"#SkinFrame { qproperty-borderWidth: 99999999999999999999; }",
         "qproperty-borderWidth is 99999999999999999999; it must be a whole number from 2 to 16"},
        {"#SkinFrame { QProperty-captionHeight: \"400\"; }",
         "QProperty-captionHeight is 400; it must be a whole number from 18 to 48"},
        // The last of several rules, after a comment that mentions the property.
        {"/* qproperty-borderWidth: 4; */ #SkinFrame { qproperty-borderWidth: 4; }\nTSkinFrame { "
         "qproperty-borderWidth: 90 }",
         "qproperty-borderWidth is 90; it must be a whole number from 2 to 16"},
    };
    for (const auto& r : refused) {
        try {
            CheckFrameSizes(r.Sheet);
            ADD_FAILURE() << "accepted " << r.Sheet;
        } catch (const std::runtime_error& e) {
            // The whole message is compared, not just a fragment.
            EXPECT_EQ(std::string(e.what()), r.Message) << r.Sheet;
        }
    }
}

// A skin's sheet must hold more than comments and blanks and set a frame
// size: an empty sheet or text that Qt merely parses left the program
// unskinned, or kept the old sheet for the session and stored the new one.
TEST(DataRules, SkinStyleSheetSetsTheFrame)
{
    const struct {
        const char* Sheet;
        int FrameSizes;
    } counted[] = {
        {"QLabel { color: red; }", 0},
        {"#SkinFrame { qproperty-borderWidth: 4; }", 1},
        {"#SkinFrame { qproperty-borderWidth: 4; qproperty-captionHeight: 24; } QLabel { color: red; }", 2},
        {"/* #SkinFrame { qproperty-borderWidth: 4; } */", 0},
    };
    // CheckFrameSizes returns how many frame-size declarations it found: 0, 1 or 2, and 0 for one
    // that is commented out.
    for (const auto& c : counted) EXPECT_EQ(CheckFrameSizes(c.Sheet), c.FrameSizes) << c.Sheet;

    // One of the two frame sizes is enough, and comments and other rules may surround it.
    for (const char* sheet : {"#SkinFrame { qproperty-captionHeight: 24; }",
                              "/* the frame */ #SkinFrame { qproperty-borderWidth: 6 } QLabel { color: red; }"})
        EXPECT_NO_THROW(CheckSkinStyleSheet(sheet)) << sheet;
    // A sheet of only blanks and comments counts as empty. Bytes that are no selector, with the
    // property outside braces, set no frame size. An out-of-range size gives CheckFrameSizes' own
    // message.
    const struct {
        const char* Sheet;
        const char* Message;
    } refused[] = {
        {"", "its style sheet is empty"},
        {" \n\t/* nothing */ /**/ ", "its style sheet is empty"},
        {"QLabel { color: red; }",
         "its style sheet sets neither qproperty-borderWidth nor qproperty-captionHeight of the frame: it is no skin "
         "of this program"},
        {"\x9a\x01#@ qproperty-borderWidth: 4", "its style sheet sets neither"},
        {"#SkinFrame { qproperty-borderWidth: 40; }", "qproperty-borderWidth is 40; it must be a whole number from 2 to 16"},
    };
    for (const auto& r : refused) {
        try {
            CheckSkinStyleSheet(r.Sheet);
            ADD_FAILURE() << "accepted " << r.Sheet;
        } catch (const std::runtime_error& e) {
            // rfind(message, 0) == 0 means the message must begin with the expected text; the rest
            // may vary.
            EXPECT_EQ(std::string(e.what()).rfind(r.Message, 0), 0u) << e.what();
        }
    }
}

// Qt loads what a sheet's url() names as it styles a widget, unread: a
// named pipe there hung the program for good, a huge picture took
// gigabytes. No spelling Qt reads as url() passes, nor a property that can
// name a file in its own way (rich text, a sheet of its own); the frame's
// sizes and text that only looks alike stay allowed.
TEST(DataRules, SkinStyleSheetNamesNoFile)
{
    // Every sheet is prefixed with a valid frame rule, so only the file and property rules decide
    // each case.
    const std::string frame = "#SkinFrame { qproperty-borderWidth: 4; } ";
    // CSS escapes that resolve to the two frame properties, gradients, quoted font names and
    // comments pass. So does an escape that splits "url" with a space.
    for (const char* sheet : {
             "QLabel { color: red; }",
             "#SkinFrame { qproperty-\\62orderWidth: 5; qproperty-caption\\000048eight: 24; }",
             "QLabel { font-family: \"Curly\"; } /* urls are kept out */",
             "QLabel { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 red, stop: 1 blue); }",
             "QLabel { color: u\\72 l(red); }", // Qt reads "ur l(": no url
         })
        EXPECT_NO_THROW(CheckSkinStyleSheet(frame + sheet)) << sheet;

    // url is refused in any letter case and with spaces inside. It is also refused when spelled
    // through CSS escapes, in which case the message shows the resolved spelling, and inside a
    // string or comment.
    const struct {
        const char* Sheet;
        const char* Message;
    } refused[] = {
        {"QPushButton { background-image: url(pipe); }",
         "its style sheet names a file, url(pipe); a skin's sheet may name none"},
        {"QPushButton { border-image: url(\"huge.png\") 0 0 0 0 stretch; }",
         "its style sheet names a file, url(\"huge.png\")"},
        {"QCheckBox::indicator { image: URL( broken.png ); }", "its style sheet names a file, URL( broken.png )"},
        {"QPushButton { background-image: \\75rl(pipe); }", "its style sheet names a file, url(pipe)"},
        {"QPushButton { background-image: u\\rl(pipe); }", "its style sheet names a file, url(pipe)"},
        {"QPushButton { background-image: \\000055\\52L\\28pipe); }", "its style sheet names a file, URL(pipe)"},
        {"QPushButton { background-image: url(pi\\000070e); }", "its style sheet names a file, url(pipe)"},
        {"QLabel { qproperty-icon: url(pipe); }", "its style sheet sets the property qproperty-icon;"},
        {"QLabel { font-family: \"url(pipe)\"; }", "its style sheet names a file, url(pipe)"},
        {"/* url(pipe) */", "its style sheet names a file, url(pipe)"},
        {"QLabel { background-image: url(0123456789012345678901234567890123456789.png); }",
         "its style sheet names a file, url(012345678901234567890123456789012345...; a skin's sheet may name none"},
        {"QLabel { qproperty-textFormat: 1; qproperty-text: \"<img src=pipe>\"; }",
         "its style sheet sets the property qproperty-textFormat; a skin's sheet may set qproperty-borderWidth and "
         "qproperty-captionHeight only"},
        {"QLabel { qpropert\\79-text: \"<img src=pipe>\"; }", "its style sheet sets the property qproperty-text;"},
        {"QLabel { QPROPERTY-toolTip: \"<img src=pipe>\"; }", "its style sheet sets the property QPROPERTY-toolTip;"},
        {"QWidget { qproperty-styleSheet: \"QLabel { color: red; }\"; }",
         "its style sheet sets the property qproperty-styleSheet;"},
        {"#SkinFrame { qproperty-borderWidths: 4; }", "its style sheet sets the property qproperty-borderWidths;"},
    };
    for (const auto& r : refused) {
        try {
            CheckSkinStyleSheet(frame + r.Sheet);
            ADD_FAILURE() << "accepted " << r.Sheet;
        } catch (const std::runtime_error& e) {
            // Only the start of each message is compared, so the expected text can stop before the
            // end.
            EXPECT_EQ(std::string(e.what()).rfind(r.Message, 0), 0u) << e.what();
        }
    }
}
