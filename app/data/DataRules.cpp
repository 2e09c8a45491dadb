/*
 * Applies the data rules that the builder and the program share: book names, hash sizes, board
 * kinds, UTF-8 length, style-sheet checks and the SKIN column's compressed layout. The sheet
 * checks step over comments and quoted text with SkipCommentOrQuote. CheckSheetNamesNoFile instead
 * reads a copy whose escapes AsQtReadsIt has undone. CheckSkinStyleSheet runs its tests in order:
 * text beyond blanks, frame sizes set and in range, then no named file or other property.
 * CompressStyleSheet and UncompressStyleSheet share a four-byte big-endian length in front of the
 * zlib stream.
 */
#include "DataRules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include <zlib.h>

namespace kelvaris {

bool IsPlainBookName(std::string_view name)
{
    // A ".." anywhere is refused, so "a..b" is refused as well as "..".
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
    // Control characters, DEL and the path separators of any platform, drive colon included, are
    // refused byte by byte.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
    // Leading or trailing blanks make names that look equal but are different folders.
    return name.front() != ' ' && name.back() != ' ';
}

bool IsValidHashBigness(double bigness)
{
    // isfinite turns away NaN and infinities before the range test.
    return std::isfinite(bigness) && bigness >= MinHashBigness && bigness <= MaxHashBigness;
}

namespace {

// Pairs each frame property with its allowed range. Both CheckFrameSizes and CheckSheetNamesNoFile
// use this one table.
struct TFrameSize {
    std::string_view Property;
    int Min, Max;
};
constexpr TFrameSize FrameSizes[] = {{"borderWidth", MinFrameBorder, MaxFrameBorder},
                                     {"captionHeight", MinCaptionHeight, MaxCaptionHeight}};

bool IsNameChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up count as name characters, so UTF-8 letters continue a name.
    return std::isalnum(u) || c == '-' || c == '_' || u >= 0x80;
}

// The end of the comment or quoted text that starts at i; i where none does.
std::size_t SkipCommentOrQuote(std::string_view text, std::size_t i)
{
    if (text.compare(i, 2, "/*") == 0) {
        const std::size_t end = text.find("*/", i + 2);
        // An unclosed comment runs to the end of the text.
        return end == std::string_view::npos ? text.size() : end + 2;
    }
    if (text[i] != '"' && text[i] != '\'') return i;
    for (std::size_t k = i + 1; k < text.size(); ++k) {
        // A backslash skips the next character, so an escaped quote does not close the text.
        if (text[k] == '\\') ++k;
        else if (text[k] == text[i]) return k + 1;
    }
    // An unclosed quote runs to the end of the text.
    return text.size();
}

// The value text with its comments, blanks, "!important" and quotes taken off.
std::string PlainValue(std::string_view raw)
{
    std::string value;
    for (std::size_t i = 0; i < raw.size();) {
        if (raw.compare(i, 2, "/*") == 0) {
            i = SkipCommentOrQuote(raw, i);
            value += ' ';
        } else {
            value += raw[i++];
        }
    }
    const auto trim = [&value] {
        while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
        std::size_t first = 0;
        while (first < value.size() && std::isspace(static_cast<unsigned char>(value[first]))) ++first;
        value.erase(0, first);
    };
    trim();
    constexpr std::string_view Important = "!important";
    if (value.size() >= Important.size()) {
        std::string tail = value.substr(value.size() - Important.size());
        for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The flag is matched in any case, so "5 !IMPORTANT" gives "5".
        if (tail == Important) {
            value.resize(value.size() - Important.size());
            trim();
        }
    }
    // One pair of matching quotes is taken off: "'12'" gives 12.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

bool WholeIn(const std::string& text, int min, int max)
{
    std::size_t i = text.size() > 0 && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    // An empty value or a bare sign fails. At most 9 digits keeps stol within even a 32-bit long.
    if (i == text.size() || text.size() - i > 9) return false;
    for (std::size_t k = i; k < text.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(text[k]))) return false;
    const long v = std::stol(text);
    return v >= min && v <= max;
}

} // namespace

