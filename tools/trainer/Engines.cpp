/*
 * Wraps the engine for the trainer. MakeEngine finds the engine paired with an evaluation's name
 * and builds it under one lock. SetPacked loads a packed position and clears the tables. The value
 * functions run ThinkFixed or PVSearch and divide the engine's score by DiscValue to give discs.
 */
#include "Engines.h"

#include <mutex>
#include <stdexcept>

#include "GameKinds.h"

namespace kelvaris::trainer {

namespace {
std::mutex ConstructionLock;
}

std::unique_ptr<TOthelloEngine> MakeEngine(const TEvalKind& kind, std::shared_ptr<TEvaluation> evaluation,
                                           double hashBits)
{
    const TGameKind* gameKind = FindGameKindByEvaluation(kind.Name);
    if (!gameKind) throw std::runtime_error("No engine for the evaluation " + kind.Name);
    // Only construction is serialised; the lookup above and every later search call run without
    // the lock.
    std::lock_guard<std::mutex> g(ConstructionLock);
    return CreateEngine(*gameKind, kind.Name, hashBits, std::move(evaluation));
}

void SetPacked(TOthelloEngine& engine, const TPackedBoard& b, int boardKind)
{
    engine.SetPosition(Unpack(b, boardKind), Black);
    engine.ClearTables();
}

double SearchValue(TOthelloEngine& engine, int depth, int& bestMove)
{
    TFixedSearchInfo info;
    info.Depth = depth;
    // SolveEmpties 0 asks ThinkFixed for no exact endgame solve, so the value comes from the depth
    // limit alone.
    info.SolveEmpties = 0;
    const int32_t v = engine.ThinkFixed(info, bestMove);
    return v / double(DiscValue);
}

int SolveValue(TOthelloEngine& engine, int& bestMove)
{
    TFixedSearchInfo info;
    info.Depth = 0;
    // Solving with the position's full empty count makes the result exact, so it must be a whole
    // number of discs. A remainder throws instead of being rounded away.
    info.SolveEmpties = engine.Empties;
    const int32_t v = engine.ThinkFixed(info, bestMove);
    if (v % DiscValue != 0) throw std::runtime_error("An exact solve returned a fraction of a disc");
    return v / DiscValue;
}

double MinimaxValue(TOthelloEngine& engine, int depth)
{
    engine.TimeLimited = false;
    engine.Aborted.store(false);
    // The time limit and abort flag are cleared and Selectivity is set to ScoreInfinity, so
    // PVSearch runs over the full window with nothing pruned selectively.
    engine.Selectivity = ScoreInfinity;
    int32_t margin = 0;
    const int32_t v = engine.PVSearch(-ScoreInfinity, ScoreInfinity, depth, false, false, -1, margin);
    return v / double(DiscValue);
}

int LegalMoves(TOthelloEngine& engine, int* squares)
{
    TMoveList list;
    engine.GenerateMovesHashed(list);
    int n = 0;
    // The caller's array must have room for every legal move; n counts them in list order.
    for (TMoveRecord* r = list.First(); r; r = r->Next) squares[n++] = r->Square;
    return n;
}

} // namespace kelvaris::trainer
