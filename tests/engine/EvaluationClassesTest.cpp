/*
 * Typed tests run four evaluation classes through the same checks. First, the pattern definitions
 * must add up to the figures in TFigures. Second, every playable square must be covered, and a
 * pattern engine built from the evaluation must hold the same link counts. Third, a constructor
 * run in a scratch directory must fail without files and load synthetic files when they exist,
 * reporting progress and matching tables built in memory. Separate tests check the 10x10 line
 * coverage and which ProbCut model sets and solve switch each class uses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "EvaluationFixtures.h"
#include "GenericPatternEngine.h"

using namespace kelvaris;
using namespace kelvaris::test;

namespace {

// What the pattern lists of each class imply: the figures published with
// them, to be met by the definitions as coded.
struct TFigures {
    int definitions;
    // Total orientations over all definitions, matched against the engine's InstanceCount as well.
    int instances;
    // Sum of TableSize over the definitions; one stage's worth of weights.
    int64_t weightsPerStage;
    // Four bytes per weight over all stages, so it equals 4 * weightsPerStage * Stages.
    int64_t coefficientBytes; // weight part of the .coe file
    // Number of weight tables, expected as both WeightTableCount and the gauge's maximum while
    // loading.
    int gaugeMaximum;
    int mostLinks; // instances through one square at most
    std::vector<std::pair<int, int>> kept; // per definition: orientations, multiplicity
};

// Declared only: a class without a specialisation below compiles but fails to link.
template <class T> TFigures Figures();

template <> TFigures Figures<TMorvikEvaluation>()
{
    return {10, 42, 206550, 9914400, 120, 8,
            {{4, 2}, {4, 2}, {4, 2}, {4, 2}, {2, 4}, {4, 2}, {4, 2}, {4, 2}, {4, 2}, {8, 1}}};
}
template <> TFigures Figures<TTalsenEvaluation>()
{
    return {11, 46, 167265, 8028720, 132, 8,
            {{4, 2}, {4, 2}, {4, 2}, {4, 2}, {2, 4}, {4, 2}, {4, 2}, {4, 2}, {4, 2}, {4, 2}, {8, 1}}};
}
template <> TFigures Figures<T10x10Evaluation>()
{
    return {14, 58, 462510, 9250200, 70, 6,
            {{4, 2}, {4, 2}, {4, 2}, {4, 2}, {4, 2}, {2, 4}, {4, 2}, {4, 2}, {4, 2}, {4, 2}, {4, 2}, {4, 2}, {4, 2},
             {8, 1}}};
}
template <> TFigures Figures<T8x8OctEvaluation>()
{
    return {19, 78, 409941, 13118112, 152, 9,
            {{4, 2}, {4, 2}, {4, 2}, {4, 2}, {4, 2}, {4, 2}, {4, 2}, {4, 2}, {4, 2}, {4, 2}, {2, 4}, {4, 2}, {4, 2},
             {4, 2}, {4, 2}, {4, 2}, {4, 2}, {8, 1}, {4, 2}}};
}

template <class T>
class EvaluationClass : public testing::Test {};

using Classes = testing::Types<TMorvikEvaluation, TTalsenEvaluation, T10x10Evaluation, T8x8OctEvaluation>;
TYPED_TEST_SUITE(EvaluationClass, Classes);

// Boards carry a one-square frame, so row width is n + 2: 10 on 8x8 and 12 otherwise. On 8x8,
// square 11 is row 1, column 1 and playable, while square 10 is column 0, in the frame. Kind 88
// also rejects the octagon's cut squares.
bool Playable(int kind, int square)
{
    const int n = kind == 8 ? 8 : 10, w = n + 2;
    const int row = square / w, col = square % w;
    if (row < 1 || row > n || col < 1 || col > n) return false;
    return kind != 88 || std::find(OctagonCutSquares.begin(), OctagonCutSquares.end(), square) == OctagonCutSquares.end();
}

} // namespace

TYPED_TEST(EvaluationClass, SizesFollowFromTheDefinitions)
{
    const TFigures f = Figures<TypeParam>();
    auto e = EvaluationShell<TypeParam>();
    ASSERT_EQ(static_cast<int>(e->Patterns.size()), f.definitions);

    int64_t perStage = 0;
    int instances = 0;
    std::vector<int> links(BoardCells, 0);
    // Tallies table sizes, instances and, per square, how many orientations pass through it.
    for (std::size_t i = 0; i < e->Patterns.size(); ++i) {
        const TPattern& p = *e->Patterns[i];
        EXPECT_EQ(p.Stages, e->Patterns[0]->Stages);
        perStage += p.TableSize();
        instances += static_cast<int>(p.Orientations.size());
        for (const auto& o : p.Orientations)
            for (int q : o) ++links[q];
        EXPECT_EQ(static_cast<int>(p.Orientations.size()), f.kept[i].first) << "definition " << i + 1;
        for (int m : p.Multiplicity) EXPECT_EQ(m, f.kept[i].second) << "definition " << i + 1;
    }
    EXPECT_EQ(perStage, f.weightsPerStage);
    // Both products must equal the same byte count, which only holds if every stage has the same
    // tables.
    EXPECT_EQ(4 * e->WeightCount(), f.coefficientBytes);
    EXPECT_EQ(4 * perStage * e->Patterns[0]->Stages, f.coefficientBytes);
    EXPECT_EQ(e->WeightTableCount(), f.gaugeMaximum);
    EXPECT_EQ(instances, f.instances);
    EXPECT_EQ(*std::max_element(links.begin(), links.end()), f.mostLinks);

    // Every playable square lies in an instance, and no instance touches a
    // cut square of the octagon.
    for (int q = 0; q < BoardCells; ++q) EXPECT_EQ(links[q] > 0, Playable(TypeParam::BoardKind, q)) << q;

    // The engine holds what the definitions imply.
    FillSyntheticWeights(*e, 1);
    e->ConvertAll();
    TGenericPatternEngine engine(TypeParam::BoardKind, e);
    engine.NewGamePosition();
    EXPECT_EQ(engine.InstanceCount, f.instances);
    // The engine's LinkCount is one less than the number of orientations through the square.
    for (int q = 0; q < BoardCells; ++q) EXPECT_EQ(engine.LinkCount[q] + 1, links[q]);
}

TEST(EvaluationClasses, TenByTenLines)
{
    auto e = EvaluationShell<T10x10Evaluation>();
    // Set of the ten squares starting at `first`, stepping dr rows and dc columns on the 12-wide
    // board. For example, a5 with (0, 1) steps by 1 along the row.
    auto line = [](const char* first, int dr, int dc) {
        std::set<int> s;
        int q = SquareOfText(first, 10);
        for (int i = 0; i < 10; ++i, q += dr * 12 + dc) s.insert(q);
        return s;
    };
    int row4 = 0;
    for (const auto& p : e->Patterns)
        for (const auto& o : p->Orientations) {
            const std::set<int> squares(o.begin(), o.end());
            // No orientation may contain all of row 5, row 6, column e or column f.
            for (const auto& whole : {line("a5", 0, 1), line("a6", 0, 1), line("e1", 1, 0), line("f1", 1, 0)})
                EXPECT_FALSE(std::includes(squares.begin(), squares.end(), whole.begin(), whole.end()));
            // Counts orientations whose squares are exactly row 4, not merely contain it.
            if (squares == line("a4", 0, 1)) ++row4;
        }
    EXPECT_EQ(row4, 2); // two weights per stage for the row a4..j4
}

TEST(EvaluationClasses, SearchParametersShareTheModelSets)
{
    auto morvik = EvaluationShell<TMorvikEvaluation>();
    auto talsen = EvaluationShell<TTalsenEvaluation>();
    auto ten = EvaluationShell<T10x10Evaluation>();
    auto oct = EvaluationShell<T8x8OctEvaluation>();
    EXPECT_EQ(morvik->MidgameModel, ProbCutModelA);
    EXPECT_EQ(ten->MidgameModel, ProbCutModelA);
    EXPECT_EQ(oct->MidgameModel, ProbCutModelA);
    EXPECT_EQ(talsen->MidgameModel, ProbCutModelB);
    EXPECT_EQ(morvik->EndgameModel, ProbCutModelC);
    EXPECT_EQ(oct->EndgameModel, ProbCutModelC);
    EXPECT_EQ(talsen->EndgameModel, ProbCutModelD);
    EXPECT_EQ(ten->EndgameModel, ProbCutModelD);
    // Only Morvik hands the principal variation over to the endgame search.
    EXPECT_EQ(morvik->SolveSwitchEmpties, 14);
    for (auto& e : {talsen, ten, oct}) EXPECT_EQ(e->SolveSwitchEmpties, -1);
}

TYPED_TEST(EvaluationClass, ConstructorLoadsSmoothsWhereItShouldAndConverts)
{
    TScratchDir dir;
    {
        // No files: the constructor fails with the open error and the gauge
        // is hidden again.
        TRecordingGauge gauge;
        // The scratch directory is empty, so construction must throw; rfind at position 0 tests
        // the message prefix.
        try {
            TypeParam missing(&gauge);
            FAIL() << "loaded without files";
        } catch (const std::runtime_error& x) {
            EXPECT_EQ(std::string(x.what()).rfind("Cannot open file \"", 0), 0u) << x.what();
        }
        EXPECT_FALSE(gauge.Visible);
    }

    auto source = EvaluationShell<TypeParam>();
    FillSyntheticWeights(*source, 21);
    WriteSyntheticEvaluationFiles(*source, 21);

    TRecordingGauge gauge;
    // Files written above with seed 21 are now in the current directory.
    TypeParam loaded(&gauge);
    const int tables = Figures<TypeParam>().gaugeMaximum;
    EXPECT_EQ(gauge.Max, tables);
    // One more report than there are tables, and the last one equals the table count.
    EXPECT_EQ(static_cast<int>(gauge.Values.size()), tables + 1);
    EXPECT_EQ(gauge.Value, tables);
    EXPECT_FALSE(gauge.Visible);
    EXPECT_EQ(loaded.Name, TypeParam::EvaluationName);
    ASSERT_TRUE(loaded.Converted());

    // Only the 10x10 evaluation smooths its weights before converting them.
    const bool smooths = std::is_same_v<TypeParam, T10x10Evaluation>;
    auto plain = EvaluationShell<TypeParam>();
    FillSyntheticWeights(*plain, 21);
    auto smoothed = EvaluationShell<TypeParam>();
    FillSyntheticWeights(*smoothed, 21);
    // The reference for the 10x10 class, which must be smoothed before conversion to match what
    // was loaded.
    smoothed->SmoothAll(1);
    plain->ConvertAll();
    smoothed->ConvertAll();
    bool differs = false;
    for (std::size_t p = 0; p < loaded.Patterns.size(); ++p)
        for (int s = 0; s < loaded.Patterns[p]->Stages; ++s) {
            const auto& expected = (smooths ? smoothed : plain)->Patterns[p]->IntTables[s];
            ASSERT_EQ(loaded.Patterns[p]->IntTables[s], expected) << "pattern " << p << " stage " << s;
            differs |= plain->Patterns[p]->IntTables[s] != smoothed->Patterns[p]->IntTables[s];
        }
    // Without a difference, the check above could not tell whether smoothing happened.
    EXPECT_TRUE(differs);

    const auto tail = SyntheticDiscTerm(MaxDiscTermValues, 21);
    // The disc term is stored as integers scaled by 1e6 and rounded, with file entries starting at
    // index 4: tail[0] lands in DiscTerm[4] and tail[146] in DiscTerm[150].
    EXPECT_EQ(loaded.DiscTerm[4], static_cast<int32_t>(std::nearbyint(tail[0] * 1e6)));
    EXPECT_EQ(loaded.DiscTerm[150], static_cast<int32_t>(std::nearbyint(tail[146] * 1e6)));
    struct Tables {
        TNpcTable Npc;
        TEccTable Ecc;
    };
    // Both reference tables are held on the heap and then compared byte for byte with memcmp.
    auto t = std::make_unique<Tables>();
    FillSyntheticNpc(t->Npc, 21);
    FillSyntheticEcc(t->Ecc, 21);
    EXPECT_EQ(std::memcmp(&loaded.NpcTable, &t->Npc, sizeof t->Npc), 0);
    EXPECT_EQ(std::memcmp(&loaded.EccTable, &t->Ecc, sizeof t->Ecc), 0);
    // The search parameters are set before loading and kept.
    EXPECT_EQ(loaded.NpcFillDepth, plain->NpcFillDepth);
    EXPECT_EQ(loaded.DeepeningReserve, plain->DeepeningReserve);
}
