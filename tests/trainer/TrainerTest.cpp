#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "Engines.h"
#include "Expert.h"
#include "EvalFiles.h"
#include "EvaluationClasses.h"
#include "Features.h"
#include "PlainEngine.h"
#include "Fit.h"
#include "ProbCutStats.h"
#include "Samples.h"
#include "SelfPlay.h"
#include "Trainer.h"

using namespace kelvaris;
using namespace kelvaris::trainer;
namespace fs = std::filesystem;

namespace {

class TScratch {
public:
    TScratch()
    {
        std::string pattern = (fs::temp_directory_path() / "kelvaris-trainer-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        Path = pattern;
    }
    ~TScratch()
    {
        std::error_code ec;
        fs::remove_all(Path, ec);
    }
    fs::path Path;
};

// Random weights for every class (and the disc term), in whole 1/1024 discs.
std::vector<float> RandomParams(const TFeatureSet& f, uint32_t seed, double range = 2.0)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(static_cast<int>(-range * 1024), static_cast<int>(range * 1024));
    std::vector<float> p(f.ParamCount);
    for (float& x : p) x = static_cast<float>(d(rng) / 1024.0);
    return p;
}

// Positions of random games on the engine's board, with the side to move.
std::vector<std::pair<TBoard, int>> RandomPositions(TOthelloEngine& e, int games, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<std::pair<TBoard, int>> out;
    int squares[MaxMoves];
    for (int g = 0; g < games; ++g) {
        e.NewGamePosition();
        while (!e.GameOver()) {
            const int n = LegalMoves(e, squares);
            out.emplace_back(e.Board, e.SideToMove);
            e.PlaySquare(n == 0 ? PassMove : squares[rng() % n]);
        }
        out.emplace_back(e.Board, e.SideToMove);
    }
    return out;
}

struct TTables {
    TNpcTable Npc;
    TEccTable Ecc;
};

int64_t ExpectedUnits(const TFeatureSet& f, const std::vector<float>& params, const TPackedBoard& b)
{
    std::vector<uint32_t> ids(f.FeatureCount());
    f.Extract(b, ids.data());
    int64_t sum = 0;
    for (uint32_t id : ids) sum += static_cast<int64_t>(std::nearbyint(double(params[id]) * DiscValue));
    return sum;
}

class TrainerKinds : public ::testing::TestWithParam<const char*> {};

} // namespace

INSTANTIATE_TEST_SUITE_P(All, TrainerKinds, ::testing::Values("Morvik", "Talsen", "Bot10x10", "Bot8x8Oct"));

// The features of a position, summed with any weights, are exactly what the
// engine's Evaluate returns for the same weights, in every stage and for
// either side to move.
TEST_P(TrainerKinds, ExtractionMatchesEngineEvaluate)
{
    const TEvalKind& kind = EvalKindByName(GetParam());
    auto shell = MakeShell(kind);
    const TFeatureSet f(*shell, kind.BoardKind);
    const auto params = RandomParams(f, 7);
    auto engine = MakeEngine(kind, f.MakeEvaluation(kind, params), 10);
    int checked = 0;
    for (const auto& [board, side] : RandomPositions(*engine, 3, 11)) {
        engine->SetPosition(board, side);
        const TPackedBoard b = Pack(board, side, f.N);
        ASSERT_EQ(engine->Evaluate(), ExpectedUnits(f, params, b)) << "position " << checked;
        ++checked;
    }
    EXPECT_GT(checked, 150);
}

// Weights tied by a pattern's own symmetry make the evaluation the same on
// all eight images of a position; a stage is the engine's stage.
TEST_P(TrainerKinds, TiedWeightsGiveSymmetricEvaluation)
{
    const TEvalKind& kind = EvalKindByName(GetParam());
    auto shell = MakeShell(kind);
    const TFeatureSet f(*shell, kind.BoardKind);
    const auto params = RandomParams(f, 3);
    auto engine = MakeEngine(kind, f.MakeEvaluation(kind, params), 10);
    const int w = f.N + 2;
    for (const auto& [board, side] : RandomPositions(*engine, 1, 5)) {
        const TPackedBoard b = Pack(board, side, f.N);
        const double v = f.Predict(params, b);
        TBoard image = board;
        for (int k = 1; k < 8; ++k) {
            TBoard next;
            next.fill(Outside);
            for (int s = 0; s < w * w; ++s)
                next[k == 4 ? TPattern::Mirror(s, w) : TPattern::QuarterTurn(s, w)] = (k == 4 ? board : image)[s];
            image = next;
            ASSERT_NEAR(f.Predict(params, Pack(image, side, f.N)), v, 1e-3) << "symmetry " << k;
        }
    }
}

