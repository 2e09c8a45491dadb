// The discs a move flips, computed from a table of the square's eight lines
// instead of the per-square functions: one code path for every square, so the
// solver's hot loops make no indirect call whose target changes from move to
// move. Same result as FlipsBySquare8x8 for every inner square.
#pragma once

#include <array>
#include <cstdint>

namespace kelvaris {

struct alignas(64) TFlipLines8x8 {
    uint64_t Up[4];   // squares of higher bit index, from the square outwards
    uint64_t Down[4]; // squares of lower bit index
};

constexpr std::array<TFlipLines8x8, 100> MakeFlipLines8x8()
{
    std::array<TFlipLines8x8, 100> a{};
    constexpr int dr[4] = {0, 1, 1, 1}, dc[4] = {1, 0, -1, 1};
    for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 8; ++c)
            for (int k = 0; k < 4; ++k)
                for (int sign = 1; sign >= -1; sign -= 2) {
                    uint64_t m = 0;
                    for (int rr = r + sign * dr[k], cc = c + sign * dc[k]; rr >= 1 && rr <= 8 && cc >= 1 && cc <= 8;
                         rr += sign * dr[k], cc += sign * dc[k])
                        m |= uint64_t{1} << (8 * (rr - 1) + cc - 1);
                    (sign > 0 ? a[10 * r + c].Up : a[10 * r + c].Down)[k] = m;
                }
    return a;
}

inline constexpr std::array<TFlipLines8x8, 100> FlipLines8x8 = MakeFlipLines8x8();

// `square` in the 10x10 numbering, an inner square; P the mover, O the opponent.
[[gnu::always_inline]] inline uint64_t LineFlips8x8(int square, uint64_t P, uint64_t O)
{
    const TFlipLines8x8& l = FlipLines8x8[square];
    uint64_t f = 0;
    for (int k = 0; k < 4; ++k) {
        // the carry runs through the opponent's discs to the first other square
        const uint64_t m = l.Up[k];
        const uint64_t x = ((O | ~m) + 1) & P & m;
        f |= (x - (x != 0)) & m;
    }
    for (int k = 0; k < 4; ++k) {
        // the highest square of the line that is not the opponent's
        const uint64_t m = l.Down[k];
        const uint64_t x = (uint64_t{1} << (63 ^ __builtin_clzll((~O & m) | 1))) & P & m;
        f |= (0 - (x << 1)) & m;
    }
    return f;
}

} // namespace kelvaris
