// The exact endgame solver of the 8x8 engine: fewer than 14 empty squares,
// values in discs, fail-soft. Layers by number of empties: hash layer (8 and
// more), quadrant-parity layer (5-7; fastest first at 7), plain layer (up to
// 4), then the last three and the last two squares counted out.
#include "Othello8x8PatternEngine.h"

#include <immintrin.h>
#include <stdexcept>
#include <utility>

#include "Othello8x8LastFlips.h"
#include "SearchStats.h"

namespace kelvaris {

namespace {

constexpr uint64_t EdgeSquares = 0xFF818181818181FFull;
constexpr uint64_t Columns1And8 = 0x8181818181818181ull;
constexpr uint64_t Rows1And8 = 0xFF000000000000FFull;
constexpr uint64_t CornerSquares = 0x8100000000000081ull;

// The fewest empties the hash layer takes: the children of a node with this
// many go below it, where no keys and no table are read.
constexpr int HashLayerLowest = 8;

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

// Place of each bit's square in SquareOrder8x8, the empty list's order.
constexpr std::array<uint8_t, 64> MakeRankOfBit()
{
    std::array<uint8_t, 64> a{};
    for (int i = 0; i < 64; ++i) a[BitOf8x8(SquareOrder8x8[i])] = static_cast<uint8_t>(i);
    return a;
}
constexpr std::array<uint8_t, 64> RankOfBit = MakeRankOfBit();

// Squares just past a run of `mask` discs that starts next to a disc of
// `own`, in one direction. The run may be up to six long: one step, one
// more, then two doubling steps over pairs of run discs.
// `pairs` is mask & step(mask, 1), shared by the two directions of a line.
template <int Shift>
inline uint64_t RunEnds(uint64_t own, uint64_t mask, uint64_t pairs)
{
    auto step = [](uint64_t x, int k) { return Shift > 0 ? x << (Shift * k) : x >> (-Shift * k); };
    uint64_t t = mask & step(own, 1);
    t |= mask & step(t, 1);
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

// RunEnds towards higher bits on both lanes of a vector, the same shift
// on each.
template <int Shift>
inline __m128i RunEndsTowardsRow8(__m128i own, __m128i mask)
{
    const __m128i pairs = _mm_and_si128(mask, _mm_slli_epi64(mask, Shift));
    __m128i t = _mm_and_si128(mask, _mm_slli_epi64(own, Shift));
    t = _mm_or_si128(t, _mm_and_si128(mask, _mm_slli_epi64(t, Shift)));
    t = _mm_or_si128(t, _mm_and_si128(pairs, _mm_slli_epi64(t, 2 * Shift)));
    t = _mm_or_si128(t, _mm_and_si128(pairs, _mm_slli_epi64(t, 2 * Shift)));
    return _mm_slli_epi64(t, Shift);
}

#ifdef __AVX2__
// RunEnds on four lanes at once, each with its own shift (`shift`, and
// `shift2` twice it), towards higher bits (`Up`) or lower bits.
template <bool Up>
inline __m256i RunEndsByLane(__m256i own, __m256i mask, __m256i shift, __m256i shift2)
{
    auto step = [](__m256i x, __m256i s) { return Up ? _mm256_sllv_epi64(x, s) : _mm256_srlv_epi64(x, s); };
    const __m256i pairs = _mm256_and_si256(mask, step(mask, shift));
    __m256i t = _mm256_and_si256(mask, step(own, shift));
    t = _mm256_or_si256(t, _mm256_and_si256(mask, step(t, shift)));
    t = _mm256_or_si256(t, _mm256_and_si256(pairs, step(t, shift2)));
    t = _mm256_or_si256(t, _mm256_and_si256(pairs, step(t, shift2)));
    return step(t, shift);
}
#endif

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
#ifdef __AVX2__
    // One lane per line direction, shifted by 1, 8, 7 and 9 bits: the same
    // run search towards higher bits and towards lower bits.
    const __m256i shift = _mm256_set_epi64x(9, 7, 8, 1), shift2 = _mm256_set_epi64x(18, 14, 16, 2);
    const __m256i own = _mm256_set1_epi64x(static_cast<int64_t>(P));
    const __m256i mask = _mm256_and_si256(_mm256_set1_epi64x(static_cast<int64_t>(O)),
                                          _mm256_set_epi64x(0x007E7E7E7E7E7E00ll, 0x007E7E7E7E7E7E00ll,
                                                            0x00FFFFFFFFFFFF00ll, 0x7E7E7E7E7E7E7E7Ell));
    return OrOfLanes(_mm256_or_si256(RunEndsByLane<true>(own, mask, shift, shift2),
                                     RunEndsByLane<false>(own, mask, shift, shift2))) &
           ~(P | O);
#else
    // Lane 1 holds the board upside down, where a step towards row 8 is one
    // towards row 1 of the real board: each shift serves two directions.
    const __m128i own = _mm_set_epi64x(static_cast<int64_t>(__builtin_bswap64(P)), static_cast<int64_t>(P));
    const __m128i opp = _mm_set_epi64x(static_cast<int64_t>(__builtin_bswap64(O)), static_cast<int64_t>(O));
    const __m128i mv = _mm_and_si128(opp, _mm_set1_epi64x(0x00FFFFFFFFFFFF00ll));
    const __m128i md = _mm_and_si128(opp, _mm_set1_epi64x(0x007E7E7E7E7E7E00ll));
    const __m128i both = _mm_or_si128(_mm_or_si128(RunEndsTowardsRow8<8>(own, mv), RunEndsTowardsRow8<7>(own, md)),
                                      RunEndsTowardsRow8<9>(own, md));
    const uint64_t down = static_cast<uint64_t>(_mm_cvtsi128_si64(both));
    const uint64_t up = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(both, both)));
    // the rows are the same either way up: their two directions stay scalar
    const uint64_t mh = O & 0x7E7E7E7E7E7E7E7Eull;
    const uint64_t ph = mh & (mh << 1);
    return (down | __builtin_bswap64(up) | RunEnds<1>(P, mh, ph) | RunEnds<-1>(P, mh, ph >> 1)) & ~(P | O);
#endif
}