TEST(TrainerFeatures, ClassesFollowThePatternSymmetry)
{
    auto shell = MakeShell(EvalKindByName("Morvik"));
    const TFeatureSet f(*shell, BoardType8x8);
    // A row and a main diagonal map onto themselves reversed; the 2x5 block
    // has no symmetry of its own.
    EXPECT_EQ(f.Patterns[1].Classes, (6561 + 81) / 2);
    EXPECT_EQ(f.Patterns[4].Classes, (6561 + 81) / 2);
    EXPECT_EQ(f.Patterns[9].Classes, 59049);
    // Edge with the two X squares: reversed order a1 <-> h1, b1 <-> g1, b2 <-> g2.
    const auto& edge = f.Patterns[0];
    // a1 own (digit 2), everything else empty, and its mirror h1 own.
    const int32_t a1 = 2 * PowersOf3[9] + (PowersOf3[9] - 1) / 2;
    const int32_t h1 = PowersOf3[9] + (PowersOf3[9] - 1) / 2 + 1;
    EXPECT_EQ(edge.Class[a1], edge.Class[h1]);
    EXPECT_NE(edge.Class[a1], edge.Class[a1 - PowersOf3[9]]);
    EXPECT_EQ(f.StageOf(4), 0);
    EXPECT_EQ(f.StageOf(64), 11);
    EXPECT_EQ(f.ParamCount, 12 * f.ParamsPerStage + 65);
}

// Files written from parameters load through the class constructor (with
// its smoothing on 10x10) to the evaluation the parameters describe.
TEST_P(TrainerKinds, WrittenFilesLoadToTheTrainedEvaluation)
{
    const TEvalKind& kind = EvalKindByName(GetParam());
    auto shell = MakeShell(kind);
    const TFeatureSet f(*shell, kind.BoardKind);
    const auto params = RandomParams(f, 21);
    TScratch dir;
    auto tables = std::make_unique<TTables>();
    tables->Npc[30][8][4] = {0.9, 0.25, 2.5};
    tables->Ecc[3][4] = {1.0, -0.5, 3.0, 0.0};
    WriteEvaluationFiles(dir.Path, kind, f, params, &tables->Npc, &tables->Ecc);
    EXPECT_EQ(CheckEvaluationFiles(dir.Path, true), std::vector<std::string>{kind.Name});

    const fs::path previous = fs::current_path();
    fs::current_path(dir.Path);
    std::shared_ptr<TEvaluation> loaded;
    if (kind.Name == "Morvik") loaded = std::make_shared<TMorvikEvaluation>();
    else if (kind.Name == "Talsen") loaded = std::make_shared<TTalsenEvaluation>();
    else if (kind.Name == "Bot10x10") loaded = std::make_shared<T10x10Evaluation>();
    else loaded = std::make_shared<T8x8OctEvaluation>();
    fs::current_path(previous);
    EXPECT_EQ(loaded->Npc(31, 8, 4).Intercept, 0.25);
    EXPECT_EQ(loaded->Ecc(8, 4).Sigma, 3.0);

    auto engine = MakeEngine(kind, loaded, 10);
    // Each weight is within half a quantum (the unsmoothing adds a little
    // rounding of its own).
    const double tolerance = (f.Instances.size() + 1) * WeightQuantum;
    double worst = 0;
    for (const auto& [board, side] : RandomPositions(*engine, 2, 9)) {
        engine->SetPosition(board, side);
        const double diff = std::fabs(engine->Evaluate() / 1e6 - f.Predict(params, Pack(board, side, f.N)));
        worst = std::max(worst, diff);
    }
    EXPECT_LT(worst, tolerance);
}

