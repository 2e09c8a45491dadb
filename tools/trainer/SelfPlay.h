// Training positions from self-play games, with their labels.
#pragma once

#include <cstdint>
#include <vector>

#include "Fit.h"
#include "OthelloEngine.h"

namespace kelvaris::trainer {

struct TSelfPlayOptions {
    int RandomPliesMin = 4;  // the opening: this many to ...
    int RandomPliesMax = 20; // ... this many plies of random moves
    int Depth = 6;           // search depth of the other moves
    double Epsilon = 0.1;    // chance of a random move after the opening
    int ExactEmpties = 18;   // solved exactly at or below this many empties
    double Lambda = 0.7;     // share of the next position's label in a search label
    // Share of games in which one side (either colour) plays the searches of
    // another evaluation after the opening (the hand-made one): an engine
    // that only ever meets itself never learns what a disc-hungry opponent
    // does to a side with almost no discs.
    double OpponentShare = 0.0;
    // Search depths of the moves of both sides in a game against the other
    // evaluation, one drawn per game (empty: Depth). The labels still come
    // from searches at Depth: shallow play walks into the wipe-outs a deeper
    // search does not see coming, and their results reach the labels.
    std::vector<int> OpponentDepths;
    // A game that ends with one side wiped out adds its final board, from
    // the loser's side, labelled with the result: a search evaluates such
    // boards at its leaves, where nothing else tells the evaluation what
    // they are.
    bool WipeOutBoards = false;
};

// A small, fast generator of the trainer's own (the program's generator is
// one global sequence; training threads each need their own).
class TRandom {
public:
    explicit TRandom(uint64_t seed) : State(seed) {}
    uint64_t Next()
    {
        uint64_t z = (State += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>((Next() >> 32) * n >> 32); }
    double Unit() { return (Next() >> 11) * (1.0 / 9007199254740992.0); }

private:
    uint64_t State;
};

// Seed of one game of one round: independent of the thread that plays it.
uint64_t GameSeed(uint64_t seed, int round, uint32_t game);

struct TGameStats {
    int64_t Nodes = 0;
    int Searches = 0;
    int Solves = 0;
};

// Plays one game from the start position and returns its positions (one
// per move, passes left out; see WipeOutBoards) labelled: exact values where solved, else the
// search value blended with the label of the next position when the move
// played was the search's choice (a random move cuts the chain).
// `opponent` (needed when options.OpponentShare > 0) plays the other side
// in that share of games; every position is still searched by `engine` for
// its label.
std::vector<TSample> PlaySelfPlayGame(TOthelloEngine& engine, int boardKind, const TSelfPlayOptions& options,
                                      uint64_t seed, uint32_t game, uint8_t round, TGameStats* stats = nullptr,
                                      TOthelloEngine* opponent = nullptr);

} // namespace kelvaris::trainer