int TOthello8x8PatternEngine::PotentialMobility(uint64_t P, uint64_t O)
{
    const uint64_t west = (O & 0xFEFEFEFEFEFEFEFEull) >> 1, east = (O & 0x7F7F7F7F7F7F7F7Full) << 1;
    const uint64_t row = O | west | east;
    return PopCount64((row << 8 | row >> 8 | west | east) & ~(P | O));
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

bool TOthello8x8PatternEngine::AnyMoveStable(uint64_t P, uint64_t O, int beta, int& bound)
{
    const int need = StableDiscsToReach(beta);
    for (uint64_t moves = Mobility(P, O); moves != 0; moves &= moves - 1) {
        const int bit = __builtin_ctzll(moves);
        const uint64_t flips = Flips8x8(SquareOfBit8x8(bit), P, O);
        const int v = 2 * CountStableDiscs(P | flips | (uint64_t{1} << bit), O ^ flips, need) - 64;
        if (v >= beta) {
            bound = v;
            return true;
        }
    }
    return false;
}

void TOthello8x8PatternEngine::BoardBitboards(uint64_t& own, uint64_t& opp) const
{
    // A row's eight cells are eight bytes in a row: one compare per side
    // gives its eight bits, with no branch on the discs.
    const __m128i me = _mm_set1_epi8(SideToMove), other = _mm_set1_epi8(OtherSide);
    uint64_t o = 0, p = 0;
    for (int row = 0; row < 8; ++row) {
        const __m128i cells = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&Board[10 * row + 11]));
        o |= static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(cells, me)) & 0xFF) << (8 * row);
        p |= static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(cells, other)) & 0xFF) << (8 * row);
    }
    own = o;
    opp = p;
}

int TOthello8x8PatternEngine::SolveExact(int alpha, int beta, bool passed)
{
    CountRegionEmpties();
    BuildBitboards();
    return SolveHashed(alpha, beta, passed);
}