// Files written from parameters read back to the parameters (the start of
// a run that goes on from shipped files); a missing file is refused.
TEST_P(TrainerKinds, FilesReadBackToTheirParameters)
{
    const TEvalKind& kind = EvalKindByName(GetParam());
    auto shell = MakeShell(kind);
    const TFeatureSet f(*shell, kind.BoardKind);
    const auto params = RandomParams(f, 33);
    TScratch dir;
    EXPECT_THROW(LoadParamsFromFolder(kind, f, dir.Path), std::runtime_error);
    WriteEvaluationFiles(dir.Path, kind, f, params, nullptr, nullptr);
    const auto back = LoadParamsFromFolder(kind, f, dir.Path);
    ASSERT_EQ(back.size(), params.size());
    double worst = 0;
    for (const auto& info : f.Patterns)
        for (int s = 0; s < f.Stages; ++s)
            for (int64_t c = 0; c < info.Classes; ++c) {
                const int64_t j = s * f.ParamsPerStage + info.Offset + c;
                worst = std::max(worst, std::fabs(double(back[j]) - params[j]) / info.Multiplicity);
            }
    EXPECT_LT(worst, 2 * WeightQuantum);
    for (int d = 4; d <= f.SquareCount; ++d)
        EXPECT_NEAR(back[f.DiscOffset + d], params[f.DiscOffset + d], WeightQuantum) << d;
}

TEST(TrainerFiles, UnsmoothedWeightsSmoothBackToTheTargets)
{
    const std::vector<std::vector<double>> targets = {
        {1.0, 0.0, 0.0, 0.0, 0.0},   {0.5, -0.25, 1.0, 0.0, 2.0}, {0.0, 0.0, 0.0, 0.0, 0.0},
        {-3.0, 2.0, 0.0, 0.0, 0.0001}, {0.0, 0.0, 0.0, 0.0, 0.75},
    };
    for (const auto& t : targets) {
        const auto f = UnsmoothWeights(t, 1);
        TPattern p(10, 5, {13, 14});
        for (int s = 0; s < 5; ++s) p.Weights[s][0] = f[s];
        p.Smooth(1);
        for (int s = 0; s < 5; ++s) EXPECT_NEAR(p.Weights[s][0], t[s], 1.5 * WeightQuantum) << "stage " << s;
    }
}

// The hand-made evaluation is the disc-square sum, on every board.
TEST_P(TrainerKinds, HandMadeEvaluationIsTheDiscSquareSum)
{
    const TEvalKind& kind = EvalKindByName(GetParam());
    auto shell = MakeShell(kind);
    const TFeatureSet f(*shell, kind.BoardKind);
    const auto params = DiscSquareParams(f);
    const auto table = DiscSquareTable(kind.BoardKind);
    auto engine = MakeEngine(kind, f.MakeEvaluation(kind, params), 10);
    for (const auto& [board, side] : RandomPositions(*engine, 1, 3)) {
        const TPackedBoard b = Pack(board, side, f.N);
        double expected = 0;
        for (int bit = 0; bit < f.N * f.N; ++bit) expected += b.OwnAt(bit) ? table[bit] : b.OppAt(bit) ? -table[bit] : 0;
        ASSERT_NEAR(f.Predict(params, b), expected, 1e-4);
    }
}

TEST(TrainerFiles, DiscSquareTableMarksCornersAndTheirNeighbours)
{
    struct Case {
        int kind;
        const char* square;
        double value;
    };
    const Case cases[] = {
        {8, "a1", 3.0},   {8, "h8", 3.0},   {8, "b2", -1.5},  {8, "b1", -0.75}, {8, "c1", 0.25},
        {8, "d4", 0.0},   {10, "j10", 3.0}, {10, "i9", -1.5}, {88, "c1", 3.0},  {88, "a3", 3.0},
        {88, "b2", -1.5}, {88, "d1", -0.75}, {88, "e5", 0.0},
    };
    for (const Case& c : cases) {
        const int n = c.kind == 8 ? 8 : 10;
        EXPECT_EQ(DiscSquareTable(c.kind)[BitOfSquare(SquareOfText(c.square, n), n)], c.value)
            << c.kind << " " << c.square;
    }
}

namespace {

// A small evaluation on the 8x8 board: a corner triangle and a diagonal.
std::shared_ptr<TEvaluation> SmallShell(int stages)
{
    auto e = std::make_shared<TEvaluation>("Small");
    e->AddPattern(std::make_unique<TPattern>(8, stages, std::initializer_list<int>{11, 12, 21}));
    e->AddPattern(std::make_unique<TPattern>(8, stages, std::initializer_list<int>{11, 22, 33, 44}));
    return e;
}

std::vector<TSample> PlainSamples(int games, uint32_t seed)
{
    TPlainEngine engine(BoardType8x8);
    std::vector<TSample> out;
    for (const auto& [board, side] : RandomPositions(engine, games, seed)) {
        TSample s;
        s.Board = Pack(board, side, 8);
        out.push_back(s);
    }
    return out;
}

} // namespace

