// The training run of one evaluation: rounds of self-play and fitting,
// then the ProbCut statistics and the files. Every step leaves a checkpoint
// in the work folder; a run started again resumes after the last one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Fit.h"
#include "ProbCutStats.h"
#include "SelfPlay.h"

namespace kelvaris::trainer {

struct TTrainConfig {
    std::string Name;
    std::filesystem::path WorkDir; // checkpoints: WorkDir/Name/...
    std::filesystem::path OutDir;  // receives Name/Name.coe, .npc, .ecc
    std::filesystem::path HeldOut; // 8x8 test positions with exact values (optional)
    std::filesystem::path Expert;  // folder of expert-game samples that join every fit (optional)
    std::filesystem::path Start;   // evaluation folder whose weights the first round plays and starts from (optional)
    double ExpertSearchWeight = 1.0; // weight of an expert sample's carried-back label
    std::filesystem::path RefitOut; // refit only: the weights (no statistics) go to RefitOut/Name/Name.coe
    // Every fit's ridge and coupling act on the difference from the Start
    // weights (TFitOptions::Anchor): new positions change what they show.
    bool AnchorToStart = false;
    uint64_t Seed = 1;
    int Threads = 0;
    int Rounds = 3;
    int GamesPerRound = 6000;
    int GamesPerChunk = 200;
    int KeepRounds = 2;   // search-labelled samples of the latest rounds that train a round
    int HoldOutEvery = 25; // every this-th game stays out of the fit and measures it
    double Lambda = 0.9; // share of the next position's label in a search label (formed again at every fit)
    double SearchWeight = 1.0; // weight of a search label against an exact one
    double WipeOutWeight = 1.0; // weight of a final board with a side wiped out (SelfPlay.WipeOutBoards)
    double HashBits = 20;
    TSelfPlayOptions SelfPlay;
    TFitOptions Fit;
    TProbCutOptions ProbCut;
};

// The settings that suit an evaluation's board.
TTrainConfig DefaultConfig(const std::string& name);
// Text of the settings that decide the positions of a round (each round's
// folder keeps it and refuses to resume under other settings). Later rounds
// may run under other settings; the fit of a round and the statistics may
// be redone by removing their checkpoints.
std::string ConfigText(const TTrainConfig& config, const TSelfPlayOptions& options);

using TLog = std::function<void(const std::string&)>;

void Train(const TTrainConfig& config, const TLog& log);

// Fits the samples of a finished round again with the config's fit settings
// and reports the held-out errors; writes nothing unless RefitOut is set
// (for tuning the fit).
void Refit(const TTrainConfig& config, int round, const TLog& log);

// Writes the hand-made disc-square evaluation of a kind to dir/Name/.
void WriteHandMade(const std::string& name, const std::filesystem::path& dir);

// 8x8 test positions: one position at 20 to 24 empties from each of `count`
// games, solved exactly; written as lines
// "<64 squares X O -> <side> ; <best move>:<score>". The games start with
// random moves and go on with the searches of the Morvik weights in
// `weights` (a params checkpoint of a work folder; the hand-made evaluation
// when empty), as `play` says (random plies, depth, chance of a random
// move), with seeds of their own.
void WriteHeldOut(const std::filesystem::path& file, int count, uint64_t seed, int threads,
                  const std::filesystem::path& weights, const TSelfPlayOptions& play, const TLog& log);

struct THeldOutPosition {
    TPackedBoard Board; // side to move's view
    int Empties = 0;
    int Score = 0; // exact, side to move
};
std::vector<THeldOutPosition> ReadHeldOut(const std::filesystem::path& file);

// Checks every evaluation folder under dir with the loaders of the classes
// (and that the weights are not all zero, and, when asked, that both
// statistics files are there). With requireEveryKind a kind whose ".coe"
// is missing is an error, else it is passed over. Returns the names it
// checked; throws on a file the loader refuses.
std::vector<std::string> CheckEvaluationFiles(const std::filesystem::path& dir, bool requireStatistics,
                                              bool requireEveryKind = false);

} // namespace kelvaris::trainer
