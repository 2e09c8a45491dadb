// The abstract engine: framed board, empty-square list, keys, move
// primitives and make/undo. Board engines derive from it and override the
// primitives they specialise.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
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
    virtual int CornerStability(int colour);
    virtual void MakeMove(TMoveRecord& rec);
    virtual void MakeMoveParity(TMoveRecord& rec);
    virtual void MakeMoveQuick(TMoveRecord& rec);
    virtual void UndoMove(TMoveRecord& rec);
    virtual void UndoMoveQuick(TMoveRecord& rec);
    virtual void UndoMoveParity(TMoveRecord& rec);
    virtual void SetPosition(const TBoard& board, int colour);
    virtual void GenerateMovesHashed(TMoveList& list);

    // --- set-up ---------------------------------------------------------------
    void NewGamePosition();
    void InitFrame(TBoard& board) const;
    void ComputeHash();
    void InitRegions();
    void CountRegionEmpties();

    // --- queries and small operations --------------------------------------
    static int8_t OpponentOf(int colour) { return colour == -1 ? 1 : -1; }
    int SquareCount() const { return BoardSize * BoardSize - Holes; }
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
    int CountMoves();
    int CountMoves(int /*ignoredColour*/) { return CountMoves(); }
    void MoveToText(int square, std::string& text) const;
    std::string MoveToText(int square) const;

    bool IsInnerSquare(int square) const;
    bool IsCutSquare(int square) const { return square >= 0 && square < BoardCells && CutSquare[square]; }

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

protected:
    // Marks the squares cut from the board (the octagon's corners).
    void SetCutSquares(const int* squares, int count);
    // Fills the empty list from a square order (inner squares only).
    void BuildEmptyList(const int* order, int count);

    bool CutSquare[BoardCells] = {};

private:
    void ValidatePosition(const TBoard& board, int colour) const;
    template <int Mode> int ScanMove(int square, TMoveRecord* rec);
};

} // namespace kelvaris