TEST(TrainerFit, RecoversALinearModelAndIsIndependentOfThreads)
{
    auto shell = SmallShell(3);
    const TFeatureSet f(*shell, BoardType8x8);
    const auto truth = RandomParams(f, 5, 1.0);
    auto samples = PlainSamples(200, 17);
    for (TSample& s : samples) s.Label = static_cast<float>(f.Predict(truth, s.Board));
    TFitOptions o;
    o.Ridge = 0.001;
    o.StageCoupling = 0.001;
    o.DiscRidge = 0.001;
    o.DiscCoupling = 0.001;
    o.SpillDiscs = 0;
    o.MaxIterations = 300;
    o.Tolerance = 1e-9;
    o.Threads = 1;
    TFitReport report;
    const auto one = FitWeights(f, samples, o, {}, &report);
    EXPECT_LT(report.TrainMae, 0.02);
    o.Threads = 3;
    const auto three = FitWeights(f, samples, o, {});
    EXPECT_EQ(one, three);
}

TEST(TrainerFit, CouplingPullsNeighbouringStagesTogether)
{
    auto shell = SmallShell(12);
    const TFeatureSet f(*shell, BoardType8x8);
    // Positions of one stage only: strong coupling spreads their weights to
    // the stages around, without coupling the other stages stay zero.
    std::vector<TSample> samples;
    for (TSample s : PlainSamples(20, 3))
        if (f.StageOf(s.Board.Discs()) == 5) {
            s.Label = static_cast<float>(s.Board.Own[0] & 1 ? 4 : -4); // a1 is worth 8 discs
            samples.push_back(s);
        }
    ASSERT_GT(samples.size(), 50u);
    TSample a1Own = samples[0];
    a1Own.Board.Own[0] |= 1;
    a1Own.Board.Opp[0] &= ~1ull;
    std::vector<uint32_t> ids(f.FeatureCount());
    f.Extract(a1Own.Board, ids.data());
    TFitOptions o;
    o.SpillDiscs = 0;
    o.StageCoupling = 0;
    o.Threads = 2;
    const auto loose = FitWeights(f, samples, o, {});
    EXPECT_EQ(loose[ids[0] + f.ParamsPerStage], 0.0f);
    EXPECT_EQ(loose[ids[0] - f.ParamsPerStage], 0.0f);
    o.StageCoupling = 50;
    const auto tight = FitWeights(f, samples, o, {});
    EXPECT_GT(tight[ids[0]], 0.5f);
    EXPECT_GT(tight[ids[0] + f.ParamsPerStage], 0.5f * tight[ids[0]]);
    EXPECT_GT(tight[ids[0] - f.ParamsPerStage], 0.5f * tight[ids[0]]);
}

// An anchored fit regularises the difference from the anchor: samples the
// anchor already explains leave it as it is however strong the penalties,
// and stages without samples keep the anchor's weights.
TEST(TrainerFit, AnchoredFitKeepsWhatTheSamplesDoNotShow)
{
    auto shell = SmallShell(4);
    const TFeatureSet f(*shell, BoardType8x8);
    const auto anchor = RandomParams(f, 8, 1.0);
    auto samples = PlainSamples(100, 5);
    for (TSample& s : samples) s.Label = static_cast<float>(f.Predict(anchor, s.Board));
    TFitOptions o;
    o.Ridge = 50;
    o.StageCoupling = 50;
    o.SpillDiscs = 0; // a spilled row's label belongs to its own stage
    o.Tolerance = 1e-9;
    o.Threads = 2;
    const auto shrunk = FitWeights(f, samples, o, {});
    o.Anchor = anchor;
    const auto kept = FitWeights(f, samples, o, {});
    double worstShrunk = 0, worstKept = 0;
    for (std::size_t j = 0; j < anchor.size(); ++j) {
        worstShrunk = std::max(worstShrunk, double(std::fabs(shrunk[j] - anchor[j])));
        worstKept = std::max(worstKept, double(std::fabs(kept[j] - anchor[j])));
    }
    EXPECT_GT(worstShrunk, 0.1);
    EXPECT_LT(worstKept, 1e-4);

    // New labels in one stage move that stage only (no coupling).
    std::vector<TSample> one;
    for (TSample s : samples)
        if (f.StageOf(s.Board.Discs()) == 2) {
            s.Label += 3.0f;
            one.push_back(s);
        }
    ASSERT_GT(one.size(), 50u);
    o.StageCoupling = 0;
    o.Ridge = 0.01;
    const auto moved = FitWeights(f, one, o, {});
    double inStage = 0;
    for (std::size_t j = 0; j < anchor.size(); ++j) {
        const int64_t stage = static_cast<int64_t>(j) / f.ParamsPerStage;
        if (stage == 2) {
            inStage = std::max(inStage, double(std::fabs(moved[j] - anchor[j])));
        } else if (static_cast<int64_t>(j) < f.DiscOffset) {
            EXPECT_NEAR(moved[j], anchor[j], 1e-5) << j;
        }
    }
    EXPECT_GT(inStage, 0.1);
    EXPECT_LT(MeanAbsoluteError(f, moved, one).back(), 0.05);
    o.Anchor.resize(3);
    EXPECT_THROW(FitWeights(f, one, o, {}), std::runtime_error);
}