int TOthello8x8PatternEngine::GenerateMovesBitboard(TBitboardMove* list, uint64_t known)
{
    const uint64_t own = OwnBits, opp = OppBits;
    const uint32_t index = HashIndex, lock = HashLock;
    const int side = SideToMove + 1;
    const THashTable& t = *HashTable;
    // Only the move set's squares are visited, in bit order: the ordering
    // below breaks ties by the empty list's order, so it need not be walked.
    const uint64_t legal = known == UnknownMoves ? Mobility(own, opp) : known;
    const bool keyed = Empties > HashLayerLowest;
    int n = 0;
    for (uint64_t moves = legal; moves != 0; moves &= moves - 1) {
        const int bit = __builtin_ctzll(moves);
        const int sq = SquareOfBit8x8(bit);
        const uint64_t flips = Flips8x8(sq, own, opp);
        TBitboardMove& m = list[n++];
        m.MoverBits = own | flips | (uint64_t{1} << bit);
        m.OpponentBits = opp ^ flips;
        if (keyed) {
            uint32_t k0 = index ^ t.Keys[0][side][sq], k1 = lock ^ t.Keys[1][side][sq];
            for (uint64_t f = flips; f != 0;) {
                const int shift = __builtin_ctzll(f) & ~7;
                const auto& row = FlipRowKeys[shift >> 3][(f >> shift) & 0xFF];
                k0 ^= row[0];
                k1 ^= row[1];
                f &= ~(uint64_t{0xFF} << shift);
            }
            m.Key[0] = k0;
            m.Key[1] = k1;
        } else {
            m.Key[0] = m.Key[1] = 0;
        }
        m.Square = static_cast<uint8_t>(sq);
        m.FlipCount = static_cast<uint8_t>(PopCount64(flips));
        m.Rank = RankOfBit[bit];
    }
    return n;
}

