// The 8x8 endgame searches from 14 empties: a principal-variation search and
// a null-window search with ProbCut on later moves, both ordered by shallow
// midgame searches; below 14 empties every question goes to the exact solver.
#include <algorithm>
#include <cmath>

#include "Othello8x8PatternEngine.h"
#include "Patterns.h"
#include "SearchStats.h"

namespace kelvaris {

namespace {

constexpr int ExactSolverLimit = 14; // positions with fewer empties are solved exactly

// A principal-variation node's first move decides the size of all the
// search below it, and such nodes are few: from PVDeepOrderingEmpties on
// their ordering searches go ordering::PVExtraDepth plies deeper. (A wipe-out
// whose first move was merely good cost a full-window solve of the whole
// subtree.) Below it the subtrees are small and the midgame search, which
// enters here at every principal-variation node of its switch point, would
// pay more for the ordering than it saves.
constexpr int PVDeepOrderingEmpties = 20;

// Exact searches order the other nodes one ply deeper where the position
// after the move has this many empties or more: a cut-off found by the first
// move there saves a large subtree.
constexpr int ExactDeepOrderingEmpties = 17;

// A null-window node only asks which moves reach beta: its ordering searches
// need no exact value far below it. Their window starts this many discs
// under beta, so a poor move's search stops at a bound there.
constexpr int OrderingFloorDiscs = 12;

// Round to nearest, halves to even (the default floating-point mode).
inline int RoundToInt(double x) { return static_cast<int>(std::nearbyint(x)); }

} // namespace

int32_t TOthello8x8PatternEngine::EndSearchScout(int32_t alpha, int32_t beta, bool passed, int32_t& margin)
{
    return EndgameNode<false>(alpha, beta, passed, margin, 1);
}

int TOthello8x8PatternEngine::SelectiveEndSearch(int alpha, int beta, bool passed, int& margin, int rankSum)
{
    return EndgameNode<false>(alpha, beta, passed, margin, rankSum);
}

int32_t TOthello8x8PatternEngine::EndSearchPV(int32_t alpha, int32_t beta, bool passed, int32_t& margin)
{
    return EndgameNode<true>(alpha, beta, passed, margin, 1);
}

// The null-window search (ProbCut on later moves, table and child cut-offs)
// and the principal-variation search (only the table's move; later moves
// tested with a null window, RankSum their rank) share this body. Both store
// the node's own selectivity, whatever their children report.
template <bool PV>
int TOthello8x8PatternEngine::EndgameNode(int alpha, int beta, bool passed, int& margin, int rankSum)
{
    margin = ScoreInfinity;
    const int E = Empties;
    if (E < ExactSolverLimit) {
#ifdef KELVARIS_SEARCH_STATS
        const int64_t n0 = NodeCount;
        const uint64_t t0 = __builtin_ia32_rdtsc();
        const int v = SolveExact(alpha, beta, passed);
        stats::Stats.SolverTicks += static_cast<int64_t>(__builtin_ia32_rdtsc() - t0);
        stats::Stats.SolverNodes += NodeCount - n0;
        return v;
#else
        return SolveExact(alpha, beta, passed);
#endif
    }
    if (TimeCheck()) return alpha;
    ++NodeCount;
    KELVARIS_STAT((++stats::Stats.Nodes[E], stats::Stats.PVNodes[E] += PV, ++stats::Stats.Probes[E]));
    if constexpr (!PV) {
        // Costs a stable-disc count only where the disc counts allow a cut;
        // wins and losses by a wide margin end here instead of at 13 empties.
        int bound;
        if (EndStabilityCut(alpha, beta, bound)) {
            KELVARIS_STAT(++stats::Stats.StableCuts[E]);
            return bound;
        }
    }
    int hashMove = 0;
    int a = alpha, b = beta;
    if (const THashEntry* e = HashTable->Probe(HashIndex, HashLock)) {
        KELVARIS_STAT(++stats::Stats.Hits[E]);
        if constexpr (PV) {
            hashMove = e->BestMove;
            if (hashMove == PassMove) hashMove = 0;
        } else if (e->DiscFlag == 1) {
            hashMove = e->BestMove;
            int cut;
            if (TrustedEndEntry(*e) && TableCutoff(*e, a, b, cut)) {
                KELVARIS_STAT(++stats::Stats.TableCuts[E]);
                margin = e->Margin;
                return cut;
            }
        }
    }

    // before ProbCut's shallow searches and the ordering's: near a wipe-out
    // a move that keeps the mover a stable disc answers at once
    if (beta <= MoveStabilityBeta) {
        uint64_t own, opp;
        BoardBitboards(own, opp);
        int bound;
        if (AnyMoveStable(own, opp, beta, bound)) {
            KELVARIS_STAT(++stats::Stats.StableCuts[E]);
            return bound;
        }
    }
    if (!PV && Selectivity < ScoreInfinity && rankSum > SelectiveRankLimit && Evaluation) {
        // the margin narrows as later moves add up; never below zero
        const double factor = std::max(0.0, 1.2 - 0.01 * rankSum);
        const double t = Selectivity * factor;
        const int shallow = 2 * (E / 8) + 2 + (E % 2);
        // from the .ecc rows up to 18 empties, the linear model above; without
        // usable statistics (no slope, no spread) there is nothing to predict from
        TProbCutStats stats;
        if (Evaluation->EndgameProbCutStats(E, shallow, stats)) {
            const double slope = stats.Slope, intercept = stats.Intercept, sigma = stats.Sigma;
            const int64_t s = Evaluate();
            ++NodeCount;
            const bool low = std::llabs(s - int64_t{DiscValue} * alpha) <= std::llabs(s - int64_t{DiscValue} * beta);
            const double spread = 1e6 * sigma * t / 1000;
            const double raw = low ? (1e6 * (alpha - intercept) - spread) / slope
                                   : (1e6 * (beta - intercept) + spread) / slope;
            // a bound no shallow value can reach predicts nothing
            if (std::fabs(raw) < ScoreInfinity - 1) {
                const int bound = RoundToInt(raw);
                if (low) {
                    if (ShallowSearch(shallow, bound, bound + 1, passed) <= bound) {
                        margin = Selectivity;
                        return alpha;
                    }
                } else if (ShallowSearch(shallow, bound - 1, bound, passed) >= bound) {
                    margin = Selectivity;
                    return beta;
                }
            }
        }
    }

    PumpMessages();
    TMoveList list;
    TOthello8x8PatternEngine::GenerateMovesHashed(list);
    if (!list.First())
        return PassNode(alpha, beta, passed, Selectivity, [&] {
            return AfterPass([&] {
                return PV ? EndSearchPV(-beta, -alpha, true, margin)
                          : EndgameNode<false>(-beta, -alpha, true, margin, rankSum);
            });
        });

    if constexpr (!PV) {
        const THashEntry* cut = ChildCutoff(
            list, [&](const THashEntry& h) { return h.Depth == E - 1 && TrustedEndEntry(h); },
            [&](const THashEntry& h) { return h.UpperBound && -h.Value >= b; });
        if (cut) {
            KELVARIS_STAT(++stats::Stats.ChildCuts[E]);
            margin = cut->Margin;
            return -cut->Value;
        }
    }

    // a principal-variation node's later moves may land anywhere in its window
    const int32_t orderingFloor = PV ? -ScoreInfinity : std::clamp(beta - OrderingFloorDiscs, -64, 64) * DiscValue;
    // The table's move goes first whatever the ordering finds: at a null
    // window the others are ordered only when it fails to cut.
    TMoveRecord* const tableMove = !PV && hashMove != 0 ? MoveToFront(list, hashMove) : nullptr;
    if (!tableMove) {
        OrderEndgameMoves(&list.Rec[0], beta, orderingFloor, PV && E >= PVDeepOrderingEmpties);
        if (PV && hashMove != 0) MoveToFront(list, hashMove);
    }

    TMoveRecord* r = list.First();
    int childMargin;
    MakeMove(*r);
    SwitchPlayer();
    int v = PV ? -EndSearchPV(-b, -a, false, childMargin) : -EndgameNode<false>(-b, -a, false, childMargin, rankSum);
    SwitchPlayer();
    UndoMove(*r);
    int minMargin = childMargin;
    int best = v, bestMove = r->Square;
    if (v > a) a = v;
    if (tableMove && tableMove->Next && a < b && !IsAborted())
        OrderEndgameMoves(tableMove, beta, orderingFloor, false);
    int k = 1;
#ifdef KELVARIS_SEARCH_STATS
    const int firstMove = bestMove;
    int moveCount = 0;
    for (const TMoveRecord* q = list.First(); q; q = q->Next) ++moveCount;
#endif
    for (r = r->Next; r && a < b; r = r->Next) {
        ++k;
        MakeMove(*r);
        SwitchPlayer();
        if constexpr (PV) {
            v = -EndgameNode<false>(-a - 1, -a, false, childMargin, k);
            if (a < v && v < b) v = -EndSearchPV(-b, -v, false, childMargin);
        } else {
            v = -EndgameNode<false>(-b, -a, false, childMargin, rankSum + k);
            if (v > best && Selectivity < ScoreInfinity)
                v = -EndgameNode<false>(-b, -a, false, childMargin, rankSum); // confirm with the node's own rank
        }
        SwitchPlayer();
        UndoMove(*r);
        if (childMargin < minMargin) minMargin = childMargin;
        if (IsAborted()) break;
        if (v > best) {
            best = v;
            bestMove = r->Square;
            if (best > a) a = best;
        }
    }
#ifdef KELVARIS_SEARCH_STATS
    stats::CountMoveLoop(E, moveCount, k, best >= beta, bestMove == firstMove);
#endif
    if (!IsAborted())
        HashTable->Store(HashIndex, HashLock, static_cast<uint8_t>(E), alpha, beta, best,
                         static_cast<uint8_t>(bestMove), Selectivity, 1);
    margin = minMargin;
    return best;
}

bool TOthello8x8PatternEngine::EndStabilityCut(int alpha, int beta, int& bound) const
{
    // Stable discs needed for the bound to reach the window (huge outside -65..65).
    const int lowNeed = StableDiscsToReach(-alpha);
    const int highNeed = StableDiscsToReach(beta);
    const bool low = alpha >= 0 && OtherDiscs >= lowNeed;
    const bool high = beta <= 0 && OwnDiscs >= highNeed;
    if (!low && !high) return false;
    uint64_t own, opp;
    BoardBitboards(own, opp);
    if (low) {
        const int v = 64 - 2 * CountStableDiscs(opp, own, lowNeed);
        if (v <= alpha) {
            bound = v;
            return true;
        }
    }
    if (high) {
        const int v = 2 * CountStableDiscs(own, opp, highNeed) - 64;
        if (v >= beta) {
            bound = v;
            return true;
        }
    }
    return false;
}

void TOthello8x8PatternEngine::OrderEndgameMoves(TMoveRecord* head, double threshold, int32_t orderingFloor, bool pv)
{
    const double p = Selectivity == ScoreInfinity ? 1500.0 : Selectivity;
    const bool exact = Selectivity == ScoreInfinity;
    uint64_t own = 0, opp = 0;
    if (exact) BoardBitboards(own, opp);
    const int after = Empties - 1;
    const int extra = pv ? ordering::PVExtraDepth : (exact && after >= ExactDeepOrderingEmpties ? 1 : 0);
    const int d = OrderDepthByEmpties(after) + extra;
    for (TMoveRecord* r = head->Next; r; r = r->Next) {
        uint64_t replier = 0, mover = 0;
        if (exact) {
            const uint64_t flips = FlipsBitboard(r->Square, own, opp);
            replier = opp ^ flips;
            mover = own | flips | SquareBit8x8(r->Square);
        }
        // A static evaluation reads the pattern indexes and the disc counts
        // only, and the exact keys take the rest from the bitboards: the
        // board itself need not follow.
        const bool quick = exact && d == 0 && !BoardReadAfter(*r);
        if (quick) MakeMoveQuick(*r);
        else MakeMove(*r);
        ++NodeCount;
        SwitchPlayer();
        int32_t score;
        if (d == 0) {
            ++NodeCount;
            score = -Evaluate();
        } else {
            score = -ShallowSearch(d, -ScoreInfinity, -orderingFloor, false);
        }
        const double s = score / 1e6;
        const int c = exact ? CornerStabilityOf(mover) : CornerStability(OtherSide);
        if (s >= threshold) {
            double key;
            if (exact) {
                // Fastest first: the reply's moves now and the empty squares
                // where it may find more, each worth a few discs. The
                // bitboards count the replies faster than the board scan.
                const int m = PopCount64(Mobility(replier, mover));
                const int later = PotentialMobility(replier, mover);
                key = s - m * ((s - threshold) / 38 + 2.0) - later + 1.5 * c;
            } else {
                const int m = CountMoves();
                key = s - m * ((s - threshold) / 38 + (p - 450) / 600) + 1.5 * c;
            }
            r->SortKey = 1990000000 + RoundToInt(1000 * key);
        } else {
            r->SortKey = RoundToInt(1000 * (s + 2.5 * c));
        }
        SwitchPlayer();
        if (quick) UndoMoveQuick(*r);
        else UndoMove(*r);
    }
    SortByKey(head);
}

int TOthello8x8PatternEngine::ShallowSearch(int depth, int alpha, int beta, bool passed)
{
    if (depth <= 3) return SearchNoHash(alpha, beta, depth, passed);
    int a = alpha, b = beta;
    if (const THashEntry* e = HashTable->Probe(HashIndex, HashLock);
        e && e->Depth == depth && e->Margin == ScoreInfinity) {
        int cut;
        if (TableCutoff(*e, a, b, cut)) return cut;
    }
    // ProbCut tests run these deep enough to delay a stop
    if (IsAborted()) return alpha; // meaningless; the caller discards it
    ++NodeCount;
    TMoveList list;
    TOthello8x8PatternEngine::GenerateMovesHashed(list);
    if (!list.First()) {
        if (passed) return GameEndValue();
        return AfterPass([&] { return ShallowSearch(depth, -beta, -alpha, true); });
    }
    OrderMovesByShallowSearch(list, depth);
    TMoveRecord* r = list.First();
    MakeMove(*r);
    SwitchPlayer();
    int v = -ShallowSearch(depth - 1, -b, -a, false);
    SwitchPlayer();
    UndoMove(*r);
    int best = v, bestMove = r->Square;
    if (v > a) a = v;
    for (r = r->Next; r && a < b; r = r->Next) {
        MakeMove(*r);
        SwitchPlayer();
        v = -ShallowSearch(depth - 1, -a - 1, -a, false);
        if (a < v && v < b) v = -ShallowSearch(depth - 1, -b, -v, false);
        SwitchPlayer();
        UndoMove(*r);
        if (IsAborted()) break;
        if (v > best) {
            best = v;
            bestMove = r->Square;
            if (best > a) a = best;
        }
    }
    if (!IsAborted())
        HashTable->Store(HashIndex, HashLock, static_cast<uint8_t>(depth), alpha, beta, best,
                         static_cast<uint8_t>(bestMove), ScoreInfinity, 0);
    return best;
}

void TOthello8x8PatternEngine::OrderMovesByShallowSearch(TMoveList& list, int depth)
{
    const int d = OrderDepthByDepth(depth);
    for (TMoveRecord* r = list.First(); r; r = r->Next) {
        ++NodeCount;
        MakeMove(*r);
        SwitchPlayer();
        if (d == 0) {
            ++NodeCount;
            r->SortKey = -Evaluate();
        } else {
            r->SortKey = -ShallowSearch(d, -ScoreInfinity, ScoreInfinity, false);
        }
        SwitchPlayer();
        UndoMove(*r);
    }
    SortByKey(list);
}

} // namespace kelvaris
