#include "TalsenEngine.h"

#include "EvaluationClasses.h"
#include "UnrolledPatterns.h"

namespace kelvaris {

namespace {

// Instances per definition of TTalsenEvaluation, in definition order.
constexpr int GroupCounts[] = {4, 4, 4, 4, 2, 4, 4, 4, 4, 4, 8};
constexpr auto Groups = unrolled::GroupsOf(GroupCounts);
static_assert(unrolled::InstancesOf(Groups) == 46);

// 12 stages of 5 discs on 64 squares.
constexpr int SetStages = 12;
constexpr int DiscsPerStage = 64 / SetStages;

} // namespace

TTalsenEngine::TTalsenEngine(std::string name, double hashBits, std::shared_ptr<TEvaluation> evaluation)
    : TOthello8x8PatternEngine(std::move(name), hashBits, std::move(evaluation))
{
    unrolled::RequirePatternSet(*this, TTalsenEvaluation::PatternSet());
}

int32_t TTalsenEngine::Evaluate()
{
    const int discs = OwnDiscs + OtherDiscs;
    const int32_t* const* w = WeightPtr[unrolled::StageOf<DiscsPerStage, SetStages>(discs)];
    return ClampEvaluation(unrolled::PatternSum<Groups>(w, PatternIndex, SideToMove) + DiscTermTable[discs]);
}

// A legal move flips at least one disc, so the first flipped square needs
// no test of the count.
void TTalsenEngine::MakeMove(TMoveRecord& rec)
{
    const int8_t me = SideToMove;
    const int32_t s = me;
    const int sq = rec.Square;
    const int n = rec.FlipCount;
    Board[sq] = me;
    unrolled::PlaceLinks<8>(Links[sq], s);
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

void TTalsenEngine::UndoMove(TMoveRecord& rec)
{
    const int8_t opp = OtherSide;
    const int32_t s = -SideToMove;
    const int sq = rec.Square;
    const int n = rec.FlipCount;
    Board[sq] = Empty;
    unrolled::PlaceLinks<8>(Links[sq], s);
    int f = rec.Flipped[0];
    Board[f] = opp;
    unrolled::FlipLinks<8>(Links[f], s);
    for (int i = 1; i < n; ++i) {
        f = rec.Flipped[i];
        Board[f] = opp;
        unrolled::FlipLinks<8>(Links[f], s);
    }
    UncountMove(sq, n);
    ToggleMoveKeys(rec);
}

// Every square has 4, 5, 6 or 8 links.
void TTalsenEngine::MakeMoveQuick(TMoveRecord& rec) { unrolled::QuickMake<4, 8>(*this, rec); }
void TTalsenEngine::UndoMoveQuick(TMoveRecord& rec) { unrolled::QuickUndo<4, 8>(*this, rec); }

} // namespace kelvaris
