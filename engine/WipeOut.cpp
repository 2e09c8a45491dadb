// Exact values of boards a few plies before a wipe-out, for the
// evaluations: a search that stops just short of one cannot see it, and
// trained weights rate a side with almost no discs far from its fate.
#include "OthelloEngine.h"

#include <cstring>

namespace kelvaris {

namespace {

// The discs a move of `me` on the empty square `s` flips, written to `out`.
int FlipsOf(const int8_t* b, const int32_t* directions, int s, int8_t me, int8_t opp, uint8_t* out)
{
    int n = 0;
    for (int k = 1; k <= 8; ++k) {
        const int d = directions[k];
        int p = s + d;
        while (b[p] == opp) p += d;
        if (b[p] != me) continue;
        for (int q = s + d; q != p; q += d) out[n++] = static_cast<uint8_t>(q);
    }
    return n;
}

// The first cell from `from` on that holds `colour`; `end` when none does.
int NextDisc(const int8_t* b, int from, int end, int8_t colour)
{
    const void* p = std::memchr(b + from, static_cast<unsigned char>(colour), static_cast<size_t>(end - from));
    return p ? static_cast<int>(static_cast<const int8_t*>(p) - b) : end;
}

} // namespace

bool TOthelloEngine::CanWipeOut(int8_t me, int8_t opp, int discs, int anchor) const
{
    if (discs <= 0) return false;
    const int8_t* b = Board.data();
    if (anchor == 0) anchor = NextDisc(b, FirstInnerSquare, LastInnerSquare + 1, opp);
    if (anchor > LastInnerSquare) return false;
    // The move flips every disc of `opp`, the anchor too: it is the empty
    // end of the anchor's run on one of its four lines, and a disc of `me`
    // closes the other end.
    for (int k = 1; k <= 4; ++k) {
        const int d = Directions[k];
        int f = anchor + d, g = anchor - d;
        while (b[f] == opp) f += d;
        while (b[g] == opp) g -= d;
        int s;
        if (b[f] == Empty && b[g] == me) s = f;
        else if (b[g] == Empty && b[f] == me) s = g;
        else continue;
        if (MaxFlips_[s] < discs) continue;
        int flips = 0;
        for (int j = 1; j <= 8; ++j) {
            const int step = Directions[j];
            int p = s + step, run = 0;
            while (b[p] == opp) {
                p += step;
                ++run;
            }
            if (b[p] == me) flips += run;
        }
        if (flips == discs) return true;
    }
    return false;
}

bool TOthelloEngine::WipedOutAfterAnyMove(int8_t me, int8_t opp, int discs, bool deep)
{
    int8_t* b = Board.data();
    bool moved = false;
    uint8_t flipped[MaxFlips];
    // Every move lies past a run of the other side's discs from one of the
    // mover's own: few discs, few candidates (some seen twice).
    const int end = LastInnerSquare + 1;
    for (int d = NextDisc(b, FirstInnerSquare, end, me); d < end; d = NextDisc(b, d + 1, end, me)) {
        for (int k = 1; k <= 8; ++k) {
            int s = d + Directions[k];
            if (b[s] != opp) continue;
            while (b[s] == opp) s += Directions[k];
            if (b[s] != Empty) continue;
            const int n = FlipsOf(b, Directions, s, me, opp, flipped);
            moved = true;
            b[s] = me;
            for (int i = 0; i < n; ++i) b[flipped[i]] = me;
            const bool wiped = CanWipeOut(opp, me, discs + n + 1, s) ||
                               (deep && CanForceWipeOut(opp, me, discs + n + 1));
            b[s] = Empty;
            for (int i = 0; i < n; ++i) b[flipped[i]] = opp;
            if (!wiped) return false;
        }
    }
    return moved || CanWipeOut(opp, me, discs) || (deep && CanForceWipeOut(opp, me, discs));
}

bool TOthelloEngine::CanForceWipeOut(int8_t me, int8_t opp, int oppDiscs)
{
    int8_t* b = Board.data();
    uint8_t flipped[MaxFlips];
    // The move flips a disc of `opp`: it lies past a run of them.
    const int end = LastInnerSquare + 1;
    uint64_t tried[(BoardCells + 63) / 64] = {};
    for (int d = NextDisc(b, FirstInnerSquare, end, opp); d < end; d = NextDisc(b, d + 1, end, opp)) {
        for (int k = 1; k <= 8; ++k) {
            int s = d + Directions[k];
            while (b[s] == opp) s += Directions[k];
            if (b[s] != Empty) continue;
            // Squares next to several of the discs come up more than once.
            const uint64_t bit = uint64_t{1} << (s & 63);
            if (tried[s >> 6] & bit) continue;
            tried[s >> 6] |= bit;
            const int n = FlipsOf(b, Directions, s, me, opp, flipped);
            if (n == 0) continue;
            b[s] = me;
            for (int i = 0; i < n; ++i) b[flipped[i]] = me;
            const bool forced = n == oppDiscs || WipedOutAfterAnyMove(opp, me, oppDiscs - n, false);
            b[s] = Empty;
            for (int i = 0; i < n; ++i) b[flipped[i]] = opp;
            if (forced) return true;
        }
    }
    return false;
}

} // namespace kelvaris
