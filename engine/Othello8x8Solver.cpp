// The exact endgame solver of the 8x8 engine: fewer than 14 empty squares,
// values in discs, fail-soft. Layers by number of empties: hash layer (8 and
// more), quadrant-parity layer (5-7), plain layer (up to 4), then the last
// three and the last two squares counted out.
#include "Othello8x8PatternEngine.h"

namespace kelvaris {

namespace {

constexpr uint64_t EdgeSquares = 0xFF818181818181FFull;
constexpr uint64_t Columns1And8 = 0x8181818181818181ull;
constexpr uint64_t Rows1And8 = 0xFF000000000000FFull;

// The squares around each square: a move whose neighbours hold no opponent
// disc flips nothing, so the layers skip it before dispatching to its case.
constexpr std::array<uint64_t, 100> MakeNeighbours()
{
    std::array<uint64_t, 100> a{};
    for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 8; ++c)
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc) {
                    const int rr = r + dr, cc = c + dc;
                    if ((dr || dc) && rr >= 1 && rr <= 8 && cc >= 1 && cc <= 8)
                        a[10 * r + c] |= uint64_t{1} << (8 * (rr - 1) + cc - 1);
                }
    return a;
}
constexpr std::array<uint64_t, 100> Neighbours = MakeNeighbours();

inline int FinalFromDifference(int d) { return d > 0 ? d + 2 : d < 0 ? d - 2 : 0; }

// Squares just past a run of `mask` discs that starts next to a disc of
// `own`, in one direction. The run may be up to six long: one step, one
// more, then two doubling steps over pairs of run discs.
template <int Shift>
inline uint64_t RunEnds(uint64_t own, uint64_t mask)
{
    auto step = [](uint64_t x, int k) { return Shift > 0 ? x << (Shift * k) : x >> (-Shift * k); };
    uint64_t t = mask & step(own, 1);
    t |= mask & step(t, 1);
    const uint64_t pairs = mask & step(mask, 1);
    t |= pairs & step(t, 2);
    t |= pairs & step(t, 2);
    return step(t, 1);
}

// Cells whose line in one direction (shift `Shift`) is occupied from the cell
// to the edge: `last` marks the cells with no neighbour that way, `last2`
// those with fewer than two cells beyond them, `last4` fewer than four.
template <int Shift>
inline uint64_t FilledToEdge(uint64_t occ, uint64_t last, uint64_t last2, uint64_t last4)
{
    auto step = [](uint64_t x, int k) { return Shift > 0 ? x >> (Shift * k) : x << (-Shift * k); };
    uint64_t f = occ & (step(occ, 1) | last);
    f &= step(f, 2) | last2;
    f &= step(f, 4) | last4;
    return f;
}

constexpr uint64_t RowMask(int firstRow, int lastRow)
{
    uint64_t m = 0;
    for (int r = firstRow; r <= lastRow; ++r) m |= uint64_t{0xFF} << (8 * r);
    return m;
}
constexpr uint64_t ColumnMask(int firstCol, int lastCol)
{
    uint64_t m = 0;
    for (int c = firstCol; c <= lastCol; ++c) m |= uint64_t{0x0101010101010101} << c;
    return m;
}

} // namespace

uint64_t TOthello8x8PatternEngine::Mobility(uint64_t P, uint64_t O)
{
    const uint64_t empty = ~(P | O);
    const uint64_t mh = O & 0x7E7E7E7E7E7E7E7Eull;
    const uint64_t mv = O & 0x00FFFFFFFFFFFF00ull;
    const uint64_t md = O & 0x007E7E7E7E7E7E00ull;
    const uint64_t moves = RunEnds<1>(P, mh) | RunEnds<-1>(P, mh) | RunEnds<8>(P, mv) | RunEnds<-8>(P, mv) |
                           RunEnds<7>(P, md) | RunEnds<-7>(P, md) | RunEnds<9>(P, md) | RunEnds<-9>(P, md);
    return moves & empty;
}

