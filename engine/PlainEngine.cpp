/*
 * Builds the reference engine and marks the octagon's cut squares. SetPosition writes those
 * squares as Outside before handing the board to the base engine.
 */
#include "PlainEngine.h"

#include "GameKinds.h"

namespace kelvaris {

TPlainEngine::TPlainEngine(int boardType, double hashBits) : TOthelloEngine("Plain", BoardSizeOf(boardType), hashBits)
{
    if (boardType == BoardTypeOctagon)
        SetCutSquares(OctagonCutSquares.data(), static_cast<int>(OctagonCutSquares.size()));
}

void TPlainEngine::SetPosition(const TBoard& board, int colour)
{
    TBoard b = board;
    for (int s = 0; s < BoardCells; ++s)
        if (CutSquare[s]) b[s] = Outside;
    TOthelloEngine::SetPosition(b, colour);
}

} // namespace kelvaris
