// Learning games into the book, with a scripted searcher in place of the
// engine: lines, leaves, deviations, negamax values, aborts and failures.
#include <gtest/gtest.h>

#include <random>

#include "BookTestUtil.h"

using namespace kelvaris;
using namespace kelvaris::test;

namespace {

const char* const WipeOut = "d3 c3 b3 d2 e1 d6 d7 e3 f4"; // black 13, white 0

// The nodes along a line, following links.
std::vector<TNode*> NodesOf(TBook& book, const std::vector<int>& line)
{
    std::vector<TNode*> nodes{book.Root};
    int sym = 0;
    for (int m : line) {
        TNode* c = TBook::Children(nodes.back());
        while (c && c->Move != book.TransformSquare(sym, m)) c = c->NextSibling;
        if (!c) break;
        if (c->IsLink) {
            sym ^= c->LinkSym;
            c = c->FirstChild;
        }
        nodes.push_back(c);
    }
    return nodes;
}

int EmptiesAfter(TBook& book, const std::vector<int>& moves) { return book.CountEmpties(Play(book, moves)); }

int ChildCount(const TNode* n)
{
    int k = 0;
    for (const TNode* c = TBook::Children(n); c; c = c->NextSibling) ++k;
    return k;
}

} // namespace

TEST(BookLearn, WipeOutIntoEmptyBook)
{
    TBook book("learn", 8, 8, false, nullptr);
    ScriptedSearcher& script = Script(book);
    int counted = -1;
    std::vector<int> progress;
    book.OnCount = [&](TBook& sender, int n) {
        EXPECT_EQ(&sender, &book);
        counted = n;
    };
    book.OnProgress = [&](TBook&, int n) { progress.push_back(n); };
    const auto line = Line(WipeOut);
    ASSERT_TRUE(book.LearnGame(Path(line), Settings(4, 20)));
    EXPECT_EQ(book.MinEmpties, 19);
    EXPECT_EQ(script.Prepares, 1);

    const auto nodes = NodesOf(book, line);
    ASSERT_EQ(nodes.size(), line.size() + 1);
    TNode* leaf = nodes.back();
    EXPECT_EQ(leaf->FirstChild, nullptr);
    EXPECT_EQ(leaf->LeafScore, 64); // exact: black's wipe-out, from black's view
    EXPECT_EQ(leaf->Value, 64);
    EXPECT_EQ(leaf->LineLength, 0);
    // The leaf's parent is complete with its leaf; every earlier node got one
    // deviation valued -1 (the root's first ones are links to d3 until every
    // first move is in the book).
    EXPECT_EQ(ChildCount(nodes[8]), 1);
    for (int i = 1; i < 8; ++i) EXPECT_EQ(ChildCount(nodes[i]), 2) << i;
    EXPECT_EQ(ChildCount(book.Root), 4);
    // Negamax on the way up: black's last choice wins 64, so white avoids
    // the line at ply 7 and takes the deviation (-1); from there the line
    // and the deviations trade +-1.
    EXPECT_EQ(nodes[8]->Value, -64);
    EXPECT_EQ(nodes[8]->LineLength, 1);
    const double expected[8] = {-1, 1, -1, 1, -1, 1, -1, 1};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(nodes[i]->Value, expected[i]) << i;
    EXPECT_EQ(nodes[7]->LineLength, 5); // the deviation leaf (4) + 1
    EXPECT_EQ(nodes[6]->LineLength, 6);
    // One search per deviation; the root's three links cost a search each.
    EXPECT_EQ(script.Calls, 7 + 3);
    EXPECT_EQ(counted, 8);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), static_cast<int>(progress.size()));

    // The same game again: nothing added, no search.
    const auto bytes = book.SaveToBuffer();
    const size_t count = book.NodeCount();
    script.Calls = 0;
    ASSERT_TRUE(book.LearnGame(Path(line), Settings(4, 20)));
    EXPECT_EQ(book.NodeCount(), count);
    EXPECT_EQ(script.Calls, 0);
    EXPECT_EQ(book.SaveToBuffer(), bytes);
}

