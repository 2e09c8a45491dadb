// The engine of the octagonal board: the 10x10 grid with three squares cut
// at each corner. Its own square order, the move scan of the 10x10 grid,
// and the evaluation and quick make/undo written out for its pattern set.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "OthelloPatternEngine.h"

namespace kelvaris {

// Order of the empty-square list; the twelve cut squares come last and,
// holding Outside, never enter it.
inline constexpr std::array<int, 100> SquareOrderOct = {
    15,  20,  37,  46,  97,  106, 123, 128, 17,  18,  //
    61,  73,  125, 126, 70,  82,  29,  30,  62,  74,  //
    113, 114, 69,  81,  28,  31,  50,  86,  112, 115, //
    57,  93,  52,  53,  54,  55,  64,  65,  66,  67,  //
    76,  77,  78,  79,  88,  89,  90,  91,  40,  41,  //
    42,  43,  51,  63,  75,  87,  100, 101, 102, 103, //
    92,  80,  68,  56,  38,  27,  32,  45,  98,  105, //
    111, 116, 39,  44,  99,  104, 26,  33,  110, 117, //
    16,  19,  49,  85,  124, 127, 58,  94,  14,  21,  //
    25,  34,  109, 118, 122, 129, 13,  22,  121, 130};

class TOthelloOctPatternEngine : public TOthelloPatternEngine {
public:
    // The evaluation must have the pattern set of T8x8OctEvaluation.
    TOthelloOctPatternEngine(std::string name, double hashBits, std::shared_ptr<TEvaluation> evaluation);

    // The cut squares hold Outside whatever the given board holds there;
    // the caller's board is not changed.
    void SetPosition(const TBoard& board, int colour) override;
    void InitEmptyList() override;
    int ComputeMove(int square, TMoveRecord& rec) override;
    int32_t Evaluate() override;
    void MakeMoveQuick(TMoveRecord& rec) override;
    void UndoMoveQuick(TMoveRecord& rec) override;
};

} // namespace kelvaris
