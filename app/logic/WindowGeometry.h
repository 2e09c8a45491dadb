// Geometry of the main window: default and restored bounds, the square
// board panel and the coordinate labels around it.
#pragma once

#include <string>
#include <vector>

namespace kelvaris {

struct TRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const TRect&) const = default;
};

// Nearest integer, halves to the even neighbour.
int RoundHalfEven(double v);

// Centred on the work area, 41 % of its width and 76 % of its height.
TRect DefaultBounds(const TRect& workArea);

// The area of areas that shares the most pixels with r; nullptr when r
// shares none with any of them (a rectangle wholly off every screen).
const TRect* AreaHoldingMost(const TRect& r, const std::vector<TRect>& areas);

// r no larger than the area of areas that holds most of it and moved inside
// that area; r itself when it lies on none of them.
TRect FittedBounds(const TRect& r, const std::vector<TRect>& areas);

// The stored bounds grown to the window's least size and then fitted into
// the screen that holds most of them, so that a size saved on a larger
// screen, or written by hand, never reaches past the screen, and neither
// does a window that its least size makes larger than stored. The defaults
// of the work area (grown to the least size about their centre) when all
// four values are 0 or when the stored rectangle lies wholly off every
// screen (a window saved on a screen that is gone).
TRect RestoredBounds(const TRect& stored, const TRect& workArea, const std::vector<TRect>& screens,
                     int leastWidth = 0, int leastHeight = 0);

// A window's bounds as the settings keep them: fitted into the screen that
// holds most of r, or, where r lies on none, made no larger than the work
// area, so that no size stored exceeds a screen whatever the window had.
TRect BoundsToStore(const TRect& r, const TRect& workArea, const std::vector<TRect>& screens);

// Room the coordinate labels take above and left of the board panel, and
// the least free margin around board and labels together.
inline constexpr int CoordinateBand = 23;
inline constexpr int BoardMargin = 6;

// The square board panel inside the free area of the label panel: board and
// coordinate labels together as large as the margin allows and centred.
TRect BoardPanelBounds(const TRect& area);
// The least free area, square, whose board panel gives a board of
// boardSize cells at least `cell` pixels each.
int BoardAreaSide(int boardSize, int cell);

struct TCoordinateLabel {
    TRect Bounds;
    std::string Caption;
};

// The 2 * boardSize labels for a board panel: the letters a.. above it, left
// to right, then the numbers 1.. at its left, top to bottom.
std::vector<TCoordinateLabel> CoordinateLabelBounds(int boardSize, const TRect& boardPanel);

// Most labels any board needs (two of 10) and how many the window creates.
inline constexpr int CoordinateLabelCount = 31;

} // namespace kelvaris
