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

// Both 8x8 sets give every square 4, 5, 6 or 8 links; LinkCount holds the
// index of the last one.
inline void PlaceSquare(const TPatternLink* link, int last, int32_t sign)
{
    switch (last) {
    case 3: unrolled::PlaceLinks<4>(link, sign); break;
    case 4: unrolled::PlaceLinks<5>(link, sign); break;
    case 5: unrolled::PlaceLinks<6>(link, sign); break;
    case 7: unrolled::PlaceLinks<8>(link, sign); break;
    }
}

inline void FlipSquare(const TPatternLink* link, int last, int32_t sign)
{
    switch (last) {
    case 3: unrolled::FlipLinks<4>(link, sign); break;
    case 4: unrolled::FlipLinks<5>(link, sign); break;
    case 5: unrolled::FlipLinks<6>(link, sign); break;
    case 7: unrolled::FlipLinks<8>(link, sign); break;
    }
}

// Four links where a square has no more, else eight: the links past a
// square's own ones are spare and add 0.
inline void PlaceFourOrEight(const TPatternLink* link, int last, int32_t sign)
{
    if (last <= 3) unrolled::PlaceLinks<4>(link, sign);
    else unrolled::PlaceLinks<8>(link, sign);
}

inline void FlipFourOrEight(const TPatternLink* link, int last, int32_t sign)
{
    if (last <= 3) unrolled::FlipLinks<4>(link, sign);
    else unrolled::FlipLinks<8>(link, sign);
}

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
    PlaceFourOrEight(Links[sq], LinkCount[sq], s);
    int f = rec.Flipped[0];
    Board[f] = me;
    unrolled::FlipLinks<8>(Links[f], s);
    for (int i = 1; i < n; ++i) {
        f = rec.Flipped[i];
        Board[f] = me;
        FlipFourOrEight(Links[f], LinkCount[f], s);
    }
    OwnDiscs += n + 1;
    OtherDiscs -= n;
    --Empties;
    UnlinkEmpty(sq);
    HashIndex ^= rec.HashDelta[0];
    HashLock ^= rec.HashDelta[1];
}

void TMorvikEngine::UndoMove(TMoveRecord& rec)
{
    const int8_t opp = OtherSide;
    const int32_t s = -SideToMove;
    const int sq = rec.Square;
    const int n = rec.FlipCount;
    Board[sq] = Empty;
    PlaceSquare(Links[sq], LinkCount[sq], s);
    int f = rec.Flipped[0];
    Board[f] = opp;
    FlipSquare(Links[f], LinkCount[f], s);
    for (int i = 1; i < n; ++i) {
        f = rec.Flipped[i];
        Board[f] = opp;
        FlipSquare(Links[f], LinkCount[f], s);
    }
    OwnDiscs -= n + 1;
    OtherDiscs += n;
    ++Empties;
    RelinkEmpty(sq);
    HashIndex ^= rec.HashDelta[0];
    HashLock ^= rec.HashDelta[1];
}

void TMorvikEngine::QuickMake8x8(TOthelloPatternEngine& e, TMoveRecord& rec)
{
    const int32_t s = e.SideToMove;
    const int n = rec.FlipCount;
    PlaceSquare(e.Links[rec.Square], e.LinkCount[rec.Square], s);
    FlipSquare(e.Links[rec.Flipped[0]], e.LinkCount[rec.Flipped[0]], s);
    for (int i = 1; i < n; ++i) FlipSquare(e.Links[rec.Flipped[i]], e.LinkCount[rec.Flipped[i]], s);
    e.OwnDiscs += n + 1;
    e.OtherDiscs -= n;
    --e.Empties;
}

void TMorvikEngine::QuickUndo8x8(TOthelloPatternEngine& e, TMoveRecord& rec)
{
    const int32_t s = -e.SideToMove;
    const int n = rec.FlipCount;
    PlaceSquare(e.Links[rec.Square], e.LinkCount[rec.Square], s);
    FlipSquare(e.Links[rec.Flipped[0]], e.LinkCount[rec.Flipped[0]], s);
    for (int i = 1; i < n; ++i) FlipSquare(e.Links[rec.Flipped[i]], e.LinkCount[rec.Flipped[i]], s);
    e.OwnDiscs -= n + 1;
    e.OtherDiscs += n;
    ++e.Empties;
}

void TMorvikEngine::MakeMoveQuick(TMoveRecord& rec) { QuickMake8x8(*this, rec); }
void TMorvikEngine::UndoMoveQuick(TMoveRecord& rec) { QuickUndo8x8(*this, rec); }

} // namespace kelvaris
