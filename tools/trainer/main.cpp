// kelvaris-trainer: trains the evaluations and writes their files.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "EvalFiles.h"
#include "Trainer.h"

using namespace kelvaris::trainer;
namespace fs = std::filesystem;

namespace {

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
    "      --start DIR      start from the evaluation files in DIR/NAME and anchor every fit at them\n"
    "      --wipe-outs 1    the final board of a game with a side wiped out trains too, from both sides\n"
    "      --wipe-out-weight X  its weight in the fit (1)\n"
    "      --npc-positions N --ecc-positions N   positions of the ProbCut statistics (per disc count, per empties)\n"
    "      --lambda X       share of the next position's label in a search label\n"
    "      --ridge X --coupling X --iterations N --tolerance X --spill N --keep N (rounds whose search labels train)\n"
    "  kelvaris-trainer refit NAME --round N [options]  fit round N of a work folder again and report (no files)\n"
    "  kelvaris-trainer handmade NAME DIR       the disc-square evaluation of NAME as files in DIR/NAME\n"
    "  kelvaris-trainer heldout FILE [COUNT [SEED [WEIGHTS [EPSILON [DEPTH]]]]]  8x8 test positions at 20-24\n"
    "      empties, solved; from games played with WEIGHTS (a Morvik params-N.bin of a work folder, else the\n"
    "      hand-made evaluation) at DEPTH (4), a random move at chance EPSILON (0.05) after the opening\n"
    "  kelvaris-trainer check DIR                load every evaluation in DIR with the program's loaders; each must be there\n";

void Log(const std::string& text)
{
    static const auto start = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("[%7.1f] %s\n", s, text.c_str());
    std::fflush(stdout);
}

int RunTrain(const std::vector<std::string>& a, bool refit)
{
    if (a.empty()) throw std::runtime_error("train: which evaluation?");
    int refitRound = -1;
    TTrainConfig c = DefaultConfig(a[0]);
    c.WorkDir = "train-work";
    c.OutDir = "train-out";
    for (std::size_t i = 1; i < a.size(); i += 2) {
        if (i + 1 >= a.size()) throw std::runtime_error("option " + a[i] + " needs a value");
        const std::string& k = a[i];
        const std::string& v = a[i + 1];
        if (k == "--work") c.WorkDir = v;
        else if (k == "--out") c.OutDir = v;
        else if (k == "--heldout") c.HeldOut = v;
        else if (k == "--seed") c.Seed = std::stoull(v);
        else if (k == "--threads") c.Threads = std::stoi(v);
        else if (k == "--rounds") c.Rounds = std::stoi(v);
        else if (k == "--games") c.GamesPerRound = std::stoi(v);
        else if (k == "--depth") c.SelfPlay.Depth = std::stoi(v);
        else if (k == "--exact") c.SelfPlay.ExactEmpties = std::stoi(v);
        else if (k == "--ridge") c.Fit.Ridge = std::stod(v);
        else if (k == "--coupling") c.Fit.StageCoupling = std::stod(v);
        else if (k == "--iterations") c.Fit.MaxIterations = std::stoi(v);
        else if (k == "--tolerance") c.Fit.Tolerance = std::stod(v);
        else if (k == "--spill") c.Fit.SpillDiscs = std::stoi(v);
        else if (k == "--keep") c.KeepRounds = std::stoi(v);
        else if (k == "--epsilon") c.SelfPlay.Epsilon = std::stod(v);
        else if (k == "--opponent") c.SelfPlay.OpponentShare = std::stod(v);
        else if (k == "--opponent-depths") {
            c.SelfPlay.OpponentDepths.clear();
            for (std::size_t at = 0; at < v.size();) {
                const std::size_t comma = std::min(v.find(',', at), v.size());
                const int d = std::stoi(v.substr(at, comma - at));
                if (d < 1) throw std::runtime_error("--opponent-depths wants depths of at least 1");
                c.SelfPlay.OpponentDepths.push_back(d);
                at = comma + 1;
            }
        }
        else if (k == "--start") c.StartFrom = v;
        else if (k == "--wipe-outs") c.SelfPlay.WipeOutBoards = std::stoi(v) != 0;
        else if (k == "--wipe-out-weight") c.WipeOutWeight = std::stod(v);
        else if (k == "--npc-positions") c.ProbCut.NpcPositionsPerDiscs = std::stoi(v);
        else if (k == "--ecc-positions") c.ProbCut.EccPositions = std::stoi(v);
        else if (k == "--lambda") c.Lambda = std::stod(v);
        else if (k == "--random-plies") {
            const auto colon = v.find(':');
            if (colon == std::string::npos) throw std::runtime_error("--random-plies wants MIN:MAX");
            c.SelfPlay.RandomPliesMin = std::stoi(v.substr(0, colon));
            c.SelfPlay.RandomPliesMax = std::stoi(v.substr(colon + 1));
        }
        else if (k == "--round" && refit) refitRound = std::stoi(v);
        else throw std::runtime_error("unknown option " + k);
    }
    if (c.Rounds < 1 || c.GamesPerRound < 1) throw std::runtime_error("rounds and games must be at least 1");
    if (refit) Refit(c, std::max(refitRound, 0), Log);
    else Train(c, Log);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const std::string cmd = args[0];
    args.erase(args.begin());
    try {
        if (cmd == "train") return RunTrain(args, false);
        if (cmd == "refit") return RunTrain(args, true);
        if (cmd == "handmade" && args.size() == 2) {
            WriteHandMade(args[0], args[1]);
            return 0;
        }
        if (cmd == "heldout" && !args.empty() && args.size() <= 6) {
            const int count = args.size() > 1 ? std::stoi(args[1]) : 400;
            const uint64_t seed = args.size() > 2 ? std::stoull(args[2]) : 20250101;
            TSelfPlayOptions play = DefaultConfig("Morvik").SelfPlay;
            if (args.size() > 4) play.Epsilon = std::stod(args[4]);
            if (args.size() > 5) play.Depth = std::stoi(args[5]);
            WriteHeldOut(args[0], count, seed, 0, args.size() > 3 ? fs::path(args[3]) : fs::path(), play, Log);
            return 0;
        }
        if (cmd == "check" && args.size() == 1) {
            const auto names = CheckEvaluationFiles(args[0], true, true);
            if (names.empty()) throw std::runtime_error("no evaluation folder in " + args[0]);
            for (const auto& n : names) std::printf("kelvaris-trainer: %s loads\n", n.c_str());
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvaris-trainer: %s\n", e.what());
        return 1;
    }
    std::fputs(Usage, stderr);
    return 2;
}
