// Fitting the weights: regularised least squares over all stages at once,
// solved by conjugate gradients on the normal equations.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Features.h"

namespace kelvaris::trainer {

// Where a label came from.
enum class TLabelSource : uint8_t {
    Exact = 0,  // solved to the end
    Search = 1, // search value with the round's weights, blended toward the game's later labels
};

// One training position of a self-play game. The samples of a game are
// stored in the order they were played, so that labels can be formed again
// with another blend (LabelGames).
struct TSample {
    TPackedBoard Board;
    float Label = 0;  // discs, from the side to move: what the fit aims at
    float Value = 0;  // the search or exact value of the position itself
    float Weight = 1; // weight of the row in the fit
    uint32_t Game = 0; // game number within its round (hold-out split)
    uint8_t Round = 0;
    TLabelSource Source = TLabelSource::Exact;
    int8_t Side = 0;    // 1 black, -1 white to move
    uint8_t Chosen = 0; // 1: the move played was the search's choice or the opponent's move
    int16_t Final = 0;  // the game's result, black minus white
    uint8_t Spare[2] = {0, 0};
};
static_assert(sizeof(TSample) == 56);

// Labels of the samples of whole games (consecutive samples with the same
// round and game): exact values where solved; else the position's value
// blended with the label of the next position (its share `lambda`) when the
// move played was the search's choice, the value alone after a random move;
// the last position before the end looks at the result.
void LabelGames(std::vector<TSample>& samples, double lambda);

struct TFitOptions {
    double Ridge = 1.0;          // per pattern weight: lambda * w^2
    double StageCoupling = 20.0; // per weight and pair of neighbouring stages: mu * (w_s - w_s+1)^2
    double DiscRidge = 0.001;    // per disc-term value
    double DiscCoupling = 20.0;  // per pair of neighbouring disc counts
    int SpillDiscs = 2;          // rows this close to a stage boundary also train the neighbour stage
    double SpillWeight = 0.5;    // ... with this share of their weight
    // The ridge pulls toward the start vector instead of zero: what the data
    // says little about keeps the start's weights.
    bool RidgeTowardStart = false;
    int MaxIterations = 300;
    double Tolerance = 2e-4;     // relative residual of the normal equations
    int Threads = 0;
    // When given (a full parameter vector), the ridge and coupling terms act
    // on the difference from it instead of on the values: a fit of new
    // positions that keeps what they do not show from an earlier fit.
    std::vector<float> Anchor;
};

struct TFitReport {
    int Rows = 0;
    int Iterations = 0;
    double Residual = 0;   // relative, at the end
    double TrainMae = 0;   // discs, rows at their own stage
};

// Fits the parameters of a feature set to the samples; `start` (may be
// empty) is the vector the iteration starts from. progress(iteration,
// residual) is called now and then.
std::vector<float> FitWeights(const TFeatureSet& features, const std::vector<TSample>& samples,
                              const TFitOptions& options, const std::vector<float>& start, TFitReport* report = nullptr,
                              const std::function<void(int, double)>& progress = {});

// Mean absolute error (discs) of a parameter vector on samples, per stage
// (index Stages: all); counts per stage in `counts` when given.
std::vector<double> MeanAbsoluteError(const TFeatureSet& features, const std::vector<float>& params,
                                      const std::vector<TSample>& samples, std::vector<int64_t>* counts = nullptr,
                                      int threads = 0);

} // namespace kelvaris::trainer
