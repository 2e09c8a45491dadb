// The position editor: discs placed with any button, the colour and side
// groups, Clear Board, Ready and Cancel, its localised texts, and a view
// that neither animates nor marks.
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "BoardTestKit.h"
#include "CaptionIds.h"
#include "FrmSetupBoard_U.h"
#include "GameKinds.h"

using namespace kelvaris;
using namespace kelvaris::test;

namespace {

class SetupBoard : public ::testing::Test {
protected:
    // Md is rebuilt for every test, so a field set in one test, such as the language in
    // TextsComeFromTheUsersLanguage, cannot carry over into the next.
    void SetUp() override { Md = std::make_unique<TMainData>(); }

    // The editor bound to play's game with skin 1, shown as the main window shows it.
    std::unique_ptr<TFrmSetupBoard> Open(TPlainGame& play, int boardType)
    {
        auto dlg = std::make_unique<TFrmSetupBoard>();
        // The editor gets the address of play.Game and edits its squares in place, so play must
        // outlive the returned dialog.
        dlg->SetGame(&play.Game);
        dlg->BoardView->LoadSkin(boardType, 1);
        dlg->show();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void; on failure the dialog is still returned and later checks report the
        // problem.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        return dlg;
    }

    void ClickCell(TFrmSetupBoard& dlg, int col, int row, Qt::MouseButton button = Qt::LeftButton)
    {
        // ViewCentre gives the widget point at the centre of cell (col, row), and no modifier keys
        // are held.
        QTest::mouseClick(dlg.BoardView, button, {}, ViewCentre(*dlg.BoardView, col, row));
    }

    // On the radio button's mark, where a user clicks.
    static void ClickItem(TRadioGroup& group, int index)
    {
        QRadioButton* b = group.Item(index);
        // x = 6 lands on the indicator at the button's left edge rather than on its label, at half
        // the button's height.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    }

    TDataDir Data;
    std::unique_ptr<TMainData> Md;
};

} // namespace

TEST_F(SetupBoard, ClicksWithAnyButtonPlaceTheChosenColourButNotOnCutCorners)
{
    // Both a square board and the octagon, whose cut corners must reject clicks while the 8x8
    // corners accept them.
    for (int kind : {BoardType8x8, BoardTypeOctagon}) {
        SCOPED_TRACE(kind);
        const int n = BoardSizeOf(kind);
        TPlainGame play(kind);
        // A copy taken before the editor opens, compared at the end to show that edits reach
        // play.Game but not the engine's board.
        const TBoard engineBefore = play.Engine->Board;
        auto dlg = Open(play, kind);
        TBoardForm& view = *dlg->BoardView;
        EXPECT_EQ(view.ViewSize(), QSize(369, 369));
        EXPECT_TRUE(view.Drawn);
        // Black is the colour chosen before the user touches the colour group.
        EXPECT_EQ(view.SetupStone, Black);

        ClickCell(*dlg, 2, 3, Qt::LeftButton);
        EXPECT_EQ(play.Game.Squares[CellOf(2, 3, n)], Black);
        ClickItem(*dlg->spStones, 1);
        EXPECT_EQ(view.SetupStone, White);
        ClickCell(*dlg, 3, 3, Qt::RightButton);
        ClickCell(*dlg, n / 2, n / 2, Qt::MiddleButton);   // a white disc stays white
        ClickCell(*dlg, n / 2 + 1, n / 2, Qt::LeftButton); // black turns white
        EXPECT_EQ(play.Game.Squares[CellOf(3, 3, n)], White);
        EXPECT_EQ(play.Game.Squares[CellOf(n / 2, n / 2, n)], White);
        EXPECT_EQ(play.Game.Squares[CellOf(n / 2 + 1, n / 2, n)], White);
        ClickItem(*dlg->spStones, 2);
        EXPECT_EQ(view.SetupStone, Empty);
        ClickCell(*dlg, 2, 3, Qt::RightButton);
        EXPECT_EQ(play.Game.Squares[CellOf(2, 3, n)], Empty);

        // Cut corners and pixels beyond the view change nothing.
        ClickItem(*dlg->spStones, 0);
        const TBoard before = play.Game.Squares;
        ClickCell(*dlg, 1, 1);
        // Cells (1, 1) and (n, 1) are the two top corners; on the octagon these are cut.
        ClickCell(*dlg, n, 1, Qt::RightButton);
        // Points one pixel left of the view and one pixel right of its last column.
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(-1, 5));
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(view.ViewSize().width(), 5));
        if (kind == BoardTypeOctagon) {
            EXPECT_EQ(play.Game.Squares, before);
        } else {
            // On 8x8 the corners are real cells, so both clicks place the chosen Black.
            EXPECT_EQ(play.Game.Squares[CellOf(1, 1, n)], Black);
            EXPECT_EQ(play.Game.Squares[CellOf(n, 1, n)], Black);
        }
        // The engine and the history wait for the caller.
        EXPECT_EQ(play.Engine->Board, engineBefore);
        // What the view shows follows each click.
        const QPoint c = BitmapCentre(view, 2, 3);
        // Cell (2, 3) was emptied above, so the redrawn pixel at its centre must equal the
        // background.
        EXPECT_EQ(view.Bitmap().pixel(c), view.Background.pixel(c));
    }
}

