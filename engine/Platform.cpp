#include "Platform.h"

#include <chrono>

namespace kelvaris {

int64_t GetTickCount64()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace kelvaris
