// How good an evaluation is: its error and that of short searches against
// exact values on 8x8 test positions, its error per stage against deeper
// searches on any board, and the time searches take to a depth.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>

#include "Commands.h"
#include "EngineGame.h"
#include "OthelloPatternEngine.h"

using namespace kelvaris;
using namespace kelvaris::bench;

namespace {

// One position read from a test file: the board in the engine's bordered layout, the side to move,
// and its exact score in discs.
struct TTestPosition {
    TBoard Board;
    int Side = Black;
    int Score = 0; // exact, side to move
};

// Lines "<64 squares X O -> <side X or O> ; <move>:<score>", '%' or '#'
// starting a comment line (the format of the solve command's files).
std::vector<TTestPosition> ReadTestPositions(const std::string& file)
{
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot open " + file);
    std::vector<TTestPosition> out;
    std::string line;
    for (int no = 1; std::getline(in, line); ++no) {
        if (line.empty() || line[0] == '%' || line[0] == '#') continue;
        const auto colon = line.rfind(':');
        // Line length at least 66 makes line[65], the side character, readable. rfind takes the
        // last ':' on the line, so the score is whatever follows the final colon, and stoi throws
        // when no number is there.
        if (line.size() < 66 || line[64] != ' ' || colon == std::string::npos)
            throw std::runtime_error(file + ":" + std::to_string(no) + ": not a test position with a score");
        TTestPosition p;
        // The whole array starts as Outside so the border stays off the board. Square i lands on
        // row i/8+1 and column i%8+1 of a 10-wide grid, so i=0 gives 11 and i=63 gives 88. Any
        // character but X or O reads as empty.
        p.Board.fill(Outside);
        for (int i = 0; i < 64; ++i) {
            const char c = line[i];
            p.Board[10 * (i / 8 + 1) + i % 8 + 1] = c == 'X' ? Black : c == 'O' ? White : Empty;
        }
        // Any character but 'X' makes White the side to move.
        p.Side = line[65] == 'X' ? Black : White;
        p.Score = std::stoi(line.substr(colon + 1));
        out.push_back(p);
    }
    // A file with only comments throws here, so the divisions by the position count in
    // RunEvalError never see zero.
    if (out.empty()) throw std::runtime_error(file + " holds no position");
    return out;
}

// Parses each argument from index first as a player of the given kind. With none given, the
// fallback name alone is parsed, so the list is never empty.
std::vector<PlayerSpec> Players(const Args& args, std::size_t first, int kind, const char* fallback)
{
    std::vector<PlayerSpec> players;
    for (std::size_t i = first; i < args.size(); ++i) players.push_back(ParsePlayer(args[i], kind));
    if (players.empty()) players.push_back(ParsePlayer(fallback, kind));
    return players;
}

// Shows NAME, or NAME@DIR when a directory was given, matching the PLAYER argument syntax.
std::string Label(const PlayerSpec& p) { return p.Dir.empty() ? p.Name : p.Name + "@" + p.Dir; }

// A fixed-depth search with SolveEmpties 0, so no exact endgame solve takes over. The engine value
// is turned into discs by dividing by DiscValue, and the chosen move is dropped.
double SearchValue(TOthelloEngine& e, int depth)
{
    TFixedSearchInfo info;
    info.Depth = depth;
    info.SolveEmpties = 0;
    int move = 0;
    return e.ThinkFixed(info, move) / double(DiscValue);
}

// Positions of seeded games: random openings, then the engine's own depth-2
// choices with a random move now and then, each position kept with the
// given chance.
std::vector<std::pair<TBoard, int>> GamePositions(TOthelloEngine& e, int games, double keep)
{
    // A fixed seed gives the same games, and so the same positions, for the same engine on every
    // run.
    std::mt19937 rng(777);
    std::vector<std::pair<TBoard, int>> out;
    for (int g = 0; g < games; ++g) {
        e.NewGamePosition();
        // rng() % 12 is 0..11, so each game opens with 4 to 15 random plies.
        const int randomPlies = 4 + static_cast<int>(rng() % 12);
        for (int ply = 0;; ++ply) {
            TMoveList list;
            e.GenerateMovesHashed(list);
            std::vector<int> moves;
            for (TMoveRecord* r = list.First(); r; r = r->Next) moves.push_back(r->Square);
            // A side with no move passes unless the game is over. The continue still advances ply,
            // so passes count toward randomPlies.
            if (moves.empty()) {
                if (e.GameOver()) break;
                e.PlaySquare(PassMove);
                continue;
            }
            // The position is sampled before its move is chosen, so kept positions have either
            // side to move.
            if (std::uniform_real_distribution<double>(0, 1)(rng) < keep) out.emplace_back(e.Board, e.SideToMove);
            int move = moves[rng() % moves.size()];
            // Past the random opening, four draws of five (rng() % 5 != 0) replace the random move
            // with the depth-2 choice that ThinkFixed writes into move.
            if (ply >= randomPlies && rng() % 5 != 0) {
                TFixedSearchInfo info;
                info.Depth = 2;
                e.ThinkFixed(info, move);
            }
            // The square is matched back to its record because MakeMove takes the record; the move
            // is made, then the side switches.
            for (TMoveRecord* r = list.First(); r; r = r->Next)
                if (r->Square == move) {
                    e.MakeMove(*r);
                    e.SwitchPlayer();
                    break;
                }
        }
    }
    return out;
}

} // namespace

