/*
 * Keeps one shared seed that each RandomBelow call advances by one linear congruential step. It
 * maps the seed into the range by taking the high half of range times seed.
 */
#include "Random.h"

#include <chrono>

namespace kelvaris {

namespace {
uint32_t Seed = 0;
}

uint32_t RandomSeed() { return Seed; }

void SetRandomSeed(uint32_t seed) { Seed = seed; }

uint32_t RandomBelow(uint32_t range)
{
    Seed = Seed * 134775813u + 1u;
    return static_cast<uint32_t>((static_cast<uint64_t>(range) * Seed) >> 32);
}

void Randomize()
{
    auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    Seed = static_cast<uint32_t>(ticks) ^ static_cast<uint32_t>(static_cast<uint64_t>(ticks) >> 32);
}

} // namespace kelvaris