TEST(TrainerSamples, RoundTripAndTruncation)
{
    TScratch dir;
    std::vector<TSample> v(5);
    for (int i = 0; i < 5; ++i) {
        v[i].Board.Own[0] = 1ull << i;
        v[i].Label = i * 1.5f;
        v[i].Value = -i * 0.5f;
        v[i].Final = static_cast<int16_t>(-64 + i);
        v[i].Game = 100 + i;
        v[i].Source = i % 2 ? TLabelSource::Search : TLabelSource::Exact;
    }
    const fs::path file = dir.Path / "s.bin";
    SaveSamples(file, v);
    const auto back = LoadSamples(file);
    ASSERT_EQ(back.size(), v.size());
    EXPECT_EQ(std::memcmp(back.data(), v.data(), v.size() * sizeof(TSample)), 0);
    fs::resize_file(file, fs::file_size(file) - 1);
    EXPECT_THROW(LoadSamples(file), std::runtime_error);
}

// The work files are written beside themselves and renamed: a link someone
// put at the temporary name is refused and its target keeps its bytes.
TEST(TrainerFiles, ALinkAtTheTemporaryNameIsNotFollowed)
{
    TScratch dir;
    const fs::path victim = dir.Path / "victim";
    const fs::path params = dir.Path / "params.bin", samples = dir.Path / "chunk.bin";
    std::ofstream(victim) << "keep";
    fs::create_symlink(victim, params.string() + ".tmp");
    fs::create_symlink(victim, samples.string() + ".tmp");
    EXPECT_THROW(SaveParams(params, std::vector<float>(5, 1.0f)), std::runtime_error);
    EXPECT_THROW(SaveSamples(samples, std::vector<TSample>(3)), std::runtime_error);
    std::ifstream in(victim);
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "keep");
    EXPECT_FALSE(fs::exists(params));
    EXPECT_FALSE(fs::exists(samples));
}

// The labels of a game: exact where solved; with lambda 1 and no random
// moves every earlier label is the first exact value (sign by side to
// move); with lambda 0 it is the position's own search value. The same
// seed plays the same game.
TEST(TrainerSelfPlay, LabelsChainTowardTheExactEnd)
{
    const TEvalKind& kind = EvalKindByName("Morvik");
    auto shell = MakeShell(kind);
    const TFeatureSet f(*shell, kind.BoardKind);
    auto engine = MakeEngine(kind, f.MakeEvaluation(kind, DiscSquareParams(f)), 16);
    TSelfPlayOptions o{2, 2, 2, 0.0, 10, 1.0, 0.0, {}, false};
    const auto game = PlaySelfPlayGame(*engine, BoardType8x8, o, 42, 7, 1);
    ASSERT_GT(game.size(), 50u);
    std::size_t firstExact = 0;
    while (game[firstExact].Source != TLabelSource::Exact) ++firstExact;
    EXPECT_EQ(64 - game[firstExact].Board.Discs(), 10);
    const TSample& anchor = game[firstExact];
    // Positions after the two random plies follow the search's choices.
    for (std::size_t i = 2; i < firstExact; ++i) {
        EXPECT_EQ(game[i].Label, game[i].Side == anchor.Side ? anchor.Label : -anchor.Label) << i;
        EXPECT_EQ(game[i].Game, 7u);
    }
    for (std::size_t i = firstExact; i < game.size(); ++i) {
        EXPECT_EQ(game[i].Source, TLabelSource::Exact);
        SetPacked(*engine, game[i].Board, BoardType8x8);
        int best = 0;
        EXPECT_EQ(game[i].Label, SolveValue(*engine, best)) << i;
    }
    o.Lambda = 0.0;
    const auto searched = PlaySelfPlayGame(*engine, BoardType8x8, o, 42, 7, 1);
    ASSERT_EQ(searched.size(), game.size());
    // Labels formed again from the stored values, two games in one run: the
    // same as the game played with that blend.
    const auto other = PlaySelfPlayGame(*engine, BoardType8x8, o, 43, 8, 1);
    std::vector<TSample> both = game;
    both.insert(both.end(), other.begin(), other.end());
    LabelGames(both, 0.0);
    for (std::size_t i = 0; i < game.size(); ++i) EXPECT_EQ(both[i].Label, searched[i].Label) << i;
    for (std::size_t i = 0; i < other.size(); ++i) EXPECT_EQ(both[game.size() + i].Label, other[i].Label) << i;
    for (std::size_t i = 0; i < firstExact; ++i) {
        EXPECT_EQ(searched[i].Board, game[i].Board);
        SetPacked(*engine, game[i].Board, BoardType8x8);
        int best = 0;
        EXPECT_FLOAT_EQ(searched[i].Label, static_cast<float>(SearchValue(*engine, 2, best))) << i;
    }
}