int TOthello8x8PatternEngine::CountStableDiscs(uint64_t discs, uint64_t others, int threshold)
{
    const uint64_t occ = discs | others;
    // full rows: AND of the eight bits of each row lands on its column-1 bit
    uint64_t r = occ & (occ >> 4);
    r &= r >> 2;
    r &= r >> 1;
    const uint64_t horizontal = ((r & 0x0101010101010101ull) * 0xFF) | Columns1And8;
    uint64_t c = occ & (occ >> 32);
    c &= c >> 16;
    c &= c >> 8;
    const uint64_t vertical = ((c & 0xFF) * 0x0101010101010101ull) | Rows1And8;
    // A diagonal is full when each of its cells is filled towards both ends.
    // Step 9 runs towards row 8 and column 8, step 7 towards row 8 and
    // column 1; the shorter diagonals lie on the edges, which count anyway.
    constexpr uint64_t south1 = RowMask(7, 7), south2 = RowMask(6, 7), south4 = RowMask(4, 7);
    constexpr uint64_t north1 = RowMask(0, 0), north2 = RowMask(0, 1), north4 = RowMask(0, 3);
    constexpr uint64_t east1 = ColumnMask(7, 7), east2 = ColumnMask(6, 7), east4 = ColumnMask(4, 7);
    constexpr uint64_t west1 = ColumnMask(0, 0), west2 = ColumnMask(0, 1), west4 = ColumnMask(0, 3);
    const uint64_t d9 = (FilledToEdge<9>(occ, south1 | east1, south2 | east2, south4 | east4) &
                         FilledToEdge<-9>(occ, north1 | west1, north2 | west2, north4 | west4)) |
                        EdgeSquares;
    const uint64_t d7 = (FilledToEdge<7>(occ, south1 | west1, south2 | west2, south4 | west4) &
                         FilledToEdge<-7>(occ, north1 | east1, north2 | east2, north4 | east4)) |
                        EdgeSquares;

    uint64_t s = discs & horizontal & vertical & d7 & d9;
    if (s == 0) return 0;
    if (threshold <= 1) return 1;
    int n = PopCount64(s & 0xFFFFFFFFull);
    if (n >= threshold) return n;
    n = PopCount64(s);
    if (n >= threshold) return n;
    // A disc is stable when on each of its four lines the line is full, it
    // stands on the edge across it, or a neighbour on it is stable.
    for (;;) {
        const uint64_t next = discs & (horizontal | (s << 1) | (s >> 1)) & (vertical | (s << 8) | (s >> 8)) &
                              (d7 | (s << 7) | (s >> 7)) & (d9 | (s << 9) | (s >> 9));
        if (next == s) break;
        s = next;
    }
    return PopCount64(s);
}

bool TOthello8x8PatternEngine::StabilityCutLow(int alpha, int& bound) const
{
    if (alpha < 0) return false;
    if (alpha < 50 && OwnDiscs - OtherDiscs > alpha - 24) return false;
    const int threshold = static_cast<int>(static_cast<uint32_t>(65 - alpha) >> 1);
    const int v = 64 - 2 * CountStableDiscs(OppBits, OwnBits, threshold);
    if (v > alpha) return false;
    bound = v;
    return true;
}

bool TOthello8x8PatternEngine::StabilityCutHigh(int beta, int& bound) const
{
    if (beta > 0) return false;
    if (beta >= -50 && OwnDiscs - OtherDiscs < beta + 24) return false;
    const int threshold = static_cast<int>(static_cast<uint32_t>(beta + 65) >> 1);
    const int v = 2 * CountStableDiscs(OwnBits, OppBits, threshold) - 64;
    if (v < beta) return false;
    bound = v;
    return true;
}

void TOthello8x8PatternEngine::BuildBitboards()
{
    uint64_t own = 0, opp = 0;
    for (int row = 1; row <= 8; ++row)
        for (int col = 1; col <= 8; ++col) {
            const int sq = 10 * row + col;
            const uint64_t bit = SquareBit8x8(sq);
            if (Board[sq] == SideToMove) own |= bit;
            else if (Board[sq] == OtherSide) opp |= bit;
        }
    OwnBits = own;
    OppBits = opp;
}

int TOthello8x8PatternEngine::SolveExact(int alpha, int beta, bool passed)
{
    CountRegionEmpties();
    BuildBitboards();
    return SolveHashed(alpha, beta, passed);
}

