// Clock texts, status texts, window bounds, board panel and move list of the
// main window, without Qt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <vector>

#include "BoardTypes.h"
#include "ClockText.h"
#include "GameInfo.h"
#include "MoveListText.h"
#include "StatusText.h"
#include "WindowGeometry.h"

using namespace kelvaris;

namespace kelvaris {
// Bounds in failures as left, top, width x height.
void PrintTo(const TRect& r, std::ostream* os) { *os << r.Left << ", " << r.Top << ", " << r.Width << " x " << r.Height; }
} // namespace kelvaris

TEST(FormatTime, Table)
{
    const struct {
        int64_t Ms;
        const char* Text;
    } cases[] = {
        {0, "00:00:00.0"},     {5960, "00:00:05.9"},       {3723400, "01:02:03.4"},
        {-1500, "00:00:01.5"}, {360000000, "100:00:00.0"}, {99, "00:00:00.0"},
        {59999, "00:00:59.9"}, {3599999, "00:59:59.9"},    {-3723499, "01:02:03.4"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatTime(c.Ms), c.Text) << c.Ms;
    // No overflow at the ends of the range.
    EXPECT_EQ(FormatTime(std::numeric_limits<int64_t>::min()).substr(0, 4), "2562");
    EXPECT_EQ(FormatTime(std::numeric_limits<int64_t>::max()).substr(0, 4), "2562");
}

TEST(ClockTickText, TimedLevelCountsDownFixedLevelCountsUp)
{
    // A 300,000 ms level: the first tick shows the full time, the eleventh one
    // second less; a fixed level counts up from zero.
    std::vector<std::string> timed, fixed;
    for (int k = 0; k < 11; ++k) {
        timed.push_back(ClockTickText(false, 300000, k));
        fixed.push_back(ClockTickText(true, 0, k));
    }
    EXPECT_EQ(timed.front(), "00:05:00.0");
    EXPECT_EQ(timed[1], "00:04:59.9");
    EXPECT_EQ(timed.back(), "00:04:59.0");
    EXPECT_EQ(fixed.front(), "00:00:00.0");
    EXPECT_EQ(fixed.back(), "00:00:01.0");
    // Beyond the time per game a timed clock shows how far it has run over.
    EXPECT_EQ(ClockTickText(false, 1000, 15), "00:00:00.5");
}

TEST(StatusText, OneColonWhateverTheCaption)
{
    EXPECT_EQ(PanelText(" Score :", "1.25"), "  Score : 1.25");
    EXPECT_EQ(PanelText(" Depth :", ""), "  Depth : ");
    const struct {
        const char* Caption;
        const char* Text;
        const char* Shown;
    } cases[] = {
        {" Nodes :", "1234", " Nodes : 1234"},
        {" Move :", "[3/10] e6", " Move : [3/10] e6"},
        {" n/sec :", "2000", " n/sec : 2000"},
        {" Nodes", "5", " Nodes : 5"},
        {" Knoten:", "5", " Knoten : 5"},
        {" Κόμβοι :", "", " Κόμβοι : "},
        {"", "7", " : 7"},
    };
    for (const auto& c : cases) EXPECT_EQ(ColonText(c.Caption, c.Text), c.Shown) << c.Caption;
}

TEST(StatusText, NodesPerSecondFromTheLastHalfSecond)
{
    EXPECT_EQ(NodesPerSecond(1500, 1000), 1000);
    EXPECT_EQ(NodesPerSecond(1000, 1000), 0);
    // A new search restarted the count: the whole new count is the growth.
    EXPECT_EQ(NodesPerSecond(300, 5000000), 600);
    EXPECT_EQ(NodesPerSecond(0, 0), 0);
}

TEST(StatusText, RateOfAWholeSearch)
{
    const struct {
        int64_t Nodes, Ns;
        const char* Shown;
    } cases[] = {
        {12345, 250000000, "49380"},                   // a quarter second
        {7, 3000, "2333333"},                          // a few microseconds, rounded down
        {0, 1000000, "0"},
        {20000000000LL, 1000000000000LL, "20000000"},  // 20 G nodes in 1000 s: no overflow
        {500, 0, ""},                                  // no measurable time: no rate
    };
    for (const auto& c : cases) EXPECT_EQ(SearchRateText(c.Nodes, c.Ns), c.Shown) << c.Nodes << " in " << c.Ns;
}

TEST(StatusText, ForceButtonAfterOneSecondOfSearch)
{
    EXPECT_FALSE(ShowForceButton(true, 10999, 10000));
    EXPECT_TRUE(ShowForceButton(true, 11000, 10000));
    EXPECT_FALSE(ShowForceButton(false, 20000, 10000));
}

TEST(WindowGeometry, DefaultBoundsFromTheWorkArea)
{
    EXPECT_EQ(DefaultBounds({0, 0, 1600, 900}), (TRect{472, 108, 656, 684}));
    // 0.41 * 1000 = 410, 0.76 * 750 = 570; (1000 - 410) / 2 = 295, (750 - 570) / 2 = 90
    EXPECT_EQ(DefaultBounds({0, 0, 1000, 750}), (TRect{295, 90, 410, 570}));
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(-0.5), 0);
    EXPECT_EQ(RoundHalfEven(2.6), 3);
}