// With an opponent in every game, one side plays the opponent's searches
// after the opening: each of its positions is followed by the position its
// own search reaches, while the other side follows the trained engine.
TEST(TrainerSelfPlay, OpponentPlaysOneSide)
{
    const TEvalKind& kind = EvalKindByName("Morvik");
    auto shell = MakeShell(kind);
    const TFeatureSet f(*shell, kind.BoardKind);
    auto engine = MakeEngine(kind, f.MakeEvaluation(kind, DiscSquareParams(f)), 16);
    auto opponent = MakeEngine(kind, f.MakeEvaluation(kind, std::vector<float>(f.ParamCount, 0.0f)), 16);
    TSelfPlayOptions o{2, 2, 2, 0.0, 10, 0.5, 0.0, {}, false};
    o.OpponentShare = 1.0;
    EXPECT_THROW(PlaySelfPlayGame(*engine, BoardType8x8, o, 42, 7, 1), std::runtime_error);
    // The move a searcher makes from a sample, as the next sample sees it.
    auto after = [&](TOthelloEngine& searcher, const TSample& s) {
        SetPacked(searcher, s.Board, BoardType8x8);
        int move = 0;
        SearchValue(searcher, o.Depth, move);
        SetPacked(searcher, s.Board, BoardType8x8);
        EXPECT_TRUE(searcher.PlaySquare(move));
        return Pack(searcher.Board, searcher.SideToMove, 8);
    };
    for (uint64_t seed : {42ull, 43ull, 44ull}) {
        const auto game = PlaySelfPlayGame(*engine, BoardType8x8, o, seed, 7, 1, nullptr, opponent.get());
        int byOpponent[2] = {0, 0}, byEngine[2] = {0, 0};
        for (std::size_t i = 2; i + 1 < game.size(); ++i) {
            if (game[i].Source == TLabelSource::Exact || game[i + 1].Side == game[i].Side) continue;
            const int side = game[i].Side == Black ? 0 : 1;
            if (after(*opponent, game[i]) == game[i + 1].Board) ++byOpponent[side];
            if (after(*engine, game[i]) == game[i + 1].Board) ++byEngine[side];
            EXPECT_EQ(game[i].Chosen, 1) << i;
        }
        // One side followed the opponent throughout, the other the engine.
        const int o0 = byOpponent[0] > byOpponent[1] ? 0 : 1;
        EXPECT_GT(byOpponent[o0], 5);
        EXPECT_GT(byEngine[1 - o0], 5);
        EXPECT_LT(byEngine[o0], byOpponent[o0]);
    }
}