int TOthello8x8PatternEngine::GenerateMovesBitboard(TBitboardMove* list)
{
    const uint64_t own = OwnBits, opp = OppBits;
    const uint32_t index = HashIndex, lock = HashLock;
    const int side = SideToMove + 1;
    const THashTable& t = *HashTable;
    // Squares outside the move set would flip nothing: skip their dispatch.
    const uint64_t legal = Mobility(own, opp);
    int n = 0;
    for (const TEmptyNode* e = EmptyList[0].Next; e->Square != 0; e = e->Next) {
        const int sq = e->Square;
        if (!(legal & SquareBit8x8(sq))) continue;
        const int f = MakeMoveBitboardHashed(sq);
        if (f == 0) continue;
        TBitboardMove& m = list[n++];
        m.MoverBits = OwnBits;
        m.OpponentBits = OppBits;
        m.Key[0] = HashIndex ^ t.Keys[0][side][sq];
        m.Key[1] = HashLock ^ t.Keys[1][side][sq];
        m.Square = static_cast<uint8_t>(sq);
        m.FlipCount = static_cast<uint8_t>(f);
        OwnBits = own;
        OppBits = opp;
        HashIndex = index;
        HashLock = lock;
    }
    return n;
}

void TOthello8x8PatternEngine::OrderFastestFirst(TBitboardMove* list, int count)
{
    const bool parity = Empties >= 5;
    for (int i = 0; i < count; ++i) {
        TBitboardMove& m = list[i];
        ++NodeCount;
        // the mover's corner stability comes from the mover's discs
        int key = CornerStabilityOf(m.MoverBits) - 32 * PopCount64(Mobility(m.OpponentBits, m.MoverBits));
        if (parity && (RegionEmpties[Region[m.Square]] & 1)) ++key;
        m.SortKey = key;
    }
    // stable: of equal keys the earlier record stays first
    for (int i = 1; i < count; ++i) {
        const TBitboardMove m = list[i];
        int j = i;
        while (j > 0 && list[j - 1].SortKey < m.SortKey) {
            list[j] = list[j - 1];
            --j;
        }
        list[j] = m;
    }
}

int TOthello8x8PatternEngine::SolveHashed(int alpha, int beta, bool passed)
{
    ++NodeCount;
    int bound;
    if (StabilityCutLow(alpha, bound)) return bound;

    const int empties = Empties;
    int a = alpha, b = beta;
    int hashMove = 0;
    if (const THashEntry* e = HashTable->Probe(HashIndex, HashLock)) {
        hashMove = e->BestMove;
        if (hashMove != 0 && e->Depth == empties && e->DiscFlag == 1 && e->Margin == ScoreInfinity) {
            const int value = e->Value;
            if (e->UpperBound && value < b) {
                b = value;
                if (b <= a) return b;
            }
            if (e->LowerBound && value > a) {
                a = value;
                if (a >= b) return a;
            }
        }
    }

    TBitboardMove list[MaxBitboardMoves];
    const int count = GenerateMovesBitboard(list);
    if (count == 0) {
        if (passed) return FinalScoreDiscs();
        SwapBitboardsAndCounts();
        std::swap(SideToMove, OtherSide);
        ToggleSideKeys();
        const int v = -SolveHashed(-beta, -alpha, true);
        RestoreSideKeys();
        std::swap(SideToMove, OtherSide);
        SwapBitboardsAndCounts();
        if (!Aborted.load(std::memory_order_relaxed))
            HashTable->Store(HashIndex, HashLock, static_cast<uint8_t>(empties), alpha, beta, v, PassMove,
                             ScoreInfinity, 1);
        return v;
    }

    if (empties >= 12) {
        // enhanced transposition cut-off: a child already known to fail low
        for (int i = 0; i < count; ++i) {
            const THashEntry* e = HashTable->Probe(list[i].Key[0], list[i].Key[1]);
            if (e && e->Depth == empties - 1 && e->DiscFlag == 1 && e->Margin == ScoreInfinity && e->UpperBound &&
                -e->Value >= b) {
                ++NodeCount;
                return -e->Value;
            }
        }
    }

    OrderFastestFirst(list, count);
    if (hashMove != 0 && list[0].Square != hashMove) {
        for (int i = 1; i < count; ++i)
            if (list[i].Square == hashMove) {
                const TBitboardMove m = list[i];
                for (int j = i; j > 0; --j) list[j] = list[j - 1];
                list[0] = m;
                break;
            }
    }

    const uint64_t ownBits = OwnBits, oppBits = OppBits;
    const uint32_t index = HashIndex, lock = HashLock;
    const int32_t own = OwnDiscs, other = OtherDiscs;
    int best = -ScoreInfinity, bestMove = 0;
    // A child with 8 or more empties begins with its probe, a likely cache
    // miss: ask for its slot early, the next child's while this one runs.
    const bool childProbes = empties > 8;
    const THashTable& table = *HashTable;
    if (childProbes) __builtin_prefetch(&table.Entries[table.Slot(list[0].Key[0])]);
    for (int i = 0; i < count; ++i) {
        if (i > 0 && a >= b) break;
        const TBitboardMove& m = list[i];
        if (childProbes && i + 1 < count) __builtin_prefetch(&table.Entries[table.Slot(list[i + 1].Key[0])]);
        const int sq = m.Square, f = m.FlipCount;
        OwnBits = m.OpponentBits;
        OppBits = m.MoverBits;
        HashIndex = m.Key[0];
        HashLock = m.Key[1];
        --RegionEmpties[Region[sq]];
        OwnDiscs = other - f;
        OtherDiscs = own + f + 1;
        --Empties;
        std::swap(SideToMove, OtherSide);
        UnlinkEmpty(sq);
        const int v = Empties < 8 ? -SolveParity(-b, -a, false) : -SolveHashed(-b, -a, false);
        RelinkEmpty(sq);
        std::swap(SideToMove, OtherSide);
        ++Empties;
        OwnDiscs = own;
        OtherDiscs = other;
        ++RegionEmpties[Region[sq]];
        if (v > best) {
            best = v;
            bestMove = sq;
            if (v > a) a = v;
        }
    }
    OwnBits = ownBits;
    OppBits = oppBits;
    HashIndex = index;
    HashLock = lock;
    if (Aborted.load(std::memory_order_relaxed)) return best;
    HashTable->Store(index, lock, static_cast<uint8_t>(empties), alpha, beta, best, static_cast<uint8_t>(bestMove),
                     ScoreInfinity, 1);
    return best;
}

