// The board view on the shipped skins: what it draws, where clicks go, the
// flip animation and the analysis overlay.
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "BoardTestKit.h"
#include "ColourContrast.h"
#include "GameKinds.h"
#include "OthelloEngine.h"

using namespace kelvaris;
using namespace kelvaris::test;

namespace {

class BoardView : public ::testing::Test {
protected:
    void SetUp() override { Md = std::make_unique<TMainData>(); }
    TDataDir Data;
    std::unique_ptr<TMainData> Md;
};

QString Hex(QRgb c) { return QString::number(c, 16); }

// The board under a mark of the given colour centred at c: the contrast of
// the mark with the mean brightness of the pixels it covers.
double MarkContrast(const QImage& board, QPoint c, QRgb mark)
{
    double sum = 0;
    int n = 0;
    for (int d = 3; d <= 4; ++d)
        for (int i = -d; i < d; ++i)
            for (QPoint p : {c + QPoint(i, -d), c + QPoint(i, d - 1), c + QPoint(-d, i), c + QPoint(d - 1, i)}) {
                sum += Luminance(board.pixel(p));
                ++n;
            }
    return Contrast(Luminance(mark), sum / n);
}

// The least contrast of a mark with the board under it: that of large text
// and of graphics in the accessibility guidelines.
constexpr double MinimumMarkContrast = 3.0;

// Pixel probes after drawing: stones at centres, the board where no disc
// stands, opaque marks around legal moves and the last move, a board under
// every cell that lets a legal-move mark stand out, nothing on the
// octagon's cut corners.
void ExpectDrawnPosition(const TBoardForm& view, const TGameInfo& game, int boardType)
{
    const QImage& image = view.Bitmap();
    const QImage& back = view.Background;
    ASSERT_EQ(image.size(), back.size());
    std::set<int> legal;
    {
        TMoveList list;
        game.Engine->GenerateMovesHashed(list);
        for (const TMoveRecord* m = list.First(); m; m = m->Next) legal.insert(m->Square);
    }
    const int n = view.BoardSize;
    for (int row = 1; row <= n; ++row)
        for (int col = 1; col <= n; ++col) {
            SCOPED_TRACE(Cell(col, row));
            const int sq = CellOf(col, row, n);
            const QPoint c = BitmapCentre(view, col, row);
            const int8_t v = game.Squares[sq];
            if (IsCutCell(boardType, col, row)) {
                const TBoardGeometry g(back.width(), back.height(), n);
                for (int y = g.CellTop(row); y < g.CellTop(row + 1); ++y)
                    for (int x = g.CellLeft(col); x < g.CellLeft(col + 1); ++x)
                        ASSERT_EQ(image.pixel(x, y), back.pixel(x, y)) << x << "," << y;
                continue;
            }
            if (v == Black || v == White) {
                const QImage& stone = v == Black ? view.BlackStoneScaled : view.WhiteStoneScaled;
                const int left = static_cast<int>(std::nearbyint(c.x() - stone.width() / 2.0));
                const int top = static_cast<int>(std::nearbyint(c.y() - stone.height() / 2.0));
                const QRgb s = stone.pixel(c.x() - left, c.y() - top);
                ASSERT_EQ(qAlpha(s), 255);
                EXPECT_EQ(Hex(image.pixel(c)), Hex(s));
            } else {
                EXPECT_EQ(Hex(image.pixel(c)), Hex(back.pixel(c)));
            }
            QRgb mark = 0;
            if (legal.count(sq)) mark = TBoardForm::LegalMoveColour;
            if (sq == game.LastMove) mark = TBoardForm::LastMoveColour;
            // A legal-move mark lies on the bare board of whatever cell: it
            // must stand out of it on each.
            EXPECT_GE(MarkContrast(back, c, TBoardForm::LegalMoveColour), MinimumMarkContrast);
            for (QPoint d : {QPoint(-3, 0), QPoint(2, 0), QPoint(0, -3), QPoint(0, 2), QPoint(-4, -4), QPoint(3, 3),
                             QPoint(-4, 3), QPoint(3, -4)}) {
                const QPoint p = c + d;
                if (mark) {
                    EXPECT_EQ(Hex(image.pixel(p)), Hex(mark)) << d.x() << "," << d.y();
                } else {
                    EXPECT_NE(image.pixel(p), TBoardForm::LegalMoveColour);
                    EXPECT_NE(image.pixel(p), TBoardForm::LastMoveColour);
                }
            }
        }
}

} // namespace

