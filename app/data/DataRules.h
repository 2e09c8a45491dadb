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

// Board kinds an ENGINES row may name.
bool IsValidBoardType(int boardType);

// Longest caption text, in characters (code points).
constexpr std::size_t MaxCaptionLength = 50;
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
