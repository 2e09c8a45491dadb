#include "SelfPlay.h"

#include <cmath>
#include <stdexcept>

#include "Engines.h"

namespace kelvaris::trainer {

void LabelGames(std::vector<TSample>& samples, double lambda)
{
    std::size_t end = samples.size();
    while (end > 0) {
        // The game is the run of samples that ends at `end`.
        std::size_t begin = end - 1;
        while (begin > 0 && samples[begin - 1].Game == samples[end - 1].Game &&
               samples[begin - 1].Round == samples[end - 1].Round)
            --begin;
        const TSample& last = samples[end - 1];
        double next = last.Final;
        int nextSide = Black; // the result is black's view
        for (std::size_t i = end; i-- > begin;) {
            TSample& s = samples[i];
            double label = s.Value;
            if (s.Source != TLabelSource::Exact && s.Chosen) {
                const double follow = s.Side == nextSide ? next : -next;
                label = (1.0 - lambda) * s.Value + lambda * follow;
            }
            s.Label = static_cast<float>(label);
            next = label;
            nextSide = s.Side;
        }
        end = begin;
    }
}

uint64_t GameSeed(uint64_t seed, int round, uint32_t game)
{
    TRandom r(seed ^ (uint64_t(round + 1) << 40) ^ (uint64_t(game) * 0x2545f4914f6cdd1dull));
    r.Next();
    return r.Next();
}

std::vector<TSample> PlaySelfPlayGame(TOthelloEngine& engine, int boardKind, const TSelfPlayOptions& o,
                                      uint64_t seed, uint32_t game, uint8_t round, TGameStats* stats,
                                      TOthelloEngine* opponent)
{
    TRandom rng(seed);
    engine.NewGamePosition();
    engine.ClearTables();
    const int n = BoardSizeOf(boardKind);
    const int span = std::max(0, o.RandomPliesMax - o.RandomPliesMin);
    const int randomPlies = o.RandomPliesMin + static_cast<int>(rng.Below(span + 1));

    struct TStep {
        TPackedBoard Board;
        int Side;
        double Value;
        bool Exact;
        bool Chosen; // the move played was the search's choice
    };
    // Its own generator, so that games without an opponent stay as before.
    int opponentSide = 0;
    int playDepth = o.Depth; // of both sides' moves in a game against the opponent
    if (o.OpponentShare > 0) {
        if (!opponent) throw std::runtime_error("Self-play against another evaluation needs its engine");
        TRandom g(seed ^ 0x6a09e667f3bcc909ull);
        if (g.Unit() < o.OpponentShare) {
            opponentSide = g.Below(2) ? Black : White;
            if (!o.OpponentDepths.empty())
                playDepth = o.OpponentDepths[g.Below(static_cast<uint32_t>(o.OpponentDepths.size()))];
        }
    }
    std::vector<TStep> steps;
    int squares[MaxMoves];
    int ply = 0;
    for (;;) {
        const int count = LegalMoves(engine, squares);
        if (count == 0) {
            if (engine.GameOver()) break;
            engine.PlaySquare(PassMove);
            continue;
        }
        TStep step{Pack(engine.Board, engine.SideToMove, n), engine.SideToMove, 0.0, false, false};
        int best = 0;
        if (engine.Empties <= o.ExactEmpties) {
            step.Value = SolveValue(engine, best);
            step.Exact = true;
            if (stats) ++stats->Solves;
        } else {
            step.Value = SearchValue(engine, o.Depth, best);
            if (stats) ++stats->Searches;
        }
        if (stats) stats->Nodes += engine.NodeCount;
        int move = best;
        if (ply < randomPlies || rng.Unit() < o.Epsilon) {
            move = squares[rng.Below(count)];
            step.Chosen = move == best;
        } else if (engine.SideToMove == opponentSide) {
            // The game goes on from the opponent's move as from a chosen one,
            // so what its play leads to reaches the labels before it.
            SetPacked(*opponent, step.Board, boardKind);
            int reply = 0;
            SearchValue(*opponent, playDepth, reply);
            if (stats) stats->Nodes += opponent->NodeCount;
            move = reply;
            step.Chosen = true;
        } else {
            if (opponentSide != 0 && playDepth != o.Depth && !step.Exact) {
                // The engine's own move at the game's depth; its label still looks ahead at Depth.
                SearchValue(engine, playDepth, move);
                if (stats) stats->Nodes += engine.NodeCount;
            }
            step.Chosen = true;
        }
        steps.push_back(step);
        if (!engine.PlaySquare(move)) throw std::runtime_error("Self-play chose an illegal move");
        ++ply;
    }
    const int result = engine.FinalScore(); // black minus white
    if (o.WipeOutBoards) {
        int discs[2] = {0, 0};
        for (int v : engine.Board) {
            if (v == Black) ++discs[0];
            else if (v == White) ++discs[1];
        }
        // The loser's view: the winner made the last move, so a search's leaf
        // there always has the loser to move.
        const int loser = discs[0] == 0 ? Black : discs[1] == 0 ? White : 0;
        if (loser != 0) {
            const double value = loser == Black ? result : -result;
            steps.push_back(TStep{Pack(engine.Board, loser, n), loser, value, true, true});
        }
    }
    std::vector<TSample> samples(steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const TStep& s = steps[i];
        TSample& t = samples[i];
        t.Board = s.Board;
        t.Value = static_cast<float>(s.Value);
        t.Weight = 1.0f;
        t.Game = game;
        t.Round = round;
        t.Source = s.Exact ? TLabelSource::Exact : TLabelSource::Search;
        t.Side = static_cast<int8_t>(s.Side);
        t.Chosen = s.Chosen ? 1 : 0;
        t.Final = static_cast<int16_t>(result);
    }
    LabelGames(samples, o.Lambda);
    return samples;
}

} // namespace kelvaris::trainer