// Games against the opponent may be played shallower than the labels look:
// both sides' moves come from the game's depth.
TEST(TrainerSelfPlay, OpponentGamesPlayAtTheirOwnDepth)
{
    const TEvalKind& kind = EvalKindByName("Morvik");
    auto shell = MakeShell(kind);
    const TFeatureSet f(*shell, kind.BoardKind);
    auto engine = MakeEngine(kind, f.MakeEvaluation(kind, RandomParams(f, 4, 0.5)), 16);
    auto opponent = MakeEngine(kind, f.MakeEvaluation(kind, DiscSquareParams(f)), 16);
    TSelfPlayOptions o{2, 2, 3, 0.0, 10, 0.5, 1.0, {1}, false};
    auto searchFrom = [&](TOthelloEngine& searcher, const TSample& s, int depth) {
        SetPacked(searcher, s.Board, BoardType8x8);
        int move = 0;
        SearchValue(searcher, depth, move);
        SetPacked(searcher, s.Board, BoardType8x8);
        EXPECT_TRUE(searcher.PlaySquare(move));
        return Pack(searcher.Board, searcher.SideToMove, 8);
    };
    const auto game = PlaySelfPlayGame(*engine, BoardType8x8, o, 42, 7, 1, nullptr, opponent.get());
    int byEngine[2] = {0, 0}, byOpponent[2] = {0, 0}, moves[2] = {0, 0}, notDeep = 0;
    for (std::size_t i = 2; i + 1 < game.size(); ++i) {
        if (game[i].Source == TLabelSource::Exact || game[i + 1].Side == game[i].Side) continue;
        const int side = game[i].Side == Black ? 0 : 1;
        const TPackedBoard next = game[i + 1].Board;
        ++moves[side];
        if (searchFrom(*engine, game[i], 1) == next) {
            ++byEngine[side];
            if (searchFrom(*engine, game[i], o.Depth) != next) ++notDeep;
        }
        if (searchFrom(*opponent, game[i], 1) == next) ++byOpponent[side];
    }
    // One side follows the opponent's depth-1 searches throughout, the other
    // the engine's, also where the engine's deeper search would move elsewhere.
    const int o0 = byOpponent[0] > byOpponent[1] ? 0 : 1;
    EXPECT_GT(moves[o0], 10);
    EXPECT_GT(moves[1 - o0], 10);
    EXPECT_EQ(byOpponent[o0], moves[o0]);
    EXPECT_EQ(byEngine[1 - o0], moves[1 - o0]);
    EXPECT_GT(notDeep, 0);
}

// A game that wipes a side out ends with its final board from the loser's
// side, labelled with the result; without the option the game is the same
// without it.
TEST(TrainerSelfPlay, WipeOutBoardsCloseTheGame)
{
    const TEvalKind& kind = EvalKindByName("Morvik");
    auto shell = MakeShell(kind);
    const TFeatureSet f(*shell, kind.BoardKind);
    // A side that gives its discs away (every own disc costs one, shared
    // among the instances through its square) against one that takes them.
    std::vector<int> cover(64, 0);
    for (const auto& inst : f.Instances)
        for (int i = 0; i < inst.Size; ++i) ++cover[inst.Bits[i]];
    std::vector<float> giving(f.ParamCount, 0.0f);
    for (const auto& inst : f.Instances) {
        const auto& info = f.Patterns[inst.Pattern];
        for (std::size_t c = 0; c < info.Class.size(); ++c) {
            double v = 0;
            int32_t x = static_cast<int32_t>(c);
            for (int i = inst.Size - 1; i >= 0; --i, x /= 3)
                if (x % 3 == 2) v -= 1.0 / cover[inst.Bits[i]];
            for (int st = 0; st < f.Stages; ++st)
                giving[st * f.ParamsPerStage + info.Offset + info.Class[c]] = static_cast<float>(v);
        }
    }
    std::vector<float> taking(giving.size());
    for (std::size_t j = 0; j < giving.size(); ++j) taking[j] = -giving[j];
    auto engine = MakeEngine(kind, f.MakeEvaluation(kind, giving), 16);
    auto opponent = MakeEngine(kind, f.MakeEvaluation(kind, taking), 16);
    TSelfPlayOptions o{2, 4, 1, 0.0, 6, 0.5, 1.0, {}, true};
    int wipedOut = 0, seed = 1;
    for (; seed < 200 && wipedOut < 2; ++seed) {
        const auto game = PlaySelfPlayGame(*engine, BoardType8x8, o, seed, 3, 1, nullptr, opponent.get());
        const TSample& last = game.back();
        const bool ended = last.Board.Discs() == __builtin_popcountll(last.Board.Own[0]) ||
                           last.Board.Discs() == __builtin_popcountll(last.Board.Opp[0]);
        if (!ended) continue;
        ++wipedOut;
        EXPECT_EQ(last.Board.Own[0], 0u);
        EXPECT_EQ(std::abs(last.Final), 64);
        EXPECT_EQ(last.Source, TLabelSource::Exact);
        EXPECT_EQ(last.Label, -64);
        EXPECT_EQ(last.Label, last.Side == Black ? last.Final : -last.Final);
        o.WipeOutBoards = false;
        const auto plain = PlaySelfPlayGame(*engine, BoardType8x8, o, seed, 3, 1, nullptr, opponent.get());
        o.WipeOutBoards = true;
        ASSERT_EQ(plain.size() + 1, game.size());
        for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(plain[i].Board, game[i].Board) << i;
    }
    EXPECT_EQ(wipedOut, 2) << seed;
}

