// The play loop's decisions: turns, player modes, clocks, the result
// message, values shown, and the commands a busy engine lets through.
#include <gtest/gtest.h>

#include "PlayRules.h"

using namespace kelvaris::play;

namespace {
constexpr int B = 1, W = -1;
}

TEST(PlayRules, TurnFollowsGameOverThenComputerThenHuman)
{
    struct Case {
        bool gameOver;
        int computer, side;
        TTurn turn;
    };
    const Case cases[] = {
        {true, B, B, TTurn::GameOver},   {true, 0, W, TTurn::GameOver},  // game over comes first
        {false, B, B, TTurn::ComputerMoves}, {false, W, W, TTurn::ComputerMoves},
        {false, B, W, TTurn::HumanMoves},    {false, W, B, TTurn::HumanMoves},
        {false, 0, B, TTurn::HumanMoves},    {false, 0, W, TTurn::HumanMoves}, // observer: never the computer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "over " << c.gameOver << " computer " << c.computer << " side " << c.side);
        EXPECT_EQ(DecideTurn(c.gameOver, c.computer, c.side), c.turn);
        // Exactly one of the two is to move, except that an observer leaves both sides to the human.
        EXPECT_NE(IsComputerToMove(c.computer, c.side), IsHumanToMove(c.computer, c.side));
    }
}

TEST(PlayRules, ChangePlayerAndSelfPlaySwapOnlyAPlayingComputer)
{
    EXPECT_EQ(SwapComputerColor(B), W);
    EXPECT_EQ(SwapComputerColor(W), B);
    EXPECT_EQ(SwapComputerColor(0), 0);
    // Self play: a swap after every move keeps the computer to move, so it
    // plays both sides; an observer never gets a move.
    for (int computer : {B, W, 0}) {
        int side = computer == 0 ? B : computer, c = computer;
        for (int ply = 0; ply < 6; ++ply) {
            EXPECT_EQ(IsComputerToMove(c, side), computer != 0) << computer << " ply " << ply;
            side = -side;
            c = SwapComputerColor(c);
        }
    }
}

TEST(PlayRules, SearchClockAndCharging)
{
    // A fixed level: both sides get the huge clock, whatever was used.
    TSearchClock fixed = ClockForSearch(true, 300000, 300000, 12345, 999);
    EXPECT_EQ(fixed.BlackRemaining, 2000000000);
    EXPECT_EQ(fixed.WhiteRemaining, 2000000000);
    // A timed level: each side's own remaining time; the human's stays whole.
    TSearchClock timed = ClockForSearch(false, 300000, 300000, 0, 4500);
    EXPECT_EQ(timed.BlackRemaining, 300000);
    EXPECT_EQ(timed.WhiteRemaining, 295500);

    int64_t blackUsed = 0, whiteUsed = 0;
    ChargeSearchTime(W, 1200, blackUsed, whiteUsed);
    ChargeSearchTime(W, 800, blackUsed, whiteUsed);
    ChargeSearchTime(B, 30, blackUsed, whiteUsed);
    EXPECT_EQ(whiteUsed, 2000);
    EXPECT_EQ(blackUsed, 30);
}

TEST(PlayRules, ResultMessage)
{
    struct Case {
        int result, caption;
        const char* text;
    };
    const Case cases[] = {
        {-10, 73, "W 10"}, {-64, 73, "W 64"}, {1, 74, "B 1"}, {38, 74, "B 38"}, {0, 75, "D"},
    };
    for (const Case& c : cases) {
        const TResultMessage m = ResultMessage(c.result);
        EXPECT_EQ(m.CaptionId, c.caption) << c.result;
        const std::string caption = c.caption == 73 ? "W" : c.caption == 74 ? "B" : "D";
        EXPECT_EQ(ResultText(m, caption), c.text);
    }
}

TEST(PlayRules, ShownValues)
{
    EXPECT_EQ(BookScoreText(1.5, 64), "1.500(Book)");
    EXPECT_EQ(BookScoreText(-2.25, 64), "-2.250(Book)");
    EXPECT_EQ(BookScoreText(0, 64), "0.000(Book)");
    // A learned value beyond any margin shows as the whole board.
    EXPECT_EQ(BookScoreText(85.498, 64), "64.000(Book)");
    EXPECT_EQ(BookScoreText(-85.498, 88), "-85.498(Book)");
    EXPECT_EQ(BookScoreText(-101, 100), "-100.000(Book)");
    EXPECT_EQ(AnalysisScoreUnits(1.25), 1250000);
    EXPECT_EQ(AnalysisScoreUnits(-3.0), -3000000);
    // Halves of a millionth go to the even neighbour.
    EXPECT_EQ(AnalysisScoreUnits(0.0000025), 2);
    EXPECT_EQ(AnalysisScoreUnits(0.0000035), 4);
}

TEST(PlayRules, BusyEngineLetsNoCommandStartASearch)
{
    const TCommand all[] = {TCommand::BoardMove, TCommand::PlayerMode, TCommand::ChangePlayer,
                            TCommand::SelfPlay,  TCommand::SetupBoard, TCommand::AnalyseMode,
                            TCommand::ImproveBook, TCommand::NewGame,  TCommand::TakeBack};
    TBusy idle;
    for (TCommand c : all) EXPECT_EQ(CommandEffect(c, idle), TCommandEffect::Run);

    TBusy searching, learning, improving, building, playing;
    searching.Searching = true;
    learning.Learning = true;
    improving.ImprovingBook = true;
    building.Building = true;
    playing.PlayingMove = true;
    for (const TBusy& busy : {searching, learning, improving, building, playing}) {
        for (TCommand c : all) {
            const TCommandEffect e = CommandEffect(c, busy);
            // No command runs as when idle: that is what could start a second search.
            EXPECT_NE(e, TCommandEffect::Run) << static_cast<int>(c);
            const bool setting = c == TCommand::PlayerMode || c == TCommand::ChangePlayer || c == TCommand::AnalyseMode;
            EXPECT_EQ(e, setting ? TCommandEffect::SettingOnly : TCommandEffect::Ignore) << static_cast<int>(c);
        }
    }
}