int TOthello8x8PatternEngine::SolveParity(int alpha, int beta, bool passed)
{
    ++NodeCount;
    int bound;
    if (StabilityCutLow(alpha, bound)) return bound;

    const uint64_t ownBits = OwnBits, oppBits = OppBits;
    const int32_t own = OwnDiscs, other = OtherDiscs;
    int best = -ScoreInfinity, a = alpha;
    // odd quadrants first, then even ones
    for (int odd = 1; odd >= 0; --odd) {
        for (TEmptyNode* e = EmptyList[0].Next; e->Square != 0; e = e->Next) {
            const int sq = e->Square;
            const int region = Region[sq];
            if ((RegionEmpties[region] & 1) != odd || !(oppBits & Neighbours[sq])) continue;
            const int f = MakeMoveBitboard(sq);
            if (f == 0) continue;
            const uint64_t mover = OwnBits;
            OwnBits = OppBits;
            OppBits = mover;
            OwnDiscs = other - f;
            OtherDiscs = own + f + 1;
            --Empties;
            --RegionEmpties[region];
            e->Prev->Next = e->Next;
            e->Next->Prev = e->Prev;
            const int v = Empties >= 5 ? -SolveParity(-beta, -a, false) : -SolveFew(-beta, -a, false);
            e->Prev->Next = e;
            e->Next->Prev = e;
            ++RegionEmpties[region];
            ++Empties;
            OwnDiscs = own;
            OtherDiscs = other;
            OwnBits = ownBits;
            OppBits = oppBits;
            if (v > best) {
                best = v;
                if (v > a) {
                    a = v;
                    if (a >= beta) return best;
                }
            }
        }
    }
    if (best != -ScoreInfinity) return best;
    if (passed) {
        --NodeCount;
        return FinalScoreDiscs();
    }
    SwapBitboardsAndCounts();
    const int v = -SolveParity(-beta, -alpha, true);
    SwapBitboardsAndCounts();
    return v;
}

int TOthello8x8PatternEngine::SolveFew(int alpha, int beta, bool passed)
{
    if (Empties == 3) return SolveLast3(alpha, beta, passed);
    ++NodeCount;
    int bound;
    if (StabilityCutLow(alpha, bound)) return bound;
    if (StabilityCutHigh(beta, bound)) return bound;

    const uint64_t ownBits = OwnBits, oppBits = OppBits;
    const int32_t own = OwnDiscs, other = OtherDiscs;
    int best = -ScoreInfinity, a = alpha;
    for (TEmptyNode* e = EmptyList[0].Next; e->Square != 0; e = e->Next) {
        const int sq = e->Square;
        if (!(oppBits & Neighbours[sq])) continue;
        const int f = MakeMoveBitboard(sq);
        if (f == 0) continue;
        const uint64_t mover = OwnBits;
        OwnBits = OppBits;
        OppBits = mover;
        OwnDiscs = other - f;
        OtherDiscs = own + f + 1;
        --Empties;
        e->Prev->Next = e->Next;
        e->Next->Prev = e->Prev;
        const int v = -SolveFew(-beta, -a, false);
        e->Prev->Next = e;
        e->Next->Prev = e;
        ++Empties;
        OwnDiscs = own;
        OtherDiscs = other;
        OwnBits = ownBits;
        OppBits = oppBits;
        if (v > best) {
            best = v;
            if (v > a) {
                a = v;
                if (a >= beta) return best;
            }
        }
    }
    if (best != -ScoreInfinity) return best;
    if (passed) {
        --NodeCount;
        return FinalScoreDiscs();
    }
    SwapBitboardsAndCounts();
    const int v = -SolveFew(-beta, -alpha, true);
    SwapBitboardsAndCounts();
    return v;
}

