/*
 * Tests TPattern and TEvaluation: orientation symmetries, kept orientations and multiplicities,
 * refused definitions, Smooth, and the conversion to integer tables with its rounding. The
 * evaluation file tests write the .coe weights and the .npc and .ecc statistics with the fixture
 * writers, then load them back. They check byte layouts, exact round trips, error texts, gap
 * filling, gauge reporting, and that a failed load changes nothing. Writers must replace links and
 * pipes, not follow them or wait on them. The ProbCut tests decide between table rows and linear
 * models, and a fuzz run damages the files at random and requires every load either to fail or to
 * convert and evaluate.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>

#include "EvaluationFixtures.h"
#include "GenericPatternEngine.h"
#include "Platform.h"
#include "WriteSafety.h"

using namespace kelvaris;
using namespace kelvaris::test;

namespace {

// Splits space-separated square names into square numbers; leading, trailing or repeated spaces
// are skipped, and an empty text gives an empty vector.
std::vector<int> Squares(const char* text, int n)
{
    std::vector<int> v;
    for (const char* p = text; *p;) {
        while (*p == ' ') ++p;
        if (!*p) break;
        v.push_back(SquareOfText(p, n));
        while (*p && *p != ' ') ++p;
    }
    return v;
}

std::unique_ptr<TPattern> MakePattern(int n, int stages, const char* squares)
{
    // The temporary vector lives until the end of the full expression, so the span stays valid for
    // the constructor call.
    return std::make_unique<TPattern>(n, stages, std::span<const int>(Squares(squares, n)));
}

std::vector<char> ReadBytes(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::vector<char> bytes(std::filesystem::file_size(p));
    f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void WriteBytes(const std::filesystem::path& p, const std::vector<char>& bytes)
{
    // trunc replaces the whole file, so a shorter vector really shortens it.
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Returns the exact message of a failed Load, or "no error", so tests can compare whole texts.
std::string LoadError(TEvaluation& e)
{
    try {
        e.Load();
    } catch (const std::exception& x) {
        return x.what();
    }
    return "no error";
}

} // namespace

// --- patterns ------------------------------------------------------------------

TEST(Pattern, SymmetriesMoveCornersAsDrawn)
{
    // Quarter turn: a1 -> a8 -> h8 -> h1 -> a1; mirror: a1 <-> h1.
    const int w = 10;
    EXPECT_EQ(TPattern::QuarterTurn(SquareOfText("a1", 8), w), SquareOfText("a8", 8));
    EXPECT_EQ(TPattern::QuarterTurn(SquareOfText("a8", 8), w), SquareOfText("h8", 8));
    EXPECT_EQ(TPattern::QuarterTurn(SquareOfText("h8", 8), w), SquareOfText("h1", 8));
    EXPECT_EQ(TPattern::QuarterTurn(SquareOfText("h1", 8), w), SquareOfText("a1", 8));
    EXPECT_EQ(TPattern::Mirror(SquareOfText("a1", 8), w), SquareOfText("h1", 8));
    EXPECT_EQ(TPattern::QuarterTurn(SquareOfText("a1", 10), 12), SquareOfText("a10", 10));
    EXPECT_EQ(TPattern::Mirror(SquareOfText("c2", 10), 12), SquareOfText("h2", 10));

    auto p = MakePattern(8, 1, "a1 b1 c1");
    // Variant 1 is the quarter turn, variant 4 the mirror, and variant 5 the reflection that keeps
    // a1 and sends b1 to a2.
    EXPECT_EQ(p->Variants[1], Squares("a8 a7 a6", 8));
    EXPECT_EQ(p->Variants[4], Squares("h1 g1 f1", 8));
    EXPECT_EQ(p->Variants[5], Squares("a1 a2 a3", 8));
}

TEST(Pattern, KeptOrientationsAndMultiplicity)
{
    struct Case {
        int n;
        const char* squares;
        std::size_t kept;
        int multiplicity;
    };
    // In every case the kept count times the multiplicity is 8: each kept orientation stands for
    // that many of the eight symmetries.
    const Case cases[] = {
        {8, "a2 b2 c2 d2 e2 f2 g2 h2", 4, 2},          // a row is its own mirror image
        {8, "a1 b2 c3 d4 e5 f6 g7 h8", 2, 4},          // main diagonal
        {8, "a1 a2 b1 b2 c1 c2 d1 d2 e1 e2", 8, 1},    // 2 x 5 corner block
        {8, "a1 b1 c1", 8, 1},
        {8, "d4 e4 d5 e5", 1, 8},                      // the centre maps onto itself
        {10, "a1 b1 c1 d1 e1 f1 g1 h1 i1 j1", 4, 2},
        {10, "a1 b2 c3 d4 e5 f6 g7 h8 i9 j10", 2, 4},
        {10, "a1 b1 c1 a2 b2 c2 a3 b3 c3", 4, 2},      // 3 x 3 corner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.squares);
        auto p = MakePattern(c.n, 1, c.squares);
        ASSERT_EQ(p->Orientations.size(), c.kept);
        ASSERT_EQ(p->Multiplicity.size(), c.kept);
        for (int m : p->Multiplicity) EXPECT_EQ(m, c.multiplicity);
        EXPECT_EQ(p->Orientations[0], Squares(c.squares, c.n)); // the definition itself comes first
    }
    // The row keeps a2..h2 in its own order, not its mirror image h2..a2.
    auto row = MakePattern(8, 1, "a2 b2 c2 d2 e2 f2 g2 h2");
    for (const auto& o : row->Orientations) EXPECT_NE(o, Squares("h2 g2 f2 e2 d2 c2 b2 a2", 8));
}

TEST(Pattern, RejectsDefinitionsOutsideTheDesign)
{
    // Seventeen squares are refused, even before the repeated square is noticed.
    const std::vector<int> seventeen(17, 11);
    EXPECT_THROW(TPattern(8, 1, std::span<const int>(seventeen)), std::runtime_error);
    EXPECT_THROW(TPattern(8, 1, {11, 12, 11}), std::runtime_error); // square twice
    EXPECT_THROW(TPattern(8, 1, {10, 11}), std::runtime_error);     // frame cell
    EXPECT_THROW(TPattern(8, 1, {99}), std::runtime_error);
    // Stage counts 0 and 27 are refused and 26 is accepted; board size 9 is refused.
    EXPECT_THROW(TPattern(8, 0, {11}), std::runtime_error);
    EXPECT_THROW(TPattern(8, 27, {11}), std::runtime_error);
    EXPECT_THROW(TPattern(9, 1, {11}), std::runtime_error);
    EXPECT_NO_THROW(TPattern(10, 26, {SquareOfText("j10", 10)}));
}

TEST(Pattern, SmoothWorkedExamples)
{
    struct Case {
        std::array<float, 3> before;
        int limit;
        std::array<double, 3> after;
    };
    // Weights of configuration 1 in three stages before and after Smooth with the given limit;
    // expected values carry four decimals, hence the 5e-5 tolerance.
    const Case cases[] = {
        {{1, 0, 0}, 1, {0.7692, 0.1099, 0.0761}},
        {{1, 0, 0.5f}, 0, {0.8077, 0.1868, 0.5}}, // stage 1 replaced (zero), stage 2 kept
        {{0.2f, 0.3f, 0.4f}, -1, {0.2, 0.3, 0.4}}, // no stage at or below the limit, none near zero
    };
    for (const Case& c : cases) {
        auto p = MakePattern(8, 3, "a1");
        for (int s = 0; s < 3; ++s) p->Weights[s][1] = c.before[s];
        p->Smooth(c.limit);
        for (int s = 0; s < 3; ++s) {
            EXPECT_NEAR(p->Weights[s][1], c.after[s], 5e-5) << "stage " << s << " limit " << c.limit;
            EXPECT_EQ(p->Weights[s][0], 0.0f); // all-zero configurations stay zero
        }
    }
}

// The integer is weight × 1e6 × multiplicity, rounded half to even: for the row, 1/256 × 1e6 × 2 =
// 7812.5 becomes 7812, and 3/256 gives 23437.5, which becomes 23438.
TEST(Pattern, ConvertScalesByMultiplicityAndRoundsHalvesToEven)
{
    struct Case {
        const char* squares;
        float weight;
        int32_t expected;
    };
    const Case cases[] = {
        {"a2 b2 c2 d2 e2 f2 g2 h2", 0.5f, 1000000},        // multiplicity 2
        {"a2 b2 c2 d2 e2 f2 g2 h2", 1.0f / 256, 7812},     // 7812.5 -> even
        {"a2 b2 c2 d2 e2 f2 g2 h2", 3.0f / 256, 23438},    // 23437.5 -> even
        {"a2 b2 c2 d2 e2 f2 g2 h2", -1.0f / 256, -7812},
        {"a1 b2 c3 d4 e5 f6 g7 h8", 1.0f / 512, 7812},     // multiplicity 4
        {"a1 b2 c3 d4 e5 f6 g7 h8", -1.25f, -5000000},
        {"a1 a2 b1 b2 c1 c2 d1 d2 e1 e2", 1.0f / 128, 7812}, // multiplicity 1
        {"a1 a2 b1 b2 c1 c2 d1 d2 e1 e2", 3.0f / 128, 23438},
    };
    for (const Case& c : cases) {
        auto p = MakePattern(8, 2, c.squares);
        p->Weights[1][7] = c.weight;
        p->ConvertToInt();
        EXPECT_EQ(p->IntTables[1][7], c.expected) << c.squares << " " << c.weight;
        EXPECT_EQ(p->IntTables[0][7], 0);
        EXPECT_EQ(p->IntTables[1].size(), static_cast<std::size_t>(p->TableSize()));
        // Conversion frees the float weights and can run only once; Smooth needs the floats, so it
        // throws afterwards too.
        EXPECT_TRUE(p->Weights.empty());
        EXPECT_TRUE(p->IntTables[2].empty());
        EXPECT_THROW(p->ConvertToInt(), std::runtime_error);
        EXPECT_THROW(p->Smooth(0), std::runtime_error);
    }
    // A weight that cannot become an Integer is refused, and nothing converts.
    for (float bad : {NAN, INFINITY, 3000.0f}) {
        auto p = MakePattern(8, 2, "a1 b1");
        p->Weights[1][3] = bad;
        EXPECT_THROW(p->ConvertToInt(), std::runtime_error) << bad;
        EXPECT_FALSE(p->Converted());
        EXPECT_EQ(p->Weights.size(), 2u);
    }
}

TEST(Pattern, ConfigurationIndexWorkedExample)
{
    // Own disc on a1, b1 empty, opponent on c1: 2 * 9 + 1 * 3 + 0 = 21,
    // whichever colour is to move.
    auto e = std::make_shared<TEvaluation>("Tiny");
    e->AddPattern(MakePattern(8, 1, "a1 b1 c1"));
    // Weight c at configuration c, so the score shows which configuration was read.
    for (int c = 0; c < 27; ++c) e->Patterns[0]->Weights[0][c] = static_cast<float>(c);
    e->ConvertAll();
    TGenericPatternEngine engine(8, e);
    for (int side : {Black, White}) {
        TBoard b;
        engine.InitFrame(b);
        b[SquareOfText("a1", 8)] = static_cast<int8_t>(side);
        b[SquareOfText("c1", 8)] = static_cast<int8_t>(-side);
        engine.SetPosition(b, side);
        // The stored index is centred on 13 for three squares and seen from Black, so White
        // negates it. With White to move, Black's view reads 0·9 + 1·3 + 2 = 5, the index is −8,
        // and 13 + 8 = 21 again.
        const int32_t config = 13 + (side == Black ? engine.PatternIndex[0] : -engine.PatternIndex[0]);
        EXPECT_EQ(config, 21) << "side " << side;
        EXPECT_EQ(ConfigurationOf(e->Patterns[0]->Orientations[0], b, side), 21);
        EXPECT_EQ(engine.Evaluate(), DirectEvaluate(*e, b, side, 2, 64));
    }
}

// --- evaluation files ------------------------------------------------------------

namespace {

// A small evaluation: two definitions, three stages.
std::shared_ptr<TEvaluation> TinyShell()
{
    auto e = std::make_shared<TEvaluation>("Tiny");
    e->AddPattern(MakePattern(8, 3, "a1 b1 c1 d1"));
    e->AddPattern(MakePattern(8, 3, "a1 b2 c3 d4 e5 f6 g7 h8"));
    // Fill depth 8 is the reference row for the gap-filling test.
    e->NpcFillDepth = 8;
    return e;
}

// The statistics tables are large (the .npc file alone is over 3 MB), so the fixture holds them
// through a unique_ptr on the heap.
struct TStats {
    TNpcTable Npc;
    TEccTable Ecc;
};

class EvaluationFiles : public testing::Test {
protected:
    // Source is the evaluation the files are written from; loads go into fresh TinyShell
    // evaluations, which read from the Tiny directory made here.
    void SetUp() override
    {
        Source = TinyShell();
        FillSyntheticWeights(*Source, 7);
        Tail = SyntheticDiscTerm(61, 7);
        Stats = std::make_unique<TStats>();
        FillSyntheticNpc(Stats->Npc, 7);
        FillSyntheticEcc(Stats->Ecc, 7);
        std::filesystem::create_directory("Tiny");
    }
    void WriteAll()
    {
        WriteCoefficientFile(Source->FilePath(".coe"), *Source, Tail);
        WriteNpcFile(Source->FilePath(".npc"), Stats->Npc);
        WriteEccFile(Source->FilePath(".ecc"), Stats->Ecc);
    }
    std::filesystem::path Coe() const { return Source->FilePath(".coe"); }
    std::filesystem::path Npc() const { return Source->FilePath(".npc"); }
    std::filesystem::path Ecc() const { return Source->FilePath(".ecc"); }

    TScratchDir Dir;
    std::shared_ptr<TEvaluation> Source;
    std::vector<float> Tail;
    std::unique_ptr<TStats> Stats;
};

} // namespace

TEST_F(EvaluationFiles, PathIsCurrentDirectoryNameName)
{
    EXPECT_EQ(Source->FilePath(".coe"), std::filesystem::current_path() / "Tiny" / "Tiny.coe");
    EXPECT_EQ(TEvaluation("Bot10x10").FilePath(".npc").filename(), "Bot10x10.npc");
}

TEST_F(EvaluationFiles, WriteLoadWriteRoundTripsByteForByte)
{
    WriteAll();
    const auto coe = ReadBytes(Coe()), npc = ReadBytes(Npc()), ecc = ReadBytes(Ecc());
    // 4 bytes per float weight and 4 per disc-term value. The .npc file holds 200 × 26 × 26
    // entries of 24 bytes, and the .ecc file 14 × 9 entries of 32 bytes.
    ASSERT_EQ(coe.size(), static_cast<std::size_t>(4 * Source->WeightCount() + 4 * 61));
    ASSERT_EQ(npc.size(), 3244800u);
    ASSERT_EQ(ecc.size(), 4032u);

    // Layout: weight (p, s, c) at 4 * (B(p) + s * 3^n(p) + c).
    const int64_t b1 = 3 * 81;
    float x;
    std::memcpy(&x, &coe[4 * (b1 + 2 * 6561 + 5)], 4);
    EXPECT_EQ(x, Source->Patterns[1]->Weights[2][5]);
    std::memcpy(&x, &coe[4 * (1 * 81 + 80)], 4);
    EXPECT_EQ(x, Source->Patterns[0]->Weights[1][80]);
    double d;
    // The .npc entry is [discs − 1][deep][shallow] with sigma at byte 16; the .ecc entry is
    // [empties − 5][shallow] with the intercept at byte 8.
    std::memcpy(&d, &npc[24 * (676 * (30 - 1) + 26 * 9 + 4) + 16], 8);
    EXPECT_EQ(d, Stats->Npc[29][9][4].Sigma);
    std::memcpy(&d, &ecc[32 * (9 * (16 - 5) + 6) + 8], 8);
    EXPECT_EQ(d, Stats->Ecc[11][6].Intercept);

    auto loaded = TinyShell();
    loaded->Load();
    for (std::size_t p = 0; p < 2; ++p) EXPECT_EQ(loaded->Patterns[p]->Weights, Source->Patterns[p]->Weights);
    // The tail starts at four discs and is scaled by 1e6; DiscTerm[65] lies just past the 61
    // values and is zero.
    for (int i = 0; i < 61; ++i) EXPECT_EQ(loaded->DiscTerm[4 + i], std::nearbyint(Tail[i] * 1e6));
    EXPECT_EQ(loaded->DiscTerm[65], 0);

    // Writing the loaded data back must give the same bytes, so loading keeps every value exactly.
    WriteCoefficientFile(Coe(), *loaded, Tail);
    WriteNpcFile(Npc(), loaded->NpcTable);
    WriteEccFile(Ecc(), loaded->EccTable);
    EXPECT_TRUE(ReadBytes(Coe()) == coe);
    EXPECT_TRUE(ReadBytes(Npc()) == npc);
    EXPECT_TRUE(ReadBytes(Ecc()) == ecc);
}

TEST_F(EvaluationFiles, DiscTermTailLengths)
{
    for (int count : {0, 1, 61, 147}) {
        WriteCoefficientFile(Coe(), *Source, std::span<const float>(SyntheticDiscTerm(count, 3)));
        auto e = TinyShell();
        // Load overwrites every entry: those outside the tail become zero, not the 99 placed here.
        e->DiscTerm.fill(99);
        e->Load();
        const auto tail = SyntheticDiscTerm(count, 3);
        for (int i = 0; i < BoardCells; ++i) {
            const int32_t expected = i >= 4 && i < 4 + count ? static_cast<int32_t>(std::nearbyint(tail[i - 4] * 1e6)) : 0;
            ASSERT_EQ(e->DiscTerm[i], expected) << "tail " << count << " discs " << i;
        }
    }
    // 148 values would run past DiscTerm[150].
    auto bytes = ReadBytes(Coe());
    // Four extra bytes add a 148th value.
    bytes.resize(bytes.size() + 4);
    WriteBytes(Coe(), bytes);
    auto e = TinyShell();
    const std::string error = LoadError(*e);
    EXPECT_NE(error.find("148 disc-term values"), std::string::npos) << error;
    // After the refused load the fresh shell still has its own zero at DiscTerm[4].
    EXPECT_EQ(e->DiscTerm[4], 0);
}

TEST_F(EvaluationFiles, CoefficientFileErrors)
{
    auto e = TinyShell();
    EXPECT_EQ(LoadError(*e), "Cannot open file \"" + Coe().string() + "\". No such file or directory");

    // A directory at the file's name gives its own message.
    std::filesystem::create_directory(Coe());
    EXPECT_EQ(LoadError(*e), "Cannot open file \"" + Coe().string() + "\". Is a directory");
    std::filesystem::remove(Coe());

    WriteAll();
    const auto good = ReadBytes(Coe());
    const std::size_t weights = 4 * Source->WeightCount();
    // The read error names the file and says what is wrong with it.
    const std::string readError = "Stream read error on \"" + Coe().string() + "\": ";
    const std::string shortOf = " bytes long, but the weights alone take " + std::to_string(weights) + " bytes";
    struct Case {
        std::size_t size;
        std::string error;
    };
    // Sizes short of the weights, including an empty file, and trailing bytes that are not a
    // multiple of four.
    const Case cases[] = {
        {weights - 4, "it is " + std::to_string(weights - 4) + shortOf},
        {weights - 1, "it is " + std::to_string(weights - 1) + shortOf},
        {0, "it is 0" + shortOf},
        {weights + 2, "the 2 bytes after the weights are no whole number of 4-byte disc-term values"},
        {weights + 7, "the 7 bytes after the weights are no whole number of 4-byte disc-term values"},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        bytes.resize(c.size);
        WriteBytes(Coe(), bytes);
        auto fresh = TinyShell();
        EXPECT_EQ(LoadError(*fresh), readError + c.error) << c.size;
    }

    // A weight or disc term that is no number, or too large for an Integer.
    for (std::size_t offset : {std::size_t{40}, weights + 8}) {
        for (float bad : {NAN, INFINITY, 1e30f}) {
            auto bytes = good;
            std::memcpy(&bytes[offset], &bad, 4);
            WriteBytes(Coe(), bytes);
            auto fresh = TinyShell();
            const std::string error = LoadError(*fresh);
            EXPECT_NE(error.find(Coe().string()), std::string::npos) << error;
            EXPECT_NE(error.find("unusable"), std::string::npos) << error;
        }
    }
}

// A named pipe in the place of any of the three files fails at once with
// the file's name instead of waiting for a writer that never comes.
TEST_F(EvaluationFiles, NamedPipeInsteadOfAFileFailsAtOnce)
{
    for (const auto& file : {Coe(), Npc(), Ecc()}) {
        WriteAll();
        std::filesystem::remove(file);
        ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        auto fresh = TinyShell();
        // The message is the same for each of the three files, with only the name changing.
        EXPECT_EQ(LoadError(*fresh), "Cannot open file \"" + file.string() + "\". It is not a regular file");
        std::filesystem::remove(file);
    }
}

TEST_F(EvaluationFiles, StatisticsFilesAreOptionalButNeverUsedInPart)
{
    WriteCoefficientFile(Coe(), *Source, Tail);
    auto e = TinyShell();
    // Stale statistics in the fresh shell; a load without .npc and .ecc files must zero them.
    e->Npc(1, 1, 0).Slope = 5; // stale values go
    e->Ecc(5, 0).Slope = 5;
    e->Load();
    const TNpcEntry zeroNpc{};
    const TEccEntry zeroEcc{};
    EXPECT_EQ(std::memcmp(&e->Npc(1, 1, 0), &zeroNpc, sizeof zeroNpc), 0);
    EXPECT_EQ(std::memcmp(&e->Ecc(5, 0), &zeroEcc, sizeof zeroEcc), 0);

    WriteAll();
    struct Case {
        std::filesystem::path file;
        long delta;
    };
    // Partial and whole entries too few or too many, and an empty .ecc file: each must be refused
    // with the file's name and a mention of bytes.
    const Case cases[] = {{Npc(), -1}, {Npc(), -24}, {Npc(), +1}, {Npc(), +24}, {Ecc(), -8}, {Ecc(), +32}, {Ecc(), -4032}};
    for (const Case& c : cases) {
        WriteAll();
        auto bytes = ReadBytes(c.file);
        bytes.resize(bytes.size() + c.delta);
        WriteBytes(c.file, bytes);
        auto fresh = TinyShell();
        const std::string error = LoadError(*fresh);
        EXPECT_NE(error.find(c.file.string()), std::string::npos) << error;
        EXPECT_NE(error.find("bytes"), std::string::npos) << error;
    }
    // Not a number in the statistics.
    for (const auto& file : {Npc(), Ecc()}) {
        WriteAll();
        auto bytes = ReadBytes(file);
        const double nan = NAN;
        // Byte 800 is the start of the 101st double in either file.
        std::memcpy(&bytes[8 * 100], &nan, 8);
        WriteBytes(file, bytes);
        auto fresh = TinyShell();
        const std::string error = LoadError(*fresh);
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    }
}

TEST_F(EvaluationFiles, FailedLoadKeepsWhatWasThere)
{
    WriteAll();
    auto e = TinyShell();
    e->Load();
    const auto weights = e->Patterns[0]->Weights;
    const auto discTerm = e->DiscTerm;
    const double sigma = e->Npc(30, 9, 4).Sigma;

    // New weights on disk, but the statistics file is broken: nothing of the
    // new load may stay.
    FillSyntheticWeights(*Source, 99);
    Tail = SyntheticDiscTerm(30, 99);
    WriteCoefficientFile(Coe(), *Source, Tail);
    auto bytes = ReadBytes(Ecc());
    // Truncating the .ecc by one byte makes this load fail after the new .coe could have been
    // read.
    bytes.pop_back();
    WriteBytes(Ecc(), bytes);
    EXPECT_THROW(e->Load(), std::runtime_error);
    EXPECT_EQ(e->Patterns[0]->Weights, weights);
    EXPECT_EQ(e->DiscTerm, discTerm);
    EXPECT_EQ(e->Npc(30, 9, 4).Sigma, sigma);
}

TEST_F(EvaluationFiles, NpcGapFillWorkedExample)
{
    WriteCoefficientFile(Coe(), *Source, Tail);
    auto stats = std::make_unique<TStats>();
    std::memset(&stats->Npc, 0, sizeof stats->Npc);
    // The table is indexed by disc count − 1, while e->Npc takes the disc count itself.
    auto at = [&](int discs, int deep, int shallow) -> TNpcEntry& { return stats->Npc[discs - 1][deep][shallow]; };
    at(30, 8, 2) = {1.1, 0.2, 3.0};
    at(30, 8, 0) = {0.9, -0.3, 2.0};
    at(30, 12, 3) = {0.7, 0.1, 4.0}; // not a gap: stays
    at(31, 8, 0) = {1.2, 0.4, 1.0};
    WriteNpcFile(Npc(), stats->Npc);

    auto e = TinyShell(); // NpcFillDepth 8
    e->Load();
    auto same = [](const TNpcEntry& a, double slope, double intercept, double sigma) {
        return a.Slope == slope && a.Intercept == intercept && a.Sigma == sigma;
    };
    // A gap at (deep, shallow) with k = deep − shallow takes the entry at (8, 8 − k) of the same
    // disc count. When 8 − k is negative it uses (8, 0) and adds (k − 8) / 1.2 to sigma: for (20,
    // 2), k = 18, so sigma is 2.0 + 10 / 1.2.
    EXPECT_TRUE(same(e->Npc(30, 10, 4), 1.1, 0.2, 3.0));            // k = 6 -> (8, 2)
    EXPECT_TRUE(same(e->Npc(30, 6, 0), 1.1, 0.2, 3.0));             // k = 6, before the reference row
    EXPECT_TRUE(same(e->Npc(30, 20, 2), 0.9, -0.3, 2.0 + 10 / 1.2)); // k = 18 -> (8, 0) widened
    EXPECT_TRUE(same(e->Npc(30, 9, 0), 0.9, -0.3, 2.0 + 1 / 1.2));
    EXPECT_TRUE(same(e->Npc(30, 12, 3), 0.7, 0.1, 4.0));
    EXPECT_TRUE(same(e->Npc(30, 4, 6), 0, 0, 0));  // deep below shallow: never filled
    EXPECT_TRUE(same(e->Npc(30, 5, 5), 0, 0, 0));
    // A gap is filled only from a non-zero entry: (8, 5) refers to itself and (5, 2) to that gap,
    // and both stay zero.
    EXPECT_TRUE(same(e->Npc(30, 8, 5), 0, 0, 0));  // its own reference: stays a gap
    EXPECT_TRUE(same(e->Npc(30, 5, 2), 0, 0, 0));  // refers to that gap
    EXPECT_TRUE(same(e->Npc(31, 25, 0), 1.2, 0.4, 1.0 + 17 / 1.2)); // per disc count
    // A disc count without statistics gets only the widening.
    EXPECT_TRUE(same(e->Npc(29, 25, 0), 0, 0, 17 / 1.2));

    // Deep indexes run 0 to 25, so fill depth 26 makes Load throw.
    e->NpcFillDepth = 26; // outside the table
    EXPECT_THROW(e->Load(), std::runtime_error);
}

TEST_F(EvaluationFiles, GaugeFollowsTheLoadAndThePumpRunsOnlyWithIt)
{
    WriteAll();
    TRecordingGauge gauge;
    std::vector<std::pair<std::string, bool>> seen;
    int pumps = 0;
    // Each pump call records the gauge's text and visibility at that moment.
    SetMessagePump([&] {
        ++pumps;
        seen.emplace_back(gauge.Text, gauge.Visible);
    });

    // Without a gauge neither loading nor conversion calls the pump.
    auto quiet = TinyShell();
    quiet->Load();
    quiet->ConvertAll();
    EXPECT_EQ(pumps, 0);

    auto e = std::make_shared<TEvaluation>("Tiny", &gauge);
    e->AddPattern(MakePattern(8, 3, "a1 b1 c1 d1"));
    e->AddPattern(MakePattern(8, 3, "a1 b2 c3 d4 e5 f6 g7 h8"));
    e->Load();
    EXPECT_EQ(gauge.Min, 0);
    EXPECT_EQ(gauge.Max, 6);
    // Seven values from 0 to 6, with six pump calls during the load.
    EXPECT_EQ(gauge.Values, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(pumps, 6);
    for (const auto& [text, visible] : seen) {
        EXPECT_EQ(text, "Loading. Please wait...");
        EXPECT_TRUE(visible);
    }
    EXPECT_EQ(gauge.Text, "");
    EXPECT_FALSE(gauge.Visible);
    EXPECT_FALSE(gauge.Enabled);
    e->ConvertAll();
    EXPECT_EQ(pumps, 8); // once per pattern
    // Loading with a gauge gives the same converted tables as loading without one.
    EXPECT_EQ(quiet->Patterns[1]->IntTables[2], e->Patterns[1]->IntTables[2]);

    // A failed load hides the gauge again.
    std::filesystem::remove(Coe());
    auto failing = std::make_shared<TEvaluation>("Tiny", &gauge);
    failing->AddPattern(MakePattern(8, 3, "a1 b1 c1 d1"));
    EXPECT_THROW(failing->Load(), std::runtime_error);
    EXPECT_FALSE(gauge.Visible);
    EXPECT_FALSE(gauge.Enabled);
    EXPECT_EQ(gauge.Text, "");
    // The pump captures this test's locals by reference, so it is removed before they go away.
    SetMessagePump(nullptr);
}

TEST_F(EvaluationFiles, WriterRefusesWhatTheFormatCannotHold)
{
    const std::vector<float> tooLong(148, 0.0f);
    // 148 tail values are refused, as is an evaluation whose float weights conversion has freed.
    EXPECT_THROW(WriteCoefficientFile(Coe(), *Source, tooLong), std::runtime_error);
    auto converted = TinyShell();
    converted->ConvertAll();
    EXPECT_THROW(WriteCoefficientFile(Coe(), *converted, Tail), std::runtime_error);
    EXPECT_THROW(WriteNpcFile(Dir.Path / "missing" / "x.npc", Stats->Npc), std::runtime_error);
}

// The writers make each file anew: a link at its name is replaced, not
// followed, a pipe there is not waited on, and whatever someone put at the
// temporary name beside it is refused and left alone.
TEST_F(EvaluationFiles, WritersFollowNoLinkAndWaitOnNoPipe)
{
    namespace fs = std::filesystem;
    const fs::path outside = Dir.Path / "outside";
    const fs::path victim = outside / "victim";
    const struct {
        const char* name;
        bool atTemp; // else at the file's own name
        bool pipe;   // else a link to a file outside
    } cases[] = {
        {"a link at the name", false, false},
        {"a pipe at the name", false, true},
        {"a link at the temporary name", true, false},
        {"a pipe at the temporary name", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(outside);
        fs::remove_all("Tiny");
        fs::create_directories(outside);
        fs::create_directory("Tiny");
        std::ofstream(victim) << "keep";
        // The writer's temporary file sits beside the target, named with ".tmp" added.
        const fs::path at = c.atTemp ? fs::path(Ecc().string() + ".tmp") : Ecc();
        if (c.pipe) ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
        else fs::create_symlink(victim, at);
        const auto before = Contents(outside);
        std::string error;
        EXPECT_TRUE(EndsWithinASecond(
            [&] {
                try {
                    WriteEccFile(Ecc(), Stats->Ecc);
                } catch (const std::runtime_error& e) {
                    error = e.what();
                }
            },
            {at}))
            << "the writer waited";
        // The link's target and everything beside it stay unchanged in every case.
        EXPECT_EQ(Contents(outside), before);
        if (c.atTemp) {
            // An occupied temporary name aborts the write: nothing appears at the file's name and
            // the entry found there is left alone.
            EXPECT_NE(error.find("cannot create " + at.string() + ": there is"), std::string::npos) << error;
            EXPECT_FALSE(fs::exists(fs::symlink_status(Ecc())));
            EXPECT_TRUE(fs::exists(fs::symlink_status(at))) << "what stood there was removed";
        } else {
            // At the name itself a link or pipe is simply replaced by a regular file of the full
            // .ecc size.
            EXPECT_EQ(error, "");
            ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(Ecc())));
            EXPECT_EQ(fs::file_size(Ecc()), EccFileBytes);
        }
    }
}

// --- ProbCut statistics -------------------------------------------------------------

TEST(ProbCutStats, MidgameTableWhereItServesElseModel)
{
    auto e = EvaluationShell<TMorvikEvaluation>(); // NpcMaxDepth 24, model A
    const auto& c = ProbCutModelA;
    // Model A is linear in empties, deep and shallow, and its sigma is scaled by 1.4.
    auto model = [&](int empties, int deep, int shallow) {
        return TProbCutStats{c[0] + c[3] * empties + c[6] * deep + c[9] * shallow,
                             c[1] + c[4] * empties + c[7] * deep + c[10] * shallow,
                             (c[2] + c[5] * empties + c[8] * deep + c[11] * shallow) * 1.4};
    };
    e->Npc(30, 6, 2) = {1.05, 0.5, 2.0};
    e->Npc(30, 7, 3) = {0.0, 0.5, 2.0};  // zero slope: model
    e->Npc(30, 8, 4) = {3.5, 0.5, 2.0};  // slope beyond 3: model
    e->Npc(30, 9, 5) = {1.0, 1e-13, 2.0}; // intercept counts as zero: model
    e->Npc(30, 10, 4) = {1.0, 0.5, -1.0}; // negative sigma: no cut

    TProbCutStats s;
    // 30 discs and 34 empties; (6, 2) has a slope within range and a positive sigma, so the table
    // row is used as it stands.
    ASSERT_TRUE(e->MidgameProbCutStats(30, 34, 6, 2, s));
    EXPECT_EQ(s.Slope, 1.05);
    EXPECT_EQ(s.Sigma, 2.0);
    // Depths 25 and 40 lie beyond the table, so the model serves them like the rejected rows.
    for (auto [deep, shallow] : {std::pair{7, 3}, {8, 4}, {9, 5}, {25, 6}, {40, 10}}) {
        ASSERT_TRUE(e->MidgameProbCutStats(30, 34, deep, shallow, s)) << deep;
        const auto m = model(34, deep, shallow);
        EXPECT_EQ(s.Slope, m.Slope);
        EXPECT_EQ(s.Intercept, m.Intercept);
        EXPECT_EQ(s.Sigma, m.Sigma);
    }
    EXPECT_FALSE(e->MidgameProbCutStats(30, 34, 10, 4, s));
    e->NpcMaxDepth = 5; // the entry at depth 6 no longer serves
    ASSERT_TRUE(e->MidgameProbCutStats(30, 34, 6, 2, s));
    EXPECT_EQ(s.Slope, model(34, 6, 2).Slope);
}

TEST(ProbCutStats, NoCutWhereTheModelSigmaIsNotPositive)
{
    // Model A on 10x10 (no table at all) at many empties: sigma below zero.
    auto e = EvaluationShell<T10x10Evaluation>();
    TProbCutStats s;
    EXPECT_FALSE(e->MidgameProbCutStats(6, 94, 4, 2, s));
    EXPECT_LT(s.Sigma, 0.0);
    EXPECT_TRUE(e->MidgameProbCutStats(60, 40, 4, 2, s));
    EXPECT_GT(s.Sigma, 0.0);
    // A model whose slope comes out zero.
    e->MidgameModel = {};
    e->MidgameModel[2] = 1.0;
    EXPECT_FALSE(e->MidgameProbCutStats(60, 40, 4, 2, s));
}

TEST(ProbCutStats, EndgameRowsThenModel)
{
    auto e = EvaluationShell<TTalsenEvaluation>(); // model D
    TProbCutStats s;
    // No .ecc: the rows are zero and give no cut (no division by zero).
    for (int empties = 5; empties <= 18; ++empties) EXPECT_FALSE(e->EndgameProbCutStats(empties, 6, s));
    e->Ecc(16, 6) = {0.98, 0.2, 3.5, 123.0};
    ASSERT_TRUE(e->EndgameProbCutStats(16, 6, s));
    EXPECT_EQ(s.Slope, 0.98);
    EXPECT_EQ(s.Intercept, 0.2);
    EXPECT_EQ(s.Sigma, 3.5);
    // 4 empties lie below the rows for 5 to 18, and shallow 9 lies past the nine columns 0 to 8.
    EXPECT_FALSE(e->EndgameProbCutStats(4, 2, s));
    EXPECT_FALSE(e->EndgameProbCutStats(16, 9, s));
    const auto& c = ProbCutModelD;
    ASSERT_TRUE(e->EndgameProbCutStats(19, 7, s));
    // Past the rows, model D is used with the depth equal to the empties, so 19 enters both terms;
    // unlike the midgame there is no 1.4 scale on sigma.
    EXPECT_EQ(s.Slope, c[0] + c[3] * 19 + c[6] * 19 + c[9] * 7);
    EXPECT_EQ(s.Intercept, c[1] + c[4] * 19 + c[7] * 19 + c[10] * 7);
    EXPECT_EQ(s.Sigma, c[2] + c[5] * 19 + c[8] * 19 + c[11] * 7);
}

TEST_F(EvaluationFiles, FuzzedFilesLoadOrFailCleanly)
{
    WriteAll();
    const std::filesystem::path files[3] = {Coe(), Npc(), Ecc()};
    std::vector<char> good[3];
    for (int i = 0; i < 3; ++i) good[i] = ReadBytes(files[i]);
    std::mt19937 rng(2024);
    int loaded = 0, refused = 0;
    std::shared_ptr<TEvaluation> probe;
    // The large .npc file is only present in the rounds that damage it.
    std::filesystem::remove(files[1]);
    // Restoring .npc means removing it again, since it exists only in rounds that damage it.
    auto restore = [&](int which) {
        if (which == 1) std::filesystem::remove(files[1]);
        else WriteBytes(files[which], good[which]);
    };
    for (int round = 0; round < 100; ++round) {
        const int which = static_cast<int>(rng() % 3);
        auto bytes = good[which];
        switch (rng() % 4) {
        // Truncates to any length from 0 to the full size.
        case 0: bytes.resize(rng() % (bytes.size() + 1)); break;
        case 1: bytes.resize(bytes.size() + 1 + rng() % 64, static_cast<char>(rng())); break;
        default: // overwrite a few bytes, often in the high bytes of numbers
            for (int k = 1 + static_cast<int>(rng() % 8); k > 0; --k) bytes[rng() % bytes.size()] = static_cast<char>(rng());
        }
        WriteBytes(files[which], bytes);
        // A refused load leaves the evaluation as it was, so one serves until a load succeeds.
        if (!probe) probe = TinyShell();
        try {
            probe->Load();
        } catch (const std::runtime_error&) {
            ++refused;
            restore(which);
            continue;
        }
        restore(which);
        ++loaded;
        // What loads must convert and evaluate.
        auto e = std::move(probe);
        e->ConvertAll();
        TGenericPatternEngine engine(8, e, 4);
        engine.NewGamePosition();
        EXPECT_EQ(engine.Evaluate(), DirectEvaluate(*e, engine.Board, Black, 4, 64));
    }
    // The seeded run must produce both outcomes, so neither branch goes untested.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}
