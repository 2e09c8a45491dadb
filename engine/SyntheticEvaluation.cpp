/*
 * Fills an evaluation's pattern weights, disc term and ProbCut statistic tables from seeded
 * Mersenne Twister draws, or writes them out as .coe, .npc and .ecc files. Each filler seeds its
 * own TUnit with the seed xored by a distinct constant, so the disc term and the two tables draw
 * separate streams while the pattern weights use the bare seed. One seed therefore gives the same
 * values on every run.
 */
#include "SyntheticEvaluation.h"

#include <filesystem>
#include <memory>
#include <random>

namespace kelvaris {

namespace {

// Uniform in [0, 1), the same on every standard library.
class TUnit {
public:
    explicit TUnit(uint32_t seed) : Engine(seed) {}
    // Keeps the top 24 bits of a 32-bit draw and scales them by 2^-24, so the result stays below
    // 1: a draw of 0xFFFFFFFF gives 16777215/16777216.
    double operator()() { return (Engine() >> 8) * (1.0 / 16777216.0); }
    double Between(double lo, double hi) { return lo + (hi - lo) * (*this)(); }

private:
    std::mt19937 Engine;
};

} // namespace

void FillSyntheticWeights(TEvaluation& evaluation, uint32_t seed, float range)
{
    TUnit unit(seed);
    for (auto& p : evaluation.Patterns)
        for (auto& table : p->Weights)
            for (float& w : table) w = static_cast<float>(unit.Between(-range, range));
}

std::vector<float> SyntheticDiscTerm(int count, uint32_t seed)
{
    TUnit unit(seed ^ 0x5bd1e995u);
    std::vector<float> v(count);
    for (float& x : v) x = static_cast<float>(unit.Between(-1.0, 1.0));
    return v;
}

void FillSyntheticNpc(TNpcTable& table, uint32_t seed)
{
    TUnit unit(seed ^ 0x27d4eb2du);
    // Only entries whose first depth index exceeds the second get random values; the diagonal and
    // the entries below it are zeroed.
    for (auto& plane : table)
        for (int d = 0; d < NpcDepths; ++d)
            for (int s = 0; s < NpcDepths; ++s)
                plane[d][s] = d > s ? TNpcEntry{unit.Between(0.8, 1.1), unit.Between(-0.5, 0.5), unit.Between(1.0, 6.0)}
                                    : TNpcEntry{0.0, 0.0, 0.0};
}

void FillSyntheticEcc(TEccTable& table, uint32_t seed)
{
    TUnit unit(seed ^ 0x165667b1u);
    for (auto& row : table)
        for (TEccEntry& e : row)
            e = {unit.Between(0.8, 1.1), unit.Between(-0.5, 0.5), unit.Between(1.0, 6.0), 0.0};
}

void WriteSyntheticEvaluationFiles(const TEvaluation& evaluation, uint32_t seed)
{
    std::filesystem::create_directories(evaluation.FilePath(".coe").parent_path());
    const auto discTerm = SyntheticDiscTerm(MaxDiscTermValues, seed);
    WriteCoefficientFile(evaluation.FilePath(".coe"), evaluation, discTerm);
    struct Tables {
        TNpcTable Npc;
        TEccTable Ecc;
    };
    auto t = std::make_unique<Tables>();
    FillSyntheticNpc(t->Npc, seed);
    FillSyntheticEcc(t->Ecc, seed);
    WriteNpcFile(evaluation.FilePath(".npc"), t->Npc);
    WriteEccFile(evaluation.FilePath(".ecc"), t->Ecc);
}

void FillSyntheticEvaluation(TEvaluation& evaluation, uint32_t seed)
{
    FillSyntheticWeights(evaluation, seed);
    const auto tail = SyntheticDiscTerm(MaxDiscTermValues, seed);
    // The disc term is scaled by 1e6 into integers and stored from index 4 on, for 4, 5, ...
    // discs; ConvertAll then works on the filled data.
    for (int i = 0; i < MaxDiscTermValues; ++i)
        evaluation.DiscTerm[4 + i] = static_cast<int32_t>(tail[i] * 1e6f);
    evaluation.ConvertAll();
}

} // namespace kelvaris
