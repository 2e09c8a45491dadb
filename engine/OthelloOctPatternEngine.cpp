/*
 * Specialises the pattern engine for the octagonal 10x10 board. Construction cuts the corner
 * squares and checks the evaluation's patterns against the octagon set. SetPosition forces the cut
 * squares on a copy of the board before the base class builds indexes and links. Evaluate and the
 * quick make/undo hand their work to templates unrolled over the fixed group counts and link
 * bounds, so they depend on the pattern set checked at construction.
 */
#include "OthelloOctPatternEngine.h"

#include "EvaluationClasses.h"
#include "GameKinds.h"
#include "MoveGrid12.h"
#include "Othello10x10PatternEngine.h"
#include "UnrolledPatterns.h"

namespace kelvaris {

namespace {

// Instances per definition of T8x8OctEvaluation, in definition order.
constexpr int GroupCounts[] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 2, 4, 4, 4, 4, 4, 4, 8, 4};
// The counts add up to 78: ten groups of 4, one of 2, six of 4, one of 8 and one of 4.
constexpr auto Groups = unrolled::GroupsOf(GroupCounts);
static_assert(unrolled::InstancesOf(Groups) == 78);

constexpr int SetStages = 8;
// Integer division gives 11 discs per stage.
constexpr int DiscsPerStage = 88 / SetStages;

// Every playable square lies in 6 to 9 instances.
constexpr int MinLinks = 6, MaxLinks = 9;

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
    CutOctagonCorners(b, BoardTypeOctagon);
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
    if (int32_t exact; ExactLeafValue(exact)) return exact;
    const int discs = OwnDiscs + OtherDiscs;
    const int32_t* const* w = WeightPtr[unrolled::StageOf<DiscsPerStage, SetStages>(discs)];
    return ClampEvaluation(unrolled::PatternSum<Groups>(w, PatternIndex, SideToMove) + DiscTermTable[discs]);
}

void TOthelloOctPatternEngine::MakeMoveQuick(TMoveRecord& rec) { unrolled::QuickMake<MinLinks, MaxLinks>(*this, rec); }

void TOthelloOctPatternEngine::UndoMoveQuick(TMoveRecord& rec) { unrolled::QuickUndo<MinLinks, MaxLinks>(*this, rec); }

} // namespace kelvaris
