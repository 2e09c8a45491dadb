// Score and depth of one analysed square, as the analysis worker fills them
// and the board view shows them.
#pragma once

#include <array>
#include <cstdint>

namespace kelvaris {

struct TAnalysisResult {
    int32_t Score = 0; // millionths of a disc, from the side to move
    int32_t Depth = 0; // 0: not analysed
};

// One entry per cell of the framed board.
using TAnalysisResults = std::array<TAnalysisResult, 151>;

} // namespace kelvaris
