// Learning finished games into the book: the game's line, the value of its
// end, and a searched deviation for every book position that lacks one.
#include <algorithm>
#include <stdexcept>

#include "Book.h"

namespace kelvaris {

TBookSearcher& TBook::NeedSearcher()
{
    if (!Searcher) throw std::runtime_error("The book \"" + Name + "\" has no engine to evaluate positions");
    return *Searcher;
}

void TBook::SetLeafScore(TNode* node, const TSearchResult& r)
{
    node->LineLength = 4;
    node->LeafScore = r.Score;
}

TSearchResult TBook::EngineSearch(const TBookBoard& board, const uint8_t (&excluded)[BoardCells])
{
    TBookSearcher& searcher = NeedSearcher();
    if (CountMoves(board) == 0) {
        // The engine would answer a pass with the value 0; the value of the
        // position is that of the position after the pass, negated.
        TBookBoard after = board;
        SwitchSide(after);
        if (CountMoves(after) == 0) return {PassMove, static_cast<double>(FinalScore(board.Squares) * board.Side)};
        static const uint8_t none[BoardCells] = {};
        const TSearchResult reply = searcher.Search(after, none);
        if (searcher.Stopped()) Aborted = true;
        return {PassMove, -reply.Score};
    }
    const TSearchResult r = searcher.Search(board, excluded);
    // A stopped search has no value to store; learning ends as if aborted.
    if (searcher.Stopped()) Aborted = true;
    if (r.Move == PassMove) {
        for (int s = 0; s < Width * Width; ++s)
            if (excluded[s] == 0 && IsLegalMove(board, s))
                throw std::runtime_error("The engine passed in a book position that has a legal move");
    } else if (!IsLegalMove(board, r.Move) || excluded[r.Move] != 0) {
        throw std::runtime_error("The engine answered the move " + std::to_string(r.Move) +
                                 ", which is not open in the book position");
    }
    return r;
}

bool TBook::LearnGame(const TBookPath& line, const TFixedSearchInfo& settings)
{
    Aborted = false;
    const bool savedRandom = RandomOn;
    RandomOn = false;
    Changes.clear();
    Journaling = true;
    try {
        MinEmpties = std::clamp(settings.SolveEmpties - 1, 0, 19);
        if (Searcher) Searcher->Prepare(settings);
        AddGameLine(line, true);
        Recompute();
        ExpandBook();
        Recompute();
    } catch (...) {
        // The tree keeps what was added; its values stay consistent with it.
        Journaling = false;
        Changes.clear();
        Recompute();
        RandomOn = savedRandom;
        throw;
    }
    Journaling = false;
    const bool completed = !Aborted;
    if (!completed) {
        // Nothing of an aborted learning is kept, so no later save stores it.
        DropChanges();
        Recompute();
    }
    Changes.clear();
    RandomOn = savedRandom;
    return completed;
}

void TBook::DropChanges()
{
    for (auto it = Changes.rbegin(); it != Changes.rend(); ++it) {
        TNode* node = it->Node;
        if (!it->Parent) {
            node->LeafScore = it->OldLeafScore;
            node->LineLength = it->OldLineLength;
            continue;
        }
        // Undone in reverse order, each added node is its parent's last child
        // and the last node made.
        TNode** link = &it->Parent->FirstChild;
        while (*link != node) link = &(*link)->NextSibling;
        *link = nullptr;
        if (&Nodes.back() != node) throw std::logic_error("book journal out of order");
        Nodes.pop_back();
    }
    Changes.clear();
}

void TBook::AddGameLine(const TBookPath& line, bool evaluateEnd)
{
    if (Aborted) return;
    TNode* node = Root;
    TBookBoard board;
    InitBoard(board);
    int sym = 0;
    for (const int move : line.Moves) {
        if (!IsLegalMove(board, move)) return;
        if (CountEmpties(board) < MinEmpties) break;
        TBookUndo undo;
        MakeMove(board, undo, move);
        SwitchSide(board);
        node = AddChild(node, sym, move, board);
        if (node->IsLink) {
            sym ^= node->LinkSym;
            node = node->FirstChild;
        }
    }
    if (node->FirstChild) return;
    if (IsGameOver(board)) {
        if (Journaling) Changes.push_back({node, nullptr, node->LeafScore, node->LineLength});
        node->LeafScore = FinalScore(board.Squares) * -board.Side;
        return;
    }
    if (!evaluateEnd) return;
    static const uint8_t none[BoardCells] = {};
    const TSearchResult r = EngineSearch(board, none);
    if (Aborted) return;
    TBookUndo undo;
    MakeMove(board, undo, r.Move);
    SwitchSide(board);
    TNode* child = AddChild(node, sym, r.Move, board);
    SetLeafScore(child, r);
}

bool TBook::NeedsDeviation(TNode* node, TBookBoard& board)
{
    if (IsGameOver(board) || CountEmpties(board) < MinEmpties) return false;
    int k = CountMoves(board);
    if (k == 0) k = 1; // the pass is the one move
    for (TNode* c = node->FirstChild; c; c = c->NextSibling) {
        if (IsLeaf(c)) return false; // the node has its leaf already
        --k;
    }
    return k != 0;
}

int TBook::CountDeviationsNeeded(TNode* node, TBookBoard& board)
{
    if (Aborted) return 0;
    int n = NeedsDeviation(node, board) ? 1 : 0;
    for (TNode* c = node->FirstChild; c; c = c->NextSibling) {
        if (c->IsLink || !c->FirstChild) continue;
        TBookUndo undo;
        MakeMove(board, undo, c->Move);
        SwitchSide(board);
        n += CountDeviationsNeeded(c, board);
        SwitchSide(board);
        UndoMove(board, undo);
    }
    return n;
}

void TBook::ExpandTree(TNode* node, TBookBoard& board)
{
    if (Aborted) return;
    if (NeedsDeviation(node, board)) {
        for (;;) {
            ++ProgressCounter;
            if (OnProgress) OnProgress(*this, ProgressCounter);
            if (Aborted) return;
            uint8_t excluded[BoardCells] = {};
            int k = 0;
            for (TNode* c = node->FirstChild; c; c = c->NextSibling) {
                excluded[c->Move] = 2;
                ++k;
            }
            if (CountMoves(board) == k) break; // every legal move is in the book
            const TSearchResult r = EngineSearch(board, excluded);
            if (Aborted) return;
            if (r.Move == PassMove) break;
            TBookUndo undo;
            MakeMove(board, undo, r.Move);
            SwitchSide(board);
            TNode* child = AddChild(node, 0, r.Move, board);
            SwitchSide(board);
            UndoMove(board, undo);
            SetLeafScore(child, r);
            // A move into a position held elsewhere is no deviation of its own.
            if (!child->IsLink) break;
        }
    }
    for (TNode* c = node->FirstChild; c; c = c->NextSibling) {
        if (c->IsLink || !c->FirstChild) continue;
        TBookUndo undo;
        MakeMove(board, undo, c->Move);
        SwitchSide(board);
        ExpandTree(c, board);
        SwitchSide(board);
        UndoMove(board, undo);
    }
}

void TBook::ExpandBook()
{
    TBookBoard board;
    if (OnCount) {
        InitBoard(board);
        OnCount(*this, CountDeviationsNeeded(Root, board));
    }
    ProgressCounter = 0;
    InitBoard(board);
    ExpandTree(Root, board);
}

} // namespace kelvaris
