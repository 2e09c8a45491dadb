/*
 * Builds the bench's engines by name and plays games between them. MakeBenchEngine maps a name to
 * the disc-count engine, a game kind's engine or one of the pattern engine variants. Evaluations
 * come from files under the current directory when those exist, with synthetic weights otherwise.
 * MakePlayerEngine switches the current directory to a player's folder for that read and switches
 * back. ParsePlayer turns NAME[@DIR][:DEPTH] text into a spec. FixedPosition and PlayGame drive
 * engines through whole games, and BoardText and MovesText print what they produce.
 */
#include "EngineGame.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "EvaluationClasses.h"
#include "GameKinds.h"
#include "GenericPatternEngine.h"
#include "Othello8x8PatternEngine.h"
#include "Patterns.h"
#include "PlainEngine.h"
#include "SyntheticEvaluation.h"

namespace kelvaris::bench {

namespace {

// Search parameters for an engine without statistics files: the linear
// ProbCut models of a real evaluation, no hand-over to the endgame search.
std::shared_ptr<TEvaluation> PlainEvaluation()
{
    // A new evaluation object on every call, installed by MakeBenchEngine after the plain engine
    // is built.
    auto ev = std::make_shared<TEvaluation>();
    ev->Name = "Plain";
    ev->MidgameModel = ProbCutModelA;
    ev->EndgameModel = ProbCutModelC;
    ev->NoHashDepth = 3;
    ev->ProbCutT = 1.0;
    ev->Selective = true;
    ev->DeepeningReserve = 6;
    ev->SolveSwitchEmpties = -1;
    return ev;
}

} // namespace

namespace {

// The kind's evaluation with random weights and statistics: the real
// pattern sets and search parameters, for speed measurements without data.
std::shared_ptr<TEvaluation> SyntheticPatterns(const TGameKind& kind)
{
    // Every fill uses seed 1, so two calls give equal weights and tables. ConvertAll runs once,
    // after all three fills.
    auto e = CreateEvaluationShell(kind);
    FillSyntheticWeights(*e, 1);
    FillSyntheticNpc(e->NpcTable, 1);
    FillSyntheticEcc(e->EccTable, 1);
    e->ConvertAll();
    return e;
}

// The kind's evaluation from its files when they are under the current
// directory, else its pattern set with synthetic weights (said once).
std::shared_ptr<TEvaluation> FilesOrSynthetic(const TGameKind& kind)
{
    namespace fs = std::filesystem;
    const std::string name = kind.EvaluationName;
    // Only one file is checked: for an evaluation named X, that is ./X/X.coe. When it is absent,
    // the synthetic evaluation is used.
    if (fs::exists(fs::current_path() / name / (name + ".coe"))) return CreateEvaluation(kind);
    // Remembers the names already reported, so the note appears once per evaluation name in a
    // process.
    static std::set<std::string> told;
    if (told.insert(name).second)
        std::fprintf(stderr, "note: no %s evaluation files in the current directory: synthetic weights\n",
                     name.c_str());
    return SyntheticPatterns(kind);
}

// The bench's names of the game kinds' engines.
const TGameKind* BenchGameKind(std::string_view name)
{
    // Maps the bench's engine names to game-kind keys. Any other name gives nullptr, and the
    // caller moves on to its next case.
    static constexpr std::pair<std::string_view, std::string_view> names[] = {{"morvik", "MORVIK"},
                                                                              {"talsen", "TALSEN"},
                                                                              {"10x10", "BRENK_10x10"},
                                                                              {"octagon", "BRENK_OCTAGON"}};
    for (const auto& [bench, key] : names)
        if (name == bench) return &GameKind(key);
    return nullptr;
}

const TGameKind& OnBoard(const TGameKind& gameKind, int kind, const std::string& name)
{
    // Refuses a board kind the game kind does not play; for example, "talsen" with kind 10 throws.
    if (kind != gameKind.BoardType)
        throw std::runtime_error("the engine " + name + " plays on board kind " + std::to_string(gameKind.BoardType));
    return gameKind;
}

} // namespace

std::shared_ptr<TEvaluation> SyntheticEvaluationOf(const TGameKind& kind) { return SyntheticPatterns(kind); }

std::unique_ptr<TOthelloEngine> MakeBenchEngine(int kind, const std::string& name, double hashBits)
{
    if (kind != BoardType8x8 && kind != BoardType10x10 && kind != BoardTypeOctagon)
        throw std::runtime_error("unknown board kind " + std::to_string(kind) + " (use 8, 10 or 88)");
    if (name == "plain") {
        auto e = std::make_unique<TPlainEngine>(kind, hashBits);
        e->Evaluation = PlainEvaluation();
        return e;
    }
    // The engines of the game kinds, with their evaluations.
    if (const TGameKind* g = BenchGameKind(name))
        return CreateEngine(OnBoard(*g, kind, name), name, hashBits, FilesOrSynthetic(*g));
    // The same evaluations without the written-out code: the 8x8 engine with
    // the pattern engine's loops, and the generic pattern engine.
    if (name == "8x8") {
        const TGameKind& g = OnBoard(GameKind("MORVIK"), kind, name);
        return std::make_unique<TOthello8x8PatternEngine>(name, hashBits, FilesOrSynthetic(g));
    }
    // rfind(…, 0) == 0 is a prefix test, and substr(8) drops the eight characters of "generic-":
    // "generic-talsen" looks up "talsen". An unknown rest falls through to the next cases and ends
    // in the throw.
    if (name.rfind("generic-", 0) == 0)
        if (const TGameKind* g = BenchGameKind(std::string_view(name).substr(8)))
            return std::make_unique<TGenericPatternEngine>(kind, FilesOrSynthetic(OnBoard(*g, kind, name)), hashBits);
    // Random weights in the kind's pattern set on the generic pattern engine.
    if (name == "synthetic") {
        // The kind has already passed the check above, so any kind other than 8 or 10 is 88, the
        // octagon.
        const char* key = kind == BoardType8x8 ? "MORVIK" : kind == BoardType10x10 ? "BRENK_10x10" : "BRENK_OCTAGON";
        return std::make_unique<TGenericPatternEngine>(kind, SyntheticPatterns(GameKind(key)), hashBits);
    }
    throw std::runtime_error("unknown engine \"" + name +
                             "\" (known: plain, morvik, talsen, 10x10, octagon, 8x8, generic-morvik, "
                             "generic-talsen, generic-10x10, generic-octagon, synthetic)");
}

PlayerSpec ParsePlayer(const std::string& text, int kind)
{
    // For example, "morvik@evals:6" gives Name morvik, Dir evals and depth 6. Without a colon the
    // depth is 4, and std::stoi throws on a non-numeric depth.
    PlayerSpec p;
    const auto colon = text.find(':');
    p.Name = text.substr(0, colon);
    if (const auto at = p.Name.find('@'); at != std::string::npos) {
        p.Dir = p.Name.substr(at + 1);
        p.Name.resize(at);
        if (p.Dir.empty()) throw std::runtime_error("empty folder after @ in " + text);
    }
    p.Settings.Depth = colon == std::string::npos ? 4 : std::stoi(text.substr(colon + 1));
    if (p.Settings.Depth < 0 || p.Settings.Depth > 60) throw std::runtime_error("depth must be 0..60");
    // Always overwritten here, whatever the text says.
    p.Settings.SolveEmpties = kind == BoardType8x8 ? 14 : 12;
    return p;
}

std::unique_ptr<TOthelloEngine> MakePlayerEngine(int kind, const PlayerSpec& player, double hashBits)
{
    // With no folder the evaluation is read from the current directory as it is.
    if (player.Dir.empty()) return MakeBenchEngine(kind, player.Name, hashBits);
    if (!std::filesystem::is_directory(player.Dir)) throw std::runtime_error("no folder " + player.Dir);
    // The evaluations read their files under the current directory.
    const std::filesystem::path previous = std::filesystem::current_path();
    // Both the return and the rethrow restore the previous directory, so a failed load does not
    // leave the process in the player's folder.
    std::filesystem::current_path(player.Dir);
    try {
        auto e = MakeBenchEngine(kind, player.Name, hashBits);
        std::filesystem::current_path(previous);
        return e;
    } catch (...) {
        std::filesystem::current_path(previous);
        throw;
    }
}

// A reproducible position: a game of moves drawn by a fixed linear
// congruential sequence, stopped at the given number of empty squares.
void FixedPosition(TOthelloEngine& e, int empties)
{
    uint32_t seed = 20240601u;
    // A game that ends before reaching the wanted count is played again. The seed carries on, so
    // the next attempt draws other moves.
    for (;;) {
        e.NewGamePosition();
        while (e.Empties > empties) {
            TMoveList list;
            e.GenerateMovesHashed(list);
            int n = 0;
            for (TMoveRecord* r = list.First(); r; r = r->Next) ++n;
            // With no moves and the game over, the inner loop ends and the outer one retries;
            // otherwise the side passes.
            if (n == 0) {
                if (e.GameOver()) break;
                e.PlaySquare(PassMove);
                continue;
            }
            // One step of the linear congruential sequence, wrapping modulo 2^32.
            seed = seed * 134775813u + 1u;
            TMoveRecord* r = list.First();
            // Scales the seed into 0..n-1 as floor(seed × n / 2^32). For example, with n = 5 and
            // the seed just above half of 2^32, k = 2, and the walk goes two records down the
            // list.
            for (int k = static_cast<int>((uint64_t(seed) * n) >> 32); k > 0; --k) r = r->Next;
            e.MakeMove(*r);
            e.SwitchPlayer();
        }
        if (e.Empties == empties) break;
    }
    // Sets the engine up again from a copy of its own board and side to move.
    TBoard b = e.Board;
    e.SetPosition(b, e.SideToMove);
}

GameRecord PlayGame(TOthelloEngine& black, TOthelloEngine& white, const TFixedSearchInfo& blackSettings,
                    const TFixedSearchInfo& whiteSettings, const std::vector<int>& opening,
                    const std::function<void(TOthelloEngine&, int, int)>& onMove)
{
    GameRecord g;
    black.NewGamePosition();
    // When one engine plays both sides, it is reset and moved only once.
    if (&white != &black) white.NewGamePosition();
    auto play = [&](int move) {
        // Each move goes to both engines to keep their boards in step. Either one refusing it
        // throws, with the square written by the black engine.
        if (!black.PlaySquare(move) || (&white != &black && !white.PlaySquare(move)))
            throw std::runtime_error("illegal move " + black.MoveToText(move));
        g.Moves.push_back(move);
    };
    for (int m : opening) play(m);
    int passes = 0;
    // The game ends after two passes in a row; a real move sets the count back to 0.
    while (passes < 2) {
        const bool blackToMove = black.SideToMove == Black;
        TOthelloEngine& mover = blackToMove ? black : white;
        int move = 0;
        const auto t0 = std::chrono::steady_clock::now();
        const int value = mover.ThinkFixed(blackToMove ? blackSettings : whiteSettings, move);
        // Index 0 is black and index 1 is white. Time and nodes are charged to the side that
        // thought.
        g.Seconds[blackToMove ? 0 : 1] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        g.Nodes[blackToMove ? 0 : 1] += mover.NodeCount;
        play(move);
        passes = move == PassMove ? passes + 1 : 0;
        // onMove always receives the black engine, which has seen every move.
        if (onMove) onMove(black, move, value);
    }
    // The loop ends only after two consecutive passes, so the last two entries are always those
    // passes.
    g.Moves.resize(g.Moves.size() - 2); // the two closing passes end the game, they are no moves
    g.FinalScore = black.FinalScore();
    // Only black and white squares are counted; every other cell value is ignored.
    for (int v : black.Board) {
        if (v == Black) ++g.Discs[0];
        else if (v == White) ++g.Discs[1];
    }
    return g;
}

std::string BoardText(const TOthelloEngine& e)
{
    std::string s = "   ";
    // Column letters start at 'a', and rows are right-aligned to two characters. Cells are read at
    // r × Width + c for r and c from 1 to BoardSize.
    for (int c = 1; c <= e.BoardSize; ++c) s += std::string(1, static_cast<char>('a' + c - 1)) + " ";
    s += "\n";
    for (int r = 1; r <= e.BoardSize; ++r) {
        std::string row = std::to_string(r);
        s += (row.size() < 2 ? " " : "") + row + " ";
        for (int c = 1; c <= e.BoardSize; ++c) {
            const int v = e.Board[r * e.Width + c];
            // A value that is neither black, white nor empty prints as two spaces.
            s += v == Black ? "X " : v == White ? "O " : v == Empty ? ". " : "  ";
        }
        s += "\n";
    }
    return s;
}

std::string MovesText(const TOthelloEngine& e, const std::vector<int>& moves)
{
    std::string s;
    // Moves are joined without separators, and a pass is written "pa".
    for (int m : moves) s += m == PassMove ? "pa" : e.MoveToText(m);
    return s;
}

} // namespace kelvaris::bench
