/*
 * Fits the parameter vector by weighted, regularised least squares, solved with
 * Jacobi-preconditioned conjugate gradients. BuildRows turns samples into rows of feature ids,
 * adding a second, down-weighted row at the neighbouring stage for samples whose disc count lies
 * near a stage boundary. TSolver multiplies by the normal matrix A^T W A + R without forming it: R
 * adds a ridge term and couples each pattern parameter to the same class in adjacent stages, and
 * each disc term to adjacent disc counts. Rows and parameters are cut into a fixed number of
 * pieces, each reduced in index order, so results do not depend on the thread count.
 * MeanAbsoluteError scores a vector per stage.
 */
#include "Fit.h"

#include <cmath>
#include <stdexcept>

#include "Parallel.h"

namespace kelvaris::trainer {

namespace {

// Fixed cuts of the rows and of the parameters: sums are formed in the same
// order whatever the number of threads.
constexpr int RowPieces = 8;
// The number of pieces is independent of the number of threads, so the summation order stays the
// same.
constexpr int ParamPieces = 64;

// Ids are stored row-major: row r's features start at Ids[r*Features].
struct TRows {
    int Features = 0;
    std::vector<uint32_t> Ids; // Features per row
    std::vector<float> Label;
    std::vector<float> Weight;
    std::size_t Count() const { return Label.size(); }
};

TRows BuildRows(const TFeatureSet& f, const std::vector<TSample>& samples, const TFitOptions& o, int threads)
{
    // Every sample once at its own stage, and once more at the neighbour
    // stage when its disc count lies near the boundary.
    std::vector<int> extra(samples.size(), -1);
    std::size_t rows = samples.size();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // When either spill option is not positive, no sample gets an extra row and rows equals
        // the sample count.
        if (o.SpillDiscs <= 0 || o.SpillWeight <= 0) break;
        const int discs = samples[i].Board.Discs();
        const int stage = f.StageOf(discs);
        // Disc counts below are checked before those above, and the nearest change wins. With
        // StageLength 4 and SpillDiscs 1, 9 discs (stage 1) spills to stage 0 because 8 discs is
        // stage 0, while 10 discs spills nowhere.
        for (int d = 1; d <= o.SpillDiscs && extra[i] < 0; ++d) {
            if (f.StageOf(discs - d) != stage) extra[i] = f.StageOf(discs - d);
            else if (f.StageOf(discs + d) != stage) extra[i] = f.StageOf(discs + d);
        }
        if (extra[i] >= 0) ++rows;
    }
    // The starting rows are computed serially so that the parallel pieces below write disjoint
    // rows without locking.
    std::vector<std::size_t> rowOf(samples.size());
    std::size_t r = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        rowOf[i] = r;
        r += extra[i] >= 0 ? 2 : 1;
    }
    TRows out;
    out.Features = f.FeatureCount();
    out.Ids.resize(rows * out.Features);
    out.Label.resize(rows);
    out.Weight.resize(rows);
    const int64_t pieces = 256;
    ParallelFor(pieces, threads, [&](int64_t piece, int) {
        const std::size_t lo = samples.size() * piece / pieces, hi = samples.size() * (piece + 1) / pieces;
        for (std::size_t i = lo; i < hi; ++i) {
            std::size_t row = rowOf[i];
            f.Extract(samples[i].Board, &out.Ids[row * out.Features]);
            out.Label[row] = samples[i].Label;
            out.Weight[row] = samples[i].Weight;
            if (extra[i] >= 0) {
                ++row;
                // The extra row keeps the label, but its pattern ids come from the neighbouring
                // stage and its weight is scaled by SpillWeight.
                f.Extract(samples[i].Board, &out.Ids[row * out.Features], extra[i]);
                out.Label[row] = samples[i].Label;
                out.Weight[row] = static_cast<float>(samples[i].Weight * o.SpillWeight);
            }
        }
    });
    return out;
}

