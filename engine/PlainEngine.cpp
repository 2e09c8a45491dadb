#include "PlainEngine.h"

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

TPlainEngine::TPlainEngine(int boardType, double hashBits) : TOthelloEngine("Plain", SizeOf(boardType), hashBits)
{
    if (boardType == BoardTypeOctagon) SetCutSquares(OctagonCutSquares.data(), static_cast<int>(OctagonCutSquares.size()));
}

void TPlainEngine::SetPosition(const TBoard& board, int colour)
{
    TBoard b = board;
    for (int s = 0; s < BoardCells; ++s)
        if (CutSquare[s]) b[s] = Outside;
    TOthelloEngine::SetPosition(b, colour);
}

} // namespace kelvaris
