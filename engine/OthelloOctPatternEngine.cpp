#include "OthelloOctPatternEngine.h"

#include "EvaluationClasses.h"
#include "Othello10x10PatternEngine.h"
#include "UnrolledPatterns.h"

namespace kelvaris {

namespace {

// Instances per definition of T8x8OctEvaluation, in definition order.
constexpr int GroupCounts[] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 2, 4, 4, 4, 4, 4, 4, 8, 4};
constexpr auto Groups = unrolled::GroupsOf(GroupCounts);
static_assert(unrolled::InstancesOf(Groups) == 78);

constexpr int SetStages = 8;
constexpr int DiscsPerStage = 88 / SetStages;

// Every playable square lies in 6 to 9 instances; LinkCount holds the index
// of the last link.
inline void PlaceSquare(const TPatternLink* link, int last, int32_t sign)
{
    switch (last) {
    case 5: unrolled::PlaceLinks<6>(link, sign); break;
    case 6: unrolled::PlaceLinks<7>(link, sign); break;
    case 7: unrolled::PlaceLinks<8>(link, sign); break;
    case 8: unrolled::PlaceLinks<9>(link, sign); break;
    }
}

inline void FlipSquare(const TPatternLink* link, int last, int32_t sign)
{
    switch (last) {
    case 5: unrolled::FlipLinks<6>(link, sign); break;
    case 6: unrolled::FlipLinks<7>(link, sign); break;
    case 7: unrolled::FlipLinks<8>(link, sign); break;
    case 8: unrolled::FlipLinks<9>(link, sign); break;
    }
}

} // namespace

TOthelloOctPatternEngine::TOthelloOctPatternEngine(std::string name, double hashBits,
                                                   std::shared_ptr<TEvaluation> evaluation)
    : TOthelloPatternEngine(std::move(name), 10, hashBits, std::move(evaluation))
{
    SetCutSquares(OctagonCutSquares.data(), static_cast<int>(OctagonCutSquares.size()));
    unrolled::RequirePatternSet(*this, T8x8OctEvaluation::PatternSet());
}

void TOthelloOctPatternEngine::SetPosition(const TBoard& board, int colour)
{
    TBoard b = board;
    for (int q : OctagonCutSquares) b[q] = Outside;
    TOthelloPatternEngine::SetPosition(b, colour);
}

void TOthelloOctPatternEngine::InitEmptyList()
{
    BuildEmptyList(SquareOrderOct.data(), static_cast<int>(SquareOrderOct.size()));
}

int TOthelloOctPatternEngine::ComputeMove(int square, TMoveRecord& rec)
{
    return ComputeMoveGrid12(Board, SideToMove, OtherSide, square, rec);
}

int32_t TOthelloOctPatternEngine::Evaluate()
{
    const int discs = OwnDiscs + OtherDiscs;
    const int32_t* const* w = WeightPtr[unrolled::StageOf<DiscsPerStage, SetStages>(discs)];
    return ClampEvaluation(unrolled::PatternSum<Groups>(w, PatternIndex, SideToMove) + DiscTermTable[discs]);
}

// A legal move flips at least one disc, so the first flipped square needs
// no test of the count.
void TOthelloOctPatternEngine::MakeMoveQuick(TMoveRecord& rec)
{
    const int32_t s = SideToMove;
    const int n = rec.FlipCount;
    PlaceSquare(Links[rec.Square], LinkCount[rec.Square], s);
    FlipSquare(Links[rec.Flipped[0]], LinkCount[rec.Flipped[0]], s);
    for (int i = 1; i < n; ++i) FlipSquare(Links[rec.Flipped[i]], LinkCount[rec.Flipped[i]], s);
    OwnDiscs += n + 1;
    OtherDiscs -= n;
    --Empties;
}

void TOthelloOctPatternEngine::UndoMoveQuick(TMoveRecord& rec)
{
    const int32_t s = -SideToMove;
    const int n = rec.FlipCount;
    PlaceSquare(Links[rec.Square], LinkCount[rec.Square], s);
    FlipSquare(Links[rec.Flipped[0]], LinkCount[rec.Flipped[0]], s);
    for (int i = 1; i < n; ++i) FlipSquare(Links[rec.Flipped[i]], LinkCount[rec.Flipped[i]], s);
    OwnDiscs -= n + 1;
    OtherDiscs += n;
    ++Empties;
}

} // namespace kelvaris
