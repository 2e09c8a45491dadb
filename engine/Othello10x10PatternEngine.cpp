#include "Othello10x10PatternEngine.h"

#include "EvaluationClasses.h"
#include "UnrolledPatterns.h"

namespace kelvaris {

namespace {

// The length of a bracketed run in direction D: cells 1 .. K-1 hold the
// opponent, and cell K is tested. A chain of at most nine cell tests: on
// this grid no run holds more than eight discs. The frame (and the cut
// corners of the octagon) end every run before the walk could leave the
// board array.
template <int D, int K>
inline int RunLength(const int8_t* board, int square, int8_t me, int8_t opp)
{
    if constexpr (K > 9) {
        return 0;
    } else {
        const int8_t c = board[square + K * D];
        if (c == opp) return RunLength<D, K + 1>(board, square, me, opp);
        return c == me ? K - 1 : 0;
    }
}

// One direction of the scan: the run of opponent discs from the square
// outward, kept when a disc of the mover closes it.
template <int D>
inline int Run(const int8_t* board, int square, int8_t me, int8_t opp, uint8_t* out)
{
    if (board[square + D] != opp) return 0;
    const int n = RunLength<D, 2>(board, square, me, opp);
    for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(square + (i + 1) * D);
    return n;
}

// Instances per definition of T10x10Evaluation, in definition order.
constexpr int GroupCounts[] = {4, 4, 4, 4, 4, 2, 4, 4, 4, 4, 4, 4, 4, 8};
constexpr auto Groups = unrolled::GroupsOf(GroupCounts);
static_assert(unrolled::InstancesOf(Groups) == 58);

constexpr int SetStages = 5;
constexpr int DiscsPerStage = 100 / SetStages;

// Every square of the set lies in 2 to 6 instances.
constexpr int MinLinks = 2, MaxLinks = 6;

} // namespace

int ComputeMoveGrid12(const TBoard& board, int8_t me, int8_t opp, int square, TMoveRecord& rec)
{
    const int8_t* b = board.data();
    uint8_t* out = rec.Flipped;
    int n = Run<+1>(b, square, me, opp, out);
    n += Run<-1>(b, square, me, opp, out + n);
    n += Run<+12>(b, square, me, opp, out + n);
    n += Run<-12>(b, square, me, opp, out + n);
    n += Run<+11>(b, square, me, opp, out + n);
    n += Run<-11>(b, square, me, opp, out + n);
    n += Run<+13>(b, square, me, opp, out + n);
    n += Run<-13>(b, square, me, opp, out + n);
    rec.FlipCount = n;
    if (n > 0) rec.Square = square;
    // Searches without the table play these records with the full make;
    // a zero delta keeps the keys from ever holding stale bits.
    rec.HashDelta[0] = rec.HashDelta[1] = 0;
    return n;
}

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
    const int discs = OwnDiscs + OtherDiscs;
    const int32_t* const* w = WeightPtr[unrolled::StageOf<DiscsPerStage, SetStages>(discs)];
    return ClampEvaluation(unrolled::PatternSum<Groups>(w, PatternIndex, SideToMove) + DiscTermTable[discs]);
}

int TOthello10x10PatternEngine::CornerStability(int colour)
{
    const int8_t c = static_cast<int8_t>(colour);
    const int8_t* b = Board.data();
    int n = 0;
    // Each corner with its two edge neighbours: a1, j1, a10, j10.
    if (b[13] == c) n += 1 + (b[14] == c) + (b[25] == c);
    if (b[22] == c) n += 1 + (b[21] == c) + (b[34] == c);
    if (b[121] == c) n += 1 + (b[122] == c) + (b[109] == c);
    if (b[130] == c) n += 1 + (b[129] == c) + (b[118] == c);
    return n;
}

void TOthello10x10PatternEngine::MakeMoveQuick(TMoveRecord& rec) { unrolled::QuickMake<MinLinks, MaxLinks>(*this, rec); }

void TOthello10x10PatternEngine::UndoMoveQuick(TMoveRecord& rec) { unrolled::QuickUndo<MinLinks, MaxLinks>(*this, rec); }

} // namespace kelvaris