// Holds references to the feature set, rows and options, so these must outlive the solver. Buffers
// holds one accumulator per row piece.
class TSolver {
public:
    TSolver(const TFeatureSet& f, const TRows& rows, const TFitOptions& o, int threads)
        : F(f), Rows(rows), O(o), Threads(threads), P(static_cast<std::size_t>(f.ParamCount))
    {
        Buffers.assign(RowPieces, std::vector<double>(P, 0.0));
    }

    // out = A^T W (A v) + R v
    void Apply(const std::vector<double>& v, std::vector<double>& out)
    {
        // Each row's weighted sum of v is added back to all its features. An id that appears twice
        // in a row counts twice.
        Scatter(out, [&](std::size_t r, const uint32_t* ids) {
            double t = 0;
            for (int k = 0; k < Rows.Features; ++k) t += v[ids[k]];
            return t * Rows.Weight[r];
        });
        AddRegulariser(v, out);
    }

    // out = A^T W y (+ R anchor: the regulariser then acts on the
    // difference from the anchor, its coupling too)
    void RightHandSide(std::vector<double>& out)
    {
        Scatter(out, [&](std::size_t r, const uint32_t*) { return double(Rows.Weight[r]) * Rows.Label[r]; });
        if (O.Anchor.empty()) return;
        // The anchor is converted to double so that the same regulariser code applies R to it.
        const std::vector<double> anchor(O.Anchor.begin(), O.Anchor.end());
        AddRegulariser(anchor, out);
    }

    // Diagonal of the normal matrix (occurrences counted once each: a
    // preconditioner need not be exact).
    void Diagonal(std::vector<double>& out)
    {
        Scatter(out, [&](std::size_t r, const uint32_t*) { return double(Rows.Weight[r]); });
        ForParams([&](std::size_t j) { out[j] += DiagonalOfRegulariser(j); });
    }

    // Dot product in fixed pieces.
    double Dot(const std::vector<double>& a, const std::vector<double>& b)
    {
        // Each piece sums in index order, and the pieces are then added in order, so the result is
        // deterministic.
        std::vector<double> part(ParamPieces, 0.0);
        ParallelFor(ParamPieces, Threads, [&](int64_t piece, int) {
            const std::size_t lo = P * piece / ParamPieces, hi = P * (piece + 1) / ParamPieces;
            double s = 0;
            for (std::size_t j = lo; j < hi; ++j) s += a[j] * b[j];
            part[piece] = s;
        });
        double s = 0;
        for (double x : part) s += x;
        return s;
    }

    // fn runs concurrently for different j and must touch only index j.
    template <class Fn>
    void ForParams(Fn&& fn)
    {
        ParallelFor(ParamPieces, Threads, [&](int64_t piece, int) {
            const std::size_t lo = P * piece / ParamPieces, hi = P * (piece + 1) / ParamPieces;
            for (std::size_t j = lo; j < hi; ++j) fn(j);
        });
    }

private:
    // out = the sum over rows of value(row) at each of the row's features,
    // the rows in fixed pieces, each piece into its own buffer.
    template <class RowValue>
    void Scatter(std::vector<double>& out, const RowValue& value)
    {
        // Each row piece writes only its own buffer, so concurrent pieces never share memory.
        const int nf = Rows.Features;
        const std::size_t n = Rows.Count();
        ParallelFor(RowPieces, Threads, [&](int64_t piece, int) {
            std::vector<double>& buf = Buffers[piece];
            const std::size_t lo = n * piece / RowPieces, hi = n * (piece + 1) / RowPieces;
            for (std::size_t r = lo; r < hi; ++r) {
                const uint32_t* ids = &Rows.Ids[r * nf];
                const double t = value(r, ids);
                for (int k = 0; k < nf; ++k) buf[ids[k]] += t;
            }
        });
        ReduceBuffers(out);
    }