int RunEvalError(const Args& args)
{
    if (args.empty()) throw std::runtime_error("usage: evalerror FILE [PLAYER...]  (PLAYER: NAME[@DIR])");
    const auto positions = ReadTestPositions(args[0]);
    const auto players = Players(args, 1, BoardType8x8, "morvik");
    // sums[i] holds the error summed at depths[i].
    const int depths[] = {1, 2, 4, 6};
    std::printf("%zu positions; mean absolute error in discs against the exact score\n", positions.size());
    std::printf("%-28s %8s", "evaluation", "static");
    for (int d : depths) std::printf("  depth %d", d);
    std::printf("   by empties (static): 20 21 22 23 24\n");
    for (const PlayerSpec& p : players) {
        auto e = MakePlayerEngine(BoardType8x8, p, 20);
        double sum = 0, sums[4] = {0, 0, 0, 0};
        double byEmpties[5] = {0, 0, 0, 0, 0};
        int counts[5] = {0, 0, 0, 0, 0};
        for (const TTestPosition& t : positions) {
            e->SetPosition(t.Board, t.Side);
            // The tables are cleared once per position, before the static value. The four searches
            // then run in turn on the same tables, so each later depth starts with what the
            // earlier ones stored.
            e->ClearTables();
            // The static value is compared directly with the exact score, both taken for the side
            // to move.
            const double err = std::fabs(e->Evaluate() / double(DiscValue) - t.Score);
            sum += err;
            // Empties bucket: clamp(Empties - 20, 0, 4). For example, 22 empties go to bucket 2,
            // 18 to bucket 0 and 30 to bucket 4, matching the header labels 20..24.
            const int k = std::clamp(e->Empties - 20, 0, 4);
            byEmpties[k] += err;
            ++counts[k];
            for (int i = 0; i < 4; ++i) sums[i] += std::fabs(SearchValue(*e, depths[i]) - t.Score);
        }
        const double n = static_cast<double>(positions.size());
        std::printf("%-28s %8.2f", Label(p).c_str(), sum / n);
        for (double s : sums) std::printf(" %8.2f", s / n);
        std::printf("   ");
        // A bucket with no position prints 0.00.
        for (int k = 0; k < 5; ++k) std::printf(" %5.2f", counts[k] ? byEmpties[k] / counts[k] : 0.0);
        std::printf("\n");
    }
    return 0;
}