int CheckFrameSizes(std::string_view sheet)
{
    constexpr std::string_view Prefix = "qproperty-";
    int depth = 0, found = 0;
    std::size_t i = 0;
    while (i < sheet.size()) {
        if (const std::size_t skipped = SkipCommentOrQuote(sheet, i); skipped != i) {
            i = skipped;
            continue;
        }
        const char c = sheet[i];
        if (c == '{') ++depth;
        if (c == '}' && depth > 0) --depth;
        // Declarations stand inside a rule's braces, never after "#" or ".".
        if (!IsNameChar(c) || depth == 0 || (i > 0 && (sheet[i - 1] == '#' || sheet[i - 1] == '.'))) {
            // Skips the rest of a name, so no match starts in its middle. A non-name character
            // advances just one place.
            for (++i; i < sheet.size() && IsNameChar(c) && IsNameChar(sheet[i]);) ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < sheet.size() && IsNameChar(sheet[i])) ++i;
        const std::string_view name = sheet.substr(start, i - start);
        // A name no longer than the prefix cannot be "qproperty-" plus a property.
        if (name.size() <= Prefix.size()) continue;
        bool prefixed = true;
        for (std::size_t k = 0; k < Prefix.size(); ++k)
            prefixed = prefixed && std::tolower(static_cast<unsigned char>(name[k])) == Prefix[k];
        const TFrameSize* size = nullptr;
        for (const TFrameSize& s : FrameSizes)
            if (prefixed && name.substr(Prefix.size()) == s.Property) size = &s;
        if (!size) continue;
        // Blanks and comments may stand between the name and its colon.
        std::size_t colon = i;
        while (colon < sheet.size()) {
            if (const std::size_t skipped = SkipCommentOrQuote(sheet, colon); skipped != colon) colon = skipped;
            else if (std::isspace(static_cast<unsigned char>(sheet[colon]))) ++colon;
            else break;
        }
        // Without a colon the name was no declaration, and scanning goes on after it.
        if (colon >= sheet.size() || sheet[colon] != ':') continue;
        std::size_t end = colon + 1;
        // The value ends at ";" or "}", but not at one inside a comment or quote.
        while (end < sheet.size() && sheet[end] != ';' && sheet[end] != '}') {
            const std::size_t skipped = SkipCommentOrQuote(sheet, end);
            end = skipped != end ? skipped : end + 1;
        }
        const std::string value = PlainValue(sheet.substr(colon + 1, end - colon - 1));
        if (!WholeIn(value, size->Min, size->Max)) {
            // Long values are cut to 40 characters for the message.
            const std::string shown = value.empty() ? "empty" : value.size() > 40 ? value.substr(0, 40) + "..." : value;
            throw std::runtime_error(std::string(name) + " is " + shown + "; it must be a whole number from " +
                                     std::to_string(size->Min) + " to " + std::to_string(size->Max));
        }
        ++found;
        i = end;
    }
    return found;
}

namespace {

// The text as Qt's scanner reads it: first every escape of one to six hex
// digits becomes its character (Qt takes up to 0xFFFF; what else it leaves
// as it is), then a backslash takes the character after it as it stands.
// Only the ASCII letters and signs matter here: any other character
// becomes 0x80.
std::string AsQtReadsIt(std::string_view sheet)
{
    std::string hexDone;
    hexDone.reserve(sheet.size());
    for (std::size_t i = 0; i < sheet.size();) {
        if (sheet[i] != '\\') {
            hexDone += sheet[i++];
            continue;
        }
        std::size_t digits = 0;
        while (i + 1 + digits < sheet.size() && digits < 7 &&
               std::isxdigit(static_cast<unsigned char>(sheet[i + 1 + digits])))
            ++digits;
        // Up to six hex digits belong to the escape.
        digits = std::min<std::size_t>(digits, 6);
        // No hex digit gives 0x10000, which sends the backslash to the second pass.
        const unsigned long code =
            digits == 0 ? 0x10000 : std::stoul(std::string(sheet.substr(i + 1, digits)), nullptr, 16);
        if (code > 0xFFFF) {
            // Left to the scanner; the digits that follow read as they stand.
            hexDone += sheet[i++];
            continue;
        }
        // For example, "\75rl(x)" becomes "url(x)". Any character from 0x80 up becomes 0x80, which
        // IsNameChar still takes as part of a name.
        hexDone += code < 0x80 ? static_cast<char>(code) : '\x80';
        i += 1 + digits;
    }
    std::string read;
    read.reserve(hexDone.size());
    for (std::size_t i = 0; i < hexDone.size(); ++i) {
        // A backslash drops out and the next character stands as it is, so "ur\l(" reads "url(".
        if (hexDone[i] == '\\' && i + 1 < hexDone.size()) ++i;
        read += hexDone[i];
    }
    return read;
}

bool SameLetters(std::string_view text, std::size_t at, std::string_view lower)
{
    if (text.size() - at < lower.size()) return false;
    for (std::size_t k = 0; k < lower.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(text[at + k])) != lower[k]) return false;
    return true;
}

std::string Excerpt(std::string_view text)
{
    return text.size() > 40 ? std::string(text.substr(0, 40)) + "..." : std::string(text);
}

} // namespace

