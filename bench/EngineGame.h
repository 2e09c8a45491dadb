// Engines for the bench and engine-against-engine games.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GameKinds.h"
#include "OthelloEngine.h"
#include "Valcon.h"

namespace kelvaris::bench {

// The engine called `name` for a board kind (8, 10 or 88), with its
// evaluation: "plain" (disc count); the engines of the game kinds "morvik",
// "talsen" (8x8), "10x10" and "octagon", each with its evaluation's files
// when the current directory holds them, else synthetic weights; for
// comparison the same evaluations without the written-out code: "8x8" (the
// 8x8 engine with the Morvik evaluation), "generic-morvik",
// "generic-talsen", "generic-10x10", "generic-octagon" (the generic pattern
// engine); and "synthetic", the generic pattern engine with random weights
// in the kind's pattern set.
std::unique_ptr<TOthelloEngine> MakeBenchEngine(int kind, const std::string& name = "plain", double hashBits = 20);

// The game kind's evaluation with random weights and statistics (the same in
// every run), whatever the current directory holds.
std::shared_ptr<TEvaluation> SyntheticEvaluationOf(const TGameKind& kind);

// Sets the engine to a reproducible position with `empties` empty squares:
// a game of moves drawn by a fixed sequence from the engine's move list.
void FixedPosition(TOthelloEngine& e, int empties);

// A player of a match: an engine name, the folder its evaluation files are
// read from and its fixed settings, written NAME[@DIR][:DEPTH] (the exact
// solve starts at a depth that suits the board; DIR defaults to the current
// directory).
struct PlayerSpec {
    std::string Name = "plain";
    std::string Dir;
    TFixedSearchInfo Settings;
};
PlayerSpec ParsePlayer(const std::string& text, int kind);
// The player's engine, its evaluation loaded from the player's folder.
std::unique_ptr<TOthelloEngine> MakePlayerEngine(int kind, const PlayerSpec& player, double hashBits = 20);

struct GameRecord {
    std::vector<int> Moves;    // squares, PassMove for a pass
    int FinalScore = 0;        // black minus white, empties to the winner
    int Discs[2] = {0, 0};     // black, white on the final board (a zero is a wipe-out)
    int64_t Nodes[2] = {0, 0}; // black, white
    double Seconds[2] = {0, 0};
};

// Plays a game from the start position after `opening` (legal squares);
// onMove is called after every move with the position after it.
GameRecord PlayGame(TOthelloEngine& black, TOthelloEngine& white, const TFixedSearchInfo& blackSettings,
                    const TFixedSearchInfo& whiteSettings, const std::vector<int>& opening,
                    const std::function<void(TOthelloEngine&, int move, int value)>& onMove = {});

// The board as text, row 1 at the top: X black, O white, . empty.
std::string BoardText(const TOthelloEngine& e);
std::string MovesText(const TOthelloEngine& e, const std::vector<int>& moves);

} // namespace kelvaris::bench
