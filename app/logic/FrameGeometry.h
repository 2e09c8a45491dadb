// Decisions of the skinned window frame that need no windows: where a window
// moved by its caption lands near the screen edges, what a drag on an edge or
// corner makes of its bounds, which edges lie under the mouse, and which
// bounds are the window's own to give back after a maximise.
#pragma once

#include <vector>

#include "WindowGeometry.h"

namespace kelvaris {

// Edges of a window, combined for the corners.
enum TFrameEdge : unsigned {
    EdgeNone = 0,
    EdgeLeft = 1,
    EdgeTop = 2,
    EdgeRight = 4,
    EdgeBottom = 8,
};

// The window as moved: an edge within distance pixels (either side) of an
// edge of the available area it overlaps most lands on that edge. Left wins
// over right and top over bottom when both are that close; a window on no
// area, or a distance of 0, stays where it is.
TRect SnapToEdges(const TRect& window, const std::vector<TRect>& areas, int distance);

// Bounds after dragging the given edges by (dx, dy) from start, the size kept
// within min and max; the opposite edges stay where they were.
TRect ResizedBounds(const TRect& start, unsigned edges, int dx, int dy, int minWidth, int minHeight, int maxWidth,
                    int maxHeight);

// How much of its caption bar's width a window that the frame moves or
// sizes itself keeps on the screen (the whole bar when it is narrower), so
// that a drag can always bring it back.
inline constexpr int CaptionReach = 100;

// A window the frame moves itself, no desktop being there to do it: moved
// by (dx, dy) from start and snapped (SnapToEdges), then its caption bar,
// the top captionBand pixels, kept on the available area it overlaps most:
// the bar's whole height, and CaptionReach pixels of its width.
TRect MovedBounds(const TRect& start, int dx, int dy, const std::vector<TRect>& areas, int snap, int captionBand);

// ResizedBounds for a window the frame sizes itself: no larger than the
// available area the window stood on at the press either, and the dragged
// edges stop where the caption bar would leave that area. Where the two
// disagree (a window already partly off the area), the size limits win.
TRect OwnResizedBounds(const TRect& start, unsigned edges, int dx, int dy, int minWidth, int minHeight, int maxWidth,
                       int maxHeight, const std::vector<TRect>& areas, int captionBand);

// The edges a press at (x, y) grabs in a width x height window with a border
// this wide: on the border, and as a corner within cornerLength of a corner
// along either side of it.
unsigned EdgesAt(int x, int y, int width, int height, int border, int cornerLength);

// The bounds a window holding no filling state stands at, kept to be given
// back after a maximise or full screen. Those the program gives count at
// once. Those the desktop gives count once they have stood PassingMs: on
// its way into a filling state a desktop moves or sizes the window just
// before it reports the state (fluxbox stretches it to the work area's
// height and then its width, metacity moves it to the screen's corner,
// icewm sizes it to the work area), and those bounds are not the window's.
// A move of the user's through the desktop counts only after that time too.
class TNormalBounds {
public:
    static constexpr long long PassingMs = 1000;

    // Bounds the program gave the window.
    void Own(const TRect& bounds);
    // Bounds the desktop gave it at now (milliseconds of a steady clock).
    void Desktops(const TRect& bounds, long long now);
    // The window's own bounds at now, taking none that the desktop gave
    // within the last `within` milliseconds.
    TRect Before(long long now, long long within = PassingMs) const;

private:
    TRect Counted;
    TRect Passing;
    long long PassingSince = 0;
    bool HasPassing = false;
};

} // namespace kelvaris
