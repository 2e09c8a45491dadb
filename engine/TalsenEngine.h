// The Talsen engine: the named 8x8 engine for the pattern set of
// TTalsenEvaluation.
#pragma once

#include "EvaluationClasses.h"
#include "Named8x8Engine.h"

namespace kelvaris {

// The link-update variants give the same indexes (a square's spare links
// add 0); they differ only in the work per square. Nothing requires the
// two engines to differ: each keeps the variant it was written with.
struct TTalsenTraits {
    using Evaluation = TTalsenEvaluation;
    // Instances per definition of TTalsenEvaluation, in definition order.
    static constexpr int GroupCounts[] = {4, 4, 4, 4, 2, 4, 4, 4, 4, 4, 8};
    static constexpr int Instances = 46;
    // Make and undo place through all eight links; undo flips through eight too.
    static void PlaceOnMake(const TPatternLink* l, int, int32_t s) { unrolled::PlaceLinks<8>(l, s); }
    static void PlaceOnUndo(const TPatternLink* l, int, int32_t s) { unrolled::PlaceLinks<8>(l, s); }
    static void FlipOnUndo(const TPatternLink* l, int, int32_t s) { unrolled::FlipLinks<8>(l, s); }
};

extern template class TNamed8x8Engine<TTalsenTraits>;

class TTalsenEngine : public TNamed8x8Engine<TTalsenTraits> {
public:
    using TNamed8x8Engine::TNamed8x8Engine;
};

} // namespace kelvaris
