#include "FrameGeometry.h"

#include <algorithm>
#include <cstdlib>

namespace kelvaris {

namespace {

// The new near edge of a span [pos, pos + size) against [lo, hi).
int Snap(int pos, int size, int lo, int hi, int distance)
{
    if (std::abs(pos - lo) <= distance) return lo;
    if (std::abs(pos + size - hi) <= distance) return hi - size;
    return pos;
}

} // namespace

TRect SnapToEdges(const TRect& window, const std::vector<TRect>& areas, int distance)
{
    if (distance <= 0) return window;
    const TRect* best = AreaHoldingMost(window, areas);
    if (!best) return window;
    TRect r = window;
    r.Left = Snap(window.Left, window.Width, best->Left, best->Left + best->Width, distance);
    r.Top = Snap(window.Top, window.Height, best->Top, best->Top + best->Height, distance);
    return r;
}

TRect ResizedBounds(const TRect& start, unsigned edges, int dx, int dy, int minWidth, int minHeight, int maxWidth,
                    int maxHeight)
{
    const auto fit = [](int v, int lo, int hi) { return std::max(lo, std::min(v, std::max(lo, hi))); };
    TRect r = start;
    if (edges & EdgeLeft) {
        r.Width = fit(start.Width - dx, minWidth, maxWidth);
        r.Left = start.Left + start.Width - r.Width;
    } else if (edges & EdgeRight) {
        r.Width = fit(start.Width + dx, minWidth, maxWidth);
    }
    if (edges & EdgeTop) {
        r.Height = fit(start.Height - dy, minHeight, maxHeight);
        r.Top = start.Top + start.Height - r.Height;
    } else if (edges & EdgeBottom) {
        r.Height = fit(start.Height + dy, minHeight, maxHeight);
    }
    return r;
}

unsigned EdgesAt(int x, int y, int width, int height, int border, int cornerLength)
{
    if (x < 0 || y < 0 || x >= width || y >= height) return EdgeNone;
    const bool left = x < border, right = x >= width - border;
    const bool top = y < border, bottom = y >= height - border;
    if (!left && !right && !top && !bottom) return EdgeNone;
    unsigned edges = EdgeNone;
    // On any border, nearness to a corner along the side takes the other edge too.
    if (left || ((top || bottom) && x < cornerLength)) edges |= EdgeLeft;
    if (right || ((top || bottom) && x >= width - cornerLength)) edges |= EdgeRight;
    if (top || ((left || right) && y < cornerLength)) edges |= EdgeTop;
    if (bottom || ((left || right) && y >= height - cornerLength)) edges |= EdgeBottom;
    return edges;
}

} // namespace kelvaris
