#include "GenericPatternEngine.h"

#include <stdexcept>

namespace kelvaris {

static int SizeOf(int boardType)
{
    switch (boardType) {
    case BoardType8x8: return 8;
    case BoardType10x10:
    case BoardTypeOctagon: return 10;
    }
    throw std::runtime_error("Unknown board type " + std::to_string(boardType));
}

TGenericPatternEngine::TGenericPatternEngine(int boardType, std::shared_ptr<TEvaluation> evaluation, double hashBits)
    : TOthelloPatternEngine("Generic", SizeOf(boardType), hashBits, std::move(evaluation))
{
    if (boardType == BoardTypeOctagon) SetCutSquares(OctagonCutSquares.data(), static_cast<int>(OctagonCutSquares.size()));
}

void TGenericPatternEngine::SetPosition(const TBoard& board, int colour)
{
    TBoard b = board;
    for (int s = 0; s < BoardCells; ++s)
        if (CutSquare[s]) b[s] = Outside;
    TOthelloPatternEngine::SetPosition(b, colour);
}

} // namespace kelvaris
