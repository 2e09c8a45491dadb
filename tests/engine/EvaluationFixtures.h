// Shared pieces of the evaluation tests: a scratch working directory, a
// gauge that records what it is told, and evaluations computed from scratch.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "EvaluationClasses.h"
#include "OthelloPatternEngine.h"
#include "SyntheticEvaluation.h"

namespace kelvaris::test {

// A fresh temporary directory made the current directory for the lifetime
// of the object; the previous one is restored and the directory removed.
class TScratchDir {
public:
    TScratchDir()
    {
        Previous = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvaris-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        Path = pattern;
        std::filesystem::current_path(Path);
    }
    ~TScratchDir()
    {
        std::error_code ec;
        std::filesystem::current_path(Previous, ec);
        std::filesystem::remove_all(Path, ec);
    }
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;

    std::filesystem::path Path;

private:
    std::filesystem::path Previous;
};

class TRecordingGauge : public TProgressGauge {
public:
    void SetProgressText(const std::string& text) override { Text = text; }
    void SetEnabled(bool enabled) override { Enabled = enabled; }
    void SetVisible(bool visible) override { Visible = visible; }
    void SetMinValue(int value) override { Min = value; }
    void SetMaxValue(int value) override { Max = value; }
    void SetValue(int value) override
    {
        Values.push_back(value);
        Value = value;
    }

    std::string Text;
    bool Enabled = false, Visible = false;
    int Min = -1, Max = -1, Value = -1;
    std::vector<int> Values;
};

// An evaluation of class T with random weights and disc term, converted.
template <class T>
std::shared_ptr<TEvaluation> SyntheticEvaluation(uint32_t seed)
{
    auto e = EvaluationShell<T>();
    FillSyntheticEvaluation(*e, seed);
    return e;
}

// Configuration index of an orientation read off a board, with the digits of
// the side to move: 2 own disc, 1 empty, 0 opponent's disc.
inline int32_t ConfigurationOf(const TPositions& squares, const TBoard& board, int side)
{
    int32_t c = 0;
    for (int q : squares) c = c * 3 + (board[q] == side ? 2 : board[q] == 0 ? 1 : 0);
    return c;
}

// The balanced-ternary index the engine keeps, from scratch.
inline std::vector<int32_t> IndexesOf(const TEvaluation& e, const TBoard& board)
{
    std::vector<int32_t> v;
    for (const auto& p : e.Patterns)
        for (const auto& o : p->Orientations) {
            int32_t x = 0;
            for (int q : o) x = x * 3 + board[q];
            v.push_back(x);
        }
    return v;
}

inline std::vector<int32_t> IndexesOf(const TOthelloPatternEngine& engine)
{
    return std::vector<int32_t>(engine.PatternIndex, engine.PatternIndex + engine.InstanceCount);
}

// Turns off the exact scores of boards a few plies before a wipe-out
// (WipeOutTest checks them): Evaluate is then the pattern sum on every board
// where both sides have discs, the quick moves' stale board included.
inline void PatternSumOnly(TOthelloEngine& e) { e.WipeOutReach = e.ForcedReach = e.DoomedReach = e.DeepReach = 0; }

// The evaluation summed over every instance straight from the tables.
inline int64_t DirectEvaluate(const TEvaluation& e, const TBoard& board, int side, int discs, int squareCount)
{
    const int stages = e.Patterns[0]->Stages;
    int stage = (discs - 5) / (squareCount / stages);
    if (stage < 0) stage = 0;
    if (stage >= stages) stage = stages - 1;
    int64_t sum = e.DiscTerm[discs];
    for (const auto& p : e.Patterns)
        for (const auto& o : p->Orientations) sum += p->IntTables[stage][ConfigurationOf(o, board, side)];
    return sum;
}

} // namespace kelvaris::test
