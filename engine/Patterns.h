// Pattern definitions, the evaluation container and its data files.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <span>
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

// [discs 1..200][deep depth][shallow depth]
using TNpcTable = TNpcEntry[NpcMaxDiscs][NpcDepths][NpcDepths];
// [empties 5..18][shallow depth 0..8]
using TEccTable = TEccEntry[EccLastEmpties - EccFirstEmpties + 1][EccDepths];

inline constexpr std::size_t NpcFileBytes = sizeof(TNpcTable); // 3,244,800
inline constexpr std::size_t EccFileBytes = sizeof(TEccTable); // 4,032
static_assert(NpcFileBytes == 3244800 && EccFileBytes == 4032);

inline constexpr int MaxStages = 26;
inline constexpr int MaxPatternSquares = 16; // the largest power in PowersOf3
// DiscTerm[4..150] is all a coefficient file's tail can fill.
inline constexpr int MaxDiscTermValues = BoardCells - 4;

// Square numbers in a fixed order.
using TPositions = std::vector<int32_t>;
// Weights in discs, [stage][configuration index].
using TCoeffizients = std::vector<std::vector<float>>;

// The progress display shown while evaluation files load. Optional: loading
// works without one. The application supplies the drawing.
class TProgressGauge {
public:
    virtual ~TProgressGauge() = default;
    virtual void SetProgressText(const std::string& text) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetMinValue(int value) = 0;
    virtual void SetMaxValue(int value) = 0;
    virtual void SetValue(int value) = 0;
};

// A pattern definition: its orientations under the eight symmetries of the
// board and one weight table per game stage, shared by all orientations.
class TPattern {
public:
    // n: board size (8 or 10); squares in the order of their index digits,
    // the first one most significant.
    TPattern(int n, int stages, std::span<const int> squares);
    TPattern(int n, int stages, std::initializer_list<int> squares)
        : TPattern(n, stages, std::span<const int>(squares.begin(), squares.size()))
    {
    }
    virtual ~TPattern();
    TPattern(const TPattern&) = delete;
    TPattern& operator=(const TPattern&) = delete;

    // Keeps one orientation per distinct square set, in variant order.
    virtual void BuildOrientations();
    // Averages every configuration's weights across stages.
    void Smooth(int limit);
    // Weights (discs) to integer tables (midgame units, times the
    // multiplicity); releases the weights.
    void ConvertToInt();

    int32_t TableSize() const { return PowersOf3[Size]; } // configurations per stage
    bool Converted() const { return !IntTables[0].empty(); }

    int32_t Width = 0;
    int32_t Stages = 0;
    int32_t Size = 0;
    // Variants[0] is the definition; [1..3] each a quarter turn of the one
    // before; [4] the mirror image of [0]; [5..7] quarter turns again.
    std::array<TPositions, 8> Variants;
    std::vector<TPositions> Orientations;
    std::array<std::vector<int32_t>, MaxStages> IntTables;
    TCoeffizients Weights;
    std::vector<int32_t> Multiplicity;

    // Square images under the two generating symmetries of a board of row width w.
    static int QuarterTurn(int square, int w) { return (w - 1 - square % w) * w + square / w; }
    static int Mirror(int square, int w) { return w * (square / w) + (w - 1 - square % w); }
};

// Linear ProbCut statistics of one node, in discs.
struct TProbCutStats {
    double Slope = 0.0;
    double Intercept = 0.0;
    double Sigma = 0.0;
};

// The evaluation of one game kind, shared by its two engines.
class TEvaluation {
public:
    explicit TEvaluation(std::string name = {}, TProgressGauge* gauge = nullptr);
    virtual ~TEvaluation();
    TEvaluation(const TEvaluation&) = delete;
    TEvaluation& operator=(const TEvaluation&) = delete;

    std::string Name;
    TProgressGauge* Gauge = nullptr; // not owned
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
    TNpcTable NpcTable = {};
    TEccTable EccTable = {};
    int32_t SolveSwitchEmpties = -1;
    std::vector<std::unique_ptr<TPattern>> Patterns;

    TNpcEntry& Npc(int discs, int deep, int shallow) { return NpcTable[discs - 1][deep][shallow]; }
    TEccEntry& Ecc(int empties, int shallow) { return EccTable[empties - EccFirstEmpties][shallow]; }
    const TNpcEntry& Npc(int discs, int deep, int shallow) const { return NpcTable[discs - 1][deep][shallow]; }
    const TEccEntry& Ecc(int empties, int shallow) const { return EccTable[empties - EccFirstEmpties][shallow]; }

    void AddPattern(std::unique_ptr<TPattern> pattern);
    // Reads Name.coe (required), Name.npc and Name.ecc (when present) from
    // the folder Name under the current directory. All or nothing: on an
    // error the evaluation keeps what it held before.
    void Load();
    void SmoothAll(int limit);
    void ConvertAll();

    // current directory / Name / Name + extension
    std::filesystem::path FilePath(const std::string& extension) const;
    // Weight tables of all patterns (the gauge's steps while loading).
    int32_t WeightTableCount() const;
    // Singles in the weight part of the coefficient file.
    int64_t WeightCount() const;
    bool Converted() const;

    // ProbCut statistics of a midgame node: the NpcTable entry where it
    // serves, else MidgameModel (sigma widened by 1.4). False when the
    // figures cannot give a sound cut (slope zero, sigma not positive, not
    // finite): the search skips ProbCut there.
    bool MidgameProbCutStats(int discs, int empties, int deep, int shallow, TProbCutStats& stats) const;
    // Endgame statistics: the EccTable row up to 18 empties, EndgameModel
    // above (its second variable is the empties again). False as above.
    bool EndgameProbCutStats(int empties, int shallow, TProbCutStats& stats) const;

private:
    void FillNpcGaps(TNpcTable& table) const;
};

// Writers of the three evaluation files, the inverse of TEvaluation::Load.
// The coefficient file takes the weights of the evaluation's patterns (not
// yet converted) and the disc term in discs for 4, 5, ... discs.
void WriteCoefficientFile(const std::filesystem::path& file, const TEvaluation& evaluation,
                          std::span<const float> discTerm);
void WriteNpcFile(const std::filesystem::path& file, const TNpcTable& table);
void WriteEccFile(const std::filesystem::path& file, const TEccTable& table);

} // namespace kelvaris
