// Pixel-to-cell mapping of views of any size, the octagon's cut cells and
// the analysis texts.
#include <gtest/gtest.h>

#include <string>

#include "BoardGeometry.h"
#include "BoardTypes.h"

using namespace kelvaris;

// Cells are W/N and H/N pixels wide and tall, kept as fractions: at 12.5 pixels, pixel 12 is below
// 12.5 and falls in column 1, while 25 reaches 2 × 12.5 and starts column 3; columns and rows come
// back 1-based.
TEST(BoardGeometry, PixelsMapToTheirCellsOnViewsThatDoNotDivideByN)
{
    // A view of W × H pixels split into N cells a side, the pixel (X, Y) asked about, and the
    // expected answer; Col and Row matter only when Inside is true.
    const struct {
        int W, H, N, X, Y;
        bool Inside;
        int Col, Row;
    } cases[] = {
        // outer edges
        {100, 100, 8, 0, 0, true, 1, 1},
        {100, 100, 8, 99, 99, true, 8, 8},
        {100, 100, 8, 100, 50, false, 0, 0},
        {100, 100, 8, 50, 100, false, 0, 0},
        {100, 100, 8, -1, 50, false, 0, 0},
        {100, 100, 8, 50, -1, false, 0, 0},
        // cell 12.5 pixels: 12 is the last pixel of column 1, 13 the first of 2, 25 the first of 3
        {100, 100, 8, 12, 12, true, 1, 1},
        {100, 100, 8, 13, 13, true, 2, 2},
        {100, 100, 8, 24, 37, true, 2, 3},
        {100, 100, 8, 25, 38, true, 3, 4},
        // cell 36.9 pixels
        {369, 369, 10, 36, 36, true, 1, 1},
        {369, 369, 10, 37, 37, true, 2, 2},
        {369, 369, 10, 73, 74, true, 2, 3},
        {369, 369, 10, 368, 368, true, 10, 10},
        {369, 369, 10, 369, 0, false, 0, 0},
        // taller than wide: rows follow the height
        {100, 203, 8, 5, 202, true, 1, 8},
        {100, 203, 8, 5, 25, true, 1, 1},
        {100, 203, 8, 5, 26, true, 1, 2},
        {100, 203, 8, 5, 203, false, 0, 0},
        // smaller than the board
        {7, 7, 8, 0, 6, true, 1, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H) + "/" + std::to_string(c.N) + " at (" +
                     std::to_string(c.X) + ", " + std::to_string(c.Y) + ")");
        const TBoardGeometry g(c.W, c.H, c.N);
        int col = 0, row = 0;
        // An ASSERT inside the loop ends the whole test at the first wrong answer, so later cases
        // are not checked until it is mended.
        ASSERT_EQ(g.PixelToCell(c.X, c.Y, col, row), c.Inside);
        if (c.Inside) {
            EXPECT_EQ(col, c.Col);
            EXPECT_EQ(row, c.Row);
        } else {
            // A pixel off the view must zero both outputs rather than leave earlier values in
            // them.
            EXPECT_EQ(col, 0);
            EXPECT_EQ(row, 0);
        }
    }
}

// Every pixel lands in the cell whose span holds it, every cell gets pixels,
// and each cell's centre lies in the cell itself.
TEST(BoardGeometry, CellsTileTheViewAndHoldTheirCentres)
{
    // Most of these sizes do not divide by 8 or 10, and 80 over 10 leaves only 8 pixels a cell, so
    // rounding at the boundaries is exercised.
    for (int n : {8, 10})
        for (int size : {80, 99, 100, 369, 401, 768, 1000, 1001}) {
            SCOPED_TRACE(std::to_string(size) + "/" + std::to_string(n));
            const TBoardGeometry g(size, size, n);
            EXPECT_EQ(g.CellLeft(1), 0);
            // CellLeft(n + 1) is the edge past the last cell, so together with CellLeft(1) the
            // cells span exactly the view.
            EXPECT_EQ(g.CellLeft(n + 1), size);
            for (int c = 1; c <= n; ++c) {
                // Strictly rising edges mean no cell is zero pixels wide.
                EXPECT_LT(g.CellLeft(c), g.CellLeft(c + 1));
                EXPECT_GE(g.CentreX(c), g.CellLeft(c));
                EXPECT_LT(g.CentreX(c), g.CellLeft(c + 1));
            }
            for (int x = 0; x < size; ++x) {
                int col = 0, row = 0;
                // Walking the anti-diagonal, (x, size - 1 - x), lets one loop reach every column
                // and every row at once.
                ASSERT_TRUE(g.PixelToCell(x, size - 1 - x, col, row));
                ASSERT_GE(x, g.CellLeft(col));
                ASSERT_LT(x, g.CellLeft(col + 1));
                ASSERT_GE(size - 1 - x, g.CellTop(row));
                ASSERT_LT(size - 1 - x, g.CellTop(row + 1));
            }
        }
}

