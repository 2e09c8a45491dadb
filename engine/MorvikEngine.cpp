#include "MorvikEngine.h"

#include "EvaluationClasses.h"
#include "UnrolledPatterns.h"

namespace kelvaris {

namespace {

// Instances per definition of TMorvikEvaluation, in definition order.
constexpr int GroupCounts[] = {4, 4, 4, 4, 2, 4, 4, 4, 4, 8};
constexpr auto Groups = unrolled::GroupsOf(GroupCounts);
static_assert(unrolled::InstancesOf(Groups) == 42);

// 12 stages of 5 discs on 64 squares.
constexpr int SetStages = 12;
constexpr int DiscsPerStage = 64 / SetStages;

// Both 8x8 sets give every square 4, 5, 6 or 8 links.
constexpr int MinLinks = 4, MaxLinks = 8;

} // namespace

TMorvikEngine::TMorvikEngine(std::string name, double hashBits, std::shared_ptr<TEvaluation> evaluation)
    : TOthello8x8PatternEngine(std::move(name), hashBits, std::move(evaluation))
{
    unrolled::RequirePatternSet(*this, TMorvikEvaluation::PatternSet());
}

int32_t TMorvikEngine::Evaluate()
{
    const int discs = OwnDiscs + OtherDiscs;
    const int32_t* const* w = WeightPtr[unrolled::StageOf<DiscsPerStage, SetStages>(discs)];
    return ClampEvaluation(unrolled::PatternSum<Groups>(w, PatternIndex, SideToMove) + DiscTermTable[discs]);
}

// A legal move flips at least one disc, so the first flipped square needs
// no test of the count.
void TMorvikEngine::MakeMove(TMoveRecord& rec)
{
    const int8_t me = SideToMove;
    const int32_t s = me;
    const int sq = rec.Square;
    const int n = rec.FlipCount;
    Board[sq] = me;
    unrolled::PlaceFewOrMany<4, 8>(Links[sq], LinkCount[sq], s);
    int f = rec.Flipped[0];
    Board[f] = me;
    unrolled::FlipLinks<8>(Links[f], s);
    for (int i = 1; i < n; ++i) {
        f = rec.Flipped[i];
        Board[f] = me;
        unrolled::FlipFewOrMany<4, 8>(Links[f], LinkCount[f], s);
    }
    CountMove(sq, n);
    ToggleMoveKeys(rec);
}

void TMorvikEngine::UndoMove(TMoveRecord& rec)
{
    const int8_t opp = OtherSide;
    const int32_t s = -SideToMove;
    const int sq = rec.Square;
    const int n = rec.FlipCount;
    Board[sq] = Empty;
    unrolled::PlaceSquare<MinLinks, MaxLinks>(Links[sq], LinkCount[sq], s);
    int f = rec.Flipped[0];
    Board[f] = opp;
    unrolled::FlipSquare<MinLinks, MaxLinks>(Links[f], LinkCount[f], s);
    for (int i = 1; i < n; ++i) {
        f = rec.Flipped[i];
        Board[f] = opp;
        unrolled::FlipSquare<MinLinks, MaxLinks>(Links[f], LinkCount[f], s);
    }
    UncountMove(sq, n);
    ToggleMoveKeys(rec);
}

void TMorvikEngine::MakeMoveQuick(TMoveRecord& rec) { unrolled::QuickMake<MinLinks, MaxLinks>(*this, rec); }
void TMorvikEngine::UndoMoveQuick(TMoveRecord& rec) { unrolled::QuickUndo<MinLinks, MaxLinks>(*this, rec); }

} // namespace kelvaris
