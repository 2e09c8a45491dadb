// A board engine with a disc-count evaluation and no specialised code: the
// reference for checking specialised engines and for move-generation counts.
#pragma once

#include "OthelloEngine.h"

namespace kelvaris {

class TPlainEngine : public TOthelloEngine {
public:
    // boardType: 8, 10 or 88 (the octagon on the 10x10 grid).
    explicit TPlainEngine(int boardType, double hashBits = 16);

    int32_t Evaluate() override { return (OwnDiscs - OtherDiscs) * DiscValue; }
    void SetPosition(const TBoard& board, int colour) override;
};

} // namespace kelvaris
