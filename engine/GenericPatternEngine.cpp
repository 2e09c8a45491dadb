/*
 * Runs the generic pattern engine on any board kind: it marks the octagon's cut squares when it is
 * constructed and forces them Outside in every position it is given.
 */
#include "GenericPatternEngine.h"

#include "GameKinds.h"

namespace kelvaris {

TGenericPatternEngine::TGenericPatternEngine(int boardType, std::shared_ptr<TEvaluation> evaluation, double hashBits)
    : TOthelloPatternEngine("Generic", BoardSizeOf(boardType), hashBits, std::move(evaluation))
{
    if (boardType == BoardTypeOctagon)
        SetCutSquares(OctagonCutSquares.data(), static_cast<int>(OctagonCutSquares.size()));
}

void TGenericPatternEngine::SetPosition(const TBoard& board, int colour)
{
    TBoard b = board;
    // Works on a copy, so the caller's board is left unchanged.
    for (int s = 0; s < BoardCells; ++s)
        if (CutSquare[s]) b[s] = Outside;
    TOthelloPatternEngine::SetPosition(b, colour);
}

} // namespace kelvaris
