// Discs flipped by a move on the last empty square of an 8x8 board. With
// every other square filled, the flips along a line depend only on where
// the mover's discs stand on it: each of the square's four lines is
// gathered into a byte and looked up, with no branch and no call.
#pragma once

#include <array>
#include <cstdint>

#include "Othello8x8PatternEngine.h"

namespace kelvaris {

namespace lastflips {

// Flips along a line of eight cells when cell `at` is played and `mover`
// marks the mover's cells; every other cell holds an opponent disc. Cells
// beyond the board read as opponent discs that no mover disc closes, so a
// run into them flips nothing.
constexpr int AlongLine(int at, unsigned mover)
{
    int n = 0;
    for (int step = -1; step <= 1; step += 2) {
        int run = 0;
        for (int i = at + step; i >= 0 && i < 8; i += step) {
            if ((mover >> i) & 1) {
                n += run;
                break;
            }
            ++run;
        }
    }
    return n;
}

constexpr std::array<std::array<uint8_t, 256>, 8> MakeCounts()
{
    std::array<std::array<uint8_t, 256>, 8> t{};
    for (int at = 0; at < 8; ++at)
        for (unsigned m = 0; m < 256; ++m) t[at][m] = static_cast<uint8_t>(AlongLine(at, m));
    return t;
}
inline constexpr std::array<std::array<uint8_t, 256>, 8> Counts = MakeCounts();

// The diagonal through each bit, running towards higher rows and columns
// (step 9) or higher rows and lower columns (step 7).
constexpr std::array<uint64_t, 64> MakeDiagonals(int columnStep)
{
    std::array<uint64_t, 64> a{};
    for (int b = 0; b < 64; ++b)
        for (int k = -7; k <= 7; ++k) {
            const int r = b / 8 + k, c = b % 8 + columnStep * k;
            if (r >= 0 && r < 8 && c >= 0 && c < 8) a[b] |= uint64_t{1} << (8 * r + c);
        }
    return a;
}
inline constexpr std::array<uint64_t, 64> Diagonal9 = MakeDiagonals(1);
inline constexpr std::array<uint64_t, 64> Diagonal7 = MakeDiagonals(-1);

// the bit of a square without the division by 10
constexpr std::array<uint8_t, 100> MakeBits()
{
    std::array<uint8_t, 100> a{};
    for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 8; ++c) a[10 * r + c] = static_cast<uint8_t>(BitOf8x8(10 * r + c));
    return a;
}
inline constexpr std::array<uint8_t, 100> BitOfSquare = MakeBits();

} // namespace lastflips

// Discs the side owning `mover` flips by playing `square` (11..88), the one
// empty square left; all other squares hold the opponent's discs.
inline int CountLastFlips8x8(int square, uint64_t mover)
{
    using namespace lastflips;
    constexpr uint64_t column1 = 0x0101010101010101ull;
    const int b = BitOfSquare[square], row = b >> 3, col = b & 7;
    // A column gathers into a byte of its rows, a diagonal into a byte of
    // its columns: each cell lands on its own bit, so nothing carries.
    const unsigned rowByte = static_cast<unsigned>(mover >> (8 * row)) & 0xFF;
    const unsigned colByte = static_cast<unsigned>((((mover >> col) & column1) * 0x0102040810204080ull) >> 56);
    const unsigned d9Byte = static_cast<unsigned>(((mover & Diagonal9[b]) * column1) >> 56);
    const unsigned d7Byte = static_cast<unsigned>(((mover & Diagonal7[b]) * column1) >> 56);
    return Counts[col][rowByte] + Counts[row][colByte] + Counts[col][d9Byte] + Counts[col][d7Byte];
}

} // namespace kelvaris
