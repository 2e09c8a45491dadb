// The abstract engine: framed board, empty-square list, keys, move
// primitives and make/undo. Board engines derive from it and override the
// primitives they specialise.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "BoardTypes.h"
#include "HashTable.h"
#include "Valcon.h"

namespace kelvaris {

class TEvaluation;
class TOthelloEngine;

// Progress text from a search: (sender, text).
using TEngineReportEvent = std::function<void(TOthelloEngine&, const std::string&)>;

class TOthelloEngine {
public:
    TOthelloEngine(std::string name, int n, double hashBits);
    virtual ~TOthelloEngine();
    TOthelloEngine(const TOthelloEngine&) = delete;
    TOthelloEngine& operator=(const TOthelloEngine&) = delete;

    // --- virtual operations -------------------------------------------------
    virtual void InitEmptyList();
    virtual int ComputeMoveHashed(int square, TMoveRecord& rec);
    virtual int ComputeMove(int square, TMoveRecord& rec);
    virtual int PlayFlips(int square, TMoveRecord& rec);
    virtual int CountFlips(int square);
    virtual bool IsLegalMove(int square);
    virtual int32_t Evaluate() = 0;
    // Endgame searches in disc units; the 8x8 engine has its own.
    virtual int32_t EndSearchPV(int32_t alpha, int32_t beta, bool passed, int32_t& margin);
    virtual int32_t EndSearchScout(int32_t alpha, int32_t beta, bool passed, int32_t& margin);
    virtual int CornerStability(int colour);
    virtual void MakeMove(TMoveRecord& rec);
    virtual void MakeMoveParity(TMoveRecord& rec);
    virtual void MakeMoveQuick(TMoveRecord& rec);
    virtual void UndoMove(TMoveRecord& rec);
    virtual void UndoMoveQuick(TMoveRecord& rec);
    virtual void UndoMoveParity(TMoveRecord& rec);
    virtual void SetPosition(const TBoard& board, int colour);
    virtual void GenerateMovesHashed(TMoveList& list);
    // The table that holds the entries of positions with this many empties.
    virtual THashTable& TableFor(int /*empties*/) { return *HashTable; }
    // Empties every table the engine keeps, so that a search depends on its
    // position alone (the tools that compare searches need that).
    virtual void ClearTables() { HashTable->Clear(); }

    // --- set-up ---------------------------------------------------------------
    void NewGamePosition();
    void InitFrame(TBoard& board) const;
    void ComputeHash();
    void InitRegions();
    void CountRegionEmpties();

    // --- queries and small operations --------------------------------------
    static int8_t OpponentOf(int colour) { return colour == -1 ? 1 : -1; }
    int SquareCount() const { return BoardSize * BoardSize - Holes; }
    // 8, 10 or 88: the octagon is the 10x10 board with cut squares.
    int BoardType() const { return BoardSize == 8 ? BoardType8x8 : Holes ? BoardTypeOctagon : BoardType10x10; }
    void SwitchPlayer()
    {
        int8_t s = SideToMove;
        SideToMove = OtherSide;
        OtherSide = s;
        int32_t d = OwnDiscs;
        OwnDiscs = OtherDiscs;
        OtherDiscs = d;
    }
    void ToggleSideKeys()
    {
        HashIndex ^= HashTable->SideKey[0];
        HashLock ^= HashTable->SideKey[1];
    }
    void RestoreSideKeys() { ToggleSideKeys(); }
    // The bookkeeping of a move besides the board and the patterns: disc
    // counts and the empty list, and the keys where a table is read.
    void CountMove(int square, int flips)
    {
        OwnDiscs += flips + 1;
        OtherDiscs -= flips;
        --Empties;
        UnlinkEmpty(square);
    }
    void UncountMove(int square, int flips)
    {
        OwnDiscs -= flips + 1;
        OtherDiscs += flips;
        ++Empties;
        RelinkEmpty(square);
    }
    void ToggleMoveKeys(const TMoveRecord& rec)
    {
        HashIndex ^= rec.HashDelta[0];
        HashLock ^= rec.HashDelta[1];
    }
    int CountMoves();
    // Plays a legal square, or a pass (PassMove, not checked), for the side
    // to move; the keys follow and the other side is to move. False, with
    // nothing changed, for a square that is not a legal move.
    bool PlaySquare(int square);
    // Neither side can move.
    bool GameOver();
    int CountMoves(int /*ignoredColour*/) { return CountMoves(); }
    void MoveToText(int square, std::string& text) const;
    std::string MoveToText(int square) const;

