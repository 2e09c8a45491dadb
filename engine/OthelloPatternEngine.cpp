/*
 * Keeps a balanced-ternary index for every pattern instance in step with the board, so that an
 * evaluation is one lookup per instance. The constructor checks the evaluation against the
 * fixed-size arrays. SetPosition then reads each index from the board and builds the per-square
 * links, in that order, before any make or undo. MakeMove and UndoMove add each link's delta to
 * its target index and also change the board and counts; the quick pair moves only the indexes and
 * the disc counts.
 */
#include "OthelloPatternEngine.h"

#include <stdexcept>

namespace kelvaris {

TOthelloPatternEngine::TOthelloPatternEngine(std::string name, int n, double hashBits,
                                             std::shared_ptr<TEvaluation> evaluation)
    : TOthelloEngine(std::move(name), n, hashBits)
{
    if (!evaluation) throw std::runtime_error("Pattern engine " + Name + " needs an evaluation");
    const TEvaluation& e = *evaluation;
    if (!e.Converted())
        throw std::runtime_error("Evaluation " + e.Name + " must be loaded and converted before an engine uses it");
    // The limits of the fixed-size index and link arrays.
    int instances = 0;
    // Counts the instances through each cell, to check against MaxLinksPerSquare below.
    int links[BoardCells] = {};
    for (const auto& p : e.Patterns) {
        if (p->Width != Width)
            throw std::runtime_error("Evaluation " + e.Name + " is made for another board size than engine " + Name);
        if (p->Stages != e.Patterns[0]->Stages)
            throw std::runtime_error("The patterns of evaluation " + e.Name + " differ in their stage count");
        for (const TPositions& o : p->Orientations) {
            ++instances;
            for (int q : o) ++links[q];
        }
    }
    if (instances > MaxInstances)
        throw std::runtime_error("Evaluation " + e.Name + " has " + std::to_string(instances) +
                                 " pattern instances; an engine holds at most " + std::to_string(MaxInstances));
    for (int q = 0; q < BoardCells; ++q)
        if (links[q] > MaxLinksPerSquare)
            throw std::runtime_error("Evaluation " + e.Name + " has " + std::to_string(links[q]) +
                                     " instances through square " + MoveToText(q) + "; at most " +
                                     std::to_string(MaxLinksPerSquare) + " fit");
    DiscTermTable = e.DiscTerm.data();
    Evaluation = std::move(evaluation);
    // No links exist until BuildLinks runs on the first SetPosition.
    for (int q = 0; q < BoardCells; ++q) LinkCount[q] = -1;
}

void TOthelloPatternEngine::SetPosition(const TBoard& board, int colour)
{
    TOthelloEngine::SetPosition(board, colour);
    InitPatternIndexes();
    BuildLinks();
}

void TOthelloPatternEngine::InitPatternIndexes()
{
    const TEvaluation& e = *Evaluation;
    ScratchIndex = 0;
    for (int32_t& x : PatternIndex) x = 0;
    int k = 0;
    for (const auto& p : e.Patterns) {
        // Weights are addressed from the table's middle so that negative indexes reach its lower
        // half; a table of 27 entries has its middle at 13.
        const int32_t middle = p->TableSize() / 2;
        for (const TPositions& o : p->Orientations) {
            int32_t index = 0;
            for (int q : o) {
                // A pattern over a cut square would read Outside as a disc.
                if (Board[q] == Outside)
                    throw std::runtime_error("Evaluation " + e.Name + " has a pattern over the cut square " +
                                             MoveToText(q));
                // Builds the index digit by digit; cells +1, 0, -1 give ((1)*3+0)*3-1 = 8.
                index = index * 3 + Board[q];
            }
            PatternIndex[k] = index;
            for (int s = 0; s < p->Stages; ++s) WeightPtr[s][k] = p->IntTables[s].data() + middle;
            ++k;
        }
    }
    InstanceCount = k;
    DiscTermTable = e.DiscTerm.data();
    StageCount = e.Patterns[0]->Stages;
    // SquareCount is divided by the stage count and kept at least 1, so StageOf never divides by
    // zero.
    StageLength = SquareCount() / StageCount;
    if (StageLength < 1) StageLength = 1;
}

void TOthelloPatternEngine::BuildLinks()
{
    // A place delta is 3^(n-1-i) with n at most 16; 3^20 would not fit an Integer.
    const auto& power = PowersOf3;
    // Every cell gets spare links, so that unrolled code may run a fixed
    // number of links on any square.
    for (int q = 0; q < BoardCells; ++q) {
        LinkCount[q] = -1;
        // Spare links add zero to ScratchIndex, so running past LinkCount changes nothing.
        for (TPatternLink& l : Links[q]) l = {&ScratchIndex, 0, 0};
    }
    int k = 0;
    for (const auto& p : Evaluation->Patterns) {
        const int n = p->Size;
        for (const TPositions& o : p->Orientations) {
            for (int i = 0; i < n; ++i) {
                const int q = o[i];
                const int32_t place = power[n - 1 - i];
                // Placing a disc moves a cell from 0 to ±1, one place; flipping moves it from ∓1
                // to ±1, two places. With place 9, black placing adds 9 and black flipping adds
                // 18.
                Links[q][++LinkCount[q]] = {&PatternIndex[k], place, 2 * place};
            }
            ++k;
        }
    }
}

int32_t TOthelloPatternEngine::Evaluate()
{
    if (int32_t exact; ExactLeafValue(exact)) return exact;
    const int discs = OwnDiscs + OtherDiscs;
    const int32_t* const* w = WeightPtr[StageOf(discs)];
    // Each weight fits an Integer; their sum may not on absurd data.
    int64_t sum = 0;
    // With white to move the index is negated, which reads the colour-swapped configuration from
    // the same table; index 8 in a 27-entry table gives entry 21 for black and 5 for white.
    if (SideToMove == Black)
        for (int k = 0; k < InstanceCount; ++k) sum += w[k][PatternIndex[k]];
    else
        for (int k = 0; k < InstanceCount; ++k) sum += w[k][-PatternIndex[k]];
    sum += DiscTermTable[discs];
    return ClampEvaluation(sum);
}

void TOthelloPatternEngine::MakeMove(TMoveRecord& rec)
{
    const int8_t me = SideToMove;
    Board[rec.Square] = me;
    // The mover's colour is taken before CountMove, so every delta carries the sign of the side
    // that moved.
    ApplyLinks(rec.Square, &TPatternLink::PlaceDelta, me);
    for (int i = 0; i < rec.FlipCount; ++i) {
        const int f = rec.Flipped[i];
        Board[f] = me;
        ApplyLinks(f, &TPatternLink::FlipDelta, me);
    }
    CountMove(rec.Square, rec.FlipCount);
    ToggleMoveKeys(rec);
}

void TOthelloPatternEngine::UndoMove(TMoveRecord& rec)
{
    // The colour comes from SideToMove on entry, so the signs cancel those of MakeMove only when
    // SideToMove then names the side that made the move.
    const int8_t me = SideToMove;
    const int8_t opp = OtherSide;
    Board[rec.Square] = Empty;
    ApplyLinks(rec.Square, &TPatternLink::PlaceDelta, -me);
    for (int i = 0; i < rec.FlipCount; ++i) {
        const int f = rec.Flipped[i];
        Board[f] = opp;
        ApplyLinks(f, &TPatternLink::FlipDelta, -me);
    }
    UncountMove(rec.Square, rec.FlipCount);
    ToggleMoveKeys(rec);
}

// The quick pair moves only the indexes and the counts: the one-ply search
// evaluates between them, and plays the full pair where the evaluation
// reads the board (BoardReadAfter).
void TOthelloPatternEngine::MakeMoveQuick(TMoveRecord& rec)
{
    const int8_t me = SideToMove;
    ApplyLinks(rec.Square, &TPatternLink::PlaceDelta, me);
    for (int i = 0; i < rec.FlipCount; ++i) ApplyLinks(rec.Flipped[i], &TPatternLink::FlipDelta, me);
    // The board is left unchanged. The placed disc and the flips move from the opponent's count to
    // the mover's; three flips add 4 and subtract 3.
    OwnDiscs += rec.FlipCount + 1;
    OtherDiscs -= rec.FlipCount;
    --Empties;
}

void TOthelloPatternEngine::UndoMoveQuick(TMoveRecord& rec)
{
    const int8_t me = SideToMove;
    ApplyLinks(rec.Square, &TPatternLink::PlaceDelta, -me);
    for (int i = 0; i < rec.FlipCount; ++i) ApplyLinks(rec.Flipped[i], &TPatternLink::FlipDelta, -me);
    // Exactly reverses the counts of MakeMoveQuick for the same record.
    OwnDiscs -= rec.FlipCount + 1;
    OtherDiscs += rec.FlipCount;
    ++Empties;
}

} // namespace kelvaris
