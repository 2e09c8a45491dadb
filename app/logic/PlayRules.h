// The decisions of the window's play loop, free of any window: whose turn
// it is, the player-mode changes, what a computer search is handed as its
// clock and what it is charged, the result message, and which commands a
// running search or learning lets through.
#pragma once

#include <cstdint>
#include <string>

namespace kelvaris::play {

// ComputerColor: 1 the computer plays black, -1 white, 0 it only observes.
bool IsComputerToMove(int computerColor, int sideToMove);
bool IsHumanToMove(int computerColor, int sideToMove);

enum class TTurn {
    GameOver,       // neither side can move
    ComputerMoves,  // search and play the computer's move
    HumanMoves,     // wait for a click (clock running, analysis when on)
};
TTurn DecideTurn(bool gameOver, int computerColor, int sideToMove);

// Change of player and each step of self play: 1 <-> -1; 0 stays 0.
int SwapComputerColor(int computerColor);

// --- clocks -------------------------------------------------------------------

// A fixed level hands both sides this much time, so that no time check cuts
// a fixed search short.
constexpr int64_t FixedLevelClock = 2000000000;

struct TSearchClock {
    int64_t BlackRemaining = 0;
    int64_t WhiteRemaining = 0;
};
// The remaining times handed to the engine before a computer search.
TSearchClock ClockForSearch(bool fixedLevel, int64_t blackTime, int64_t whiteTime, int64_t blackUsed,
                            int64_t whiteUsed);
// Charges the measured search time, and nothing else, to the side that
// searched.
void ChargeSearchTime(int sideToMove, int64_t elapsedMs, int64_t& blackUsed, int64_t& whiteUsed);

// --- result message -------------------------------------------------------------

constexpr int CaptionWhiteWins = 73;
constexpr int CaptionBlackWins = 74;
constexpr int CaptionDraw = 75;

struct TResultMessage {
    int CaptionId = CaptionDraw;
    int Margin = 0; // discs; 0 for a draw, which shows no number
};
// finalResult: black's discs minus white's, empty squares to the winner.
TResultMessage ResultMessage(int finalResult);
// The caption text, a blank and the margin; the caption alone for a draw.
std::string ResultText(const TResultMessage& message, const std::string& caption);

// --- status and analysis values -------------------------------------------------

// The score panel's text for a book move: "1.500(Book)", the value held
// within the board's squares as a search's score is.
std::string BookScoreText(double discs, int squares);
// An analysed value in millionths of a disc, halves to the even neighbour.
int32_t AnalysisScoreUnits(double discs);

// --- commands while the engine is busy -------------------------------------------

// Work on the window's thread that pumps events while the engines or the
// game are in use: a computer search, the learning of a finished game, the
// improve-book games, the build of a game kind's engines (which frees the old
// ones when it ends), or the flip animation of a move not yet played.
struct TBusy {
    bool Searching = false;
    bool Learning = false;
    bool ImprovingBook = false;
    bool Building = false;
    bool PlayingMove = false;
    bool Any() const { return Searching || Learning || ImprovingBook || Building || PlayingMove; }
};

enum class TCommand {
    BoardMove,      // a click on the board view
    PlayerMode,     // plays black / plays white / observes
    ChangePlayer,
    SelfPlay,
    SetupBoard,
    AnalyseMode,
    ImproveBook,
    NewGame,
    TakeBack,
};

enum class TCommandEffect {
    Run,          // as when idle
    SettingOnly,  // the setting changes; the turn is left to the running work
    Ignore,       // nothing happens
};
// Nothing may start a second search, move the main engine or start the
// analysis while the window is busy: commands that would are ignored,
// player-mode and analyse-mode changes keep their setting and leave the turn
// to the running work.
TCommandEffect CommandEffect(TCommand command, const TBusy& busy);

} // namespace kelvaris::play