    bool IsInnerSquare(int square) const;

    // --- move ordering (MoveOrdering.cpp) ----------------------------------
    // Depth of the ordering searches by empties after the move / by the
    // remaining depth of the node; 0 = static evaluation. Indexes outside
    // the tables are clamped.
    static int OrderDepthByEmpties(int empties);
    static int OrderDepthByDepth(int depth);
    void OrderBySearch(TMoveList& list, int32_t threshold);
    // extraDepth: plies added to the table's depth.
    void OrderByShallowSearch(TMoveList& list, int depth, int extraDepth = 0);
    void OrderByMobility(TMoveList& list);
    static void SortByKey(TMoveRecord* head);
    static void SortByKey(TMoveList& list) { SortByKey(&list.Rec[0]); }
    static TMoveRecord* MoveToFront(TMoveRecord* head, int square);
    static TMoveRecord* MoveToFront(TMoveList& list, int square) { return MoveToFront(&list.Rec[0], square); }
    // Black minus white, empty squares to the winner.
    int FinalScore() const;

    // --- cut-offs and the pass, shared by every search ------------------------
    // A table entry of the node's own depth narrows the window; true when
    // the window closes, with the value to return in `cut`.
    static bool TableCutoff(const THashEntry& h, int32_t& a, int32_t& b, int32_t& cut)
    {
        if (h.UpperBound && h.Value < b) {
            b = h.Value;
            if (b <= a) {
                cut = b;
                return true;
            }
        }
        if (h.LowerBound && h.Value > a) {
            a = h.Value;
            if (a >= b) {
                cut = a;
                return true;
            }
        }
        return false;
    }
    // Enhanced transposition cut-off: every child whose entry `counts` is
    // one node; the first whose entry `cuts` is returned (else nullptr).
    template <class Counts, class Cuts>
    const THashEntry* ChildCutoff(const TMoveList& list, Counts&& counts, Cuts&& cuts)
    {
        for (const TMoveRecord* r = list.First(); r; r = r->Next) {
            const THashEntry* h = HashTable->Probe(HashIndex ^ r->HashDelta[0], HashLock ^ r->HashDelta[1]);
            if (!h || !counts(*h)) continue;
            ++NodeCount;
            if (cuts(*h)) return h;
        }
        return nullptr;
    }
    // The pass: the other side searches the same position. The searches
    // that read the table toggle the side keys around it.
    template <class Search>
    int32_t AfterPass(Search&& search)
    {
        ToggleSideKeys();
        SwitchPlayer();
        const int32_t v = -search();
        SwitchPlayer();
        RestoreSideKeys();
        return v;
    }
    template <class Search>
    int32_t AfterPassWithoutKeys(Search&& search)
    {
        SwitchPlayer();
        const int32_t v = -search();
        SwitchPlayer();
        return v;
    }

