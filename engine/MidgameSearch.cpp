// Midgame search: principal-variation search over a null-window search with
// table, enhanced transposition cut-off and ProbCut, and two plain searches
// without table for the last plies. Values in midgame units, fail-soft.
#include <algorithm>
#include <cmath>

#include "OthelloEngine.h"
#include "Patterns.h"
#include "Platform.h"
#include "SearchMath.h"
#include "SearchStats.h"

namespace kelvaris {

namespace {
// Principal-variation nodes this deep are few, and their first move decides
// the size of everything below them: in a won endgame a first move that is
// merely as good as the best can need a far larger proof in the solve that
// follows. Their ordering searches go deeper.
constexpr int PVDeepOrderingDepth = 20;
} // namespace

int32_t TOthelloEngine::SearchDepth1(int32_t alpha, int32_t beta, int depth, bool passed)
{
    ++NodeCount;
    int32_t best = -ScoreInfinity;
    int32_t a = alpha;
    bool found = false;
    TMoveRecord rec;
    for (TEmptyNode* n = EmptyList[0].Next; n->Square != 0; n = n->Next) {
        if (ComputeMove(n->Square, rec) == 0) continue;
        found = true;
        // The quick make leaves the board behind; the evaluation reads it
        // when either side is left with few discs.
        const bool full = BoardReadAfter(rec);
        if (full) MakeMove(rec);
        else MakeMoveQuick(rec);
        SwitchPlayer();
        ++NodeCount;
        const int32_t v = -Evaluate();
        SwitchPlayer();
        if (full) UndoMove(rec);
        else UndoMoveQuick(rec);
        if (v > best) {
            best = v;
            if (best > a) a = best;
            if (a >= beta) return best;
        }
    }
    if (found) return best;
    if (passed) return GameEndValue();
    // This search never reads the keys, so the pass leaves them alone.
    return AfterPassWithoutKeys([&] { return SearchDepth1(-beta, -alpha, depth, true); });
}

int32_t TOthelloEngine::SearchNoHash(int32_t alpha, int32_t beta, int depth, bool passed)
{
    if (depth <= 0) {
        ++NodeCount;
        return Evaluate();
    }
    if (depth == 1) return SearchDepth1(alpha, beta, depth, passed);
    ++NodeCount;
    int32_t best = -ScoreInfinity;
    int32_t a = alpha;
    bool found = false;
    TMoveRecord rec;
    for (TEmptyNode* n = EmptyList[0].Next; n->Square != 0; n = n->Next) {
        if (ComputeMove(n->Square, rec) == 0) continue;
        MakeMove(rec);
        SwitchPlayer();
        int32_t v;
        if (!found) {
            v = -SearchNoHash(-beta, -a, depth - 1, false);
        } else {
            v = -SearchNoHash(-a - 1, -a, depth - 1, false);
            if (a < v && v < beta) v = -SearchNoHash(-beta, -v, depth - 1, false);
        }
        SwitchPlayer();
        UndoMove(rec);
        found = true;
        if (v > best) {
            best = v;
            if (best > a) a = best;
            if (a >= beta) return best;
        }
    }
    if (found) return best;
    if (passed) return GameEndValue();
    return AfterPassWithoutKeys([&] { return SearchNoHash(-beta, -alpha, depth, true); });
}

void TOthelloEngine::ProbCutBounds(int depth, int shallowDepth, int32_t beta, int32_t& margin, int32_t& highBound)
{
    const TEvaluation& ev = *Evaluation;
    // Table entry where it serves (inside the table's bounds only), else the
    // model; figures that predict nothing (zero slope, no positive sigma)
    // give no cut at this node.
    TProbCutStats st;
    if (!ev.MidgameProbCutStats(OwnDiscs + OtherDiscs, Empties, depth, shallowDepth, st)) {
        margin = ScoreInfinity;
        highBound = -ScoreInfinity;
        return;
    }
    const double m = ev.ProbCutT * st.Sigma * 1e6;
    margin = RoundToScore(m);
    highBound = RoundToScore((static_cast<double>(beta) + m - st.Intercept * 1e6) / st.Slope);
}

// The null-window search (ProbCut, table cut-offs, every move against the
// same bound) and the principal-variation search (hand-over to the endgame,
// the first move with the full window, the later ones tested by null
// windows) share this body.
template <bool PV>
int32_t TOthelloEngine::MidgameNode(int32_t alpha, int32_t beta, int depth, bool passed, bool selective,
                                    int switchEmpties, int32_t& margin)
{
    margin = ScoreInfinity;
    if (IsAborted()) return alpha; // meaningless; the caller discards it
    if constexpr (PV) {
        if (switchEmpties > 0 && Empties == switchEmpties) {
            Selectivity = ScoreInfinity;
            // Re-searches and transpositions hand the same position over
            // again: an exact value stored inside the window is what the
            // solve would return.
            if (const THashEntry* h = HashTable->Probe(HashIndex, HashLock);
                h && h->DiscFlag == 1 && h->Margin == ScoreInfinity && h->LowerBound && h->UpperBound &&
                alpha / DiscValue - 2 < h->Value && h->Value < beta / DiscValue + 2) {
                KELVARIS_STAT(++stats::Stats.HandOverExact);
                return DiscsToMidgame(h->Value);
            }
            KELVARIS_STAT(++stats::Stats.MidHandOvers);
            int32_t endMargin;
            const int32_t v = EndSearchPV(alpha / DiscValue - 2, beta / DiscValue + 2, passed, endMargin);
            Selectivity = ScoreInfinity;
            return DiscsToMidgame(v);
        }
        ++NodeCount;
        KELVARIS_STAT((++stats::Stats.MidNodes[Empties], ++stats::Stats.MidPVNodes[Empties]));
        // A negative depth (a caller asking for less than nothing) is a leaf too.
        if (depth <= 0) return Evaluate();
    }

    int32_t a = alpha, b = beta;
    int hashMove = 0;
    if (const THashEntry* e = HashTable->Probe(HashIndex, HashLock)) {
        // The principal variation takes only the entry's move.
        if (!PV && e->Depth == depth && e->DiscFlag == 0 && (selective || e->Margin == ScoreInfinity)) {
            int32_t cut;
            if (TableCutoff(*e, a, b, cut)) {
                margin = e->Margin;
                return cut;
            }
        }
        hashMove = e->BestMove;
    }
    if (depth > 6) PumpMessages();

    if constexpr (!PV) {
        if (depth <= std::max(Evaluation->NoHashDepth, 0)) return SearchNoHash(alpha, beta, depth, passed);
        if (selective && depth >= 4) {
            const int s = 2 * (depth / 8) + 2 + (depth % 2);
            int32_t highBound;
            ProbCutBounds(depth, s, beta, margin, highBound);
            if (beta < 1999999800 && highBound > -ScoreInfinity) {
                int32_t discard;
                const int32_t v = MidgameNode<false>(highBound - 1, highBound, s, passed, false, 0, discard);
                if (v >= highBound) return beta;
            }
        }
        ++NodeCount;
        KELVARIS_STAT(++stats::Stats.MidNodes[Empties]);
    }

    TMoveList list;
    GenerateMovesHashed(list);
    if (!list.First()) {
        if (passed) return GameEndValue();
        return AfterPass([&] { return MidgameNode<PV>(-beta, -alpha, depth, true, selective, switchEmpties, margin); });
    }

    if constexpr (!PV) {
        // Enhanced transposition cut-off: a child already known to fail low
        // for the opponent cuts this node without a search.
        const THashEntry* cut = ChildCutoff(
            list, [&](const THashEntry& h) { return h.Depth == depth - 1; },
            [&](const THashEntry& h) {
                return h.UpperBound && h.DiscFlag == 0 && (selective || h.Margin == ScoreInfinity) && -h.Value >= b;
            });
        if (cut) {
            // By value: the packed entry's field is not aligned for a reference.
            margin = std::min(margin, int32_t{cut->Margin});
            return -cut->Value;
        }
    }

    if (Empties < (PV ? 16 : 15)) OrderByMobility(list);
    else OrderByShallowSearch(list, depth, PV && depth >= PVDeepOrderingDepth ? ordering::PVExtraDepth : 0);
    if (hashMove != 0 && list.First()->Square != hashMove) MoveToFront(list, hashMove);

    int32_t best = -ScoreInfinity, mu = ScoreInfinity;
    int bestMove = hashMove;
    TMoveRecord* r = list.First();
    if constexpr (PV) {
        MakeMove(*r);
        SwitchPlayer();
        best = -MidgameNode<true>(-b, -a, depth - 1, false, selective, switchEmpties, mu);
        SwitchPlayer();
        UndoMove(*r);
        bestMove = r->Square;
        a = best; // later moves are tested against the first, even below alpha
        r = r->Next;
    }
    for (; r && a < b; r = r->Next) {
        if (PV && IsAborted()) break;
        MakeMove(*r);
        SwitchPlayer();
        int32_t c;
        int32_t v = -MidgameNode<false>(-a - 1, -a, depth - 1, false, selective, 0, c);
        if (PV && a < v && v < b) {
            KELVARIS_STAT(++stats::Stats.MidReSearches[Empties]);
            v = -MidgameNode<true>(-b, -v, depth - 1, false, selective, switchEmpties, c);
        }
        SwitchPlayer();
        UndoMove(*r);
        mu = std::min(mu, c);
        if (IsAborted()) break;
        if (v > best) {
            best = v;
            bestMove = r->Square;
            if (best > a) a = best;
        }
    }
    margin = mu;
    if (!IsAborted())
        HashTable->Store(HashIndex, HashLock, static_cast<uint8_t>(depth), alpha, beta, best,
                         static_cast<uint8_t>(bestMove), mu, 0);
    return best;
}

int32_t TOthelloEngine::NullWindowSearch(int32_t alpha, int32_t beta, int depth, bool passed, bool selective,
                                         int32_t& margin)
{
    return MidgameNode<false>(alpha, beta, depth, passed, selective, 0, margin);
}

int32_t TOthelloEngine::PVSearch(int32_t alpha, int32_t beta, int depth, bool passed, bool selective, int switchEmpties,
                                 int32_t& margin)
{
    return MidgameNode<true>(alpha, beta, depth, passed, selective, switchEmpties, margin);
}

} // namespace kelvaris