// Near the end a shallow search sees the whole game (one ply more than the
// empties: a full board at depth 0 is evaluated, not counted): the endgame
// statistics there are the identity with no spread.
TEST(TrainerProbCut, EndgameStatisticsAreExactWhereTheSearchReachesTheEnd)
{
    const TEvalKind& kind = EvalKindByName("Morvik");
    auto shell = MakeShell(kind);
    const TFeatureSet f(*shell, kind.BoardKind);
    auto evaluation = f.MakeEvaluation(kind, DiscSquareParams(f));
    auto engine = MakeEngine(kind, evaluation, 16);
    TSelfPlayOptions o{4, 30, 1, 0.5, 8, 0.5, 0.0, {}, false};
    std::vector<TSample> pool;
    for (uint32_t g = 0; g < 12; ++g) {
        for (const TSample& s : PlaySelfPlayGame(*engine, BoardType8x8, o, GameSeed(3, 0, g), g, 0))
            if (64 - s.Board.Discs() <= 9) pool.push_back(s); // rows above stay empty: nothing to solve
    }
    TProbCutOptions pc;
    pc.EccPositions = 12;
    pc.MinPairs = 8;
    pc.Threads = 2;
    auto tables = std::make_unique<TTables>();
    TEccTable& table = tables->Ecc;
    FitEccTable(kind, evaluation, pool, pc, 1, table);
    for (int empties = 5; empties <= 7; ++empties) {
        const TEccEntry& e = table[empties - EccFirstEmpties][8];
        EXPECT_NEAR(e.Slope, 1.0, 1e-9) << empties;
        EXPECT_NEAR(e.Intercept, 0.0, 1e-9) << empties;
        EXPECT_NEAR(e.Sigma, 0.0, 1e-9) << empties;
        // A static evaluation does not know the result.
        EXPECT_GT(table[empties - EccFirstEmpties][0].Sigma, 0.5) << empties;
    }
}

TEST(TrainerProbCut, LineFit)
{
    const TLine l = FitLine({0, 1, 2, 3}, {1, 3, 5, 7.5});
    EXPECT_NEAR(l.Slope, 2.15, 1e-12);
    EXPECT_NEAR(l.Intercept, 0.9, 1e-12);
    EXPECT_EQ(l.Count, 4);
    EXPECT_GT(l.Sigma, 0.0);
}

TEST(TrainerFiles, CheckRefusesZeroWeightsAndShortFiles)
{
    const TEvalKind& kind = EvalKindByName("Talsen");
    auto shell = MakeShell(kind);
    const TFeatureSet f(*shell, kind.BoardKind);
    TScratch dir;
    WriteEvaluationFiles(dir.Path, kind, f, std::vector<float>(f.ParamCount), nullptr, nullptr);
    EXPECT_THROW(CheckEvaluationFiles(dir.Path, false), std::runtime_error);
    WriteEvaluationFiles(dir.Path, kind, f, DiscSquareParams(f), nullptr, nullptr);
    EXPECT_EQ(CheckEvaluationFiles(dir.Path, false).size(), 1u);
    EXPECT_THROW(CheckEvaluationFiles(dir.Path, true), std::runtime_error); // no statistics
    const fs::path coe = dir.Path / "Talsen" / "Talsen.coe";
    fs::resize_file(coe, fs::file_size(coe) / 2);
    EXPECT_THROW(CheckEvaluationFiles(dir.Path, false), std::runtime_error);
}

// The data check wants every evaluation: one without its ".coe" fails it,
// named, though the others load.
TEST(TrainerFiles, CheckOfEveryKindRefusesAMissingCoefficientFile)
{
    TScratch dir;
    for (const char* name : {"Talsen", "Morvik"}) {
        const TEvalKind& kind = EvalKindByName(name);
        auto shell = MakeShell(kind);
        const TFeatureSet f(*shell, kind.BoardKind);
        WriteEvaluationFiles(dir.Path, kind, f, DiscSquareParams(f), nullptr, nullptr);
    }
    EXPECT_EQ(CheckEvaluationFiles(dir.Path, false).size(), 2u);
    try {
        CheckEvaluationFiles(dir.Path, false, true);
        ADD_FAILURE() << "a missing evaluation passed the check";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(".coe is missing"), std::string::npos) << e.what();
    }
}
