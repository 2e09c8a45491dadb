// Reader of the expert game base (the French federation's "WTHOR" files):
// yearly game files WTH_YYYY.wtb, the player list WTHOR.JOU and the
// tournament list WTHOR.TRN. Every header and record is checked and every
// game replayed; a fault throws TWthorError naming the file and the record.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "Features.h"

namespace kelvaris::trainer {

class TWthorError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TWthorGame {
    int Year = 0;        // of the file
    int Index = 0;       // record number within its file, from 0
    int Tournament = 0;
    int BlackPlayer = 0;
    int WhitePlayer = 0;
    int BlackDiscs = 0;  // recorded at the end
    int Theoretical = 0; // recorded: black's discs under perfect play from the file's depth
    std::vector<int> Moves; // squares 10 * row + column (11 = a1 .. 88 = h8); passes not written
    bool Complete = false;  // neither side can move after the last move
};

struct TWthorFile {
    int Year = 0;
    int TheoreticalDepth = 0; // empties at which Theoretical was computed
    std::vector<TWthorGame> Games;
};

// One position of a replayed game, before a recorded move.
struct TWthorPosition {
    TPackedBoard Board; // side to move's view, bits (row - 1) * 8 + column - 1
    int Side = 0;       // 1 black, -1 white to move
    int Empties = 0;
    int Move = 0;       // the move played from it
};

// The bytes of a game file: checked, every game replayed.
TWthorFile ParseWthorGames(const std::string& bytes, const std::string& name);
TWthorFile ReadWthorGames(const std::filesystem::path& file);
// Player or tournament list: header, count and length checked; the names
// (fixed-width, zero-padded).
std::vector<std::string> ReadWthorNames(const std::filesystem::path& file, int recordSize);

// Every WTH_YYYY.wtb in a folder, years from..to (inclusive), in year order;
// also checks the two name lists when they are there.
std::vector<TWthorGame> ReadWthorFolder(const std::filesystem::path& dir, int fromYear, int toYear);

// The positions of a game before each of its moves (passes inferred), and
// the final board from black's view in `finalBlack` / `finalWhite` discs.
std::vector<TWthorPosition> ReplayWthorGame(const TWthorGame& game, int* finalBlack = nullptr,
                                            int* finalWhite = nullptr);

// The recorded-score convention: black's discs with the empty squares
// going to the winner, shared on a draw.
int WthorBlackScore(int black, int white);

// Builds game-file bytes (for tests and for cutting a file down).
std::string WthorFileBytes(int year, const std::vector<TWthorGame>& games, int theoreticalDepth = 24);

} // namespace kelvaris::trainer
