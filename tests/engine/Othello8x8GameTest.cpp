#include <gtest/gtest.h>

#include "EvaluationClasses.h"
#include "EvaluationFixtures.h"
#include "Othello8x8PatternEngine.h"
#include "SearchSupport.h"

using namespace kelvaris;
using namespace kelvaris::test;

namespace {

struct GameRecord {
    std::vector<int> Moves;
    std::vector<int64_t> Nodes;
    std::vector<int32_t> Values;  // from black's view, midgame units
    std::vector<int> EmptiesBefore;
    std::vector<int> DepthReached; // timed games only
    bool operator==(const GameRecord&) const = default;
};

// One game of two 8x8 engines (each with its own table), under fixed
// settings or under a time budget on a clock driven by the node count, so
// that a replay is exact. Every move is checked against the move list of
// the other engine's position.
GameRecord PlayGame(bool timed, const TFixedSearchInfo& info)
{
    auto evaluation = SyntheticEvaluation<TMorvikEvaluation>(12);
    TOthello8x8PatternEngine black("Black", 16, evaluation), white("White", 16, evaluation);
    int64_t timeLeft[2] = {4000, 4000};
    for (TOthello8x8PatternEngine* e : {&black, &white}) {
        e->TickSource = [e] { return e->NodeCount / 200; };
        e->NewGamePosition();
    }
    GameRecord rec;
    int passes = 0;
    for (int ply = 0; passes < 2; ++ply) {
        if (ply >= 130) {
            ADD_FAILURE() << "the game does not end";
            break;
        }
        TOthello8x8PatternEngine& mover = ply % 2 == 0 ? black : white;
        const int empties = mover.Empties;
        int move = 0, depth = -1;
        int32_t value;
        if (timed) {
            mover.SetTimeLeft(timeLeft[ply % 2]);
            int64_t elapsed;
            value = mover.ThinkTimed(move, elapsed, depth);
            timeLeft[ply % 2] -= elapsed;
        } else {
            value = mover.ThinkFixed(info, move);
        }
        rec.Moves.push_back(move);
        rec.Nodes.push_back(mover.NodeCount);
        rec.Values.push_back(mover.SideToMove == Black ? value : -value);
        rec.EmptiesBefore.push_back(empties);
        rec.DepthReached.push_back(depth);
        passes = move == PassMove ? passes + 1 : 0;
        for (TOthello8x8PatternEngine* e : {&black, &white}) {
            if (move == PassMove) {
                EXPECT_EQ(e->CountMoves(), 0) << "pass with a legal move at ply " << ply;
            }
            if (!e->PlaySquare(move)) {
                ADD_FAILURE() << "illegal move " << move << " at ply " << ply;
                return rec;
            }
        }
    }
    EXPECT_EQ(black.Board, white.Board);
    EXPECT_EQ(black.CountMoves(), 0);
    black.SwitchPlayer();
    EXPECT_EQ(black.CountMoves(), 0) << "neither side can move at the end";
    black.SwitchPlayer();
    rec.Values.push_back(black.FinalScore() * DiscValue);
    return rec;
}

} // namespace

// Under fixed settings the engines deepen to a fixed depth and, from 16
// empties, solve exactly through the 8x8 endgame searches and the bitboard
// solver: from there on both sides play perfectly, so the value of every
// solved position, seen from black, is the same and equals the final result.
TEST(Othello8x8Games, FixedSettingsLegalReproducibleAndExactToTheEnd)
{
    TFixedSearchInfo info;
    info.Depth = 3;
    info.SolveEmpties = 16;
    const GameRecord first = PlayGame(false, info);
    ASSERT_GT(first.Moves.size(), 40u);
    int solved = 0;
    for (size_t i = 0; i < first.Moves.size(); ++i) {
        if (first.EmptiesBefore[i] > info.SolveEmpties || first.Moves[i] == PassMove) continue;
        ++solved;
        EXPECT_EQ(first.Values[i], first.Values.back()) << "ply " << i << " with " << first.EmptiesBefore[i]
                                                         << " empties";
    }
    EXPECT_GE(solved, 12);
    EXPECT_TRUE(PlayGame(false, info) == first) << "a replay gives the same game";
}

// Under a time budget the endgame attempt runs (selective levels, then the
// exact search) once the deepening reaches its last depth early enough;
// the game is legal, ends, and replays exactly on the node clock.
TEST(Othello8x8Games, TimedLegalReproducibleWithEndgameAttempts)
{
    const GameRecord first = PlayGame(true, {});
    ASSERT_GT(first.Moves.size(), 40u);
    int attempts = 0;
    for (size_t i = 0; i < first.Moves.size(); ++i)
        if (first.DepthReached[i] == first.EmptiesBefore[i]) ++attempts;
    EXPECT_GE(attempts, 5) << "endgame attempts";
    EXPECT_TRUE(PlayGame(true, {}) == first) << "a replay gives the same game";
}
