// The board view on the shipped skins: what it draws, where clicks go, the
// flip animation and the analysis overlay.
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

#include "BoardTestKit.h"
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

// Pixel probes after drawing: stones at centres, the board where no disc
// stands, opaque marks around legal moves and the last move, nothing on the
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
