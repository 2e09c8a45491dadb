#include "Platform.h"

#include <chrono>

namespace kelvaris {

namespace {
std::function<void()>& Pump()
{
    static std::function<void()> pump;
    return pump;
}
} // namespace

int64_t GetTickCount64()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SetMessagePump(std::function<void()> pump) { Pump() = std::move(pump); }

void ProcessMessages()
{
    if (auto& p = Pump()) p();
}

} // namespace kelvaris
