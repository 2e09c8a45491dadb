// Move generation on the 10x12 framed grid, shared by the 10x10 and the
// octagon engines: written out per direction so that the compiler unrolls
// every run.
#pragma once

#include <cstdint>

#include "BoardTypes.h"

namespace kelvaris {

namespace grid12 {

// The length of a bracketed run in direction D: cells 1 .. K-1 hold the
// opponent, and cell K is tested. A chain of at most nine cell tests: on
// this grid no run holds more than eight discs. The frame (and the cut
// corners of the octagon) end every run before the walk could leave the
// board array.
template <int D, int K>
inline int RunLength(const int8_t* board, int square, int8_t me, int8_t opp)
{
    if constexpr (K > 9) {
        return 0;
    } else {
        const int8_t c = board[square + K * D];
        if (c == opp) return RunLength<D, K + 1>(board, square, me, opp);
        return c == me ? K - 1 : 0;
    }
}

// One direction of the scan: the run of opponent discs from the square
// outward, kept when a disc of the mover closes it.
template <int D>
inline int Run(const int8_t* board, int square, int8_t me, int8_t opp, uint8_t* out)
{
    if (board[square + D] != opp) return 0;
    const int n = RunLength<D, 2>(board, square, me, opp);
    for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(square + (i + 1) * D);
    return n;
}

} // namespace grid12

// The flips of a move on the 10x12 framed grid (10x10 and octagon), scanned
// in the direction order +1, -1, +12, -12, +11, -11, +13, -13, each run
// nearest disc first. Fills Flipped and FlipCount, and Square when legal;
// the record carries no key delta.
inline int ComputeMoveGrid12(const TBoard& board, int8_t me, int8_t opp, int square, TMoveRecord& rec)
{
    const int8_t* b = board.data();
    uint8_t* out = rec.Flipped;
    int n = grid12::Run<+1>(b, square, me, opp, out);
    n += grid12::Run<-1>(b, square, me, opp, out + n);
    n += grid12::Run<+12>(b, square, me, opp, out + n);
    n += grid12::Run<-12>(b, square, me, opp, out + n);
    n += grid12::Run<+11>(b, square, me, opp, out + n);
    n += grid12::Run<-11>(b, square, me, opp, out + n);
    n += grid12::Run<+13>(b, square, me, opp, out + n);
    n += grid12::Run<-13>(b, square, me, opp, out + n);
    rec.FlipCount = n;
    if (n > 0) rec.Square = square;
    // Searches without the table play these records with the full make;
    // a zero delta keeps the keys from ever holding stale bits.
    rec.HashDelta[0] = rec.HashDelta[1] = 0;
    return n;
}

} // namespace kelvaris