TEST_F(BoardView, EveryShippedSkinAndBoardKindDrawsStonesAndMarks)
{
    const auto skins = SkinIds(*Md);
    ASSERT_FALSE(skins.empty());
    for (int skin : skins)
        for (int kind : {BoardType8x8, BoardType10x10, BoardTypeOctagon}) {
            SCOPED_TRACE("skin " + std::to_string(skin) + " board " + std::to_string(kind));
            TPlainGame play(kind);
            const int n = kind == BoardType8x8 ? 8 : 10;
            // A few moves so that both colours, a last move and legal moves show.
            for (int i = 0; i < 3; ++i) {
                TMoveList list;
                play.Engine->GenerateMovesHashed(list);
                play.Game.MakeMove(list.First()->Square);
            }
            // Discs on every corner cell the board kind has, to see the cut ones stay bare.
            for (int cell : {CellOf(1, 1, n), CellOf(n, n, n), CellOf(1, 3, n), CellOf(2, 1, n)})
                if (play.Game.Squares[cell] != Outside) play.Game.Squares[cell] = White;
            TBoardForm view;
            view.SetGame(&play.Game);
            view.LoadSkin(kind, skin);
            view.ResizeBoard(401, 401, true);
            view.DrawBoard(true);
            EXPECT_TRUE(view.Drawn);
            ExpectDrawnPosition(view, play.Game, kind);
        }
}

namespace {

// A shown view of size x size of skin 1 (the default) on play's game.
struct TShownView {
    TShownView(TGameInfo& game, int boardType, int size, int skin = 1)
    {
        View.SetGame(&game);
        View.LoadSkin(boardType, skin);
        View.ResizeBoard(size, size, true);
        View.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&View));
        View.OnMove = [this](QObject* sender, int move) {
            EXPECT_EQ(sender, &View);
            Moves.push_back(move);
        };
        View.DrawBoard(true);
    }
    TBoardForm View;
    std::vector<int> Moves;
};

// Black to move with white discs b2..e2 and black on a2, so f2 flips four;
// then white's e6 flips f6 and g6 towards h6.
TBoard LineBoard(int boardType)
{
    TBoard b = EmptyBoard(boardType);
    const int n = BoardSizeOf(boardType);
    b[CellOf(1, 2, n)] = Black;
    for (int col = 2; col <= 5; ++col) b[CellOf(col, 2, n)] = White;
    b[CellOf(6, 6, n)] = Black;
    b[CellOf(7, 6, n)] = Black;
    b[CellOf(8, 6, n)] = White;
    return b;
}

} // namespace

TEST_F(BoardView, ClicksOnLegalSquaresRaiseTheMoveAndNothingElseDoes)
{
    for (int kind : {BoardType8x8, BoardTypeOctagon}) {
        SCOPED_TRACE(kind);
        TPlainGame play(kind);
        const int n = BoardSizeOf(kind);
        // 401 does not divide by 8 or 10, so cell borders fall unevenly.
        TShownView v(play.Game, kind, 401);
        const TBoardGeometry g(401, 401, n);
        const int m = n / 2;
        const int legal = CellOf(m, m - 1, n); // d3 on 8x8: black's first move
        ASSERT_TRUE(play.Game.IsLegalMove(legal));
        // The first and last pixel of the cell and its centre all play it.
        for (QPoint p : {QPoint(g.CellLeft(m), g.CellTop(m - 1)), QPoint(g.CellLeft(m + 1) - 1, g.CellTop(m) - 1),
                         ViewCentre(v.View, m, m - 1)}) {
            QTest::mouseClick(&v.View, Qt::LeftButton, {}, p);
            ASSERT_EQ(v.Moves.size(), 1u) << p.x() << "," << p.y();
            EXPECT_EQ(v.Moves.back(), legal);
            v.Moves.clear();
        }
        // An illegal empty square, a disc, the right button: nothing.
        QTest::mouseClick(&v.View, Qt::LeftButton, {}, ViewCentre(v.View, 1, 1));
        QTest::mouseClick(&v.View, Qt::LeftButton, {}, ViewCentre(v.View, m, m));
        QTest::mouseClick(&v.View, Qt::RightButton, {}, ViewCentre(v.View, m, m - 1));
        QTest::mouseClick(&v.View, Qt::MiddleButton, {}, ViewCentre(v.View, m, m - 1));
        EXPECT_TRUE(v.Moves.empty());
        // Nothing while unbound.
        v.View.SetGame(nullptr);
        QTest::mouseClick(&v.View, Qt::LeftButton, {}, ViewCentre(v.View, m, m - 1));
        EXPECT_TRUE(v.Moves.empty());
    }
}

