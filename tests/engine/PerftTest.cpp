/*
 * Checks, for each board kind, how many leaves the move tree from the start position has at each
 * depth, against fixed tables, and that counting leaves the engine's board and hash index
 * unchanged. A second test builds the same start positions on a plain grid with its own copy-make
 * generator and compares counts at depths 1 to 7. In both counts a pass uses up one ply, and a
 * position where neither side can move is one leaf.
 */
#include <gtest/gtest.h>

#include "Perft.h"
#include "PlainEngine.h"

using namespace kelvaris;

struct PerftCase {
    int kind;
    int depth;
    uint64_t leaves;
};

class PerftTest : public ::testing::TestWithParam<PerftCase> {};

TEST_P(PerftTest, CountsFromStart)
{
    const PerftCase c = GetParam();
    TPlainEngine e(c.kind);
    e.NewGamePosition();
    const TBoard before = e.Board;
    const uint32_t index = e.HashIndex;
    EXPECT_EQ(Perft(e, c.depth), c.leaves);
    // Perft must undo every move it makes; a leftover disc or hash change shows up here.
    EXPECT_EQ(e.Board, before);
    EXPECT_EQ(e.HashIndex, index);
}

// 8x8 values are the published ones; 10x10 and octagon depths 7-8 were
// computed independently and agree with this generator.
INSTANTIATE_TEST_SUITE_P(
    Boards, PerftTest,
    ::testing::Values(PerftCase{8, 1, 4}, PerftCase{8, 2, 12}, PerftCase{8, 3, 56}, PerftCase{8, 4, 244},
                      PerftCase{8, 5, 1396}, PerftCase{8, 6, 8200}, PerftCase{8, 7, 55092}, PerftCase{8, 8, 390216},
                      PerftCase{8, 9, 3005288}, PerftCase{10, 6, 8200}, PerftCase{10, 7, 55180},
                      PerftCase{10, 8, 392268}, PerftCase{88, 6, 8200}, PerftCase{88, 7, 55136},
                      PerftCase{88, 8, 391920}),
    [](const auto& info) {
        return "Kind" + std::to_string(info.param.kind) + "Depth" + std::to_string(info.param.depth);
    });

namespace {

// An independent copy-make generator on a plain grid, sharing no code with
// the engine, to confirm the counts of the larger boards.
struct Grid {
    int n;
    int cell[12][12]; // 0 empty, 1 black, -1 white, 2 off the board
};

// Returns whether placing a disc for `side` at (r, c) flips anything; with `apply` it also flips
// the runs and places the disc, otherwise the grid is left untouched.
bool Flip(Grid& g, int r, int c, int side, bool apply)
{
    static const int dr[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    static const int dc[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    bool any = false;
    for (int k = 0; k < 8; ++k) {
        int rr = r + dr[k], cc = c + dc[k], run = 0;
        while (rr >= 0 && rr < g.n && cc >= 0 && cc < g.n && g.cell[rr][cc] == -side) rr += dr[k], cc += dc[k], ++run;
        if (run == 0 || rr < 0 || rr >= g.n || cc < 0 || cc >= g.n || g.cell[rr][cc] != side) continue;
        any = true;
        if (apply)
            for (int i = 1; i <= run; ++i) g.cell[r + i * dr[k]][c + i * dc[k]] = side;
    }
    if (any && apply) g.cell[r][c] = side;
    return any;
}

// Each child works on its own copy, so nothing is undone; `passed` records that the previous ply
// was a pass.
uint64_t RefPerft(const Grid& g, int side, int depth, bool passed)
{
    if (depth == 0) return 1;
    uint64_t total = 0;
    bool moved = false;
    for (int r = 0; r < g.n; ++r)
        for (int c = 0; c < g.n; ++c) {
            if (g.cell[r][c] != 0) continue;
            Grid h = g;
            if (!Flip(h, r, c, side, true)) continue;
            moved = true;
            total += RefPerft(h, -side, depth - 1, false);
        }
    if (moved) return total;
    // Two passes in a row end the game, which counts as one leaf even with depth left.
    if (passed) return 1;
    return RefPerft(g, -side, depth - 1, true);
}

Grid StartGrid(int n, bool octagon)
{
    Grid g{n, {}};
    if (octagon) {
        // three squares cut at each corner
        const int cut[3][2] = {{0, 0}, {0, 1}, {1, 0}};
        for (auto& p : cut) {
            g.cell[p[0]][p[1]] = 2;
            g.cell[p[0]][n - 1 - p[1]] = 2;
            g.cell[n - 1 - p[0]][p[1]] = 2;
            g.cell[n - 1 - p[0]][n - 1 - p[1]] = 2;
        }
    }
    // For n = 10, m = 5: white on (4,4) and (5,5), black on (4,5) and (5,4).
    int m = n / 2;
    g.cell[m - 1][m - 1] = g.cell[m][m] = -1;
    g.cell[m - 1][m] = g.cell[m][m - 1] = 1;
    return g;
}

} // namespace

TEST(PerftReference, LargerBoardsAgreeWithIndependentGenerator)
{
    for (int kind : {10, 88}) {
        // Black, value 1, moves first in the reference count.
        Grid g = StartGrid(10, kind == 88);
        TPlainEngine e(kind);
        e.NewGamePosition();
        for (int depth = 1; depth <= 7; ++depth)
            EXPECT_EQ(Perft(e, depth), RefPerft(g, 1, depth, false)) << "kind " << kind << " depth " << depth;
    }
}