int TOthello8x8PatternEngine::SolveLast3(int alpha, int beta, bool passed)
{
    ++NodeCount;
    const TEmptyNode* n1 = EmptyList[0].Next;
    const int e1 = n1->Square, e2 = n1->Next->Square, e3 = n1->Next->Next->Square;
    const int first[3] = {e1, e2, e3};
    const int rest1[3] = {e2, e1, e1};
    const int rest2[3] = {e3, e3, e2};

    const uint64_t ownBits = OwnBits, oppBits = OppBits;
    const int32_t own = OwnDiscs, other = OtherDiscs;
    int best = -ScoreInfinity, a = alpha;
    for (int i = 0; i < 3; ++i) {
        if (!(oppBits & Neighbours[first[i]])) continue;
        const int f = MakeMoveBitboard(first[i]);
        if (f == 0) continue;
        const uint64_t mover = OwnBits;
        OwnBits = OppBits;
        OppBits = mover;
        OwnDiscs = other - f;
        OtherDiscs = own + f + 1;
        --Empties;
        const int v = -SolveLast2(-beta, -a, false, rest1[i], rest2[i]);
        ++Empties;
        OwnDiscs = own;
        OtherDiscs = other;
        OwnBits = ownBits;
        OppBits = oppBits;
        if (v > best) {
            best = v;
            if (v > a) {
                a = v;
                if (a >= beta) return best;
            }
        }
    }
    if (best != -ScoreInfinity) return best;
    if (passed) {
        --NodeCount;
        return FinalScoreDiscs();
    }
    SwapBitboardsAndCounts();
    const int v = -SolveLast3(-beta, -alpha, true);
    SwapBitboardsAndCounts();
    return v;
}

int TOthello8x8PatternEngine::SolveLast2(int alpha, int beta, bool passed, int square1, int square2)
{
    ++NodeCount;
    const int d = OwnDiscs - OtherDiscs;
    const uint64_t own = OwnBits, opp = OppBits;
    int best = -ScoreInfinity;
    // A centre square left empty in a set-up can flip 19 discs, so the value
    // of a move lies within v - 38 .. v + 40.
    for (int pass = 0; pass < 2; ++pass) {
        const int x = pass == 0 ? square1 : square2;
        const int y = pass == 0 ? square2 : square1;
        if (pass == 1 && best >= beta) break;
        if (!(opp & Neighbours[x])) continue;
        const int f = MakeMoveBitboard(x);
        if (f == 0) continue;
        ++NodeCount;
        int v = d + 2 * f;
        const uint64_t mover = OwnBits, other = OppBits;
        OwnBits = own;
        OppBits = opp;
        if (v - 38 >= beta) return v - 38;
        if (v + 40 <= alpha) {
            // this square cannot lift the node: its bound stands for its value
            if (v + 40 > best) best = v + 40;
            continue;
        }
        const int g = (mover & Neighbours[y]) ? CountFlipsBits(y, other, mover) : 0;
        if (g > 0) {
            ++NodeCount;
            v -= 2 * g;
        } else {
            const int h = (other & Neighbours[y]) ? CountFlipsBits(y, mover, other) : 0;
            if (h > 0) {
                ++NodeCount;
                v += 2 * (h + 1);
            } else {
                v = v + 1 > 0 ? v + 2 : v + 1 < 0 ? v : 0;
            }
        }
        if (v > best) best = v;
    }
    if (best != -ScoreInfinity) return best;
    if (passed) return FinalFromDifference(d);
    SwapBitboardsAndCounts();
    const int v = -SolveLast2(-beta, -alpha, true, square1, square2);
    SwapBitboardsAndCounts();
    return v;
}

} // namespace kelvaris
