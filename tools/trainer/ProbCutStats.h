// The ProbCut statistics of an evaluation: how well a shallow search
// predicts a deeper one (midgame, ".npc") and the exact value (endgame,
// ".ecc"), as linear regressions deep = slope * shallow + intercept with the
// standard deviation of the residual, all in discs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Fit.h"
#include "Patterns.h"

namespace kelvaris::trainer {

struct TProbCutOptions {
    int NpcPositionsPerDiscs = 16; // positions searched per disc count
    int NpcWindow = 2;             // an entry pools the disc counts this close
    int NpcDeepest = -1;           // deepest search; -1: the evaluation's NpcFillDepth
    int EccPositions = 240;        // positions per number of empties
    int MinPairs = 12;             // fewer pairs leave an entry empty
    double HashBits = 18;
    int Threads = 0;
};

// Least squares y = a x + b; sigma is the root mean square residual.
struct TLine {
    double Slope = 0, Intercept = 0, Sigma = 0;
    int Count = 0;
};
TLine FitLine(const std::vector<double>& x, const std::vector<double>& y);

// Plain minimax values of a position at depths 0..deepest (discs).
using TDepthValues = std::vector<double>;

// Searches positions drawn from `pool` and fills the table: for every disc
// count with positions, every deep depth d up to the deepest searched and
// every shallow depth s < d. Deeper entries stay zero: the loader's gap
// fill takes them from the row of NpcFillDepth, which is filled here.
void FitNpcTable(const TEvalKind& kind, std::shared_ptr<TEvaluation> evaluation, const std::vector<TSample>& pool,
                 const TProbCutOptions& options, uint64_t seed, TNpcTable& table,
                 const std::function<void(const std::string&)>& log = {});

// For 5 to 18 empties and shallow depths 0 to 8: exact value against the
// shallow minimax value. Positions come from the pool; those without an
// exact label are solved.
void FitEccTable(const TEvalKind& kind, std::shared_ptr<TEvaluation> evaluation, const std::vector<TSample>& pool,
                 const TProbCutOptions& options, uint64_t seed, TEccTable& table,
                 const std::function<void(const std::string&)>& log = {});

} // namespace kelvaris::trainer
