/*
 * Builds the 10x10 pattern engine from shared parts. The constructor checks that the evaluation
 * carries the T10x10Evaluation set, and move scans go to the shared 12-wide grid scan. Evaluation
 * and quick make/undo are instantiated from the unrolled pattern templates using this set's group
 * counts, stage size and link range.
 */
#include "Othello10x10PatternEngine.h"

#include "EvaluationClasses.h"
#include "MoveGrid12.h"
#include "UnrolledPatterns.h"

namespace kelvaris {

namespace {

// Instances per definition of T10x10Evaluation, in definition order.
constexpr int GroupCounts[] = {4, 4, 4, 4, 4, 2, 4, 4, 4, 4, 4, 4, 4, 8};
constexpr auto Groups = unrolled::GroupsOf(GroupCounts);
// Twelve groups of 4, one of 2 and one of 8 give 58 instances, so a GroupCounts edit that changes
// the sum fails to compile.
static_assert(unrolled::InstancesOf(Groups) == 58);

constexpr int SetStages = 5;
// Five stages of 100 / 5 = 20 discs each pick the weight table in Evaluate.
constexpr int DiscsPerStage = 100 / SetStages;

// Every square of the set lies in 2 to 6 instances.
constexpr int MinLinks = 2, MaxLinks = 6;

} // namespace

TOthello10x10PatternEngine::TOthello10x10PatternEngine(std::string name, double hashBits,
                                                       std::shared_ptr<TEvaluation> evaluation)
    : TOthelloPatternEngine(std::move(name), 10, hashBits, std::move(evaluation))
{
    unrolled::RequirePatternSet(*this, T10x10Evaluation::PatternSet());
}

void TOthello10x10PatternEngine::InitEmptyList()
{
    BuildEmptyList(SquareOrder10x10.data(), static_cast<int>(SquareOrder10x10.size()));
}

int TOthello10x10PatternEngine::ComputeMove(int square, TMoveRecord& rec)
{
    return ComputeMoveGrid12(Board, SideToMove, OtherSide, square, rec);
}

int32_t TOthello10x10PatternEngine::Evaluate()
{
    if (int32_t exact; ExactLeafValue(exact)) return exact;
    const int discs = OwnDiscs + OtherDiscs;
    const int32_t* const* w = WeightPtr[unrolled::StageOf<DiscsPerStage, SetStages>(discs)];
    return ClampEvaluation(unrolled::PatternSum<Groups>(w, PatternIndex, SideToMove) + DiscTermTable[discs]);
}

int TOthello10x10PatternEngine::CornerStability(int colour)
{
    const int8_t c = static_cast<int8_t>(colour);
    const int8_t* b = Board.data();
    // On the 12-wide framed grid a1 is 1*12 + 1 = 13, and its edge neighbours lie at +1 and +12. A
    // neighbour counts only when its corner is owned, so each corner adds 0 to 3.
    int n = 0;
    // Each corner with its two edge neighbours: a1, j1, a10, j10.
    if (b[13] == c) n += 1 + (b[14] == c) + (b[25] == c);
    if (b[22] == c) n += 1 + (b[21] == c) + (b[34] == c);
    if (b[121] == c) n += 1 + (b[122] == c) + (b[109] == c);
    if (b[130] == c) n += 1 + (b[129] == c) + (b[118] == c);
    return n;
}

void TOthello10x10PatternEngine::MakeMoveQuick(TMoveRecord& rec)
{
    unrolled::QuickMake<MinLinks, MaxLinks>(*this, rec);
}

void TOthello10x10PatternEngine::UndoMoveQuick(TMoveRecord& rec)
{
    unrolled::QuickUndo<MinLinks, MaxLinks>(*this, rec);
}

} // namespace kelvaris
