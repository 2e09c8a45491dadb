#include "BoardGeometry.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "BoardTypes.h"

namespace kelvaris {

namespace {

// The drawing rule rounds half to even, as the default floating-point mode does.
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// floor(p * n / size) + 1 on integers, so no cell border moves by rounding.
int CellAlong(int p, int size, int n) { return static_cast<int>((int64_t(p) * n) / size) + 1; }

// The first pixel p with CellAlong(p) == i: ceil((i - 1) * size / n).
int FirstPixel(int i, int size, int n) { return static_cast<int>((int64_t(i - 1) * size + n - 1) / n); }

} // namespace

TBoardGeometry::TBoardGeometry(int width, int height, int n) : Width(width), Height(height), N(n) {}

bool TBoardGeometry::PixelToCell(int x, int y, int& col, int& row) const
{
    // A board with no side takes no pixel; the check also keeps CellAlong from dividing by zero.
    if (N <= 0 || x < 0 || y < 0 || x >= Width || y >= Height) return false;
    // Width 400 and N 8: x 399 gives 399 * 8 / 400 = 7, column 8; x 50 gives 1, column 2, and
    // FirstPixel(2) is (400 + 7) / 8 = 50, so both agree.
    col = CellAlong(x, Width, N);
    row = CellAlong(y, Height, N);
    return true;
}

int TBoardGeometry::CentreX(int col) const
{
    const double c = CellWidth();
    // Width 40 and N 8: c = 5, so column 1 gives 2.5, rounded to 2, and column 2 gives 7.5,
    // rounded to 8.
    return RoundEven((col - 1) * c + c / 2);
}

int TBoardGeometry::CentreY(int row) const
{
    const double c = CellHeight();
    return RoundEven((row - 1) * c + c / 2);
}

int TBoardGeometry::CellLeft(int col) const { return FirstPixel(col, Width, N); }
int TBoardGeometry::CellTop(int row) const { return FirstPixel(row, Height, N); }

bool IsCutCell(int boardType, int col, int row)
{
    if (boardType != BoardTypeOctagon) return false;
    // The octagon is numbered on the framed side-10 board, 12 cells to a row.
    const int cell = CellOf(col, row, 10);
    for (int s : OctagonCutSquares)
        if (s == cell) return true;
    return false;
}

bool IsPlayableCell(int boardType, int col, int row)
{
    // Any other board type stands for its own side length.
    const int n = boardType == BoardTypeOctagon ? 10 : boardType;
    return col >= 1 && col <= n && row >= 1 && row <= n && !IsCutCell(boardType, col, row);
}

std::string ScoreText(int32_t millionths)
{
    // Rounds the magnitude to hundredths, half up: -1,235,000 gives 124, shown as "-1.24". -4,999
    // gives 0, and since the minus needs hundredths above zero, it shows as "0.00".
    const int64_t hundredths = (std::llabs(int64_t(millionths)) + 5000) / 10000;
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", millionths < 0 && hundredths > 0 ? "-" : "",
                  static_cast<long long>(hundredths / 100), static_cast<long long>(hundredths % 100));
    return text;
}

std::string DepthText(int32_t depth) { return std::to_string(depth); }

int AnalysisTextLeft(int col, double c, int w) { return RoundEven((col - 1) * c + (c - w) / 2); }
// The score sits above centre and the depth below it, each by 1.1 / 3 of the spare height. With c
// = 50 and h = 14 in row 1, the centred top is 18, the score top 4.8, rounded to 5, and the depth
// top 31.2, rounded to 31.
int AnalysisScoreTop(int row, double c, int h) { return RoundEven((row - 1) * c + (c - h) / 2 - (c - h) * 1.1 / 3); }
int AnalysisDepthTop(int row, double c, int h) { return RoundEven((row - 1) * c + (c - h) / 2 + (c - h) * 1.1 / 3); }

} // namespace kelvaris
