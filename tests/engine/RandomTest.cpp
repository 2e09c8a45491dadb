/*
 * Pins the generator to the step seed * 134775813 + 1 modulo 2^32, with each draw taken as (range
 * * new seed) >> 32.
 */
#include <gtest/gtest.h>

#include "Random.h"

using namespace kelvaris;

TEST(Random, LinearCongruentialSequence)
{
    SetRandomSeed(0);
    EXPECT_EQ(RandomBelow(100), 0u); // seed 1
    EXPECT_EQ(RandomSeed(), 1u);
    RandomBelow(100);
    EXPECT_EQ(RandomSeed(), 134775814u);
    SetRandomSeed(123456789u);
    const uint32_t next = 123456789u * 134775813u + 1u;
    // Because (2^32 - 1) * x >> 32 equals x - 1 for any nonzero 32-bit x, this draw is the new
    // seed minus one.
    EXPECT_EQ(RandomBelow(0xFFFFFFFFu), next - 1u);
    SetRandomSeed(0xFFFFFFFFu);
    EXPECT_EQ(RandomBelow(10), static_cast<uint32_t>((10ull * (0xFFFFFFFFu * 134775813u + 1u)) >> 32));
}

TEST(Random, DrawsStayInRange)
{
    SetRandomSeed(99);
    for (uint32_t range : {1u, 2u, 7u, 1000u})
        for (int i = 0; i < 1000; ++i) EXPECT_LT(RandomBelow(range), range);
}
