// The game model: history, passes, take-back, the computer's move and the
// all-moves analysis.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "BookTestUtil.h"
#include "GameInfo.h"
#include "SearchSupport.h"

using namespace kelvaris;
using namespace kelvaris::test;

namespace {

// Holds an engine and the game model that drives it. The engine is declared first, so it is built
// before the constructor body hands its raw pointer to game, and it is destroyed after game.
struct Game {
    std::unique_ptr<TPlainEngine> engine;
    TGameInfo game;

    // Attaches the engine, sets the engine option and starts a new game, in that order, so every
    // test begins from the start position of the chosen board kind with Black to move.
    explicit Game(int kind = BoardType8x8) : engine(MakeEngine(kind))
    {
        game.SetEngine(engine.get());
        game.SetEngineOption(true);
        game.NewGame();
    }
    void Play(const std::string& line)
    {
        // Parses the space-separated line with the engine's own width. A refused move leaves
        // MoveCount unchanged, and the assertion catches that; being fatal inside a void helper,
        // it ends only this helper, not the calling test.
        for (int m : Line(line, engine->Width)) {
            const int before = game.MoveCount;
            game.MakeMove(m);
            ASSERT_EQ(game.MoveCount, before + 1) << "move " << m << " was refused";
        }
    }
    // The engine and the board copy agree, and the keys are the position's own.
    void ExpectConsistent()
    {
        EXPECT_EQ(game.Squares, engine->Board);
        EXPECT_EQ(game.SideToMove, engine->SideToMove);
        // The stored keys are saved first because ComputeHash overwrites them. A mismatch means
        // the keys kept through moves or take-backs no longer match a fresh computation on the
        // current board.
        const uint32_t index = engine->HashIndex, lock = engine->HashLock;
        engine->ComputeHash();
        EXPECT_EQ(engine->HashIndex, index);
        EXPECT_EQ(engine->HashLock, lock);
    }
};

TBoard StartBoard(TOthelloEngine& e)
{
    // Resets the given engine to the new-game position as a side effect, then returns a copy of
    // its board.
    e.NewGamePosition();
    return e.Board;
}

// a1 black, b1 white: white has no move, black takes b1 with c1 and wins.
TBoard WhiteMustPass(TOthelloEngine& e)
{
    TBoard b;
    // Starts from a framed board with no discs, so only the two squares set below are occupied;
    // callers pair it with White to move.
    e.InitFrame(b);
    b[11] = Black;
    b[12] = White;
    return b;
}

} // namespace

