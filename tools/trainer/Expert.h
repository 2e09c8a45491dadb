// Training positions from expert games. Exact values: the recorded
// theoretical score at the file's depth (24 empties; checked against our
// solver) and, where asked, solves of the late positions. A position
// without one carries the exact value of the next position that has one
// (the result under perfect play from there, carried back along the moves
// the players chose); positions after the last exact one are left out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Features.h"
#include "Fit.h"
#include "Wthor.h"

namespace kelvaris::trainer {

struct TExpertOptions {
    std::filesystem::path GameDir;
    int FromYear = 0;
    int ToYear = 2023;     // later years stay out of every fit
    int Games = 0;         // games drawn at random from those years; 0: all
    int ExactEmpties = 20; // positions with this many empties and fewer are solved ...
    int SolvedGames = -1;  // ... in this many of the games (the first ones drawn; -1: all)
    uint64_t Seed = 1;
    int Threads = 0;
    int GamesPerChunk = 500;
    double HashBits = 22;
};

// Round number the expert samples carry (self-play rounds count from 0).
inline constexpr uint8_t ExpertRound = 250;

using TExpertLog = std::function<void(const std::string&)>;

// Samples of one replayed game (Round = ExpertRound, Game = number): exact
// values at exactEmpties and below from `solve` (none when exactEmpties is
// below 0), which returns the exact score of a packed position, and the
// theoretical score at theoreticalDepth empties (none when 0); the
// positions before an exact one carry its value as a search label.
std::vector<TSample> ExpertGameSamples(const TWthorGame& game, uint32_t number, int exactEmpties,
                                       int theoreticalDepth,
                                       const std::function<int(const TPackedBoard&)>& solve);

// Writes the samples of the chosen games as chunk-NNNN.bin in `outDir`
// (resumes after the chunks already there). The solver orders its moves
// with `evaluation` (Morvik's layout).
void WriteExpertSamples(const std::filesystem::path& outDir, const TExpertOptions& options,
                        std::shared_ptr<TEvaluation> evaluation, const TExpertLog& log);
// All chunks of such a folder.
std::vector<TSample> LoadExpertSamples(const std::filesystem::path& dir);

// Test positions from the expert games of the given years: one position
// per game at 20 to 24 empties (drawn at random), solved; `count` games
// drawn at random (0: all). Same line format as the other held-out files.
void WriteExpertHeldOut(const std::filesystem::path& file, const TExpertOptions& options, int count,
                        std::shared_ptr<TEvaluation> evaluation, const TExpertLog& log);

// An evaluation of a kind loaded from DIR/Name/Name.coe (.npc, .ecc), ready
// for an engine; and the trainer's parameter vector of those weights.
std::shared_ptr<TEvaluation> LoadEvaluationFolder(const TEvalKind& kind, const std::filesystem::path& dir);
std::vector<float> LoadParamsFromFolder(const TEvalKind& kind, const TFeatureSet& features,
                                        const std::filesystem::path& dir);

} // namespace kelvaris::trainer
