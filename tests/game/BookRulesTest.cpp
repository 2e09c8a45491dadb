// The book's own copy of the rules, checked against the engine's move
// generator and against published move-generation counts.
#include <gtest/gtest.h>

#include <random>

#include "BookTestUtil.h"
#include "PlainEngine.h"

using namespace kelvaris;
using namespace kelvaris::test;

namespace {

int SizeOf(int kind) { return kind == BoardType8x8 ? 8 : 10; }

// Counts the positions reached after depth plies using only the book's rules. A forced pass uses
// up a ply. When passed is set, the previous ply was a pass, so a second position without moves is
// game over and counts as one leaf even before depth reaches zero.
uint64_t BookPerft(TBook& book, TBookBoard& b, int depth, bool passed)
{
    if (depth == 0) return 1;
    std::vector<int> moves;
    // PassMove is filtered out of the square scan, so passes are counted only through the no-move
    // branch below.
    for (int s = 0; s < book.Width * book.Width; ++s)
        if (book.IsLegalMove(b, s) && s != PassMove) moves.push_back(s);
    if (moves.empty()) {
        if (passed) return 1;
        EXPECT_TRUE(book.IsLegalMove(b, PassMove));
        // The pass is played by switching sides alone, and switched back afterwards so the
        // caller's board comes back unchanged.
        TBook::SwitchSide(b);
        uint64_t n = BookPerft(book, b, depth - 1, true);
        TBook::SwitchSide(b);
        return n;
    }
    // With moves on the board a pass must be illegal, and CountMoves must agree with the
    // square-by-square scan.
    EXPECT_FALSE(book.IsLegalMove(b, PassMove));
    EXPECT_EQ(book.CountMoves(b), static_cast<int>(moves.size()));
    uint64_t n = 0;
    for (int m : moves) {
        // The copy lets the check after UndoMove confirm that every square was restored exactly.
        const TBookBoard before = b;
        TBookUndo u;
        book.MakeMove(b, u, m);
        // MakeMove leaves the side to move alone, so the side is flipped around the recursion, as
        // Play and RandomGame also do.
        TBook::SwitchSide(b);
        n += BookPerft(book, b, depth - 1, false);
        TBook::SwitchSide(b);
        book.UndoMove(b, u);
        EXPECT_EQ(b.Squares, before.Squares);
    }
    return n;
}

struct PerftCase {
    int kind, depth;
    uint64_t leaves;
};

class BookPerftTest : public ::testing::TestWithParam<PerftCase> {};

} // namespace

TEST_P(BookPerftTest, CountsFromStart)
{
    const PerftCase c = GetParam();
    TBook book("perft", SizeOf(c.kind), c.kind, false, nullptr);
    TBookBoard b;
    book.InitBoard(b);
    EXPECT_EQ(BookPerft(book, b, c.depth, false), c.leaves);
}

// 8x8: published counts; the larger boards: the engine's checked counts.
INSTANTIATE_TEST_SUITE_P(Boards, BookPerftTest,
                         ::testing::Values(PerftCase{8, 1, 4}, PerftCase{8, 4, 244}, PerftCase{8, 7, 55092},
                                           PerftCase{10, 7, 55180}, PerftCase{88, 7, 55136}),
                         [](const auto& info) {
                             // Names each case after its kind and depth, for example Kind8Depth7.
                             return "Kind" + std::to_string(info.param.kind) + "Depth" +
                                    std::to_string(info.param.depth);
                         });

// Whole random games, passes included: the book's board, move count and end
// of game agree with the engine's after every ply.
TEST(BookRules, RandomGamesMatchTheEngine)
{
    // The fixed seed makes the random games, and any failure, repeatable.
    std::mt19937 rng(7);
    for (int kind : {8, 10, 88}) {
        TBook book("rules", SizeOf(kind), kind, false, nullptr);
        TPlainEngine engine(kind, 10);
        for (int game = 0; game < 30; ++game) {
            engine.NewGamePosition();
            TBookBoard b;
            book.InitBoard(b);
            ASSERT_EQ(b.Squares, engine.Board);
            for (int m : RandomGame(book, rng)) {
                // Before each ply the two move counts must match, and a pass must be legal exactly
                // when the engine has no moves.
                ASSERT_EQ(book.CountMoves(b), engine.CountMoves());
                ASSERT_EQ(book.IsLegalMove(b, PassMove), engine.CountMoves() == 0);
                TBookUndo u;
                book.MakeMove(b, u, m);
                TBook::SwitchSide(b);
                if (m == PassMove) {
                    // A pass leaves the engine's board alone and only toggles its side keys;
                    // SwitchPlayer below runs in both branches.
                    engine.ToggleSideKeys();
                } else {
                    TMoveList list;
                    engine.GenerateMovesHashed(list);
                    // Finds the engine's record for the book's move; a null record means the book
                    // played a move the engine never generates.
                    TMoveRecord* r = list.First();
                    while (r && r->Square != m) r = r->Next;
                    ASSERT_NE(r, nullptr);
                    engine.MakeMove(*r);
                }
                engine.SwitchPlayer();
                ASSERT_EQ(b.Squares, engine.Board);
                ASSERT_EQ(b.Side, engine.SideToMove);
            }
            // RandomGame's 1000-ply default is enough for every game to reach its end.
            EXPECT_TRUE(book.IsGameOver(b));
            EXPECT_EQ(engine.CountMoves(), 0);
        }
    }
}

