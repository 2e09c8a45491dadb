// kelvaris-trainer: trains the evaluations and writes their files.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "EvalFiles.h"
#include "Engines.h"
#include "Expert.h"
#include "SelfPlay.h"
#include "Trainer.h"
#include "Wthor.h"

using namespace kelvaris::trainer;
namespace fs = std::filesystem;

namespace {

// Printed to standard error when there are no arguments or when no command below accepts the given
// argument count; main then returns 2 in both cases.
const char* Usage =
    "usage:\n"
    "  kelvaris-trainer train NAME [options]   train one evaluation (Morvik, Talsen, Bot10x10, Bot8x8Oct)\n"
    "      --work DIR       checkpoints (default train-work); a run resumes after its last checkpoint\n"
    "      --out DIR        receives NAME/NAME.coe, .npc, .ecc (default train-out)\n"
    "      --heldout FILE   8x8 test positions to report the error on\n"
    "      --seed N --threads N --rounds N --games N --depth N --exact N\n"
    "      --random-plies MIN:MAX --epsilon X   self-play of the rounds still to come\n"
    "      --opponent X     share of games with one side played by the hand-made evaluation\n"
    "      --opponent-depths D,D..  search depths of both sides' moves in those games, one drawn per game\n"
    "      --wipe-outs 1    the final board of a game with a side wiped out trains too, from the loser's side\n"
    "      --wipe-out-weight X  its weight in the fit (1)\n"
    "      --npc-positions N --ecc-positions N   positions of the ProbCut statistics (per disc count, per empties)\n"
    "      --expert DIR     expert-game samples (made by the expert command) that join every fit\n"
    "      --expert-weight X  weight of their carried-back labels (exact ones weigh 1)\n"
    "      --start DIR      an evaluation folder (DIR/NAME/NAME.coe): the first round plays and starts from it\n"
    "      --lambda X       share of the next position's label in a search label\n"
    "      --ridge-to-start 1   the ridge pulls toward the weights a fit starts from, not toward zero\n"
    "      --anchor 1       ridge and coupling of every fit act on the difference from the --start weights\n"
    "      --ridge X --coupling X --iterations N --tolerance X --spill N --keep N (rounds whose search labels train)\n"
    "  kelvaris-trainer refit NAME --round N [options]  fit round N of a work folder again and report\n"
    "      --write DIR      ... and write the weights to DIR/NAME/NAME.coe (no statistics)\n"
    "  kelvaris-trainer handmade NAME DIR       the disc-square evaluation of NAME as files in DIR/NAME\n"
    "  kelvaris-trainer heldout FILE [COUNT [SEED [WEIGHTS [EPSILON [DEPTH]]]]]  8x8 test positions at 20-24\n"
    "      empties, solved; from games played with WEIGHTS (a Morvik params-N.bin of a work folder, else the\n"
    "      hand-made evaluation) at DEPTH (4), a random move at chance EPSILON (0.05) after the opening\n"
    "  kelvaris-trainer wthor DIR               read and replay every expert game file in DIR; counts\n"
    "  kelvaris-trainer expert GAMES OUT [options]   samples of expert games (WTH_YYYY.wtb in GAMES) into OUT\n"
    "      --from YEAR --to YEAR (0..2023) --games N (0: all) --exact N (20) --solved N (games solved;\n"
    "      the rest only take the recorded theoretical scores; all) --seed N --threads N\n"
    "      --order DIR      evaluation folder whose Morvik orders the solver (default: the current directory)\n"
    "  kelvaris-trainer expert-search IN OUT DEPTH  the samples of IN with a DEPTH search value for every\n"
    "      position not solved (Morvik files in the current directory search), into OUT\n"
    "  kelvaris-trainer expert-heldout GAMES FILE [options]  one solved position at 20-24 empties per game\n"
    "      --from YEAR --to YEAR (2024..2025) --games N (300) --seed N --threads N --order DIR\n"
    "  kelvaris-trainer verify-theoretical GAMES N [SEED]  solve the recorded theoretical positions of N games\n"
    "      drawn at random (Morvik files in the current directory order the solver) and compare\n"
    "  kelvaris-trainer check DIR                load every evaluation in DIR with the program's loaders; each must be there\n";

// Progress callback handed to the training, refit, held-out and expert writers; every line is
// prefixed with the seconds elapsed since the first logged line.
void Log(const std::string& text)
{
    // A static local is initialised only on the first call, so the clock starts at the first log
    // line, not at program start, and that first line reads 0.0.
    static const auto start = std::chrono::steady_clock::now();
    // duration<double> yields fractional seconds; for example 12.34 s prints as "[   12.3]" in the
    // width-7, one-decimal field.
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("[%7.1f] %s\n", s, text.c_str());
    // Flushing each line lets progress appear at once even when stdout is piped to a file.
    std::fflush(stdout);
}

// Shared by expert and expert-heldout: a[0] is the game folder, a[1] the output, and options
// follow from index 2 as key/value pairs.
int RunExpert(const std::vector<std::string>& a, bool heldOut)
{
    // Only the two positional arguments are checked here; main forwards any argument count to this
    // function.
    if (a.size() < 2) throw std::runtime_error("expert: which game folder and output?");
    TExpertOptions o;
    o.GameDir = a[0];
    // The held-out defaults (years 2024..2025, 300 games) are set before parsing, so --from, --to
    // and --games still override them.
    if (heldOut) {
        o.FromYear = 2024;
        o.ToYear = 2025;
        o.Games = 300;
    }
    fs::path order = ".";
    // A trailing key with no value throws. --exact and --solved match only when not held out; for
    // expert-heldout they fall through to the unknown-option error.
    for (std::size_t i = 2; i < a.size(); i += 2) {
        if (i + 1 >= a.size()) throw std::runtime_error("option " + a[i] + " needs a value");
        const std::string& k = a[i];
        const std::string& v = a[i + 1];
        // std::stoi and std::stoull throw on text that is not a number; main catches that and
        // exits with 1.
        if (k == "--from") o.FromYear = std::stoi(v);
        else if (k == "--to") o.ToYear = std::stoi(v);
        else if (k == "--games") o.Games = std::stoi(v);
        else if (k == "--exact" && !heldOut) o.ExactEmpties = std::stoi(v);
        else if (k == "--solved" && !heldOut) o.SolvedGames = std::stoi(v);
        else if (k == "--seed") o.Seed = std::stoull(v);
        else if (k == "--threads") o.Threads = std::stoi(v);
        else if (k == "--order") order = v;
        else throw std::runtime_error("unknown option " + k);
    }
    // The Morvik evaluation is loaded from the --order folder (the current directory by default)
    // before anything is written, then passed to either writer.
    auto evaluation = LoadEvaluationFolder(EvalKindByName("Morvik"), order);
    if (heldOut) WriteExpertHeldOut(a[1], o, o.Games, evaluation, Log);
    else WriteExpertSamples(a[1], o, evaluation, Log);
    return 0;
}

// Solves the position at the files' theoretical depth of some games and
// compares with the recorded theoretical score.
int VerifyTheoretical(const std::vector<std::string>& a)
{
    // Only the game folder and seed of the options are used; main guarantees a[0] and a[1] exist
    // through its size check.
    TExpertOptions o;
    o.GameDir = a[0];
    const int count = std::stoi(a[1]);
    o.Seed = a.size() > 2 ? std::stoull(a[2]) : 7;
    const auto evaluation = LoadEvaluationFolder(EvalKindByName("Morvik"), ".");
    // Years 0..9999 take every game file the folder holds.
    auto games = ReadWthorFolder(o.GameDir, 0, 9999);
    TRandom rng(o.Seed);
    int same = 0, tried = 0;
    // One engine is built and reused for every sampled game.
    auto engine = MakeEngine(EvalKindByName("Morvik"), evaluation, 22);
    for (int i = 0; i < count; ++i) {
        // Games are drawn with replacement, so the same game can be checked more than once.
        const TWthorGame& g = games[rng.Below(static_cast<uint32_t>(games.size()))];
        for (const auto& p : ReplayWthorGame(g)) {
            // Only the first replayed position with 24 empties is solved, then the loop breaks; a
            // game whose replay never shows 24 empties adds nothing to tried.
            if (p.Empties != 24) continue;
            SetPacked(*engine, p.Board, kelvaris::BoardType8x8);
            int best = 0;
            // The packed board is the side to move's view, so the solved value is too; multiplying
            // by Side (1 black, -1 white) gives black's view. best receives the move and is not
            // used here.
            const int score = SolveValue(*engine, best) * p.Side; // black's view
            // Disc count to disc difference: black b, white 64 - b, so 2b - 64; for example 40
            // recorded discs give +16.
            const int recorded = 2 * g.Theoretical - 64;
            ++tried;
            same += score == recorded;
            // Index counts from 0, so the game number is printed one-based.
            std::printf("%d game %d: solved %+d, recorded %+d (%d discs)\n", g.Year, g.Index + 1, score, recorded, g.Theoretical);
            break;
        }
    }
    std::printf("%d of %d agree\n", same, tried);
    return 0;
}

// Shared by train and refit: a[0] names the evaluation, DefaultConfig supplies its base settings,
// and options from index 1 override them in key/value pairs.
int RunTrain(const std::vector<std::string>& a, bool refit)
{
    if (a.empty()) throw std::runtime_error("train: which evaluation?");
    int refitRound = -1;
    TTrainConfig c = DefaultConfig(a[0]);
    c.WorkDir = "train-work";
    c.OutDir = "train-out";
    // Same pair parsing as RunExpert; --round and --write are accepted only for refit and are
    // unknown options for train.
    for (std::size_t i = 1; i < a.size(); i += 2) {
        if (i + 1 >= a.size()) throw std::runtime_error("option " + a[i] + " needs a value");
        const std::string& k = a[i];
        const std::string& v = a[i + 1];
        if (k == "--work") c.WorkDir = v;
        else if (k == "--out") c.OutDir = v;
        else if (k == "--heldout") c.HeldOut = v;
        else if (k == "--expert") c.Expert = v;
        else if (k == "--start") c.Start = v;
        else if (k == "--expert-weight") c.ExpertSearchWeight = std::stod(v);
        else if (k == "--seed") c.Seed = std::stoull(v);
        else if (k == "--threads") c.Threads = std::stoi(v);
        else if (k == "--rounds") c.Rounds = std::stoi(v);
        else if (k == "--games") c.GamesPerRound = std::stoi(v);
        else if (k == "--depth") c.SelfPlay.Depth = std::stoi(v);
        else if (k == "--exact") c.SelfPlay.ExactEmpties = std::stoi(v);
        else if (k == "--ridge") c.Fit.Ridge = std::stod(v);
        else if (k == "--ridge-to-start") c.Fit.RidgeTowardStart = std::stoi(v) != 0;
        else if (k == "--coupling") c.Fit.StageCoupling = std::stod(v);
        else if (k == "--iterations") c.Fit.MaxIterations = std::stoi(v);
        else if (k == "--tolerance") c.Fit.Tolerance = std::stod(v);
        else if (k == "--spill") c.Fit.SpillDiscs = std::stoi(v);
        else if (k == "--keep") c.KeepRounds = std::stoi(v);
        else if (k == "--epsilon") c.SelfPlay.Epsilon = std::stod(v);
        else if (k == "--opponent") c.SelfPlay.OpponentShare = std::stod(v);
        else if (k == "--opponent-depths") {
            // Clearing first makes the given list replace the defaults; a repeated option keeps
            // only its last list.
            c.SelfPlay.OpponentDepths.clear();
            // Splits on commas: "2,4,6" gives 2, 4, 6. When no comma remains, find returns npos
            // and min caps it at size, so the rest is taken and at passes the end. An empty field
            // such as "2,,4" makes stoi throw; a trailing comma ends the loop without another
            // entry.
            for (std::size_t at = 0; at < v.size();) {
                const std::size_t comma = std::min(v.find(',', at), v.size());
                const int d = std::stoi(v.substr(at, comma - at));
                // Zero and negative depths are rejected.
                if (d < 1) throw std::runtime_error("--opponent-depths wants depths of at least 1");
                c.SelfPlay.OpponentDepths.push_back(d);
                at = comma + 1;
            }
        }
        else if (k == "--anchor") c.AnchorToStart = std::stoi(v) != 0;
        else if (k == "--wipe-outs") c.SelfPlay.WipeOutBoards = std::stoi(v) != 0;
        else if (k == "--wipe-out-weight") c.WipeOutWeight = std::stod(v);
        else if (k == "--npc-positions") c.ProbCut.NpcPositionsPerDiscs = std::stoi(v);
        else if (k == "--ecc-positions") c.ProbCut.EccPositions = std::stoi(v);
        else if (k == "--lambda") c.Lambda = std::stod(v);
        else if (k == "--random-plies") {
            // Split at the first colon: "3:8" gives MIN 3 and MAX 8; no ordering between them is
            // checked here.
            const auto colon = v.find(':');
            if (colon == std::string::npos) throw std::runtime_error("--random-plies wants MIN:MAX");
            c.SelfPlay.RandomPliesMin = std::stoi(v.substr(0, colon));
            c.SelfPlay.RandomPliesMax = std::stoi(v.substr(colon + 1));
        }
        else if (k == "--round" && refit) refitRound = std::stoi(v);
        else if (k == "--write" && refit) c.RefitOut = v;
        else throw std::runtime_error("unknown option " + k);
    }
    // Checked after parsing, so it covers the DefaultConfig values as well as the options, for
    // refit too.
    if (c.Rounds < 1 || c.GamesPerRound < 1) throw std::runtime_error("rounds and games must be at least 1");
    // Without --round refitRound stays -1 and max turns it into round 0; any negative round
    // becomes 0 the same way.
    if (refit) Refit(c, std::max(refitRound, 0), Log);
    else Train(c, Log);
    return 0;
}

} // namespace

