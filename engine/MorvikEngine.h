// The Morvik engine: the 8x8 engine with its evaluation and pattern-index
// updates written out for the pattern set of TMorvikEvaluation.
#pragma once

#include <memory>
#include <string>

#include "Othello8x8PatternEngine.h"

namespace kelvaris {

class TMorvikEngine : public TOthello8x8PatternEngine {
public:
    // The evaluation must have the pattern set of TMorvikEvaluation.
    TMorvikEngine(std::string name, double hashBits, std::shared_ptr<TEvaluation> evaluation);

    int32_t Evaluate() override;
    void MakeMove(TMoveRecord& rec) override;
    void MakeMoveQuick(TMoveRecord& rec) override;
    void UndoMove(TMoveRecord& rec) override;
    void UndoMoveQuick(TMoveRecord& rec) override;
};

} // namespace kelvaris
