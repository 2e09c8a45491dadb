// Positions as the trainer stores them, and the features an evaluation
// reads from them: the configuration of every pattern instance, from the
// view of the side to move, in the stage the engine picks by disc count.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BoardTypes.h"
#include "GameKinds.h"
#include "Patterns.h"

namespace kelvaris::trainer {

// A position from the view of the side to move. Bit (row-1)*N + (col-1) of
// the two words; N is 8 or 10.
struct TPackedBoard {
    uint64_t Own[2] = {0, 0};
    uint64_t Opp[2] = {0, 0};

    bool operator==(const TPackedBoard&) const = default;
    bool OwnAt(int bit) const { return (Own[bit >> 6] >> (bit & 63)) & 1; }
    bool OppAt(int bit) const { return (Opp[bit >> 6] >> (bit & 63)) & 1; }
    int Discs() const
    {
        return __builtin_popcountll(Own[0]) + __builtin_popcountll(Own[1]) + __builtin_popcountll(Opp[0]) +
               __builtin_popcountll(Opp[1]);
    }
};

// Bit of a square number of the framed board, -1 for the frame.
int BitOfSquare(int square, int n);
int SquareOfBit(int bit, int n);

// The engine's board and side to move to the packed form.
TPackedBoard Pack(const TBoard& board, int side, int n);
// The packed form as an engine board with the side to move as Black; the
// octagon's cut squares are Outside.
TBoard Unpack(const TPackedBoard& p, int boardKind);

// One of the four evaluations the trainer knows: its name, board kind and
// the definitions of its class.
struct TEvalKind {
    std::string Name;
    int BoardKind = 0;
    void (*Define)(TEvaluation&) = nullptr;
    bool Smooths = false; // the class smooths stages 0 and 1 after loading
};
const std::vector<TEvalKind>& EvalKinds();
const TEvalKind& EvalKindByName(const std::string& name); // throws for an unknown name
// A fresh evaluation of the kind: patterns and parameters, zero weights.
std::shared_ptr<TEvaluation> MakeShell(const TEvalKind& kind);

// Feature layout of an evaluation. The trained parameters are one vector:
// for every stage, one weight per class of configurations of every pattern
// (configurations that a pattern's own symmetry maps onto each other form
// one class), then one disc-term value per disc count 0..SquareCount.
class TFeatureSet {
public:
    TFeatureSet(const TEvaluation& shell, int boardKind);

    struct TPatternInfo {
        int Size = 0;
        int Multiplicity = 1;
        int64_t Offset = 0;          // first class of the pattern within a stage
        int64_t Classes = 0;         // classes of configurations
        std::vector<uint32_t> Class; // configuration -> class
    };
    struct TInstance {
        int Pattern = 0;
        int Size = 0;
        std::array<uint8_t, MaxPatternSquares> Bits{}; // in index order, most significant first
    };

    int BoardKind = 0;
    int N = 0;
    int SquareCount = 0;
    int Stages = 0;
    int StageLength = 0;
    int64_t ParamsPerStage = 0;
    int64_t DiscOffset = 0; // Stages * ParamsPerStage
    int64_t ParamCount = 0; // DiscOffset + SquareCount + 1
    std::vector<TPatternInfo> Patterns;
    std::vector<TInstance> Instances;

    // Features per position: one per instance and the disc term.
    int FeatureCount() const { return static_cast<int>(Instances.size()) + 1; }
    // The engine's stage of a disc count.
    int StageOf(int discs) const;
    // Configuration index of an instance, digits 2 own, 1 empty, 0 opponent.
    int32_t Configuration(const TInstance& instance, const TPackedBoard& b) const;
    // Parameter ids of the position's features in the given stage (-1: the
    // stage of its disc count); returns the stage used.
    int Extract(const TPackedBoard& b, uint32_t* ids, int stage = -1) const;
    // The evaluation of a position under a parameter vector, in discs.
    double Predict(const std::vector<float>& params, const TPackedBoard& b) const;

    // Copies a parameter vector into the weights of an unconverted
    // evaluation of this layout (divided by the multiplicity, as the loader
    // multiplies) and its disc term (midgame units).
    void StoreWeights(const std::vector<float>& params, TEvaluation& evaluation) const;
    // The same evaluation converted, ready for an engine.
    std::shared_ptr<TEvaluation> MakeEvaluation(const TEvalKind& kind, const std::vector<float>& params) const;
};

} // namespace kelvaris::trainer