TEST(WindowGeometry, RestoredBounds)
{
    const TRect work{0, 0, 1600, 900};
    const std::vector<TRect> screens{{0, 0, 1600, 900}};
    const TRect defaults{472, 108, 656, 684};
    const struct {
        const char* Case;
        TRect Stored;
        TRect Expected;
    } cases[] = {
        {"none stored", {0, 0, 0, 0}, defaults},
        {"only left 0", {0, 50, 700, 600}, {0, 50, 700, 600}},
        {"inside the screen", {300, 200, 700, 600}, {300, 200, 700, 600}},
        {"filling the screen", {0, 0, 1600, 900}, {0, 0, 1600, 900}},
        {"partly off to the bottom right", {1500, 800, 700, 600}, {900, 300, 700, 600}},
        {"partly off to the top left", {-200, -50, 700, 600}, {0, 0, 700, 600}},
        {"as large as 16 bits hold", {0, 0, 32767, 32767}, {0, 0, 1600, 900}},
        {"from a larger screen", {100, 50, 3840, 2160}, {0, 0, 1600, 900}},
        {"wider only", {200, 100, 2000, 600}, {0, 100, 1600, 600}},
        {"on a screen that is gone", {1700, 100, 700, 600}, defaults},
        {"above the screen", {100, -700, 700, 600}, defaults},
        {"touching the right edge only", {1600, 0, 700, 600}, defaults},
        {"no size", {100, 100, 0, 0}, defaults},
        {"negative size", {100, 100, -700, 600}, defaults},
    };
    for (const auto& c : cases) EXPECT_EQ(RestoredBounds(c.Stored, work, screens), c.Expected) << c.Case;
    // With a second screen to the right (with a task bar at its top) a window
    // fits into the screen that holds most of it.
    const std::vector<TRect> two{{0, 0, 1600, 900}, {1600, 30, 1280, 994}};
    EXPECT_EQ(RestoredBounds({1700, 100, 700, 600}, work, two), (TRect{1700, 100, 700, 600}));
    EXPECT_EQ(RestoredBounds({1500, 0, 700, 600}, work, two), (TRect{1600, 30, 700, 600}));
    EXPECT_EQ(RestoredBounds({1200, 0, 700, 600}, work, two), (TRect{900, 0, 700, 600}));
    EXPECT_EQ(RestoredBounds({1700, 100, 3840, 2160}, work, two), (TRect{1600, 30, 1280, 994}));
}

