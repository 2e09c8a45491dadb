/*
 * Counts the leaf positions of the full move tree to a fixed depth from the start position of a
 * board kind with the plain engine, timing the count and printing leaves per second.
 */
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "Commands.h"
#include "Perft.h"
#include "PlainEngine.h"

using namespace kelvaris;

int RunPerft(const Args& args)
{
    if (args.size() != 2) throw std::runtime_error("usage: perft KIND DEPTH");
    const int kind = std::stoi(args[0]);
    const int depth = std::stoi(args[1]);
    if (depth < 0 || depth > 20) throw std::runtime_error("depth must be 0..20");
    TPlainEngine engine(kind);
    engine.NewGamePosition();
    auto t0 = std::chrono::steady_clock::now();
    uint64_t n = Perft(engine, depth);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("perft %d depth %d: %llu leaves in %.3f s, %.0f leaves/s\n", kind, depth,
                static_cast<unsigned long long>(n), s, s > 0 ? n / s : 0.0);
    return 0;
}