    // --- midgame search (MidgameSearch.cpp), midgame units -----------------
    int32_t PVSearch(int32_t alpha, int32_t beta, int depth, bool passed, bool selective, int switchEmpties,
                     int32_t& margin);
    int32_t NullWindowSearch(int32_t alpha, int32_t beta, int depth, bool passed, bool selective, int32_t& margin);
    int32_t SearchNoHash(int32_t alpha, int32_t beta, int depth, bool passed);
    int32_t SearchDepth1(int32_t alpha, int32_t beta, int depth, bool passed);
    void ProbCutBounds(int depth, int shallowDepth, int32_t beta, int32_t& margin, int32_t& highBound);
    // The body of PVSearch (PV) and NullWindowSearch.
    template <bool PV>
    int32_t MidgameNode(int32_t alpha, int32_t beta, int depth, bool passed, bool selective, int switchEmpties,
                        int32_t& margin);
    // Value of a finished game from the side to move, midgame units.
    int32_t GameEndValue() const { return FinalDiscValue() * DiscValue; }
    // A side without discs has lost, whatever the squares left: evaluations
    // score such a board as the finished game it is.
    bool WipedOut() const { return OwnDiscs == 0 || OtherDiscs == 0; }
    // --- wipe-outs a few plies ahead (WipeOut.cpp) --------------------------
    // Boards an evaluation scores exactly, as the finished game: a side has
    // no disc; the side to move takes every disc of the other with one move,
    // or has a move after which every reply lets it do so (the best result
    // there is); every move of the side to move, or its pass, lets the other
    // side take all its discs at once or force that with one more move (the
    // worst). The board is read only when a side has few discs; the one-ply
    // search keeps it up to date then (BoardReadAfter).
    bool ExactLeafValue(int32_t& value)
    {
        if (WipedOut()) {
            value = GameEndValue();
            return true;
        }
        if (OtherDiscs <= WipeOutReach &&
            (CanWipeOut(SideToMove, OtherSide, OtherDiscs) ||
             (OtherDiscs <= ForcedReach && CanForceWipeOut(SideToMove, OtherSide, OtherDiscs)))) {
            value = SquareCount() * DiscValue;
            return true;
        }
        if (OwnDiscs <= DoomedReach && WipedOutAfterAnyMove(SideToMove, OtherSide, OwnDiscs, OwnDiscs <= DeepReach)) {
            value = -SquareCount() * DiscValue;
            return true;
        }
        return false;
    }
    // Whether ExactLeafValue reads the board after the side to move plays `rec`.
    bool BoardReadAfter(const TMoveRecord& rec) const
    {
        return OwnDiscs + rec.FlipCount + 1 <= WipeOutReach || OtherDiscs - rec.FlipCount <= DoomedReach;
    }
    // `me` has a move that flips all `discs` discs of `opp`; `anchor`: one
    // of them when the caller knows one, else 0.
    bool CanWipeOut(int8_t me, int8_t opp, int discs, int anchor = 0) const;
    // `me` has a move after which `opp` (with `discs` discs) is wiped out
    // whatever it does.
    bool CanForceWipeOut(int8_t me, int8_t opp, int discs);
    // Every move of `me` (with `discs` discs), or its pass, lets `opp` wipe
    // it out at once, or with `deep` also force that (CanForceWipeOut).
    // Play their moves on the board and take them back.
    bool WipedOutAfterAnyMove(int8_t me, int8_t opp, int discs, bool deep);
    // The disc counts up to which ExactLeafValue tests each case. Every
    // wipe-out seen in engine games took at most 8 discs; a move could take
    // 27 (MaxFlipsAt), but testing that far costs 10x10 searches a quarter
    // more work.
    int32_t WipeOutReach = 10; // one move takes them all
    int32_t ForcedReach = 6;   // a move and any reply
    int32_t DoomedReach = 4;   // any move and a reply
    int32_t DeepReach = 3;     // any move, a reply, any move and a reply

    // --- generic endgame search (EndgameSearch.cpp), disc units ------------
    // The body of EndSearchPV (PV) and EndSearchScout.
    template <bool PV>
    int32_t EndNode(int32_t alpha, int32_t beta, bool passed, int32_t& margin);
    int32_t SolveExact(int32_t alpha, int32_t beta, bool passed);
    int32_t SolveWithHash(int32_t alpha, int32_t beta, bool passed);
    int32_t SolveSmall(int32_t alpha, int32_t beta, bool passed);
    int32_t SolveTwoEmpties(int32_t alpha, int32_t beta, bool passed);
    void UndoFlips(const TMoveRecord& rec);
    // Value of a finished game from the side to move, discs.
    int32_t FinalDiscValue() const
    {
        if (OwnDiscs > OtherDiscs) return SquareCount() - 2 * OtherDiscs;
        if (OtherDiscs > OwnDiscs) return 2 * OwnDiscs - SquareCount();
        return 0;
    }
    // Most discs a move on the square can flip on this board.
    int MaxFlipsAt(int square) const { return MaxFlips_[square]; }