TEST_F(BoardView, AnyLeftClickIsAPassWhenTheSideMustPass)
{
    TPlainGame play(BoardType8x8);
    TBoard b = EmptyBoard(BoardType8x8);
    b[CellOf(4, 4, 8)] = White;
    b[CellOf(5, 4, 8)] = White;
    play.Game.SetupPosition(b, Black); // black has no disc to flip with
    ASSERT_TRUE(play.Game.MustPass());
    TShownView v(play.Game, BoardType8x8, 400);
    for (QPoint p : {QPoint(0, 0), ViewCentre(v.View, 4, 4), ViewCentre(v.View, 8, 8), QPoint(399, 399)})
        QTest::mouseClick(&v.View, Qt::LeftButton, {}, p);
    EXPECT_EQ(v.Moves, (std::vector<int>{PassMove, PassMove, PassMove, PassMove}));
    QTest::mouseClick(&v.View, Qt::RightButton, {}, ViewCentre(v.View, 1, 1));
    EXPECT_EQ(v.Moves.size(), 4u);
}

TEST_F(BoardView, HandCursorOnlyOverSquaresThatTakeAClick)
{
    TPlainGame play(BoardType8x8);
    TShownView v(play.Game, BoardType8x8, 400);
    auto shapeAt = [&](int col, int row) {
        QTest::mouseMove(&v.View, ViewCentre(v.View, col, row));
        return v.View.cursor().shape();
    };
    EXPECT_EQ(shapeAt(4, 3), Qt::PointingHandCursor);
    EXPECT_EQ(shapeAt(1, 1), Qt::ArrowCursor);
    EXPECT_EQ(shapeAt(4, 4), Qt::ArrowCursor);
    EXPECT_EQ(shapeAt(3, 4), Qt::PointingHandCursor);
    v.View.SetupMode = true;
    EXPECT_EQ(shapeAt(1, 1), Qt::PointingHandCursor);
    EXPECT_EQ(shapeAt(4, 4), Qt::PointingHandCursor);
}

