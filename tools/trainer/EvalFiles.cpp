/*
 * Turns a trained parameter vector into the engine's evaluation files, keeps it in a plain binary
 * file, and builds disc-square parameters as a baseline. Parameters are laid out stage by stage,
 * ParamsPerStage per stage, with each pattern's configurations at its Offset mapped through Class,
 * plus a disc term indexed from DiscOffset by disc count. WriteEvaluationFiles divides each
 * pattern value by the pattern's Multiplicity and, for smoothing kinds, pre-inverts the smoothing
 * with UnsmoothWeights. It quantises the result to WeightQuantum and hands it to the engine's
 * writers.
 */
#include "EvalFiles.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "FileReplacer.h"

namespace kelvaris::trainer {

namespace fs = std::filesystem;

namespace {

// Rounds to the nearest multiple of WeightQuantum. For example, 0.3 * 1024 = 307.2 rounds to 307,
// giving 307/1024 ≈ 0.2998.
float Quantise(double w) { return static_cast<float>(std::nearbyint(w / WeightQuantum) * WeightQuantum); }

// Smallest magnitude the smoothing leaves alone (it replaces |w| <= 0.0001).
constexpr float KeptByTheSmoothing = 1.0f / 8192.0f;

} // namespace

std::vector<float> UnsmoothWeights(const std::vector<double>& target, int limit)
{
    const int stages = static_cast<int>(target.size());
    std::vector<float> f(stages, 0.0f);
    bool any = false;
    for (double t : target) any = any || t != 0.0;
    if (!any) return f; // all zero stays all zero
    // This is the weight of stage j in stage i's smoothed value: 1 for itself, otherwise 0.2 over
    // the stage distance. Distances 1, 2 and 3 give 0.2, 0.1 and about 0.0667.
    auto factor = [](int i, int j) { return i == j ? 1.0 : 0.2 / std::abs(i - j); };
    // Stages above the limit are kept unless their weight is (nearly) zero.
    for (int i = limit + 1; i < stages; ++i) {
        f[i] = Quantise(target[i]);
        // A value that rounds to (nearly) zero would be replaced by the smoothing, so it is pushed
        // out to the smallest kept magnitude with target's sign. A zero target becomes positive.
        if (std::fabs(f[i]) <= 0.0001f) f[i] = target[i] < 0 ? -KeptByTheSmoothing : KeptByTheSmoothing;
    }
    // Stage i <= limit becomes the average of the new values of the stages
    // before it and the file values of itself and those after it.
    for (int i = std::min(limit, stages - 1); i >= 0; --i) {
        // This solves the smoothing equation for stage i's file value: f_i = target_i * total -
        // (weighted earlier targets + weighted later file values). For example, with 3 stages and
        // i = 1, total = 1 + 0.2 + 0.2 = 1.4, so f1 = 1.4 * t1 - 0.2 * t0 - 0.2 * f2. Going
        // downward makes f[j] for j > i ready first.
        double total = 0, rest = 0;
        for (int j = 0; j < stages; ++j) {
            total += factor(i, j);
            if (j < i) rest += factor(i, j) * target[j];
            else if (j > i) rest += factor(i, j) * f[j];
        }
        f[i] = Quantise(target[i] * total - rest);
    }
    return f;
}

void WriteEvaluationFiles(const fs::path& dir, const TEvalKind& kind, const TFeatureSet& features,
                          const std::vector<float>& params, const TNpcTable* npc, const TEccTable* ecc)
{
    // A vector of another size throws before any table or folder is touched.
    if (static_cast<int64_t>(params.size()) != features.ParamCount)
        throw std::runtime_error("Parameter vector of the wrong size for " + kind.Name);
    auto shell = MakeShell(kind);
    const int stages = features.Stages;
    for (std::size_t pi = 0; pi < features.Patterns.size(); ++pi) {
        const auto& info = features.Patterns[pi];
        TPattern& p = *shell->Patterns[pi];
        // Every stage table is zeroed first, so entries at or beyond Class.size() stay 0.
        p.Weights.assign(stages, std::vector<float>(p.TableSize(), 0.0f));
        std::vector<double> target(stages);
        for (std::size_t c = 0; c < info.Class.size(); ++c) {
            for (int s = 0; s < stages; ++s)
                target[s] = params[s * features.ParamsPerStage + info.Offset + info.Class[c]] /
                            static_cast<double>(info.Multiplicity);
            if (kind.Smooths) {
                // Limit 1 matches the SmoothAll(1) done after loading, so the loaded weights
                // return to target up to rounding.
                const auto f = UnsmoothWeights(target, 1);
                for (int s = 0; s < stages; ++s) p.Weights[s][c] = f[s];
            } else {
                for (int s = 0; s < stages; ++s) p.Weights[s][c] = Quantise(target[s]);
            }
        }
    }
    std::vector<float> discTerm;
    // Disc-term entries run from 4 discs to a full board; lower counts are not written.
    for (int d = 4; d <= features.SquareCount; ++d) discTerm.push_back(Quantise(params[features.DiscOffset + d]));
    const fs::path folder = dir / kind.Name;
    fs::create_directories(folder);
    WriteCoefficientFile(folder / (kind.Name + ".coe"), *shell, discTerm);
    if (npc) WriteNpcFile(folder / (kind.Name + ".npc"), *npc);
    if (ecc) WriteEccFile(folder / (kind.Name + ".ecc"), *ecc);
}

std::vector<double> DiscSquareTable(int boardKind)
{
    const int n = BoardSizeOf(boardKind);
    const TBoard empty = EmptyBoard(boardKind);
    // A square is on the board when it lies inside the array and is not Outside.
    auto on = [&](int sq) { return sq >= 0 && sq < BoardCells && empty[sq] != Outside; };
    const int w = n + 2;
    // Rows are n + 2 apart in square numbers. The directions come in opposite pairs: horizontal,
    // vertical and the two diagonals.
    const int dirs[8] = {1, -1, w, -w, w + 1, -(w + 1), w - 1, -(w - 1)};
    std::vector<int> kind(n * n, -1); // 0 corner, 1 X, 2 C, 3 edge, 4 inner
    for (int bit = 0; bit < n * n; ++bit) {
        const int sq = SquareOfBit(bit, n);
        if (!on(sq)) continue;
        bool corner = true, edge = false;
        // For each line through the square, two on-board neighbours mean a disc here can be
        // flanked, so the square is no corner. A missing neighbour makes it an edge square. On
        // 8x8, a1 misses one neighbour on every line and is a corner; b1 has both horizontal
        // neighbours and is an edge.
        for (int k = 0; k < 8; k += 2) {
            const bool a = on(sq + dirs[k]), b = on(sq + dirs[k + 1]);
            if (a && b) corner = false; // a line passes through: it can be flipped
            if (!a || !b) edge = true;
        }
        kind[bit] = corner ? 0 : edge ? 3 : 4;
    }
    for (int bit = 0; bit < n * n; ++bit) {
        // This pass relabels the neighbours of each corner. Diagonal ones become X (1) even when
        // on an edge, and orthogonal edge ones become C (2). An orthogonal inner neighbour and any
        // other corner keep their kind.
        if (kind[bit] != 0) continue;
        const int sq = SquareOfBit(bit, n);
        for (int k = 0; k < 8; ++k) {
            const int t = sq + dirs[k];
            if (!on(t)) continue;
            const int tb = BitOfSquare(t, n);
            if (kind[tb] == 0) continue;
            if (k >= 4) kind[tb] = 1;             // diagonal neighbour of a corner
            else if (kind[tb] == 3) kind[tb] = 2; // edge neighbour of a corner
        }
    }
    const double value[5] = {3.0, -1.5, -0.75, 0.25, 0.0};
    std::vector<double> table(n * n, 0.0);
    for (int bit = 0; bit < n * n; ++bit)
        if (kind[bit] >= 0) table[bit] = value[kind[bit]];
    return table;
}

std::vector<float> DiscSquareParams(const TFeatureSet& f)
{
    const auto table = DiscSquareTable(f.BoardKind);
    // Each square's value is shared among the instances through it.
    std::vector<int> cover(f.N * f.N, 0);
    for (const auto& inst : f.Instances)
        for (int i = 0; i < inst.Size; ++i) ++cover[inst.Bits[i]];
    const TBoard empty = EmptyBoard(f.BoardKind);
    // An uncovered on-board square could not be valued, so it throws.
    for (int bit = 0; bit < f.N * f.N; ++bit)
        if (empty[SquareOfBit(bit, f.N)] != Outside && cover[bit] == 0)
            throw std::runtime_error("A square lies in no pattern instance: no disc-square evaluation");
    std::vector<float> params(f.ParamCount, 0.0f);
    std::vector<bool> seen(f.Patterns.size(), false);
    for (const auto& inst : f.Instances) {
        if (seen[inst.Pattern]) continue; // every instance of a pattern gives the same values
        seen[inst.Pattern] = true;
        const auto& info = f.Patterns[inst.Pattern];
        for (std::size_t c = 0; c < info.Class.size(); ++c) {
            int32_t x = static_cast<int32_t>(c);
            double v = 0;
            // The configuration index is read in base 3, last instance square first. Digit 2 adds
            // the square's share (side to move), 0 subtracts it (opponent) and 1 (empty) adds
            // nothing. For example, c = 5 on a two-square instance gives digit 2 for Bits[1] and 1
            // for Bits[0], so only Bits[1] counts, positively.
            for (int i = inst.Size - 1; i >= 0; --i) {
                const int digit = x % 3;
                x /= 3;
                const int bit = inst.Bits[i];
                if (digit != 1) v += (digit == 2 ? 1.0 : -1.0) * table[bit] / cover[bit];
            }
            // The same value goes in every stage, since disc-square values do not depend on the
            // stage.
            for (int s = 0; s < f.Stages; ++s)
                params[s * f.ParamsPerStage + info.Offset + info.Class[c]] = static_cast<float>(v);
        }
    }
    return params;
}

void SaveParams(const fs::path& file, const std::vector<float>& params)
{
    TFileReplacer out(file);
    // The layout is a 64-bit count followed by the raw floats in native byte order, exactly what
    // LoadParams reads.
    const uint64_t n = params.size();
    out.Write(&n, sizeof n);
    out.Write(params.data(), n * sizeof(float));
    out.Commit();
}

std::vector<float> LoadParams(const fs::path& file, int64_t expected)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot open " + file.string());
    uint64_t n = 0;
    in.read(reinterpret_cast<char*>(&n), sizeof n);
    // A short header or a count other than expected throws, naming the count read.
    if (!in || static_cast<int64_t>(n) != expected)
        throw std::runtime_error(file.string() + " holds " + std::to_string(n) + " parameters, not " +
                                 std::to_string(expected));
    std::vector<float> params(n);
    in.read(reinterpret_cast<char*>(params.data()), static_cast<std::streamsize>(n * sizeof(float)));
    if (!in) throw std::runtime_error(file.string() + " is cut short");
    return params;
}

} // namespace kelvaris::trainer