TEST_F(SetupBoard, ClearBoardThenReadyGivesAnEmptyBoardWithTheChosenSide)
{
    for (int kind : {BoardType8x8, BoardType10x10, BoardTypeOctagon}) {
        SCOPED_TRACE(kind);
        TPlainGame play(kind);
        auto dlg = Open(play, kind);
        // Item 1 of spPlayer picks White as the side to move, as the expected Side shows.
        ClickItem(*dlg->spPlayer, 1);
        // spSkinButton3 clears the board, then spSkinButton1 closes the dialog with result 1.
        QTest::mouseClick(dlg->spSkinButton3, Qt::LeftButton);
        QTest::mouseClick(dlg->spSkinButton1, Qt::LeftButton);
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(dlg->result(), 1);
        TBookBoard position;
        dlg->GetPosition(position);
        EXPECT_EQ(position.Side, White);
        EXPECT_EQ(position.Squares, EmptyBoard(kind));
        // The board view shows no disc.
        TBoardForm& view = *dlg->BoardView;
        // The whole bitmap, not one pixel, must match the background.
        EXPECT_EQ(view.Bitmap(), view.Background);
    }
}

TEST_F(SetupBoard, CancelLeavesTheCallerAbleToRestoreItsPosition)
{
    TPlainGame play(BoardType8x8);
    // One move away from the start, so the saved position and side differ from a fresh game.
    play.Game.MakeMove(CellOf(4, 3, 8));
    const TBoard saved = play.Game.Squares;
    const int savedSide = play.Game.SideToMove;
    auto dlg = Open(play, BoardType8x8);
    ClickCell(*dlg, 1, 1);
    QTest::mouseClick(dlg->spSkinButton3, Qt::LeftButton);
    TBookBoard position;
    dlg->GetPosition(position);
    EXPECT_EQ(position.Side, Black);
    EXPECT_NE(play.Game.Squares, saved); // edited in place
    QTest::mouseClick(dlg->spSkinButton2, Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_NE(dlg->result(), 1);
    // The dialog does not undo its edits on cancel; restoring is up to the caller, using the
    // copies taken before Open.
    play.Game.SetupPosition(saved, savedSide);
    EXPECT_EQ(play.Game.Squares, saved);
    EXPECT_EQ(play.Game.SideToMove, savedSide);
}

TEST_F(SetupBoard, TheEditorsViewNeitherAnimatesNorMarks)
{
    TPlainGame play(BoardType8x8);
    play.Game.MakeMove(CellOf(4, 3, 8)); // a last move and legal moves for white
    auto dlg = Open(play, BoardType8x8);
    TBoardForm& view = *dlg->BoardView;
    EXPECT_TRUE(view.SetupMode);
    EXPECT_FALSE(view.AnimationEnabled);
    // Frames must exist, or the next check would pass only because there was nothing to animate.
    ASSERT_GT(view.FrameCount(), 0);
    view.StartFlipAnimation(CellOf(3, 3, 8));
    EXPECT_FALSE(view.Animating);
    // Both with and without legal moves requested, since setup mode must ignore the flag.
    for (bool showLegal : {false, true}) {
        view.DrawBoard(showLegal);
        const QImage& image = view.Bitmap();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // ASSERT stops at the first bad pixel instead of reporting every pixel of a
                // wrongly drawn image.
                ASSERT_TRUE(p != TBoardForm::LegalMoveColour && p != TBoardForm::LastMoveColour) << x << "," << y;
            }
    }
    // The hand over every cell that takes a disc, also where no move is legal.
    QTest::mouseMove(&view, ViewCentre(view, 1, 1));
    EXPECT_EQ(view.cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(SetupBoard, TextsComeFromTheUsersLanguage)
{
    // Set before Open, so the dialog is built with German captions.
    Md->SetField("LANGUAGE_ID", LanguageGerman);
    TPlainGame play(BoardType8x8);
    auto dlg = Open(play, BoardType8x8);
    EXPECT_EQ(dlg->windowTitle(), Md->GetCaption(55));
    EXPECT_EQ(dlg->spStones->title(), Md->GetCaption(57));
    EXPECT_EQ(dlg->spPlayer->title(), Md->GetCaption(58));
    EXPECT_EQ(dlg->spSkinButton3->text(), Md->GetCaption(59));
    EXPECT_EQ(dlg->spSkinButton1->text(), Md->GetCaption(60));
    EXPECT_EQ(dlg->spSkinButton2->text(), Md->GetCaption(61));
    EXPECT_EQ(dlg->spStones->Item(0)->text(), Md->GetCaption(35));
    EXPECT_EQ(dlg->spStones->Item(1)->text(), Md->GetCaption(36));
    EXPECT_EQ(dlg->spStones->Item(2)->text(), Md->GetCaption(56));
    // The player group reuses captions 35 and 36 from the colour group.
    EXPECT_EQ(dlg->spPlayer->Item(0)->text(), Md->GetCaption(35));
    EXPECT_EQ(dlg->spPlayer->Item(1)->text(), Md->GetCaption(36));
    // A fixed string, so the test also fails if GetCaption returns texts in the wrong language.
    EXPECT_EQ(dlg->spSkinButton1->text(), QString("Fertig"));
    // Every button shows its whole text.
    for (QPushButton* b : {dlg->spSkinButton1, dlg->spSkinButton2, dlg->spSkinButton3})
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
}