void TOthello8x8PatternEngine::OrderFastestFirst(TBitboardMove* list, int count)
{
    const bool parity = Empties >= 5;
    for (int i = 0; i < count; ++i) {
        TBitboardMove& m = list[i];
        // the mover's corner stability comes from the mover's discs; a
        // corner among the opponent's replies counts as two replies
        const uint64_t replies = Mobility(m.OpponentBits, m.MoverBits);
        m.Replies = replies;
        int key = CornerStabilityOf(m.MoverBits) - 32 * (PopCount64(replies) + PopCount64(replies & CornerSquares));
        if (parity && (RegionEmpties[Region[m.Square]] & 1)) ++key;
        // of equal keys the square earlier in the empty list's order first
        m.SortKey = 64 * key + 63 - m.Rank;
    }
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

// Below the hash layer the position lives in registers and arguments: the
// two bitboards, the disc difference, the empty squares in list order packed
// one byte each (lowest byte first) and the parity of the four quadrants (bit
// q set when quadrant q holds an odd number of empties). The engine fields
// these stand for are not touched on the way and hold their entry values.
namespace {

using TSquares = uint64_t;

inline int SquareAt(TSquares s, int i) { return static_cast<int>((s >> (8 * i)) & 0xFF); }

// Where a square stands in the list: the first zero byte of the list xor the
// square repeated (a borrow may mark bytes above it, never below).
inline int IndexOfSquare(TSquares s, int square)
{
    const uint64_t x = s ^ (0x0101010101010101ull * static_cast<uint64_t>(square));
    return __builtin_ctzll((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) >> 3;
}

// The list without its i-th square, the others keeping their order.
inline TSquares WithoutSquareAt(TSquares s, int i)
{
    const uint64_t below = (uint64_t{1} << (8 * i)) - 1;
    return (s & below) | ((s >> 8) & ~below);
}

// Quadrant of an inner square, as the engine's region table has it on 8x8.
constexpr std::array<uint8_t, 100> MakeQuadrants()
{
    std::array<uint8_t, 100> a{};
    for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 8; ++c) a[10 * r + c] = static_cast<uint8_t>((c - 1) / 4 + 2 * ((r - 1) / 4));
    return a;
}
constexpr std::array<uint8_t, 100> Quadrant = MakeQuadrants();

constexpr std::array<uint64_t, 100> MakeSquareBits()
{
    std::array<uint64_t, 100> a{};
    for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 8; ++c) a[10 * r + c] = SquareBit8x8(10 * r + c);
    return a;
}
// the bit of a square without the division by 10
constexpr std::array<uint64_t, 100> SquareBits = MakeSquareBits();

inline int FinalFromDifference(int d, int empties) { return d > 0 ? d + empties : d < 0 ? d - empties : 0; }

// One step of a fail-soft move loop: the value raises the best value and
// alpha; true when it reaches beta.
inline bool RaiseBest(int v, int& best, int& alpha, int beta)
{
    if (v <= best) return false;
    best = v;
    if (v <= alpha) return false;
    alpha = v;
    return alpha >= beta;
}

// Stable discs bound the final score: the opponent's from above (a cut
// below alpha), the mover's from below (a cut above beta). In the cut
// below alpha the disc difference `d` skips the count where enough stable
// discs are unlikely.
inline bool LowCut(uint64_t P, uint64_t O, int d, int alpha, int& bound)
{
    if (alpha < 0) return false;
    if (alpha < 50 && d > alpha - 24) return false;
    const int threshold = TOthello8x8PatternEngine::StableDiscsToReach(-alpha);
    const int v = 64 - 2 * TOthello8x8PatternEngine::CountStableDiscs(O, P, threshold);
    if (v > alpha) return false;
    bound = v;
    return true;
}

// Asked only near the mover's wipe-out. Elsewhere the parent has mostly
// just counted the same discs for its own cut below alpha, and one move of
// the parent's seldom makes enough of them stable: asked at every window at
// or below zero, it cut under 1 % of the nodes it was asked at from 9
// empties up (6 % at 5) and cost more time than it saved.
inline bool HighCut(uint64_t P, uint64_t O, int beta, int& bound)
{
    if (beta >= -50) return false;
    const int threshold = TOthello8x8PatternEngine::StableDiscsToReach(beta);
    const int v = 2 * TOthello8x8PatternEngine::CountStableDiscs(P, O, threshold) - 64;
    if (v < beta) return false;
    bound = v;
    return true;
}

int Last2(int64_t& nodes, uint64_t P, uint64_t O, int d, int alpha, int beta, bool passed, int square1, int square2);

// Neither square playable by the mover: the opponent's turn on both, or the end.
[[gnu::noinline]] int Last2Pass(int64_t& nodes, uint64_t P, uint64_t O, int d, int alpha, int beta, bool passed,
                                int square1, int square2)
{
    if (passed) return FinalFromDifference(d, 2);
    return -Last2(nodes, O, P, -d, -beta, -alpha, true, square1, square2);
}

[[gnu::always_inline]] inline int Last2(int64_t& nodes, uint64_t P, uint64_t O, int d, int alpha, int beta,
                                        bool passed, int square1, int square2)
{
    ++nodes;
    int best = -ScoreInfinity;
    // A centre square left empty in a set-up can flip 19 discs, so the value
    // of a move lies within v - 38 .. v + 40.
    for (int pass = 0; pass < 2; ++pass) {
        const int x = pass == 0 ? square1 : square2;
        const int y = pass == 0 ? square2 : square1;
        if (pass == 1 && best >= beta) break;
        if (!(O & Neighbours[x])) continue;
        const uint64_t flips = Flips8x8(x, P, O);
        if (flips == 0) continue;
        const int f = TOthello8x8PatternEngine::PopCount64(flips);
        ++nodes;
        int v = d + 2 * f;
        if (v - 38 >= beta) return v - 38;
        if (v + 40 <= alpha) {
            // this square cannot lift the node: its bound stands for its value
            if (v + 40 > best) best = v + 40;
            continue;
        }
        // the board is full but for y: its flips are counted, not made
        const uint64_t mover = P | flips | SquareBits[x], other = O ^ flips;
        const int g = CountLastFlips8x8(y, other);
        if (g > 0) {
            ++nodes;
            v -= 2 * g;
        } else {
            const int h = CountLastFlips8x8(y, mover);
            if (h > 0) {
                ++nodes;
                v += 2 * (h + 1);
            } else {
                v = v + 1 > 0 ? v + 2 : v + 1 < 0 ? v : 0;
            }
        }
        if (v > best) best = v;
    }
    if (best != -ScoreInfinity) return best;
    return Last2Pass(nodes, P, O, d, alpha, beta, passed, square1, square2);
}

int Last3(int64_t& nodes, uint64_t P, uint64_t O, int d, TSquares squares, int alpha, int beta, bool passed)
{
    ++nodes;
    int e1 = SquareAt(squares, 0), e2 = SquareAt(squares, 1), e3 = SquareAt(squares, 2);
    // a square alone in its quadrant first, the other two in list order:
    // it takes the last move of its quadrant
    if (Quadrant[e1] == Quadrant[e2]) {
        if (Quadrant[e3] != Quadrant[e1]) std::swap(e1, e3), std::swap(e2, e3);
    } else if (Quadrant[e1] == Quadrant[e3]) {
        std::swap(e1, e2);
    }
    int best = -ScoreInfinity, a = alpha;
    // written out three times: each copy's branches and calls are
    // predicted on their own; true when the node is cut
    auto tryMove = [&](int sq, int rest1, int rest2) __attribute__((always_inline)) {
        if (!(O & Neighbours[sq])) return false;
        const uint64_t flips = Flips8x8(sq, P, O);
        if (flips == 0) return false;
        const int f = TOthello8x8PatternEngine::PopCount64(flips);
        const int v = -Last2(nodes, O ^ flips, P | flips | SquareBits[sq], -d - 2 * f - 1, -beta, -a, false, rest1,
                             rest2);
        return RaiseBest(v, best, a, beta);
    };
    if (tryMove(e1, e2, e3) || tryMove(e2, e1, e3) || tryMove(e3, e1, e2)) return best;
    if (best != -ScoreInfinity) return best;
    if (passed) {
        --nodes;
        return FinalFromDifference(d, 3);
    }
    return -Last3(nodes, O, P, -d, squares, -beta, -alpha, true);
}

int Few(int64_t& nodes, uint64_t P, uint64_t O, int d, TSquares squares, int empties, int alpha, int beta, bool passed)
{
    if (empties == 3) return Last3(nodes, P, O, d, squares, alpha, beta, passed);
    ++nodes;
    int bound;
    if (LowCut(P, O, d, alpha, bound)) return bound;
    if (HighCut(P, O, beta, bound)) return bound;

    int best = -ScoreInfinity, a = alpha;
    for (int i = 0; i < empties; ++i) {
        const int sq = SquareAt(squares, i);
        if (!(O & Neighbours[sq])) continue;
        const uint64_t flips = Flips8x8(sq, P, O);
        if (flips == 0) continue;
        const int f = TOthello8x8PatternEngine::PopCount64(flips);
        const uint64_t childP = O ^ flips, childO = P | flips | SquareBits[sq];
        const TSquares rest = WithoutSquareAt(squares, i);
        const int v = empties == 4 ? -Last3(nodes, childP, childO, -d - 2 * f - 1, rest, -beta, -a, false)
                                   : -Few(nodes, childP, childO, -d - 2 * f - 1, rest, empties - 1, -beta, -a, false);
        if (RaiseBest(v, best, a, beta)) return best;
    }
    if (best != -ScoreInfinity) return best;
    if (passed) {
        --nodes;
        return FinalFromDifference(d, empties);
    }
    return -Few(nodes, O, P, -d, squares, empties, -beta, -alpha, true);
}

// `legal`: the mover's moves when the parent counted them as its replies
// (no flips are tried on the squares outside), else UnknownMoves.
int Parity(int64_t& nodes, uint64_t P, uint64_t O, int d, TSquares squares, int empties, unsigned parity, int alpha,
           int beta, bool passed, uint64_t legal = TOthello8x8PatternEngine::UnknownMoves);

// The parity layer's node with 7 empties: its moves fastest first (the
// opponent's replies, fewest first), then odd quadrants first, then list
// order. The subtree of one of its children is large enough to pay for the
// replies counted.
int ParityFastestFirst(int64_t& nodes, uint64_t P, uint64_t O, int d, TSquares squares, unsigned parity, int alpha,
                       int beta, bool passed, uint64_t legal)
{
    constexpr int empties = 7;
    struct TChild {
        uint64_t P, O, Legal;
        int Key, Index, Square, D;
    };
    TChild children[empties];
    int n = 0;
    for (int i = 0; i < empties; ++i) {
        const int sq = SquareAt(squares, i);
        if (!(legal & SquareBits[sq])) continue;
        if (!(O & Neighbours[sq])) continue;
        const uint64_t flips = Flips8x8(sq, P, O);
        if (flips == 0) continue;
        TChild& c = children[n++];
        c.P = O ^ flips;
        c.O = P | flips | SquareBits[sq];
        c.Index = i;
        c.Square = sq;
        c.D = -d - 2 * TOthello8x8PatternEngine::PopCount64(flips) - 1;
        c.Legal = TOthello8x8PatternEngine::Mobility(c.P, c.O);
        const int replies = TOthello8x8PatternEngine::PopCount64(c.Legal);
        c.Key = 16 * (2 * -replies + static_cast<int>((parity >> Quadrant[sq]) & 1)) - i;
    }
    if (n == 0) {
        if (passed) {
            --nodes;
            return FinalFromDifference(d, empties);
        }
        return -Parity(nodes, O, P, -d, squares, empties, parity, -beta, -alpha, true);
    }
    int best = -ScoreInfinity, a = alpha;
    for (int j = 0; j < n; ++j) {
        // most moves are cut after the first: pick the best key each time
        int pick = j;
        for (int k = j + 1; k < n; ++k)
            if (children[k].Key > children[pick].Key) pick = k;
        if (pick != j) std::swap(children[pick], children[j]);
        const TChild& c = children[j];
        const int v = -Parity(nodes, c.P, c.O, c.D, WithoutSquareAt(squares, c.Index), empties - 1,
                              parity ^ (1u << Quadrant[c.Square]), -beta, -a, false, c.Legal);
        if (RaiseBest(v, best, a, beta)) return best;
    }
    return best;
}

int Parity(int64_t& nodes, uint64_t P, uint64_t O, int d, TSquares squares, int empties, unsigned parity, int alpha,
           int beta, bool passed, uint64_t legal)
{
    ++nodes;
    int bound;
    if (LowCut(P, O, d, alpha, bound) || HighCut(P, O, beta, bound) ||
        TOthello8x8PatternEngine::MoveStabilityCut(P, O, beta, bound))
        return bound;
    if (empties == 7) return ParityFastestFirst(nodes, P, O, d, squares, parity, alpha, beta, passed, legal);

    // the squares of odd quadrants first, then the others, each in list order
    uint8_t order[16];
    int odd = 0, even = 8;
    for (int i = 0; i < empties; ++i) {
        const bool isOdd = (parity >> Quadrant[SquareAt(squares, i)]) & 1;
        order[odd] = static_cast<uint8_t>(i);
        order[even] = static_cast<uint8_t>(i);
        odd += isOdd;
        even += !isOdd;
    }
    for (int j = 0; j < empties - (odd); ++j) order[odd + j] = order[8 + j];

    int best = -ScoreInfinity, a = alpha;
    for (int j = 0; j < empties; ++j) {
        const int i = order[j];
        const int sq = SquareAt(squares, i);
        if (!(legal & SquareBits[sq])) continue;
        if (!(O & Neighbours[sq])) continue;
        const uint64_t flips = Flips8x8(sq, P, O);
        if (flips == 0) continue;
        const int f = TOthello8x8PatternEngine::PopCount64(flips);
        const uint64_t childP = O ^ flips, childO = P | flips | SquareBits[sq];
        const int childD = -d - 2 * f - 1;
        const TSquares rest = WithoutSquareAt(squares, i);
        const int v = empties - 1 >= 5
                          ? -Parity(nodes, childP, childO, childD, rest, empties - 1, parity ^ (1u << Quadrant[sq]),
                                    -beta, -a, false)
                          : -Few(nodes, childP, childO, childD, rest, empties - 1, -beta, -a, false);
        if (RaiseBest(v, best, a, beta)) return best;
    }
    if (best != -ScoreInfinity) return best;
    if (passed) {
        --nodes;
        return FinalFromDifference(d, empties);
    }
    return -Parity(nodes, O, P, -d, squares, empties, parity, -beta, -alpha, true);
}

} // namespace

