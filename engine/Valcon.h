// Shared search settings and constants.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvaris {

// One selective-solve stage: at Empties empty squares, solve at these
// ProbCut probability levels in turn.
struct TSelSolveInfo {
    int32_t Empties = 0;
    std::vector<double> Probabilities;
};

// Fixed-level search settings; copied by value.
struct TFixedSearchInfo {
    int32_t Depth = 0;         // last depth of the midgame deepening
    int32_t SolveEmpties = 0;  // solve exactly at or below this many empties
    int32_t SelSolveCount = 0; // used entries of SelSolve (always 0 here)
    std::array<TSelSolveInfo, 20> SelSolve{};
};

// 3^0 .. 3^16: a pattern index is a base-3 number of up to 16 squares.
inline constexpr std::array<int32_t, 17> PowersOf3 = [] {
    std::array<int32_t, 17> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = 3 * p[i - 1];
    return p;
}();
static_assert(PowersOf3[16] == 43046721);

// Move-rank sum up to which the 8x8 selective endgame search skips ProbCut.
inline constexpr int32_t SelectiveRankLimit = 4;

} // namespace kelvaris
