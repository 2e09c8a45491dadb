// Reference searches and fixtures shared by the search tests.
#pragma once

#include <algorithm>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "EvaluationClasses.h"
#include "OthelloEngine.h"
#include "Patterns.h"
#include "PlainEngine.h"
#include "TestPositions.h"

namespace kelvaris::test {

inline constexpr int BoardKinds[] = {BoardType8x8, BoardType10x10, BoardTypeOctagon};

// Search parameters of a real evaluation with no statistics files: the
// midgame and endgame ProbCut models come from the linear models.
inline std::shared_ptr<TEvaluation> MakeTestEvaluation(bool selective = true)
{
    auto ev = std::make_shared<TEvaluation>();
    ev->MidgameModel = ProbCutModelA;
    ev->EndgameModel = ProbCutModelC;
    ev->NoHashDepth = 3;
    ev->NpcMaxDepth = 0;
    ev->ProbCutT = 1.0;
    ev->Selective = selective;
    ev->DeepeningReserve = 6;
    ev->SolveSwitchEmpties = -1;
    return ev;
}

inline std::unique_ptr<TPlainEngine> MakeEngine(int kind, bool selective = true, double hashBits = 16)
{
    auto e = std::make_unique<TPlainEngine>(kind, hashBits);
    e->Evaluation = MakeTestEvaluation(selective);
    return e;
}

// Sets up the position after random moves from the start until `empties`
// squares are empty; retries until a game gets there. The position is set
// afresh so that its keys are computed from scratch.
inline void RandomPosition(TOthelloEngine& e, int empties, std::mt19937& rng)
{
    for (;;) {
        e.NewGamePosition();
        bool over = false;
        while (e.Empties > empties && !over) over = !PlayRandom(e, rng);
        if (over || e.Empties != empties) continue;
        TBoard b = e.Board;
        e.SetPosition(b, e.SideToMove);
        return;
    }
}

// Plain negamax to a fixed depth: passes do not count as a ply, a
// finished game is worth its final difference in midgame units.
inline int32_t Negamax(TOthelloEngine& e, int depth, bool passed = false)
{
    if (depth == 0) return e.Evaluate();
    auto moves = Moves(e);
    if (moves.empty()) {
        if (passed) return e.GameEndValue();
        e.SwitchPlayer();
        int32_t v = -Negamax(e, depth, true);
        e.SwitchPlayer();
        return v;
    }
    int32_t best = -ScoreInfinity;
    TMoveList list;
    e.GenerateMovesHashed(list);
    for (TMoveRecord* r = list.First(); r; r = r->Next) {
        e.MakeMove(*r);
        e.SwitchPlayer();
        best = std::max(best, -Negamax(e, depth - 1, false));
        e.SwitchPlayer();
        e.UndoMove(*r);
    }
    return best;
}

// Exact final disc difference by a plain alpha-beta over every move: no
// table, no ordering, nothing shared with the solver under test.
inline int32_t BruteForce(TOthelloEngine& e, int32_t alpha = -1000, int32_t beta = 1000, bool passed = false)
{
    TMoveList list;
    e.GenerateMovesHashed(list);
    if (!list.First()) {
        if (passed) return e.FinalDiscValue();
        e.SwitchPlayer();
        int32_t v = -BruteForce(e, -beta, -alpha, true);
        e.SwitchPlayer();
        return v;
    }
    for (TMoveRecord* r = list.First(); r; r = r->Next) {
        e.MakeMove(*r);
        e.SwitchPlayer();
        int32_t v = -BruteForce(e, -beta, -alpha, false);
        e.SwitchPlayer();
        e.UndoMove(*r);
        if (v > alpha) alpha = v;
        if (alpha >= beta) break;
    }
    return alpha;
}

// The fail-soft contract of a search result r for the window (alpha, beta)
// against the true value.
inline ::testing::AssertionResult FailSoft(int32_t r, int32_t alpha, int32_t beta, int32_t truth)
{
    if (r <= alpha && truth <= r) return ::testing::AssertionSuccess();
    if (r >= beta && truth >= r) return ::testing::AssertionSuccess();
    if (alpha < r && r < beta && r == truth) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "result " << r << " in window (" << alpha << ", " << beta
                                         << ") breaks the fail-soft contract for the value " << truth;
}

} // namespace kelvaris::test
