/*
 * Tests the WTHOR game reader and the expert training built on it. Game files are made with
 * WthorFileBytes in a scratch folder, read back with ReadWthorGames or ReadWthorFolder, and
 * replayed step by step against the engine's own move code. A bad file must be refused with a
 * message that names both the file and the record. ExpertGameSamples is checked for where exact
 * values go and how they are carried back. The fitting, evaluation-file and sample-search tests
 * reuse the same full game as their data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Engines.h"
#include "EvalFiles.h"
#include "Expert.h"
#include "Features.h"
#include "Samples.h"
#include "SelfPlay.h"
#include "Wthor.h"

using namespace kelvaris;
using namespace kelvaris::trainer;
namespace fs = std::filesystem;

namespace {

// A finished tournament game (black 31 discs, theoretical 37 at 24 empties).
const std::vector<int> FullGame = {56, 64, 53, 46, 35, 63, 34, 66, 65, 52, 43, 36, 74, 73, 62, 85, 61, 75, 83, 41,
                                   42, 25, 84, 82, 16, 24, 57, 33, 32, 23, 15, 47, 26, 48, 37, 38, 31, 21, 76, 14,
                                   13, 22, 12, 86, 67, 58, 78, 72, 81, 71, 87, 27, 18, 17, 28, 11, 68, 77, 51};
// White passes on the way and is wiped out after 33 moves: black's 37
// discs and the 27 empty squares make the recorded 64.
const std::vector<int> WipeOut = {56, 66, 65, 46, 57, 67, 75, 76, 68, 85, 86, 48, 84, 64, 74, 83, 82,
                                  78, 58, 77, 38, 28, 35, 24, 87, 36, 88, 18, 47, 37, 73, 34, 14};

// Only Moves, BlackDiscs and Theoretical are set, so every other field keeps TWthorGame's
// defaults.
TWthorGame Game(const std::vector<int>& moves, int blackDiscs, int theoretical = 32)
{
    TWthorGame g;
    g.Moves = moves;
    g.BlackDiscs = blackDiscs;
    g.Theoretical = theoretical;
    return g;
}

std::vector<TWthorGame> GoodGames()
{
    // The third game is the first 20 moves of the full game with a count of 0. The reader marks it
    // incomplete and does not check its count.
    const std::vector<int> opening(FullGame.begin(), FullGame.begin() + 20);
    return {Game(FullGame, 31, 37), Game(WipeOut, 64), Game(opening, 0)};
}

// Each instance makes its own unique temporary folder and deletes it with everything inside when
// it goes out of scope, so tests never share files.
class TScratch {
public:
    TScratch()
    {
        std::string pattern = (fs::temp_directory_path() / "kelvaris-wthor-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the buffer in place, so pattern holds the real folder
        // name afterwards.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        Path = pattern;
    }
    ~TScratch()
    {
        std::error_code ec;
        // Uses the error_code overload so that a failed removal cannot throw from the destructor.
        fs::remove_all(Path, ec);
    }
    fs::path Write(const std::string& name, const std::string& bytes) const
    {
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before the path is returned and read. A second Write with the same name replaces the
        // file.
        std::ofstream(Path / name, std::ios::binary) << bytes;
        return Path / name;
    }
    fs::path Path;
};

// Returns the TWthorError message, or an empty string if the file reads without error. Exceptions
// of any other type pass through.
std::string ErrorOf(const fs::path& file)
{
    try {
        ReadWthorGames(file);
    } catch (const TWthorError& e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST(Wthor, ReadsAndReplaysAGoodFile)
{
    TScratch dir;
    const fs::path file = dir.Write("WTH_2025.wtb", WthorFileBytes(2025, GoodGames()));
    const TWthorFile f = ReadWthorGames(file);
    EXPECT_EQ(f.Year, 2025);
    EXPECT_EQ(f.TheoreticalDepth, 24);
    ASSERT_EQ(f.Games.size(), 3u);
    EXPECT_TRUE(f.Games[0].Complete);
    EXPECT_TRUE(f.Games[1].Complete);
    EXPECT_FALSE(f.Games[2].Complete); // stops early: its count is not checked
    EXPECT_EQ(f.Games[0].Moves, FullGame);
    EXPECT_EQ(f.Games[1].Index, 1);

    int black = 0, white = 0;
    // The wipe-out ends with 37 black discs and no white ones, so white's count must come back as
    // 0.
    const auto wipe = ReplayWthorGame(f.Games[1], &black, &white);
    EXPECT_EQ(black, 37);
    EXPECT_EQ(white, 0);
    ASSERT_EQ(wipe.size(), WipeOut.size());
    int passes = 0;
    // A pass shows up in a replay as two consecutive positions with the same side to move, so this
    // counts such pairs.
    for (std::size_t i = 1; i < wipe.size(); ++i) passes += wipe[i].Side == wipe[i - 1].Side;
    EXPECT_GT(passes, 0);

    // Every replayed step agrees with the engine's own move code.
    const TEvalKind& kind = EvalKindByName("Morvik");
    auto shell = MakeShell(kind);
    const TFeatureSet features(*shell, kind.BoardKind);
    auto engine = MakeEngine(kind, features.MakeEvaluation(kind, DiscSquareParams(features)), 10);
    for (const auto& game : f.Games) {
        const auto positions = ReplayWthorGame(game);
        for (std::size_t i = 0; i + 1 < positions.size(); ++i) {
            // Each recorded position is loaded into the engine on its own, so an error at one step
            // cannot spread to the next comparison.
            SetPacked(*engine, positions[i].Board, kind.BoardKind);
            ASSERT_TRUE(engine->PlaySquare(positions[i].Move));
            // When the replay keeps the same side to move, the opponent had no move, so the engine
            // must play the pass explicitly before the boards can match.
            if (positions[i + 1].Side == positions[i].Side) {
                ASSERT_TRUE(engine->PlaySquare(PassMove));
            }
            EXPECT_EQ(Pack(engine->Board, engine->SideToMove, 8), positions[i + 1].Board) << "move " << i + 1;
        }
    }

    // The folder reader takes the years asked for and checks the name lists.
    std::string names(16, '\0');
    // Two names follow a 16-byte header. Each name is padded with zeros to 20 bytes ("Somebody"
    // plus 12, "Another" plus 13), which matches the record length passed to ReadWthorNames below.
    // The header byte at offset 8 is set to 2, the number of records.
    names[8] = 2;
    names += std::string("Somebody") + std::string(12, '\0') + std::string("Another") + std::string(13, '\0');
    dir.Write("WTHOR.JOU", names);
    dir.Write("WTH_2024.wtb", WthorFileBytes(2024, {Game(WipeOut, 64)}));
    // The folder now holds WTH_2024 with one game and WTH_2025 with three games. Asking for 2024
    // alone gives 1 game, and the open range gives 1 + 3 = 4.
    EXPECT_EQ(ReadWthorFolder(dir.Path, 2024, 2024).size(), 1u);
    EXPECT_EQ(ReadWthorFolder(dir.Path, 0, 9999).size(), 4u);
    EXPECT_EQ(ReadWthorNames(dir.Path / "WTHOR.JOU", 20), (std::vector<std::string>{"Somebody", "Another"}));
    // With one byte cut from the last name, the list no longer fits its header, so the whole
    // folder read must fail.
    dir.Write("WTHOR.JOU", names.substr(0, names.size() - 1));
    EXPECT_THROW(ReadWthorFolder(dir.Path, 0, 9999), TWthorError);
}

TEST(Wthor, RefusesABadFileNamingFileAndRecord)
{
    TScratch dir;
    const std::string good = WthorFileBytes(2025, GoodGames());
    struct TCase {
        const char* What;
        std::string Bytes;
        std::string Expected; // part of the message
    };
    // Swaps one of the three good games for g, keeping the rest of the file valid, so each case
    // fails on exactly one record.
    auto withGame = [&](int index, const TWthorGame& g) {
        auto games = GoodGames();
        games[index] = g;
        return WthorFileBytes(2025, games);
    };
    std::vector<int> illegal = FullGame;
    // Game and move numbers in the messages count from 1. Index 3 is reported as "move 4", and
    // replacing game index 1 is reported as "game 2".
    illegal[3] = 11; // a1 on move 4
    std::vector<int> badCode = FullGame;
    badCode[5] = 19;
    std::vector<int> gap = WipeOut;
    // WipeOut has 33 moves, so the 0 sits at index 33 and the 55 at index 34. It is reported as
    // "move 35".
    gap.push_back(0);
    gap.push_back(55); // a move after the end marker
    std::vector<int> afterEnd = WipeOut;
    // Index 33 is the first move after the 33 real ones, so it is reported as "move 34".
    afterEnd.push_back(11); // the board is decided: nobody may move
    std::string size10 = good;
    // Byte 12 of the file is overwritten to give the header board size of 10 that the case
    // expects.
    size10[12] = 10;
    std::string moreGames = good;
    // Byte 4 is overwritten so the header claims 4 games while the file holds data for only 3.
    moreGames[4] = 4;
    const std::vector<TCase> cases = {
        {"truncated", good.substr(0, good.size() - 7), "games need"},
        {"no header", good.substr(0, 9), "no header"},
        {"a game count too large", moreGames, "4 games need"},
        {"a 10x10 board", size10, "board size 10"},
        {"an illegal move", withGame(1, Game(illegal, 31)), "game 2: move 4 (11) is not legal"},
        {"a move code off the board", withGame(0, Game(badCode, 31)), "game 1: move 6 has the code 19"},
        {"a move after the end marker", withGame(2, Game(gap, 64)), "game 3: move 35 after the end of the moves"},
        {"a move after the game ended", withGame(1, Game(afterEnd, 64)), "game 2: move 34 comes after the end"},
        {"a wrong disc count", withGame(0, Game(FullGame, 33)), "game 1: recorded 33 black discs, the replay ends with 31"},
        {"a wipe-out without the empties", withGame(1, Game(WipeOut, 37)), "game 2: recorded 37 black discs"},
    };
    for (const TCase& c : cases) {
        const fs::path file = dir.Write("WTH_2025.wtb", c.Bytes);
        const std::string error = ErrorOf(file);
        // Each message must contain the full path of the file, not only its name, as well as the
        // expected fragment.
        EXPECT_NE(error.find(file.string()), std::string::npos) << c.What << ": " << error;
        EXPECT_NE(error.find(c.Expected), std::string::npos) << c.What << ": " << error;
    }
    // A file whose header names another year than its name.
    dir.Write("WTH_2025.wtb", WthorFileBytes(2023, GoodGames()));
    EXPECT_THROW(ReadWthorFolder(dir.Path, 0, 9999), TWthorError);
}

TEST(Wthor, ExpertSamplesCarryExactValuesBack)
{
    const TWthorGame game = Game(FullGame, 31, 37);
    const auto positions = ReplayWthorGame(game);
    int solves = 0;
    // A stand-in solver: the disc difference of the side to move.
    auto solve = [&](const TPackedBoard& b) {
        ++solves;
        // Counts only the first 64-bit word of each side, which covers every square of an 8x8
        // board.
        return __builtin_popcountll(b.Own[0]) - __builtin_popcountll(b.Opp[0]);
    };
    // The arguments are game id 7, exact solves at 10 or fewer empties, and the theoretical result
    // applied at 24 empties, as the checks below show.
    const auto samples = ExpertGameSamples(game, 7, 10, 24, solve);
    ASSERT_EQ(samples.size(), positions.size());
    int at24 = -1;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const TSample& s = samples[i];
        EXPECT_EQ(s.Game, 7u);
        EXPECT_EQ(s.Board, positions[i].Board);
        if (positions[i].Empties == 24) at24 = static_cast<int>(i);
        if (positions[i].Empties <= 10) {
            EXPECT_EQ(s.Source, TLabelSource::Exact);
            EXPECT_EQ(s.Label, solve(s.Board));
        }
    }
    ASSERT_GE(at24, 0);
    // Black's theoretical 37 discs: +10 for black.
    EXPECT_EQ(samples[at24].Source, TLabelSource::Exact);
    EXPECT_EQ(samples[at24].Label, 10 * positions[at24].Side);
    EXPECT_EQ(samples[0].Source, TLabelSource::Search);
    // The value at 24 empties is from the side to move there. Multiplying by both sides turns it
    // into the view of the side to move at the start.
    EXPECT_EQ(samples[0].Label, 10 * positions[0].Side * positions[at24].Side);
    // Between 24 and 10 empties the first solve is carried back.
    std::size_t firstSolved = 0;
    while (positions[firstSolved].Empties > 10) ++firstSolved;
    // The position just before the first solve takes that solve's value, negated when the side to
    // move differs between the two positions.
    const TSample& before = samples[firstSolved - 1];
    EXPECT_EQ(before.Source, TLabelSource::Search);
    EXPECT_EQ(before.Label, before.Side == samples[firstSolved].Side ? samples[firstSolved].Label
                                                                      : -samples[firstSolved].Label);

    // Without solves the game ends at the theoretical position.
    solves = 0;
    // A solve limit of -1 turns solving off. The samples then stop at the 24-empty position, so
    // there are at24 + 1 of them.
    const auto unsolved = ExpertGameSamples(game, 7, -1, 24, solve);
    EXPECT_EQ(solves, 0);
    EXPECT_EQ(unsolved.size(), static_cast<std::size_t>(at24 + 1));
}

TEST(ExpertTraining, StartFromFilesAndRidgeTowardTheStart)
{
    const TEvalKind& kind = EvalKindByName("Morvik");
    auto shell = MakeShell(kind);
    const TFeatureSet f(*shell, kind.BoardKind);
    // Stage-constant weights in whole quanta: written and read back unchanged.
    std::vector<float> start(f.ParamCount, 0.0f);
    for (int64_t j = 0; j < f.DiscOffset; ++j)
        start[j] = static_cast<float>(static_cast<int>((j % f.ParamsPerStage) % 7) - 3) * 0.25f;
    // Disc terms from 4 discs upward get 0, 0.125 or 0.25, following d % 3.
    for (int d = 4; d <= f.SquareCount; ++d) start[f.DiscOffset + d] = 0.125f * (d % 3);
    TScratch dir;
    WriteEvaluationFiles(dir.Path, kind, f, start, nullptr, nullptr);
    const auto loaded = LoadParamsFromFolder(kind, f, dir.Path);
    ASSERT_EQ(loaded.size(), start.size());
    for (int64_t j = 0; j < f.ParamCount; ++j)
        if (j < f.DiscOffset || j >= f.DiscOffset + 4) { // the files hold no disc term below 4 discs
            ASSERT_NEAR(loaded[j], start[j], 1e-6) << j;
        }

    // A few positions; the configurations of a board full of the side to
    // move's discs never occur in them.
    auto samples = ExpertGameSamples(Game(FullGame, 31, 37), 0, -1, 24, {});
    TPackedBoard full;
    full.Own[0] = ~0ull;
    std::vector<uint32_t> ids(f.FeatureCount());
    // ids now holds the feature indexes for an all-own board. The samples never touch these, so
    // only the ridge term moves them.
    f.Extract(full, ids.data());
    TFitOptions o;
    o.Threads = 2;
    o.MaxIterations = 20;
    // Without RidgeTowardStart, unseen weights drift away from start; at least one must move by
    // more than 0.1. With the option on, all must stay within 0.05.
    const auto toZero = FitWeights(f, samples, o, start);
    o.RidgeTowardStart = true;
    const auto toStart = FitWeights(f, samples, o, start);
    int moved = 0;
    for (std::size_t k = 0; k + 1 < ids.size(); ++k) {
        EXPECT_NEAR(toStart[ids[k]], start[ids[k]], 0.05);
        moved += std::fabs(toZero[ids[k]] - start[ids[k]]) > 0.1;
    }
    EXPECT_GT(moved, 0);
}

TEST(ExpertTraining, SearchValuesReplaceCarriedValuesOnly)
{
    const TEvalKind& kind = EvalKindByName("Morvik");
    auto shell = MakeShell(kind);
    const TFeatureSet f(*shell, kind.BoardKind);
    const auto evaluation = f.MakeEvaluation(kind, DiscSquareParams(f));
    const auto samples = ExpertGameSamples(Game(FullGame, 31, 37), 3, -1, 24, {});
    TScratch dir;
    fs::create_directories(dir.Path / "in");
    SaveSamples(dir.Path / "in" / "chunk-0000.bin", samples);
    SearchExpertSamples(dir.Path / "in", dir.Path / "out", 2, 2, evaluation, [](const std::string&) {});
    auto searched = LoadExpertSamples(dir.Path / "out");
    ASSERT_EQ(searched.size(), samples.size());
    auto engine = MakeEngine(kind, evaluation, 10);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(searched[i].Board, samples[i].Board);
        // Exact samples keep their value. Every other sample must hold exactly the value a depth-2
        // SearchValue gives on the same board.
        if (samples[i].Source == TLabelSource::Exact) {
            EXPECT_EQ(searched[i].Value, samples[i].Value);
            continue;
        }
        SetPacked(*engine, samples[i].Board, kind.BoardKind);
        int best = 0;
        EXPECT_EQ(searched[i].Value, static_cast<float>(SearchValue(*engine, 2, best))) << i;
    }
    // Labels blend the searches toward the exact value at the end.
    LabelGames(searched, 1.0);
    const TSample& last = searched.back();
    // With a blend factor of 1.0, every label becomes the final exact value, negated for positions
    // where the other side is to move.
    for (const TSample& s : searched) EXPECT_EQ(s.Label, s.Side == last.Side ? last.Value : -last.Value);
}
