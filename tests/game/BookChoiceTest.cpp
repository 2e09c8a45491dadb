// Choosing book moves: the best value, bounded randomness, orientation.
#include <gtest/gtest.h>

#include "BookTestUtil.h"
#include "Random.h"

using namespace kelvaris;
using namespace kelvaris::test;

namespace {

// A book holding d3 and, below it, leaves for white's replies with the
// given values.
struct Fixture {
    TBook book{"choice", 8, 8, false, nullptr};
    std::vector<TNode*> children;

    Fixture(std::initializer_list<std::pair<const char*, double>> moves)
    {
        TNode* d3 = book.AddChild(book.Root, 0, Sq("d3"), Play(book, Line("d3")));
        for (auto [text, value] : moves) {
            TNode* c = book.AddChild(d3, 0, Sq(text), Play(book, Line(std::string("d3 ") + text)));
            c->LeafScore = value;
            c->LineLength = 4;
            children.push_back(c);
        }
        book.Recompute();
    }
    TNode* Node() { return book.Root->FirstChild; }
};

} // namespace

// Best 3.0, second 1.0 (loss 2): with room for the loss, the second is taken
// in about 80 % of the draws, under every orientation.
TEST(BookChoice, SecondBestTakenFourTimesInFive)
{
    Fixture f{{"c3", 3.0}, {"e3", 1.0}, {"c5", -4.0}};
    for (int sym = 0; sym < 4; ++sym) {
        SetRandomSeed(12345 + sym);
        int second = 0;
        const int draws = 5000;
        for (int i = 0; i < draws; ++i) {
            f.book.SetRandomness(4);
            std::array<uint8_t, BoardCells> excluded{};
            TNode* c = f.book.ChooseBookMove(f.Node(), sym, excluded);
            ASSERT_TRUE(c == f.children[0] || c == f.children[1]);
            if (c == f.children[1]) {
                ++second;
                EXPECT_EQ(f.book.RandomLoss, 2.0);
            } else {
                EXPECT_EQ(f.book.RandomLoss, 0.0);
            }
            EXPECT_EQ(excluded, (std::array<uint8_t, BoardCells>{}));
        }
        EXPECT_NEAR(second / double(draws), 0.8, 0.03) << "sym " << sym;
    }
}

TEST(BookChoice, NeverBeyondTheAllowance)
{
    Fixture f{{"c3", 3.0}, {"e3", 1.0}};
    SetRandomSeed(99);
    // Spent 3.0 of 4: a loss of 2 no longer fits.
    f.book.SetRandomness(4);
    f.book.RandomLoss = 3.0;
    for (int i = 0; i < 200; ++i) {
        std::array<uint8_t, BoardCells> excluded{};
        EXPECT_EQ(f.book.ChooseBookMove(f.Node(), 0, excluded), f.children[0]);
    }
    // Over a game of choices the total loss stays within the allowance.
    f.book.SetRandomness(5);
    int taken = 0;
    for (int i = 0; i < 200; ++i) {
        std::array<uint8_t, BoardCells> excluded{};
        if (f.book.ChooseBookMove(f.Node(), 0, excluded) == f.children[1]) ++taken;
        ASSERT_LE(f.book.RandomLoss, 5.0);
    }
    EXPECT_EQ(taken, 2);
    EXPECT_EQ(f.book.RandomLoss, 4.0);
    // Randomness off: always the best.
    f.book.SetRandomness(0);
    EXPECT_FALSE(f.book.RandomOn);
    std::array<uint8_t, BoardCells> excluded{};
    EXPECT_EQ(f.book.ChooseBookMove(f.Node(), 0, excluded), f.children[0]);
}

TEST(BookChoice, EqualValuesKeepTheFirstAndValuelessChildrenAreNeverChosen)
{
    Fixture f{{"c3", NoBookValue}, {"e3", 2.0}, {"c5", 2.0}};
    f.book.SetRandomness(10);
    SetRandomSeed(5);
    for (int i = 0; i < 100; ++i) {
        std::array<uint8_t, BoardCells> excluded{};
        EXPECT_EQ(f.book.ChooseBookMove(f.Node(), 0, excluded), f.children[1]);
    }
    EXPECT_EQ(f.book.RandomLoss, 0.0);
}

TEST(BookChoice, GetBookMoveAnswersInTheBoardsOrientation)
{
    Fixture f{{"c3", 3.0}, {"e3", 1.0}};
    f.book.SetRandomness(0);
    TSearchResult r;
    // After d3 the book answers c3; after the image f5 (code 1) it answers
    // the image of c3, f6, which is legal there.
    ASSERT_TRUE(f.book.GetBookMove(Play(f.book, Line("d3")), r));
    EXPECT_EQ(r.Move, Sq("c3"));
    EXPECT_EQ(r.Score, 3.0);
    ASSERT_TRUE(f.book.GetBookMove(Play(f.book, Line("f5")), r));
    EXPECT_EQ(r.Move, Sq("f6"));
    EXPECT_TRUE(f.book.IsLegalMove(Play(f.book, Line("f5")), r.Move));
    ASSERT_TRUE(f.book.GetBookMove(Play(f.book, Line("e6")), r));
    EXPECT_EQ(r.Move, f.book.TransformSquare(3, Sq("c3")));

    // Not in the book; too few empties; children without values.
    EXPECT_FALSE(f.book.GetBookMove(Play(f.book, Line("d3 c5")), r));
    f.book.MinEmpties = 60;
    EXPECT_FALSE(f.book.GetBookMove(Play(f.book, Line("d3")), r));
    f.book.MinEmpties = 0;
    for (TNode* c : f.children) c->LeafScore = NoBookValue;
    f.book.Recompute();
    EXPECT_FALSE(f.book.GetBookMove(Play(f.book, Line("d3")), r));
}
