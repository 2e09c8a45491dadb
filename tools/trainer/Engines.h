// Engines and searches the trainer runs: self-play moves, search values,
// exact values, and the plain minimax values of the ProbCut statistics.
#pragma once

#include <memory>

#include "Features.h"
#include "OthelloEngine.h"

namespace kelvaris::trainer {

// The engine the program pairs with a kind's evaluation (the named 8x8
// engines, the 10x10 and the octagon engine). Construction is serialised:
// every transposition table draws its keys from the program's one
// generator.
std::unique_ptr<TOthelloEngine> MakeEngine(const TEvalKind& kind, std::shared_ptr<TEvaluation> evaluation,
                                           double hashBits);

// Sets the engine to a packed position (side to move as Black) with an
// empty transposition table.
void SetPacked(TOthelloEngine& engine, const TPackedBoard& b, int boardKind);

// Fixed-depth search of the engine's position as the program runs it
// (selective, iterative deepening); value in discs.
double SearchValue(TOthelloEngine& engine, int depth, int& bestMove);
// Exact value (discs) and a best move of the engine's position.
int SolveValue(TOthelloEngine& engine, int& bestMove);
// Plain minimax value (discs) of the engine's position to a depth, without
// selectivity: what ShallowSearch and a non-selective PVSearch return.
double MinimaxValue(TOthelloEngine& engine, int depth);

// Legal squares of the side to move, in list order.
int LegalMoves(TOthelloEngine& engine, int* squares);

} // namespace kelvaris::trainer
