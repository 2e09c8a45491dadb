// The few operating-system services the engine needs.
#pragma once

#include <cstdint>
#include <functional>

namespace kelvaris {

// Milliseconds from a monotonic clock.
int64_t GetTickCount64();

// The application's message pump. Long work on the GUI thread calls
// ProcessMessages so that timers and buttons stay alive; without a hook
// (tools, tests) and on any thread but the one that set it (the analysis
// worker's engine) it does nothing. Set once at start-up, on the GUI thread.
void SetMessagePump(std::function<void()> pump);
void ProcessMessages();

} // namespace kelvaris
