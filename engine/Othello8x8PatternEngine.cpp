/*
 * Move primitives for the 8x8 engine on its framed 10x10 board of int8 cells, where the steps ±1,
 * ±10, ±9 and ±11 walk the eight directions from a square. Every primitive builds on RunLength:
 * CollectRun and PlayRun turn a run into flipped squares, CountFlips sums the runs and IsLegalMove
 * stops at the first one. ComputeMoveHashed also folds the move's key change, and
 * GenerateMovesHashed links one such record per legal empty square. The constructor fills the
 * row-byte flip keys that GenerateMovesBitboard folds per row of a flips bitboard.
 */
#include "Othello8x8PatternEngine.h"

namespace kelvaris {

namespace {

// Length of the opponent run from p in direction D that the mover brackets,
// 0 when none. Reads stop at the first cell that is not the opponent's, so
// no read leaves the framed board. A bracketed run holds at most 6 discs.
template <int D>
inline int RunLength(const int8_t* p, int8_t opp, int8_t me)
{
    if (p[D] != opp) return 0;
    if (p[2 * D] != opp) return p[2 * D] == me ? 1 : 0;
    if (p[3 * D] != opp) return p[3 * D] == me ? 2 : 0;
    if (p[4 * D] != opp) return p[4 * D] == me ? 3 : 0;
    if (p[5 * D] != opp) return p[5 * D] == me ? 4 : 0;
    if (p[6 * D] != opp) return p[6 * D] == me ? 5 : 0;
    return p[7 * D] == me ? 6 : 0;
}

// Appends the k discs of a run, nearest first.
template <int D>
inline void AppendRun(uint8_t* flipped, int& n, int square, int k)
{
    for (int i = 1; i <= k; ++i) flipped[n++] = static_cast<uint8_t>(square + i * D);
}

// Records a run's flipped squares without touching the board.
template <int D>
inline void CollectRun(const int8_t* p, int8_t opp, int8_t me, uint8_t* flipped, int& n, int square)
{
    const int k = RunLength<D>(p, opp, me);
    if (k) AppendRun<D>(flipped, n, square, k);
}

// Flips the run on the board while recording it. Runs in different directions share no cells, so
// one direction's writes never change what a later direction reads.
template <int D>
inline void PlayRun(int8_t* board, int8_t opp, int8_t me, uint8_t* flipped, int& n, int square)
{
    const int k = RunLength<D>(board + square, opp, me);
    for (int i = 1; i <= k; ++i) {
        board[square + i * D] = me;
        flipped[n++] = static_cast<uint8_t>(square + i * D);
    }
}

} // namespace

TOthello8x8PatternEngine::TOthello8x8PatternEngine(std::string name, double hashBits,
                                                   std::shared_ptr<TEvaluation> evaluation)
    : TOthelloPatternEngine(std::move(name), 8, hashBits, std::move(evaluation)),
      SolverTable(std::make_unique<THashTable>(SolverTableBits))
{
    // Each entry is the xor of the Flip keys of the set columns of one row byte. For example, row
    // 0 with byte 0b101 gives Flip[part][11] ^ Flip[part][13]. A flips bitboard then folds in one
    // lookup per occupied row instead of one per disc.
    for (int row = 0; row < 8; ++row)
        for (int byte = 0; byte < 256; ++byte)
            for (int col = 0; col < 8; ++col)
                if (byte & (1 << col))
                    for (int part = 0; part < 2; ++part)
                        FlipRowKeys[row][byte][part] ^= HashTable->Flip[part][10 * (row + 1) + col + 1];
}

void TOthello8x8PatternEngine::InitEmptyList() { BuildEmptyList(SquareOrder8x8.data(), 64); }

int TOthello8x8PatternEngine::ComputeMoveHashed(int square, TMoveRecord& rec)
{
    const int8_t me = SideToMove, opp = OtherSide;
    const int8_t* p = Board.data() + square;
    uint8_t* f = rec.Flipped;
    int n = 0;
    CollectRun<1>(p, opp, me, f, n, square);
    CollectRun<10>(p, opp, me, f, n, square);
    CollectRun<9>(p, opp, me, f, n, square);
    CollectRun<11>(p, opp, me, f, n, square);
    CollectRun<-1>(p, opp, me, f, n, square);
    CollectRun<-10>(p, opp, me, f, n, square);
    CollectRun<-9>(p, opp, me, f, n, square);
    CollectRun<-11>(p, opp, me, f, n, square);
    rec.FlipCount = n;
    // Cleared first, so a move that flips nothing carries a zero delta and keeps the Square of the
    // record's previous use.
    rec.HashDelta[0] = rec.HashDelta[1] = 0;
    if (n) {
        const THashTable& t = *HashTable;
        // The key of the mover's new disc on the square, with each flipped disc's Flip key xored
        // in.
        uint32_t d0 = t.Keys[0][me + 1][square], d1 = t.Keys[1][me + 1][square];
        for (int i = 0; i < n; ++i) {
            d0 ^= t.Flip[0][f[i]];
            d1 ^= t.Flip[1][f[i]];
        }
        rec.HashDelta[0] = d0;
        rec.HashDelta[1] = d1;
        // Set only for a legal move, as in ComputeMove and PlayFlips.
        rec.Square = square;
    }
    return n;
}

int TOthello8x8PatternEngine::ComputeMove(int square, TMoveRecord& rec)
{
    const int8_t me = SideToMove, opp = OtherSide;
    const int8_t* p = Board.data() + square;
    uint8_t* f = rec.Flipped;
    int n = 0;
    CollectRun<1>(p, opp, me, f, n, square);
    CollectRun<-1>(p, opp, me, f, n, square);
    CollectRun<9>(p, opp, me, f, n, square);
    CollectRun<-9>(p, opp, me, f, n, square);
    CollectRun<10>(p, opp, me, f, n, square);
    CollectRun<-10>(p, opp, me, f, n, square);
    CollectRun<11>(p, opp, me, f, n, square);
    CollectRun<-11>(p, opp, me, f, n, square);
    rec.FlipCount = n;
    // no key change: the searches without table make and undo these records
    rec.HashDelta[0] = rec.HashDelta[1] = 0;
    // The Flipped order differs from ComputeMoveHashed's, but it is the same set of squares.
    if (n) rec.Square = square;
    return n;
}

int TOthello8x8PatternEngine::PlayFlips(int square, TMoveRecord& rec)
{
    const int8_t me = SideToMove, opp = OtherSide;
    int8_t* b = Board.data();
    uint8_t* f = rec.Flipped;
    int n = 0;
    PlayRun<1>(b, opp, me, f, n, square);
    PlayRun<10>(b, opp, me, f, n, square);
    PlayRun<9>(b, opp, me, f, n, square);
    PlayRun<11>(b, opp, me, f, n, square);
    PlayRun<-1>(b, opp, me, f, n, square);
    PlayRun<-10>(b, opp, me, f, n, square);
    PlayRun<-9>(b, opp, me, f, n, square);
    PlayRun<-11>(b, opp, me, f, n, square);
    rec.FlipCount = n;
    if (n) {
        // The new disc goes down only after all eight runs. RunLength never reads p[0], so the
        // order does not change the count, and a move that flips nothing leaves the board
        // untouched.
        b[square] = me;
        rec.Square = square;
    }
    return n;
}

int TOthello8x8PatternEngine::CountFlips(int square)
{
    const int8_t me = SideToMove, opp = OtherSide;
    const int8_t* p = Board.data() + square;
    return RunLength<1>(p, opp, me) + RunLength<10>(p, opp, me) + RunLength<9>(p, opp, me) +
           RunLength<11>(p, opp, me) + RunLength<-1>(p, opp, me) + RunLength<-10>(p, opp, me) +
           RunLength<-9>(p, opp, me) + RunLength<-11>(p, opp, me);
}

bool TOthello8x8PatternEngine::IsLegalMove(int square)
{
    const int8_t me = SideToMove, opp = OtherSide;
    const int8_t* p = Board.data() + square;
    // Stops at the first direction with a bracketed run, so legality costs less than a full count.
    return RunLength<1>(p, opp, me) || RunLength<10>(p, opp, me) || RunLength<9>(p, opp, me) ||
           RunLength<11>(p, opp, me) || RunLength<-1>(p, opp, me) || RunLength<-10>(p, opp, me) ||
           RunLength<-9>(p, opp, me) || RunLength<-11>(p, opp, me);
}

int TOthello8x8PatternEngine::CornerStability(int colour)
{
    const int8_t c = static_cast<int8_t>(colour);
    const auto& b = Board;
    int n = 0;
    // Each owned corner adds 1, plus 1 for each of its two edge neighbours the colour also owns.
    // For example, b[11] and b[12] owned but not b[21] add 2. The total is at most 12.
    if (b[11] == c) n += 1 + (b[12] == c) + (b[21] == c);
    if (b[81] == c) n += 1 + (b[82] == c) + (b[71] == c);
    if (b[18] == c) n += 1 + (b[17] == c) + (b[28] == c);
    if (b[88] == c) n += 1 + (b[87] == c) + (b[78] == c);
    return n;
}

void TOthello8x8PatternEngine::GenerateMovesHashed(TMoveList& list)
{
    // Rec[0] only heads the chain. Candidates are written into free, which advances only when the
    // move is legal, so an illegal square's record is overwritten by the next square's.
    TMoveRecord* last = &list.Rec[0];
    TMoveRecord* free = &list.Rec[1];
    for (TEmptyNode* e = EmptyList[0].Next; e->Square != 0; e = e->Next) {
        // The qualified call skips virtual dispatch on this hot loop.
        if (TOthello8x8PatternEngine::ComputeMoveHashed(e->Square, *free) > 0) {
            last->Next = free;
            last = free;
            ++free;
        }
    }
    // Ends the chain. With no legal move, Rec[0].Next is null.
    last->Next = nullptr;
}

int TOthello8x8PatternEngine::CornerStabilityOf(uint64_t b)
{
    int n = 0;
    // Same count as CornerStability, read from one side's bitboard instead of the mailbox.
    if (b & SquareBit8x8(11)) n += 1 + ((b >> BitOf8x8(12)) & 1) + ((b >> BitOf8x8(21)) & 1);
    if (b & SquareBit8x8(18)) n += 1 + ((b >> BitOf8x8(17)) & 1) + ((b >> BitOf8x8(28)) & 1);
    if (b & SquareBit8x8(81)) n += 1 + ((b >> BitOf8x8(82)) & 1) + ((b >> BitOf8x8(71)) & 1);
    if (b & SquareBit8x8(88)) n += 1 + ((b >> BitOf8x8(87)) & 1) + ((b >> BitOf8x8(78)) & 1);
    return n;
}

} // namespace kelvaris
