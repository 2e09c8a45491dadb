/*
 * Entry points for one timed search, an engine match and a printed game. RunSearch searches or
 * solves one fixed position to a depth. RunMatch plays each opening twice with colours swapped,
 * hands game indices to worker threads that each own a pair of engines, then totals the records in
 * game order. RunPlay prints a game move by move through a callback. Openings are either every
 * two-ply line from the start or seeded random lines, so they repeat from run to run.
 */
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>

#include "Commands.h"
#include "EngineGame.h"

using namespace kelvaris;
using namespace kelvaris::bench;

namespace {

int ParseKind(const std::string& s)
{
    // Any number other than the three board-type constants throws.
    const int kind = std::stoi(s);
    if (kind != BoardType8x8 && kind != BoardType10x10 && kind != BoardTypeOctagon)
        throw std::runtime_error("KIND must be 8, 10 or 88");
    return kind;
}

// Openings: every line of two plies from the start, in move-list order.
std::vector<std::vector<int>> TwoPlyOpenings(TOthelloEngine& e)
{
    std::vector<std::vector<int>> lines;
    e.NewGamePosition();
    TMoveList first;
    e.GenerateMovesHashed(first);
    for (TMoveRecord* a = first.First(); a; a = a->Next) {
        // Each first move is made and the side switched to list the replies. The steps are then
        // reversed in the opposite order, so the engine is back at the start before the next first
        // move.
        e.MakeMove(*a);
        e.SwitchPlayer();
        TMoveList second;
        e.GenerateMovesHashed(second);
        for (TMoveRecord* b = second.First(); b; b = b->Next) lines.push_back({a->Square, b->Square});
        e.SwitchPlayer();
        e.UndoMove(*a);
    }
    return lines;
}

// `count` different openings of `plies` random moves from the start
// position, drawn by a fixed sequence (the same in every run).
std::vector<std::vector<int>> RandomOpenings(TOthelloEngine& e, int count, int plies)
{
    // A fixed seed yields the same openings on every run. seen drops a line already drawn.
    std::mt19937 rng(20240917u);
    std::set<std::vector<int>> seen;
    std::vector<std::vector<int>> lines;
    // Tries are capped at count*100, so fewer than count openings come back when the tree holds
    // too few distinct lines of that length.
    for (int tries = 0; static_cast<int>(lines.size()) < count && tries < count * 100; ++tries) {
        e.NewGamePosition();
        std::vector<int> line;
        while (static_cast<int>(line.size()) < plies) {
            TMoveList list;
            e.GenerateMovesHashed(list);
            std::vector<TMoveRecord*> moves;
            for (TMoveRecord* r = list.First(); r; r = r->Next) moves.push_back(r);
            if (moves.empty()) break; // no pass in an opening
            TMoveRecord* r = moves[rng() % moves.size()];
            line.push_back(r->Square);
            e.MakeMove(*r);
            e.SwitchPlayer();
        }
        // Only complete lines are kept; a line cut short by a side with no move is discarded.
        if (static_cast<int>(line.size()) == plies && seen.insert(line).second) lines.push_back(line);
    }
    return lines;
}

} // namespace

int RunSearch(const Args& args)
{
    if (args.size() < 2 || args.size() > 4) throw std::runtime_error("usage: search KIND DEPTH [EMPTIES [ENGINE]]");
    const int kind = ParseKind(args[0]);
    const int depth = std::stoi(args[1]);
    if (depth < 0 || depth > 60) throw std::runtime_error("DEPTH must be 0..60");
    auto e = MakeBenchEngine(kind, args.size() > 3 ? args[3] : "plain");
    // The default leaves 20 squares filled, for example 44 empties on a 64-square board. The upper
    // bound keeps at least 4 discs.
    const int empties = args.size() > 2 ? std::stoi(args[2]) : e->SquareCount() - 20;
    if (empties < 1 || empties > e->SquareCount() - 4) throw std::runtime_error("EMPTIES out of range");
    FixedPosition(*e, empties);
    TFixedSearchInfo info;
    info.Depth = depth;
    info.SolveEmpties = depth >= empties ? empties : 0; // a depth reaching the end solves exactly
    int move = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const int32_t value = e->ThinkFixed(info, move);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%s", BoardText(*e).c_str());
    std::printf(
        "search %d, %d empties, %s to move, %s %d: value %.3f, best move %s, %lld nodes in %.3f s, %.0f nodes/s\n",
        kind, empties, e->SideToMove == Black ? "black" : "white", info.SolveEmpties ? "exact solve" : "depth",
        info.SolveEmpties ? empties : depth, value / double(DiscValue),
        move == PassMove ? "pass" : e->MoveToText(move).c_str(), static_cast<long long>(e->NodeCount), s,
        s > 0 ? e->NodeCount / s : 0.0);
    return 0;
}

