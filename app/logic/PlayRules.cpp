/*
 * Rules of the play loop as small functions of plain values, with 1 for black, -1 for white and 0
 * for no colour. DecideTurn builds on IsComputerToMove, and CommandEffect filters commands by the
 * busy flags.
 */
#include "PlayRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelvaris::play {

bool IsComputerToMove(int computerColor, int sideToMove)
{
    return computerColor != 0 && computerColor == sideToMove;
}

bool IsHumanToMove(int computerColor, int sideToMove)
{
    // With the computer on black (1) and white (-1) to move, -sideToMove is 1, so the human moves;
    // an observing computer (0) leaves every move to the human.
    return computerColor == 0 || computerColor == -sideToMove;
}

TTurn DecideTurn(bool gameOver, int computerColor, int sideToMove)
{
    if (gameOver) return TTurn::GameOver;
    if (IsComputerToMove(computerColor, sideToMove)) return TTurn::ComputerMoves;
    return TTurn::HumanMoves;
}

int SwapComputerColor(int computerColor) { return -computerColor; }

TSearchClock ClockForSearch(bool fixedLevel, int64_t blackTime, int64_t whiteTime, int64_t blackUsed,
                            int64_t whiteUsed)
{
    if (fixedLevel) return {FixedLevelClock, FixedLevelClock};
    return {blackTime - blackUsed, whiteTime - whiteUsed};
}

void ChargeSearchTime(int sideToMove, int64_t elapsedMs, int64_t& blackUsed, int64_t& whiteUsed)
{
    // Any side other than white, 0 included, is charged to black.
    if (sideToMove < 0)
        whiteUsed += elapsedMs;
    else
        blackUsed += elapsedMs;
}

TResultMessage ResultMessage(int finalResult)
{
    // A negative result is white's win: -12 gives white's caption with a margin of 12.
    if (finalResult < 0) return {CaptionWhiteWins, -finalResult};
    if (finalResult > 0) return {CaptionBlackWins, finalResult};
    return {CaptionDraw, 0};
}

std::string ResultText(const TResultMessage& message, const std::string& caption)
{
    if (message.CaptionId == CaptionDraw) return caption;
    return caption + " " + std::to_string(message.Margin);
}

std::string BookScoreText(double discs, int squares)
{
    char text[64];
    // Clamped to the board: with 64 squares a value of 70 shows as 64.000(Book).
    std::snprintf(text, sizeof text, "%.3f(Book)", std::clamp(discs, -double(squares), double(squares)));
    return text;
}

int32_t AnalysisScoreUnits(double discs)
{
    // nearbyint under the default rounding mode rounds halves to even.
    return static_cast<int32_t>(std::nearbyint(discs * 1000000.0));
}

TCommandEffect CommandEffect(TCommand command, const TBusy& busy)
{
    if (!busy.Any()) return TCommandEffect::Run;
    switch (command) {
    case TCommand::PlayerMode:
    case TCommand::ChangePlayer:
    case TCommand::AnalyseMode:
        return TCommandEffect::SettingOnly;
    case TCommand::BoardMove:
    case TCommand::SelfPlay:
    case TCommand::SetupBoard:
    case TCommand::ImproveBook:
    case TCommand::NewGame:
    case TCommand::TakeBack:
        return TCommandEffect::Ignore;
    }
    // Reached only for a value outside the listed commands.
    return TCommandEffect::Ignore;
}

} // namespace kelvaris::play