TEST(BookRules, OctagonCutSquaresAreNeverMoves)
{
    TBook book("oct", 10, 88, false, nullptr);
    std::mt19937 rng(3);
    for (int game = 0; game < 20; ++game)
        for (int m : RandomGame(book, rng))
            for (int cut : OctagonCutSquares) ASSERT_NE(m, cut);
    TBookBoard b;
    book.InitBoard(b);
    for (int cut : OctagonCutSquares) EXPECT_EQ(b.Squares[cut], Outside);
    // 84 empties means 88 playable squares on the octagon board, counting the 4 starting discs.
    EXPECT_EQ(book.CountEmpties(b), 84);
}

// Empties go to the winner. For example, 8x8 at 30-20 has 14 empties, giving 44-20 = 24, and
// octagon at 10-12 has 66 empties, giving 10-78 = -68.
TEST(BookRules, FinalScoreCountsEmptiesForTheWinner)
{
    struct Case {
        int kind, black, white;
        int score;
    };
    const Case cases[] = {{8, 40, 24, 16}, {8, 30, 20, 24}, {8, 20, 30, -24}, {8, 32, 32, 0},
                          {10, 50, 30, 40}, {88, 50, 30, 28}, {88, 10, 12, -68}};
    for (const Case& c : cases)
        for (bool negate : {false, true}) {
            TBook book("score", SizeOf(c.kind), c.kind, negate, nullptr);
            TBookBoard b;
            book.InitBoard(b);
            int black = c.black, white = c.white;
            for (int s = 0; s < book.Width * book.Width; ++s) {
                if (b.Squares[s] == Outside) continue;
                // Fills the playable squares in index order, first with black discs, then white,
                // then empties; Outside cells keep their marking.
                b.Squares[s] = black > 0 ? (--black, Black) : white > 0 ? (--white, White) : Empty;
            }
            // The fourth constructor argument flips the sign of the score.
            EXPECT_EQ(book.FinalScore(b.Squares), negate ? -c.score : c.score)
                << c.kind << " " << c.black << "-" << c.white;
        }
}

TEST(BookRules, PassChangesNothingAndIsLegalOnlyWithoutMoves)
{
    TBook book("pass", 8, 8, false, nullptr);
    TBookBoard b;
    book.InitBoard(b);
    EXPECT_FALSE(book.IsLegalMove(b, PassMove));
    // Black alone on the board with white to move: white must pass.
    b.Squares.fill(Outside);
    book.InitBoard(b);
    // With every disc black, neither side can flip anything, so white must pass and the game is
    // already over.
    for (int s = 0; s < 100; ++s)
        if (b.Squares[s] == White) b.Squares[s] = Black;
    b.Side = White;
    EXPECT_TRUE(book.IsLegalMove(b, PassMove));
    EXPECT_TRUE(book.IsGameOver(b));
    const TBookBoard before = b;
    TBookUndo u;
    book.MakeMove(b, u, PassMove);
    EXPECT_EQ(b.Squares, before.Squares);
    book.UndoMove(b, u);
    EXPECT_EQ(b.Squares, before.Squares);
}

TEST(BookRules, RejectsInconsistentBoardKinds)
{
    // The size must match the kind's width, and 9 is not an accepted kind.
    EXPECT_THROW(TBook("x", 8, 10, false, nullptr), std::runtime_error);
    EXPECT_THROW(TBook("x", 8, 88, false, nullptr), std::runtime_error);
    EXPECT_THROW(TBook("x", 9, 9, false, nullptr), std::runtime_error);
}
