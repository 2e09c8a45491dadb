/*
 * Computes window rectangles from plain integers. AreaHoldingMost picks the area sharing the most
 * pixels with a rectangle, and FittedBounds, RestoredBounds and BoundsToStore build on it. The
 * board panel and its labels are laid out from CoordinateBand and BoardMargin.
 */
#include "WindowGeometry.h"

#include <algorithm>
#include <cmath>

namespace kelvaris {

int RoundHalfEven(double v)
{
    const double f = std::floor(v);
    const double diff = v - f;
    if (diff > 0.5) return static_cast<int>(f) + 1;
    if (diff < 0.5) return static_cast<int>(f);
    const int i = static_cast<int>(f);
    // An exact half goes to the even integer: 566.5 gives 566 and 2.5 gives 2, while 3.5 gives 4.
    return i % 2 == 0 ? i : i + 1;
}

TRect DefaultBounds(const TRect& workArea)
{
    TRect r;
    r.Width = RoundHalfEven(0.41 * workArea.Width);
    r.Height = RoundHalfEven(0.76 * workArea.Height);
    // For a 1920 x 1040 work area at 0,0: width 787 (from 787.2), height 790 (from 790.4), left
    // 566 (from 566.5), top 125.
    r.Left = workArea.Left + RoundHalfEven((workArea.Width - r.Width) / 2.0);
    r.Top = workArea.Top + RoundHalfEven((workArea.Height - r.Height) / 2.0);
    return r;
}

namespace {

// Pixels that r and s share; 0 when they do not meet.
long long SharedArea(const TRect& r, const TRect& s)
{
    // Edges are summed in long long so that Left + Width cannot overflow int.
    if (r.Width <= 0 || r.Height <= 0) return 0;
    const long long left = std::max<long long>(r.Left, s.Left);
    const long long right = std::min<long long>(0LL + r.Left + r.Width, 0LL + s.Left + s.Width);
    const long long top = std::max<long long>(r.Top, s.Top);
    const long long bottom = std::min<long long>(0LL + r.Top + r.Height, 0LL + s.Top + s.Height);
    return left < right && top < bottom ? (right - left) * (bottom - top) : 0;
}

} // namespace

const TRect* AreaHoldingMost(const TRect& r, const std::vector<TRect>& areas)
{
    const TRect* most = nullptr;
    long long mostShared = 0;
    for (const TRect& a : areas) {
        const long long shared = SharedArea(r, a);
        // Strictly greater: on a tie the first area in the list wins, and an area sharing nothing
        // is never chosen. The returned pointer points into areas.
        if (shared > mostShared) {
            mostShared = shared;
            most = &a;
        }
    }
    return most;
}

TRect FittedBounds(const TRect& r, const std::vector<TRect>& areas)
{
    const TRect* home = AreaHoldingMost(r, areas);
    if (!home) return r;
    TRect f = r;
    // Size is limited first so that the clamp's upper bound never falls below its lower one.
    f.Width = std::min(f.Width, home->Width);
    f.Height = std::min(f.Height, home->Height);
    f.Left = std::clamp(f.Left, home->Left, home->Left + home->Width - f.Width);
    f.Top = std::clamp(f.Top, home->Top, home->Top + home->Height - f.Height);
    return f;
}

TRect RestoredBounds(const TRect& stored, const TRect& workArea, const std::vector<TRect>& screens, int leastWidth,
                     int leastHeight)
{
    TRect r = stored;
    const bool defaults = stored == TRect{} || !AreaHoldingMost(stored, screens);
    if (defaults) r = DefaultBounds(workArea);
    // The least size may exceed the screen; FittedBounds below then shrinks it back, so the screen
    // wins.
    r.Width = std::max(r.Width, leastWidth);
    r.Height = std::max(r.Height, leastHeight);
    if (defaults) {
        // Still centred when the least size made them larger.
        r.Left = workArea.Left + RoundHalfEven((workArea.Width - r.Width) / 2.0);
        r.Top = workArea.Top + RoundHalfEven((workArea.Height - r.Height) / 2.0);
    }
    return FittedBounds(r, screens.empty() ? std::vector<TRect>{workArea} : screens);
}

TRect BoundsToStore(const TRect& r, const TRect& workArea, const std::vector<TRect>& screens)
{
    if (AreaHoldingMost(r, screens)) return FittedBounds(r, screens);
    // Off every screen the next start takes the defaults; only the size is kept in bounds.
    TRect f = r;
    f.Width = std::min(f.Width, workArea.Width);
    f.Height = std::min(f.Height, workArea.Height);
    return f;
}

TRect BoardPanelBounds(const TRect& area)
{
    // A 400 x 300 area gives s = 300 - 12 - 23 = 265 and a block of 288, so the panel stands at
    // 79, 29 with side 265.
    const int s = std::max(0, std::min(area.Width, area.Height) - 2 * BoardMargin - CoordinateBand);
    const int block = s + CoordinateBand;
    TRect r;
    r.Left = area.Left + (area.Width - block) / 2 + CoordinateBand;
    r.Top = area.Top + (area.Height - block) / 2 + CoordinateBand;
    r.Width = r.Height = s;
    return r;
}

int BoardAreaSide(int boardSize, int cell) { return boardSize * cell + 2 * BoardMargin + CoordinateBand; }

std::vector<TCoordinateLabel> CoordinateLabelBounds(int boardSize, const TRect& p)
{
    std::vector<TCoordinateLabel> labels;
    // A board size of 0 or less returns no labels, before anything is divided by it.
    if (boardSize <= 0) return labels;
    const double cw = static_cast<double>(p.Width) / boardSize;
    const double ch = static_cast<double>(p.Height) / boardSize;
    for (int i = 0; i < boardSize; ++i)
        labels.push_back({{RoundHalfEven(i * cw + p.Left + 1), p.Top - CoordinateBand, RoundHalfEven(cw - 2), CoordinateBand - 1},
                          std::string(1, static_cast<char>('a' + i))});
    for (int i = 0; i < boardSize; ++i)
        labels.push_back(
            {{p.Left - CoordinateBand, RoundHalfEven(i * ch + p.Top + 1), CoordinateBand - 1, RoundHalfEven(ch) - 2}, std::to_string(i + 1)});
    return labels;
}

} // namespace kelvaris
