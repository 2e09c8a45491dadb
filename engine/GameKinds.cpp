/*
 * Holds the fixed table of the four game kinds and builds boards, evaluations and engines from a
 * kind. Lookups scan the table in its order. Boards are grids framed by one Outside cell on each
 * side, with a row width of the size plus two and cell (r, c) at r * width + c. The creation
 * functions switch on the board type and, on 8x8, on the engine key, because two kinds share that
 * board.
 */
#include "GameKinds.h"

#include <stdexcept>

#include "EvaluationClasses.h"
#include "MorvikEngine.h"
#include "Othello10x10PatternEngine.h"
#include "OthelloOctPatternEngine.h"
#include "TalsenEngine.h"

namespace kelvaris {

namespace {

// Each Define is the class's static function, so CreateEvaluationShell can build any kind's shell
// through the pointer without naming the class.
constexpr std::array<TGameKind, 4> Kinds{{
    {"TALSEN", TTalsenEvaluation::EvaluationName, BoardType8x8, &TTalsenEvaluation::Define},
    {"MORVIK", TMorvikEvaluation::EvaluationName, BoardType8x8, &TMorvikEvaluation::Define},
    {"BRENK_10x10", T10x10Evaluation::EvaluationName, BoardType10x10, &T10x10Evaluation::Define},
    {"BRENK_OCTAGON", T8x8OctEvaluation::EvaluationName, BoardTypeOctagon, &T8x8OctEvaluation::Define},
}};

} // namespace

const std::array<TGameKind, 4>& GameKinds() { return Kinds; }

const TGameKind* FindGameKind(std::string_view engineKey)
{
    for (const auto& k : Kinds)
        if (engineKey == k.EngineKey) return &k;
    return nullptr;
}

const TGameKind* FindGameKindByEvaluation(std::string_view evaluationName)
{
    for (const auto& k : Kinds)
        if (evaluationName == k.EvaluationName) return &k;
    return nullptr;
}

const TGameKind& GameKind(std::string_view engineKey)
{
    if (const TGameKind* k = FindGameKind(engineKey)) return *k;
    throw std::runtime_error("Unknown engine \"" + std::string(engineKey) +
                             "\": expected MORVIK, TALSEN, BRENK_10x10 or BRENK_OCTAGON");
}

int BoardSizeOf(int boardType)
{
    switch (boardType) {
    case BoardType8x8: return 8;
    case BoardType10x10:
    // The octagon lies on the 10x10 grid, so both report 10.
    case BoardTypeOctagon: return 10;
    }
    throw std::invalid_argument("Unknown board type " + std::to_string(boardType));
}

int SquareCountOf(int boardType)
{
    const int n = BoardSizeOf(boardType);
    // For the octagon, the cut squares are subtracted from the full grid.
    return n * n - (boardType == BoardTypeOctagon ? int(OctagonCutSquares.size()) : 0);
}

void CutOctagonCorners(TBoard& board, int boardType)
{
    if (boardType != BoardTypeOctagon) return;
    for (int s : OctagonCutSquares) board[s] = Outside;
}

TBoard EmptyBoard(int boardType)
{
    const int n = BoardSizeOf(boardType);
    const int width = n + 2;
    TBoard b;
    // Filling everything with Outside first leaves the frame and any cell beyond the grid Outside;
    // only the inner n by n cells are then set Empty.
    b.fill(Outside);
    for (int r = 1; r <= n; ++r)
        for (int c = 1; c <= n; ++c) b[r * width + c] = Empty;
    CutOctagonCorners(b, boardType);
    return b;
}

TBoard StartBoard(int boardType)
{
    TBoard b = EmptyBoard(boardType);
    // Example on 8x8: m = 4 and width = 10, so White goes to 44 and 55 and Black to 45 and 54, the
    // four centre cells.
    const int m = BoardSizeOf(boardType) / 2;
    const int width = BoardSizeOf(boardType) + 2;
    b[m * width + m] = White;
    b[(m + 1) * width + m + 1] = White;
    b[m * width + m + 1] = Black;
    b[(m + 1) * width + m] = Black;
    return b;
}

std::shared_ptr<TEvaluation> CreateEvaluation(const TGameKind& kind, TProgressGauge* gauge)
{
    switch (kind.BoardType) {
    case BoardType8x8:
        // Morvik and Talsen share the 8x8 board, so the engine key picks between them.
        if (std::string_view(kind.EngineKey) == "MORVIK") return std::make_shared<TMorvikEvaluation>(gauge);
        return std::make_shared<TTalsenEvaluation>(gauge);
    case BoardType10x10: return std::make_shared<T10x10Evaluation>(gauge);
    // Any board type not handled above falls through to the octagon class.
    default: return std::make_shared<T8x8OctEvaluation>(gauge);
    }
}

std::shared_ptr<TEvaluation> CreateEvaluationShell(const TGameKind& kind)
{
    auto e = std::make_shared<TEvaluation>(kind.EvaluationName);
    kind.Define(*e);
    return e;
}

std::unique_ptr<TOthelloEngine> CreateEngine(const TGameKind& kind, std::string name, double hashBits,
                                             std::shared_ptr<TEvaluation> evaluation)
{
    switch (kind.BoardType) {
    case BoardType8x8:
        if (std::string_view(kind.EngineKey) == "MORVIK")
            return std::make_unique<TMorvikEngine>(std::move(name), hashBits, std::move(evaluation));
        return std::make_unique<TTalsenEngine>(std::move(name), hashBits, std::move(evaluation));
    case BoardType10x10:
        return std::make_unique<TOthello10x10PatternEngine>(std::move(name), hashBits, std::move(evaluation));
    default: return std::make_unique<TOthelloOctPatternEngine>(std::move(name), hashBits, std::move(evaluation));
    }
}

} // namespace kelvaris
