// An analysis game on an engine with random weights (no data files), and
// helpers to wait for queued reports on the test's thread.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <random>
#include <string>

#include "EvaluationClasses.h"
#include "EventPump.h"
#include "GameInfo.h"
#include "GameKinds.h"
#include "OthelloEngine.h"
#include "Patterns.h"
#include "SyntheticEvaluation.h"

namespace kelvaris::test {

template <class T>
std::shared_ptr<TEvaluation> RandomEvaluation(uint32_t seed)
{
    auto e = EvaluationShell<T>();
    FillSyntheticEvaluation(*e, seed);
    return e;
}

struct TAnalysisGame {
    std::shared_ptr<TEvaluation> Evaluation;
    std::unique_ptr<TOthelloEngine> Engine;
    TGameInfo Game;

    explicit TAnalysisGame(const char* engineKey = "MORVIK")
    {
        const TGameKind& kind = GameKind(engineKey);
        if (std::string(kind.EvaluationName) == "Talsen")
            Evaluation = RandomEvaluation<TTalsenEvaluation>(7);
        else if (kind.BoardType == BoardType8x8)
            Evaluation = RandomEvaluation<TMorvikEvaluation>(7);
        else if (kind.BoardType == BoardType10x10)
            Evaluation = RandomEvaluation<T10x10Evaluation>(7);
        else
            Evaluation = RandomEvaluation<T8x8OctEvaluation>(7);
        Engine = CreateEngine(kind, "Analysis", 16, Evaluation);
        Game.SetEngine(Engine.get());
        Game.SetEngineOption(true);
        Game.NewGame();
    }
    // Plays the first listed move until `empties` squares are left (passes
    // where needed); with a seed, a random legal move instead.
    void PlayUntil(int empties, uint32_t seed = 0)
    {
        std::mt19937 rng(seed);
        while (Engine->Empties > empties && !Game.IsGameOver()) {
            if (Game.MustPass()) {
                Game.MakeMove(PassMove);
                continue;
            }
            TMoveList list;
            Engine->GenerateMovesHashed(list);
            std::vector<int> moves;
            for (TMoveRecord* r = list.First(); r; r = r->Next) moves.push_back(r->Square);
            Game.MakeMove(seed ? moves[rng() % moves.size()] : moves.front());
        }
    }
};

} // namespace kelvaris::test
