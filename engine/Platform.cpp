#include "Platform.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace kelvaris {

namespace {
std::function<void()>& Pump()
{
    static std::function<void()> pump;
    return pump;
}

// The thread that installed the pump: the GUI thread. Engines searching on
// any other thread must not run the GUI's message loop.
std::atomic<std::thread::id>& PumpThread()
{
    static std::atomic<std::thread::id> id{};
    return id;
}
} // namespace

int64_t GetTickCount64()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SetMessagePump(std::function<void()> pump)
{
    Pump() = std::move(pump);
    PumpThread().store(std::this_thread::get_id());
}

void ProcessMessages()
{
    if (PumpThread().load(std::memory_order_relaxed) != std::this_thread::get_id()) return;
    if (auto& p = Pump()) p();
}

} // namespace kelvaris
