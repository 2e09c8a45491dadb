// The flip animation tick by tick: how long a move lasts and which frame
// each disc shows at each tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BoardTypes.h"
#include "FlipAnimation.h"

using namespace kelvaris;

namespace {

constexpr int F = 11;

TMoveRecord Record(int square, std::vector<int> flipped)
{
    TMoveRecord r{};
    r.Square = square;
    r.FlipCount = static_cast<int>(flipped.size());
    for (std::size_t i = 0; i < flipped.size(); ++i) r.Flipped[i] = static_cast<uint8_t>(flipped[i]);
    return r;
}

const TFlipPicture* Find(const std::vector<TFlipPicture>& pictures, int cell)
{
    auto it = std::find_if(pictures.begin(), pictures.end(), [cell](const TFlipPicture& p) { return p.Cell == cell; });
    return it == pictures.end() ? nullptr : &*it;
}

// Ticks until the animation ends (at most 100).
int TicksToEnd(TFlipAnimation& a, const TBoard& board, int frames)
{
    std::vector<TFlipPicture> pictures;
    for (int t = 1; t <= 100; ++t)
        if (!a.Tick(board, frames, true, pictures)) return t;
    return -1;
}

} // namespace

TEST(FlipAnimation, AMoveFlippingNDiscsLastsFPlusNMinusOneTicks)
{
    for (int n : {1, 2, 5, 9}) {
        TBoard board{};
        std::vector<int> flipped;
        for (int k = 1; k <= n; ++k) {
            flipped.push_back(44 + k);
            board[44 + k] = White;
        }
        TFlipAnimation a;
        const TMoveRecord r = Record(44, flipped);
        a.Start(&r, Black);
        EXPECT_EQ(TicksToEnd(a, board, F), F + n - 1) << n;
        EXPECT_FALSE(a.AnyActive());
    }
}

TEST(FlipAnimation, NoRecordEndsAtTheFirstTick)
{
    TBoard board{};
    board[45] = Black;
    TFlipAnimation a;
    const TMoveRecord r = Record(44, {45});
    a.Start(&r, White);
    a.Start(nullptr, White); // a new start clears the old run
    std::vector<TFlipPicture> pictures;
    EXPECT_FALSE(a.Tick(board, F, false, pictures));
    // The resting disc is still drawn.
    ASSERT_NE(Find(pictures, 45), nullptr);
    EXPECT_EQ(Find(pictures, 45)->Stone, Black);
    EXPECT_EQ(Find(pictures, 45)->Frame, -1);
}

// Black plays 44 flipping white discs 45 (k = 1) and 46 (k = 2); white
// turns black through the frames forwards. 50 is a black disc left alone.
TEST(FlipAnimation, FramesPerTickForWhiteTurningBlack)
{
    TBoard board{};
    board[45] = White;
    board[46] = White;
    board[50] = Black;
    TFlipAnimation a;
    const TMoveRecord r = Record(44, {45, 46});
    a.Start(&r, Black);
    std::vector<TFlipPicture> pictures;
    for (int t = 1; t <= F + 1; ++t) {
        SCOPED_TRACE("tick " + std::to_string(t));
        const bool active = a.Tick(board, F, true, pictures);
        EXPECT_EQ(active, t < F + 1);
        const TFlipPicture* placed = Find(pictures, 44);
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(placed->PlacedStone, Black);
        EXPECT_EQ(placed->Frame, -1);
        EXPECT_EQ(placed->Stone, 0);
        const TFlipPicture* other = Find(pictures, 50);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->Stone, Black);
        EXPECT_EQ(other->Frame, -1);
        for (int k = 1; k <= 2; ++k) {
            const TFlipPicture* p = Find(pictures, 44 + k);
            ASSERT_NE(p, nullptr);
            if (t > F + k - 1) {
                // Finished earlier: at rest in its new colour.
                EXPECT_EQ(p->Frame, -1) << k;
                EXPECT_EQ(p->Stone, Black) << k;
                continue;
            }
            // Its first frame for k ticks, then one frame per tick.
            const int s = std::clamp(t - k, 0, F - 1);
            EXPECT_EQ(p->Frame, s) << k;
            EXPECT_EQ(p->ShadowFrame, F - 1 - s) << k;
            // Its new colour drawn over the last frame on the tick it finishes.
            EXPECT_EQ(p->Stone, t == F + k - 1 ? Black : 0) << k;
        }
    }
}

TEST(FlipAnimation, FramesPerTickForBlackTurningWhite)
{
    TBoard board{};
    board[60] = Black;
    TFlipAnimation a;
    const TMoveRecord r = Record(59, {60});
    a.Start(&r, White);
    std::vector<TFlipPicture> pictures;
    std::vector<int> shown;
    while (a.Tick(board, F, false, pictures)) shown.push_back(Find(pictures, 60)->Frame);
    shown.push_back(Find(pictures, 60)->Frame);
    EXPECT_EQ(Find(pictures, 60)->Stone, White);
    EXPECT_EQ(Find(pictures, 60)->ShadowFrame, -1);
    EXPECT_EQ(Find(pictures, 59)->PlacedStone, White);
    const std::vector<int> expected{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    EXPECT_EQ(shown, expected);
}
