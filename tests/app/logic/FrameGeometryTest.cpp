// The skinned frame's geometry: snapping to screen edges, sizing by an edge
// or corner, and the edges under the mouse.
#include <gtest/gtest.h>

#include <vector>

#include "FrameGeometry.h"

using namespace kelvaris;

namespace {

TRect At(int left, int top) { return {left, top, 400, 300}; }

} // namespace

TEST(FrameGeometry, SnapsWithinFourPixelsOfEachEdgeOfTheAreaItIsOn)
{
    // Screen A with a 40-pixel panel at its foot, screen B to its right and taller.
    const TRect a{0, 0, 1600, 860};
    const TRect b{1600, 0, 1280, 1024};
    const std::vector<TRect> areas{a, b};
    const struct {
        const char* Case;
        TRect Moved;
        TRect Lands;
    } cases[] = {
        {"A left, 3 inside", At(3, 200), At(0, 200)},
        {"A left, 4 inside", At(4, 200), At(0, 200)},
        {"A left, 5 inside", At(5, 200), At(5, 200)},
        {"A left, 3 outside", At(-3, 200), At(0, 200)},
        {"A left, 4 outside", At(-4, 200), At(0, 200)},
        {"A left, 5 outside", At(-5, 200), At(-5, 200)},
        {"A top, 3 inside", At(300, 3), At(300, 0)},
        {"A top, 4 inside", At(300, 4), At(300, 0)},
        {"A top, 5 inside", At(300, 5), At(300, 5)},
        {"A top, 4 outside", At(300, -4), At(300, 0)},
        {"A right, 3 inside", At(1197, 200), At(1200, 200)},
        {"A right, 4 inside", At(1196, 200), At(1200, 200)},
        {"A right, 5 inside", At(1195, 200), At(1195, 200)},
        {"A right, 4 outside, mostly still on A", At(1204, 200), At(1200, 200)},
        {"A right, 5 outside", At(1205, 200), At(1205, 200)},
        {"A bottom above its panel, 3 inside", At(300, 557), At(300, 560)},
        {"A bottom, 4 inside", At(300, 556), At(300, 560)},
        {"A bottom, 5 inside", At(300, 555), At(300, 555)},
        {"A bottom, 4 over the panel", At(300, 564), At(300, 560)},
        {"B left, 3 inside", At(1603, 200), At(1600, 200)},
        {"B left, 4 inside", At(1604, 200), At(1600, 200)},
        {"B left, 5 inside", At(1605, 200), At(1605, 200)},
        {"B bottom, 3 inside", At(2000, 721), At(2000, 724)},
        {"B bottom, 4 inside", At(2000, 720), At(2000, 724)},
        {"B bottom, 5 inside", At(2000, 719), At(2000, 719)},
        {"B right, 3 inside", At(2477, 100), At(2480, 100)},
        {"B top, 5 outside", At(2000, -5), At(2000, -5)},
        {"corner of A: both axes", At(2, 858 - 300), At(0, 560)},
        {"far from every edge", At(600, 300), At(600, 300)},
        {"on no screen", At(-1000, 200), At(-1000, 200)},
    };
    for (const auto& c : cases) EXPECT_EQ(SnapToEdges(c.Moved, areas, 4), c.Lands) << c.Case;
    // A frame that is not magnetic never snaps.
    EXPECT_EQ(SnapToEdges(At(3, 3), areas, 0), At(3, 3));
    // A window as wide as the area keeps its left edge on it.
    EXPECT_EQ(SnapToEdges({2, 2, 1600, 300}, areas, 4), (TRect{0, 0, 1600, 300}));
}

TEST(FrameGeometry, DraggedEdgesMoveAndTheOppositeOnesStay)
{
    const TRect start{100, 100, 600, 500};
    const struct {
        const char* Case;
        unsigned Edges;
        int Dx, Dy;
        TRect Expected;
    } cases[] = {
        {"bottom right corner outwards", EdgeRight | EdgeBottom, 100, 80, {100, 100, 700, 580}},
        {"left edge inwards", EdgeLeft, 50, 999, {150, 100, 550, 500}},
        {"top edge outwards", EdgeTop, -7, -30, {100, 70, 600, 530}},
        {"top left corner past the minimum", EdgeLeft | EdgeTop, 500, 500, {400, 400, 300, 200}},
        {"right edge past the minimum", EdgeRight, -500, 0, {100, 100, 300, 500}},
        {"bottom edge past the maximum", EdgeBottom, 0, 900, {100, 100, 600, 800}},
        {"left edge past the maximum", EdgeLeft, -600, 0, {-300, 100, 1000, 500}},
        {"no edge", EdgeNone, 40, 40, start},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResizedBounds(start, c.Edges, c.Dx, c.Dy, 300, 200, 1000, 800), c.Expected) << c.Case;
    // A window fixed in height keeps it whatever the drag.
    EXPECT_EQ(ResizedBounds(start, EdgeBottom | EdgeRight, 20, 20, 300, 500, 1000, 500), (TRect{100, 100, 620, 500}));
}

