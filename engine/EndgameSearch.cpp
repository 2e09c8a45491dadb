// Generic endgame search in disc units: the selective and principal-variation
// endgame searches and the exact solver (table from 8 empties, plain below,
// lazy bounds at the last two squares). Values are fail-soft.
#include <algorithm>
#include <cmath>

#include "OthelloEngine.h"
#include "Patterns.h"
#include "SearchMath.h"

namespace kelvaris {

namespace {
// Below this many empties the endgame searches hand over to the exact solver.
constexpr int ExactSolveBelow = 14;
} // namespace

// The selective scout (ProbCut, child cut-offs, every move with the node's
// window) and the principal-variation search (the first move with the full
// window, the later ones tested by the scout) share this body.
template <bool PV>
int32_t TOthelloEngine::EndNode(int32_t alpha, int32_t beta, bool passed, int32_t& margin)
{
    margin = ScoreInfinity;
    const int e = Empties;
    if (e < ExactSolveBelow) return SolveExact(alpha, beta, passed);
    if (TimeCheck()) return alpha; // meaningless; the caller discards it

    ++NodeCount;
    int32_t a = alpha, b = beta;
    int hashMove = 0;
    if (const THashEntry* h = HashTable->Probe(HashIndex, HashLock)) {
        int32_t cut;
        if (h->Depth == e && h->Margin == ScoreInfinity && h->DiscFlag == 1 && TableCutoff(*h, a, b, cut)) return cut;
        // A selective scout trusts only an endgame entry's move.
        if (PV || Selectivity < ScoreInfinity || h->DiscFlag == 1) hashMove = h->BestMove;
    }

    if constexpr (!PV) {
        if (Selectivity < ScoreInfinity) {
            const int s = 2 * (e / 8) + 2 + (e % 2);
            // EccTable rows up to 18 empties, the model above; figures that
            // predict nothing (no statistics loaded) leave the node to the full search.
            TProbCutStats st;
            const bool usable = Evaluation->EndgameProbCutStats(e, s, st);
            const double slope = st.Slope, intercept = st.Intercept, sigma = st.Sigma;
            if (usable) {
                const double ev = Evaluate();
                ++NodeCount;
                const double t = Selectivity / 1000.0;
                const double beyond = SquareCount() + 1; // no score reaches it
                constexpr int32_t lim = ScoreInfinity - 1;
                int32_t discard;
                if (std::fabs(ev - alpha * 1e6) > std::fabs(ev - beta * 1e6)) {
                    if (beta < beyond) {
                        const int32_t bound =
                            std::clamp(RoundToScore(((beta - intercept) + t * sigma) * 1e6 / slope), -lim, lim);
                        if (NullWindowSearch(bound - 1, bound, s, false, false, discard) >= bound) {
                            margin = Selectivity;
                            return beta;
                        }
                    }
                } else if (alpha > -beyond) {
                    const int32_t bound =
                        std::clamp(RoundToScore(((alpha - intercept) - t * sigma) * 1e6 / slope), -lim, lim);
                    if (NullWindowSearch(bound, bound + 1, s, false, false, discard) <= bound) {
                        margin = Selectivity;
                        return alpha;
                    }
                }
            }
        }
    }

    PumpMessages();
    TMoveList list;
    GenerateMovesHashed(list);
    if (!list.First()) {
        if (passed) return FinalDiscValue();
        return AfterPass([&] {
            return PV ? EndSearchPV(-beta, -alpha, true, margin) : EndSearchScout(-beta, -alpha, true, margin);
        });
    }

    if constexpr (!PV) {
        const THashEntry* cut = ChildCutoff(
            list, [&](const THashEntry& h) { return h.Depth == e - 1 && h.Margin == ScoreInfinity && h.DiscFlag == 1; },
            [&](const THashEntry& h) { return h.UpperBound && -h.Value >= b; });
        if (cut) return -cut->Value;
    }

    OrderBySearch(list, DiscsToMidgame(beta));
    if (hashMove != 0 && list.First()->Square != hashMove) MoveToFront(list, hashMove);

    int32_t best = -ScoreInfinity, minMargin = ScoreInfinity;
    int bestSquare = 0;
    TMoveRecord* r = list.First();
    if constexpr (PV) {
        MakeMove(*r);
        SwitchPlayer();
        best = -EndSearchPV(-b, -a, false, minMargin);
        SwitchPlayer();
        UndoMove(*r);
        bestSquare = r->Square;
        a = std::max(a, best);
        r = r->Next;
    }
    // The scout keeps its first move's value whatever it is.
    for (bool first = !PV; r && (first || a < b); r = r->Next, first = false) {
        if (PV && IsAborted()) break;
        MakeMove(*r);
        SwitchPlayer();
        int32_t childMargin, v;
        if constexpr (PV) {
            v = -EndSearchScout(-a - 1, -a, false, childMargin);
            if (a < v && v < b) v = -EndSearchPV(-b, -v, false, childMargin);
        } else {
            v = -EndSearchScout(-b, -a, false, childMargin);
        }
        SwitchPlayer();
        UndoMove(*r);
        minMargin = std::min(minMargin, childMargin);
        if (IsAborted()) break;
        if (first || v > best) {
            best = v;
            bestSquare = r->Square;
            a = std::max(a, best);
        }
    }
    if (!IsAborted())
        HashTable->Store(HashIndex, HashLock, static_cast<uint8_t>(e), alpha, beta, best,
                         static_cast<uint8_t>(bestSquare), minMargin, 1);
    margin = minMargin;
    return best;
}

int32_t TOthelloEngine::EndSearchScout(int32_t alpha, int32_t beta, bool passed, int32_t& margin)
{
    return EndNode<false>(alpha, beta, passed, margin);
}

int32_t TOthelloEngine::EndSearchPV(int32_t alpha, int32_t beta, bool passed, int32_t& margin)
{
    return EndNode<true>(alpha, beta, passed, margin);
}

int32_t TOthelloEngine::SolveExact(int32_t alpha, int32_t beta, bool passed)
{
    // The quadrant counts are kept only inside the solver; the caller's
    // counts come back as they were.
    int32_t saved[4];
    std::copy(RegionEmpties, RegionEmpties + 4, saved);
    CountRegionEmpties();
    const int32_t v = SolveWithHash(alpha, beta, passed);
    std::copy(saved, saved + 4, RegionEmpties);
    return v;
}

int32_t TOthelloEngine::SolveWithHash(int32_t alpha, int32_t beta, bool passed)
{
    const int e = Empties;
    if (e < 8) return SolveSmall(alpha, beta, passed);
    // Honoured under every setting so that a stop never waits for a solve.
    if (IsAborted()) return alpha; // meaningless; the caller discards it

    ++NodeCount;
    int32_t a = alpha, b = beta;
    int hashMove = 0;
    if (const THashEntry* h = HashTable->Probe(HashIndex, HashLock)) {
        int32_t cut;
        if (h->Depth == e && h->Margin == ScoreInfinity && h->DiscFlag == 1 && TableCutoff(*h, a, b, cut)) return cut;
        hashMove = h->BestMove;
    }
    if (e > 10) PumpMessages();

    TMoveList list;
    GenerateMovesHashed(list);
    if (!list.First()) {
        if (passed) return FinalDiscValue();
        return AfterPass([&] { return SolveWithHash(-beta, -alpha, true); });
    }

    if (e > 8) {
        const THashEntry* cut = ChildCutoff(
            list, [](const THashEntry& h) { return h.Margin == ScoreInfinity && h.DiscFlag == 1; },
            [&](const THashEntry& h) { return h.UpperBound && -h.Value >= b; });
        if (cut) return -cut->Value;
    }

    OrderByMobility(list);
    if (hashMove != 0 && list.First()->Square != hashMove) MoveToFront(list, hashMove);

    TMoveRecord* r = list.First();
    MakeMoveParity(*r);
    SwitchPlayer();
    int32_t best = -SolveWithHash(-b, -a, false);
    SwitchPlayer();
    UndoMoveParity(*r);
    int bestSquare = r->Square;
    a = std::max(a, best);
    for (r = r->Next; r && a < b && !IsAborted(); r = r->Next) {
        MakeMoveParity(*r);
        SwitchPlayer();
        int32_t v = -SolveWithHash(-a - 1, -a, false);
        if (a < v && v < b) v = -SolveWithHash(-b, -v, false);
        SwitchPlayer();
        UndoMoveParity(*r);
        if (IsAborted()) break;
        if (v > best) {
            best = v;
            bestSquare = r->Square;
            a = std::max(a, best);
        }
    }
    if (!IsAborted())
        HashTable->Store(HashIndex, HashLock, static_cast<uint8_t>(e), alpha, beta, best,
                         static_cast<uint8_t>(bestSquare), ScoreInfinity, 1);
    return best;
}

void TOthelloEngine::UndoFlips(const TMoveRecord& rec)
{
    Board[rec.Square] = Empty;
    const int8_t opp = OtherSide;
    for (int i = 0; i < rec.FlipCount; ++i) Board[rec.Flipped[i]] = opp;
}

int32_t TOthelloEngine::SolveSmall(int32_t alpha, int32_t beta, bool passed)
{
    if (Empties == 2) return SolveTwoEmpties(alpha, beta, passed);
    ++NodeCount;
    int32_t a = alpha, best = -ScoreInfinity;
    bool found = false;
    TMoveRecord rec;
    for (TEmptyNode* n = EmptyList[0].Next; n->Square != 0; n = n->Next) {
        const int sq = n->Square;
        const int flips = PlayFlips(sq, rec);
        if (flips == 0) continue;
        found = true;
        CountMove(sq, flips);
        --RegionEmpties[Region[sq]];
        SwitchPlayer();
        const int32_t v = -SolveSmall(-beta, -a, false);
        SwitchPlayer();
        UndoFlips(rec);
        UncountMove(sq, flips);
        ++RegionEmpties[Region[sq]];
        if (v > best) {
            best = v;
            if (best > alpha) {
                a = best;
                if (a >= beta) return best;
            }
        }
    }
    if (found) return best;
    if (passed) return FinalDiscValue();
    // Nothing below 8 empties uses the table: no side keys.
    return AfterPassWithoutKeys([&] { return SolveSmall(-beta, -alpha, true); });
}

int32_t TOthelloEngine::SolveTwoEmpties(int32_t alpha, int32_t beta, bool passed)
{
    const int s1 = EmptyList[0].Next->Square;
    const int s2 = EmptyList[0].Next->Next->Square;
    const int32_t d = OwnDiscs - OtherDiscs;

    // Value of playing `first`, then the reply on `last`. The lazy bounds
    // rest on the most discs a move on `last` can flip on this board.
    // Returns false when `first` is not legal; sets cut on a lazy fail-high.
    auto line = [&](int first, int last, int32_t& result, bool& cut) -> bool {
        TMoveRecord rec;
        const int n = PlayFlips(first, rec);
        if (n == 0) return false;
        ++NodeCount;
        const int32_t v = d + 2 * n; // the difference after the move is v + 1
        const int f = MaxFlips_[last];
        cut = false;
        if (v - 2 * f >= beta) {
            UndoFlips(rec);
            result = v - 2 * f;
            cut = true;
            return true;
        }
        if (v + 2 * f + 2 <= alpha) {
            UndoFlips(rec);
            result = v + 2 * f + 2;
            return true;
        }
        std::swap(SideToMove, OtherSide);
        int m = CountFlips(last);
        std::swap(SideToMove, OtherSide);
        if (m > 0) {
            result = v - 2 * m;
            ++NodeCount;
        } else if ((m = CountFlips(last)) > 0) {
            result = v + 2 * m + 2;
            ++NodeCount;
        } else {
            result = v + 1;
            result += result > 0 ? 1 : (result < 0 ? -1 : 0);
        }
        UndoFlips(rec);
        return true;
    };

    int32_t best = -ScoreInfinity, w;
    bool cut;
    if (line(s1, s2, w, cut)) {
        if (cut) return w;
        best = w;
    }
    // A lazy bound on the second square joins the first square's value
    // instead of replacing it.
    if (best < beta && line(s2, s1, w, cut)) best = std::max(best, w);
    if (best > -ScoreInfinity) return best;

    if (passed) return d > 0 ? d + 2 : (d < 0 ? d - 2 : 0);
    return AfterPassWithoutKeys([&] { return SolveTwoEmpties(-beta, -alpha, true); });
}

} // namespace kelvaris
