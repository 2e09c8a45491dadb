/*
 * Converts between the engine's framed board and the packed bit form, lists the evaluation kinds
 * the trainer can build, and derives from an evaluation shell the layout of the trainer's single
 * parameter vector. The constructor groups each pattern's configurations into classes under the
 * pattern's own symmetries and gives every class one parameter per stage, followed by one
 * disc-term parameter per disc count. Extract turns a packed position into parameter ids, Predict
 * sums the parameters behind them, and StoreWeights and MakeEvaluation copy a fitted vector back
 * into an evaluation's tables. The evaluation passed to StoreWeights must have the same patterns,
 * in the same order, as the shell the set was built from.
 */
#include "Features.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <stdexcept>

#include "EvaluationClasses.h"

namespace kelvaris::trainer {

// The framed board is n+2 squares wide. With n=8, square 10 is row 1, col 0, which is frame, so
// the result is -1; square 11 gives bit 0 and square 88 gives bit 63.
int BitOfSquare(int square, int n)
{
    const int w = n + 2, row = square / w, col = square % w;
    if (row < 1 || row > n || col < 1 || col > n) return -1;
    return (row - 1) * n + (col - 1);
}

// Inverse of BitOfSquare for bits 0..n*n-1. With n=8, bit 63 gives (7+1)*10 + 7+1 = 88.
int SquareOfBit(int bit, int n) { return (bit / n + 1) * (n + 2) + bit % n + 1; }

// Bits from 64 up go into word 1, which is used only when n is 10. A square holding neither side
// nor -side leaves both bits clear.
TPackedBoard Pack(const TBoard& board, int side, int n)
{
    TPackedBoard p;
    for (int bit = 0; bit < n * n; ++bit) {
        const int v = board[SquareOfBit(bit, n)];
        if (v == side) p.Own[bit >> 6] |= uint64_t{1} << (bit & 63);
        else if (v == -side) p.Opp[bit >> 6] |= uint64_t{1} << (bit & 63);
    }
    return p;
}

// Only squares that EmptyBoard sets to Empty are written, so every other square keeps EmptyBoard's
// value. Own discs become Black and the opponent's become White.
TBoard Unpack(const TPackedBoard& p, int boardKind)
{
    const int n = BoardSizeOf(boardKind);
    TBoard b = EmptyBoard(boardKind);
    for (int bit = 0; bit < n * n; ++bit) {
        const int sq = SquareOfBit(bit, n);
        if (b[sq] == Empty) b[sq] = p.OwnAt(bit) ? Black : p.OppAt(bit) ? White : Empty;
    }
    return b;
}

const std::vector<TEvalKind>& EvalKinds()
{
    // Function-local static, built once on the first call. Only the 10x10 kind sets Smooths.
    static const std::vector<TEvalKind> kinds = {
        {TMorvikEvaluation::EvaluationName, TMorvikEvaluation::BoardKind, &TMorvikEvaluation::Define, false},
        {TTalsenEvaluation::EvaluationName, TTalsenEvaluation::BoardKind, &TTalsenEvaluation::Define, false},
        {T10x10Evaluation::EvaluationName, T10x10Evaluation::BoardKind, &T10x10Evaluation::Define, true},
        {T8x8OctEvaluation::EvaluationName, T8x8OctEvaluation::BoardKind, &T8x8OctEvaluation::Define, false},
    };
    return kinds;
}

const TEvalKind& EvalKindByName(const std::string& name)
{
    // Exact, case-sensitive match on the name. The first match is returned.
    for (const TEvalKind& k : EvalKinds())
        if (k.Name == name) return k;
    throw std::runtime_error("Unknown evaluation \"" + name + "\" (known: Morvik, Talsen, Bot10x10, Bot8x8Oct)");
}

std::shared_ptr<TEvaluation> MakeShell(const TEvalKind& kind)
{
    auto e = std::make_shared<TEvaluation>(kind.Name);
    kind.Define(*e);
    return e;
}

namespace {

// The permutations of index positions under which a pattern's square set
// maps onto itself: variant j lists, at position i, the square that
// position perm[i] of the definition holds.
std::vector<std::vector<int>> SelfSymmetries(const TPattern& p)
{
    std::vector<std::vector<int>> perms;
    const TPositions& base = p.Variants[0];
    std::bitset<BoardCells> baseSet;
    for (int q : base) baseSet[q] = true;
    // Variant 0 always matches itself and gives the identity permutation, so the list is never
    // empty and best below starts no higher than c.
    for (int j = 0; j < 8; ++j) {
        std::bitset<BoardCells> set;
        for (int q : p.Variants[j]) set[q] = true;
        if (set != baseSet) continue;
        std::vector<int> perm(base.size());
        for (std::size_t i = 0; i < base.size(); ++i)
            perm[i] = static_cast<int>(std::find(base.begin(), base.end(), p.Variants[j][i]) - base.begin());
        perms.push_back(std::move(perm));
    }
    return perms;
}

} // namespace

TFeatureSet::TFeatureSet(const TEvaluation& shell, int boardKind)
{
    BoardKind = boardKind;
    N = BoardSizeOf(boardKind);
    SquareCount = SquareCountOf(boardKind);
    if (shell.Patterns.empty()) throw std::runtime_error("Evaluation " + shell.Name + " has no patterns");
    // The first pattern fixes the stage count, and every other pattern must have the same count.
    Stages = shell.Patterns[0]->Stages;
    // StageLength is clamped to at least 1 so that StageOf never divides by zero. For example, 64
    // squares in 16 stages gives 4.
    StageLength = std::max(1, SquareCount / Stages);
    int64_t offset = 0;
    for (std::size_t pi = 0; pi < shell.Patterns.size(); ++pi) {
        const TPattern& p = *shell.Patterns[pi];
        if (p.Width != N + 2) throw std::runtime_error("Evaluation " + shell.Name + " is for another board size");
        if (p.Stages != Stages) throw std::runtime_error("Evaluation " + shell.Name + " mixes stage counts");
        TPatternInfo info;
        info.Size = p.Size;
        info.Multiplicity = p.Multiplicity[0];
        info.Offset = offset;
        // Configurations are decoded as base-3 numbers with Size digits, most significant first,
        // which is the same order in which Configuration builds them.
        const int32_t size = p.TableSize();
        const auto perms = SelfSymmetries(p);
        // The class of a configuration is the smallest index among its images.
        std::vector<int32_t> canonical(size);
        std::vector<int> digits(p.Size), image(p.Size);
        for (int32_t c = 0; c < size; ++c) {
            int32_t x = c;
            for (int i = p.Size - 1; i >= 0; --i) {
                digits[i] = x % 3;
                x /= 3;
            }
            int32_t best = c;
            for (const auto& perm : perms) {
                // The symmetric position holds digit i at index position perm[i].
                for (int i = 0; i < p.Size; ++i) image[perm[i]] = digits[i];
                int32_t v = 0;
                for (int i = 0; i < p.Size; ++i) v = v * 3 + image[i];
                best = std::min(best, v);
            }
            canonical[c] = best;
        }
        // Class ids are handed out in order of first appearance, so they run densely from 0 to
        // classes-1. In a two-square pattern whose swap is a self-symmetry, the 9 configurations
        // fall into 6 classes, because 01/10, 02/20 and 12/21 each share a class.
        std::vector<int32_t> classOf(size, -1);
        info.Class.resize(size);
        int64_t classes = 0;
        for (int32_t c = 0; c < size; ++c) {
            int32_t& k = classOf[canonical[c]];
            if (k < 0) k = static_cast<int32_t>(classes++);
            info.Class[c] = static_cast<uint32_t>(k);
        }
        info.Classes = classes;
        // Each pattern's classes form a contiguous block after the previous pattern's block within
        // a stage.
        offset += classes;
        // Every orientation becomes one instance that shares the pattern's classes. A square on
        // the frame is rejected.
        for (const TPositions& o : p.Orientations) {
            TInstance inst;
            inst.Pattern = static_cast<int>(pi);
            inst.Size = p.Size;
            for (int i = 0; i < p.Size; ++i) {
                const int bit = BitOfSquare(o[i], N);
                if (bit < 0) throw std::runtime_error("Pattern square outside the board");
                inst.Bits[i] = static_cast<uint8_t>(bit);
            }
            Instances.push_back(inst);
        }
        Patterns.push_back(std::move(info));
    }
    // The pattern blocks are repeated once per stage and are followed by disc terms for counts
    // 0..SquareCount, hence the +1. Ids are stored as uint32_t, so the total is bounded.
    ParamsPerStage = offset;
    DiscOffset = Stages * ParamsPerStage;
    ParamCount = DiscOffset + SquareCount + 1;
    if (ParamCount > INT32_MAX) throw std::runtime_error("Too many parameters");
}

// With StageLength 4, discs 4 to 8 give stage 0 and discs 9 to 12 give stage 1. Larger counts are
// clamped to the last stage.
int TFeatureSet::StageOf(int discs) const
{
    // As the engine: C division truncates toward zero, so 4 discs give 0.
    const int stage = (discs - 5) / StageLength;
    return stage < 0 ? 0 : stage >= Stages ? Stages - 1 : stage;
}

// Because the digit order matches the constructor's decoding, the result indexes Class directly.
int32_t TFeatureSet::Configuration(const TInstance& inst, const TPackedBoard& b) const
{
    int32_t c = 0;
    for (int i = 0; i < inst.Size; ++i) {
        const int bit = inst.Bits[i];
        c = c * 3 + (b.OwnAt(bit) ? 2 : b.OppAt(bit) ? 0 : 1);
    }
    return c;
}

// ids must hold FeatureCount entries. The last entry is the disc-term id, which ignores the stage,
// so a forced stage changes only the pattern ids.
int TFeatureSet::Extract(const TPackedBoard& b, uint32_t* ids, int stage) const
{
    const int discs = b.Discs();
    if (stage < 0) stage = StageOf(discs);
    const int64_t base = static_cast<int64_t>(stage) * ParamsPerStage;
    const std::size_t n = Instances.size();
    for (std::size_t k = 0; k < n; ++k) {
        const TInstance& inst = Instances[k];
        const TPatternInfo& p = Patterns[inst.Pattern];
        ids[k] = static_cast<uint32_t>(base + p.Offset + p.Class[Configuration(inst, b)]);
    }
    ids[n] = static_cast<uint32_t>(DiscOffset + discs);
    return stage;
}

// Allocates its id buffer on every call. The float parameters are summed in double.
double TFeatureSet::Predict(const std::vector<float>& params, const TPackedBoard& b) const
{
    std::vector<uint32_t> ids(FeatureCount());
    Extract(b, ids.data());
    double sum = 0;
    for (uint32_t id : ids) sum += params[id];
    return sum;
}

// Every configuration receives the weight of its class. Configurations of the same class therefore
// get equal table entries.
void TFeatureSet::StoreWeights(const std::vector<float>& params, TEvaluation& evaluation) const
{
    if (static_cast<int64_t>(params.size()) != ParamCount)
        throw std::runtime_error("Parameter vector of the wrong size");
    if (evaluation.Patterns.size() != Patterns.size()) throw std::runtime_error("Evaluation of another layout");
    for (std::size_t pi = 0; pi < Patterns.size(); ++pi) {
        const TPatternInfo& info = Patterns[pi];
        TPattern& p = *evaluation.Patterns[pi];
        p.Weights.assign(Stages, std::vector<float>(p.TableSize()));
        for (int s = 0; s < Stages; ++s) {
            const float* w = params.data() + s * ParamsPerStage + info.Offset;
            for (std::size_t c = 0; c < info.Class.size(); ++c)
                p.Weights[s][c] = w[info.Class[c]] / static_cast<float>(info.Multiplicity);
        }
    }
    // Disc counts below 4 stay zero, so their parameters are never copied. The other parameters
    // are scaled by DiscValue and rounded to an integer.
    evaluation.DiscTerm.fill(0);
    for (int d = 4; d <= SquareCount; ++d)
        evaluation.DiscTerm[d] = static_cast<int32_t>(std::nearbyint(params[DiscOffset + d] * double(DiscValue)));
}

// A fresh shell is used, so the evaluation has no state from earlier calls.
std::shared_ptr<TEvaluation> TFeatureSet::MakeEvaluation(const TEvalKind& kind, const std::vector<float>& params) const
{
    auto e = MakeShell(kind);
    StoreWeights(params, *e);
    e->ConvertAll();
    return e;
}

} // namespace kelvaris::trainer
