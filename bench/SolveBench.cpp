// kelvaris-bench solve FILE [HASHBITS [ENGINE]]: exact solves of endgame
// test positions, checked against the scores the file gives. Without ENGINE
// the 8x8 engine orders its moves by the Morvik weights when their files are
// present, else by mobility and corners; ENGINE names any bench engine.
//
// Line format: 64 (8x8) or 100 (10x10, octagon) characters X, O or - from
// a1 row by row, a space, the side to move X or O, optionally ';' and
// anything after. A known result is read from the rest as MOVE:SCORE (for
// instance "A2:+38"). On the octagon the cut squares are given as '_' (or
// as '-' when ENGINE names an octagon engine).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "Commands.h"
#include "EngineGame.h"
#include "EvaluationClasses.h"
#include "Othello8x8PatternEngine.h"

using namespace kelvaris;

namespace {

// The searches from 14 empties order their moves by the evaluation: the
// Morvik weights when their files are in the current directory, else a small
// mobility and corner evaluation.
class TSolveEngine : public TOthello8x8PatternEngine {
public:
    TSolveEngine(double hashBits, std::shared_ptr<TEvaluation> evaluation, bool patterns)
        : TOthello8x8PatternEngine("Solve", hashBits, std::move(evaluation)), Patterns(patterns)
    {
    }

    int32_t Evaluate() override
    {
        if (Patterns) return TOthello8x8PatternEngine::Evaluate();
        const int own = CountMoves();
        SwitchPlayer();
        const int other = CountMoves();
        SwitchPlayer();
        int corners = 0;
        for (int sq : {11, 18, 81, 88}) corners += Board[sq] == SideToMove ? 1 : Board[sq] == OtherSide ? -1 : 0;
        return (own - other) * 2 * DiscValue + corners * 8 * DiscValue;
    }

private:
    bool Patterns;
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
        const std::string rest = line.substr(semi + 1);
        const size_t colon = rest.find(':');
        if (colon != std::string::npos) {
            p.Move = Trim(rest.substr(0, colon));
            const std::string num = rest.substr(colon + 1);
            char* end = nullptr;
            const long v = std::strtol(num.c_str(), &end, 10);
            if (end != num.c_str() && v >= -squares && v <= squares) p.Score = static_cast<int>(v);
        }
    }
    return p;
}

std::string MoveText(const TOthelloEngine& e, int square)
{
    if (square == 0) return "--";
    if (square == PassMove) return "pa";
    std::string t = e.MoveToText(square);
    t[0] = static_cast<char>(t[0] - 'a' + 'A');
    return t;
}

} // namespace

int RunSolve(const Args& args)
{
    if (args.empty() || args.size() > 3) throw std::runtime_error("usage: solve FILE [HASHBITS [ENGINE]]");
    const double hashBits = args.size() >= 2 ? std::stod(args[1]) : 22;
    std::ifstream in(args[0]);
    if (!in) throw std::runtime_error("cannot open " + args[0]);
    std::vector<TestPosition> positions;
    std::string line;
    int n = 0;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        line = Trim(line);
        if (line.empty() || line[0] == '%' || line[0] == '#') continue;
        if (n == 0) n = BoardSizeOf(line);
        positions.push_back(ParseLine(line, lineNo, n));
    }
    if (positions.empty()) throw std::runtime_error(args[0] + " holds no position");

    std::unique_ptr<TOthelloEngine> engine;
    if (args.size() == 3) {
        const std::string& name = args[2];
        const bool octagon = name.find("octagon") != std::string::npos ||
                             std::any_of(positions.begin(), positions.end(), [](const TestPosition& p) { return p.Cut; });
        const int kind = n == 8 ? BoardType8x8 : octagon ? BoardTypeOctagon : BoardType10x10;
        engine = bench::MakeBenchEngine(kind, name, hashBits);
        std::printf("engine: %s\n", name.c_str());
    } else {
        if (n != 8) throw std::runtime_error("name an ENGINE for positions of the 10x10 grid");
        const bool patterns = std::filesystem::exists(EvaluationShell<TMorvikEvaluation>()->FilePath(".coe"));
        std::shared_ptr<TEvaluation> evaluation;
        if (patterns) {
            evaluation = std::make_shared<TMorvikEvaluation>();
        } else {
            evaluation = EvaluationShell<TMorvikEvaluation>();
            evaluation->ConvertAll();
        }
        std::printf("ordering evaluation: %s\n", patterns ? "Morvik patterns" : "mobility and corners");
        engine = std::make_unique<TSolveEngine>(hashBits, evaluation, patterns);
    }
    TOthelloEngine& e = *engine;
    int64_t totalNodes = 0;
    double totalSeconds = 0;
    int wrong = 0;
    std::printf("%3s %5s %4s %6s %6s %14s %10s %12s\n", "#", "empt", "move", "score", "known", "nodes", "time s",
                "nodes/s");
    for (size_t i = 0; i < positions.size(); ++i) {
        const TestPosition& p = positions[i];
        e.SetPosition(p.Board, p.Side);
        e.Selectivity = ScoreInfinity;
        e.TimeLimited = false;
        e.Aborted = false;
        const int empties = e.Empties;
        const int squares = e.SquareCount();
        const auto t0 = std::chrono::steady_clock::now();
        int margin;
        const int score = e.EndSearchPV(-squares, squares, false, margin);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        int best = 0;
        if (const THashEntry* h = e.HashTable->Probe(e.HashIndex, e.HashLock)) best = h->BestMove;
        const int64_t nodes = e.NodeCount;
        totalNodes += nodes;
        totalSeconds += seconds;
        const bool bad = p.Score && *p.Score != score;
        wrong += bad;
        std::printf("%3zu %5d %4s %+6d %6s %14lld %10.3f %12.0f%s\n", i + 1, empties, MoveText(e, best).c_str(), score,
                    p.Score ? std::to_string(*p.Score).c_str() : "?", static_cast<long long>(nodes), seconds,
                    seconds > 0 ? nodes / seconds : 0.0, bad ? "  WRONG" : "");
        std::fflush(stdout);
    }
    std::printf("total: %zu positions, %lld nodes, %.3f s, %.0f nodes/s, %d wrong\n", positions.size(),
                static_cast<long long>(totalNodes), totalSeconds, totalSeconds > 0 ? totalNodes / totalSeconds : 0.0,
                wrong);
    return wrong ? 1 : 0;
}
