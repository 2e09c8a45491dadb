/*
 * Start marks the move's square and its flipped discs as active, with stepped frame counters. Each
 * Tick then advances every active cell by one frame and turns the position before the move into a
 * list of what each cell shows. Flips carries the state from Start through the ticks. Tick expects
 * that same before-move position each time.
 */
#include "FlipAnimation.h"

#include <algorithm>

namespace kelvaris {

namespace {

int8_t Opposite(int8_t c) { return c == Black ? White : c == White ? Black : 0; }
int8_t StoneOf(int8_t c) { return c == Black || c == White ? c : 0; }

} // namespace

void TFlipAnimation::Start(const TMoveRecord* record, int side)
{
    Flips.fill(TFlipState{});
    if (!record) return;
    auto begin = [this](int cell, int k) {
        if (cell < 0 || cell >= BoardCells) return;
        TFlipState& f = Flips[cell];
        f.InMove = true;
        f.Active = true;
        // Disc k starts at step 1 - k, so each one reaches frame 0 one tick after the one before.
        // While its step is negative, the clamp in Tick shows the end frame of its current colour.
        f.Step = 1 - k;
    };
    begin(record->Square, 0);
    // Only the move's own square records the colour being placed, checked against the board as
    // begin checks.
    if (record->Square >= 0 && record->Square < BoardCells) Flips[record->Square].Colour = static_cast<int8_t>(side);
    // The count is clamped to [0, MaxFlips], so Flipped is never read past its end.
    const int count = std::clamp(record->FlipCount, 0, MaxFlips);
    for (int k = 1; k <= count; ++k) begin(record->Flipped[k - 1], k);
}

bool TFlipAnimation::Tick(const TBoard& before, int frameCount, bool shadows, std::vector<TFlipPicture>& pictures)
{
    pictures.clear();
    for (int cell = 0; cell < BoardCells; ++cell) {
        TFlipState& f = Flips[cell];
        const int8_t c = before[cell];
        TFlipPicture p;
        p.Cell = cell;
        if (f.Colour == Black || f.Colour == White) p.PlacedStone = f.Colour;
        if (f.Active) {
            const int s = std::clamp(f.Step, 0, std::max(frameCount - 1, 0));
            if (frameCount > 0 && (c == Black || c == White)) {
                // Black turns white through the frames backwards, white turns black forwards.
                p.Frame = c == Black ? frameCount - 1 - s : s;
                if (shadows) p.ShadowFrame = frameCount - 1 - s;
            }
            ++f.Step;
            // With 5 frames and 2 flips, the square (step 1) ends on tick 4, the first disc on
            // tick 5 and the second on tick 6, which is frameCount + n - 1.
            if (f.Step >= frameCount) {
                f.Active = false;
                // A finished cell of the move shows the opposite of its colour before the move.
                // The move's square was empty, so it gets no Stone and shows through PlacedStone.
                p.Stone = f.InMove ? Opposite(c) : StoneOf(c);
            }
        } else {
            p.Stone = f.InMove ? Opposite(c) : StoneOf(c);
        }
        // Cells with nothing to draw are left out of the list.
        if (p.PlacedStone || p.Frame >= 0 || p.Stone) pictures.push_back(p);
    }
    return AnyActive();
}

bool TFlipAnimation::AnyActive() const
{
    return std::any_of(Flips.begin(), Flips.end(), [](const TFlipState& f) { return f.Active; });
}

} // namespace kelvaris
