#include "GameInfo.h"

#include <stdexcept>

#include "GameKinds.h"
#include "OthelloEngine.h"
#include "Patterns.h"
#include "Platform.h"

namespace kelvaris {

TGameInfo::TGameInfo() : Moves(1) {}

TGameInfo::~TGameInfo() = default;

void TGameInfo::SetEngineOption(bool showWholeLine) { Engine->ShowWholeLine = showWholeLine; }

void TGameInfo::Refresh()
{
    SideToMove = Engine->SideToMove;
    Squares = Engine->Board;
}

void TGameInfo::NewGame()
{
    BoardSize = Engine->BoardSize;
    Engine->NewGamePosition();
    Moves.assign(1, TGameMove{});
    MoveCount = 0;
    LastMove = PassMove;
    StartBoard = Engine->Board;
    StartSide = Engine->SideToMove;
    StandardStart = true;
    Refresh();
}

void TGameInfo::SetupPosition(const TBoard& squares, int side)
{
    BoardSize = Engine->BoardSize;
    Engine->SetPosition(squares, side);
    Moves.assign(1, TGameMove{});
    MoveCount = 0;
    LastMove = PassMove;
    StartBoard = Engine->Board;
    StartSide = Engine->SideToMove;
    // A set-up that happens to equal the start position is still a normal game.
    StandardStart = StartSide == Black && StartBoard == kelvaris::StartBoard(Engine->BoardType());
    Refresh();
}

bool TGameInfo::PlayOnEngine(int square)
{
    if (!Engine->PlaySquare(square)) return false;
    LastMove = square;
    Refresh();
    return true;
}

void TGameInfo::MakeMove(int square)
{
    // A pass is only a move when the side to move has none.
    if (square == PassMove ? !MustPass() : !IsLegalMove(square)) return;
    const int8_t side = Engine->SideToMove;
    PlayOnEngine(square);
    Moves.push_back(TGameMove{side, square});
    ++MoveCount;
}

void TGameInfo::ReplayMove(int square) { PlayOnEngine(square); }

int TGameInfo::TakeBack()
{
    if (MoveCount < 2) return 0;
    BoardSize = Engine->BoardSize;
    // Replays from where this game began, which need not be the standard start.
    Engine->SetPosition(StartBoard, StartSide);
    Refresh();
    for (int i = 1; i <= MoveCount - 2; ++i) ReplayMove(Moves[i].Square);
    MoveCount -= 2;
    Moves.resize(MoveCount + 1);
    return MoveCount > 0 ? Moves[MoveCount].Square : 0;
}

bool TGameInfo::IsLegalMove(int square) const
{
    if (square == PassMove) return false;
    TMoveList list;
    Engine->GenerateMovesHashed(list);
    for (TMoveRecord* m = list.First(); m; m = m->Next)
        if (m->Square == square) return true;
    return false;
}

bool TGameInfo::MustPass() const
{
    TMoveList list;
    Engine->GenerateMovesHashed(list);
    return list.First() == nullptr;
}

bool TGameInfo::IsGameOver() const { return Engine->GameOver(); }

int TGameInfo::FinalResult() const { return Engine->FinalScore(); }

void TGameInfo::ClearSquares()
{
    for (auto& c : Squares)
        if (c != Outside) c = Empty;
}

void TGameInfo::SetFixedSearch(const TFixedSearchInfo& info)
{
    FixedSearch = info;
    UseFixedSearch = true;
    if (Engine && Engine->Evaluation) Engine->Evaluation->FixedSearch = info;
}

void TGameInfo::SetClock(int64_t blackRemaining, int64_t whiteRemaining)
{
    Engine->SetTimeLeft(SideToMove == Black ? blackRemaining : whiteRemaining);
}

double TGameInfo::GetEngineMove(bool useBook, int& move, int64_t& elapsed, bool& fromBook, int& depthReached)
{
    const int64_t t0 = GetTickCount64();
    fromBook = false;
    if (Book && useBook) {
        TBookBoard board;
        board.Side = Engine->SideToMove;
        board.Squares = Engine->Board;
        TSearchResult r;
        // The book's move is checked: a square must be legal here, a pass
        // only when the side must pass; anything else falls back to a search.
        if (Book->GetBookMove(board, r) && (r.Move == PassMove ? MustPass() : IsLegalMove(r.Move))) {
            fromBook = true;
            move = r.Move;
            elapsed = GetTickCount64() - t0;
            // No search reports a line for it: the book move is the line.
            Engine->ReportBestLine(1, move);
            return r.Score;
        }
    }
    int32_t v;
    if (UseFixedSearch) {
        v = Engine->ThinkFixed(FixedSearch, move);
    } else {
        v = Engine->ThinkTimed(move, elapsed, depthReached);
    }
    elapsed = GetTickCount64() - t0;
    return v / double(DiscValue);
}

void TGameInfo::StopAnalysis()
{
    // The flag first: a search that starts after this sees it (see Analyse).
    AbortAnalysis.store(true);
    Engine->StopSearch();
}

void TGameInfo::Analyse()
{
    TFixedSearchInfo settings;
    settings.Depth = 3;
    settings.SolveEmpties = 18;
    settings.SelSolveCount = 0;
    // A pending stop is kept: whoever starts the analysis clears the flag.
    Engine->StopRequest = &AbortAnalysis;
    struct Detach {
        TOthelloEngine* e;
        ~Detach()
        {
            for (auto& c : e->RootExcluded) c = 0;
            e->StopRequest = nullptr;
        }
    } detach{Engine};

    const int n = Engine->CountMoves();
    if (n == 0) return;
    const int empties = Engine->Empties;
    for (auto& c : Engine->RootExcluded) c = 0;
    for (int i = 2; i <= 1000; ++i) {
        if (AbortAnalysis.load()) break;
        const int depth = i < empties ? i : empties;
        settings.Depth = depth;
        double best = -2e9;
        int bestMove = 0;
        for (int k = 0; k < n; ++k) {
            if (AbortAnalysis.load()) break;
            int move = 0;
            const double v = Engine->ThinkFixed(settings, move) / double(DiscValue);
            if (v > best) {
                best = v;
                bestMove = move;
            }
            if (move > 0 && move < BoardCells) Engine->RootExcluded[move] = 2;
            if (AbortAnalysis.load()) break;
            if (OnAnalyse) OnAnalyse(*this, move, depth, v, bestMove);
        }
        for (auto& c : Engine->RootExcluded) c = 0;
    }
}

TBookPath TGameInfo::GameLine() const
{
    TBookPath line;
    for (int i = 1; i <= MoveCount; ++i) line.Moves.push_back(Moves[i].Square);
    return line;
}

bool TGameInfo::LearnCurrentGame(TGameInfo& game)
{
    if (!Book) throw std::runtime_error("No opening book is attached");
    if (!game.StartsFromStandardPosition()) return false;
    if (OnLearnStart) OnLearnStart(*this);
    Book->OnProgress = OnLearnProgress;
    Book->OnCount = OnLearnCount;
    // Learning needs real settings: a game never given any is learned at a
    // modest fixed level rather than filling the book with depth-0 values.
    TFixedSearchInfo settings = game.FixedSearch;
    if (settings.Depth <= 0) {
        settings.Depth = 6;
        settings.SolveEmpties = 14;
    }
    bool saved = false;
    if (Book->LearnGame(game.GameLine(), settings)) saved = Book->SaveToFile();
    if (OnLearnEnd) OnLearnEnd(*this);
    return saved;
}

} // namespace kelvaris