// Where no desktop moves or sizes the window, the frame's own drags keep its
// caption bar (here 30 pixels) on the screen and its size within the screen.
TEST(FrameGeometry, OwnDragsKeepTheCaptionBarOnTheScreen)
{
    const std::vector<TRect> screen{{0, 0, 1600, 900}};
    const int band = 30;
    const struct {
        const char* Case;
        TRect Start;
        int Dx, Dy;
        TRect Lands;
    } moves[] = {
        {"inside", {472, 108, 656, 684}, 100, 50, {572, 158, 656, 684}},
        {"caption to the foot", {472, 108, 656, 900}, 0, 800, {472, 870, 656, 900}},
        {"caption past the foot", {472, 108, 656, 684}, 0, 2000, {472, 870, 656, 684}},
        {"caption above the top", {472, 108, 656, 684}, 0, -500, {472, 0, 656, 684}},
        {"mostly off to the left", {472, 108, 656, 684}, -1100, 0, {-556, 108, 656, 684}},
        {"mostly off to the right", {472, 108, 656, 684}, 1200, 0, {1500, 108, 656, 684}},
        {"narrower than the reach", {100, 100, 60, 40}, 2000, 0, {1540, 100, 60, 40}},
        {"snapped, then kept", {472, 108, 656, 684}, 0, 790, {472, 870, 656, 684}},
    };
    for (const auto& c : moves) EXPECT_EQ(MovedBounds(c.Start, c.Dx, c.Dy, screen, 4, band), c.Lands) << c.Case;

    // The drags that lost a window: from the default bounds the top edge to
    // the top, the bottom edge to the foot, the caption far down, the top
    // edge to the foot.
    const int minW = 546, minH = 489, maxW = 16777215, maxH = 16777215;
    TRect r{472, 108, 656, 684};
    r = OwnResizedBounds(r, EdgeTop, 0, -108, minW, minH, maxW, maxH, screen, band);
    EXPECT_EQ(r, (TRect{472, 0, 656, 792}));
    r = OwnResizedBounds(r, EdgeBottom, 0, 899 - 792, minW, minH, maxW, maxH, screen, band);
    EXPECT_EQ(r, (TRect{472, 0, 656, 899}));
    r = MovedBounds(r, 0, 700, screen, 4, band);
    EXPECT_EQ(r, (TRect{472, 700, 656, 899}));
    r = OwnResizedBounds(r, EdgeTop, 0, 199, minW, minH, maxW, maxH, screen, band);
    EXPECT_EQ(r, (TRect{472, 870, 656, 729}));

    const TRect start{300, 100, 700, 600};
    const struct {
        const char* Case;
        unsigned Edges;
        int Dx, Dy;
        TRect Expected;
    } sizes[] = {
        {"inside, as before", EdgeRight | EdgeBottom, 100, 80, {300, 100, 800, 680}},
        {"bottom far below: no higher than the screen", EdgeBottom, 0, 2000, {300, 100, 700, 900}},
        {"right far out: no wider than the screen", EdgeRight, 3000, 0, {300, 100, 1600, 600}},
        {"left far out: no wider than the screen", EdgeLeft, -3000, 0, {-600, 100, 1600, 600}},
        {"top above the screen", EdgeTop, 0, -300, {300, 0, 700, 700}},
        {"top past the least height", EdgeTop, 0, 900, {300, 211, 700, 489}},
        {"left edge past the screen's right", EdgeLeft, 1500, 0, {454, 100, 546, 600}},
        {"right edge past the screen's left", EdgeRight, -1000, 0, {300, 100, 546, 600}},
    };
    for (const auto& c : sizes)
        EXPECT_EQ(OwnResizedBounds(start, c.Edges, c.Dx, c.Dy, minW, minH, maxW, maxH, screen, band), c.Expected)
            << c.Case;
    // On a screen smaller than the least size, that size still holds.
    EXPECT_EQ(OwnResizedBounds({0, 0, 600, 500}, EdgeBottom, 0, 50, 546, 489, maxW, maxH, {{0, 0, 500, 400}}, band),
              (TRect{0, 0, 600, 489}));
    // A window on no screen is sized as before.
    EXPECT_EQ(OwnResizedBounds({3000, 0, 600, 500}, EdgeBottom, 0, 50, 546, 489, maxW, maxH, screen, band),
              (TRect{3000, 0, 600, 550}));
}