    // --- root searches and time control (RootSearch.cpp) -------------------
    void SetTimeLeft(int64_t ms) { TimeLeft = ms; }
    void StopSearch() { Aborted.store(true); }
    // Clears the stop flag at the start of an entry point, unless a caller's
    // standing stop request (set before StopSearch) says the search is
    // already unwanted: a stop that arrives as a search begins is not lost.
    void ClearStopFlag()
    {
        Aborted.store(false);
        if (StopRequest && StopRequest->load()) Aborted.store(true);
    }
    const std::atomic<bool>* StopRequest = nullptr;
    int32_t ThinkFixed(const TFixedSearchInfo& info, int& bestMove);
    int32_t ThinkTimed(int& bestMove, int64_t& elapsedMs, int& depthReached);
    int32_t MidgameRoot(int32_t alpha, int32_t beta, int depth, TMoveList& list, int32_t partner);
    int32_t EndgameRoot(int32_t alpha, int32_t beta, int empties, TMoveList& list, int& bestMove);
    int32_t SelectiveSolve(std::span<const double> levels, int32_t alpha, int32_t beta, int empties, TMoveList& list,
                           int64_t budget, int& bestMove);
    int32_t SolveWithAspiration(int32_t alpha, int32_t beta, TMoveList& list);
    int32_t TimedSolve(TMoveList& list, int64_t budget);
    static double InverseNormal(double p);
    // Aspiration helpers: the even guess below an estimate, and the window
    // of one stage around a guess (disc units, limited to the board).
    static int32_t EvenGuess(int32_t estimate);
    static void AspirationWindow(int32_t& guess, int32_t alphaD, int32_t betaD, int squares, int32_t& lo, int32_t& hi);
    // The first root move that is not excluded; 0 when there is none.
    int FirstSearchableMove(const TMoveList& list) const;

    // --- progress reports (SearchReports.cpp) --------------------------------
    void ReportScore(double score, double percent);
    void ReportNodes();
    void ReportDepth(int depth);
    void ReportMoveProgress(int i, int n, int square);
    void ReportBestLine(int depth);
    // The line of a root search: its best move (a square or PassMove; 0 for
    // none), then the table's line after it.
    void ReportBestLine(int depth, int rootMove);
    void BestLine(int depth, std::string& s);
    std::string BestLine(int depth);
    void RootLine(int depth, int rootMove, std::string& s);
    // s := the text of move and the table's line of depth - 1 plies after
    // it; false, s untouched, when move is not a move of the position.
    bool LineThrough(int move, int depth, std::string& s);
    static std::string ScoreText(double score, double percent);

    // Search clock in ms; the system tick count unless replaced (tests use
    // a clock driven by the node count so that timed games replay exactly).
    int64_t Ticks() const;
    // Runs the application's message pump, at most every few milliseconds.
    void PumpMessages();

    // Empty-list helpers, shared by every variant of make and undo.
    void UnlinkEmpty(int square)
    {
        TEmptyNode* node = EmptyNodeOf[square];
        node->Prev->Next = node->Next;
        node->Next->Prev = node->Prev;
    }
    void RelinkEmpty(int square)
    {
        TEmptyNode* node = EmptyNodeOf[square];
        node->Prev->Next = node;
        node->Next->Prev = node;
    }