TEST(BookLearn, LineStopsAtTheDepthLimitAndGetsOneSearchedLeaf)
{
    TBook book("limit", 8, 8, false, nullptr);
    ScriptedSearcher& script = Script(book);
    script.Value = [](const TBookBoard&, int move) { return move / 10.0; };
    std::mt19937 rng(5);
    const auto line = RandomGame(book, rng);
    ASSERT_TRUE(book.LearnGame(Path(line), Settings(6, 25)));
    EXPECT_EQ(book.MinEmpties, 19); // clamped
    // The line is added while its positions have 19 or more empties.
    size_t added = 0;
    while (added < line.size() &&
           EmptiesAfter(book, std::vector<int>(line.begin(), line.begin() + added)) >= 19)
        ++added;
    const TBookBoard b = Play(book, std::vector<int>(line.begin(), line.begin() + added));
    EXPECT_EQ(book.CountEmpties(b), 18);
    auto nodes = NodesOf(book, line);
    ASSERT_GT(nodes.size(), added);
    TNode* last = nodes[added];
    ASSERT_EQ(ChildCount(last), 1);
    const TNode* leaf = TBook::Children(last);
    EXPECT_EQ(leaf->LineLength, 4);
    EXPECT_DOUBLE_EQ(leaf->LeafScore, leaf->Move / 10.0);
    EXPECT_DOUBLE_EQ(last->Value, -leaf->LeafScore);
    // The first search valued the line's last position.
    EXPECT_TRUE(book.BoardsEqual(script.Boards.front(), b));

    // Settings that solve from 1 empty: the whole game goes in with its
    // exact result.
    TBook full("full", 8, 8, false, nullptr);
    Script(full);
    ASSERT_TRUE(full.LearnGame(Path(line), Settings(2, 1)));
    EXPECT_EQ(full.MinEmpties, 0);
    nodes = NodesOf(full, line);
    ASSERT_EQ(nodes.size(), line.size() + 1);
    const TBookBoard end = Play(full, line);
    EXPECT_EQ(nodes.back()->LeafScore, full.FinalScore(end.Squares) * -end.Side);
    EXPECT_EQ(nodes.back()->LineLength, 0);
}

// A line that ends where the side to move must pass gets a pass leaf valued
// by a search of the position after the pass, negated.
TEST(BookLearn, PassLeafIsSearchedAfterThePass)
{
    TBook book("pass", 8, 8, false, nullptr);
    std::mt19937 rng(1);
    std::vector<int> prefix;
    for (int tries = 0; prefix.empty() && tries < 2000; ++tries) {
        const auto game = RandomGame(book, rng);
        for (size_t i = 0; i < game.size(); ++i)
            if (game[i] == PassMove) {
                prefix.assign(game.begin(), game.begin() + i);
                break;
            }
    }
    ASSERT_FALSE(prefix.empty());
    const TBookBoard before = Play(book, prefix);
    ASSERT_EQ(book.CountMoves(before), 0);
    ASSERT_FALSE(book.IsGameOver(before));

    ScriptedSearcher& script = Script(book);
    script.Value = [&](const TBookBoard& b, int) { return b.Side == before.Side ? 100.0 : 7.5; };
    ASSERT_TRUE(book.LearnGame(Path(prefix), Settings(4, 1)));
    TNode* end = NodesOf(book, prefix).back();
    const TNode* pass = TBook::Children(end);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->Move, PassMove);
    EXPECT_EQ(pass->NextSibling, nullptr);
    EXPECT_EQ(pass->LeafScore, -7.5);
    EXPECT_EQ(pass->LineLength, 4);
    ASSERT_FALSE(script.Boards.empty());
    EXPECT_EQ(script.Boards.front().Side, -before.Side);
    EXPECT_EQ(script.Boards.front().Squares, before.Squares);
}

