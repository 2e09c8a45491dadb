// Work spread over threads. Results never depend on the number of threads:
// work is cut into fixed pieces and reduced in piece order.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvaris::trainer {

// Threads to use: the request, or every core when it is 0.
inline int ThreadCount(int requested)
{
    if (requested > 0) return requested;
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

// Calls fn(item, thread) for every item in 0..count-1, items handed out in
// order to `threads` threads. The first exception is rethrown after all
// threads have stopped.
template <class Fn>
void ParallelFor(int64_t count, int threads, Fn&& fn)
{
    threads = static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(threads, count)));
    std::atomic<int64_t> next{0};
    std::exception_ptr error;
    std::mutex errorLock;
    std::atomic<bool> failed{false};
    auto worker = [&](int t) {
        for (;;) {
            if (failed.load()) return;
            const int64_t i = next.fetch_add(1);
            if (i >= count) return;
            try {
                fn(i, t);
            } catch (...) {
                std::lock_guard<std::mutex> g(errorLock);
                if (!error) error = std::current_exception();
                failed.store(true);
                return;
            }
        }
    };
    if (threads == 1) {
        worker(0);
    } else {
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) pool.emplace_back(worker, t);
        for (auto& th : pool) th.join();
    }
    if (error) std::rethrow_exception(error);
}

} // namespace kelvaris::trainer
