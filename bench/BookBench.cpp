/*
 * Times the opening book in two ways. The files command learns random games into a fresh book
 * through a scripted searcher, then times saving, loading and recomputing, checks the reloaded
 * book against the original, and times lookups of new positions. The learn command learns
 * engine-played games into an empty book and counts the searches each learning costs. RunBook
 * parses the arguments and picks one of the two. Every generator has a fixed seed, so the same
 * arguments replay the same games.
 */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>

#include <unistd.h>

#include "Book.h"
#include "Commands.h"
#include "EngineGame.h"
#include "GameKinds.h"
#include "OthelloEngine.h"

using namespace kelvaris;
namespace fs = std::filesystem;

namespace {

double Seconds(std::chrono::steady_clock::time_point t0)
{
    // Elapsed seconds since t0 on the monotonic clock, as a double.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Stands in for the engine when a book is generated: the first open move,
// a pseudo-random value.
class QuickSearcher : public TBookSearcher {
public:
    // Keeps references to the book and the generator, so both must stay alive while the book can
    // still search.
    QuickSearcher(TBook& book, std::mt19937& rng) : Book(book), Rng(rng) {}
    void Prepare(const TFixedSearchInfo&) override {}
    // Scans squares in index order and returns the first legal one that excluded does not mark.
    // Its value is Rng() % 41 minus 20, an integer in -20..20; for example, a remainder of 5 gives
    // -15. When no square qualifies it returns a pass with value 0. No search runs, so the timings
    // measure the book's own work.
    TSearchResult Search(const TBookBoard& board, const uint8_t (&excluded)[BoardCells]) override
    {
        for (int s = 0; s < Book.Width * Book.Width; ++s)
            if (s != PassMove && excluded[s] == 0 && Book.IsLegalMove(board, s))
                return {s, static_cast<double>(static_cast<int>(Rng() % 41) - 20)};
        return {PassMove, 0.0};
    }
    TBook& Book;
    std::mt19937& Rng;
};

// narrow: choose among the first two moves only, so that lines meet often.
std::vector<int> RandomLine(TBook& book, std::mt19937& rng, bool narrow)
{
    // Plays from the start position until the game is over and records every move, passes
    // included. A move is drawn uniformly from the legal squares, or from the first two when
    // narrow is set: with legal squares {a, b, c}, choices is 2, so only a or b can be drawn.
    std::vector<int> line;
    TBookBoard b;
    book.InitBoard(b);
    while (!book.IsGameOver(b)) {
        std::vector<int> moves;
        for (int s = 0; s < book.Width * book.Width; ++s)
            if (s != PassMove && book.IsLegalMove(b, s)) moves.push_back(s);
        // When there are no legal moves, choices is 0, but the pass is taken before the modulo, so
        // it never divides by zero.
        const size_t choices = narrow ? std::min<size_t>(2, moves.size()) : moves.size();
        const int m = moves.empty() ? PassMove : moves[rng() % choices];
        TBookUndo u;
        // The side is switched after every move, passes too, so the side to move alternates even
        // through a pass.
        book.MakeMove(b, u, m);
        TBook::SwitchSide(b);
        line.push_back(m);
    }
    return line;
}

// Counts link children over the whole tree. A link counts once and is not descended into; every
// other child is walked recursively. n must not be null.
size_t CountLinks(const TNode* n)
{
    size_t k = 0;
    for (const TNode* c = n->FirstChild; c; c = c->NextSibling) k += c->IsLink ? 1 : CountLinks(c);
    return k;
}

// Learns random games into a fresh book, then times saving and loading it.
int BookFiles(int games, int kind)
{
    const int size = BoardSizeOf(kind);
    // The process id in the name keeps concurrent runs apart.
    const fs::path dir = fs::temp_directory_path() / ("kelvaris-book-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir / "books");
    const fs::path old = fs::current_path();
    // The book works relative to the current directory, so it is changed here; both exits below
    // switch back and delete the directory.
    fs::current_path(dir);
    try {
        TBook book("bench", size, kind, false, nullptr);
        std::mt19937 rng(1);
        book.SetSearcher(std::make_unique<QuickSearcher>(book, rng));
        TFixedSearchInfo settings;
        settings.Depth = 4;
        settings.SolveEmpties = kind == BoardType8x8 ? 24 : 40;
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < games; ++i) {
            TBookPath line;
            // Odd games are narrow, so those lines share long prefixes and merge in the book; even
            // games spread wide.
            line.Moves = RandomLine(book, rng, i % 2 == 1);
            book.LearnGame(line, settings);
        }
        const size_t links = CountLinks(book.Root);
        std::printf("generated: %d games, %zu nodes, %zu links in %.2f s (scripted values, no search)\n", games,
                    book.NodeCount(), links, Seconds(t0));
        t0 = std::chrono::steady_clock::now();
        book.SaveToFile();
        const double save = Seconds(t0);
        // The size of the file SaveToFile has just written.
        const auto bytes = fs::file_size(book.FilePath());
        // A second book with the same name reads back the file saved above.
        TBook loaded("bench", size, kind, false, nullptr);
        t0 = std::chrono::steady_clock::now();
        loaded.LoadFromFile();
        const double load = Seconds(t0);
        t0 = std::chrono::steady_clock::now();
        loaded.Recompute();
        const double recompute = Seconds(t0);
        std::printf("save %.3f s, load %.3f s (links found, values recomputed), recompute %.4f s; %ju bytes\n", save,
                    load, recompute, static_cast<uintmax_t>(bytes));
        // The two serialized forms must be equal. A mismatch throws, and the catch below still
        // restores the directory and removes it.
        if (loaded.SaveToBuffer() != book.SaveToBuffer()) throw std::runtime_error("reloaded book differs");

        // Lookups as the game makes them: positions of fresh random games,
        // held by the book near the root and mostly not deeper.
        std::mt19937 probe(99);
        int found = 0, lookups = 0;
        t0 = std::chrono::steady_clock::now();
        for (int g = 0; g < 20; ++g) {
            const std::vector<int> line = RandomLine(book, probe, false);
            TBookBoard b;
            book.InitBoard(b);
            for (int m : line) {
                TBookUndo u;
                book.MakeMove(b, u, m);
                TBook::SwitchSide(b);
                TBookPath path;
                book.FindPosition(b, path);
                found += path.Node != nullptr;
                ++lookups;
            }
        }
        std::printf("lookup: %.1f us per position (%d of %d found)\n", Seconds(t0) * 1e6 / lookups, found, lookups);
    } catch (...) {
        fs::current_path(old);
        fs::remove_all(dir);
        throw;
    }
    fs::current_path(old);
    fs::remove_all(dir);
    return 0;
}

// Counts the searches of the engine's searcher.
class CountingSearcher : public TBookSearcher {
public:
    // Owns the wrapped searcher, forwards every call to it and counts only Search calls.
    explicit CountingSearcher(std::unique_ptr<TBookSearcher> inner) : Inner(std::move(inner)) {}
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

// Learns finished engine games (a few random opening moves, then the engine
// at depth 2 for both sides) into an empty book at the given level.
int BookLearning(int kind, const std::string& player, int solveEmpties, int games)
{
    const int size = BoardSizeOf(kind);
    bench::PlayerSpec spec = bench::ParsePlayer(player, kind);
    // A negative value, the default, keeps ParsePlayer's start of the exact solve: 14 empties on
    // 8x8, else 12.
    if (solveEmpties >= 0) spec.Settings.SolveEmpties = solveEmpties;
    auto engine = bench::MakeBenchEngine(kind, spec.Name);
    // A second engine plays the games, so the counter, which wraps only the book's engine, sees
    // just the book's searches.
    auto playerEngine = bench::MakeBenchEngine(kind, spec.Name);
    TFixedSearchInfo play;
    play.Depth = 2;
    play.SolveEmpties = 10;

    TBook book("bench", size, kind, false, engine.get());
    auto counting = std::make_unique<CountingSearcher>(MakeEngineSearcher(engine.get()));
    CountingSearcher& count = *counting;
    book.SetSearcher(std::move(counting));
    std::mt19937 rng(7);
    // Each game starts with the first four moves of a random line, then the player engine plays
    // both sides at depth 2, exact from 10 empties.
    auto game = [&] {
        std::vector<int> opening = RandomLine(book, rng, false);
        opening.resize(4);
        return bench::PlayGame(*playerEngine, *playerEngine, play, play, opening).Moves;
    };
    std::printf("learning at depth %d, exact from %d empties, engine %s, board %d\n", spec.Settings.Depth,
                spec.Settings.SolveEmpties, spec.Name.c_str(), kind);
    TBookPath line;
    line.Moves = game();
    auto t0 = std::chrono::steady_clock::now();
    book.LearnGame(line, spec.Settings);
    std::printf("first game into an empty book: %.3f s, %d searches, %zu nodes\n", Seconds(t0), count.Calls,
                book.NodeCount());
    count.Calls = 0;
    t0 = std::chrono::steady_clock::now();
    // Learning the same line a second time measures a book that already holds every position; the
    // counter was reset just before.
    book.LearnGame(line, spec.Settings);
    std::printf("the same game again: %.4f s, %d searches\n", Seconds(t0), count.Calls);
    if (games > 1) {
        count.Calls = 0;
        t0 = std::chrono::steady_clock::now();
        // Starts at 1 because the first game has been counted already. games > 1 here, so the
        // averages below never divide by zero.
        for (int i = 1; i < games; ++i) {
            line.Moves = game();
            book.LearnGame(line, spec.Settings);
        }
        const double s = Seconds(t0);
        std::printf("%d more games: %.3f s per game, %.1f searches per game, %zu nodes\n", games - 1, s / (games - 1),
                    count.Calls / double(games - 1), book.NodeCount());
    }
    return 0;
}

} // namespace

int RunBook(const Args& args)
{
    if (!args.empty() && args[0] == "learn") {
        // Every argument is optional. The kind defaults to 8 and must be 8, 10 or 88; std::stoi
        // throws on text that is not a number.
        const int kind = args.size() > 1 ? std::stoi(args[1]) : 8;
        const std::string player = args.size() > 2 ? args[2] : "plain:6";
        const int solve = args.size() > 3 ? std::stoi(args[3]) : -1;
        const int games = args.size() > 4 ? std::stoi(args[4]) : 1;
        if ((kind != 8 && kind != 10 && kind != 88) || games < 1)
            throw std::runtime_error("usage: book learn [KIND [ENGINE[:DEPTH] [SOLVE [GAMES]]]]");
        return BookLearning(kind, player, solve, games);
    }
    if (args.size() >= 2 && args[0] == "files") {
        // files needs at least one game; the kind defaults to 8.
        const int games = std::stoi(args[1]);
        const int kind = args.size() > 2 ? std::stoi(args[2]) : 8;
        if (games < 1 || (kind != 8 && kind != 10 && kind != 88))
            throw std::runtime_error("usage: book files GAMES [KIND]");
        return BookFiles(games, kind);
    }
    throw std::runtime_error("usage: book files GAMES [KIND] | book learn [KIND [ENGINE[:DEPTH] [SOLVE [GAMES]]]]");
}