int TOthello8x8PatternEngine::SolveHashed(int alpha, int beta, bool passed, uint64_t legal)
{
    // Looked at once per hash-layer node: below it a subtree takes at most
    // a few thousand nodes, so a stop waits for no solve.
    if (IsAborted()) return alpha; // meaningless; the caller discards it
    ++NodeCount;
    const int empties = Empties;
    KELVARIS_STAT(++stats::Stats.Nodes[empties]);
    // Either side's stable discs may decide the node: a window near one end
    // (a wipe-out tested, or a lost game) ends here, before the move list.
    int bound;
    if (LowCut(OwnBits, OppBits, OwnDiscs - OtherDiscs, alpha, bound) ||
        HighCut(OwnBits, OppBits, beta, bound) ||
        MoveStabilityCut(OwnBits, OppBits, beta, bound)) {
        KELVARIS_STAT(++stats::Stats.StableCuts[empties]);
        return bound;
    }

    int a = alpha, b = beta;
    int hashMove = 0;
    KELVARIS_STAT(++stats::Stats.Probes[empties]);
    THashTable& table = TableFor(empties);
    if (const THashEntry* e = table.Probe(HashIndex, HashLock)) {
        KELVARIS_STAT(++stats::Stats.Hits[empties]);
        hashMove = e->BestMove;
        int cut;
        if (hashMove != 0 && e->Depth == empties && e->DiscFlag == 1 && e->Margin == ScoreInfinity &&
            TableCutoff(*e, a, b, cut)) {
            KELVARIS_STAT(++stats::Stats.TableCuts[empties]);
            return cut;
        }
    }

    TBitboardMove list[MaxBitboardMoves];
    const int count = GenerateMovesBitboard(list, legal);
    if (count == 0)
        return PassNode(alpha, beta, passed, ScoreInfinity,
                        [&] { return AfterBitboardPass([&] { return SolveHashed(-beta, -alpha, true); }); });

    // A child in the hash layer begins with its probe, a likely cache miss:
    // ask for all the children's slots now, so the fetches overlap each
    // other and the ordering work below.
    const bool childProbes = empties > HashLayerLowest;
    THashTable& childTable = TableFor(empties - 1);
    if (childProbes)
        for (int i = 0; i < count; ++i) childTable.Prefetch(list[i].Key[0]);

    // The ordering's work gives the child slots asked for above time to
    // arrive before the cut-off below reads them.
    OrderFastestFirst(list, count);
    if (childProbes) {
        // enhanced transposition cut-off: a child already known to fail low
        for (int i = 0; i < count; ++i) {
            const THashEntry* e = childTable.Probe(list[i].Key[0], list[i].Key[1]);
            if (e && e->Depth == empties - 1 && e->DiscFlag == 1 && e->Margin == ScoreInfinity && e->UpperBound &&
                -e->Value >= b) {
                ++NodeCount;
                KELVARIS_STAT(++stats::Stats.ChildCuts[empties]);
                return -e->Value;
            }
        }
    }

    NodeCount += count; // the children the ordering looked at
    if (hashMove != 0 && list[0].Square != hashMove) {
        for (int i = 1; i < count; ++i)
            if (list[i].Square == hashMove) {
                const TBitboardMove m = list[i];
                for (int j = i; j > 0; --j) list[j] = list[j - 1];
                list[0] = m;
                break;
            }
    }

    int best = -ScoreInfinity, bestMove = 0;
#ifdef KELVARIS_SEARCH_STATS
    // whether the first move was enough, or stayed the best
    struct TCount {
        int Empties, Count, Beta;
        const int& Best;
        const int& BestMove;
        const TBitboardMove* List;
        int Searched = 0;
        ~TCount() { stats::CountMoveLoop(Empties, Count, Searched, Best >= Beta, BestMove == List[0].Square); }
    } counter{empties, count, beta, best, bestMove, list};
#endif
    if (!childProbes) {
        // The children go below the hash layer, which takes the position as
        // arguments: no engine field needs changing on the way down.
        const uint64_t squares = PackedEmpties();
        const unsigned parity = QuadrantParity();
        const int d = OwnDiscs - OtherDiscs;
        for (int i = 0; i < count; ++i) {
            if (i > 0 && a >= b) break;
            KELVARIS_STAT(++counter.Searched);
            const TBitboardMove& m = list[i];
            const int v = -Parity(NodeCount, m.OpponentBits, m.MoverBits, -d - 2 * m.FlipCount - 1,
                                  WithoutSquareAt(squares, IndexOfSquare(squares, m.Square)), empties - 1,
                                  parity ^ (1u << Quadrant[m.Square]), -b, -a, false, m.Replies);
            if (v > best) {
                best = v;
                bestMove = m.Square;
                if (v > a) a = v;
            }
        }
        if (IsAborted()) return best;
        table.Store(HashIndex, HashLock, static_cast<uint8_t>(empties), alpha, beta, best,
                    static_cast<uint8_t>(bestMove), ScoreInfinity, 1);
        return best;
    }
    const uint64_t ownBits = OwnBits, oppBits = OppBits;
    const uint32_t index = HashIndex, lock = HashLock;
    const int32_t own = OwnDiscs, other = OtherDiscs;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && a >= b) break;
        KELVARIS_STAT(++counter.Searched);
        const TBitboardMove& m = list[i];
        // the previous child's subtree may have pushed the next slot out
        if (i + 1 < count) childTable.Prefetch(list[i + 1].Key[0]);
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
        const int v = -SolveHashed(-b, -a, false, m.Replies);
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
    if (IsAborted()) return best;
    table.Store(index, lock, static_cast<uint8_t>(empties), alpha, beta, best, static_cast<uint8_t>(bestMove),
                ScoreInfinity, 1);
    return best;
}

