// The framed board, move records and move lists shared by every engine.
#pragma once

#include <array>
#include <cstdint>

namespace kelvaris {

inline constexpr int BoardCells = 151;
using TBoard = std::array<int8_t, BoardCells>;

inline constexpr int8_t Empty = 0;
inline constexpr int8_t Black = 1;
inline constexpr int8_t White = -1;
inline constexpr int8_t Outside = 2;

// Move code of a pass: a frame cell.
inline constexpr int PassMove = 1;

inline constexpr int32_t ScoreInfinity = 2000000000;
inline constexpr int32_t DiscValue = 1000000; // midgame units per disc

// Board kind codes.
inline constexpr int BoardType8x8 = 8;
inline constexpr int BoardType10x10 = 10;
inline constexpr int BoardTypeOctagon = 88;

// The eight steps between neighbouring cells of a framed board `width`
// cells wide, in directions[1..8].
inline void InitDirections(int32_t (&directions)[9], int width)
{
    const int32_t steps[9] = {0, 1, width, width - 1, width + 1, -1, -width, -(width - 1), -(width + 1)};
    for (int i = 1; i <= 8; ++i) directions[i] = steps[i];
}

// The twelve squares cut from the corners of the 10x10 grid on the octagon.
inline constexpr std::array<int, 12> OctagonCutSquares = {13, 14, 25, 21, 22, 34, 109, 121, 122, 118, 129, 130};

// No move flips more than 27 discs on these boards (19 on 8x8).
inline constexpr int MaxFlips = 32;
// Every legal move is on an empty square, so a list never needs more.
inline constexpr int MaxMoves = 100;

struct TMoveRecord {
    int32_t Square;
    int32_t FlipCount;   // 0 = not legal
    int32_t SortKey;     // ordering key, sorted descending
    uint32_t HashDelta[2]; // index word, lock word
    uint64_t MoverBits;  // 8x8 bitboard lists only
    uint64_t OpponentBits;
    TMoveRecord* Next;
    uint8_t Flipped[MaxFlips]; // scan order: directions 8 down to 1, nearest first
};

// Record 0 is the head; only its Next is used. Deliberately not
// value-initialised: searches keep one per node and fill what they use.
struct TMoveList {
    TMoveRecord Rec[MaxMoves + 1];
    TMoveRecord* First() const { return Rec[0].Next; }
};

struct TEmptyNode {
    int32_t Square;
    TEmptyNode* Prev;
    TEmptyNode* Next;
};

} // namespace kelvaris
