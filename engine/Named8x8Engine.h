// The named 8x8 engines: the 8x8 engine with its evaluation and
// pattern-index updates written out for one pattern set. A small traits
// struct names the set: its evaluation class, the instances per definition
// and the link-update variants of make and undo.
#pragma once

#include <memory>
#include <string>

#include "Othello8x8PatternEngine.h"
#include "UnrolledPatterns.h"

namespace kelvaris {

template <class Traits>
class TNamed8x8Engine : public TOthello8x8PatternEngine {
public:
    // The evaluation must have the pattern set of Traits::Evaluation.
    TNamed8x8Engine(std::string name, double hashBits, std::shared_ptr<TEvaluation> evaluation)
        : TOthello8x8PatternEngine(std::move(name), hashBits, std::move(evaluation))
    {
        unrolled::RequirePatternSet(*this, Traits::Evaluation::PatternSet());
    }

    int32_t Evaluate() override
    {
        if (int32_t exact; ExactLeafValue(exact)) return exact;
        const int discs = OwnDiscs + OtherDiscs;
        const int32_t* const* w = WeightPtr[unrolled::StageOf<DiscsPerStage, SetStages>(discs)];
        return ClampEvaluation(unrolled::PatternSum<Groups>(w, PatternIndex, SideToMove) + DiscTermTable[discs]);
    }

    // A legal move flips at least one disc, so the first flipped square
    // needs no test of the count.
    void MakeMove(TMoveRecord& rec) override
    {
        const int8_t me = SideToMove;
        const int32_t s = me;
        const int sq = rec.Square;
        const int n = rec.FlipCount;
        Board[sq] = me;
        Traits::PlaceOnMake(Links[sq], LinkCount[sq], s);
        int f = rec.Flipped[0];
        Board[f] = me;
        unrolled::FlipLinks<MaxLinks>(Links[f], s);
        for (int i = 1; i < n; ++i) {
            f = rec.Flipped[i];
            Board[f] = me;
            unrolled::FlipFewOrMany<MinLinks, MaxLinks>(Links[f], LinkCount[f], s);
        }
        CountMove(sq, n);
        ToggleMoveKeys(rec);
    }

    void UndoMove(TMoveRecord& rec) override
    {
        const int8_t opp = OtherSide;
        const int32_t s = -SideToMove;
        const int sq = rec.Square;
        const int n = rec.FlipCount;
        Board[sq] = Empty;
        Traits::PlaceOnUndo(Links[sq], LinkCount[sq], s);
        int f = rec.Flipped[0];
        Board[f] = opp;
        Traits::FlipOnUndo(Links[f], LinkCount[f], s);
        for (int i = 1; i < n; ++i) {
            f = rec.Flipped[i];
            Board[f] = opp;
            Traits::FlipOnUndo(Links[f], LinkCount[f], s);
        }
        UncountMove(sq, n);
        ToggleMoveKeys(rec);
    }

    void MakeMoveQuick(TMoveRecord& rec) override { unrolled::QuickMake<MinLinks, MaxLinks>(*this, rec); }
    void UndoMoveQuick(TMoveRecord& rec) override { unrolled::QuickUndo<MinLinks, MaxLinks>(*this, rec); }

    // Both 8x8 sets give every square 4, 5, 6 or 8 links.
    static constexpr int MinLinks = 4, MaxLinks = 8;

private:
    static constexpr auto Groups = unrolled::GroupsOf(Traits::GroupCounts);
    static_assert(unrolled::InstancesOf(Groups) == Traits::Instances);
    // 12 stages of 5 discs on 64 squares.
    static constexpr int SetStages = 12;
    static constexpr int DiscsPerStage = 64 / SetStages;
};

} // namespace kelvaris
