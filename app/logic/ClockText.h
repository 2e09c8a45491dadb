// Clock texts of the main window: the time format and the display of a
// clock that counts the ticks of a 100 ms timer.
#pragma once

#include <cstdint>
#include <string>

namespace kelvaris {

// Interval of the clock timer; one tick is this many milliseconds of display.
inline constexpr int ClockTickMs = 100;

// "hh:mm:ss.t" of the absolute value of ms, every field truncated; hours of
// 100 and more take three digits.
std::string FormatTime(int64_t ms);

// The text a clock shows after `ticks` ticks of its side: a fixed level
// counts up from zero, a timed level counts down from the time per game.
std::string ClockTickText(bool fixedLevel, int64_t timePerGame, int ticks);

} // namespace kelvaris
