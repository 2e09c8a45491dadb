// kelvaris-bench solve FILE [HASHBITS] [root] [eval=mobility|discs|none] [only=LIST] [ENGINE]:
// exact solves of endgame test positions, checked against the scores the
// file gives. Each position gets a fresh engine (an empty table), so that its
// figures do not depend on the ones before it. By default the endgame search
// solves the position with the full window; "root" goes through the
// fixed-settings entry point instead (aspiration windows with selective
// stages, as the program solves). Without ENGINE the 8x8 engine orders its
// moves by the Morvik weights when their files are present, else by the
// stand-in that eval= picks; ENGINE names any bench engine. only= solves
// some of the positions, numbered from 1 in file order: "only=14,16-20".
// A bench built with KELVARIS_SEARCH_STATS prints after each position where
// its nodes went, by empties.
//
// Line format: 64 (8x8) or 100 (10x10, octagon) characters X, O or - from
// a1 row by row, a space, the side to move X or O, optionally ';' and
// anything after. A known result is read from the first field after the ';'
// as MOVE:SCORE (for instance "A2:+38"); a field that is not empty and does
// not read so is an error. On the octagon the cut squares are given as '_'
// (or as '-' when ENGINE names an octagon engine) and never hold a disc.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Commands.h"
#include "EngineGame.h"
#include "EvaluationClasses.h"
#include "GameKinds.h"
#include "Othello8x8PatternEngine.h"
#include "SearchStats.h"

using namespace kelvaris;

namespace {

enum class TOrderingEvaluation { Patterns, Mobility, Discs, None };

// The searches from 14 empties order their moves by the evaluation: the
// Morvik weights when their files are in the current directory, else a small
// mobility and corner evaluation (or, to see what the ordering is worth, the
// disc difference or nothing at all).
class TSolveEngine : public TOthello8x8PatternEngine {
public:
    TSolveEngine(double hashBits, std::shared_ptr<TEvaluation> evaluation, TOrderingEvaluation kind)
        : TOthello8x8PatternEngine("Solve", hashBits, std::move(evaluation)), Kind(kind)
    {
    }

    int32_t Evaluate() override
    {
        switch (Kind) {
        case TOrderingEvaluation::Patterns: return TOthello8x8PatternEngine::Evaluate();
        case TOrderingEvaluation::Discs: return (OwnDiscs - OtherDiscs) * DiscValue;
        case TOrderingEvaluation::None: return 0;
        case TOrderingEvaluation::Mobility: break;
        }
        uint64_t own = 0, other = 0;
        for (int sq : SquareOrder8x8) {
            if (Board[sq] == SideToMove) own |= SquareBit8x8(sq);
            else if (Board[sq] == OtherSide) other |= SquareBit8x8(sq);
        }
        const int mobility = PopCount64(Mobility(own, other)) - PopCount64(Mobility(other, own));
        constexpr uint64_t corners = SquareBit8x8(11) | SquareBit8x8(18) | SquareBit8x8(81) | SquareBit8x8(88);
        const int cornerDiscs = PopCount64(own & corners) - PopCount64(other & corners);
        return mobility * 2 * DiscValue + cornerDiscs * 8 * DiscValue;
    }

private:
    TOrderingEvaluation Kind;
};

struct TestPosition {
    TBoard Board;
    int Side;
    std::string Text;
    std::optional<int> Score;
    std::string Move;
    bool Cut = false; // marks cut squares: an octagon position
};

std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
}

// Board size of a line: 8 or 10 by the length of its board part.
int BoardSizeOf(const std::string& line)
{
    const size_t space = line.find(' ');
    return space == 100 ? 10 : 8;
}

