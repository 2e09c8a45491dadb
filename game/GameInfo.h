// The game model: the history of one game on its engine, legality and
// passes, take-back, the computer's move from book or search, the
// all-moves analysis and learning the game into the book.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "BoardTypes.h"
#include "Book.h"
#include "Valcon.h"

namespace kelvaris {

class TOthelloEngine;
class TGameInfo;

struct TGameMove {
    int8_t Side = 0;    // the side that played the ply
    int32_t Square = 0; // PassMove for a pass
};

// (Sender, move, depth, score in discs for the side to move, best move so far)
using TAnalyseEvent = std::function<void(TGameInfo&, int, int, double, int)>;
using TNotifyEvent = std::function<void(TGameInfo&)>;

class TGameInfo {
public:
    TGameInfo();
    ~TGameInfo();
    TGameInfo(const TGameInfo&) = delete;
    TGameInfo& operator=(const TGameInfo&) = delete;

    void SetEngine(TOthelloEngine* engine) { Engine = engine; }
    void SetEngineOption(bool showWholeLine);

    // --- position and history ----------------------------------------------
    void NewGame();
    void SetupPosition(const TBoard& squares, int side);
    // A square that is not legal, or a pass while a move exists, changes nothing.
    void MakeMove(int square);
    int TakeBack();
    void ReplayMove(int square);

    // --- queries ------------------------------------------------------------
    bool IsLegalMove(int square) const;
    bool MustPass() const;
    bool IsGameOver() const;
    int FinalResult() const;
    int XYToSquare(int x, int y) const { return x + (BoardSize + 2) * y; }
    void SquareToXY(int square, int& x, int& y) const
    {
        x = square % (BoardSize + 2);
        y = square / (BoardSize + 2);
    }
    int8_t GetSquare(int x, int y) const { return Squares[XYToSquare(x, y)]; }
    void ClearSquares();
    const TGameMove& Move(int ply) const { return Moves[ply]; } // 1..MoveCount; 0 reads as square 0
    // The game began at the standard start position (not from a set-up).
    bool StartsFromStandardPosition() const { return StandardStart; }

    // --- search settings and clocks ------------------------------------------
    void SetFixedSearch(const TFixedSearchInfo& info);
    void SetClock(int64_t blackRemaining, int64_t whiteRemaining);

    // --- the computer's move ------------------------------------------------
    // The move for the side to move and its value in discs from that side's view.
    double GetEngineMove(bool useBook, int& move, int64_t& elapsed, bool& fromBook, int& depthReached);

    // --- analysis (worker thread) ---------------------------------------------
    void Analyse();
    // Asks a running or starting analysis to stop; any thread.
    void StopAnalysis();

    // --- learning -------------------------------------------------------------
    // Learns game into this object's book and saves the book. A game that did
    // not start from the standard position is not learned. False when nothing
    // was saved.
    bool LearnCurrentGame(TGameInfo& game);
    // The game as a line of moves from the start position, for the book.
    TBookPath GameLine() const;

    // --- fields -----------------------------------------------------------------
    int32_t BoardSize = 8;
    TBoard Squares{};
    int8_t SideToMove = Black;
    int32_t MoveCount = 0;
    TOthelloEngine* Engine = nullptr;
    TFixedSearchInfo FixedSearch;
    bool UseFixedSearch = false;
    std::unique_ptr<TBook> Book;
    std::atomic<bool> AbortAnalysis{false};
    TAnalyseEvent OnAnalyse;
    TNotifyEvent OnLearnStart, OnLearnEnd;
    TBookProgressEvent OnLearnProgress, OnLearnCount;
    int32_t LastMove = PassMove;

private:
    void Refresh();
    bool PlayOnEngine(int square); // false when the square is not legal

    std::vector<TGameMove> Moves; // [0] unused
    TBoard StartBoard{};
    int8_t StartSide = Black;
    bool StandardStart = true;
};

} // namespace kelvaris
