/*
 * Sets up the framed board and its geometry and runs the move primitives that every search builds
 * on. The constructor fixes the frame size, the quadrants and each square's flip bound.
 * SetPosition checks a board, counts discs and empties, rebuilds the doubly linked empty list and
 * recomputes the keys from scratch; moves can be generated only after it. One template, ScanMove,
 * serves counting, recording, hashing, writing flips to the board and a bare legality test. Make
 * and undo change the board, the disc counts, the empty list and the keys by the same record, and
 * undos must come in reverse order of the makes.
 */
#include "OthelloEngine.h"

#include <stdexcept>

#include "GameKinds.h"

namespace kelvaris {

TOthelloEngine::TOthelloEngine(std::string name, int n, double hashBits) : Name(std::move(name))
{
    if (n != 8 && n != 10) throw std::runtime_error("Unsupported board size " + std::to_string(n));
    BoardSize = n;
    // One frame cell on each side: for n 8, Width is 10, squares run 0..99, FirstInnerSquare is 11
    // (a1) and LastInnerSquare is 99 - 10 - 1 = 88 (h8).
    Width = n + 2;
    FirstSquare = 0;
    LastSquare = Width * Width - 1;
    FirstInnerSquare = n + 3;
    LastInnerSquare = LastSquare - Width - 1;
    Holes = 0;
    ShowWholeLine = true;
    InitDirections(Directions, Width);
    HashTable = std::make_unique<THashTable>(hashBits);
    InitFrame(Board);
    InitRegions();
    ComputeMaxFlips();
    if (n == 8) {
        // A side keeps few discs through more of an 8x8 game: the wider
        // tests would slow its searches by a tenth.
        WipeOutReach = 6;
        ForcedReach = 4;
        DoomedReach = 3;
        DeepReach = 2;
    }
}

void TOthelloEngine::ComputeMaxFlips()
{
    // Per direction a move flips at most the inner squares up to the edge
    // (or a cut square) but the last one, which must close the line.
    for (int s = 0; s < BoardCells; ++s) {
        MaxFlips_[s] = 0;
        // Frame and cut squares keep a bound of 0.
        if (!IsInnerSquare(s)) continue;
        int total = 0;
        for (int k = 1; k <= 8; ++k) {
            int run = 0;
            // The walk stops at the first frame or cut square. Corner 11 on 8x8 has runs of 7
            // along the row, the column and the diagonal, so its bound is 3 * 6 = 18.
            for (int p = s + Directions[k]; p >= 0 && p < BoardCells && IsInnerSquare(p); p += Directions[k]) ++run;
            // A run of 1 cannot flip, because that neighbour would have to be both the flipped
            // disc and the closing one.
            if (run > 1) total += run - 1;
        }
        MaxFlips_[s] = total;
    }
}

TOthelloEngine::~TOthelloEngine() = default;

bool TOthelloEngine::IsInnerSquare(int square) const
{
    // Rejects frame rows cheaply before the division.
    if (square < FirstInnerSquare || square > LastInnerSquare) return false;
    int row = square / Width, col = square % Width;
    return row >= 1 && row <= BoardSize && col >= 1 && col <= BoardSize && !CutSquare[square];
}

void TOthelloEngine::SetCutSquares(const int* squares, int count)
{
    for (int i = 0; i < count; ++i) CutSquare[squares[i]] = true;
    Holes = count;
    // Cut squares shorten the runs, so the bounds are recomputed.
    ComputeMaxFlips();
}

void TOthelloEngine::InitFrame(TBoard& board) const
{
    board.fill(Outside);
    for (int s = FirstSquare; s <= LastSquare; ++s) {
        int row = s / Width, col = s % Width;
        // Cells past LastSquare keep the Outside that fill gave them.
        board[s] = (row == 0 || col == 0 || row == BoardSize + 1 || col == BoardSize + 1) ? Outside : Empty;
    }
}

void TOthelloEngine::InitRegions()
{
    const int half = BoardSize / 2;
    // Frame cells get region 4, outside the four counters.
    for (int s = 0; s < BoardCells; ++s) Region[s] = 4;
    for (int s = FirstSquare; s <= LastSquare; ++s) {
        int row = s / Width, col = s % Width;
        // Gives quadrants 0..3. With 8x8, half is 4, so row 6 col 3 maps to (2 / 4) + 2 * (5 / 4)
        // = 2.
        if (row >= 1 && row <= BoardSize && col >= 1 && col <= BoardSize)
            Region[s] = (col - 1) / half + 2 * ((row - 1) / half);
    }
}

void TOthelloEngine::CountRegionEmpties()
{
    RegionEmpties[0] = RegionEmpties[1] = RegionEmpties[2] = RegionEmpties[3] = 0;
    // Walks from the head sentinel up to the tail sentinel, whose Square is 0. Region must already
    // be filled.
    for (TEmptyNode* n = EmptyList[0].Next; n->Square != 0; n = n->Next) ++RegionEmpties[Region[n->Square]];
}

void TOthelloEngine::BuildEmptyList(const int* order, int count)
{
    // Squares left out of the list keep a null node.
    for (int s = 0; s < BoardCells; ++s) EmptyNodeOf[s] = nullptr;
    int k = 0;
    // Node 0 is the head sentinel and node k + 1 the tail, both with Square 0, so every walk stops
    // there. Non-empty squares are skipped, so the list follows `order`.
    EmptyList[0].Square = 0;
    EmptyList[0].Prev = nullptr;
    for (int i = 0; i < count; ++i) {
        int sq = order[i];
        if (Board[sq] != Empty) continue;
        ++k;
        EmptyList[k].Square = sq;
        EmptyList[k].Prev = &EmptyList[k - 1];
        EmptyList[k - 1].Next = &EmptyList[k];
        EmptyNodeOf[sq] = &EmptyList[k];
    }
    TEmptyNode& tail = EmptyList[k + 1];
    tail.Square = 0;
    tail.Prev = &EmptyList[k];
    tail.Next = nullptr;
    EmptyList[k].Next = &tail;
}

void TOthelloEngine::InitEmptyList()
{
    int order[BoardCells];
    int count = 0;
    // Row-major order over the inner squares.
    for (int s = FirstInnerSquare; s <= LastInnerSquare; ++s)
        if (IsInnerSquare(s)) order[count++] = s;
    BuildEmptyList(order, count);
}

void TOthelloEngine::ValidatePosition(const TBoard& board, int colour) const
{
    if (colour != Black && colour != White)
        throw std::runtime_error("Invalid side to move " + std::to_string(colour) +
                                 ": must be 1 (black) or -1 (white)");
    for (int s = FirstSquare; s <= LastSquare; ++s) {
        const int v = board[s];
        // Cut squares are not inner, so they too must hold Outside.
        if (IsInnerSquare(s)) {
            if (v != Empty && v != Black && v != White)
                throw std::runtime_error("Invalid cell value " + std::to_string(v) + " on square " + MoveToText(s) +
                                         ": must be 0, 1 or -1");
        } else if (v != Outside) {
            throw std::runtime_error("Invalid cell value " + std::to_string(v) + " on frame cell " + std::to_string(s) +
                                     ": must be Outside");
        }
    }
}

void TOthelloEngine::SetPosition(const TBoard& board, int colour)
{
    ValidatePosition(board, colour);
    Board = board;
    NodeCount = 0;
    SideToMove = static_cast<int8_t>(colour);
    OtherSide = OpponentOf(colour);
    OwnDiscs = OtherDiscs = Empties = 0;
    for (int s = FirstInnerSquare; s <= LastInnerSquare; ++s) {
        if (!IsInnerSquare(s)) continue;
        if (Board[s] == SideToMove) ++OwnDiscs;
        else if (Board[s] == OtherSide) ++OtherDiscs;
        else if (Board[s] == Empty) ++Empties;
    }
    // RegionEmpties is not counted here; the parity make and undo need CountRegionEmpties first.
    InitRegions();
    InitEmptyList();
    ComputeHash();
}

void TOthelloEngine::NewGamePosition() { SetPosition(StartBoard(BoardType()), Black); }

void TOthelloEngine::ComputeHash()
{
    const THashTable& t = *HashTable;
    uint32_t index = 0, lock = 0;
    // With white to move, the keys start from the side key.
    if (SideToMove == White) {
        index = t.SideKey[0];
        lock = t.SideKey[1];
    }
    int discs = 0;
    for (int s = FirstInnerSquare; s <= LastInnerSquare; ++s) {
        const int c = Board[s];
        if (c == Outside) continue;
        // c + 1 maps -1, 0 and 1 to 0..2, so empty squares are keyed too.
        index ^= t.Keys[0][c + 1][s];
        lock ^= t.Keys[1][c + 1][s];
        if (c != Empty) ++discs;
    }
    // Every disc key carries a side key; an odd number of discs would leave
    // one behind and make the key depend on disc parity, not the side.
    if (discs & 1) {
        index ^= t.SideKey[0];
        lock ^= t.SideKey[1];
    }
    HashIndex = index;
    HashLock = lock;
}

// Mode 0: count only; 1: fill record; 2: fill record and key delta;
// 3: fill record and write the flips to the board; 4: legality only.
template <int Mode>
int TOthelloEngine::ScanMove(int square, TMoveRecord* rec)
{
    const int8_t me = SideToMove, opp = OtherSide;
    int count = 0;
    // The order of the directions fixes the order of Flipped.
    for (int k = 8; k >= 1; --k) {
        const int d = Directions[k];
        int p = square + d;
        if (Board[p] != opp) continue;
        // Frame cells end the run, as they are never the opponent's.
        do p += d;
        while (Board[p] == opp);
        if (Board[p] != me) continue;
        // Legality stops at the first line that closes.
        if constexpr (Mode == 4) return 1;
        for (int q = square + d; q != p; q += d) {
            if constexpr (Mode == 1 || Mode == 2 || Mode == 3) rec->Flipped[count] = static_cast<uint8_t>(q);
            if constexpr (Mode == 3) Board[q] = me;
            ++count;
        }
    }
    if constexpr (Mode == 1 || Mode == 2 || Mode == 3) {
        rec->FlipCount = count;
        // Without flips, Square keeps its old value, and callers then drop the record.
        if (count > 0) rec->Square = square;
    }
    if constexpr (Mode == 1) {
        rec->HashDelta[0] = rec->HashDelta[1] = 0;
    }
    if constexpr (Mode == 2) {
        const THashTable& t = *HashTable;
        // The mover's key on the square xor the Flip key of each flipped square. ToggleMoveKeys
        // applies it for both make and undo, since xor undoes itself.
        uint32_t d0 = t.Keys[0][me + 1][square], d1 = t.Keys[1][me + 1][square];
        for (int i = 0; i < count; ++i) {
            d0 ^= t.Flip[0][rec->Flipped[i]];
            d1 ^= t.Flip[1][rec->Flipped[i]];
        }
        rec->HashDelta[0] = d0;
        rec->HashDelta[1] = d1;
    }
    if constexpr (Mode == 3) {
        // The flips went in during the scan; the directions of one square share no cells, so later
        // directions are unaffected.
        if (count > 0) Board[square] = me;
    }
    return count;
}

int TOthelloEngine::ComputeMoveHashed(int square, TMoveRecord& rec) { return ScanMove<2>(square, &rec); }
int TOthelloEngine::ComputeMove(int square, TMoveRecord& rec) { return ScanMove<1>(square, &rec); }
int TOthelloEngine::PlayFlips(int square, TMoveRecord& rec) { return ScanMove<3>(square, &rec); }
int TOthelloEngine::CountFlips(int square) { return ScanMove<0>(square, nullptr); }
bool TOthelloEngine::IsLegalMove(int square) { return ScanMove<4>(square, nullptr) != 0; }

int TOthelloEngine::CornerStability(int) { return 0; }

int TOthelloEngine::CountMoves()
{
    int n = 0;
    // Each empty square needs only the legality scan.
    for (TEmptyNode* e = EmptyList[0].Next; e->Square != 0; e = e->Next)
        if (IsLegalMove(e->Square)) ++n;
    return n;
}

void TOthelloEngine::GenerateMovesHashed(TMoveList& list)
{
    // Rec[0] is the list head. A record is kept, and `free` moves on, only when the move flips;
    // otherwise the slot is reused for the next square.
    TMoveRecord* last = &list.Rec[0];
    TMoveRecord* free = &list.Rec[1];
    for (TEmptyNode* e = EmptyList[0].Next; e->Square != 0; e = e->Next) {
        if (ComputeMoveHashed(e->Square, *free) > 0) {
            last->Next = free;
            last = free;
            ++free;
        }
    }
    last->Next = nullptr;
}

void TOthelloEngine::MakeMove(TMoveRecord& rec)
{
    const int8_t me = SideToMove;
    // Keys follow only with a record from ComputeMoveHashed, because ComputeMove leaves a zero
    // delta. The caller switches sides.
    Board[rec.Square] = me;
    for (int i = 0; i < rec.FlipCount; ++i) Board[rec.Flipped[i]] = me;
    CountMove(rec.Square, rec.FlipCount);
    ToggleMoveKeys(rec);
}

void TOthelloEngine::MakeMoveParity(TMoveRecord& rec)
{
    MakeMove(rec);
    // Needs RegionEmpties counted first.
    --RegionEmpties[Region[rec.Square]];
}

void TOthelloEngine::MakeMoveQuick(TMoveRecord& rec)
{
    // Leaves the board to the caller, for example after PlayFlips wrote it.
    CountMove(rec.Square, rec.FlipCount);
    ToggleMoveKeys(rec);
}

void TOthelloEngine::UndoMove(TMoveRecord& rec)
{
    // Expects the mover to be the side to move again, so the caller switches back before undoing.
    const int8_t opp = OtherSide;
    Board[rec.Square] = Empty;
    for (int i = 0; i < rec.FlipCount; ++i) Board[rec.Flipped[i]] = opp;
    UncountMove(rec.Square, rec.FlipCount);
    ToggleMoveKeys(rec);
}

void TOthelloEngine::UndoMoveQuick(TMoveRecord& rec)
{
    UncountMove(rec.Square, rec.FlipCount);
    ToggleMoveKeys(rec);
}

void TOthelloEngine::UndoMoveParity(TMoveRecord& rec)
{
    UndoMove(rec);
    ++RegionEmpties[Region[rec.Square]];
}

void TOthelloEngine::MoveToText(int square, std::string& text) const
{
    // Column 1 is 'a' and the row prints as is: square 11 gives "a1", and row 10 of 10x10 gives
    // "a10".
    const int col = square % Width, row = square / Width;
    text.clear();
    text.push_back(static_cast<char>('a' + col - 1));
    text += std::to_string(row);
}

std::string TOthelloEngine::MoveToText(int square) const
{
    std::string t;
    MoveToText(square, t);
    return t;
}

bool TOthelloEngine::PlaySquare(int square)
{
    if (square == PassMove) {
        ToggleSideKeys();
        SwitchPlayer();
        return true;
    }
    TMoveList list;
    // The generated record carries the key delta, so the keys follow the move.
    GenerateMovesHashed(list);
    for (TMoveRecord* r = list.First(); r; r = r->Next)
        if (r->Square == square) {
            MakeMove(*r);
            SwitchPlayer();
            return true;
        }
    return false;
}

bool TOthelloEngine::GameOver()
{
    if (CountMoves() > 0) return false;
    // Only counts the other side's moves and switches back, so the position and the keys are
    // unchanged.
    SwitchPlayer();
    const bool over = CountMoves() == 0;
    SwitchPlayer();
    return over;
}

} // namespace kelvaris