TestPosition ParseLine(const std::string& line, int lineNo, int n)
{
    auto fail = [&](const std::string& why) {
        return std::runtime_error("line " + std::to_string(lineNo) + ": " + why);
    };
    const int squares = n * n, w = n + 2;
    if (static_cast<int>(line.size()) < squares + 2 || line[squares] != ' ')
        throw fail("expected " + std::to_string(squares) + " squares, a space and the side to move");
    TestPosition p;
    p.Text = line.substr(0, squares + 2);
    p.Board.fill(Outside);
    for (int s = 0; s < w * w; ++s)
        if (s / w >= 1 && s / w <= n && s % w >= 1 && s % w <= n) p.Board[s] = Empty;
    for (int i = 0; i < squares; ++i) {
        const char c = line[i];
        const int sq = w * (i / n + 1) + i % n + 1;
        if (c == 'X' || c == 'x' || c == '*') p.Board[sq] = Black;
        else if (c == 'O' || c == 'o') p.Board[sq] = White;
        else if (c == '_') p.Board[sq] = Outside, p.Cut = true;
        else if (c != '-' && c != '.') throw fail(std::string("unknown square '") + c + "'");
    }
    const char side = line[squares + 1];
    if (side == 'X' || side == 'x' || side == '*') p.Side = Black;
    else if (side == 'O' || side == 'o') p.Side = White;
    else throw fail(std::string("unknown side to move '") + side + "'");
    const size_t semi = line.find(';', squares + 2);
    if (Trim(line.substr(squares + 2, semi == std::string::npos ? std::string::npos : semi - squares - 2)).size() != 0)
        throw fail("unexpected text after the side to move");
    if (semi != std::string::npos) {
        // The known result is the first field after the ';': empty, or
        // MOVE:SCORE with a whole score on the board's scale. A field that
        // does not read so is an error: a silently missed score would turn
        // the check off.
        std::string field = line.substr(semi + 1);
        field = Trim(field.substr(0, field.find(';')));
        if (!field.empty()) {
            const size_t colon = field.find(':');
            if (colon == std::string::npos)
                throw fail("the known result \"" + field + "\" is not MOVE:SCORE (for instance A2:+38)");
            p.Move = Trim(field.substr(0, colon));
            const std::string num = Trim(field.substr(colon + 1));
            size_t digits = (!num.empty() && (num[0] == '+' || num[0] == '-')) ? 1 : 0;
            const bool whole = num.size() > digits && num.size() - digits <= 3 &&
                               std::all_of(num.begin() + static_cast<long>(digits), num.end(),
                                           [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
            if (!whole) throw fail("the known score \"" + num + "\" is not a whole number");
            const int v = std::stoi(num);
            if (v < -squares || v > squares)
                throw fail("the known score " + num + " is outside -" + std::to_string(squares) + ".." +
                           std::to_string(squares));
            if (p.Move.empty()) throw fail("the known result \"" + field + "\" names no move");
            p.Score = v;
        }
    }
    return p;
}

// HASHBITS as a whole argument: "22abc" is no table size.
double HashBits(const std::string& a)
{
    size_t used = 0;
    double v = 0;
    try {
        v = std::stod(a, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != a.size() || !(v >= 1 && v <= 30))
        throw std::runtime_error("solve: HASHBITS \"" + a + "\" is not a table size from 1 to 30");
    return v;
}

// On the octagon the cut squares hold nothing: a disc there is an error
// (the engine would drop it without a word), and '_' marks nothing else.
void CheckCutSquares(const TestPosition& p, const std::string& text, int lineNo)
{
    const TBoard cut = EmptyBoard(BoardTypeOctagon);
    for (int i = 0; i < 100; ++i) {
        const int sq = 12 * (i / 10 + 1) + i % 10 + 1;
        const bool isCut = cut[sq] == Outside;
        const std::string name = std::string(1, static_cast<char>('a' + i % 10)) + std::to_string(i / 10 + 1);
        if (isCut && (p.Board[sq] == Black || p.Board[sq] == White))
            throw std::runtime_error("line " + std::to_string(lineNo) + ": a disc on " + name +
                                     ", a cut square of the octagon");
        if (!isCut && text[i] == '_')
            throw std::runtime_error("line " + std::to_string(lineNo) + ": '_' on " + name +
                                     ", which is not a cut square of the octagon");
    }
}

std::string MoveText(const TOthelloEngine& e, int square)
{
    if (square == 0) return "--";
    if (square == PassMove) return "pa";
    std::string t = e.MoveToText(square);
    t[0] = static_cast<char>(t[0] - 'a' + 'A');
    return t;
}

// "3,5-7" as the set {3, 5, 6, 7}.
std::vector<bool> PositionSet(const std::string& list)
{
    std::vector<bool> chosen;
    size_t i = 0;
    auto number = [&] {
        size_t used = 0;
        int v = 0;
        try {
            v = std::stoi(list.substr(i), &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || v < 1 || v > 100000) throw std::runtime_error("solve: only=" + list + " is no list of positions");
        i += used;
        return v;
    };
    while (i < list.size()) {
        const int from = number();
        int to = from;
        if (i < list.size() && list[i] == '-') {
            ++i;
            to = number();
        }
        if (to < from) throw std::runtime_error("solve: only=" + list + " is no list of positions");
        if (chosen.size() < static_cast<size_t>(to) + 1) chosen.resize(static_cast<size_t>(to) + 1);
        for (int k = from; k <= to; ++k) chosen[static_cast<size_t>(k)] = true;
        if (i < list.size() && list[i++] != ',') throw std::runtime_error("solve: only=" + list + " is no list of positions");
    }
    return chosen;
}

#ifdef KELVARIS_SEARCH_STATS
void PrintStats(int64_t nodes, double seconds)
{
    const stats::TSearchStats& s = stats::Stats;
    const uint64_t t0 = __builtin_ia32_rdtsc();
    const auto c0 = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - c0 < std::chrono::milliseconds(20)) {
    }
    const double ticksPerSecond = (__builtin_ia32_rdtsc() - t0) / 0.02;
    std::printf("  exact solves from 14 empties: %.1f%% of the nodes, %.1f%% of the time\n",
                100.0 * s.SolverNodes / std::max<int64_t>(1, nodes), 100.0 * s.SolverTicks / ticksPerSecond / seconds);
    auto pct = [](int64_t part, int64_t whole) { return whole ? 100.0 * part / whole : 0.0; };
    std::printf("  midgame search: nodes, principal-variation share and re-searches by empties; %lld hand-overs to "
                "the endgame search, %lld of them answered by an exact entry\n",
                static_cast<long long>(s.MidHandOvers), static_cast<long long>(s.HandOverExact));
    for (int e = 64; e >= 0; --e)
        if (s.MidNodes[e] != 0)
            std::printf("  %3d %13lld %6.1f %10lld\n", e, static_cast<long long>(s.MidNodes[e]),
                        pct(s.MidPVNodes[e], s.MidNodes[e]), static_cast<long long>(s.MidReSearches[e]));
    std::printf("  %3s %13s %6s %6s %6s %6s %6s %6s %6s %6s %5s\n", "emp", "nodes", "pv%", "hit%", "tcut%", "etc%",
                "stab%", "fh1%", "best1%", "moves", "srch");
    for (int e = 64; e >= 0; --e) {
        if (s.Nodes[e] == 0) continue;
        const int64_t loops = s.FailHigh[e] + s.AllNodes[e];
        std::printf("  %3d %13lld %6.1f %6.1f %6.1f %6.1f %6.1f %6.1f %6.1f %6.2f %5.2f\n", e,
                    static_cast<long long>(s.Nodes[e]), pct(s.PVNodes[e], s.Nodes[e]), pct(s.Hits[e], s.Probes[e]),
                    pct(s.TableCuts[e], s.Nodes[e]), pct(s.ChildCuts[e], s.Nodes[e]), pct(s.StableCuts[e], s.Nodes[e]),
                    pct(s.FirstCut[e], s.FailHigh[e]), pct(s.FirstBest[e], s.AllNodes[e]),
                    loops ? double(s.Moves[e]) / loops : 0.0, loops ? double(s.Searched[e]) / loops : 0.0);
    }
}
#endif

} // namespace

int RunSolve(const Args& args)
{
    const char* usage = "usage: solve FILE [HASHBITS] [root] [eval=mobility|discs|none] [only=LIST] [ENGINE]";
    if (args.empty()) throw std::runtime_error(usage);
    double hashBits = 22;
    bool throughRoot = false;
    std::optional<TOrderingEvaluation> ordering;
    std::string engineName;
    std::vector<bool> only;
    for (size_t k = 1; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (a == "root") throughRoot = true;
        else if (a == "eval=mobility") ordering = TOrderingEvaluation::Mobility;
        else if (a == "eval=discs") ordering = TOrderingEvaluation::Discs;
        else if (a == "eval=none") ordering = TOrderingEvaluation::None;
        else if (a.rfind("only=", 0) == 0) only = PositionSet(a.substr(5));
        else if (k == 1 && !a.empty() && std::isdigit(static_cast<unsigned char>(a[0]))) hashBits = HashBits(a);
        else if (engineName.empty() && !a.empty() && a.find('=') == std::string::npos) engineName = a;
        else throw std::runtime_error(std::string("solve: unknown option ") + a + "; " + usage);
    }
    std::ifstream in(args[0]);
    if (!in) throw std::runtime_error("cannot open " + args[0]);
    std::vector<TestPosition> positions;
    std::vector<int> lineNos;
    std::string line;
    int n = 0;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        line = Trim(line);
        if (line.empty() || line[0] == '%' || line[0] == '#') continue;
        if (n == 0) n = BoardSizeOf(line);
        positions.push_back(ParseLine(line, lineNo, n));
        lineNos.push_back(lineNo);
    }
    if (positions.empty()) throw std::runtime_error(args[0] + " holds no position");
    const bool octagon = n == 10 && ((!engineName.empty() && engineName.find("octagon") != std::string::npos) ||
                                     std::any_of(positions.begin(), positions.end(), [](const TestPosition& p) { return p.Cut; }));
    if (octagon)
        for (size_t i = 0; i < positions.size(); ++i) CheckCutSquares(positions[i], positions[i].Text, lineNos[i]);

    std::function<std::unique_ptr<TOthelloEngine>()> makeEngine;
    if (!engineName.empty()) {
        const int kind = n == 8 ? BoardType8x8 : octagon ? BoardTypeOctagon : BoardType10x10;
        makeEngine = [=] { return bench::MakeBenchEngine(kind, engineName, hashBits); };
        std::printf("engine: %s; table 2^%g entries; %s\n", engineName.c_str(), hashBits,
                    throughRoot ? "fixed-settings root" : "endgame search, full window");
    } else {
        if (n != 8) throw std::runtime_error("name an ENGINE for positions of the 10x10 grid");
        const bool patterns =
            !ordering && std::filesystem::exists(EvaluationShell<TMorvikEvaluation>()->FilePath(".coe"));
        std::shared_ptr<TEvaluation> evaluation;
        if (patterns) {
            evaluation = std::make_shared<TMorvikEvaluation>();
            ordering = TOrderingEvaluation::Patterns;
        } else {
            // the search parameters of the Morvik evaluation, without its weights
            evaluation = EvaluationShell<TMorvikEvaluation>();
            evaluation->ConvertAll();
            if (!ordering) ordering = TOrderingEvaluation::Mobility;
        }
        static const char* const names[] = {"Morvik patterns", "mobility and corners", "disc difference", "none"};
        std::printf("ordering evaluation: %s; table 2^%g entries; %s\n", names[static_cast<int>(*ordering)], hashBits,
                    throughRoot ? "fixed-settings root" : "endgame search, full window");
        const TOrderingEvaluation kind = *ordering;
        makeEngine = [=] { return std::make_unique<TSolveEngine>(hashBits, evaluation, kind); };
    }
    int64_t totalNodes = 0;
    double totalSeconds = 0;
    int wrong = 0;
    std::printf("%3s %5s %4s %6s %6s %14s %10s %12s\n", "#", "empt", "move", "score", "known", "nodes", "time s",
                "nodes/s");
    int solved = 0;
    for (size_t i = 0; i < positions.size(); ++i) {
        if (!only.empty() && (i + 1 >= only.size() || !only[i + 1])) continue;
        ++solved;
        const TestPosition& p = positions[i];
        KELVARIS_STAT(stats::ClearStats());
        std::unique_ptr<TOthelloEngine> engine = makeEngine();
        TOthelloEngine& e = *engine;
        e.SetPosition(p.Board, p.Side);
        e.Selectivity = ScoreInfinity;
        e.TimeLimited = false;
        e.Aborted = false;
        const int empties = e.Empties;
        const int squares = e.SquareCount();
        const auto t0 = std::chrono::steady_clock::now();
        int score, best = 0;
        if (!throughRoot) {
            int margin;
            score = e.EndSearchPV(-squares, squares, false, margin);
            if (const THashEntry* h = e.HashTable->Probe(e.HashIndex, e.HashLock)) best = h->BestMove;
        } else {
            TFixedSearchInfo info;
            info.SolveEmpties = squares;
            score = e.ThinkFixed(info, best) / DiscValue;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const int64_t nodes = e.NodeCount;
        totalNodes += nodes;
        totalSeconds += seconds;
        const bool bad = p.Score && *p.Score != score;
        wrong += bad;
        std::printf("%3zu %5d %4s %+6d %6s %14lld %10.3f %12.0f%s\n", i + 1, empties, MoveText(e, best).c_str(), score,
                    p.Score ? std::to_string(*p.Score).c_str() : "?", static_cast<long long>(nodes), seconds,
                    seconds > 0 ? nodes / seconds : 0.0, bad ? "  WRONG" : "");
#ifdef KELVARIS_SEARCH_STATS
        PrintStats(nodes, seconds);
#endif
        std::fflush(stdout);
    }
    std::printf("total: %d positions, %lld nodes, %.3f s, %.0f nodes/s, %d wrong\n", solved,
                static_cast<long long>(totalNodes), totalSeconds, totalSeconds > 0 ? totalNodes / totalSeconds : 0.0,
                wrong);
    return wrong ? 1 : 0;
}