TEST_F(BoardView, AnimationRunsFPlusNMinusOneTicksAndShowsThePlacedDiscAsLastMove)
{
    for (int kind : {BoardType8x8, BoardType10x10}) {
        SCOPED_TRACE(kind);
        const int n = BoardSizeOf(kind);
        TPlainGame play(kind);
        play.Game.SetupPosition(LineBoard(kind), Black);
        TShownView v(play.Game, kind, 400);
        TBoardForm& view = v.View;
        const int f = view.FrameCount();
        ASSERT_GE(f, 2);
        const struct {
            int Square, Flips;
        } moves[] = {{CellOf(6, 2, n), 4}, {CellOf(5, 6, n), 2}};
        for (const auto& m : moves) {
            SCOPED_TRACE(m.Square);
            view.StartFlipAnimation(m.Square);
            ASSERT_TRUE(view.Animating);
            EXPECT_TRUE(view.PlayTimer->isActive());
            EXPECT_EQ(view.PlayTimer->interval(), 20);
            // Clicks do nothing meanwhile.
            QTest::mouseClick(&view, Qt::LeftButton, {}, ViewCentre(view, 4, 3));
            EXPECT_TRUE(v.Moves.empty());
            int ticks = 0;
            while (view.Animating && ticks < 100) {
                view.PlayTimerTimer();
                ++ticks;
                if (ticks == 1) {
                    // The placed disc with its last-move mark, before the move is played.
                    int col, row;
                    play.Game.SquareToXY(m.Square, col, row);
                    const QPoint c = BitmapCentre(view, col, row);
                    EXPECT_EQ(Hex(view.Bitmap().pixel(c + QPoint(-4, 0))), Hex(TBoardForm::LastMoveColour));
                    EXPECT_EQ(Hex(view.Bitmap().pixel(c + QPoint(2, 2))), Hex(TBoardForm::LastMoveColour));
                    EXPECT_EQ(play.Game.Squares[m.Square], Empty);
                }
            }
            EXPECT_EQ(ticks, f + m.Flips - 1);
            EXPECT_FALSE(view.PlayTimer->isActive());
            play.Game.MakeMove(m.Square);
        }
    }
}

TEST_F(BoardView, StartedAnimationsEndAndDisabledOnesNeverStart)
{
    TPlainGame play(BoardType8x8);
    TShownView v(play.Game, BoardType8x8, 400);
    TBoardForm& view = v.View;
    const int d3 = CellOf(4, 3, 8);

    // Driven by its own timer, DrawBoard waits for the end.
    view.StartFlipAnimation(d3);
    ASSERT_TRUE(view.Animating);
    view.DrawBoard(true);
    EXPECT_FALSE(view.Animating);

    // A stopped timer cannot leave DrawBoard waiting.
    view.StartFlipAnimation(d3);
    view.PlayTimer->stop();
    view.DrawBoard(true);
    EXPECT_FALSE(view.Animating);

    // A move not in the list (a pass, an occupied square) ends at the first tick.
    for (int move : {PassMove, CellOf(4, 4, 8)}) {
        view.StartFlipAnimation(move);
        ASSERT_TRUE(view.Animating);
        view.PlayTimerTimer();
        EXPECT_FALSE(view.Animating) << move;
    }
    // The game unbound, or the skin reloaded without frames, mid-animation.
    view.StartFlipAnimation(d3);
    view.SetGame(nullptr);
    view.PlayTimerTimer();
    EXPECT_FALSE(view.Animating);
    view.SetGame(&play.Game);

    // Off, or no game: nothing starts.
    view.AnimationEnabled = false;
    view.StartFlipAnimation(d3);
    EXPECT_FALSE(view.Animating);
    view.AnimationEnabled = true;
    view.SetGame(nullptr);
    view.StartFlipAnimation(d3);
    EXPECT_FALSE(view.Animating);
    view.SetGame(&play.Game);

    // Skins without animation or without frames.
    Data.Exec("Skins.qdb", "UPDATE STONES SET ANIMATION = 0 WHERE ID = (SELECT STONES_ID FROM SKINS WHERE ID = 1)");
    view.LoadSkin(BoardType8x8, 1);
    view.ResizeBoard(400, 400, true);
    EXPECT_FALSE(view.HasAnimation);
    view.StartFlipAnimation(d3);
    EXPECT_FALSE(view.Animating);
    Data.Exec("Skins.qdb", "UPDATE STONES SET ANIMATION = 1");
    Data.Exec("Skins.qdb", "DELETE FROM ANIMATIONS");
    view.LoadSkin(BoardType8x8, 1);
    view.ResizeBoard(400, 400, true);
    EXPECT_TRUE(view.HasAnimation);
    EXPECT_EQ(view.FrameCount(), 0);
    view.StartFlipAnimation(d3);
    EXPECT_FALSE(view.Animating);
}

