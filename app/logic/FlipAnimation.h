// The flip animation of one move as a sequence of ticks: which picture each
// cell shows at each tick, decided without drawing anything.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "BoardTypes.h"

namespace kelvaris {

struct TFlipState {
    bool Active = false; // the cell is animating
    bool InMove = false; // the move's square or one of its flipped discs
    int32_t Step = 0;    // frame counter; starts below 0 for later discs
    int8_t Colour = 0;   // on the move's own square: the disc being placed
};

// What one cell shows at one tick, drawn in this order.
struct TFlipPicture {
    int Cell = 0;
    int8_t PlacedStone = 0; // Black or White with the last-move mark: the disc being placed
    int Frame = -1;         // animation frame, -1 none
    int ShadowFrame = -1;   // shadow frame drawn after it, -1 none
    int8_t Stone = 0;       // Black or White at rest, drawn last; 0 none
};

class TFlipAnimation {
public:
    // Clears every cell and starts the run of the move in record for side:
    // the move's square and then its flipped discs in the record's order,
    // each one tick after the one before. A null record animates nothing.
    void Start(const TMoveRecord* record, int side);

    // One tick over the position before the move with frameCount frames
    // (frame 0 white, the last black). Fills pictures in cell order and
    // returns whether any cell is still animating. A move flipping n discs
    // ends on tick frameCount + n - 1.
    bool Tick(const TBoard& before, int frameCount, bool shadows, std::vector<TFlipPicture>& pictures);

    bool AnyActive() const;

    std::array<TFlipState, BoardCells> Flips{};
};

} // namespace kelvaris
