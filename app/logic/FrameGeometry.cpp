/*
 * Rectangle arithmetic for moving, sizing and snapping top-level windows against a list of screen
 * areas, plus tracking of a window's normal bounds. MovedBounds snaps a move, then clamps it into
 * the area AreaHoldingMost picks, keeping part of the width and the caption band visible.
 * OwnResizedBounds bounds a resize by the size limits and that area, and ResizedBounds applies the
 * size limits alone. EdgesAt maps a pointer position to the edges it grabs. TNormalBounds keeps
 * the bounds it counts and a pending desktop report, which becomes counted only after staying
 * unchanged for PassingMs.
 */
#include "FrameGeometry.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace kelvaris {

namespace {

// The new near edge of a span [pos, pos + size) against [lo, hi).
int Snap(int pos, int size, int lo, int hi, int distance)
{
    // The near edge is tried first and wins when both are in reach. With distance 10 in [0, 1000):
    // pos 5 snaps to 0; pos 695 with size 300 ends 5 short of 1000, so it snaps to 700.
    if (std::abs(pos - lo) <= distance) return lo;
    if (std::abs(pos + size - hi) <= distance) return hi - size;
    return pos;
}

// v within [lo, hi] and, where that leaves room, within [lo2, hi2] too.
int ClampTwice(int v, int lo, int hi, int lo2, int hi2)
{
    const int l = std::max(lo, lo2), h = std::min(hi, hi2);
    // Where the two ranges overlap, v is held to their overlap; otherwise only [lo, hi] counts,
    // and lo wins when hi is below it.
    if (l <= h) return std::clamp(v, l, h);
    return std::max(lo, std::min(v, std::max(lo, hi)));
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
    // When the maximum is below the minimum, the minimum wins.
    const auto fit = [](int v, int lo, int hi) { return std::max(lo, std::min(v, std::max(lo, hi))); };
    TRect r = start;
    if (edges & EdgeLeft) {
        r.Width = fit(start.Width - dx, minWidth, maxWidth);
        // The right edge stays put: left 100, width 400 and dx -50 give width 450 and left 50.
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

TRect MovedBounds(const TRect& start, int dx, int dy, const std::vector<TRect>& areas, int snap, int captionBand)
{
    // Snapping comes first, so the clamps below can still override a snap.
    TRect r = SnapToEdges({start.Left + dx, start.Top + dy, start.Width, start.Height}, areas, snap);
    const TRect* home = AreaHoldingMost(r, areas);
    // A move that leaves every area is bounded by the area of the starting position instead.
    if (!home) home = AreaHoldingMost(start, areas);
    if (!home) return r;
    const int reach = std::min(CaptionReach, r.Width);
    // At least reach pixels of the width stay across the area. The std::max keeps the upper bound
    // from falling below the lower one on an area narrower than reach.
    r.Left = std::clamp(r.Left, home->Left - (r.Width - reach), std::max(home->Left - (r.Width - reach),
                                                                          home->Left + home->Width - reach));
    // The top stays within the area, with the caption band above its bottom; on an area shorter
    // than the band, the area's top wins.
    r.Top = std::max(home->Top, std::min(r.Top, home->Top + home->Height - captionBand));
    return r;
}

TRect OwnResizedBounds(const TRect& start, unsigned edges, int dx, int dy, int minWidth, int minHeight, int maxWidth,
                       int maxHeight, const std::vector<TRect>& areas, int captionBand)
{
    const TRect* home = AreaHoldingMost(start, areas);
    if (!home) return ResizedBounds(start, edges, dx, dy, minWidth, minHeight, maxWidth, maxHeight);
    // The least size holds even on an area smaller than it.
    maxWidth = std::max(minWidth, std::min(maxWidth, home->Width));
    maxHeight = std::max(minHeight, std::min(maxHeight, home->Height));
    // The width may shrink to minWidth, so the reach that must stay in the area is taken from
    // that.
    const int reach = std::min(CaptionReach, minWidth);
    const int areaRight = home->Left + home->Width, areaBottom = home->Top + home->Height;
    TRect r = start;
    if (edges & EdgeLeft) {
        const int right = start.Left + start.Width;
        // The right edge is fixed, so the new left stays within the size limits and at least reach
        // short of the area's right. INT_MIN puts no limit on the left, so the window may stretch
        // off the area there.
        r.Left = ClampTwice(start.Left + dx, right - maxWidth, right - minWidth, INT_MIN, areaRight - reach);
        r.Width = right - r.Left;
    } else if (edges & EdgeRight) {
        // The new right edge keeps at least reach pixels inside the area's left, with no limit on
        // the right.
        const int right = ClampTwice(start.Left + start.Width + dx, start.Left + minWidth, start.Left + maxWidth,
                                     home->Left + reach, INT_MAX);
        r.Width = right - start.Left;
    }
    if (edges & EdgeTop) {
        const int bottom = start.Top + start.Height;
        // The top stays between the area's top and the caption band above its bottom, within the
        // size limits measured from the fixed bottom.
        r.Top = ClampTwice(start.Top + dy, bottom - maxHeight, bottom - minHeight, home->Top, areaBottom - captionBand);
        r.Height = bottom - r.Top;
    } else if (edges & EdgeBottom) {
        // A bottom edge is bound by the size limits only, maxHeight already capped at the area's
        // height.
        r.Height = std::max(minHeight, std::min(start.Height + dy, std::max(minHeight, maxHeight)));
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

void TNormalBounds::Own(const TRect& bounds)
{
    // Bounds the program sets itself count at once and drop any pending report.
    Counted = bounds;
    HasPassing = false;
}

void TNormalBounds::Desktops(const TRect& bounds, long long now)
{
    // The same report again leaves its start time alone, so its wait keeps running.
    if (HasPassing && bounds == Passing) return;
    // A different report first promotes the pending one if it stood for PassingMs or longer.
    if (HasPassing && now - PassingSince >= PassingMs) Counted = Passing;
    // A report equal to the counted bounds leaves nothing pending.
    HasPassing = !(bounds == Counted);
    Passing = bounds;
    PassingSince = now;
}

TRect TNormalBounds::Before(long long now, long long within) const
{
    // A caller may accept a pending report sooner by passing a shorter `within`.
    return HasPassing && now - PassingSince >= within ? Passing : Counted;
}

} // namespace kelvaris