TEST_F(BoardView, NothingIsDrawnWithoutAGame)
{
    TBoardForm view;
    view.LoadSkin(BoardType8x8, 1);
    view.ResizeBoard(300, 300, true);
    const QImage before = view.Bitmap();
    view.DrawBoard(true);
    TAnalysisResults results{};
    results[34].Depth = 3;
    view.ShowAnalysis(results, 34);
    EXPECT_FALSE(view.Drawn);
    EXPECT_EQ(view.Bitmap(), before);
    TBoard board{};
    board[5] = 7;
    view.GetBoardBytes(board);
    EXPECT_EQ(board[5], 7);
    view.ClearBoardForSetup();
}

namespace {

// Pixels of exactly colour inside cell (col, row) of the view's picture.
int CountPixels(const TBoardForm& view, int col, int row, QRgb colour)
{
    const TBoardGeometry g(view.Background.width(), view.Background.height(), view.BoardSize);
    int count = 0;
    for (int y = g.CellTop(row); y < g.CellTop(row + 1); ++y)
        for (int x = g.CellLeft(col); x < g.CellLeft(col + 1); ++x)
            count += (view.Bitmap().pixel(x, y) | 0xFF000000u) == colour;
    return count;
}

} // namespace

TEST_F(BoardView, AnalysisTextsOnAnalysedCellsHighlightInWhite)
{
    for (int skin : SkinIds(*Md)) {
        SCOPED_TRACE(skin);
        TPlainGame play(BoardType8x8);
        TShownView v(play.Game, BoardType8x8, 480, skin);
        TBoardForm& view = v.View;
        view.DrawBoard(true);
        const QImage plain = view.Bitmap();
        TAnalysisResults results{};
        const int d3 = CellOf(4, 3, 8), c4 = CellOf(3, 4, 8), f5 = CellOf(6, 5, 8);
        results[d3] = {1234567, 5};
        results[c4] = {-250000, 5};
        results[f5] = {7000000, 0}; // not analysed: no text
        view.ShowAnalysis(results, d3);
        const QRgb white = 0xFFFFFFFFu, yellow = 0xFFFFFF00u;
        EXPECT_GT(CountPixels(view, 4, 3, white), 5);
        EXPECT_EQ(CountPixels(view, 4, 3, yellow), 0);
        EXPECT_GT(CountPixels(view, 3, 4, yellow), 5);
        EXPECT_EQ(CountPixels(view, 3, 4, white), 0);
        // Everything else, marks included, is as DrawBoard left it.
        const TBoardGeometry g(view.Background.width(), view.Background.height(), 8);
        for (int row = 1; row <= 8; ++row)
            for (int col = 1; col <= 8; ++col) {
                if ((col == 4 && row == 3) || (col == 3 && row == 4)) continue;
                const QRect r(g.CellLeft(col), g.CellTop(row), g.CellLeft(col + 1) - g.CellLeft(col),
                              g.CellTop(row + 1) - g.CellTop(row));
                EXPECT_EQ(view.Bitmap().copy(r), plain.copy(r)) << Cell(col, row);
            }
        // The score stands above the middle, the depth below.
        const QPoint c = BitmapCentre(view, 4, 3);
        int above = 0, below = 0;
        for (int y = c.y() - 40; y < c.y() + 40; ++y)
            for (int x = c.x() - 25; x < c.x() + 25; ++x)
                if ((view.Bitmap().pixel(x, y) | 0xFF000000u) == white) (y < c.y() ? above : below)++;
        EXPECT_GT(above, below); // "1.23" has more ink than "5"
        EXPECT_GT(below, 0);
    }
}

