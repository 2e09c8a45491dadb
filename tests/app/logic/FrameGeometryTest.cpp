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
