// Rules the shipped databases must keep, shared by the data builder and the
// program. Plain C++ (zlib only), so both sides apply exactly the same checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaris {

// A book name becomes a folder and a file name under "books": only a plain
// name is acceptable (not empty, no path separator, no "..", no control
// character).
bool IsPlainBookName(std::string_view name);

// Hash table sizes, as a power of two, that the program agrees to allocate.
constexpr double MinHashBigness = 10.0;
constexpr double MaxHashBigness = 28.0;
bool IsValidHashBigness(double bigness);

// SKINS.FACTOR, the stone picture's size in percent of a square. Stone
// pictures keep a transparent margin round the disc, so above 100 is usual;
// outside this range discs vanish or pictures grow beyond any screen.
constexpr int MinStoneFactor = 10;
constexpr int MaxStoneFactor = 200;

// The skinned frame's sizes in pixels, set by a style sheet as
// qproperty-borderWidth and qproperty-captionHeight. The border must stay
// wide enough to be grabbed for sizing the window, the caption tall enough
// for its title and buttons; the shipped skins use 4 to 6 and 24 to 28.
// Beyond the upper ends a frame takes more of the screen than its window.
constexpr int MinFrameBorder = 2;
constexpr int MaxFrameBorder = 16;
constexpr int MinCaptionHeight = 18;
constexpr int MaxCaptionHeight = 48;
// Checks every frame size a style sheet sets, as Qt reads them: "qproperty-"
// in any case, the property's name as written, the value up to ";" or "}"
// (comments and quoted texts elsewhere are skipped). Throws naming the
// property and its value when one is not a whole number in its range. A name
// spelt with escapes goes unseen; the frame clamps what it sets. Gives the
// number of frame sizes the sheet sets.
int CheckFrameSizes(std::string_view styleSheet);
// A style sheet names no file and sets no property but the frame's sizes.
// Qt loads whatever a url() names, as it styles a widget, unread: a named
// pipe hangs the program, a huge picture takes gigabytes. A property the
// sheet sets can name a file too (rich text with a picture, a sheet of its
// own). Read as Qt reads the text, escapes undone; comments and quoted
// texts are read as well. Throws naming the url() or the property.
void CheckSheetNamesNoFile(std::string_view styleSheet);
// A program skin's style sheet: text beyond comments and blanks, its frame
// sizes in range, and at least one of them set, as every skin styles the
// frame (text that Qt merely happens to parse sets none), and nothing named
// that Qt would load (CheckSheetNamesNoFile). Throws naming what is wrong.
void CheckSkinStyleSheet(std::string_view styleSheet);

// One column of the settings row USER_OPTIONS: the values the program can
// use (whole numbers from Min to Max; an id must also name a row of List)
// and the value the settings database ships with, which the data builder
// writes and the program takes in place of a value it cannot use.
struct TSettingRule {
    std::string_view Column;
    long Min, Max;
    int Shipped;
    std::string_view List; // the table whose ID the column names; empty for none
};
constexpr long MinInt16 = -32768, MaxInt16 = 32767, MaxUInt16 = 65535;
// In the order of the row's columns. English, Morvik, the computer plays
// white, book on with a little randomness, 2^21 hash entries, animation on,
// analyse mode off, the first skin, the club-player level, the default
// window bounds (all four 0), not maximised, the information panel unrolled.
inline constexpr TSettingRule SettingRules[] = {
    {"LANGUAGE_ID", 0, MaxUInt16, 1, {}},
    {"ENGINE_ID", MinInt16, MaxInt16, 2, "ENGINES"},
    {"START_AS_BLACK", 0, 2, 0, {}}, // the computer: 0 white, 1 black, 2 observes
    {"USE_BOOK", 0, 1, 1, {}},
    {"HASH_ID", MinInt16, MaxInt16, 6, "HASH_OPTIONS"},
    {"ANIMATION", 0, 1, 1, {}},
    {"ANALYSE_MODE", 0, 1, 0, {}},
    {"BOOK_RANDOMNESS_ID", MinInt16, MaxInt16, 2, "BOOK_RANDOMNESS"},
    {"SHADOWS", MinInt16, MaxInt16, 1, {}}, // nothing reads it
    {"SKIN_ID", MinInt16, MaxInt16, 1, "SKINS"},
    {"SEARCH_ID", MinInt16, MaxInt16, 4, "SEARCH_DEFINITIONS"},
    {"FORM_LEFT", MinInt16, MaxInt16, 0, {}},
    {"FORM_TOP", MinInt16, MaxInt16, 0, {}},
    {"FORM_WIDTH", MinInt16, MaxInt16, 0, {}},
    {"FORM_HEIGHT", MinInt16, MaxInt16, 0, {}},
    {"FORM_MAXIMIZED", 0, 1, 0, {}},
    {"GAME_INFO_SHOWN", 0, 1, 1, {}},
};
// The rule of a column; nullptr for ID and for a name the row does not have.
const TSettingRule* FindSettingRule(std::string_view column);

// Board kinds an ENGINES row may name.
bool IsValidBoardType(int boardType);

// Longest caption text, in characters (code points).
constexpr std::size_t MaxCaptionLength = 50;
// Longest skin name (SKINS.NAME) the Skins menu shows, in characters.
constexpr int MaxSkinNameLength = 30;
// Number of code points of a UTF-8 text; -1 when it is not valid UTF-8.
long Utf8Length(std::string_view text);

// The SKIN column holds a style sheet (UTF-8) compressed with zlib behind a
// 4-byte big-endian length, the layout qCompress writes.
std::vector<uint8_t> CompressStyleSheet(std::string_view styleSheet);
// Inverse of CompressStyleSheet. An empty blob gives an empty text; a damaged
// blob, or one that claims more than MaxStyleSheetBytes, throws.
constexpr std::size_t MaxStyleSheetBytes = 16u << 20;
std::string UncompressStyleSheet(const uint8_t* data, std::size_t size);

} // namespace kelvaris
