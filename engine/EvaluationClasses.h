// The evaluations of the four game kinds: pattern sets, stages, file names
// and search parameters. The unrolled engines rely on these exact lists.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>

#include "Patterns.h"

namespace kelvaris {

// Linear ProbCut models: c0..c2 constant (slope, intercept, sigma), c3..c5
// times the empties, c6..c8 times the second variable, c9..c11 times the
// shallow depth.
inline constexpr std::array<double, 12> ProbCutModelA = {
    0.92763731836,  0.35612579507,    5.256711795,    -0.00000016357633, -0.0020063812354, -0.068117683709,
    -0.010244273165, -0.015539237227, 0.23800748265, 0.019101972885,    -0.041935994234,  -0.48338573968};
inline constexpr std::array<double, 12> ProbCutModelB = {
    0.976352776,      -0.061398264462, 4.8500687388,   -0.0011009340297, 0.00019128046953, -0.05796433163,
    0.00090190115484, 0.031321384529,  0.28643333939, 0.011704524921,   -0.02967904552,   -0.63425877498};
inline constexpr std::array<double, 12> ProbCutModelC = {
    0.93871492405,    0.11233630015,   5.6983027945,   -0.0036045239167, -0.002693589734, -0.010557258447,
    -0.0036045238533, -0.002693589734, 0.30994274155, 0.013675326863,   -0.02716427496,  -0.61399585331};
inline constexpr std::array<double, 12> ProbCutModelD = {
    1.0386348305,     -0.23042289742,   4.4193127566,   -0.0060848304037, 0.0065538954781, 0.024133526663,
    -0.0060848304037, 0.0065538954781, 0.34463352666, 0.016683346424,   -0.022606722742, -0.61085977337};

// The pattern definitions of an evaluation class: board size, stages and
// the definitions as move texts, the most significant square first. The
// unrolled engines are written for exactly one such set each.
struct TPatternSet {
    const char* EvaluationName;
    int N;
    int Stages;
    std::span<const char* const> Definitions;
};

// Empty when the evaluation has exactly the definitions of the set (same
// order, squares, board size and stages); else what differs first.
std::string PatternSetMismatch(const TEvaluation& evaluation, const TPatternSet& set);

// Each class: Define adds the patterns and sets the search parameters of an
// empty evaluation (tools and tests use it without the files); the
// constructor defines, loads the files, smooths where the class does, and
// converts. BoardKind is 8, 10 or 88.

class TMorvikEvaluation : public TEvaluation {
public:
    static constexpr const char* EvaluationName = "Morvik";
    static constexpr int BoardKind = BoardType8x8;
    explicit TMorvikEvaluation(TProgressGauge* gauge = nullptr);
    static void Define(TEvaluation& evaluation);
    static const TPatternSet& PatternSet();
};

class TTalsenEvaluation : public TEvaluation {
public:
    static constexpr const char* EvaluationName = "Talsen";
    static constexpr int BoardKind = BoardType8x8;
    explicit TTalsenEvaluation(TProgressGauge* gauge = nullptr);
    static void Define(TEvaluation& evaluation);
    static const TPatternSet& PatternSet();
};

class T10x10Evaluation : public TEvaluation {
public:
    static constexpr const char* EvaluationName = "Bot10x10";
    static constexpr int BoardKind = BoardType10x10;
    explicit T10x10Evaluation(TProgressGauge* gauge = nullptr);
    static void Define(TEvaluation& evaluation);
    static const TPatternSet& PatternSet();
};

class T8x8OctEvaluation : public TEvaluation {
public:
    static constexpr const char* EvaluationName = "Bot8x8Oct";
    static constexpr int BoardKind = BoardTypeOctagon;
    explicit T8x8OctEvaluation(TProgressGauge* gauge = nullptr);
    static void Define(TEvaluation& evaluation);
    static const TPatternSet& PatternSet();
};

// An evaluation of class T with its patterns and parameters but no data:
// zero weights, not converted.
template <class T>
std::shared_ptr<TEvaluation> EvaluationShell()
{
    auto e = std::make_shared<TEvaluation>(T::EvaluationName);
    T::Define(*e);
    return e;
}

// Square number of a move text ("a1", "j10") on a board of size n.
int SquareOfText(const char* text, int n);

} // namespace kelvaris
