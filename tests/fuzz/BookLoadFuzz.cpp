// libFuzzer target: the book loader on arbitrary bytes, for each board kind.
// Any input must load or raise std::runtime_error, leaving the book intact.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "Book.h"

using namespace kelvaris;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TBook books[3] = {{"fuzz", 8, 8, false, nullptr}, {"fuzz", 10, 10, false, nullptr},
                             {"fuzz", 10, 88, false, nullptr}};
    if (size == 0) return 0;
    TBook& book = books[data[0] % 3];
    const std::vector<uint8_t> before = book.SaveToBuffer();
    try {
        book.LoadFromBuffer(data + 1, size - 1);
    } catch (const std::runtime_error&) {
        if (book.SaveToBuffer() != before) std::abort();
        return 0;
    }
    // Accepted: it must save and load to itself.
    const std::vector<uint8_t> once = book.SaveToBuffer();
    TBook again("fuzz", book.BoardSize, book.BoardType, false, nullptr);
    again.LoadFromBuffer(once.data(), once.size());
    if (again.SaveToBuffer() != once) std::abort();
    return 0;
}