uint64_t TOthello8x8PatternEngine::PackedEmpties() const
{
    if (Empties > 8) throw std::logic_error("the layers below the hash layer take at most 8 empty squares");
    TSquares s = 0;
    int i = 0;
    for (const TEmptyNode* e = EmptyList[0].Next; e->Square != 0; e = e->Next, ++i)
        s |= static_cast<uint64_t>(e->Square) << (8 * i);
    return s;
}

unsigned TOthello8x8PatternEngine::QuadrantParity() const
{
    unsigned parity = 0;
    for (int q = 0; q < 4; ++q) parity |= static_cast<unsigned>(RegionEmpties[q] & 1) << q;
    return parity;
}

int TOthello8x8PatternEngine::SolveParity(int alpha, int beta, bool passed)
{
    return Parity(NodeCount, OwnBits, OppBits, OwnDiscs - OtherDiscs, PackedEmpties(), Empties, QuadrantParity(),
                  alpha, beta, passed);
}

int TOthello8x8PatternEngine::SolveFew(int alpha, int beta, bool passed)
{
    return Few(NodeCount, OwnBits, OppBits, OwnDiscs - OtherDiscs, PackedEmpties(), Empties, alpha, beta, passed);
}

int TOthello8x8PatternEngine::SolveLast3(int alpha, int beta, bool passed)
{
    return Last3(NodeCount, OwnBits, OppBits, OwnDiscs - OtherDiscs, PackedEmpties(), alpha, beta, passed);
}

int TOthello8x8PatternEngine::SolveLast2(int alpha, int beta, bool passed, int square1, int square2)
{
    return Last2(NodeCount, OwnBits, OppBits, OwnDiscs - OtherDiscs, alpha, beta, passed, square1, square2);
}

} // namespace kelvaris