TEST_F(BoardView, ResizeScalesIntoNarrowViewsAndStretchesIntoWideOnes)
{
    TPlainGame play(BoardType10x10);
    TBoardForm view;
    view.SetGame(&play.Game);
    view.LoadSkin(BoardType10x10, 1);
    const QSize picture = view.BoardPicture.size();

    view.ResizeBoard(333, 333, false);
    EXPECT_EQ(view.Background.size(), QSize(333, 333));
    EXPECT_EQ(view.ViewSize(), QSize(333, 333));
    const int stone = static_cast<int>(std::nearbyint(33.3 * view.StoneFactor));
    EXPECT_EQ(view.BlackStoneScaled.size(), QSize(stone, stone));
    EXPECT_EQ(view.WhiteStoneScaled.size(), QSize(stone, stone));
    ASSERT_FALSE(view.Frames.empty());
    EXPECT_EQ(view.Frames.front().size(), QSize(stone, stone));
    EXPECT_EQ(view.ShadowFrames.size(), view.Frames.size());
    EXPECT_EQ(view.SquareWidth(), 33);

    // The same size again without smoothing keeps what was scaled.
    const qint64 key = view.Background.cacheKey();
    view.ResizeBoard(333, 333, false);
    EXPECT_EQ(view.Background.cacheKey(), key);
    view.ResizeBoard(333, 333, true);
    EXPECT_NE(view.Background.cacheKey(), key);

    // A new skin at the same size is fitted again even by a fast resize.
    view.LoadSkin(BoardType10x10, 2);
    view.ResizeBoard(333, 333, false);
    EXPECT_EQ(view.Background.size(), QSize(333, 333));
    EXPECT_EQ(view.BlackStoneScaled.size(), QSize(stone, stone));

    // Wider than the picture: drawn at the picture's size, shown stretched.
    view.ResizeBoard(picture.width() + 100, picture.height() + 100, true);
    EXPECT_EQ(view.Background.size(), picture);
    view.DrawBoard(false);
    EXPECT_EQ(view.Bitmap().size(), picture);
    EXPECT_EQ(view.ViewSize(), picture + QSize(100, 100));
    const QImage shown = view.grab().toImage();
    EXPECT_EQ(shown.size(), picture + QSize(100, 100));
    // A disc's centre shows the disc in the stretched view too.
    const int m = 5;
    const QPoint c = ViewCentre(view, m, m);
    const QPoint b = BitmapCentre(view, m, m);
    EXPECT_NEAR(qGray(shown.pixel(c)), qGray(view.Bitmap().pixel(b)), 12);
    int col = 0, row = 0;
    EXPECT_TRUE(view.PixelToSquare(picture.width() + 99, 0, col, row));
    EXPECT_EQ(col, 10);
    EXPECT_FALSE(view.PixelToSquare(picture.width() + 100, 0, col, row));
}

TEST_F(BoardView, ViewShowsItsPictureOneToOne)
{
    TPlainGame play(BoardType8x8);
    TShownView v(play.Game, BoardType8x8, 400);
    const QImage shown = v.View.grab().toImage();
    for (int row = 1; row <= 8; ++row)
        for (int col = 1; col <= 8; ++col) {
            const QPoint c = ViewCentre(v.View, col, row);
            EXPECT_EQ(Hex(shown.pixel(c) | 0xFF000000u), Hex(v.View.Bitmap().pixel(c))) << Cell(col, row);
        }
}

TEST_F(BoardView, AFailedSkinLoadKeepsTheSkinItHad)
{
    TPlainGame play(BoardType8x8);
    TBoardForm view;
    view.SetGame(&play.Game);
    view.LoadSkin(BoardType8x8, 1);
    view.ResizeBoard(300, 300, true);
    const qint64 key = view.BoardPicture.cacheKey();
    EXPECT_THROW(view.LoadSkin(BoardType8x8, 9999), std::runtime_error);
    const double factor = view.StoneFactor;
    const std::string shipped = Data.Value("Skins.qdb", "SELECT FACTOR FROM SKINS WHERE ID = 1");
    Data.Exec("Skins.qdb", "UPDATE SKINS SET FACTOR = 100000 WHERE ID = 1");
    EXPECT_THROW(view.LoadSkin(BoardType8x8, 1), std::runtime_error);
    EXPECT_EQ(view.StoneFactor, factor);
    Data.Exec("Skins.qdb", "UPDATE SKINS SET FACTOR = " + shipped + " WHERE ID = 1");
    Data.Exec("Skins.qdb", "UPDATE BOARD_SKINS SET BOARD_8x8 = x'00112233'");
    EXPECT_THROW(view.LoadSkin(BoardType8x8, 1), std::runtime_error);
    EXPECT_EQ(view.BoardPicture.cacheKey(), key);
    view.DrawBoard(true);
    EXPECT_TRUE(view.Drawn);
}