int RunEvalStages(const Args& args)
{
    if (args.size() < 2)
        throw std::runtime_error("usage: evalstages KIND DEPTH [PLAYER...]  (PLAYER: NAME[@DIR])");
    const int kind = std::stoi(args[0]);
    const int depth = std::stoi(args[1]);
    if (depth < 1 || depth > 20) throw std::runtime_error("DEPTH must be 1..20");
    // Any kind that is neither 8x8 nor 10x10 falls back to the "octagon" player.
    const char* fallback = kind == BoardType8x8 ? "morvik" : kind == BoardType10x10 ? "10x10" : "octagon";
    const auto players = Players(args, 2, kind, fallback);
    std::vector<std::unique_ptr<TOthelloEngine>> engines;
    for (const PlayerSpec& p : players) engines.push_back(MakePlayerEngine(kind, p, 20));
    // The same positions for every player: games of the first one.
    const auto positions = GamePositions(*engines[0], 40, 0.25);
    std::printf("%zu positions; mean absolute error in discs of the evaluation against a depth-%d search, by "
                "stage of the first evaluation\n",
                positions.size(), depth);
    for (std::size_t i = 0; i < players.size(); ++i) {
        TOthelloEngine& e = *engines[i];
        // Only pattern engines have stages. Every position of any other engine falls into stage 0.
        auto* pattern = dynamic_cast<TOthelloPatternEngine*>(&e);
        // There are 32 stage slots, indexed by the value of StageOf.
        std::vector<double> sum(32, 0.0);
        std::vector<int> count(32, 0);
        double total = 0;
        for (const auto& [board, side] : positions) {
            e.SetPosition(board, side);
            e.ClearTables();
            // The static value is taken before the search on freshly cleared tables. The reference
            // is this same engine's own depth search.
            const double err = std::fabs(e.Evaluate() / double(DiscValue) - SearchValue(e, depth));
            // The stage comes from the number of discs on the board, own plus other.
            const int stage = pattern ? pattern->StageOf(e.OwnDiscs + e.OtherDiscs) : 0;
            sum[stage] += err;
            ++count[stage];
            total += err;
        }
        std::printf("%-28s all %6.2f  stages:", Label(players[i]).c_str(), total / positions.size());
        for (int s = 0; s < 32; ++s)
            if (count[s]) std::printf(" %d:%.2f", s, sum[s] / count[s]);
        std::printf("\n");
    }
    return 0;
}

int RunDepthTime(const Args& args)
{
    if (args.size() < 3)
        throw std::runtime_error("usage: depthtime KIND DEPTH PLAYER...  (PLAYER: NAME[@DIR]; the same positions "
                                 "searched by each)");
    const int kind = std::stoi(args[0]);
    const int depth = std::stoi(args[1]);
    if (depth < 1 || depth > 30) throw std::runtime_error("DEPTH must be 1..30");
    const auto players = Players(args, 2, kind, "plain");
    std::vector<std::unique_ptr<TOthelloEngine>> engines;
    for (const PlayerSpec& p : players) engines.push_back(MakePlayerEngine(kind, p, 22));
    auto positions = GamePositions(*engines[0], 12, 0.2);
    // Midgame positions only: the depth must not reach the end.
    std::erase_if(positions, [&](const auto& p) {
        int empties = 0;
        for (int8_t c : p.first) empties += c == Empty;
        return empties < depth + 12;
    });
    std::printf("%zu positions, fixed depth %d (selective as the program searches)\n", positions.size(), depth);
    std::vector<std::vector<double>> values(players.size());
    for (std::size_t i = 0; i < players.size(); ++i) {
        TOthelloEngine& e = *engines[i];
        int64_t nodes = 0;
        double seconds = 0;
        for (const auto& [board, side] : positions) {
            e.SetPosition(board, side);
            e.ClearTables();
            // Only the search is timed; SetPosition and ClearTables lie outside the measured span.
            const auto t0 = std::chrono::steady_clock::now();
            values[i].push_back(SearchValue(e, depth));
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            nodes += e.NodeCount;
        }
        double diff = 0;
        // Each player's values are compared position by position with player 0's values, so the
        // first line always shows 0.00.
        for (std::size_t k = 0; k < positions.size(); ++k) diff += std::fabs(values[i][k] - values[0][k]);
        std::printf("%-28s %8.2f s %14lld nodes  mean |value - first player's| %.2f discs\n",
                    Label(players[i]).c_str(), seconds, static_cast<long long>(nodes), diff / positions.size());
    }
    return 0;
}
