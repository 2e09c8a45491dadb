// The program's one pseudo-random generator: a 32-bit linear congruential
// generator. Its sequence is part of the program's behaviour (hash keys and
// therefore the generated move code depend on it), so it must not change.
#pragma once

#include <cstdint>

namespace kelvaris {

// Current seed; tests and the hash table set it directly.
uint32_t RandomSeed();
void SetRandomSeed(uint32_t seed);

// Advances the seed and returns a draw in 0..range-1 (0 when range is 0).
uint32_t RandomBelow(uint32_t range);

// Seeds from a high-resolution clock.
void Randomize();

} // namespace kelvaris
