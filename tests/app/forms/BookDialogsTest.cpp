// The improve-book dialog plays and learns whole games into the book and
// discards a cancelled one; the learning dialog's Cancel aborts the book.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "FrmBookLearning_U.h"
#include "FrmImproveBook_U.h"
#include "PlayTestKit.h"

using namespace kelvaris;
using namespace kelvaris::test;

namespace {

// A radio button answers clicks on its mark and its text only.
void ClickRadio(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }

size_t NodesInFile(const std::string& name)
{
    TBook book(name, 8, BoardType8x8, false, nullptr);
    book.LoadFromFile();
    return book.NodeCount();
}

} // namespace

TEST(FrmImproveBook, GameCountChoices)
{
    TPlayDataDir data;
    TMainData md;
    TFrmImproveBook dialog;
    EXPECT_EQ(dialog.GamesCount, 1);
    EXPECT_FALSE(dialog.edtGamesCount->isEnabled());
    EXPECT_EQ(dialog.edtGamesCount->value(), 200);
    dialog.show();
    const int expected[] = {1, 10, 100, 500, 1000, 200};
    for (int item = 5; item >= 0; --item) {
        ClickRadio(dialog.rgGamesCountButtons->button(item));
        EXPECT_EQ(dialog.GamesCount, expected[item]) << "item " << item;
        EXPECT_EQ(dialog.edtGamesCount->isEnabled(), item == 5);
        EXPECT_EQ(dialog.prgGames->maximum(), expected[item]);
        EXPECT_TRUE(dialog.prgGames->format().startsWith(md.GetCaption(69) + QString(" [0/%1]  ").arg(expected[item])))
            << dialog.prgGames->format().toStdString();
    }
    ClickRadio(dialog.rgGamesCountButtons->button(5));
    dialog.edtGamesCount->setValue(3);
    EXPECT_EQ(dialog.GamesCount, 3);
    // Cancel while idle closes the dialog with modal result 2.
    QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 2);
}

// Three games at a low level are played and learned: the book grows, is
// saved and loads again; the main game is left at a fresh start.
TEST(FrmImproveBook, ThreeGamesGrowTheBook)
{
    TPlayDataDir data;
    TMainData md;
    TBookGame g("MORVIK", "ImproveTest", 2, 6);
    TFrmImproveBook dialog;
    dialog.GameInfo = &g.Game;
    std::string error;
    dialog.OnError = [&](const std::exception& e) { error = e.what(); };
    dialog.show();
    ClickRadio(dialog.rgGamesCountButtons->button(5));
    dialog.edtGamesCount->setValue(3);
    g.Game.Book->SetRandomness(6); // the games differ
    QTest::mouseClick(dialog.spBtnStart, Qt::LeftButton);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(dialog.spBtnStart->isEnabled());
    EXPECT_EQ(dialog.prgGames->value(), 3);
    EXPECT_EQ(dialog.prgBookLearning->maximum() > 0, true);
    EXPECT_EQ(g.Game.MoveCount, 0);
    EXPECT_EQ(g.Game.Squares, StartBoard(BoardType8x8));
    const size_t nodes = g.Game.Book->NodeCount();
    EXPECT_GT(nodes, 30u);
    EXPECT_EQ(NodesInFile("ImproveTest"), nodes);
    // The learning events were the dialog's and are left unassigned.
    EXPECT_FALSE(g.Game.OnLearnProgress);
    EXPECT_FALSE(g.Game.OnLearnStart);
}

// Cancel during a game: the search under way ends normally, the game is
// discarded without learning, nothing is saved and the dialog closes.
TEST(FrmImproveBook, CancelMidGameDiscardsTheGame)
{
    TPlayDataDir data;
    TMainData md;
    TBookGame g("MORVIK", "CancelTest", 9, 12); // searches that pump
    TFrmImproveBook dialog;
    dialog.GameInfo = &g.Game;
    dialog.show();
    int movesAtCancel = -1;
    QTimer cancel;
    cancel.setInterval(5);
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (g.Game.MoveCount >= 2 && movesAtCancel < 0) {
            movesAtCancel = g.Game.MoveCount;
            QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
        }
    });
    cancel.start();
    QTest::mouseClick(dialog.spBtnStart, Qt::LeftButton);
    cancel.stop();
    ASSERT_GE(movesAtCancel, 2);
    EXPECT_TRUE(dialog.Cancelled);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 2);
    EXPECT_EQ(g.Game.MoveCount, 0);
    EXPECT_LE(g.Game.Book->NodeCount(), 1u);
    EXPECT_FALSE(QFile::exists(data.File("books/CancelTest/CancelTest.boo")));
}

TEST(FrmBookLearning, CancelAbortsTheBookAndTheDialogStays)
{
    TPlayDataDir data;
    TMainData md;
    TBookGame g("MORVIK", "LearnTest", 2, 6);
    TFrmBookLearning dialog;
    dialog.GameInfo = &g.Game;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), md.GetCaption(69));
    EXPECT_EQ(dialog.bsSkinButton1->text(), md.GetCaption(61));
    EXPECT_FALSE(g.Game.Book->Aborted);
    QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
    EXPECT_TRUE(g.Game.Book->Aborted);
    g.Game.Book->Aborted = false;
    dialog.close(); // the frame's close button is a Cancel too
    EXPECT_TRUE(g.Game.Book->Aborted);
    EXPECT_TRUE(dialog.isVisible());
}
