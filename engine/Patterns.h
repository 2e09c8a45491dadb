// Pattern definitions, the evaluation container and its data files.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BoardTypes.h"
#include "Valcon.h"

namespace kelvaris {

// Midgame ProbCut statistics of one (discs, deep depth, shallow depth).
struct TNpcEntry {
    double Slope;
    double Intercept;
    double Sigma;
};
static_assert(sizeof(TNpcEntry) == 24);

// Endgame ProbCut statistics of one (empties, shallow depth).
struct TEccEntry {
    double Slope;
    double Intercept;
    double Sigma;
    double Spare; // read, never used
};
static_assert(sizeof(TEccEntry) == 32);

inline constexpr int NpcMaxDiscs = 200;
inline constexpr int NpcDepths = 26;
inline constexpr int EccFirstEmpties = 5;
inline constexpr int EccLastEmpties = 18;
inline constexpr int EccDepths = 9;

// A pattern definition: its orientations and its weight tables per stage.
// (Filled in with the pattern code.)
class TPattern {
public:
    virtual ~TPattern() = default;
};

// The evaluation of one game kind, shared by its two engines.
class TEvaluation {
public:
    virtual ~TEvaluation();

    std::string Name;
    TFixedSearchInfo FixedSearch;
    std::array<double, 12> MidgameModel{};
    std::array<double, 12> EndgameModel{};
    int32_t NoHashDepth = 2;
    int32_t NpcMaxDepth = 0;
    int32_t NpcFillDepth = 0;
    double ProbCutT = 0.0;
    bool Selective = true;
    int32_t DeepeningReserve = 0;
    std::array<int32_t, BoardCells> DiscTerm{};
    // [discs 1..200][deep depth][shallow depth]
    TNpcEntry NpcTable[NpcMaxDiscs][NpcDepths][NpcDepths] = {};
    // [empties 5..18][shallow depth 0..8]
    TEccEntry EccTable[EccLastEmpties - EccFirstEmpties + 1][EccDepths] = {};
    int32_t SolveSwitchEmpties = -1;
    std::vector<std::unique_ptr<TPattern>> Patterns;

    TNpcEntry& Npc(int discs, int deep, int shallow) { return NpcTable[discs - 1][deep][shallow]; }
    TEccEntry& Ecc(int empties, int shallow) { return EccTable[empties - EccFirstEmpties][shallow]; }
};

} // namespace kelvaris