// Dispatches on the first argument; each command also needs a matching argument count, and a
// command that fails it falls through to the usage text. Any exception thrown by a command is
// reported and ends with exit code 1.
int main(int argc, char** argv)
{
    // The program name is dropped, so args holds only the command and its arguments.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fputs(Usage, stderr);
        return 2;
    }
    // The command is copied before erase, which shifts the remaining elements down.
    const std::string cmd = args[0];
    args.erase(args.begin());
    try {
        if (cmd == "train") return RunTrain(args, false);
        if (cmd == "refit") return RunTrain(args, true);
        if (cmd == "handmade" && args.size() == 2) {
            WriteHandMade(args[0], args[1]);
            return 0;
        }
        // Positional FILE [COUNT [SEED [WEIGHTS [EPSILON [DEPTH]]]]], with COUNT 400 and SEED
        // 20250101 by default, and epsilon and depth taken from Morvik's self-play defaults; an
        // empty path stands for no weights file.
        if (cmd == "heldout" && !args.empty() && args.size() <= 6) {
            const int count = args.size() > 1 ? std::stoi(args[1]) : 400;
            const uint64_t seed = args.size() > 2 ? std::stoull(args[2]) : 20250101;
            TSelfPlayOptions play = DefaultConfig("Morvik").SelfPlay;
            if (args.size() > 4) play.Epsilon = std::stod(args[4]);
            if (args.size() > 5) play.Depth = std::stoi(args[5]);
            WriteHeldOut(args[0], count, seed, 0, args.size() > 3 ? fs::path(args[3]) : fs::path(), play, Log);
            return 0;
        }
        // Needs at least two arguments; anything after the optional seed is ignored.
        if (cmd == "verify-theoretical" && args.size() >= 2) return VerifyTheoretical(args);
        // Exactly IN, OUT and DEPTH; the Morvik evaluation comes from the current directory.
        if (cmd == "expert-search" && args.size() == 3) {
            SearchExpertSamples(args[0], args[1], std::stoi(args[2]), 0,
                                LoadEvaluationFolder(EvalKindByName("Morvik"), "."), Log);
            return 0;
        }
        // The argument count of both expert commands is checked inside RunExpert.
        if (cmd == "expert") return RunExpert(args, false);
        if (cmd == "expert-heldout") return RunExpert(args, true);
        // Any bad header, record or replay throws and exits with 1, so reaching the printf means
        // every game was read and replayed.
        if (cmd == "wthor" && args.size() == 1) {
            const auto games = ReadWthorFolder(args[0], 0, 9999);
            int complete = 0;
            // Complete is a bool, so each game adds 0 or 1.
            for (const auto& g : games) complete += g.Complete;
            std::printf("kelvaris-trainer: %zu games, %d complete, all replayed\n", games.size(), complete);
            return 0;
        }
        if (cmd == "check" && args.size() == 1) {
            const auto names = CheckEvaluationFiles(args[0], true, true);
            // An empty result is treated as an error instead of an empty success.
            if (names.empty()) throw std::runtime_error("no evaluation folder in " + args[0]);
            for (const auto& n : names) std::printf("kelvaris-trainer: %s loads\n", n.c_str());
            return 0;
        }
    } catch (const std::exception& e) {
        // Every command failure, including bad numbers in options, ends here with exit code 1.
        std::fprintf(stderr, "kelvaris-trainer: %s\n", e.what());
        return 1;
    }
    // Reached for an unknown command or a known one given the wrong argument count.
    std::fputs(Usage, stderr);
    return 2;
}
