// Midgame search: principal-variation search over a null-window search with
// table, enhanced transposition cut-off and ProbCut, and two plain searches
// without table for the last plies. Values in midgame units, fail-soft.
#include <algorithm>
#include <cmath>

#include "OthelloEngine.h"
#include "Patterns.h"
#include "Platform.h"
#include "SearchMath.h"

namespace kelvaris {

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
        MakeMoveQuick(rec);
        SwitchPlayer();
        ++NodeCount;
        const int32_t v = -Evaluate();
        SwitchPlayer();
        UndoMoveQuick(rec);
        if (v > best) {
            best = v;
            if (best > a) a = best;
            if (a >= beta) return best;
        }
    }
    if (found) return best;
    if (passed) return GameEndValue();
    // This search never reads the keys, so the pass leaves them alone.
    SwitchPlayer();
    const int32_t v = -SearchDepth1(-beta, -alpha, depth, true);
    SwitchPlayer();
    return v;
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
    SwitchPlayer();
    const int32_t v = -SearchNoHash(-beta, -alpha, depth, true);
    SwitchPlayer();
    return v;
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

int32_t TOthelloEngine::NullWindowSearch(int32_t alpha, int32_t beta, int depth, bool passed, bool selective,
                                         int32_t& margin)
{
    margin = ScoreInfinity;
    if (IsAborted()) return alpha; // meaningless; the caller discards it
    int32_t a = alpha, b = beta;
    int hashMove = 0;
    if (const THashEntry* e = HashTable->Probe(HashIndex, HashLock)) {
        const int32_t v = e->Value, eMargin = e->Margin;
        if (e->Depth == depth && e->DiscFlag == 0 && (selective || eMargin == ScoreInfinity)) {
            if (e->UpperBound && v < b) {
                b = v;
                if (b <= a) {
                    margin = eMargin;
                    return b;
                }
            }
            if (e->LowerBound && v > a) {
                a = v;
                if (a >= b) {
                    margin = eMargin;
                    return a;
                }
            }
        }
        hashMove = e->BestMove;
    }
    if (depth > 6) PumpMessages();
    if (depth <= std::max(Evaluation->NoHashDepth, 0)) return SearchNoHash(alpha, beta, depth, passed);

    if (selective && depth >= 4) {
        const int s = 2 * (depth / 8) + 2 + (depth % 2);
        int32_t highBound;
        ProbCutBounds(depth, s, beta, margin, highBound);
        if (beta < 1999999800 && highBound > -ScoreInfinity) {
            int32_t discard;
            const int32_t v = NullWindowSearch(highBound - 1, highBound, s, passed, false, discard);
            if (v >= highBound) return beta;
        }
    }

    ++NodeCount;
    TMoveList list;
    GenerateMovesHashed(list);
    if (!list.First()) {
        if (passed) return GameEndValue();
        ToggleSideKeys();
        SwitchPlayer();
        const int32_t v = -NullWindowSearch(-beta, -alpha, depth, true, selective, margin);
        SwitchPlayer();
        RestoreSideKeys();
        return v;
    }

    // Enhanced transposition cut-off: a child already known to fail low
    // for the opponent cuts this node without a search.
    for (TMoveRecord* r = list.First(); r; r = r->Next) {
        const THashEntry* e = HashTable->Probe(HashIndex ^ r->HashDelta[0], HashLock ^ r->HashDelta[1]);
        if (!e || e->Depth != depth - 1) continue;
        ++NodeCount;
        const int32_t v = e->Value, eMargin = e->Margin;
        if (e->UpperBound && e->DiscFlag == 0 && (selective || eMargin == ScoreInfinity) && -v >= b) {
            margin = std::min(margin, eMargin);
            return -v;
        }
    }

    if (Empties < 15) OrderByMobility(list);
    else OrderByShallowSearch(list, depth);
    if (hashMove != 0 && list.First()->Square != hashMove) MoveToFront(list, hashMove);

    int32_t best = -ScoreInfinity;
    int bestMove = hashMove;
    int32_t mu = ScoreInfinity;
    for (TMoveRecord* r = list.First(); r && a < b; r = r->Next) {
        MakeMove(*r);
        SwitchPlayer();
        int32_t c;
        const int32_t v = -NullWindowSearch(-a - 1, -a, depth - 1, false, selective, c);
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

int32_t TOthelloEngine::PVSearch(int32_t alpha, int32_t beta, int depth, bool passed, bool selective, int switchEmpties,
                                 int32_t& margin)
{
    margin = ScoreInfinity;
    if (IsAborted()) return alpha; // meaningless; the caller discards it
    if (switchEmpties > 0 && Empties == switchEmpties) {
        Selectivity = ScoreInfinity;
        int32_t endMargin;
        const int32_t v = EndSearchPV(alpha / DiscValue - 2, beta / DiscValue + 2, passed, endMargin);
        Selectivity = ScoreInfinity;
        return DiscsToMidgame(v);
    }
    ++NodeCount;
    // A negative depth (a caller asking for less than nothing) is a leaf too.
    if (depth <= 0) return Evaluate();

    int32_t a = alpha;
    const int32_t b = beta;
    int bestMove = 0;
    if (const THashEntry* e = HashTable->Probe(HashIndex, HashLock)) bestMove = e->BestMove;
    if (depth > 6) PumpMessages();

    TMoveList list;
    GenerateMovesHashed(list);
    if (!list.First()) {
        if (passed) return GameEndValue();
        ToggleSideKeys();
        SwitchPlayer();
        const int32_t v = -PVSearch(-beta, -alpha, depth, true, selective, switchEmpties, margin);
        SwitchPlayer();
        RestoreSideKeys();
        return v;
    }

    if (Empties < 16) OrderByMobility(list);
    else OrderByShallowSearch(list, depth);
    if (bestMove != 0 && list.First()->Square != bestMove) MoveToFront(list, bestMove);

    TMoveRecord* r = list.First();
    int32_t c;
    MakeMove(*r);
    SwitchPlayer();
    int32_t v = -PVSearch(-b, -a, depth - 1, false, selective, switchEmpties, c);
    SwitchPlayer();
    UndoMove(*r);
    int32_t mu = c;
    bestMove = r->Square;
    int32_t best = v;
    a = best; // later moves are tested against the first, even below alpha

    for (r = r->Next; r && a < b && !IsAborted(); r = r->Next) {
        MakeMove(*r);
        SwitchPlayer();
        v = -NullWindowSearch(-a - 1, -a, depth - 1, false, selective, c);
        if (a < v && v < b) v = -PVSearch(-b, -v, depth - 1, false, selective, switchEmpties, c);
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
    if (!IsAborted())
        HashTable->Store(HashIndex, HashLock, static_cast<uint8_t>(depth), alpha, beta, best,
                         static_cast<uint8_t>(bestMove), mu, 0);
    margin = mu;
    return best;
}

} // namespace kelvaris
