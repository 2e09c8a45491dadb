// Random weights and ProbCut statistics in the shapes of an evaluation, so
// that tests and benchmarks run without the shipped data files.
#pragma once

#include <cstdint>
#include <vector>

#include "Patterns.h"

namespace kelvaris {

// Uniform weights in [-range, range] discs for every (unconverted) pattern.
void FillSyntheticWeights(TEvaluation& evaluation, uint32_t seed, float range = 2.0f);
// count disc-term values (discs) for 4, 5, ... discs.
std::vector<float> SyntheticDiscTerm(int count, uint32_t seed);
// Plausible statistics for every entry with deep depth above shallow depth
// (the others stay zero, as the gap fill leaves them).
void FillSyntheticNpc(TNpcTable& table, uint32_t seed);
void FillSyntheticEcc(TEccTable& table, uint32_t seed);
// Random weights and disc term in an evaluation that has its patterns
// but no data, then converted: ready to evaluate.
void FillSyntheticEvaluation(TEvaluation& evaluation, uint32_t seed);

// Writes Name/Name.coe, .npc and .ecc under the current directory from the
// evaluation's pattern weights and synthetic tail and statistics; creates
// the folder when needed.
void WriteSyntheticEvaluationFiles(const TEvaluation& evaluation, uint32_t seed);

} // namespace kelvaris