TEST(FrameGeometry, EdgesUnderTheMouse)
{
    // 400 x 300, a 5-pixel border, corners 16 pixels long.
    const struct {
        const char* Case;
        int X, Y;
        unsigned Edges;
    } cases[] = {
        {"inside", 200, 150, EdgeNone},
        {"just inside the border", 5, 150, EdgeNone},
        {"left border", 0, 150, EdgeLeft},
        {"left border, inner pixel", 4, 150, EdgeLeft},
        {"right border", 399, 150, EdgeRight},
        {"top border", 200, 0, EdgeTop},
        {"bottom border", 200, 295, EdgeBottom},
        {"top left corner", 0, 0, EdgeLeft | EdgeTop},
        {"top border near the left corner", 15, 2, EdgeLeft | EdgeTop},
        {"top border beyond the corner", 16, 2, EdgeTop},
        {"left border near the bottom corner", 1, 284, EdgeLeft | EdgeBottom},
        {"right border near the top corner", 397, 10, EdgeRight | EdgeTop},
        {"bottom right corner", 399, 299, EdgeRight | EdgeBottom},
        {"outside", 400, 150, EdgeNone},
        {"above", 200, -1, EdgeNone},
    };
    for (const auto& c : cases) EXPECT_EQ(EdgesAt(c.X, c.Y, 400, 300, 5, 16), c.Edges) << c.Case;
}

// The bounds a maximise gives back: the program's own at once, the
// desktop's once they have stood a second, so that what a desktop does on
// its way into a filling state (fluxbox's stretch to the work area's
// height, then its width; metacity's move to the corner) is not kept.
TEST(FrameGeometry, NormalBoundsTakeTheDesktopsOnlyOnceTheyStood)
{
    const TRect own{300, 100, 700, 650}, stretched{300, 0, 700, 880}, area{0, 0, 1600, 880}, corner{0, 0, 700, 650};
    constexpr long long Passing = TNormalBounds::PassingMs;
    struct TStep {
        bool Desktops;
        TRect Bounds;
        long long At;
    };
    const struct {
        const char* Case;
        std::vector<TStep> Steps;
        long long Asked;
        TRect Expected;
    } cases[] = {
        {"nothing since the program's", {}, 5000, own},
        {"fluxbox's maximise, at once", {{true, stretched, 1000}, {true, area, 1010}}, 1020, own},
        {"metacity's move to the corner, at once", {{true, corner, 1000}}, 1005, own},
        {"the desktop's move a second ago", {{true, corner, 1000}}, 1000 + Passing, corner},
        {"the desktop's bounds that stood, then passing ones",
         {{true, corner, 1000}, {true, stretched, 3000}, {true, area, 3005}},
         3010,
         corner},
        {"passing bounds, then the program's own", {{true, corner, 1000}, {false, own, 1001}}, 1002, own},
        {"the program's own, then the desktop's that stood",
         {{false, corner, 0}, {true, own, 1000}, {true, own, 1500}},
         1000 + Passing,
         own},
        {"the desktop's back at the window's own", {{true, corner, 1000}, {true, own, 1500}}, 1600, own},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        TNormalBounds normal;
        normal.Own(own);
        for (const TStep& s : c.Steps) {
            if (s.Desktops) normal.Desktops(s.Bounds, s.At);
            else normal.Own(s.Bounds);
        }
        EXPECT_EQ(normal.Before(c.Asked), c.Expected);
    }
    // A look further back: what the desktop did within three seconds does not count.
    TNormalBounds normal;
    normal.Own(own);
    normal.Desktops(area, 1000);
    EXPECT_EQ(normal.Before(3000), area);
    EXPECT_EQ(normal.Before(3000, 3000), own);
    EXPECT_EQ(normal.Before(4000, 3000), area);
}
