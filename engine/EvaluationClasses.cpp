/*
 * Builds four pattern evaluations. Each class has one static pattern set: its board size, stage
 * count and square lists. Define parses the set into TPattern objects on an evaluation and fills
 * in its search parameters. Each constructor then calls Define, Load and ConvertAll, and the 10x10
 * one smooths between the last two. PatternSetMismatch compares an evaluation's patterns with a
 * set and returns an empty string on a match, or a message about the first difference.
 */
#include "EvaluationClasses.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvaris {

// Reads a column letter counted from 'a' and the digits that follow it, then gives the cell on a
// board framed to n+2 cells wide. "c2" on 8x8 is column 3, row 2, so 2*10+3 = 23. "j10" on 10x10
// is 10*12+10 = 130. With no digits the row is 0, so the text throws.
int SquareOfText(const char* text, int n)
{
    const int col = text[0] - 'a' + 1;
    int row = 0;
    for (const char* p = text + 1; *p >= '0' && *p <= '9'; ++p) row = row * 10 + (*p - '0');
    if (col < 1 || col > n || row < 1 || row > n)
        throw std::runtime_error(std::string("Not a square of the board: ") + text);
    return row * (n + 2) + col;
}

namespace {

// Splits the text at spaces and parses each word into a square, keeping their order. Any spaces,
// leading, repeated or trailing, are skipped.
std::vector<int> SquaresOf(const char* definition, int n)
{
    std::vector<int> squares;
    for (const char* p = definition; *p;) {
        while (*p == ' ') ++p;
        if (!*p) break;
        squares.push_back(SquareOfText(p, n));
        while (*p && *p != ' ') ++p;
    }
    return squares;
}

// Adds one pattern per definition of the set.
void AddDefinitions(TEvaluation& e, const TPatternSet& set)
{
    // Patterns are added in definition order. PatternSetMismatch depends on this, since it pairs
    // pattern i with definition i.
    for (const char* d : set.Definitions) {
        const std::vector<int> squares = SquaresOf(d, set.N);
        e.AddPattern(std::make_unique<TPattern>(set.N, set.Stages, std::span<const int>(squares)));
    }
}

constexpr const char* MorvikDefinitions[] = {
    "a1 b1 b2 c1 d1 e1 f1 g1 g2 h1",
    "a2 b2 c2 d2 e2 f2 g2 h2",
    "a3 b3 c3 d3 e3 f3 g3 h3",
    "a4 b4 c4 d4 e4 f4 g4 h4",
    "a1 b2 c3 d4 e5 f6 g7 h8",
    "c1 d2 e3 f4 g5 h6",
    "b1 c2 d3 e4 f5 g6 h7",
    "d1 e2 f3 g4 h5",
    "h4 h3 g3 h2 g2 f2 h1 g1 f1 e1",
    "a1 a2 b1 b2 c1 c2 d1 d2 e1 e2",
};

constexpr const char* TalsenDefinitions[] = {
    "a1 b1 b2 c1 d1 e1 f1 g1 g2 h1",
    "a2 b2 c2 d2 e2 f2 g2 h2",
    "a3 b3 c3 d3 e3 f3 g3 h3",
    "a4 b4 c4 d4 e4 f4 g4 h4",
    "a1 b2 c3 d4 e5 f6 g7 h8",
    "b1 c2 d3 e4 f5 g6 h7",
    "c1 d2 e3 f4 g5 h6",
    "d1 e2 f3 g4 h5",
    "e1 f2 g3 h4",
    "f1 f2 f3 g1 g2 g3 h1 h2 h3",
    "d1 d2 e1 e2 f1 f2 g1 g2 h1 h2",
};

// The row a4..j4 is defined twice, each with its own tables; row 5 has no
// definition.
constexpr const char* Definitions10x10[] = {
    "a1 b1 c1 d1 e1 f1 g1 h1 i1 j1",
    "a2 b2 c2 d2 e2 f2 g2 h2 i2 j2",
    "a3 b3 c3 d3 e3 f3 g3 h3 i3 j3",
    "a4 b4 c4 d4 e4 f4 g4 h4 i4 j4",
    "a4 b4 c4 d4 e4 f4 g4 h4 i4 j4",
    "a1 b2 c3 d4 e5 f6 g7 h8 i9 j10",
    "b1 c2 d3 e4 f5 g6 h7 i8 j9",
    "c1 d2 e3 f4 g5 h6 i7 j8",
    "d1 e2 f3 g4 h5 i6 j7",
    "e1 f2 g3 h4 i5 j6",
    "f1 g2 h3 i4 j5",
    "g1 h2 i3 j4",
    "a1 b1 c1 a2 b2 c2 a3 b3 c3",
    "a1 b1 c1 d1 e1 a2 b2 c2 d2 e2",
};

// Rows and columns are separate definitions: each line is looked up in two
// tables.
constexpr const char* OctagonDefinitions[] = {
    "c1 d1 e1 f1 g1 h1",
    "b2 c2 d2 e2 f2 g2 h2 i2",
    "a3 b3 c3 d3 e3 f3 g3 h3 i3 j3",
    "a4 b4 c4 d4 e4 f4 g4 h4 i4 j4",
    "a5 b5 c5 d5 e5 f5 g5 h5 i5 j5",
    "a3 a4 a5 a6 a7 a8",
    "b2 b3 b4 b5 b6 b7 b8 b9",
    "c1 c2 c3 c4 c5 c6 c7 c8 c9 c10",
    "d1 d2 d3 d4 d5 d6 d7 d8 d9 d10",
    "e1 e2 e3 e4 e5 e6 e7 e8 e9 e10",
    "b2 c3 d4 e5 f6 g7 h8 i9",
    "c2 d3 e4 f5 g6 h7 i8",
    "c1 d2 e3 f4 g5 h6 i7 j8",
    "d1 e2 f3 g4 h5 i6 j7",
    "e1 f2 g3 h4 i5 j6",
    "f1 g2 h3 i4 j5",
    "g1 h2 i3 j4 h1 i2 j3",
    "c1 d1 e1 f1 b2 c2 d2 e2 f2",
    "c1 b2 c2 a3 b3 c3",
};

} // namespace

