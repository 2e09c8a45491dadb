// The 8x8 engine: board primitives written out for 8x8, the fixed square
// order, corner stability, the generated bitboard move code and the exact
// bitboard endgame solver.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "Othello8x8VectorFlips.h"
#include "OthelloPatternEngine.h"

namespace kelvaris {

// Order of the empty-square list: corners first, the squares next to a
// corner last, the centre (empty only in set-up positions) at the very end.
inline constexpr std::array<int, 64> SquareOrder8x8 = {
    11, 18, 81, 88,                  //
    13, 16, 31, 38, 61, 68, 83, 86,  //
    33, 36, 63, 66,                  //
    14, 15, 41, 48, 51, 58, 84, 85,  //
    34, 35, 43, 46, 53, 56, 64, 65,  //
    24, 25, 42, 47, 52, 57, 74, 75,  //
    23, 26, 32, 37, 62, 67, 73, 76,  //
    12, 17, 21, 28, 71, 78, 82, 87,  //
    22, 27, 72, 77,                  //
    44, 54, 45, 55};

// Bit of square 10*row+col (rows and columns 1..8): 8*(row-1) + (col-1).
constexpr int BitOf8x8(int square) { return 8 * (square / 10 - 1) + (square % 10 - 1); }
constexpr uint64_t SquareBit8x8(int square) { return uint64_t{1} << BitOf8x8(square); }
constexpr int SquareOfBit8x8(int bit) { return 10 * (bit / 8 + 1) + bit % 8 + 1; }

// One legal move of the exact solver's hash layer: the position after it
// and its keys. Kept small so a node's list stays in a few cache lines.
struct TBitboardMove {
    uint64_t MoverBits;    // discs of the side that moved, after the move
    uint64_t OpponentBits; // discs of the other side, after the move
    uint64_t Replies;      // the other side's moves after the move
    uint32_t Key[2];       // index and lock key after the move
    int32_t SortKey;
    uint8_t Square;
    uint8_t FlipCount;
    uint8_t Rank;          // the square's place in SquareOrder8x8
};

// The generated per-square code of the flipped discs, by square number
// 0..99 (Othello8x8BitboardMoves.cpp).
using TFlipsFunction = uint64_t (*)(uint64_t mover, uint64_t opponent);
extern const TFlipsFunction FlipsBySquare8x8[100];

// The discs a move of the mover P on `square` (0..99) flips; frame squares
// flip nothing.
inline uint64_t Flips8x8(int square, uint64_t P, uint64_t O)
{
#ifdef KELVARIS_VECTOR_FLIPS
    return VectorFlips8x8(square, P, O);
#else
    return FlipsBySquare8x8[square](P, O);
#endif
}

// No 8x8 position has more than 32 legal moves; room for every empty square.
inline constexpr int MaxBitboardMoves = 64;

class TOthello8x8PatternEngine : public TOthelloPatternEngine {
public:
    TOthello8x8PatternEngine(std::string name, double hashBits, std::shared_ptr<TEvaluation> evaluation);

    // --- primitives written out for 8x8 ---------------------------------------
    void InitEmptyList() override;
    int ComputeMoveHashed(int square, TMoveRecord& rec) override;
    int ComputeMove(int square, TMoveRecord& rec) override;
    int PlayFlips(int square, TMoveRecord& rec) override;
    int CountFlips(int square) override;
    bool IsLegalMove(int square) override;
    int CornerStability(int colour) override;
    void GenerateMovesHashed(TMoveList& list) override;

    // The solver's nodes find their transpositions close by, and there are
    // more of them than of all the others: a table of their own, of a few
    // megabytes, keeps their probes near the cache in a long solve, where the
    // large table's random reads would each go to memory, and leaves the large
    // one its slots for the deeper nodes. Final, so that the solver's call at
    // every node is resolved at compile time.
    static constexpr int SolverTableEmpties = 12;
    static constexpr double SolverTableBits = 19;
    THashTable& TableFor(int empties) final { return empties <= SolverTableEmpties ? *SolverTable : *HashTable; }
    void ClearTables() override
    {
        TOthelloPatternEngine::ClearTables();
        SolverTable->Clear();
    }

    // --- generated bitboard move code (Othello8x8BitboardMoves.cpp) -----------
    // Plays the side to move's disc on the bitboards; 0 = illegal, nothing changed.
    int MakeMoveBitboard(int square)
    {
        const uint64_t f = FlipsBitboard(square, OwnBits, OppBits);
        if (f == 0) return 0;
        OwnBits |= f | SquareBit8x8(square);
        OppBits ^= f;
        return PopCount64(f);
    }
    // Discs a move would flip; writes nothing.
    int CountFlipsBitboard(int square) const { return CountFlipsBits(square, OwnBits, OppBits); }
    // The same for any pair of bitboards (mover, opponent).
    static int CountFlipsBits(int square, uint64_t P, uint64_t O) { return PopCount64(FlipsBitboard(square, P, O)); }
    // The discs a move of the mover P on the square would flip; squares
    // outside 11..88 and frame squares flip nothing.
    static uint64_t FlipsBitboard(int square, uint64_t P, uint64_t O)
    {
        return static_cast<unsigned>(square) < 100 ? Flips8x8(square, P, O) : 0;
    }

    // --- exact solver, fewer than 14 empties; values in discs ---------------
    int SolveExact(int alpha, int beta, bool passed);
    // `legal`: the side to move's moves when the caller knows them, else UnknownMoves.
    static constexpr uint64_t UnknownMoves = ~uint64_t{0};
    int SolveHashed(int alpha, int beta, bool passed, uint64_t legal = UnknownMoves);
    int SolveParity(int alpha, int beta, bool passed);
    int SolveFew(int alpha, int beta, bool passed);
    int SolveLast3(int alpha, int beta, bool passed);
    int SolveLast2(int alpha, int beta, bool passed, int square1, int square2);

