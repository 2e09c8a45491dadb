// Decisions of the skinned window frame that need no windows: where a window
// moved by its caption lands near the screen edges, what a drag on an edge or
// corner makes of its bounds, and which edges lie under the mouse.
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

// The edges a press at (x, y) grabs in a width x height window with a border
// this wide: on the border, and as a corner within cornerLength of a corner
// along either side of it.
unsigned EdgesAt(int x, int y, int width, int height, int border, int cornerLength);

} // namespace kelvaris
