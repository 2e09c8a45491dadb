// The engine of the 10x10 board: its own square order, the move scan
// written out per direction, the evaluation and the quick make/undo
// written out for the 10x10 pattern set, and corner stability.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "OthelloPatternEngine.h"

namespace kelvaris {

// Order of the empty-square list: corners and the squares two away from
// them first, the squares next to a corner (X- and C-squares) last.
inline constexpr std::array<int, 100> SquareOrder10x10 = {13,  22,  121, 130, 15,  20,  37,  46,  97,  106, //
                                                          123, 128, 39,  44,  99,  104, 17,  18,  61,  73,  //
                                                          125, 126, 70,  82,  16,  19,  49,  85,  124, 127, //
                                                          58,  94,  29,  30,  62,  74,  113, 114, 69,  81,  //
                                                          28,  31,  50,  86,  112, 115, 57,  93,  52,  53,  //
                                                          54,  55,  64,  65,  66,  67,  76,  77,  78,  79,  //
                                                          88,  89,  90,  91,  40,  41,  42,  43,  51,  63,  //
                                                          75,  87,  100, 101, 102, 103, 92,  80,  68,  56,  //
                                                          38,  27,  32,  45,  98,  105, 111, 116, 14,  21,  //
                                                          25,  34,  109, 118, 122, 129, 26,  33,  110, 117};

class TOthello10x10PatternEngine : public TOthelloPatternEngine {
public:
    // The evaluation must have the pattern set of T10x10Evaluation.
    TOthello10x10PatternEngine(std::string name, double hashBits, std::shared_ptr<TEvaluation> evaluation);

    void InitEmptyList() override;
    int ComputeMove(int square, TMoveRecord& rec) override;
    int32_t Evaluate() override;
    int CornerStability(int colour) override;
    void MakeMoveQuick(TMoveRecord& rec) override;
    void UndoMoveQuick(TMoveRecord& rec) override;
};

} // namespace kelvaris