    // The mailbox board as bitboards of the side to move and the other side.
    void BoardBitboards(uint64_t& own, uint64_t& opp) const;
    void BuildBitboards() { BoardBitboards(OwnBits, OppBits); }
    // Legal moves of the side to move in bit order; returns their number.
    // `known`: the move set when the caller has it.
    int GenerateMovesBitboard(TBitboardMove* list, uint64_t known = UnknownMoves);
    void OrderFastestFirst(TBitboardMove* list, int count);
    uint64_t MobilityBitboard() const { return Mobility(OwnBits, OppBits); }
    static int PopCount64(uint64_t bits) { return __builtin_popcountll(bits); }
    int CornerStabilityBitboard(int colour) const { return CornerStabilityOf(colour == SideToMove ? OwnBits : OppBits); }
    static int CountStableDiscs(uint64_t discs, uint64_t others, int threshold);
    // Stable discs a side needs for its bound 2k - 64 to reach `score`; huge
    // (never met) when the score lies below -65.
    static constexpr int StableDiscsToReach(int score)
    {
        return static_cast<int>(static_cast<uint32_t>(score + 65) >> 1);
    }
    // A window near the mover's own wipe-out (beta close to -64) is reached by
    // any move after which the mover holds a few stable discs: true when one
    // does, with the bound it gives in `bound`. Cheaper than ordering the
    // moves, which such a node would otherwise pay before its first child
    // found the same.
    static constexpr int MoveStabilityBeta = -56;
    static bool MoveStabilityCut(uint64_t P, uint64_t O, int beta, int& bound)
    {
        return beta <= MoveStabilityBeta && AnyMoveStable(P, O, beta, bound);
    }
    static bool AnyMoveStable(uint64_t P, uint64_t O, int beta, int& bound);

    // --- endgame searches from 14 empties; values in discs ---------------------
    int32_t EndSearchPV(int32_t alpha, int32_t beta, bool passed, int32_t& margin) override;
    int32_t EndSearchScout(int32_t alpha, int32_t beta, bool passed, int32_t& margin) override;
    int SelectiveEndSearch(int alpha, int beta, bool passed, int& margin, int rankSum);
    // The body of EndSearchPV (PV) and SelectiveEndSearch.
    template <bool PV>
    int EndgameNode(int alpha, int beta, bool passed, int& margin, int rankSum);
    // An endgame entry searched at least as selectively as the node; its
    // depth is not compared.
    bool TrustedEndEntry(const THashEntry& e) const { return e.DiscFlag == 1 && e.Margin >= Selectivity; }
    // A node without a move: the end of the game, else `afterPass` (the
    // other side's search of the same position), stored as a pass.
    template <class Search>
    int PassNode(int alpha, int beta, bool passed, int storedMargin, Search&& afterPass)
    {
        if (passed) return FinalDiscValue();
        const int v = afterPass();
        if (!IsAborted())
            TableFor(Empties).Store(HashIndex, HashLock, static_cast<uint8_t>(Empties), alpha, beta, v, PassMove,
                                    storedMargin, 1);
        return v;
    }
    // The stable discs of either side bound the final score: true when they
    // decide the node for its window, with the bound in `bound`. Works on the
    // mailbox board; exact under any selectivity.
    bool EndStabilityCut(int alpha, int beta, int& bound) const;
    // Orders the moves linked after `head`, which stays where it is.
    // `orderingFloor`: the searches' values below it (midgame units) may be bounds.
    // `pv`: for a principal-variation node with many empties, whose ordering
    // searches go deeper.
    void OrderEndgameMoves(TMoveRecord* head, double threshold, int32_t orderingFloor, bool pv);
    // NegaScout with the table, midgame units: ordering and ProbCut tests.
    int ShallowSearch(int depth, int alpha, int beta, bool passed);
    void OrderMovesByShallowSearch(TMoveList& list, int depth);

    // Ordering depths by empties after the move and by remaining depth;
    // both clamp their index to the table.

    static uint64_t Mobility(uint64_t own, uint64_t opp);
    // Empty squares next to the opponent's discs: where the side to move
    // may find moves later.
    static int PotentialMobility(uint64_t own, uint64_t opp);
    static int CornerStabilityOf(uint64_t bits);

    uint64_t OwnBits = 0; // discs of the side to move, during a solve only
    uint64_t OppBits = 0;

private:
    std::unique_ptr<THashTable> SolverTable;
    // The xor of the two flip keys of the discs of one row's byte: by row
    // (0..7), byte, key part. A move's keys from its flipped-disc bitboard.
    std::array<std::array<std::array<uint32_t, 2>, 256>, 8> FlipRowKeys{};
    // The empty list packed one square a byte, first square lowest (at most
    // 8 squares), and the parity of the four quadrants' empty counts.
    uint64_t PackedEmpties() const;
    unsigned QuadrantParity() const;
    void SwapBitboardsAndCounts()
    {
        const uint64_t b = OwnBits;
        OwnBits = OppBits;
        OppBits = b;
        const int32_t d = OwnDiscs;
        OwnDiscs = OtherDiscs;
        OtherDiscs = d;
    }
    // The pass of the solver's hash layer, where the bitboards hold the position.
    template <class Search>
    int AfterBitboardPass(Search&& search)
    {
        SwapBitboardsAndCounts();
        std::swap(SideToMove, OtherSide);
        ToggleSideKeys();
        const int v = -search();
        RestoreSideKeys();
        std::swap(SideToMove, OtherSide);
        SwapBitboardsAndCounts();
        return v;
    }
};

} // namespace kelvaris
