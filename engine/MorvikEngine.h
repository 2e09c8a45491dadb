// The Morvik engine: the named 8x8 engine for the pattern set of
// TMorvikEvaluation.
#pragma once

#include "EvaluationClasses.h"
#include "Named8x8Engine.h"

namespace kelvaris {

// The link-update variants give the same indexes (a square's spare links
// add 0); they differ only in the work per square. Nothing requires the
// two engines to differ: each keeps the variant it was written with.
struct TMorvikTraits {
    using Evaluation = TMorvikEvaluation;
    // Instances per definition of TMorvikEvaluation, in definition order.
    static constexpr int GroupCounts[] = {4, 4, 4, 4, 2, 4, 4, 4, 4, 8};
    static constexpr int Instances = 42;
    // Make places through four or eight links; undo through each square's own count.
    static void PlaceOnMake(const TPatternLink* l, int last, int32_t s) { unrolled::PlaceFewOrMany<4, 8>(l, last, s); }
    static void PlaceOnUndo(const TPatternLink* l, int last, int32_t s) { unrolled::PlaceSquare<4, 8>(l, last, s); }
    static void FlipOnUndo(const TPatternLink* l, int last, int32_t s) { unrolled::FlipSquare<4, 8>(l, last, s); }
};

extern template class TNamed8x8Engine<TMorvikTraits>;

class TMorvikEngine : public TNamed8x8Engine<TMorvikTraits> {
public:
    using TNamed8x8Engine::TNamed8x8Engine;
};

} // namespace kelvaris