// A centre is (c - 1) × cell + cell / 2, rounded to the nearest pixel: at 768/8 the cell is 96, so
// row 8 centres at 7 × 96 + 48 = 720.
TEST(BoardGeometry, CentresFollowTheDrawingRule)
{
    // cell 12.5: centres at 6.25 -> 6, 18.75 -> 19; cell 96: 48, 144.
    const TBoardGeometry a(100, 100, 8), b(768, 768, 8), c(369, 369, 10);
    EXPECT_EQ(a.CentreX(1), 6);
    EXPECT_EQ(a.CentreX(2), 19);
    EXPECT_EQ(b.CentreX(1), 48);
    EXPECT_EQ(b.CentreY(8), 720);
    EXPECT_EQ(c.CentreX(10), 351); // 9 * 36.9 + 18.45 = 350.55
}

// The octagon cuts three cells at each corner of the 10 × 10 grid, 12 in all; the plain boards cut
// none.
TEST(BoardGeometry, OnlyTheOctagonHasCutCells)
{
    int cut = 0;
    for (int row = 1; row <= 10; ++row)
        for (int col = 1; col <= 10; ++col) {
            const bool isCut = IsCutCell(BoardTypeOctagon, col, row);
            cut += isCut;
            EXPECT_EQ(IsPlayableCell(BoardTypeOctagon, col, row), !isCut);
            EXPECT_FALSE(IsCutCell(BoardType10x10, col, row));
            EXPECT_TRUE(IsPlayableCell(BoardType10x10, col, row));
        }
    EXPECT_EQ(cut, 12);
    for (auto [col, row] : {std::pair{1, 1}, {2, 1}, {1, 2}, {10, 1}, {9, 1}, {10, 2}, {1, 10}, {10, 10}, {10, 9}})
        EXPECT_TRUE(IsCutCell(BoardTypeOctagon, col, row)) << col << "," << row;
    for (auto [col, row] : {std::pair{3, 1}, {2, 2}, {1, 3}, {8, 1}})
        EXPECT_FALSE(IsCutCell(BoardTypeOctagon, col, row)) << col << "," << row;
    // Columns 0 and 9 lie off an 8 × 8 board, so they are not playable.
    EXPECT_FALSE(IsPlayableCell(BoardType8x8, 0, 4));
    EXPECT_FALSE(IsPlayableCell(BoardType8x8, 9, 4));
    EXPECT_TRUE(IsPlayableCell(BoardType8x8, 8, 8));
}

// Millionths of a disc are rounded half away from zero to two decimals: 5000 is 0.005 and gives
// "0.01", -2005000 gives "-2.01", and -4999 gives "0.00" with no minus sign.
TEST(AnalysisText, ScoresInDiscsWithTwoDecimals)
{
    const struct {
        int32_t Millionths;
        const char* Text;
    } cases[] = {
        {1234567, "1.23"}, {0, "0.00"},         {-1234567, "-1.23"}, {5000, "0.01"},          {4999, "0.00"},
        {-4999, "0.00"},   {-2005000, "-2.01"}, {64000000, "64.00"}, {-100000000, "-100.00"}, {999999, "1.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(ScoreText(c.Millionths), c.Text) << c.Millionths;
    EXPECT_EQ(DepthText(12), "12");
}

// With a 96-pixel cell, a 14-pixel text and a 30-pixel text width, the score must end at or above
// the cell's middle (48 in cell 1) and the depth start at or below it, both staying inside the
// cell.
TEST(AnalysisText, ScoreAboveTheMiddleDepthBelowBothCentred)
{
    const double c = 96;
    const int h = 14, w = 30;
    for (int i = 1; i <= 8; ++i) {
        const int middle = static_cast<int>((i - 1) * c + c / 2);
        EXPECT_LT(AnalysisScoreTop(i, c, h) + h, middle + 1);
        EXPECT_GT(AnalysisDepthTop(i, c, h), middle - 1);
        EXPECT_GE(AnalysisScoreTop(i, c, h), static_cast<int>((i - 1) * c));
        EXPECT_LE(AnalysisDepthTop(i, c, h) + h, static_cast<int>(i * c));
        // 33 is (96 - 30) / 2, so the text sits centred across the cell.
        EXPECT_EQ(AnalysisTextLeft(i, c, w), static_cast<int>((i - 1) * c + 33));
    }
}