// The least size applies before the fit: a window stored low at a height
// under its least size is fitted whole onto the screen at that size.
TEST(WindowGeometry, RestoredBoundsFitAtTheLeastSize)
{
    const TRect work{0, 0, 1600, 900};
    const std::vector<TRect> screens{{0, 0, 1600, 900}};
    const struct {
        const char* Case;
        TRect Stored;
        int LeastWidth, LeastHeight;
        TRect Expected;
    } cases[] = {
        {"low, under the least height", {472, 500, 656, 525}, 546, 543, {472, 357, 656, 543}},
        {"right, under the least width", {1100, 100, 500, 600}, 546, 489, {1054, 100, 546, 600}},
        {"at the least size already", {472, 357, 656, 543}, 546, 543, {472, 357, 656, 543}},
        {"none stored", {0, 0, 0, 0}, 546, 489, {472, 108, 656, 684}},
        {"least larger than the screen", {0, 0, 700, 600}, 1700, 1000, {0, 0, 1600, 900}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RestoredBounds(c.Stored, work, screens, c.LeastWidth, c.LeastHeight), c.Expected) << c.Case;
    // The defaults on a small screen grow to the least size, centred still.
    EXPECT_EQ(RestoredBounds({}, {0, 0, 800, 600}, {{0, 0, 800, 600}}, 546, 489), (TRect{127, 56, 546, 489}));
    // Fitted alone: no larger than its area and inside it.
    EXPECT_EQ(FittedBounds({1500, 800, 700, 600}, screens), (TRect{900, 300, 700, 600}));
    EXPECT_EQ(FittedBounds({3000, 0, 700, 600}, screens), (TRect{3000, 0, 700, 600}));
}

// What the end of the window stores never exceeds a screen: fitted into the
// screen holding most of the window, or held to the work area's size where
// the window lies on no screen (the next start then takes the defaults).
TEST(WindowGeometry, BoundsToStoreFitAScreen)
{
    const TRect work{0, 30, 1600, 870};
    const std::vector<TRect> two{{0, 30, 1600, 870}, {1600, 0, 1280, 1024}};
    const struct {
        const char* Case;
        TRect Window, Expected;
    } cases[] = {
        {"inside its screen", {100, 80, 700, 600}, {100, 80, 700, 600}},
        {"grown past the screen", {-300, 108, 2100, 5206}, {0, 30, 1600, 870}},
        {"taller than the screen", {472, 108, 656, 2206}, {472, 30, 656, 870}},
        {"mostly on the second screen", {1500, 100, 3000, 700}, {1600, 100, 1280, 700}},
        {"off every screen", {-9000, 100, 3000, 2000}, {-9000, 100, 1600, 870}},
    };
    for (const auto& c : cases) EXPECT_EQ(BoundsToStore(c.Window, work, two), c.Expected) << c.Case;
}

TEST(WindowGeometry, BoardAndLabelsCentredInTheirPanel)
{
    // 400 x 430 free below a 20 px caption: s = 400 - 12 - 23 = 365, the
    // 388 px block of labels and board centred both ways.
    EXPECT_EQ(BoardPanelBounds({1, 20, 400, 430}), (TRect{1 + 6 + 23, 20 + 21 + 23, 365, 365}));
    struct Case {
        const char* Name;
        TRect Area;
    };
    for (const Case& c : {Case{"wide", {2, 2, 1096, 500}}, Case{"tall", {0, 18, 300, 800}},
                          Case{"small", {1, 1, 300, 260}}, Case{"square", {0, 0, 500, 500}}}) {
        const TRect r = BoardPanelBounds(c.Area);
        EXPECT_EQ(r.Width, r.Height) << c.Name;
        const int left = r.Left - CoordinateBand - c.Area.Left, top = r.Top - CoordinateBand - c.Area.Top;
        const int right = c.Area.Left + c.Area.Width - (r.Left + r.Width);
        const int bottom = c.Area.Top + c.Area.Height - (r.Top + r.Height);
        // Labels and board stay inside with the margin, evenly on both sides.
        EXPECT_GE(std::min({left, top, right, bottom}), BoardMargin) << c.Name;
        EXPECT_LE(std::abs(left - right), 1) << c.Name;
        EXPECT_LE(std::abs(top - bottom), 1) << c.Name;
        EXPECT_EQ(std::min(left + right, top + bottom), 2 * BoardMargin) << c.Name;
    }
    EXPECT_EQ(BoardPanelBounds({0, 0, 0, 0}).Width, 0);
}

// The least area for a board of given cells gives a board of exactly that
// size, one pixel less a smaller one.
TEST(WindowGeometry, LeastAreaForABoardOfGivenCells)
{
    for (const auto& [n, cell] : {std::pair{8, 34}, std::pair{10, 34}, std::pair{10, 20}}) {
        const int side = BoardAreaSide(n, cell);
        EXPECT_EQ(BoardPanelBounds({0, 0, side, side + 40}).Width, n * cell) << n << " x " << cell;
        EXPECT_LT(BoardPanelBounds({0, 0, side - 1, side}).Width, n * cell) << n << " x " << cell;
    }
}

TEST(WindowGeometry, CoordinateLabelsAroundTheBoard)
{
    const TRect p{40, 50, 400, 400};
    const auto eight = CoordinateLabelBounds(8, p);
    ASSERT_EQ(eight.size(), 16u);
    EXPECT_EQ(eight[0].Caption, "a");
    EXPECT_EQ(eight[0].Bounds, (TRect{41, 27, 48, 22}));
    EXPECT_EQ(eight[7].Caption, "h");
    EXPECT_EQ(eight[7].Bounds.Left, 7 * 50 + 41);
    EXPECT_EQ(eight[8].Caption, "1");
    EXPECT_EQ(eight[8].Bounds, (TRect{17, 51, 22, 48}));
    EXPECT_EQ(eight[15].Caption, "8");
    const auto ten = CoordinateLabelBounds(10, p);
    ASSERT_EQ(ten.size(), 20u);
    EXPECT_EQ(ten[9].Caption, "j");
    EXPECT_EQ(ten[19].Caption, "10");
    EXPECT_LE(static_cast<int>(ten.size()), CoordinateLabelCount);
}

namespace {

std::string SquareText(int square)
{
    return std::string(1, static_cast<char>('a' + square % 10 - 1)) + std::to_string(square / 10);
}

TMoveListCells Cells(const std::vector<TGameMove>& moves)
{
    return MoveListCells(
        static_cast<int>(moves.size()), [&](int i) -> const TGameMove& { return moves[i - 1]; }, SquareText);
}

} // namespace

TEST(MoveListText, BlackAndWhiteShareARow)
{
    const auto c = Cells({{Black, 56}, {White, 64}, {Black, 53}});
    ASSERT_EQ(c.Rows.size(), 2u);
    EXPECT_EQ(c.Rows[0][0], "     01. f5");
    EXPECT_EQ(c.Rows[0][1], "     02. d6");
    EXPECT_EQ(c.Rows[1][0], "     03. c5");
    EXPECT_EQ(c.Rows[1][1], "");
    EXPECT_EQ(c.SelectedRow, 1);
    EXPECT_EQ(c.SelectedColumn, 0);
}

TEST(MoveListText, GameStartingWithWhiteAndAPass)
{
    // A set-up position with white to move: row 0 leaves black's cell empty.
    const auto c = Cells({{White, 56}, {Black, 64}, {White, 53}, {Black, 43}, {White, PassMove}, {Black, 34}});
    ASSERT_EQ(c.Rows.size(), 4u);
    EXPECT_EQ(c.Rows[0][0], "");
    EXPECT_EQ(c.Rows[0][1], "     01. f5");
    EXPECT_EQ(c.Rows[1][0], "     02. d6");
    EXPECT_EQ(c.Rows[1][1], "     03. c5");
    EXPECT_EQ(c.Rows[2][1], "     05. pass");
    EXPECT_EQ(c.Rows[3][0], "     06. d3");
    EXPECT_EQ(c.SelectedRow, 3);
    EXPECT_TRUE(Cells({}).Rows.empty());
}

// An entry keeps its five blanks where it fits; a wider one loses as few
// blanks as it must, and never a character of its own.
TEST(MoveListText, EntryFitsItsRoomByDroppingLeadingBlanksOnly)
{
    const auto width = [](const std::string& t) { return static_cast<int>(t.size()) * 7; }; // 7 pixels a character
    const struct {
        const char* text;
        int room;
        const char* shown;
    } cases[] = {
        {"     05. pass", 13 * 7, "     05. pass"},
        {"     105. pass", 14 * 7, "     105. pass"},
        {"     105. pass", 12 * 7, "   105. pass"},
        {"     105. pass", 12 * 7 + 6, "   105. pass"},
        {"     105. pass", 9 * 7, "105. pass"},
        {"     105. pass", 5 * 7, "105. pass"}, // too narrow even so: the view cuts it, not this
        {"", 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FittedEntryText(c.text, c.room, width), c.shown) << c.text << " in " << c.room;
}
