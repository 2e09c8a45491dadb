// The engine that evaluates with pattern weights: it keeps the index of
// every pattern instance up to date through make and undo, so that an
// evaluation is one table lookup per instance.
#pragma once

#include <memory>
#include <string>

#include "OthelloEngine.h"
#include "Patterns.h"

namespace kelvaris {

inline constexpr int MaxInstances = 101;
inline constexpr int MaxLinksPerSquare = 21;

// One instance through one square: what placing or flipping a disc there
// adds to the instance's index (times the mover's colour).
struct TPatternLink {
    int32_t* Target;
    int32_t PlaceDelta;
    int32_t FlipDelta;
};

class TOthelloPatternEngine : public TOthelloEngine {
public:
    // The evaluation must be loaded and converted; the two engines of a game
    // kind share it.
    TOthelloPatternEngine(std::string name, int n, double hashBits, std::shared_ptr<TEvaluation> evaluation);

    int32_t Evaluate() override;
    void MakeMove(TMoveRecord& rec) override;
    void MakeMoveQuick(TMoveRecord& rec) override;
    void UndoMove(TMoveRecord& rec) override;
    void UndoMoveQuick(TMoveRecord& rec) override;
    void SetPosition(const TBoard& board, int colour) override;

    virtual void InitPatternIndexes();
    virtual void BuildLinks();

    // Stage of the evaluation for a number of discs on the board.
    int StageOf(int discs) const
    {
        int stage = (discs - 5) / StageLength;
        // Positions set up with fewer than 4 discs would give -1.
        return stage < 0 ? 0 : stage >= StageCount ? StageCount - 1 : stage;
    }

    int32_t InstanceCount = 0;
    int32_t ScratchIndex = 0; // target of the spare links; stays 0
    // Balanced-ternary index of every instance: the sum of the cells (+1, -1,
    // 0) times 3^(n-1-i); the configuration is (3^n-1)/2 plus it with black
    // to move, minus it with white to move.
    int32_t PatternIndex[MaxInstances] = {};
    // [stage][instance]: the middle entry of the integer table.
    const int32_t* WeightPtr[MaxStages + 1][MaxInstances] = {};
    TPatternLink Links[BoardCells][MaxLinksPerSquare] = {};
    int32_t LinkCount[BoardCells] = {}; // last used link; -1 when none

protected:
    // A sum of weights brought inside the open bound of the searches.
    static int32_t ClampEvaluation(int64_t sum)
    {
        if (sum >= ScoreInfinity) return ScoreInfinity - 1;
        if (sum <= -ScoreInfinity) return -(ScoreInfinity - 1);
        return static_cast<int32_t>(sum);
    }

    int32_t StageCount = 1;
    int32_t StageLength = 1; // discs per stage
    const int32_t* DiscTermTable = nullptr; // the evaluation's disc term

private:
    void ApplyLinks(int square, int32_t TPatternLink::*delta, int32_t sign)
    {
        const TPatternLink* link = Links[square];
        for (int i = LinkCount[square]; i >= 0; --i) *link[i].Target += sign * (link[i].*delta);
    }
};

} // namespace kelvaris