    // --- fields ------------------------------------------------------------------
    int32_t Width = 0;
    int32_t FirstSquare = 0;
    int32_t LastSquare = 0;
    int64_t TimeLeft = 0;
    double Probability = 0.0;
    int32_t RegionEmpties[4] = {0, 0, 0, 0};
    int32_t Region[BoardCells] = {};
    bool TimeLimited = false;
    std::atomic<bool> Aborted{false}; // the stop flag; set from other threads
    int64_t StartTick = 0;
    int64_t HardTimeLimit = 0;
    uint32_t HashIndex = 0;
    uint32_t HashLock = 0;
    int32_t Selectivity = ScoreInfinity;
    int32_t OwnDiscs = 0;
    int32_t OtherDiscs = 0;
    int32_t FirstInnerSquare = 0;
    int32_t LastInnerSquare = 0;
    TEmptyNode EmptyList[BoardCells + 1] = {};
    TEmptyNode* EmptyNodeOf[BoardCells] = {};
    int32_t Directions[9] = {}; // [1..8]
    std::string Name;
    std::unique_ptr<THashTable> HashTable;
    TBoard Board{};
    uint8_t RootExcluded[BoardCells] = {};
    // Shared by the two engines of a game kind; freed once, with the last.
    std::shared_ptr<TEvaluation> Evaluation;
    int8_t SideToMove = Black;
    int8_t OtherSide = White;
    int32_t BoardSize = 0;
    int64_t NodeCount = 0;
    int32_t Empties = 0;
    int32_t Holes = 0;
    bool ShowWholeLine = true;
    TEngineReportEvent OnScore, OnNodes, OnBestLine, OnDepth, OnMoveProgress;
    std::function<int64_t()> TickSource;

protected:
    // Marks the squares cut from the board (the octagon's corners).
    void SetCutSquares(const int* squares, int count);
    // Fills the empty list from a square order (inner squares only).
    void BuildEmptyList(const int* order, int count);

    bool CutSquare[BoardCells] = {};

    // The stop flag, read by every search.
    bool IsAborted() const { return Aborted.load(std::memory_order_relaxed); }
    // The clock only under a time budget; a stop, from the clock or from
    // another thread, ends every search at once.
    bool TimeCheck()
    {
        if (TimeLimited && Ticks() - StartTick >= HardTimeLimit) Aborted.store(true, std::memory_order_relaxed);
        return IsAborted();
    }

private:
    void ComputeMaxFlips();
    void RequireEvaluation() const;
    int32_t Deepen(int lastDepth, TMoveList& list, int64_t start, int64_t budget, int& depthReached);

    int MaxFlips_[BoardCells] = {};
    int64_t LastPumpTick = 0;

    void ValidatePosition(const TBoard& board, int colour) const;
    template <int Mode>
    int ScanMove(int square, TMoveRecord* rec);
};

// The ordering depths are read at every ordered node of every engine:
// inline, next to the class.
namespace ordering {

// Plies added to the ordering searches of principal-variation nodes near the
// root, where few nodes decide the size of everything below them.
inline constexpr int PVExtraDepth = 4;

// Ordering depth by empties after the move, 10..50.
inline constexpr int DepthByEmpties[41] = {
    0, 0, 0, 0, 0, 0,       // 10..15
    1, 1, 1, 1,             // 16..19
    2, 2, 2,                // 20..22
    3, 3, 3, 3,             // 23..26
    4, 4, 4, 4, 4, 4,       // 27..32
    5, 5, 5, 5,             // 33..36
    6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, // 37..50
};

// Ordering depth by the remaining depth of the node, 0..64.
inline constexpr int DepthByDepth[65] = {
    0, 0, 0, 0, 0, 0, 0,          // 0..6
    1, 1, 1, 1,                   // 7..10
    2, 2, 2,                      // 11..13
    3, 3, 3,                      // 14..16
    4, 4, 4, 4, 4,                // 17..21
    5, 5, 5, 5,                   // 22..25
    6, 6, 6, 6, 6,                // 26..30
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 31..64
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

} // namespace ordering

inline int TOthelloEngine::OrderDepthByEmpties(int empties)
{
    // Below the table the static evaluation is enough; above it the deepest
    // ordering search keeps the cost bounded.
    if (empties < 10) return 0;
    if (empties > 50) return ordering::DepthByEmpties[40];
    return ordering::DepthByEmpties[empties - 10];
}

inline int TOthelloEngine::OrderDepthByDepth(int depth)
{
    if (depth < 0 || depth > 64) return 0;
    return ordering::DepthByDepth[depth];
}

} // namespace kelvaris
