// The few operating-system services the engine needs.
#pragma once

#include <cstdint>

namespace kelvaris {

// Milliseconds from a monotonic clock.
int64_t GetTickCount64();

} // namespace kelvaris
