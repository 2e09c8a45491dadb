// From trained parameters to the three evaluation files, and the hand-made
// disc-square evaluation the trained ones are measured against.
#pragma once

#include <filesystem>
#include <vector>

#include "Features.h"

namespace kelvaris::trainer {

// File weights are multiples of this (discs): far below what the
// evaluation resolves, and the files compress well.
inline constexpr double WeightQuantum = 1.0 / 1024.0;

// Writes dir/Name/Name.coe and, when given, .npc and .ecc with the engine's
// writers. The class's own smoothing after loading is undone beforehand,
// so that the loaded weights are the trained ones.
void WriteEvaluationFiles(const std::filesystem::path& dir, const TEvalKind& kind, const TFeatureSet& features,
                          const std::vector<float>& params, const TNpcTable* npc, const TEccTable* ecc);

// File weights of one configuration in every stage such that the class's
// smoothing (TPattern::Smooth(limit)) turns them into `target`.
std::vector<float> UnsmoothWeights(const std::vector<double>& target, int limit);

// Disc-square values of a board kind, in discs, indexed by bit: corners
// (squares no line passes through) high, their diagonal and edge
// neighbours low, other edge squares a little above the inner ones.
std::vector<double> DiscSquareTable(int boardKind);
// The parameters whose evaluation is the disc-square sum of the side to
// move's discs minus the opponent's (no disc term).
std::vector<float> DiscSquareParams(const TFeatureSet& features);

// Reads a parameter vector written by SaveParams; throws on a size mismatch.
std::vector<float> LoadParams(const std::filesystem::path& file, int64_t expected);
void SaveParams(const std::filesystem::path& file, const std::vector<float>& params);

} // namespace kelvaris::trainer
