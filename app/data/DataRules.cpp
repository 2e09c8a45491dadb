#include "DataRules.h"

#include <cmath>
#include <stdexcept>

#include <zlib.h>

namespace kelvaris {

bool IsPlainBookName(std::string_view name)
{
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
    // Leading or trailing blanks make names that look equal but are different folders.
    return name.front() != ' ' && name.back() != ' ';
}

bool IsValidHashBigness(double bigness)
{
    return std::isfinite(bigness) && bigness >= MinHashBigness && bigness <= MaxHashBigness;
}

bool IsValidBoardType(int boardType) { return boardType == 8 || boardType == 10 || boardType == 88; }

long Utf8Length(std::string_view text)
{
    long count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra;
        if (c < 0x80) extra = 0;
        else if ((c & 0xE0) == 0xC0 && c >= 0xC2) extra = 1;
        else if ((c & 0xF0) == 0xE0) extra = 2;
        else if ((c & 0xF8) == 0xF0 && c <= 0xF4) extra = 3;
        else return -1;
        if (extra > 0 && i + extra >= text.size()) return -1;
        for (std::size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return -1;
        i += extra + 1;
        ++count;
    }
    return count;
}

std::vector<uint8_t> CompressStyleSheet(std::string_view styleSheet)
{
    if (styleSheet.size() > MaxStyleSheetBytes) throw std::runtime_error("The style sheet is larger than 16 MB");
    uLongf bound = compressBound(static_cast<uLong>(styleSheet.size()));
    std::vector<uint8_t> out(4 + bound);
    const auto n = static_cast<uint32_t>(styleSheet.size());
    out[0] = static_cast<uint8_t>(n >> 24);
    out[1] = static_cast<uint8_t>(n >> 16);
    out[2] = static_cast<uint8_t>(n >> 8);
    out[3] = static_cast<uint8_t>(n);
    if (compress2(out.data() + 4, &bound, reinterpret_cast<const Bytef*>(styleSheet.data()),
                  static_cast<uLong>(styleSheet.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("The style sheet could not be compressed");
    out.resize(4 + bound);
    return out;
}

std::string UncompressStyleSheet(const uint8_t* data, std::size_t size)
{
    if (size == 0) return {};
    if (size < 5) throw std::runtime_error("The stored skin is damaged: too short");
    const std::size_t n = (std::size_t(data[0]) << 24) | (std::size_t(data[1]) << 16) | (std::size_t(data[2]) << 8) | data[3];
    if (n > MaxStyleSheetBytes) throw std::runtime_error("The stored skin is damaged: it claims more than 16 MB");
    std::string out(n, '\0');
    uLongf length = static_cast<uLongf>(n);
    // An empty text still has a zlib stream; uncompress wants a non-null buffer.
    Bytef dummy = 0;
    const int rc = uncompress(n ? reinterpret_cast<Bytef*>(out.data()) : &dummy, &length, data + 4,
                              static_cast<uLong>(size - 4));
    if (rc != Z_OK || length != n) throw std::runtime_error("The stored skin is damaged: it does not decompress");
    return out;
}

} // namespace kelvaris
