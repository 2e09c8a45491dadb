// Conversions between disc and midgame units and from floating point to
// search values. Products are formed in 64 bits and saturate at the
// infinite bound, so no window or threshold can wrap around.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "BoardTypes.h"

namespace kelvaris {

inline int32_t ClampToScore(int64_t v)
{
    if (v > ScoreInfinity) return ScoreInfinity;
    if (v < -ScoreInfinity) return -ScoreInfinity;
    return static_cast<int32_t>(v);
}

// Discs to midgame units; -ScoreInfinity ("no value") passes unchanged.
inline int32_t DiscsToMidgame(int32_t discs)
{
    if (discs == -ScoreInfinity) return -ScoreInfinity;
    return ClampToScore(static_cast<int64_t>(discs) * DiscValue);
}

// Round half to even, clamped to the infinite bound; NaN gives 0.
inline int32_t RoundToScore(double x)
{
    if (std::isnan(x)) return 0;
    if (x >= static_cast<double>(ScoreInfinity)) return ScoreInfinity;
    if (x <= -static_cast<double>(ScoreInfinity)) return -ScoreInfinity;
    return static_cast<int32_t>(std::nearbyint(x));
}

// Round half to even into the full 32-bit range (sort keys).
inline int32_t RoundToInt32(double x)
{
    if (std::isnan(x)) return 0;
    constexpr double hi = std::numeric_limits<int32_t>::max(), lo = std::numeric_limits<int32_t>::min();
    if (x >= hi) return std::numeric_limits<int32_t>::max();
    if (x <= lo) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(std::nearbyint(x));
}

// Milliseconds: round half to even, clamped to a range no clock reaches.
inline constexpr int64_t MaxMilliseconds = int64_t(1) << 50;
inline int64_t RoundToMs(double x)
{
    if (std::isnan(x)) return 0;
    if (x >= static_cast<double>(MaxMilliseconds)) return MaxMilliseconds;
    if (x <= -static_cast<double>(MaxMilliseconds)) return -MaxMilliseconds;
    return static_cast<int64_t>(std::nearbyint(x));
}

inline int64_t SaturatingMs(int64_t a, int64_t factor)
{
    if (a > MaxMilliseconds / factor) return MaxMilliseconds;
    if (a < -MaxMilliseconds / factor) return -MaxMilliseconds;
    return a * factor;
}

// True when a midgame value is a whole number of discs within tol.
inline bool IsWholeDiscs(int32_t value, double tol)
{
    const double discs = static_cast<double>(value) / DiscValue;
    return std::fabs(discs - static_cast<double>(value / DiscValue)) < tol;
}

} // namespace kelvaris