// The set is built once, on the first call, and each later call gets the same object. This one is
// for an 8x8 board with 12 stages.
const TPatternSet& TMorvikEvaluation::PatternSet()
{
    static const TPatternSet set{EvaluationName, 8, 12, MorvikDefinitions};
    return set;
}

const TPatternSet& TTalsenEvaluation::PatternSet()
{
    static const TPatternSet set{EvaluationName, 8, 12, TalsenDefinitions};
    return set;
}

const TPatternSet& T10x10Evaluation::PatternSet()
{
    // The 10x10 set has 5 stages. The octagon set also uses board size 10, because its cells are
    // named on the 10x10 grid; it has 8 stages.
    static const TPatternSet set{EvaluationName, 10, 5, Definitions10x10};
    return set;
}

const TPatternSet& T8x8OctEvaluation::PatternSet()
{
    static const TPatternSet set{EvaluationName, 10, 8, OctagonDefinitions};
    return set;
}

std::string PatternSetMismatch(const TEvaluation& e, const TPatternSet& set)
{
    // The counts are checked first, so the loop below never indexes past either list.
    if (e.Patterns.size() != set.Definitions.size())
        return std::to_string(e.Patterns.size()) + " pattern definitions instead of " +
               std::to_string(set.Definitions.size());
    for (std::size_t i = 0; i < set.Definitions.size(); ++i) {
        const TPattern& p = *e.Patterns[i];
        const std::string which = "definition " + std::to_string(i + 1);
        // A pattern's width is the framed board width, N + 2.
        if (p.Width != set.N + 2) return which + " is for another board size";
        if (p.Stages != set.Stages)
            return which + " has " + std::to_string(p.Stages) + " stages instead of " + std::to_string(set.Stages);
        const std::vector<int> squares = SquaresOf(set.Definitions[i], set.N);
        // Variant 0 must have the definition's squares in the same order. Other variants are not
        // compared.
        if (!std::equal(p.Variants[0].begin(), p.Variants[0].end(), squares.begin(), squares.end()))
            return which + " has other squares than \"" + set.Definitions[i] + "\"";
    }
    return {};
}

void TMorvikEvaluation::Define(TEvaluation& e)
{
    AddDefinitions(e, PatternSet());
    e.MidgameModel = ProbCutModelA;
    e.EndgameModel = ProbCutModelC;
    e.NoHashDepth = 3;
    e.NpcMaxDepth = 24;
    e.NpcFillDepth = 12;
    e.ProbCutT = 1.0;
    e.Selective = true;
    e.DeepeningReserve = 8;
    // This is the only definition here that gives a non-negative SolveSwitchEmpties; the other
    // three give -1.
    e.SolveSwitchEmpties = 14;
}

void TTalsenEvaluation::Define(TEvaluation& e)
{
    AddDefinitions(e, PatternSet());
    e.MidgameModel = ProbCutModelB;
    e.EndgameModel = ProbCutModelD;
    e.NoHashDepth = 3;
    e.NpcMaxDepth = 24;
    e.NpcFillDepth = 10;
    e.ProbCutT = 1.0;
    e.Selective = true;
    e.DeepeningReserve = 10;
    e.SolveSwitchEmpties = -1;
}

void T10x10Evaluation::Define(TEvaluation& e)
{
    AddDefinitions(e, PatternSet());
    e.MidgameModel = ProbCutModelA;
    e.EndgameModel = ProbCutModelD;
    e.NoHashDepth = 4;
    // Of the four sets, only 10x10 gives NpcMaxDepth 0.
    e.NpcMaxDepth = 0;
    e.NpcFillDepth = 8;
    e.ProbCutT = 1.0;
    e.Selective = true;
    e.DeepeningReserve = 6;
    e.SolveSwitchEmpties = -1;
}

void T8x8OctEvaluation::Define(TEvaluation& e)
{
    AddDefinitions(e, PatternSet());
    e.MidgameModel = ProbCutModelA;
    e.EndgameModel = ProbCutModelC;
    e.NoHashDepth = 3;
    e.NpcMaxDepth = 14;
    e.NpcFillDepth = 8;
    e.ProbCutT = 1.0;
    e.Selective = true;
    e.DeepeningReserve = 6;
    e.SolveSwitchEmpties = -1;
}

// All four constructors follow the same order: patterns and parameters, then Load, then
// ConvertAll.
TMorvikEvaluation::TMorvikEvaluation(TProgressGauge* gauge) : TEvaluation(EvaluationName, gauge)
{
    Define(*this);
    Load();
    ConvertAll();
}

TTalsenEvaluation::TTalsenEvaluation(TProgressGauge* gauge) : TEvaluation(EvaluationName, gauge)
{
    Define(*this);
    Load();
    ConvertAll();
}

T10x10Evaluation::T10x10Evaluation(TProgressGauge* gauge) : TEvaluation(EvaluationName, gauge)
{
    Define(*this);
    Load();
    // Stages 0 and 1 always take their cross-stage averages; the later ones
    // only where a weight is (nearly) zero.
    SmoothAll(1);
    ConvertAll();
}

T8x8OctEvaluation::T8x8OctEvaluation(TProgressGauge* gauge) : TEvaluation(EvaluationName, gauge)
{
    Define(*this);
    Load();
    ConvertAll();
}

} // namespace kelvaris