void CheckSheetNamesNoFile(std::string_view sheet)
{
    const std::string text = AsQtReadsIt(sheet);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Matches "url" in any case, with blanks allowed before "(". Comments and quotes are not
        // skipped, so even a commented url() is refused.
        if (SameLetters(text, i, "url")) {
            std::size_t k = i + 3;
            while (k < text.size() && std::isspace(static_cast<unsigned char>(text[k]))) ++k;
            if (k < text.size() && text[k] == '(') {
                const std::size_t close = text.find(')', k);
                const std::size_t end = close == std::string::npos ? text.size() : close + 1;
                // The message quotes the url up to its ")", or to the end when it is unclosed.
                throw std::runtime_error("its style sheet names a file, " +
                                         Excerpt(std::string_view(text).substr(i, end - i)) +
                                         "; a skin's sheet may name none");
            }
        }
        constexpr std::string_view Prefix = "qproperty-";
        if (SameLetters(text, i, Prefix)) {
            std::size_t end = i + Prefix.size();
            while (end < text.size() && IsNameChar(text[end])) ++end;
            const std::string_view name = std::string_view(text).substr(i + Prefix.size(), end - i - Prefix.size());
            bool frame = false;
            for (const TFrameSize& s : FrameSizes) frame = frame || name == s.Property;
            // Any qproperty- other than the two frame sizes is refused.
            if (!frame)
                throw std::runtime_error(
                    "its style sheet sets the property " + Excerpt(std::string_view(text).substr(i, end - i)) +
                    "; a skin's sheet may set qproperty-borderWidth and qproperty-captionHeight only");
            // Continues after the name; the loop's ++i lands on end.
            i = end - 1;
        }
    }
}

void CheckSkinStyleSheet(std::string_view sheet)
{
    bool blank = true;
    for (std::size_t i = 0; i < sheet.size() && blank;) {
        // Comments do not count as text; an unclosed one ends the scan still blank.
        if (sheet.compare(i, 2, "/*") == 0) i = SkipCommentOrQuote(sheet, i);
        else blank = std::isspace(static_cast<unsigned char>(sheet[i++])) != 0;
    }
    if (blank) throw std::runtime_error("its style sheet is empty");
    // A sheet that sets no frame size is no skin of this program, even if Qt would parse it.
    if (CheckFrameSizes(sheet) == 0)
        throw std::runtime_error("its style sheet sets neither qproperty-borderWidth nor qproperty-captionHeight "
                                 "of the frame: it is no skin of this program");
    CheckSheetNamesNoFile(sheet);
}

const TSettingRule* FindSettingRule(std::string_view column)
{
    // A linear search over the table; SettingRules has 17 entries.
    for (const TSettingRule& rule : SettingRules)
        if (rule.Column == column) return &rule;
    return nullptr;
}

bool IsValidBoardType(int boardType) { return boardType == 8 || boardType == 10 || boardType == 88; }

long Utf8Length(std::string_view text)
{
    long count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra;
        // Lead bytes C0 and C1 and those above F4 are refused.
        if (c < 0x80) extra = 0;
        else if ((c & 0xE0) == 0xC0 && c >= 0xC2) extra = 1;
        else if ((c & 0xF0) == 0xE0) extra = 2;
        else if ((c & 0xF8) == 0xF0 && c <= 0xF4) extra = 3;
        else return -1;
        // A sequence cut off by the end of the text is invalid.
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
    // The 16 MB limit also keeps the size within the four-byte header and zlib's uLong.
    if (styleSheet.size() > MaxStyleSheetBytes) throw std::runtime_error("The style sheet is larger than 16 MB");
    // compressBound is zlib's worst case; compress2 sets bound to the real length, and the vector
    // is cut down to it afterwards.
    uLongf bound = compressBound(static_cast<uLong>(styleSheet.size()));
    std::vector<uint8_t> out(4 + bound);
    const auto n = static_cast<uint32_t>(styleSheet.size());
    // Big-endian length first, as qCompress writes it: 256 bytes give 00 00 01 00.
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
    // The four-byte header plus at least one byte of stream.
    if (size < 5) throw std::runtime_error("The stored skin is damaged: too short");
    const std::size_t n = (std::size_t(data[0]) << 24) | (std::size_t(data[1]) << 16) | (std::size_t(data[2]) << 8) | data[3];
    if (n > MaxStyleSheetBytes) throw std::runtime_error("The stored skin is damaged: it claims more than 16 MB");
    std::string out(n, '\0');
    uLongf length = static_cast<uLongf>(n);
    // An empty text still has a zlib stream; uncompress wants a non-null buffer.
    Bytef dummy = 0;
    const int rc = uncompress(n ? reinterpret_cast<Bytef*>(out.data()) : &dummy, &length, data + 4,
                              static_cast<uLong>(size - 4));
    // The decompressed length must equal the header exactly; a stream that is shorter or longer is
    // refused.
    if (rc != Z_OK || length != n) throw std::runtime_error("The stored skin is damaged: it does not decompress");
    return out;
}

} // namespace kelvaris
