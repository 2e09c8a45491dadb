// The pattern engine with only the generic operations, on any board kind:
// the reference that the specialised engines are checked against.
#pragma once

#include "OthelloPatternEngine.h"

namespace kelvaris {

class TGenericPatternEngine : public TOthelloPatternEngine {
public:
    // boardType: 8, 10 or 88 (the octagon on the 10x10 grid).
    TGenericPatternEngine(int boardType, std::shared_ptr<TEvaluation> evaluation, double hashBits = 16);

    void SetPosition(const TBoard& board, int colour) override;
};

} // namespace kelvaris
