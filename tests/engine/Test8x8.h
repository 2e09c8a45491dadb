// 8x8 positions and a plain reference solver for the 8x8 engine tests.
#pragma once

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "EvaluationClasses.h"
#include "EvaluationFixtures.h"
#include "Othello8x8PatternEngine.h"
#include "PlainEngine.h"
#include "TestPositions.h"

namespace kelvaris::test {

// One converted 8x8 evaluation (random weights) for the engines of the tests.
inline std::shared_ptr<TEvaluation> Shared8x8Evaluation()
{
    static const std::shared_ptr<TEvaluation> e = SyntheticEvaluation<TMorvikEvaluation>(8);
    return e;
}

// The 8x8 engine with a disc-count evaluation (plain and predictable for the
// endgame searches; the primitives and the exact solver never evaluate).
class T8x8TestEngine : public TOthello8x8PatternEngine {
public:
    explicit T8x8TestEngine(double hashBits = 16, std::shared_ptr<TEvaluation> evaluation = Shared8x8Evaluation())
        : TOthello8x8PatternEngine("Test8x8", hashBits, std::move(evaluation))
    {
    }
    int32_t Evaluate() override
    {
        if (FixedEvaluation) return FixedEvaluation(*this);
        return (OwnDiscs - OtherDiscs) * DiscValue;
    }
    // Replaces the disc count when set (tests that steer ProbCut).
    std::function<int32_t(const T8x8TestEngine&)> FixedEvaluation;
};

struct Position {
    TBoard Board;
    int Side;
};

// 64 characters 'X', 'O', '-' from a1, row by row.
inline TBoard Board8x8FromText(const char* text)
{
    TBoard b;
    b.fill(Outside);
    for (int s = 0; s < 100; ++s) b[s] = (s / 10 == 0 || s / 10 == 9 || s % 10 == 0 || s % 10 == 9) ? Outside : Empty;
    for (int i = 0; i < 64; ++i) {
        const char c = text[i];
        b[10 * (i / 8 + 1) + i % 8 + 1] = c == 'X' ? Black : c == 'O' ? White : Empty;
    }
    return b;
}

// Positions of random games, stopped when `empties` squares are left (or at
// the end of the game); the side to move is the one of the game.
inline bool RandomGamePosition(TPlainEngine& e, std::mt19937& rng, int empties, Position& out)
{
    e.NewGamePosition();
    while (e.Empties > empties)
        if (!PlayRandom(e, rng)) return false;
    out = {e.Board, e.SideToMove};
    return true;
}

// Set-ups that no game reaches: random discs everywhere, then `empties`
// squares cleared, a centre square among them when asked.
inline Position RandomSetup(std::mt19937& rng, int empties, bool emptyCentre)
{
    TBoard b = Board8x8FromText("----------------------------------------------------------------");
    std::vector<int> squares;
    for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 8; ++c) squares.push_back(10 * r + c);
    const int blackShare = 20 + static_cast<int>(rng() % 61);
    for (int s : squares) b[s] = static_cast<int>(rng() % 100) < blackShare ? Black : White;
    std::shuffle(squares.begin(), squares.end(), rng);
    int cleared = 0;
    if (emptyCentre && empties > 0) {
        static const int centre[4] = {44, 45, 54, 55};
        const int c = centre[rng() % 4];
        b[c] = Empty;
        ++cleared;
        squares.erase(std::find(squares.begin(), squares.end(), c));
    }
    for (int i = 0; cleared < empties; ++i, ++cleared) b[squares[i]] = Empty;
    return {b, rng() % 2 ? Black : White};
}

// Exact final disc difference by plain alpha-beta over the generic engine.
inline int NaiveSolve(TPlainEngine& e, int alpha, int beta, bool passed)
{
    TMoveList list;
    e.GenerateMovesHashed(list);
    if (!list.First()) {
        if (passed) {
            if (e.OwnDiscs > e.OtherDiscs) return 64 - 2 * e.OtherDiscs;
            if (e.OwnDiscs < e.OtherDiscs) return 2 * e.OwnDiscs - 64;
            return 0;
        }
        e.SwitchPlayer();
        const int v = -NaiveSolve(e, -beta, -alpha, true);
        e.SwitchPlayer();
        return v;
    }
    int best = -100;
    for (TMoveRecord* m = list.First(); m; m = m->Next) {
        e.MakeMove(*m);
        e.SwitchPlayer();
        const int v = -NaiveSolve(e, -beta, -alpha, false);
        e.SwitchPlayer();
        e.UndoMove(*m);
        if (v > best) best = v;
        if (best > alpha) alpha = best;
        if (alpha >= beta) break;
    }
    return best;
}

inline int NaiveValue(const Position& p)
{
    static TPlainEngine e(8, 4);
    e.SetPosition(p.Board, p.Side);
    return NaiveSolve(e, -65, 65, false);
}

} // namespace kelvaris::test
