// kelvaris-bench solve FILE [HASHBITS] [root] [eval=mobility|discs|none]:
// exact solves of endgame test positions with the 8x8 engine, checked
// against the scores the file gives. Each position gets a fresh engine (an
// empty table), so that its figures do not depend on the ones before it.
// By default the 8x8 endgame search solves the position with the full
// window; "root" goes through the fixed-settings entry point instead
// (aspiration windows with selective stages, as the program solves).
//
// Line format: 64 characters X, O or - from a1 row by row to h8, a space,
// the side to move X or O, optionally ';' and anything after. A known result
// is read from the rest as MOVE:SCORE (for instance "A2:+38").
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "Commands.h"
#include "EvaluationClasses.h"
#include "Othello8x8PatternEngine.h"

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
};

std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
}

TestPosition ParseLine(const std::string& line, int lineNo)
{
    auto fail = [&](const std::string& why) {
        return std::runtime_error("line " + std::to_string(lineNo) + ": " + why);
    };
    if (line.size() < 66 || line[64] != ' ') throw fail("expected 64 squares, a space and the side to move");
    TestPosition p;
    p.Text = line.substr(0, 66);
    p.Board.fill(Outside);
    for (int s = 0; s < 100; ++s)
        if (s / 10 >= 1 && s / 10 <= 8 && s % 10 >= 1 && s % 10 <= 8) p.Board[s] = Empty;
    for (int i = 0; i < 64; ++i) {
        const char c = line[i];
        const int sq = 10 * (i / 8 + 1) + i % 8 + 1;
        if (c == 'X' || c == 'x' || c == '*') p.Board[sq] = Black;
        else if (c == 'O' || c == 'o') p.Board[sq] = White;
        else if (c != '-' && c != '.') throw fail(std::string("unknown square '") + c + "'");
    }
    const char side = line[65];
    if (side == 'X' || side == 'x' || side == '*') p.Side = Black;
    else if (side == 'O' || side == 'o') p.Side = White;
    else throw fail(std::string("unknown side to move '") + side + "'");
    const size_t semi = line.find(';', 66);
    if (Trim(line.substr(66, semi == std::string::npos ? std::string::npos : semi - 66)).size() != 0)
        throw fail("unexpected text after the side to move");
    if (semi != std::string::npos) {
        const std::string rest = line.substr(semi + 1);
        const size_t colon = rest.find(':');
        if (colon != std::string::npos) {
            p.Move = Trim(rest.substr(0, colon));
            const std::string num = rest.substr(colon + 1);
            char* end = nullptr;
            const long v = std::strtol(num.c_str(), &end, 10);
            if (end != num.c_str() && v >= -64 && v <= 64) p.Score = static_cast<int>(v);
        }
    }
    return p;
}

std::string MoveText(int square)
{
    if (square == 0) return "--";
    if (square == PassMove) return "pa";
    return std::string(1, static_cast<char>('A' + square % 10 - 1)) + std::to_string(square / 10);
}

} // namespace

int RunSolve(const Args& args)
{
    if (args.empty()) throw std::runtime_error("usage: solve FILE [HASHBITS] [root] [eval=mobility|discs|none]");
    double hashBits = 22;
    bool throughRoot = false;
    std::optional<TOrderingEvaluation> ordering;
    for (size_t k = 1; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (a == "root") throughRoot = true;
        else if (a == "eval=mobility") ordering = TOrderingEvaluation::Mobility;
        else if (a == "eval=discs") ordering = TOrderingEvaluation::Discs;
        else if (a == "eval=none") ordering = TOrderingEvaluation::None;
        else if (k == 1 && !a.empty() && std::isdigit(static_cast<unsigned char>(a[0]))) hashBits = std::stod(a);
        else throw std::runtime_error("solve: unknown option " + a);
    }
    std::ifstream in(args[0]);
    if (!in) throw std::runtime_error("cannot open " + args[0]);
    std::vector<TestPosition> positions;
    std::string line;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        line = Trim(line);
        if (line.empty() || line[0] == '%' || line[0] == '#') continue;
        positions.push_back(ParseLine(line, lineNo));
    }
    if (positions.empty()) throw std::runtime_error(args[0] + " holds no position");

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
    int64_t totalNodes = 0;
    double totalSeconds = 0;
    int wrong = 0;
    std::printf("%3s %5s %4s %6s %6s %14s %10s %12s\n", "#", "empt", "move", "score", "known", "nodes", "time s",
                "nodes/s");
    for (size_t i = 0; i < positions.size(); ++i) {
        const TestPosition& p = positions[i];
        TSolveEngine engine(hashBits, evaluation, *ordering);
        engine.SetPosition(p.Board, p.Side);
        engine.Selectivity = ScoreInfinity;
        engine.TimeLimited = false;
        engine.Aborted = false;
        const int empties = engine.Empties;
        const auto t0 = std::chrono::steady_clock::now();
        int score, best = 0;
        if (!throughRoot) {
            int margin;
            score = engine.EndSearchPV(-64, 64, false, margin);
            if (const THashEntry* e = engine.HashTable->Probe(engine.HashIndex, engine.HashLock)) best = e->BestMove;
        } else {
            TFixedSearchInfo info;
            info.SolveEmpties = 64;
            score = engine.ThinkFixed(info, best) / DiscValue;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const int64_t nodes = engine.NodeCount;
        totalNodes += nodes;
        totalSeconds += seconds;
        const bool bad = p.Score && *p.Score != score;
        wrong += bad;
        std::printf("%3zu %5d %4s %+6d %6s %14lld %10.3f %12.0f%s\n", i + 1, empties, MoveText(best).c_str(), score,
                    p.Score ? std::to_string(*p.Score).c_str() : "?", static_cast<long long>(nodes), seconds,
                    seconds > 0 ? nodes / seconds : 0.0, bad ? "  WRONG" : "");
        std::fflush(stdout);
    }
    std::printf("total: %zu positions, %lld nodes, %.3f s, %.0f nodes/s, %d wrong\n", positions.size(),
                static_cast<long long>(totalNodes), totalSeconds, totalSeconds > 0 ? totalNodes / totalSeconds : 0.0,
                wrong);
    return wrong ? 1 : 0;
}