    // Overwrites out, which is why Apply and RightHandSide add the regulariser only after
    // scattering. Zeroing the buffers here leaves them ready for the next Scatter.
    void ReduceBuffers(std::vector<double>& out)
    {
        out.assign(P, 0.0);
        ForParams([&](std::size_t j) {
            double s = 0;
            for (int k = 0; k < RowPieces; ++k) {
                s += Buffers[k][j];
                Buffers[k][j] = 0.0;
            }
            out[j] = s;
        });
    }

    // Each coupling term contributes its coefficient to the diagonal once per neighbour that
    // exists. With one stage, pattern parameters get the plain ridge, and disc count 0 has only
    // one neighbour.
    double DiagonalOfRegulariser(std::size_t j) const
    {
        const int64_t pps = F.ParamsPerStage;
        if (static_cast<int64_t>(j) < F.DiscOffset) {
            const int64_t stage = static_cast<int64_t>(j) / pps;
            const int neighbours = (stage > 0) + (stage + 1 < F.Stages);
            return O.Ridge + O.StageCoupling * neighbours;
        }
        const int64_t d = static_cast<int64_t>(j) - F.DiscOffset;
        const int neighbours = (d > 0) + (d < F.SquareCount);
        return O.DiscRidge + O.DiscCoupling * neighbours;
    }

    // Each neighbour is subtracted with the same coefficient that was added to the diagonal, so R
    // stays symmetric, as conjugate gradients requires.
    void AddRegulariser(const std::vector<double>& v, std::vector<double>& out)
    {
        const int64_t pps = F.ParamsPerStage;
        ForParams([&](std::size_t j) {
            double s = DiagonalOfRegulariser(j) * v[j];
            if (static_cast<int64_t>(j) < F.DiscOffset) {
                const int64_t stage = static_cast<int64_t>(j) / pps;
                if (stage > 0) s -= O.StageCoupling * v[j - pps];
                if (stage + 1 < F.Stages) s -= O.StageCoupling * v[j + pps];
            } else {
                const int64_t d = static_cast<int64_t>(j) - F.DiscOffset;
                if (d > 0) s -= O.DiscCoupling * v[j - 1];
                if (d < F.SquareCount) s -= O.DiscCoupling * v[j + 1];
            }
            out[j] += s;
        });
    }

    const TFeatureSet& F;
    const TRows& Rows;
    const TFitOptions& O;
    int Threads;
    std::size_t P;
    std::vector<std::vector<double>> Buffers;
};

} // namespace

