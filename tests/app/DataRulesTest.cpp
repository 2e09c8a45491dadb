#include <QByteArray>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "DataRules.h"

using namespace kelvaris;

TEST(DataRules, PlainBookNames)
{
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
    for (const auto& c : cases) EXPECT_EQ(IsPlainBookName(c.Name), c.Plain) << '"' << c.Name << '"';
}

TEST(DataRules, HashBignessRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double ok : {10.0, 16.0, 19.0, 24.0, 28.0}) EXPECT_TRUE(IsValidHashBigness(ok)) << ok;
    for (double bad : {-1.0, 0.0, 9.99, 28.01, 31.0, 64.0, nan, inf}) EXPECT_FALSE(IsValidHashBigness(bad)) << bad;
}

TEST(DataRules, Utf8LengthCountsCharacters)
{
    EXPECT_EQ(Utf8Length(""), 0);
    EXPECT_EQ(Utf8Length(" Score :"), 8);
    EXPECT_EQ(Utf8Length("Γλώσσα"), 6);
    EXPECT_EQ(Utf8Length("Weiß"), 4);
    EXPECT_EQ(Utf8Length("\xC3"), -1);         // cut in the middle of a character
    EXPECT_EQ(Utf8Length("a\xFF"), -1);        // never valid
    EXPECT_EQ(Utf8Length("\xE2\x82"), -1);     // three-byte form cut short
    EXPECT_EQ(Utf8Length("\xC0\xAF"), -1);     // overlong slash
}

TEST(DataRules, StyleSheetRoundTripMatchesQtLayout)
{
    const std::string sheet = "QWidget { color: #112233; } /* Καλή εμφάνιση */\n";
    const auto blob = CompressStyleSheet(sheet);
    EXPECT_EQ(UncompressStyleSheet(blob.data(), blob.size()), sheet);
    // The layout is qCompress's, so either side can be read by the other.
    const QByteArray viaQt = qUncompress(reinterpret_cast<const uchar*>(blob.data()), static_cast<qsizetype>(blob.size()));
    EXPECT_EQ(viaQt.toStdString(), sheet);
    const QByteArray fromQt = qCompress(QByteArray::fromStdString(sheet));
    EXPECT_EQ(UncompressStyleSheet(reinterpret_cast<const uint8_t*>(fromQt.constData()), static_cast<std::size_t>(fromQt.size())),
              sheet);

    const auto empty = CompressStyleSheet("");
    EXPECT_EQ(UncompressStyleSheet(empty.data(), empty.size()), "");
    EXPECT_EQ(UncompressStyleSheet(nullptr, 0), "");
}

TEST(DataRules, DamagedStyleSheetsThrow)
{
    const auto good = CompressStyleSheet(std::string(5000, 'x'));
    auto truncated = good;
    truncated.resize(good.size() / 2);
    auto wrongLength = good;
    wrongLength[3] ^= 1;
    auto flipped = good;
    flipped[good.size() / 2] ^= 0x55;
    std::vector<uint8_t> huge = {0x7F, 0xFF, 0xFF, 0xFF, 0x78, 0x9C, 0x03, 0x00};
    std::vector<uint8_t> tiny = {0x00, 0x00, 0x00};
    for (const std::vector<uint8_t>* blob : {&truncated, &wrongLength, &flipped, &huge, &tiny})
        EXPECT_THROW(UncompressStyleSheet(blob->data(), blob->size()), std::runtime_error);
}
