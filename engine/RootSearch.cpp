// Root searches: fixed settings and time budget, the midgame and endgame
// roots, selective and aspiration solves.
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "OthelloEngine.h"
#include "Patterns.h"
#include "Platform.h"
#include "SearchMath.h"
#include "SearchStats.h"

#ifdef KELVARIS_SEARCH_STATS
#include <chrono>
#include <cstdio>
#endif

namespace kelvaris {

namespace {

// Probabilities of SolveWithAspiration's three selective stages. The fourth stage is the exact
// solve.
constexpr double AspirationLevels[3] = {0.5, 0.7, 0.9};
// Levels that TimedSolve hands to SelectiveSolve, searched in this order until its budget is
// spent.
constexpr double TimedSolveLevels[6] = {0.35, 0.5, 0.7, 0.85, 0.95, 0.97};
constexpr int64_t NoBudgetLimit = 2000000000; // ms: a solve that the clock never stops
// Re-searches of one aspiration stage. An exact stage converges well within
// this; a selective stage whose results swing between the two sides of
// its window ends with its last value.
constexpr int MaxAspirationRepeats = 8;
// PumpMessages lets at most one ProcessMessages call through per this many milliseconds.
constexpr int64_t PumpIntervalMs = 10;

// True when any root move is marked in RootExcluded. The roots then do not store their value in
// the hash table, because it does not cover every move.
bool AnyExcluded(const TOthelloEngine& e, const TMoveList& list)
{
    for (const TMoveRecord* r = list.First(); r; r = r->Next)
        if (e.RootExcluded[r->Square] != 0) return true;
    return false;
}

} // namespace

// An installed TickSource replaces the monotonic clock, so callers can drive time themselves.
int64_t TOthelloEngine::Ticks() const { return TickSource ? TickSource() : GetTickCount64(); }

void TOthelloEngine::PumpMessages()
{
    const int64_t now = GetTickCount64();
    // A tick earlier than LastPumpTick also pumps, so a stale later value cannot stop pumping.
    if (now - LastPumpTick < PumpIntervalMs && now >= LastPumpTick) return;
    LastPumpTick = now;
    ProcessMessages();
}

void TOthelloEngine::RequireEvaluation() const
{
    // The think methods call this first, because the root searches read Evaluation without
    // checking it.
    if (!Evaluation) throw std::runtime_error("Engine " + Name + " has no evaluation to search with");
}

// Returns the first square in list order that is not excluded. It returns 0 when every move is
// excluded, which the think methods treat as no move.
int TOthelloEngine::FirstSearchableMove(const TMoveList& list) const
{
    for (const TMoveRecord* r = list.First(); r; r = r->Next)
        if (RootExcluded[r->Square] == 0) return r->Square;
    return 0;
}

// Returns x with a normal cumulative probability of about p. q is the smaller tail, and t equals
// sqrt(-2 ln q). For example, p = 0.975 gives about 1.96. p must lie strictly between 0 and 1.
double TOthelloEngine::InverseNormal(double p)
{
    // Abramowitz and Stegun 26.2.23.
    constexpr double c0 = 2.515517, c1 = 0.802853, c2 = 0.010328;
    constexpr double d1 = 1.432788, d2 = 0.189269, d3 = 0.001308;
    const double q = p < 0.5 ? p : 1.0 - p;
    const double t = std::sqrt(std::log(1.0 / (q * q)));
    const double x = t - (c0 + c1 * t + c2 * t * t) / (1.0 + d1 * t + d2 * t * t + d3 * t * t * t);
    return p < 0.5 ? -x : x;
}

// Truncates to whole discs toward zero, then clears the low bit. An estimate of 5.4 discs gives 5
// and then 4, while -5.4 discs gives -5 and then -6.
int32_t TOthelloEngine::EvenGuess(int32_t estimate) { return (estimate / DiscValue) & ~int32_t(1); }

// Clamps guess to the caller's bounds and to ±squares, then sets lo and hi one disc on each side,
// clipped the same way. With guess 4, bounds ±64 and 64 squares, the window is (3, 5), so a value
// strictly inside it is exactly 4.
void TOthelloEngine::AspirationWindow(int32_t& guess, int32_t alphaD, int32_t betaD, int squares, int32_t& lo,
                                      int32_t& hi)
{
    guess = std::min(guess, betaD);
    guess = std::max(guess, alphaD);
    guess = std::min(guess, squares);
    guess = std::max(guess, -squares);
    lo = std::max(guess - 1, -squares);
    if (lo < alphaD) lo = alphaD;
    hi = std::min(guess + 1, squares);
    if (hi > betaD) hi = betaD;
}

int32_t TOthelloEngine::MidgameRoot(int32_t alpha, int32_t beta, int depth, TMoveList& list, int32_t partner)
{
    if (depth == 0) {
        ++NodeCount;
        return Evaluate();
    }
    // The move count only feeds the progress report.
    const int n = CountMoves();
    ReportDepth(depth);
    ++NodeCount;
    int32_t best = -ScoreInfinity, bestMargin = ScoreInfinity, a = alpha;
    int bestSquare = 0, i = 0;
    int32_t childMargin = ScoreInfinity;
    // An empty list yields 0. The think methods handle passes before they call this.
    if (!list.First()) return 0;
    const bool selective = Evaluation->Selective;
    const int switchEmpties = Evaluation->SolveSwitchEmpties;
    // A search that leaves moves out has not valued the position.
    const bool excluded = AnyExcluded(*this, list);

    // The loop ends once a reaches beta.
    for (TMoveRecord* r = list.First(); r && a < beta; r = r->Next) {
        if (RootExcluded[r->Square] != 0) continue;
        ++i;
        MakeMove(*r);
        ReportMoveProgress(i, n, r->Square);
        SwitchPlayer();
        int32_t v;
        // The first searched move gets the full window. The later ones get a null-window scout and
        // are re-searched only when the scout lands strictly inside (a, beta).
        if (i == 1) {
            v = -PVSearch(-beta, -a, depth - 1, false, selective, switchEmpties, childMargin);
        } else {
            v = -NullWindowSearch(-a - 1, -a, depth - 1, false, selective, childMargin);
            if (a < v && v < beta) v = -PVSearch(-beta, -v, depth - 1, false, selective, switchEmpties, childMargin);
        }
        SwitchPlayer();
        UndoMove(*r);
        // Values from an aborted search are ignored, so a stopped iteration never replaces the
        // best move.
        if (v > best && !IsAborted()) {
            bestMargin = childMargin;
            bestSquare = r->Square;
            best = v;
            // A whole-disc best becomes its own partner, so the shown score is best itself.
            // Otherwise, best 2,400,000 with partner 2,000,000 shows (1,440,000 + 800,000) / 1e6 =
            // 2.24.
            if (IsWholeDiscs(best, 0.001)) partner = best;
            ReportBestLine(depth, bestSquare);
            const double score =
                partner == -ScoreInfinity ? best / 1e6 : (0.6 * best + 0.4 * static_cast<double>(partner)) / 1e6;
            ReportScore(score, -1);
            ReportNodes();
            a = std::max(a, best);
        }
        if (IsAborted()) break;
    }
    // The next iteration then searches the best move first, with the full window.
    if (bestSquare != 0) MoveToFront(list, bestSquare);
    // The last argument 0 marks a midgame entry.
    if (!IsAborted() && !excluded)
        HashTable->Store(HashIndex, HashLock, static_cast<uint8_t>(depth), alpha, beta, best,
                         static_cast<uint8_t>(bestSquare), bestMargin, 0);
    // After MoveToFront this is the best move, unless the best move was excluded or nothing
    // improved.
    ReportBestLine(depth, FirstSearchableMove(list));
    ReportNodes();
    return best;
}

// The window is in discs. Returns -ScoreInfinity with bestMove 0 when there are no moves or the
// search is stopped.
int32_t TOthelloEngine::EndgameRoot(int32_t alpha, int32_t beta, int empties, TMoveList& list, int& bestMove)
{
    ReportDepth(empties);
    const int n = CountMoves();
    ++NodeCount;
    int hashMove = 0;
    // The hash move is read before ordering and put first after OrderBySearch, overriding the
    // search order.
    if (const THashEntry* h = HashTable->Probe(HashIndex, HashLock)) hashMove = h->BestMove;
    bestMove = 0;
    if (!list.First()) return -ScoreInfinity;
    // After a stop the ordering searches return nonsense; keep the order
    // the previous search left, whose best move stands first.
    if (IsAborted()) return -ScoreInfinity;
    const int previousFirst = list.First()->Square;
    const bool excluded = AnyExcluded(*this, list);

    // Ordering works in midgame units, hence the conversion of beta.
    OrderBySearch(list, DiscsToMidgame(beta));
    if (hashMove != 0 && list.First()->Square != hashMove) MoveToFront(list, hashMove);

    int32_t a = alpha, best = -ScoreInfinity, minMargin = ScoreInfinity;
    int bestSquare = 0, i = 0;
    for (TMoveRecord* r = list.First(); r && a < beta; r = r->Next) {
        if (RootExcluded[r->Square] != 0) continue;
        ++i;
        MakeMove(*r);
        ReportMoveProgress(i, n, r->Square);
        SwitchPlayer();
        int32_t childMargin, v;
#ifdef KELVARIS_SEARCH_STATS
        const int64_t rootNodes = NodeCount;
#endif
        if (i == 1) {
            v = -EndSearchPV(-beta, -a, false, childMargin);
        } else {
            v = -EndSearchScout(-a - 1, -a, false, childMargin);
            if (a < v && v < beta) v = -EndSearchPV(-beta, -v, false, childMargin);
        }
        SwitchPlayer();
        UndoMove(*r);
#ifdef KELVARIS_SEARCH_STATS
        std::printf("    root move %s: %d, %lld nodes\n", MoveToText(r->Square).c_str(), v,
                    static_cast<long long>(NodeCount - rootNodes));
#endif
        // The margin is the minimum over every searched child, not only the improving ones.
        minMargin = std::min(minMargin, childMargin);
        if (v > best && !IsAborted()) {
            bestSquare = r->Square;
            best = v;
            a = std::max(a, best);
            ReportBestLine(empties, bestSquare);
            // The score is pushed away from zero by Probability, and the second argument is
            // Probability in percent. Best 4 at level 0.7 reports 4.7 and 70.
            ReportScore(best >= 0 ? best + Probability : best - Probability, Probability * 100);
            ReportNodes();
        }
        if (IsAborted()) break;
    }
    // Only a completed result reorders the list. Otherwise the previous first move is put back in
    // front.
    if (best > -ScoreInfinity) {
        MoveToFront(list, bestSquare);
        if (!IsAborted() && !excluded)
            HashTable->Store(HashIndex, HashLock, static_cast<uint8_t>(empties), alpha, beta, best,
                             static_cast<uint8_t>(bestSquare), minMargin, 1);
    } else {
        MoveToFront(list, previousFirst);
    }
    bestMove = bestSquare;
    return best;
}

// With no levels this is one exact solve whose value stays in discs. With levels the result is
// converted to midgame units. SolveWithAspiration and TimedSolve rely on this difference.
int32_t TOthelloEngine::SelectiveSolve(std::span<const double> levels, int32_t alpha, int32_t beta, int empties,
                                       TMoveList& list, int64_t budget, int& bestMove)
{
    const int64_t start = Ticks();
    if (levels.empty()) {
        Probability = 0;
        Selectivity = ScoreInfinity;
        return EndgameRoot(alpha, beta, empties, list, bestMove);
    }
    int32_t result = -ScoreInfinity, value = -ScoreInfinity;
    int resultMove = 0;
    for (const double p : levels) {
        Probability = p;
        // Selectivity is 1000 times the two-sided normal quantile. For p = 0.7,
        // InverseNormal(0.85) is about 1.04.
        Selectivity = RoundToScore(1000.0 * InverseNormal((1.0 + p) * 0.5));
        // Each level runs twice. The second run starts from the first run's ordering and hash
        // entries, and its value replaces the first unless it is -ScoreInfinity.
        const int32_t v1 = EndgameRoot(alpha, beta, empties, list, bestMove);
        if (!IsAborted()) {
            value = v1;
            const int32_t v2 = EndgameRoot(alpha, beta, empties, list, bestMove);
            if (v2 != -ScoreInfinity) value = v2;
        }
        // The result is the value of the last level that produced one.
        if (value > -ScoreInfinity) {
            result = value;
            resultMove = bestMove;
        }
        // The budget is checked only between levels, so a level that has started always runs to
        // its end.
        if (Ticks() - start > budget) break;
        if (IsAborted()) break; // no later level can complete a move
    }
    if (resultMove != 0) MoveToFront(list, resultMove);
    bestMove = resultMove;
    Selectivity = ScoreInfinity;
    return DiscsToMidgame(result);
}

// Solves in four stages, each windowed around the previous stage's value: three selective stages
// at 0.5, 0.7 and 0.9, then an exact stage. The first guess is 0 up to 10 empties, otherwise the
// hash value, otherwise a selective midgame search to depth e - 12.
int32_t TOthelloEngine::SolveWithAspiration(int32_t alpha, int32_t beta, TMoveList& list)
{
    const int e = Empties;
    const int squares = SquareCount();
    int32_t estimate;
    const THashEntry* root = HashTable->Probe(HashIndex, HashLock);
    if (e <= 10) {
        estimate = 0;
    } else if (root) {
        estimate = root->Value;
    } else {
        int32_t discard;
#ifdef KELVARIS_SEARCH_STATS
        const int64_t n0 = NodeCount;
        const auto t0 = std::chrono::steady_clock::now();
#endif
        estimate = PVSearch(-ScoreInfinity, ScoreInfinity, std::max(e - 12, 0), false, true,
                            Evaluation->SolveSwitchEmpties, discard);
#ifdef KELVARIS_SEARCH_STATS
        std::printf("  estimate, depth %d: %.3f, %lld nodes, %.3f s\n", std::max(e - 12, 0), estimate / 1e6,
                    static_cast<long long>(NodeCount - n0),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
#endif
    }
    // Bounds beyond ±squares discs become ±squares, and other bounds are truncated to discs. For
    // example, beta = ScoreInfinity on 64 squares gives betaD = 64.
    const int64_t limit = int64_t(squares) * DiscValue;
    const int32_t alphaD = alpha < -limit ? -squares : alpha / DiscValue;
    const int32_t betaD = beta > limit ? squares : beta / DiscValue;
    int32_t guess = EvenGuess(estimate);

    int32_t v = -ScoreInfinity;
    int move;
    for (int stage = 0; stage < 4; ++stage) {
        // A stopped stage leaves no move for the stages after it to finish.
        if (IsAborted()) return -ScoreInfinity;
        int32_t lo, hi;
        AspirationWindow(guess, alphaD, betaD, squares, lo, hi);
        for (int repeat = 0;; ++repeat) {
#ifdef KELVARIS_SEARCH_STATS
            const int64_t n0 = NodeCount, s0 = stats::Stats.SolverNodes;
            const auto t0 = std::chrono::steady_clock::now();
#endif
            if (stage < 3) {
                const double level = AspirationLevels[stage];
                v = SelectiveSolve(std::span<const double>(&level, 1), lo, hi, e, list, NoBudgetLimit, move) /
                    DiscValue;
            } else {
                v = SelectiveSolve({}, lo, hi, e, list, NoBudgetLimit, move);
            }
#ifdef KELVARIS_SEARCH_STATS
            std::printf("  stage %d, window (%d, %d): %d, %lld nodes (%lld in exact solves below 14 empties), %.3f s\n",
                        stage, lo, hi, v, static_cast<long long>(NodeCount - n0),
                        static_cast<long long>(stats::Stats.SolverNodes - s0),
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
#endif
            // The stage ends on an exact value inside the window, on a board extreme, or on the
            // caller's bounds. Otherwise the window is re-centred on the failed value.
            if (v == squares || v == -squares || (lo < v && v < hi) || v <= alphaD || v >= betaD) break;
            // The exact stage may repeat 2*squares + 2 times, enough to walk the window across the
            // whole range from -squares to squares.
            if (IsAborted() || repeat >= (stage < 3 ? MaxAspirationRepeats : 2 * squares + 2)) break;
            lo = std::max(v - 1, -squares);
            if (lo < alphaD) lo = alphaD;
            hi = std::min(v + 1, squares);
            if (hi > betaD) hi = betaD;
        }
        // The next stage's window is centred on this stage's value.
        guess = v;
    }
    return DiscsToMidgame(v);
}

int32_t TOthelloEngine::TimedSolve(TMoveList& list, int64_t budget)
{
    const int64_t start = Ticks();
    // The budget is stretched by a tenth, so 1000 ms becomes 1100 ms.
    const int64_t b = RoundToMs(static_cast<double>(budget) * 1.1);
    int move;
    const int32_t v1 = SelectiveSolve(TimedSolveLevels, -ScoreInfinity, ScoreInfinity, Empties, list, b, move);
    const int64_t elapsed = Ticks() - start;
    int32_t result = v1;
    // An exact solve runs only when the selective levels used under 90% of the stretched budget
    // (below 990 ms of 1100). An aborted exact solve keeps the selective value.
    if (b > 0 && static_cast<double>(elapsed) / static_cast<double>(b) < 0.9 && !IsAborted()) {
        const int32_t v2 = SelectiveSolve({}, -ScoreInfinity, ScoreInfinity, Empties, list, b - elapsed, move);
        result = IsAborted() ? v1 : DiscsToMidgame(v2);
    }
    return std::max(result, -ScoreInfinity);
}

// Untimed search with three routes: an aspiration solve up to SolveEmpties, a selective solve when
// a SelSolve entry names exactly these empties, and otherwise iterative deepening from depth 0 to
// Depth.
int32_t TOthelloEngine::ThinkFixed(const TFixedSearchInfo& info, int& bestMove)
{
    RequireEvaluation();
    TimeLimited = false;
    ClearStopFlag();
    NodeCount = 0;
    TMoveList list;
    GenerateMovesHashed(list);
    const int e = Empties;
    int shownDepth = e;
    int32_t value = 0;

    // When the side to move cannot move, the value stays 0 unless the opponent cannot move either.
    // In that case it is the final disc score from the mover's view.
    if (!list.First()) {
        bestMove = PassMove;
        SwitchPlayer();
        TMoveList replies;
        GenerateMovesHashed(replies);
        const bool over = replies.First() == nullptr;
        SwitchPlayer();
        if (over) {
            // Black minus white: turned round when white is to move.
            const int score = FinalScore();
            value = DiscsToMidgame(SideToMove == Black ? score : -score);
        }
    } else {
        if (e <= info.SolveEmpties) {
            const int32_t bound = DiscsToMidgame(SquareCount());
            value = SolveWithAspiration(-bound, bound, list);
        } else {
            bool stageRan = false;
            // The count is clamped to the array size. If several entries match, each one runs and
            // the last value stands.
            const int stages = std::clamp(info.SelSolveCount, 0, static_cast<int32_t>(info.SelSolve.size()));
            for (int k = 0; k < stages; ++k) {
                const TSelSolveInfo& stage = info.SelSolve[k];
                if (stage.Empties != e) continue;
                const int32_t bound = DiscsToMidgame(SquareCount());
                value = SelectiveSolve(stage.Probabilities, -bound, bound, e, list, NoBudgetLimit, bestMove);
                stageRan = true;
            }
            if (!stageRan) {
                // The stored depth is one byte.
                const int last = std::clamp(info.Depth, 0, 250);
                shownDepth = info.Depth;
                int32_t partner = -ScoreInfinity;
                // Each depth is searched twice, and the second search profits from the first's
                // ordering and hash entries. The previous value becomes the partner for the shown
                // score.
                for (int d = 0; d <= last; ++d) {
                    MidgameRoot(-ScoreInfinity, ScoreInfinity, d, list, partner);
                    value = MidgameRoot(-ScoreInfinity, ScoreInfinity, d, list, partner);
                    partner = value;
                    if (IsAborted()) break;
                }
            }
        }
        bestMove = FirstSearchableMove(list);
        if (bestMove == 0) value = -ScoreInfinity; // every move excluded: no move, no value
    }
    ReportBestLine(shownDepth, bestMove);
    ReportNodes();
    return value;
}

// Deepens from depth 0 until lastDepth, the budget or a stop. Time is checked only after a full
// depth.
int32_t TOthelloEngine::Deepen(int lastDepth, TMoveList& list, int64_t start, int64_t budget, int& depthReached)
{
    int32_t value = 0, previous = -ScoreInfinity, partner = -ScoreInfinity;
    bool ran = false;
    lastDepth = std::min(lastDepth, 250);
    for (int d = 0; d <= lastDepth; ++d) {
        partner = previous;
        MidgameRoot(-ScoreInfinity, ScoreInfinity, d, list, partner);
        value = MidgameRoot(-ScoreInfinity, ScoreInfinity, d, list, partner);
        ran = true;
        if (IsWholeDiscs(value, 0.0001)) partner = value;
        depthReached = d;
        previous = value;
        if (Ticks() - start >= budget) break;
        // After a stop every later iteration would search nothing.
        if (IsAborted()) break;
    }
    // The last two iterations are averaged unless the last is a whole
    // number of discs (then partner equals it); "no value" stays so.
    if (ran && partner > -ScoreInfinity && value > -ScoreInfinity)
        value = RoundToScore(0.6 * value + 0.4 * static_cast<double>(partner));
    return value;
}

int32_t TOthelloEngine::ThinkTimed(int& bestMove, int64_t& elapsedMs, int& depthReached)
{
    RequireEvaluation();
    NodeCount = 0;
    if (TimeLeft < 0) TimeLeft = 1000;
    const int e = Empties;
    // Above 16 empties the budget shares TimeLeft over the empties beyond 16, plus a fifth.
    // TimeLeft 60000 at 40 empties gives 60000 / 24 * 1.2 = 3000 ms. At 16 empties or fewer it is
    // half of TimeLeft.
    int64_t budget = e > 16 ? RoundToMs(static_cast<double>(TimeLeft) / (e - 16) * 1.2) : TimeLeft / 2;

    int rootMove = 0;
    bool rootSolved = false, rootEntry = false;
    if (const THashEntry* h = HashTable->Probe(HashIndex, HashLock)) {
        rootEntry = true;
        rootSolved = h->DiscFlag == 1;
        rootMove = h->BestMove;
    }
    if (!rootEntry || rootMove == 0) budget = SaturatingMs(budget, 2);

    TMoveList list;
    GenerateMovesHashed(list);
    const int64_t start = Ticks();
    TimeLimited = true;
    ClearStopFlag();
    HardTimeLimit = SaturatingMs(budget, 4);
    // Near the end of the clock, the hard limit falls back to the plain budget.
    if (TimeLeft - 8000 <= HardTimeLimit) HardTimeLimit = budget;
    StartTick = start;

    int32_t value = 0;
    if (!list.First()) {
        bestMove = PassMove;
    } else if (e > 54) {
        value = Deepen(e - 1, list, start, budget, depthReached);
        bestMove = FirstSearchableMove(list);
    } else {
        // A root already solved skips deepening, so the solve gets the whole budget. The fallback
        // value then stays 0.
        if (!rootSolved) value = Deepen(e - Evaluation->DeepeningReserve, list, start, budget, depthReached);
        const int64_t elapsed = Ticks() - start;
        // Without a budget there is no time for an endgame attempt.
        const double ratio = budget > 0 ? static_cast<double>(elapsed) / static_cast<double>(budget)
                                        : std::numeric_limits<double>::infinity();
        const int64_t solveBudget = SaturatingMs(budget - elapsed, 2);
        // The table's move may come from another position with the same
        // keys, or be a move this search must leave out.
        bool rootMoveLegal = false;
        for (const TMoveRecord* r = list.First(); r; r = r->Next)
            if (r->Square == rootMove && RootExcluded[rootMove] == 0) rootMoveLegal = true;
        const int fallbackMove = rootSolved && rootMoveLegal ? rootMove : FirstSearchableMove(list);
        const int32_t fallbackValue = value;
        // The solve is tried only when deepening used at most 80% of the budget, for example 2400
        // of 3000 ms. A failed solve falls back to the deepening move and value.
        if (ratio <= 0.8 && !IsAborted()) {
            value = TimedSolve(list, solveBudget);
            depthReached = e;
            if (value == -ScoreInfinity) {
                bestMove = fallbackMove;
                value = fallbackValue;
            } else {
                bestMove = FirstSearchableMove(list);
            }
        } else {
            bestMove = fallbackMove;
        }
    }
    // Every move was excluded, so no value is reported.
    if (list.First() && bestMove == 0) value = -ScoreInfinity; // every move excluded
    elapsedMs = Ticks() - start;
    ReportBestLine(e - 1, bestMove);
    ReportNodes();
    return value;
}

} // namespace kelvaris
