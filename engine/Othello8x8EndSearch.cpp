// The 8x8 endgame searches from 14 empties: a principal-variation search and
// a null-window search with ProbCut on later moves, both ordered by shallow
// midgame searches; below 14 empties every question goes to the exact solver.
#include <cmath>

#include "Othello8x8PatternEngine.h"
#include "Patterns.h"

namespace kelvaris {

namespace {

constexpr int ExactSolverLimit = 14; // positions with fewer empties are solved exactly

// Round to nearest, halves to even (the default floating-point mode).
inline int RoundToInt(double x) { return static_cast<int>(std::nearbyint(x)); }

} // namespace

int32_t TOthello8x8PatternEngine::EndSearchScout(int32_t alpha, int32_t beta, bool passed, int32_t& margin)
{
    return SelectiveEndSearch(alpha, beta, passed, margin, 1);
}

int TOthello8x8PatternEngine::SelectiveEndSearch(int alpha, int beta, bool passed, int& margin, int rankSum)
{
    margin = ScoreInfinity;
    const int E = Empties;
    if (E < ExactSolverLimit) return SolveExact(alpha, beta, passed);
    if (TimeCheck()) return alpha;
    ++NodeCount;
    int hashMove = 0;
    int a = alpha, b = beta;
    if (const THashEntry* e = HashTable->Probe(HashIndex, HashLock); e && e->DiscFlag == 1) {
        hashMove = e->BestMove;
        const int entryMargin = e->Margin;
        if (entryMargin >= Selectivity) {
            const int value = e->Value;
            if (e->UpperBound && value < b) {
                b = value;
                if (b <= a) {
                    margin = entryMargin;
                    return b;
                }
            }
            if (e->LowerBound && value > a) {
                a = value;
                if (a >= b) {
                    margin = entryMargin;
                    return a;
                }
            }
        }
    }

    if (Selectivity < ScoreInfinity && rankSum > SelectiveRankLimit && Evaluation) {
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
    if (!list.First()) {
        if (passed) {
            margin = ScoreInfinity;
            return FinalDiscValue();
        }
        const int v = AfterPass([&] { return SelectiveEndSearch(-beta, -alpha, true, margin, rankSum); });
        if (IsAborted()) return v;
        HashTable->Store(HashIndex, HashLock, static_cast<uint8_t>(E), alpha, beta, v, PassMove, Selectivity, 1);
        return v;
    }

    for (TMoveRecord* r = list.First(); r; r = r->Next) {
        const THashEntry* e = HashTable->Probe(HashIndex ^ r->HashDelta[0], HashLock ^ r->HashDelta[1]);
        if (e && e->Depth == E - 1 && e->Margin >= Selectivity && e->DiscFlag == 1) {
            ++NodeCount;
            if (e->UpperBound && -e->Value >= b) {
                margin = e->Margin;
                return -e->Value;
            }
        }
    }

    OrderEndgameMoves(list, beta);
    if (hashMove != 0 && list.First()->Square != hashMove) MoveToFront(list, hashMove);

    TMoveRecord* r = list.First();
    int childMargin;
    MakeMove(*r);
    SwitchPlayer();
    int v = -SelectiveEndSearch(-b, -a, false, childMargin, rankSum);
    SwitchPlayer();
    UndoMove(*r);
    int minMargin = childMargin;
    int best = v, bestMove = r->Square;
    if (v > a) a = v;
    int k = 1;
    for (r = r->Next; r && a < b; r = r->Next) {
        ++k;
        MakeMove(*r);
        SwitchPlayer();
        v = -SelectiveEndSearch(-b, -a, false, childMargin, rankSum + k);
        if (v > best && Selectivity < ScoreInfinity)
            v = -SelectiveEndSearch(-b, -a, false, childMargin, rankSum); // confirm with the node's own rank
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
    if (!IsAborted())
        HashTable->Store(HashIndex, HashLock, static_cast<uint8_t>(E), alpha, beta, best,
                         static_cast<uint8_t>(bestMove), Selectivity, 1);
    margin = minMargin;
    return best;
}

int32_t TOthello8x8PatternEngine::EndSearchPV(int32_t alpha, int32_t beta, bool passed, int32_t& margin)
{
    margin = ScoreInfinity;
    const int E = Empties;
    if (E < ExactSolverLimit) return SolveExact(alpha, beta, passed);
    if (TimeCheck()) return alpha;
    ++NodeCount;
    int hashMove = 0;
    if (const THashEntry* e = HashTable->Probe(HashIndex, HashLock)) {
        hashMove = e->BestMove;
        if (hashMove == PassMove) hashMove = 0;
    }

    PumpMessages();
    TMoveList list;
    TOthello8x8PatternEngine::GenerateMovesHashed(list);
    if (!list.First()) {
        if (passed) {
            margin = ScoreInfinity;
            return FinalDiscValue();
        }
        const int v = AfterPass([&] { return EndSearchPV(-beta, -alpha, true, margin); });
        if (!IsAborted())
            HashTable->Store(HashIndex, HashLock, static_cast<uint8_t>(E), alpha, beta, v, PassMove, Selectivity, 1);
        return v;
    }

    OrderEndgameMoves(list, beta);
    if (hashMove != 0 && list.First()->Square != hashMove) MoveToFront(list, hashMove);

    int a = alpha;
    const int b = beta;
    TMoveRecord* r = list.First();
    int childMargin;
    MakeMove(*r);
    SwitchPlayer();
    int v = -EndSearchPV(-b, -a, false, childMargin);
    SwitchPlayer();
    UndoMove(*r);
    int minMargin = childMargin;
    int best = v, bestMove = r->Square;
    if (v > a) a = v;
    int k = 1;
    for (r = r->Next; r && a < b; r = r->Next) {
        ++k;
        MakeMove(*r);
        SwitchPlayer();
        v = -SelectiveEndSearch(-a - 1, -a, false, childMargin, k);
        if (a < v && v < b) v = -EndSearchPV(-b, -v, false, childMargin);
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
    if (!IsAborted())
        HashTable->Store(HashIndex, HashLock, static_cast<uint8_t>(E), alpha, beta, best,
                         static_cast<uint8_t>(bestMove), Selectivity, 1);
    margin = minMargin;
    return best;
}

void TOthello8x8PatternEngine::OrderEndgameMoves(TMoveList& list, double threshold)
{
    const double p = Selectivity == ScoreInfinity ? 1500.0 : Selectivity;
    const bool exact = Selectivity == ScoreInfinity;
    for (TMoveRecord* r = list.First(); r; r = r->Next) {
        MakeMove(*r);
        ++NodeCount;
        SwitchPlayer();
        const int d = OrderDepthByEmpties(Empties);
        int32_t score;
        if (d == 0) {
            ++NodeCount;
            score = -Evaluate();
        } else {
            score = -ShallowSearch(d, -ScoreInfinity, ScoreInfinity, false);
        }
        const double s = score / 1e6;
        const int c = CornerStability(OtherSide);
        if (s >= threshold) {
            const int m = CountMoves();
            const double w = (s - threshold) / 38 + (exact ? 2.5 : (p - 450) / 600);
            r->SortKey = 1990000000 + RoundToInt(1000 * (s - m * w + 1.5 * c));
        } else {
            r->SortKey = RoundToInt(1000 * (s + 2.5 * c));
        }
        SwitchPlayer();
        UndoMove(*r);
    }
    SortByKey(list);
}

int TOthello8x8PatternEngine::ShallowSearch(int depth, int alpha, int beta, bool passed)
{
    int a = alpha, b = beta;
    if (depth > 3) {
        if (const THashEntry* e = HashTable->Probe(HashIndex, HashLock);
            e && e->Depth == depth && e->Margin == ScoreInfinity) {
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
    } else {
        return SearchNoHash(alpha, beta, depth, passed);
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
