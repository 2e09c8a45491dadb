// Where the cells of an N x N board lie in a picture or view of any size,
// which cells of a board kind take a disc, and the analysis texts drawn on
// the cells.
#pragma once

#include <cstdint>
#include <string>

namespace kelvaris {

class TBoardGeometry {
public:
    TBoardGeometry() = default;
    // width x height pixels showing an n x n board (n = 8 or 10).
    TBoardGeometry(int width, int height, int n);

    // Column and row (1..N) of the cell holding pixel (x, y): every pixel of
    // a cell maps to that cell, floor(position / cell size) + 1 per axis.
    // False, leaving col and row alone, for a pixel outside the board.
    bool PixelToCell(int x, int y, int& col, int& row) const;

    // The pixel at a cell's centre: Round((i - 1) * c + c / 2), half to even.
    int CentreX(int col) const;
    int CentreY(int row) const;
    // The first pixel of a cell along each axis (the cell's last is the next
    // cell's first minus one; CellLeft(N + 1) is the width).
    int CellLeft(int col) const;
    int CellTop(int row) const;

    double CellWidth() const { return N > 0 ? double(Width) / N : 0.0; }
    double CellHeight() const { return N > 0 ? double(Height) / N : 0.0; }

    int Width = 0;
    int Height = 0;
    int N = 8;
};

// Cell number of column col and row row on the framed board of side n.
inline int CellOf(int col, int row, int n) { return row * (n + 2) + col; }

// True for the twelve cells cut from the octagon's corners (board type 88).
bool IsCutCell(int boardType, int col, int row);
// A cell that can hold a disc: inside the frame and not cut away.
bool IsPlayableCell(int boardType, int col, int row);

// The analysis texts: the score in discs with two decimals (rounded half
// away from zero, never "-0.00") and the depth in decimal.
std::string ScoreText(int32_t millionths);
std::string DepthText(int32_t depth);

// Top-left corner of a text w x h pixels drawn in cell (col, row) of size
// c: centred across, the score above the middle and the depth below it.
int AnalysisTextLeft(int col, double c, int w);
int AnalysisScoreTop(int row, double c, int h);
int AnalysisDepthTop(int row, double c, int h);

} // namespace kelvaris
