/*
 * Formats millisecond durations as clock texts and turns a count of 100 ms ticks into what a clock
 * shows.
 */
#include "ClockText.h"

#include <cstdio>

namespace kelvaris {

std::string FormatTime(int64_t ms)
{
    // The magnitude as unsigned, so that the smallest int64 has one too.
    uint64_t r = ms < 0 ? 0 - static_cast<uint64_t>(ms) : static_cast<uint64_t>(ms);
    const uint64_t h = r / 3600000;
    r -= h * 3600000;
    const uint64_t m = r / 60000;
    r -= m * 60000;
    const uint64_t s = r / 1000;
    r -= s * 1000;
    // Tenths are truncated: 3,723,456 ms splits into 1 h, 2 min, 3 s and 456 ms, giving
    // "01:02:03.4".
    const uint64_t t = r / 100;
    char text[48];
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu.%llu", static_cast<unsigned long long>(h),
                  static_cast<unsigned long long>(m), static_cast<unsigned long long>(s),
                  static_cast<unsigned long long>(t));
    return text;
}

std::string ClockTickText(bool fixedLevel, int64_t timePerGame, int ticks)
{
    const int64_t shown = int64_t{ClockTickMs} * ticks;
    // A timed clock past zero goes negative and shows the magnitude: 60,000 ms per game after 650
    // ticks gives -5,000, shown as "00:00:05.0".
    return FormatTime(fixedLevel ? shown : timePerGame - shown);
}

} // namespace kelvaris
