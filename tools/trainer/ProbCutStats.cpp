/*
 * Fits the ProbCut regressions of an evaluation from self-play positions. For each table it draws
 * positions from the pool: per disc count for the midgame table, per number of empties for the
 * endgame one. It searches them in parallel with one engine per thread and keeps each position's
 * minimax values at every depth in its job. It then fits, per table cell, a line of the deep (or
 * exact) value on the shallow one with FitLine. Draw takes distinct boards in a seeded shuffled
 * order, so the positions depend only on the pool and the seed, not on the thread count.
 */
#include "ProbCutStats.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <mutex>
#include <unordered_set>

#include "Engines.h"
#include "Parallel.h"
#include "SelfPlay.h"

namespace kelvaris::trainer {

namespace {

// Hashes a packed board for the duplicate check in Draw; only the Own and Opp words enter the
// hash.
struct TBoardHash {
    std::size_t operator()(const TPackedBoard& b) const
    {
        uint64_t h = b.Own[0] * 0x9e3779b97f4a7c15ull ^ b.Own[1] * 0xc2b2ae3d27d4eb4full ^
                     b.Opp[0] * 0x165667b19e3779f9ull ^ b.Opp[1] * 0x27d4eb2f165667c5ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

// Up to `count` distinct positions of the pool that satisfy `take`, drawn
// in a seeded order.
template <class Pred>
std::vector<const TSample*> Draw(const std::vector<TSample>& pool, Pred take, int count, uint64_t seed)
{
    std::vector<const TSample*> all;
    for (const TSample& s : pool)
        if (take(s)) all.push_back(&s);
    TRandom rng(seed);
    // Shuffles the candidates from the back with the seeded generator (Fisher-Yates), so which
    // positions are taken depends only on the pool order and the seed.
    for (std::size_t i = all.size(); i > 1; --i) std::swap(all[i - 1], all[rng.Below(static_cast<uint32_t>(i))]);
    std::vector<const TSample*> out;
    std::unordered_set<TPackedBoard, TBoardHash> seen;
    for (const TSample* s : all) {
        if (static_cast<int>(out.size()) >= count) break;
        // A board already taken is skipped, so fewer than `count` come back when the pool holds
        // fewer distinct matching boards.
        if (seen.insert(s->Board).second) out.push_back(s);
    }
    return out;
}

// The file format takes an exact zero for "no entry": keep fitted values
// off it.
double AwayFromZero(double x) { return std::fabs(x) < 1e-9 ? (x < 0 ? -1e-9 : 1e-9) : x; }

} // namespace

// Ordinary least squares over n pairs; with fewer than two pairs only Count is set and the line
// stays zero. When x barely varies (sxx at most 1e-12) the slope falls back to 1: for x = {2, 2}
// and y = {3, 5} the means are 2 and 4, the intercept is 4 - 2 = 2, the residuals are -1 and 1,
// and sigma is 1.
TLine FitLine(const std::vector<double>& x, const std::vector<double>& y)
{
    TLine l;
    const std::size_t n = x.size();
    l.Count = static_cast<int>(n);
    if (n < 2) return l;
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < n; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= n;
    my /= n;
    double sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    l.Slope = sxx > 1e-12 ? sxy / sxx : 1.0;
    l.Intercept = my - l.Slope * mx;
    double ss = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double r = y[i] - (l.Slope * x[i] + l.Intercept);
        ss += r * r;
    }
    l.Sigma = std::sqrt(ss / n);
    return l;
}

void FitNpcTable(const TEvalKind& kind, std::shared_ptr<TEvaluation> evaluation, const std::vector<TSample>& pool,
                 const TProbCutOptions& o, uint64_t seed, TNpcTable& table,
                 const std::function<void(const std::string&)>& log)
{
    // Every cell starts at zero, the file's mark for no entry; only cells fitted below get values.
    std::memset(&table, 0, sizeof table);
    // A negative NpcDeepest takes the evaluation's fill depth; the cap keeps d inside the table's
    // NpcDepths columns.
    const int deepest = std::min(o.NpcDeepest >= 0 ? o.NpcDeepest : evaluation->NpcFillDepth, NpcDepths - 1);
    const int squares = SquareCountOf(kind.BoardKind);
    struct TJob {
        const TSample* Sample;
        int Discs;
        TDepthValues Values;
    };
    std::vector<TJob> jobs;
    for (int discs = 4; discs < squares; ++discs) {
        // Each disc count draws with its own seed, seed + discs.
        auto drawn = Draw(
            pool, [&](const TSample& s) { return s.Board.Discs() == discs; }, o.NpcPositionsPerDiscs,
            seed + static_cast<uint64_t>(discs));
        for (const TSample* s : drawn) jobs.push_back({s, discs, {}});
    }
    const int threads = ThreadCount(o.Threads);
    std::vector<std::unique_ptr<TOthelloEngine>> engines(threads);
    std::mutex logLock;
    std::atomic<int> done{0};
    ParallelFor(static_cast<int64_t>(jobs.size()), threads, [&](int64_t j, int t) {
        // Engines are made on first use per thread slot; a slot is only touched by its own thread,
        // so no lock is needed.
        if (!engines[t]) engines[t] = MakeEngine(kind, evaluation, o.HashBits);
        TOthelloEngine& e = *engines[t];
        TJob& job = jobs[j];
        SetPacked(e, job.Sample->Board, kind.BoardKind);
        // Values[k] is the depth-k minimax value, so Values holds deepest + 1 entries, indexed by
        // s and d below.
        for (int d = 0; d <= deepest; ++d) job.Values.push_back(MinimaxValue(e, d));
        const int n = ++done;
        if (log && n % 200 == 0) {
            std::lock_guard<std::mutex> g(logLock);
            log("npc: " + std::to_string(n) + " of " + std::to_string(jobs.size()) + " positions searched");
        }
    });
    int entries = 0;
    // An entry pools the jobs within NpcWindow of its disc count: with window 2, count 10 uses
    // positions of 8 to 12 discs.
    for (int discs = 1; discs <= NpcMaxDiscs; ++discs) {
        std::vector<const TJob*> near;
        for (const TJob& j : jobs)
            if (std::abs(j.Discs - discs) <= o.NpcWindow) near.push_back(&j);
        if (static_cast<int>(near.size()) < o.MinPairs) continue;
        // Cell [discs - 1][d][s] regresses the depth-d value on the depth-s value, for every s <
        // d.
        for (int d = 1; d <= deepest; ++d)
            for (int s = 0; s < d; ++s) {
                std::vector<double> x, y;
                for (const TJob* j : near) {
                    x.push_back(j->Values[s]);
                    y.push_back(j->Values[d]);
                }
                const TLine l = FitLine(x, y);
                TNpcEntry& e = table[discs - 1][d][s];
                // An exact zero would read as no entry, so each fitted value is pushed to at least
                // 1e-9 in size, keeping its sign.
                e.Slope = AwayFromZero(l.Slope);
                e.Intercept = AwayFromZero(l.Intercept);
                e.Sigma = AwayFromZero(l.Sigma);
                ++entries;
            }
    }
    if (log) log("npc: " + std::to_string(entries) + " entries from " + std::to_string(jobs.size()) + " positions");
}

void FitEccTable(const TEvalKind& kind, std::shared_ptr<TEvaluation> evaluation, const std::vector<TSample>& pool,
                 const TProbCutOptions& o, uint64_t seed, TEccTable& table,
                 const std::function<void(const std::string&)>& log)
{
    std::memset(&table, 0, sizeof table);
    const int squares = SquareCountOf(kind.BoardKind);
    struct TJob {
        const TSample* Sample;
        int Empties;
        double Exact;
        TDepthValues Values;
    };
    std::vector<TJob> jobs;
    for (int empties = EccFirstEmpties; empties <= EccLastEmpties; ++empties) {
        // The extra 1000 keeps these seeds apart from the midgame draw's seed + discs.
        auto drawn = Draw(
            pool, [&](const TSample& s) { return squares - s.Board.Discs() == empties; }, o.EccPositions,
            seed + 1000 + static_cast<uint64_t>(empties));
        for (const TSample* s : drawn) jobs.push_back({s, empties, 0.0, {}});
    }
    const int threads = ThreadCount(o.Threads);
    std::vector<std::unique_ptr<TOthelloEngine>> engines(threads);
    std::mutex logLock;
    std::atomic<int> done{0};
    ParallelFor(static_cast<int64_t>(jobs.size()), threads, [&](int64_t j, int t) {
        if (!engines[t]) engines[t] = MakeEngine(kind, evaluation, o.HashBits);
        TOthelloEngine& e = *engines[t];
        TJob& job = jobs[j];
        SetPacked(e, job.Sample->Board, kind.BoardKind);
        // Solved samples reuse their label as the exact value; the others are solved here, and the
        // tables are then cleared so the minimax searches that follow do not start from the
        // solver's entries.
        if (job.Sample->Source == TLabelSource::Exact) {
            job.Exact = job.Sample->Label;
        } else {
            int best = 0;
            job.Exact = SolveValue(e, best);
            e.ClearTables();
        }
        for (int d = 0; d < EccDepths; ++d) job.Values.push_back(MinimaxValue(e, d));
        const int n = ++done;
        if (log && n % 500 == 0) {
            std::lock_guard<std::mutex> g(logLock);
            log("ecc: " + std::to_string(n) + " of " + std::to_string(jobs.size()) + " positions");
        }
    });
    for (int empties = EccFirstEmpties; empties <= EccLastEmpties; ++empties)
        for (int d = 0; d < EccDepths; ++d) {
            std::vector<double> x, y;
            for (const TJob& j : jobs)
                if (j.Empties == empties) {
                    x.push_back(j.Values[d]);
                    y.push_back(j.Exact);
                }
            // Cells with fewer than MinPairs positions stay zero; fitted cells take FitLine's
            // values unchanged.
            if (static_cast<int>(x.size()) < o.MinPairs) continue;
            const TLine l = FitLine(x, y);
            TEccEntry& e = table[empties - EccFirstEmpties][d];
            e.Slope = l.Slope;
            e.Intercept = l.Intercept;
            e.Sigma = l.Sigma;
            e.Spare = 0;
        }
    if (log) log("ecc: " + std::to_string(jobs.size()) + " positions");
}

} // namespace kelvaris::trainer
