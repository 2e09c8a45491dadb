// Move-generation counts: passes count as a ply, a finished game is a leaf.
#pragma once

#include <cstdint>

#include "OthelloEngine.h"

namespace kelvaris {

uint64_t Perft(TOthelloEngine& engine, int depth);

} // namespace kelvaris
