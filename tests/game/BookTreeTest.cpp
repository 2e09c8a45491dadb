// Symmetries, finding positions in the tree and transposition links.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "BookTestUtil.h"

using namespace kelvaris;
using namespace kelvaris::test;

TEST(BookSymmetry, CodesAreSelfInverseAndComposeByXor)
{
    for (auto [size, kind] : {std::pair{8, 8}, {10, 10}, {10, 88}}) {
        TBook book("sym", size, kind, false, nullptr);
        const int cells = book.Width * book.Width;
        for (int a = 0; a < 4; ++a) {
            EXPECT_EQ(book.TransformSquare(a, PassMove), PassMove);
            // Inner squares: frame cells may share the pass code's number.
            for (int q = 0; q < cells; ++q) {
                const int r = q / book.Width, c = q % book.Width;
                if (r == 0 || c == 0 || r == book.Width - 1 || c == book.Width - 1) continue;
                const int t = book.TransformSquare(a, q);
                ASSERT_GE(t, 0);
                ASSERT_LT(t, cells);
                ASSERT_EQ(book.TransformSquare(a, t), q) << a << " " << q;
                for (int b = 0; b < 4; ++b)
                    ASSERT_EQ(book.TransformSquare(b, t), book.TransformSquare(a ^ b, q)) << a << " " << b << " " << q;
            }
            // Each code maps the start position (and the octagon's cut corners) onto itself.
            TBookBoard start;
            book.InitBoard(start);
            EXPECT_TRUE(book.BoardsEqual(Image(book, start, a), start)) << kind << " code " << a;
        }
    }
}

TEST(BookTree, FirstMovesAreImagesOfD3)
{
    TBook book("first", 8, 8, false, nullptr);
    TBookBoard start;
    book.InitBoard(start);
    TBookPath p;
    book.FindPosition(start, p);
    EXPECT_EQ(p.Node, book.Root);
    EXPECT_EQ(p.Sym, 0);

    TNode* d3 = book.AddChild(book.Root, 0, Sq("d3"), Play(book, Line("d3")));
    ASSERT_FALSE(d3->IsLink);
    const struct {
        const char* move;
        int sym;
    } cases[] = {{"d3", 0}, {"f5", 1}, {"c4", 2}, {"e6", 3}};
    for (const auto& c : cases) {
        book.FindPosition(Play(book, Line(c.move)), p);
        EXPECT_EQ(p.Node, d3) << c.move;
        EXPECT_EQ(p.Sym, c.sym) << c.move;
    }
    // Adding f5 makes a link to d3, under code 1; adding it again returns it.
    TNode* f5 = book.AddChild(book.Root, 0, Sq("f5"), Play(book, Line("f5")));
    EXPECT_TRUE(f5->IsLink);
    EXPECT_EQ(f5->FirstChild, d3);
    EXPECT_EQ(f5->LinkSym, 1);
    EXPECT_EQ(book.AddChild(book.Root, 0, Sq("f5"), Play(book, Line("f5"))), f5);
    EXPECT_EQ(book.NodeCount(), 3u);
    // Not in the tree.
    book.FindPosition(Play(book, Line("d3 c3")), p);
    EXPECT_EQ(p.Node, nullptr);
    EXPECT_EQ(p.Sym, 0);
}

TEST(BookTree, LinesMeetThroughLinks)
{
    TBook book("meet", 8, 8, false, nullptr);
    book.AddGameLine(Path(Line("d3 c3 c4")), false);
    const size_t nodes = book.NodeCount();
    TBookPath p;
    book.FindPosition(Play(book, Line("d3 c3 c4")), p);
    TNode* meet = p.Node;
    ASSERT_NE(meet, nullptr);

    // c4 c3 d3 enters a link to d3 at its first move and goes on in d3's
    // orientation (c3 stays c3, d3 becomes c4), ending in the same node
    // without making more nodes. The position is symmetric in itself, so
    // the lowest code, 0, is found.
    book.AddGameLine(Path(Line("c4 c3 d3")), false);
    EXPECT_EQ(book.NodeCount(), nodes + 1);
    EXPECT_TRUE(book.Root->FirstChild->NextSibling->IsLink);
    EXPECT_EQ(book.Root->FirstChild->NextSibling->LinkSym, 2);
    book.FindPosition(Play(book, Line("c4 c3 d3")), p);
    EXPECT_EQ(p.Node, meet);
    EXPECT_EQ(p.Sym, 0);

    // A true transposition in one orientation: the second line's last move
    // becomes a link to the first line's node.
    const std::vector<int> a = Line("f5 d6 c3 d3 c4"), b = Line("f5 d6 c4 d3 c3");
    ASSERT_TRUE(book.BoardsEqual(Play(book, a), Play(book, b)));
    book.AddGameLine(Path(a), false);
    book.FindPosition(Play(book, a), p);
    TNode* first = p.Node;
    book.AddGameLine(Path(b), false);
    TNode* n = book.Root;
    int sym = 0;
    for (int m : b) {
        TNode* c = TBook::Children(n);
        while (c && c->Move != book.TransformSquare(sym, m)) c = c->NextSibling;
        ASSERT_NE(c, nullptr);
        if (c->IsLink) {
            sym ^= c->LinkSym;
            c = c->FirstChild;
        }
        n = c;
    }
    EXPECT_EQ(n, first);
}

// Random lines on every board kind: every position of every line, and each
// of its images, is found again at a node that really holds it; and no two
// nodes outside links hold the same position up to symmetry.
TEST(BookTree, PositionsFoundUnderEverySymmetry)
{
    std::mt19937 rng(11);
    for (auto [size, kind] : {std::pair{8, 8}, {10, 10}, {10, 88}}) {
        TBook book("find", size, kind, false, nullptr);
        std::vector<std::vector<int>> lines;
        for (int i = 0; i < 25; ++i) {
            lines.push_back(RandomGame(book, rng, 4 + static_cast<int>(rng() % 10)));
            book.AddGameLine(Path(lines.back()), false);
        }
        const auto positions = Positions(book);
        std::set<std::vector<int8_t>> seen;
        for (const auto& [node, board] : positions) {
            std::vector<int8_t> least;
            for (int s = 0; s < 4; ++s) {
                TBookBoard img = Image(book, board, s);
                std::vector<int8_t> key(img.Squares.begin(), img.Squares.end());
                key.push_back(img.Side);
                if (least.empty() || key < least) least = key;
            }
            EXPECT_TRUE(seen.insert(least).second) << "position held twice";
        }
        for (const auto& line : lines) {
            std::vector<int> prefix;
            for (int m : line) {
                prefix.push_back(m);
                const TBookBoard board = Play(book, prefix);
                for (int s = 0; s < 4; ++s) {
                    const TBookBoard img = Image(book, board, s);
                    TBookPath p;
                    book.FindPosition(img, p);
                    ASSERT_NE(p.Node, nullptr);
                    ASSERT_FALSE(p.Node->IsLink);
                    // The node's position P satisfies P[i] = img[T(sym, i)].
                    EXPECT_TRUE(book.BoardsEqual(positions.at(p.Node), Image(book, img, p.Sym)));
                }
            }
        }
    }
}