// A board picture that does not decode is named by its kind, and only the
// kind that shows it fails: the 10x10 and octagon pictures were reported as
// "board", in the same words as the 8x8 one.
TEST_F(BoardView, UnreadableBoardPictureIsNamedByItsKind)
{
    const struct {
        int Kind;
        const char* Column;
        const char* Message;
    } cases[] = {
        {BoardType8x8, "BOARD_8x8", "Skins.qdb: skin 1 board 8x8: not a JPEG picture ("},
        {BoardType10x10, "BOARD_10x10", "Skins.qdb: skin 1 board 10x10: not a JPEG picture ("},
        {BoardTypeOctagon, "BOARD_OCTAGON", "Skins.qdb: skin 1 board octagon: not a JPEG picture ("},
    };
    const std::string row = "WHERE ID = (SELECT BOARD_SKIN_ID FROM SKINS WHERE ID = 1)";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Column);
        const std::string column = c.Column;
        const std::string whole = Data.Value("Skins.qdb", "SELECT hex(" + column + ") FROM BOARD_SKINS " + row);
        Data.Exec("Skins.qdb", "UPDATE BOARD_SKINS SET " + column + " = x'FFD8FF00' " + row);
        for (const auto& other : cases) {
            if (other.Kind == c.Kind) {
                try {
                    TBoardForm::ReadSkin(other.Kind, 1);
                    ADD_FAILURE() << "read";
                } catch (const std::runtime_error& e) {
                    EXPECT_EQ(std::string(e.what()).rfind(c.Message, 0), 0u) << e.what();
                }
            } else {
                EXPECT_NO_THROW(TBoardForm::ReadSkin(other.Kind, 1)) << other.Column;
            }
        }
        Data.Exec("Skins.qdb", "UPDATE BOARD_SKINS SET " + column + " = x'" + whole + "' " + row);
    }
}

// The engines of the four game kinds, with their shipped evaluations, as the
// main window binds them: marks from their own move lists, animation from
// their flip records, and a clicked move played and drawn.
TEST_F(BoardView, TheGameKindsEnginesDriveTheView)
{
    for (const TGameKind& kind : GameKinds()) {
        SCOPED_TRACE(kind.EngineKey);
        const QString name = kind.EvaluationName;
        if (!QFile::exists(QDir(BuiltDataDir()).filePath(name + "/" + name + ".coe"))) {
            ADD_FAILURE() << "no evaluation files of " << kind.EvaluationName << " in " << BuiltDataDir().toStdString();
            continue;
        }
        std::shared_ptr<TEvaluation> evaluation;
        {
            const QString here = QDir::currentPath();
            ASSERT_TRUE(QDir::setCurrent(BuiltDataDir()));
            evaluation = CreateEvaluation(kind);
            QDir::setCurrent(here);
        }
        const auto engine = CreateEngine(kind, "Main", 12, evaluation);
        TGameInfo game;
        game.SetEngine(engine.get());
        game.NewGame();
        TShownView v(game, kind.BoardType, 420);
        ExpectDrawnPosition(v.View, game, kind.BoardType);

        TMoveList list;
        engine->GenerateMovesHashed(list);
        const TMoveRecord* last = list.First();
        while (last->Next) last = last->Next;
        const int move = last->Square, flips = last->FlipCount;
        int col, row;
        game.SquareToXY(move, col, row);
        QTest::mouseClick(&v.View, Qt::LeftButton, {}, ViewCentre(v.View, col, row));
        ASSERT_EQ(v.Moves, std::vector<int>{move});

        v.View.StartFlipAnimation(move);
        int ticks = 0;
        while (v.View.Animating && ticks < 100) {
            v.View.PlayTimerTimer();
            ++ticks;
        }
        EXPECT_EQ(ticks, v.View.FrameCount() + flips - 1);
        game.MakeMove(move);
        v.View.DrawBoard(true);
        EXPECT_EQ(game.LastMove, move);
        ExpectDrawnPosition(v.View, game, kind.BoardType);
    }
}
