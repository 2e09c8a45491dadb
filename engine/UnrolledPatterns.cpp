/*
 * Checks that an engine's evaluation matches the pattern set its unrolled code is written for;
 * otherwise throws std::runtime_error naming the engine, both evaluations and the reason.
 */
#include "UnrolledPatterns.h"

#include <stdexcept>

namespace kelvaris::unrolled {

void RequirePatternSet(const TOthelloPatternEngine& engine, const TPatternSet& set)
{
    const std::string why = PatternSetMismatch(*engine.Evaluation, set);
    if (!why.empty())
        throw std::runtime_error("Engine " + engine.Name + " is written for the evaluation " + set.EvaluationName +
                                 "; evaluation " + engine.Evaluation->Name + " does not match it: " + why);
}

} // namespace kelvaris::unrolled
