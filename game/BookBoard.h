// A position as the book sees it: the side to move and the framed board.
#pragma once

#include <cstdint>

#include "BoardTypes.h"

namespace kelvaris {

struct TBookBoard {
    int8_t Side = Black; // 1 black, -1 white
    TBoard Squares{};
};

} // namespace kelvaris