TEST(GameInfo, PlySequences)
{
    struct Case {
        const char* line;
        int moveCount;
        int side;
        int lastMove;
        int takeBack;       // result of TakeBack
        int countAfterBack; // MoveCount after it
    };
    // From the table, TakeBack removes the last two plies and returns the move left on top, or 0
    // if none is left. With only one ply it removes nothing: f5 returns 0 and stays at 1. Three
    // plies go back to 1 and return 56, the square the f5 row reports as LastMove.
    const Case cases[] = {
        {"", 0, Black, PassMove, 0, 0},
        {"f5", 1, White, 56, 0, 1},
        {"f5 d6", 2, Black, 64, 0, 0},
        {"f5 d6 c3", 3, White, 33, 56, 1},
        {"f5 d6 c3 d3 c4", 5, White, 43, 33, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Game g;
        g.Play(c.line);
        EXPECT_EQ(g.game.MoveCount, c.moveCount);
        EXPECT_EQ(g.game.SideToMove, c.side);
        EXPECT_EQ(g.game.LastMove, c.lastMove);
        g.ExpectConsistent();
        // Move is indexed from 1. Plies alternate strictly from Black because none of these lines
        // contains a pass.
        for (int i = 1; i <= g.game.MoveCount; ++i) EXPECT_EQ(g.game.Move(i).Side, i % 2 ? Black : White);

        const auto moves = Line(c.line);
        EXPECT_EQ(g.game.TakeBack(), c.takeBack);
        EXPECT_EQ(g.game.MoveCount, c.countAfterBack);
        // The position equals the one reached by the remaining plies.
        Game fresh;
        // Replays with MakeMove directly rather than Play, so the comparison position is built
        // without the refusal check.
        for (int i = 0; i < c.countAfterBack; ++i) fresh.game.MakeMove(moves[i]);
        EXPECT_EQ(g.game.Squares, fresh.game.Squares);
        EXPECT_EQ(g.game.SideToMove, fresh.game.SideToMove);
        // Only the three-ply and five-ply rows reach this check; the others have no ply left, or
        // never had two.
        if (c.countAfterBack > 0 && c.moveCount >= 2) {
            EXPECT_EQ(g.game.LastMove, moves[c.countAfterBack - 1]);
        }
        g.ExpectConsistent();
    }
}

TEST(GameInfo, IllegalMovesAndPassesAreRefused)
{
    Game g;
    const TBoard before = g.game.Squares;
    // Both calls must be no-ops: no ply is recorded, the board is unchanged, and LastMove keeps
    // its initial PassMove.
    g.game.MakeMove(11);       // a1: not legal
    g.game.MakeMove(PassMove); // black has moves: no pass
    EXPECT_EQ(g.game.MoveCount, 0);
    EXPECT_EQ(g.game.Squares, before);
    EXPECT_FALSE(g.game.IsLegalMove(PassMove));
    EXPECT_FALSE(g.game.MustPass());
    EXPECT_FALSE(g.game.IsGameOver());
    EXPECT_EQ(g.game.LastMove, PassMove);
}

TEST(GameInfo, PassIsRecordedWithThePasser)
{
    Game g;
    g.game.SetupPosition(WhiteMustPass(*g.engine), White);
    EXPECT_TRUE(g.game.MustPass());
    EXPECT_FALSE(g.game.IsGameOver());
    EXPECT_EQ(g.game.SideToMove, White); // the game-over test leaves the side alone
    g.game.MakeMove(PassMove);
    ASSERT_EQ(g.game.MoveCount, 1);
    EXPECT_EQ(g.game.Move(1).Side, White);
    EXPECT_EQ(g.game.Move(1).Square, PassMove);
    EXPECT_EQ(g.game.SideToMove, Black);
    g.ExpectConsistent();
    g.game.MakeMove(13); // c1
    EXPECT_TRUE(g.game.IsGameOver());
    EXPECT_EQ(g.game.FinalResult(), 64);
    g.ExpectConsistent();
    // Take-back replays the pass from the set-up position.
    EXPECT_EQ(g.game.TakeBack(), 0);
    // WhiteMustPass builds a fresh board on each call, so it serves as the expected set-up
    // position.
    EXPECT_EQ(g.game.Squares, WhiteMustPass(*g.engine));
    EXPECT_EQ(g.game.SideToMove, White);
    g.ExpectConsistent();
}

TEST(GameInfo, WipeOutLineEndsTheGame)
{
    Game g;
    g.Play("d3 c3 b3 d2 e1 d6 d7 e3 f4");
    EXPECT_TRUE(g.game.IsGameOver());
    int black = 0, white = 0;
    for (int8_t c : g.game.Squares) black += c == Black, white += c == White;
    // Four start discs plus one disc per ply gives 4 + 9 = 13 occupied squares.
    EXPECT_EQ(black + white, 13);
    EXPECT_TRUE(black == 0 || white == 0);
    // The result is ±64 although only 13 discs are on the board, so a wipe-out is not scored as
    // the plain disc difference.
    EXPECT_EQ(g.game.FinalResult(), white == 0 ? 64 : -64);
    g.ExpectConsistent();
}

TEST(GameInfo, TakeBackAfterSetupReplaysFromTheSetup)
{
    Game g;
    Game other;
    other.Play("f5 f6 e6 f4"); // a position that is not the start
    const TBoard setup = other.game.Squares;
    g.game.SetupPosition(setup, Black);
    EXPECT_FALSE(g.game.StartsFromStandardPosition());
    EXPECT_EQ(g.game.LastMove, PassMove);

    TMoveList list;
    std::vector<int> plies;
    for (int i = 0; i < 3; ++i) {
        // Moves are taken straight from the engine, which shares the game's position; the first
        // generated move is always chosen.
        g.engine->GenerateMovesHashed(list);
        ASSERT_NE(list.First(), nullptr);
        plies.push_back(list.First()->Square);
        g.game.MakeMove(plies.back());
    }
    // Three plies from the set-up minus two taken back leaves one, so the top move is the first
    // ply.
    EXPECT_EQ(g.game.TakeBack(), plies[0]);
    EXPECT_EQ(g.game.MoveCount, 1);
    EXPECT_EQ(g.game.LastMove, plies[0]);
    Game check;
    check.game.SetupPosition(setup, Black);
    check.game.MakeMove(plies[0]);
    EXPECT_EQ(g.game.Squares, check.game.Squares);
    EXPECT_EQ(g.game.SideToMove, check.game.SideToMove);
    g.ExpectConsistent();

    // A set-up equal to the standard start is an ordinary game.
    g.game.SetupPosition(StartBoard(*other.engine), Black);
    EXPECT_TRUE(g.game.StartsFromStandardPosition());
}

TEST(GameInfo, CoordinatesAndClock)
{
    for (int kind : {BoardType8x8, BoardType10x10}) {
        Game g(kind);
        const int n = g.engine->BoardSize;
        // Coordinates are 1-based on both axes, up to the board size.
        for (int y = 1; y <= n; ++y)
            for (int x = 1; x <= n; ++x) {
                int sx, sy;
                g.game.SquareToXY(g.game.XYToSquare(x, y), sx, sy);
                EXPECT_EQ(sx, x);
                EXPECT_EQ(sy, y);
                EXPECT_EQ(g.game.GetSquare(x, y), g.game.Squares[g.game.XYToSquare(x, y)]);
            }
    }
    Game g;
    g.game.SetClock(1000, 2000);
    // At the start Black is to move and gets the first clock value; after f5, White is to move and
    // gets the second.
    EXPECT_EQ(g.engine->TimeLeft, 1000);
    g.Play("f5");
    g.game.SetClock(1000, 2000);
    EXPECT_EQ(g.engine->TimeLeft, 2000);

    g.game.ClearSquares();
    for (int s = 0; s < BoardCells; ++s)
        EXPECT_EQ(g.game.Squares[s], g.engine->Board[s] == Outside ? Outside : Empty);
    EXPECT_EQ(g.game.MoveCount, 1); // only the board copy changes
}

TEST(GameInfo, EngineMoveFromSearch)
{
    Game g;
    TFixedSearchInfo f;
    f.Depth = 3;
    f.SolveEmpties = 10;
    g.game.SetFixedSearch(f);
    EXPECT_TRUE(g.game.UseFixedSearch);
    EXPECT_EQ(g.engine->Evaluation->FixedSearch.Depth, 3);
    // The outputs are preset to sentinels so the test can see which of them the call actually
    // writes.
    int move = 0, depth = -7;
    int64_t elapsed = -1;
    bool fromBook = true;
    g.game.GetEngineMove(true, move, elapsed, fromBook, depth);
    EXPECT_FALSE(fromBook);
    EXPECT_TRUE(g.game.IsLegalMove(move));
    EXPECT_GE(elapsed, 0);
    // The fixed-depth search leaves depth untouched.
    EXPECT_EQ(depth, -7); // only the timed search reports a depth

    g.game.UseFixedSearch = false;
    g.game.SetClock(20000, 20000);
    g.game.GetEngineMove(false, move, elapsed, fromBook, depth);
    EXPECT_TRUE(g.game.IsLegalMove(move));
    EXPECT_GE(depth, 1);
}

TEST(GameInfo, BookMovesAreCheckedAndCanBeSwitchedOff)
{
    Game g;
    TFixedSearchInfo f;
    f.Depth = 2;
    f.SolveEmpties = 8;
    g.game.SetFixedSearch(f);
    g.game.Book = std::make_unique<TBook>("game", 8, 8, false, nullptr);
    TBook& book = *g.game.Book;
    TNode* c4 = book.AddChild(book.Root, 0, Sq("c4"), Play(book, Line("c4")));
    c4->LeafScore = 1.0;
    c4->LineLength = 4;
    // The recomputed book gives c4, the only child of the root, the score 1.0.
    book.Recompute();

    int move = 0, depth = 0;
    int64_t elapsed = 0;
    bool fromBook = false;
    // A book move is a line of its own: the status shows it, not the last search's.
    std::string line = "f5 d6 ";
    g.engine->OnBestLine = [&](TOthelloEngine&, const std::string& t) { line = t; };
    const double v = g.game.GetEngineMove(true, move, elapsed, fromBook, depth);
    EXPECT_TRUE(fromBook);
    EXPECT_EQ(move, Sq("c4"));
    EXPECT_DOUBLE_EQ(v, 1.0);
    EXPECT_EQ(line, "c4 ");

    // Called with false, the same position does not take the book move.
    g.game.GetEngineMove(false, move, elapsed, fromBook, depth);
    EXPECT_FALSE(fromBook);

    // A damaged book offering a square that is not legal here: the search answers.
    TBookBoard nowhere = Play(book, {});
    // With the side flipped, the board stored for a1 matches no position reached by play, and a1
    // is not legal from the start.
    nowhere.Side = White; // a position the tree does not hold
    TNode* a1 = book.AddChild(book.Root, 0, Sq("a1"), nowhere);
    a1->LeafScore = 30.0;
    a1->LineLength = 4;
    book.Recompute();
    TSearchResult offered;
    TBookBoard start = Play(book, {});
    // After recomputation the book prefers the a1 entry with score 30.0 over c4, so GetEngineMove
    // has to reject that move and search instead.
    ASSERT_TRUE(book.GetBookMove(start, offered));
    ASSERT_EQ(offered.Move, Sq("a1"));
    g.game.GetEngineMove(true, move, elapsed, fromBook, depth);
    EXPECT_FALSE(fromBook);
    EXPECT_TRUE(g.game.IsLegalMove(move));
}

TEST(GameInfo, LearningSkipsGamesFromSetups)
{
    Game g;
    g.game.Book = std::make_unique<TBook>("learn", 8, 8, false, nullptr);
    ScriptedSearcher& s = Script(*g.game.Book);
    int starts = 0;
    g.game.OnLearnStart = [&](TGameInfo&) { ++starts; };
    Game other;
    other.Play("f5 f6");
    g.game.SetupPosition(other.game.Squares, Black);
    // A game from a set-up is refused before learning starts: no start event, no searcher call,
    // and the book keeps only its root.
    EXPECT_FALSE(g.game.LearnCurrentGame(g.game));
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(s.Calls, 0);
    EXPECT_EQ(g.game.Book->NodeCount(), 1u);
}

TEST(GameInfo, LearningUsesDefinedSettings)
{
    Game g;
    g.game.Book = std::make_unique<TBook>("learn", 8, 8, false, nullptr);
    ScriptedSearcher& s = Script(*g.game.Book);
    g.game.NewGame();
    g.Play("d3 c3 b3 d2 e1 d6 d7 e3 f4");
    // Never given settings: learning still searches at a real depth. Saving
    // fails here (no "books" folder in the test's directory) and says so.
    try {
        g.game.LearnCurrentGame(g.game);
    } catch (const std::exception&) {
    }
    EXPECT_GE(s.Prepares, 1);
    EXPECT_GT(s.Settings.Depth, 0);
}

// --- analysis -------------------------------------------------------------

namespace {

// Holds the arguments of one OnAnalyse callback.
struct Report {
    int move, depth;
    double score;
    int best;
};

} // namespace

TEST(GameInfoAnalyse, ReportsEveryMoveEachIteration)
{
    Game g;
    g.Play("f5 d6 c3 d3 c4");
    const int n = g.engine->CountMoves();
    std::vector<Report> reports;
    g.game.OnAnalyse = [&](TGameInfo&, int move, int depth, double score, int best) {
        reports.push_back({move, depth, score, best});
        // Iterations start at depth 2 and report n moves each. At depth 4 the count reaches 3n
        // only after the last move of that iteration, so the stop comes at the end of a full
        // depth-4 pass.
        if (depth == 4 && reports.size() % n == 0) g.game.StopAnalysis();
    };
    g.game.AbortAnalysis = false;
    // The callback, and so StopAnalysis, runs on the worker thread; join returns once Analyse
    // ends.
    std::thread worker([&] { g.game.Analyse(); });
    worker.join();
    ASSERT_EQ(reports.size(), static_cast<size_t>(3 * n)); // depths 2, 3 and 4
    for (int it = 0; it < 3; ++it) {
        std::set<int> seen;
        double best = -1e9;
        for (int k = 0; k < n; ++k) {
            const Report& r = reports[it * n + k];
            EXPECT_EQ(r.depth, it + 2);
            EXPECT_TRUE(g.game.IsLegalMove(r.move));
            seen.insert(r.move);
            best = std::max(best, r.score);
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(n));
        EXPECT_EQ(reports[it * n + n - 1].score <= best, true);
    }
    // After the analysis, every entry of RootExcluded is zero.
    for (uint8_t c : g.engine->RootExcluded) EXPECT_EQ(c, 0);
    g.ExpectConsistent();
}

TEST(GameInfoAnalyse, NoMovesNoEvents)
{
    Game g;
    g.game.SetupPosition(WhiteMustPass(*g.engine), White);
    int events = 0;
    g.game.OnAnalyse = [&](TGameInfo&, int, int, double, int) { ++events; };
    // Runs on the test thread: White has no move to analyse, so no callback fires.
    g.game.Analyse();
    EXPECT_EQ(events, 0);
}

// A stop sent from another thread ends the analysis promptly, wherever it
// arrives: before the analysis starts, as it starts, or deep in a long solve.
TEST(GameInfoAnalyse, StopsPromptlyFromAnotherThread)
{
    for (int delayMs : {-1, 0, 1, 5, 50, 300}) {
        SCOPED_TRACE(delayMs);
        Game g(BoardType10x10);
        // Three plies on 10x10 give a position where each iteration takes long enough for the
        // later stop delays to land mid-search.
        for (int i = 0; i < 3; ++i) { // long analyses on 10x10
            TMoveList list;
            g.engine->GenerateMovesHashed(list);
            g.game.MakeMove(list.First()->Square);
        }
        // The callback writes on the worker thread.
        std::atomic<int> events{0};
        g.game.OnAnalyse = [&](TGameInfo&, int, int, double, int) { ++events; };
        g.game.AbortAnalysis = false;
        // A stop sent before Analyse starts must still take effect, so the expected event count is
        // zero.
        if (delayMs < 0) g.game.StopAnalysis(); // pending before the start
        const auto t0 = std::chrono::steady_clock::now();
        std::thread worker([&] { g.game.Analyse(); });
        if (delayMs >= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            g.game.StopAnalysis();
        }
        worker.join();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // The 10-second limit is far below how long an unstopped 10x10 analysis runs.
        EXPECT_LT(s, 10.0) << "the analysis did not stop";
        if (delayMs < 0) {
            EXPECT_EQ(events.load(), 0);
        }
        for (uint8_t c : g.engine->RootExcluded) EXPECT_EQ(c, 0);
        g.ExpectConsistent();
    }
}
