// Shared helpers of the book tests: move texts, lines, a scripted searcher.
#pragma once

#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "Book.h"

namespace kelvaris::test {

// "d3" -> square on a board of the given width (10 for 8x8, 12 for 10x10).
inline int Sq(const std::string& text, int width = 10)
{
    if (text == "pass") return PassMove;
    return std::atoi(text.c_str() + 1) * width + (text[0] - 'a' + 1);
}

inline std::vector<int> Line(const std::string& moves, int width = 10)
{
    std::vector<int> v;
    for (size_t i = 0; i < moves.size();) {
        size_t j = moves.find(' ', i);
        if (j == std::string::npos) j = moves.size();
        if (j > i) v.push_back(Sq(moves.substr(i, j - i), width));
        i = j + 1;
    }
    return v;
}

inline TBookPath Path(const std::vector<int>& moves)
{
    TBookPath p;
    p.Moves = moves;
    return p;
}

// The position after a line of moves from the start position.
inline TBookBoard Play(TBook& book, const std::vector<int>& moves)
{
    TBookBoard b;
    book.InitBoard(b);
    for (int m : moves) {
        if (!book.IsLegalMove(b, m)) throw std::logic_error("illegal move in test line");
        TBookUndo u;
        book.MakeMove(b, u, m);
        TBook::SwitchSide(b);
    }
    return b;
}

// A random game on the book's rules, passes included; stops after maxPlies
// or when it is over.
inline std::vector<int> RandomGame(TBook& book, std::mt19937& rng, int maxPlies = 1000)
{
    std::vector<int> line;
    TBookBoard b;
    book.InitBoard(b);
    while (static_cast<int>(line.size()) < maxPlies && !book.IsGameOver(b)) {
        std::vector<int> moves;
        for (int s = 0; s < book.Width * book.Width; ++s)
            if (b.Squares[s] == Empty && book.IsLegalMove(b, s)) moves.push_back(s);
        const int m = moves.empty() ? PassMove : moves[rng() % moves.size()];
        TBookUndo u;
        book.MakeMove(b, u, m);
        TBook::SwitchSide(b);
        line.push_back(m);
    }
    return line;
}

// Answers with the first open legal move in square order, valued by a rule
// of the test (by default -1: every deviation loses a disc).
class ScriptedSearcher : public TBookSearcher {
public:
    explicit ScriptedSearcher(TBook& book) : Book(book) {}

    void Prepare(const TFixedSearchInfo& settings) override
    {
        ++Prepares;
        Settings = settings;
    }
    TSearchResult Search(const TBookBoard& board, const uint8_t (&excluded)[BoardCells]) override
    {
        ++Calls;
        if (ThrowAt && Calls == ThrowAt) throw std::runtime_error("scripted search failure");
        Boards.push_back(board);
        TSearchResult r{PassMove, 0.0};
        for (int s = 0; s < Book.Width * Book.Width; ++s)
            if (s != PassMove && excluded[s] == 0 && Book.IsLegalMove(board, s)) {
                r.Move = s;
                break;
            }
        r.Score = Value ? Value(board, r.Move) : -1.0;
        return r;
    }

    TBook& Book;
    int Calls = 0;
    int Prepares = 0;
    int ThrowAt = 0;
    TFixedSearchInfo Settings;
    std::vector<TBookBoard> Boards;
    std::function<double(const TBookBoard&, int)> Value;
};

inline ScriptedSearcher& Script(TBook& book)
{
    auto s = std::make_unique<ScriptedSearcher>(book);
    ScriptedSearcher& ref = *s;
    book.SetSearcher(std::move(s));
    return ref;
}

inline TFixedSearchInfo Settings(int depth, int solveEmpties)
{
    TFixedSearchInfo f;
    f.Depth = depth;
    f.SolveEmpties = solveEmpties;
    return f;
}

// Every node's position, in the root's orientation (links not entered).
inline void Positions(TBook& book, TNode* node, TBookBoard& board, std::map<const TNode*, TBookBoard>& out)
{
    out[node] = board;
    for (TNode* c = node->FirstChild; c; c = c->NextSibling) {
        if (c->IsLink) continue;
        TBookUndo u;
        book.MakeMove(board, u, c->Move);
        TBook::SwitchSide(board);
        Positions(book, c, board, out);
        TBook::SwitchSide(board);
        book.UndoMove(board, u);
    }
}

inline std::map<const TNode*, TBookBoard> Positions(TBook& book)
{
    std::map<const TNode*, TBookBoard> out;
    TBookBoard b;
    book.InitBoard(b);
    Positions(book, book.Root, b, out);
    return out;
}

// The image of a board under a symmetry code: image[i] = board[T(sym, i)].
inline TBookBoard Image(const TBook& book, const TBookBoard& board, int sym)
{
    TBookBoard out = board;
    for (int i = 0; i < book.Width * book.Width; ++i) out.Squares[i] = board.Squares[book.TransformSquare(sym, i)];
    return out;
}

} // namespace kelvaris::test
