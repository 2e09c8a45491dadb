// Learning with the engine's own search behind the book.
#include <gtest/gtest.h>

#include <cstring>

#include "BookTestUtil.h"
#include "SearchSupport.h"

using namespace kelvaris;
using namespace kelvaris::test;

namespace {

const char* const WipeOut = "d3 c3 b3 d2 e1 d6 d7 e3 f4";

// Counts the searches of the searcher it wraps.
class Counting : public TBookSearcher {
public:
    explicit Counting(std::unique_ptr<TBookSearcher> inner) : Inner(std::move(inner)) {}
    void Prepare(const TFixedSearchInfo& s) override { Inner->Prepare(s); }
    TSearchResult Search(const TBookBoard& b, const uint8_t (&x)[BoardCells]) override
    {
        ++Calls;
        return Inner->Search(b, x);
    }
    bool Stopped() const override { return Inner->Stopped(); }
    std::unique_ptr<TBookSearcher> Inner;
    int Calls = 0;
};

bool NoExclusions(const TOthelloEngine& e)
{
    static const uint8_t zero[BoardCells] = {};
    return std::memcmp(e.RootExcluded, zero, BoardCells) == 0;
}

// The engine's own value of a position, in discs from its side to move.
double Search(TOthelloEngine& e, const TBookBoard& b, const TFixedSearchInfo& s, int& move)
{
    e.SetPosition(b.Squares, b.Side);
    return e.ThinkFixed(s, move) / double(DiscValue);
}

} // namespace

TEST(BookEngine, LearnsTheWipeOutAndNothingTwice)
{
    auto engine = MakeEngine(BoardType8x8);
    TBook book("engine", 8, 8, false, engine.get());
    auto counting = std::make_unique<Counting>(MakeEngineSearcher(engine.get()));
    Counting& count = *counting;
    book.SetSearcher(std::move(counting));
    const TFixedSearchInfo settings = Settings(2, 8);
    ASSERT_TRUE(book.LearnGame(Path(Line(WipeOut)), settings));
    EXPECT_EQ(engine->Evaluation->FixedSearch.Depth, 2);
    EXPECT_EQ(engine->Evaluation->FixedSearch.SolveEmpties, 8);
    EXPECT_TRUE(NoExclusions(*engine));
    EXPECT_GT(count.Calls, 7);

    TBookPath p;
    book.FindPosition(Play(book, Line(WipeOut)), p);
    ASSERT_NE(p.Node, nullptr);
    EXPECT_EQ(p.Node->Value, 64);
    // Black to move before f4 wins everything, so its node is lost for white.
    book.FindPosition(Play(book, Line("d3 c3 b3 d2 e1 d6 d7 e3")), p);
    EXPECT_EQ(p.Node->Value, -64);

    // Every searched leaf holds the engine's value of the move it made: the
    // value of its parent's position with the book's other moves excluded
    // at the time, which for the last leaf of a node is the best open move.
    const auto positions = Positions(book);
    int checked = 0;
    for (const auto& [node, board] : positions) {
        const TNode* last = nullptr;
        uint8_t excluded[BoardCells] = {};
        for (const TNode* c = node->FirstChild; c; c = c->NextSibling) {
            if (last) excluded[last->Move] = 2;
            last = c;
        }
        if (!last || last->IsLink || last->FirstChild || last->LineLength != 4) continue;
        engine->SetPosition(board.Squares, board.Side);
        std::memcpy(engine->RootExcluded, excluded, BoardCells);
        int move = 0;
        const double v = engine->ThinkFixed(settings, move) / double(DiscValue);
        std::memset(engine->RootExcluded, 0, BoardCells);
        EXPECT_EQ(move, last->Move);
        EXPECT_EQ(v, last->LeafScore);
        ++checked;
    }
    EXPECT_GT(checked, 5);

    const auto bytes = book.SaveToBuffer();
    count.Calls = 0;
    ASSERT_TRUE(book.LearnGame(Path(Line(WipeOut)), settings));
    EXPECT_EQ(count.Calls, 0);
    EXPECT_EQ(book.SaveToBuffer(), bytes);
}

TEST(BookEngine, PassLeafIsTheNegatedValueAfterThePass)
{
    auto engine = MakeEngine(BoardType8x8);
    TBook book("pass", 8, 8, false, engine.get());
    std::mt19937 rng(1);
    std::vector<int> prefix;
    while (prefix.empty()) {
        const auto game = RandomGame(book, rng);
        for (size_t i = 0; i < game.size() && prefix.empty(); ++i)
            if (game[i] == PassMove) prefix.assign(game.begin(), game.begin() + i);
    }
    const TFixedSearchInfo settings = Settings(3, 1);
    ASSERT_TRUE(book.LearnGame(Path(prefix), settings));
    TBookPath p;
    book.FindPosition(Play(book, prefix), p);
    ASSERT_NE(p.Node, nullptr);
    const TNode* pass = TBook::Children(p.Node);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->Move, PassMove);

    TBookBoard after = Play(book, prefix);
    TBook::SwitchSide(after);
    int move = 0;
    EXPECT_EQ(pass->LeafScore, -Search(*engine, after, settings, move));
    EXPECT_NE(pass->LeafScore, 0.0);
}

// A search stopped by the user (here from the engine's depth report) gives
// no value: the learning ends as aborted and keeps nothing.
TEST(BookEngine, StoppedSearchAbortsTheLearning)
{
    auto engine = MakeEngine(BoardType8x8);
    TBook book("stop", 8, 8, false, engine.get());
    ASSERT_TRUE(book.LearnGame(Path(Line("f5 d6")), Settings(2, 8)));
    const auto bytes = book.SaveToBuffer();
    int reports = 0;
    engine->OnDepth = [&](TOthelloEngine& e, const std::string&) {
        if (++reports == 5) e.StopSearch();
    };
    EXPECT_FALSE(book.LearnGame(Path(Line(WipeOut)), Settings(3, 8)));
    EXPECT_GE(reports, 5);
    EXPECT_EQ(book.SaveToBuffer(), bytes);
    EXPECT_TRUE(NoExclusions(*engine));
    EXPECT_FALSE(book.SaveToFile());
}

TEST(BookEngine, EngineWithoutEvaluationIsAClearError)
{
    TPlainEngine engine(BoardType8x8);
    TBook book("bare", 8, 8, false, &engine);
    EXPECT_THROW(book.LearnGame(Path(Line("d3 c3")), Settings(2, 8)), std::runtime_error);
    EXPECT_TRUE(NoExclusions(engine));
}