std::vector<float> FitWeights(const TFeatureSet& f, const std::vector<TSample>& samples, const TFitOptions& o,
                              const std::vector<float>& start, TFitReport* report,
                              const std::function<void(int, double)>& progress)
{
    const int threads = ThreadCount(o.Threads);
    const std::size_t P = static_cast<std::size_t>(f.ParamCount);
    // An empty start or anchor means none is used. Any other size must match the parameter count
    // exactly.
    if (!start.empty() && start.size() != P) throw std::runtime_error("Start vector of the wrong size");
    if (!o.Anchor.empty() && o.Anchor.size() != P) throw std::runtime_error("Anchor vector of the wrong size");
    const TRows rows = BuildRows(f, samples, o, threads);
    TSolver solver(f, rows, o, threads);

    std::vector<double> x(P, 0.0), b, diag, r(P), z(P), p(P), q;
    // The iteration starts from the start vector, or from zeros when there is none.
    for (std::size_t j = 0; j < start.size(); ++j) x[j] = start[j];
    solver.RightHandSide(b);
    // Moves the ridge's pull from zero to the start vector. The stage and disc couplings still act
    // on x itself.
    if (o.RidgeTowardStart && !start.empty() && o.Anchor.empty()) // an anchor decides the pull itself
        solver.ForParams([&](std::size_t j) {
            b[j] += (static_cast<int64_t>(j) < f.DiscOffset ? o.Ridge : o.DiscRidge) * start[j];
        });
    // Initial residual r = b - Ax, preconditioned by dividing each entry by the diagonal.
    solver.Diagonal(diag);
    solver.Apply(x, q);
    solver.ForParams([&](std::size_t j) {
        r[j] = b[j] - q[j];
        z[j] = r[j] / diag[j];
        p[j] = z[j];
    });
    // The norm is floored so that a zero right-hand side cannot cause a division by zero. The
    // residual is relative to b.
    const double bNorm = std::sqrt(std::max(solver.Dot(b, b), 1e-300));
    double rz = solver.Dot(r, z);
    double residual = std::sqrt(solver.Dot(r, r)) / bNorm;
    int it = 0;
    while (it < o.MaxIterations && residual > o.Tolerance) {
        solver.Apply(p, q);
        const double pq = solver.Dot(p, q);
        // Stops the loop when the curvature along p is not positive or is NaN, since the negated
        // comparison also catches NaN.
        if (!(pq > 0)) break;
        const double alpha = rz / pq;
        solver.ForParams([&](std::size_t j) {
            x[j] += alpha * p[j];
            r[j] -= alpha * q[j];
            z[j] = r[j] / diag[j];
        });
        ++it;
        residual = std::sqrt(solver.Dot(r, r)) / bNorm;
        const double rzNew = solver.Dot(r, z);
        // beta uses the new preconditioned residual product over the old one, as preconditioned
        // conjugate gradients requires.
        const double beta = rzNew / rz;
        rz = rzNew;
        solver.ForParams([&](std::size_t j) { p[j] = z[j] + beta * p[j]; });
        // Reports progress every 25 iterations.
        if (progress && (it % 25 == 0)) progress(it, residual);
    }
    std::vector<float> out(P);
    for (std::size_t j = 0; j < P; ++j) out[j] = static_cast<float>(x[j]);
    if (report) {
        // Rows includes the spill rows, whereas TrainMae is measured on the samples alone, each at
        // its own stage.
        report->Rows = static_cast<int>(rows.Count());
        report->Iterations = it;
        report->Residual = residual;
        const auto mae = MeanAbsoluteError(f, out, samples, nullptr, threads);
        // The last element is the mean over all stages.
        report->TrainMae = mae.back();
    }
    return out;
}

std::vector<double> MeanAbsoluteError(const TFeatureSet& f, const std::vector<float>& params,
                                      const std::vector<TSample>& samples, std::vector<int64_t>* counts, int threads)
{
    threads = ThreadCount(threads);
    const int pieces = 64;
    // Slot Stages of each piece holds the total over all stages. Each of the 64 fixed pieces has
    // its own sums, so no locking is needed.
    std::vector<std::vector<double>> sum(pieces, std::vector<double>(f.Stages + 1, 0.0));
    std::vector<std::vector<int64_t>> n(pieces, std::vector<int64_t>(f.Stages + 1, 0));
    ParallelFor(pieces, threads, [&](int64_t piece, int) {
        std::vector<uint32_t> ids(f.FeatureCount());
        const std::size_t lo = samples.size() * piece / pieces, hi = samples.size() * (piece + 1) / pieces;
        for (std::size_t i = lo; i < hi; ++i) {
            const int stage = f.Extract(samples[i].Board, ids.data());
            double v = 0;
            for (uint32_t id : ids) v += params[id];
            // The error is measured in the units of the label.
            const double e = std::fabs(v - samples[i].Label);
            sum[piece][stage] += e;
            sum[piece][f.Stages] += e;
            ++n[piece][stage];
            ++n[piece][f.Stages];
        }
    });
    std::vector<double> mae(f.Stages + 1, 0.0);
    std::vector<int64_t> total(f.Stages + 1, 0);
    for (int piece = 0; piece < pieces; ++piece)
        for (int s = 0; s <= f.Stages; ++s) {
            mae[s] += sum[piece][s];
            total[s] += n[piece][s];
        }
    // A stage with no samples reports 0 rather than dividing by zero.
    for (int s = 0; s <= f.Stages; ++s) mae[s] = total[s] ? mae[s] / total[s] : 0.0;
    // counts receives the sample count per stage, with the overall total last.
    if (counts) *counts = total;
    return mae;
}

} // namespace kelvaris::trainer