int RunMatch(const Args& args)
{
    if (args.size() < 3 || args.size() > 5)
        throw std::runtime_error(
            "usage: match KIND PLAYER_A PLAYER_B [OPENINGS [THREADS]]  (PLAYER: NAME[@DIR][:DEPTH]; "
            "OPENINGS: a count of two-ply openings, or random:N[:PLIES])");
    const int kind = ParseKind(args[0]);
    const PlayerSpec a = ParsePlayer(args[1], kind), b = ParsePlayer(args[2], kind);
    // hardware_concurrency may return 0, so both paths are raised to at least one thread.
    const int threads =
        args.size() > 4 ? std::max(1, std::stoi(args[4])) : std::max(1u, std::thread::hardware_concurrency());
    // Every thread plays with its own pair of engines; they are built here,
    // one after the other (their tables draw keys from one generator).
    std::vector<std::unique_ptr<TOthelloEngine>> ea, eb;
    for (int t = 0; t < threads; ++t) {
        ea.push_back(MakePlayerEngine(kind, a));
        eb.push_back(MakePlayerEngine(kind, b));
    }
    std::vector<std::vector<int>> openings;
    // "random:N[:PLIES]" is matched as a prefix and stripped of its 7 characters. For example,
    // "random:50:12" gives 50 openings of 12 plies; without PLIES, 8x8 uses 8 and other kinds use
    // 10.
    if (args.size() > 3 && args[3].rfind("random:", 0) == 0) {
        const std::string spec = args[3].substr(7);
        const auto colon = spec.find(':');
        const int count = std::stoi(spec.substr(0, colon));
        const int plies =
            colon == std::string::npos ? (kind == BoardType8x8 ? 8 : 10) : std::stoi(spec.substr(colon + 1));
        openings = RandomOpenings(*ea[0], count, plies);
    } else {
        openings = TwoPlyOpenings(*ea[0]);
        // A numeric OPENINGS keeps the first that many two-ply lines; a larger count keeps them
        // all.
        if (args.size() > 3) openings.resize(std::min<size_t>(openings.size(), std::stoul(args[3])));
    }
    // Game i uses opening i/2. Even i has A as black and odd i has A as white.
    const int games = static_cast<int>(openings.size()) * 2;
    std::vector<GameRecord> records(games);
    std::atomic<int> next{0};
    std::exception_ptr error;
    std::mutex errorLock;
    auto worker = [&](int t) {
        // next++ is an atomic fetch-and-add, so each game index goes to exactly one thread. Each
        // records[i] therefore has a single writer and needs no lock.
        for (int i = next++; i < games; i = next++) {
            const bool aIsBlack = i % 2 == 0;
            TOthelloEngine& black = aIsBlack ? *ea[t] : *eb[t];
            TOthelloEngine& white = aIsBlack ? *eb[t] : *ea[t];
            try {
                // A fresh table for every game: results do not depend on which thread played what before.
                black.ClearTables();
                white.ClearTables();
                records[i] = PlayGame(black, white, aIsBlack ? a.Settings : b.Settings,
                                      aIsBlack ? b.Settings : a.Settings, openings[i / 2]);
            } catch (...) {
                std::lock_guard<std::mutex> g(errorLock);
                if (!error) error = std::current_exception();
                // Only the first exception is kept. Setting next to games makes every thread stop
                // after its current game, and the exception is rethrown after the joins.
                next = games;
            }
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(worker, t);
    for (auto& th : pool) th.join();
    if (error) std::rethrow_exception(error);

    double points = 0;
    int64_t nodes[2] = {0, 0};
    double seconds[2] = {0, 0};
    int64_t discs = 0;
    int wipedOut[2] = {0, 0}; // games A, B ended with no disc
    for (int i = 0; i < games; ++i) {
        const bool aIsBlack = i % 2 == 0;
        const GameRecord& g = records[i];
        // FinalScore is black's margin, so it is negated when A played white. points then gives 1
        // for a win, 0.5 for a draw and 0 for a loss.
        const int forA = aIsBlack ? g.FinalScore : -g.FinalScore;
        points += forA > 0 ? 1 : forA == 0 ? 0.5 : 0;
        discs += forA;
        if (g.Discs[aIsBlack ? 0 : 1] == 0) ++wipedOut[0];
        if (g.Discs[aIsBlack ? 1 : 0] == 0) ++wipedOut[1];
        // Index 0 of Discs, Nodes and Seconds is black and index 1 is white; each is mapped to A
        // or B by colour.
        nodes[aIsBlack ? 0 : 1] += g.Nodes[0];
        nodes[aIsBlack ? 1 : 0] += g.Nodes[1];
        seconds[aIsBlack ? 0 : 1] += g.Seconds[0];
        seconds[aIsBlack ? 1 : 0] += g.Seconds[1];
        // Games print in index order after all threads have joined, so the output does not depend
        // on thread scheduling.
        std::printf("game %3d  A %s  %+4d for A  %s\n", i + 1, aIsBlack ? "black" : "white", forA,
                    MovesText(*ea[0], g.Moves).c_str());
    }
    std::printf("A = %s, B = %s on %d: A scores %.1f of %d (%.1f%%), %+.2f discs a game; wiped out: A %d, "
                "B %d; nodes A %lld (%.1f s), B %lld (%.1f s)\n",
                args[1].c_str(), args[2].c_str(), kind, points, games, 100.0 * points / games,
                static_cast<double>(discs) / games, wipedOut[0], wipedOut[1], static_cast<long long>(nodes[0]), seconds[0],
                static_cast<long long>(nodes[1]), seconds[1]);
    return 0;
}

int RunPlay(const Args& args)
{
    if (args.empty() || args.size() > 3) throw std::runtime_error("usage: play KIND [PLAYER_BLACK [PLAYER_WHITE]]");
    const int kind = ParseKind(args[0]);
    const PlayerSpec pb = ParsePlayer(args.size() > 1 ? args[1] : "plain:4", kind);
    const PlayerSpec pw = ParsePlayer(args.size() > 2 ? args[2] : "plain:4", kind);
    auto black = MakePlayerEngine(kind, pb), white = MakePlayerEngine(kind, pw);
    std::printf("%s", BoardText(*black).c_str());
    int ply = 0;
    const GameRecord g =
        PlayGame(*black, *white, pb.Settings, pw.Settings, {}, [&](TOthelloEngine& e, int move, int value) {
            ++ply;
            if (move == PassMove && e.CountMoves() == 0) return;         // the closing passes
            const char* who = e.SideToMove == White ? "black" : "white"; // the mover has just switched
            std::printf("\n%d. %s %s (%.2f)\n%s", ply, who, move == PassMove ? "passes" : e.MoveToText(move).c_str(),
                        value / double(DiscValue), BoardText(e).c_str());
        });
    // FinalScore is from black's side, and its absolute value is printed as the margin.
    std::printf("\n%s\nresult: black %s by %d\n", MovesText(*black, g.Moves).c_str(),
                g.FinalScore > 0   ? "wins"
                : g.FinalScore < 0 ? "loses"
                                   : "draws",
                g.FinalScore < 0 ? -g.FinalScore : g.FinalScore);
    return 0;
}