TEST(BookLearn, AbortKeepsNothingAndSavesNothing)
{
    TBook book("abort", 8, 8, false, nullptr);
    Script(book);
    ASSERT_TRUE(book.LearnGame(Path(Line("f5 d6 c3 d3 c4")), Settings(4, 20)));
    const auto bytes = book.SaveToBuffer();
    const size_t count = book.NodeCount();
    std::vector<double> values;
    for (const auto& [node, board] : Positions(book)) values.push_back(node->Value);

    book.SetRandomness(3);
    book.OnProgress = [&](TBook& b, int n) {
        if (n == 3) b.Abort();
    };
    EXPECT_FALSE(book.LearnGame(Path(Line(WipeOut)), Settings(4, 20)));
    EXPECT_TRUE(book.Aborted);
    EXPECT_TRUE(book.RandomOn);
    EXPECT_EQ(book.NodeCount(), count);
    EXPECT_EQ(book.SaveToBuffer(), bytes);
    std::vector<double> after;
    for (const auto& [node, board] : Positions(book)) after.push_back(node->Value);
    EXPECT_EQ(after, values);
    EXPECT_FALSE(book.SaveToFile()); // nothing written, nothing reported as saved
    TBookBoard start;
    book.InitBoard(start);
    EXPECT_EQ(book.CountDeviationsNeeded(book.Root, start), 0);

    // The next learning starts afresh and keeps its work.
    book.OnProgress = nullptr;
    EXPECT_TRUE(book.LearnGame(Path(Line(WipeOut)), Settings(4, 20)));
    EXPECT_GT(book.NodeCount(), count);
}

TEST(BookLearn, FailingSearchRestoresStateAndKeepsTheTreeConsistent)
{
    TBook book("fail", 8, 8, false, nullptr);
    ScriptedSearcher& script = Script(book);
    book.SetRandomness(2);
    script.ThrowAt = 4;
    EXPECT_THROW(book.LearnGame(Path(Line(WipeOut)), Settings(4, 20)), std::runtime_error);
    EXPECT_TRUE(book.RandomOn);
    EXPECT_EQ(book.Randomness, 2);
    // Values already agree with the tree that was kept.
    std::vector<double> values;
    for (const auto& [node, board] : Positions(book)) values.push_back(node->Value);
    book.Recompute();
    std::vector<double> again;
    for (const auto& [node, board] : Positions(book)) again.push_back(node->Value);
    EXPECT_EQ(values, again);
    // Learning again completes the work.
    script.ThrowAt = 0;
    EXPECT_TRUE(book.LearnGame(Path(Line(WipeOut)), Settings(4, 20)));
    EXPECT_EQ(NodesOf(book, Line(WipeOut)).back()->Value, 64);
}

TEST(BookLearn, IllegalMoveEndsTheLineWithoutLeaf)
{
    TBook book("illegal", 8, 8, false, nullptr);
    ScriptedSearcher& script = Script(book);
    ASSERT_TRUE(book.LearnGame(Path(Line("d3 c3 a1 b3")), Settings(4, 20)));
    // d3 c3 is added; a1 is illegal, so no leaf below c3 and no search for
    // it. c3 then counts as d3's leaf; the expansion still gives the root
    // its deviations.
    auto nodes = NodesOf(book, Line("d3 c3"));
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[2]->FirstChild, nullptr);
    EXPECT_EQ(nodes[2]->LeafScore, NoBookValue);
    EXPECT_GT(script.Calls, 0);
    EXPECT_EQ(ChildCount(nodes[1]), 1);
    EXPECT_EQ(ChildCount(book.Root), 4);
}

TEST(BookLearn, NoSearcherIsAClearError)
{
    TBook book("none", 8, 8, false, nullptr);
    try {
        book.LearnGame(Path(Line("d3 c3")), Settings(4, 20));
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("no engine"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(book.RandomOn);
}

// Links to a shared target, nested deep: each target is valued once per
// pass (otherwise 3^60 visits), with the right values.
TEST(BookValues, SharedTargetsAreValuedOncePerPass)
{
    TBook book("shared", 8, 8, false, nullptr);
    TNode* t = book.Root;
    std::vector<TNode*> chain{t};
    for (int level = 0; level < 60; ++level) {
        TNode* next = book.NewNode();
        next->Move = 11; // the tree's shape is all that negamax reads
        t->FirstChild = next;
        TNode* prev = next;
        for (int k = 0; k < 2; ++k) {
            TNode* link = book.NewNode();
            link->Move = 12 + k;
            link->IsLink = true;
            link->FirstChild = next;
            prev->NextSibling = link;
            prev = link;
        }
        t = next;
        chain.push_back(t);
    }
    t->LeafScore = 5;
    t->LineLength = 4;
    book.Recompute();
    for (size_t i = 0; i < chain.size(); ++i) {
        const double v = (chain.size() - 1 - i) % 2 == 0 ? 5 : -5;
        ASSERT_EQ(chain[i]->Value, v) << i;
    }
    EXPECT_EQ(chain[59]->LineLength, 5);
    EXPECT_EQ(book.Root->LineLength, 64);
}
