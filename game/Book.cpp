// The book's tree, its own copy of the rules, the symmetries and the values.
#include "Book.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "GameKinds.h"
#include "Random.h"

namespace kelvaris {

// Rejects a size and kind that do not pair up before setting any field. The root starts as a node
// with no children, and the searcher is built from the given engine.
TBook::TBook(std::string name, int boardSize, int boardType, bool negateFinal, TOthelloEngine* engine)
{
    const bool kindOk = (boardType == BoardType8x8 && boardSize == 8) ||
                        (boardType == BoardType10x10 && boardSize == 10) ||
                        (boardType == BoardTypeOctagon && boardSize == 10);
    if (!kindOk)
        throw std::runtime_error("Invalid book board: size " + std::to_string(boardSize) + ", kind " +
                                 std::to_string(boardType) + " (expected 8/8, 10/10 or 10/88)");
    CheckName(name);
    Name = std::move(name);
    BoardSize = boardSize;
    BoardType = boardType;
    // One frame square on each side, so an 8 board gives Width 10: a 100-cell grid indexed row *
    // Width + column.
    Width = boardSize + 2;
    NegateFinal = negateFinal;
    Engine = engine;
    Root = NewNode();
    TBookBoard b;
    // The board itself is thrown away; InitBoard is called for its side effect on Directions,
    // which needs Width set first.
    InitBoard(b); // sets Directions
    Searcher = MakeEngineSearcher(engine);
}

TBook::~TBook() = default;

// Nodes is a deque, so growing it leaves every TNode pointer already in the tree valid.
TNode* TBook::NewNode()
{
    Nodes.emplace_back();
    return &Nodes.back();
}

// Sym 1 mirrors across the anti-diagonal, 2 across the main diagonal, and 3 turns the board half a
// turn. Each is its own inverse, and 1 combined with 2 gives 3. Example with Width 10 and square
// 23 (row 2, column 3): sym 1 gives 67, sym 2 gives 32, sym 3 gives 76.
int TBook::TransformSquare(int sym, int square) const
{
    if (square == PassMove || sym == 0) return square;
    const int m = Width - 1;
    const int r = square / Width, c = square % Width;
    switch (sym) {
    case 1: return (m - c) * Width + (m - r);
    case 2: return c * Width + r;
    default: return (m - r) * Width + (m - c);
    }
}

// --- rules --------------------------------------------------------------------

void TBook::InitBoard(TBookBoard& board)
{
    InitDirections(Directions, Width);
    board.Squares = StartBoard(BoardType);
    board.Side = Black;
}

bool TBook::BoardsEqual(const TBookBoard& a, const TBookBoard& b) const
{
    // Only the grid cells are compared, so cells of TBoard beyond Width * Width never matter.
    if (a.Side != b.Side) return false;
    return std::equal(a.Squares.begin(), a.Squares.begin() + Width * Width, b.Squares.begin());
}

int TBook::CountEmpties(const TBookBoard& board) const
{
    return static_cast<int>(std::count(board.Squares.begin(), board.Squares.begin() + Width * Width, Empty));
}

namespace {

// True when side would flip something by playing on the empty square sq.
// The frame (Outside) ends every run before it leaves the grid.
bool Flips(const TBoard& b, const int32_t* dirs, int sq, int side)
{
    // Direction offsets sit in Directions[1..8]; index 0 is unused.
    for (int d = 1; d <= 8; ++d) {
        int s = sq + dirs[d];
        if (b[s] != -side) continue;
        do s += dirs[d];
        while (b[s] == -side);
        if (b[s] == side) return true;
    }
    return false;
}

} // namespace

int TBook::CountMoves(const TBookBoard& board) const
{
    int n = 0;
    for (int s = 0; s < Width * Width; ++s)
        if (board.Squares[s] == Empty && Flips(board.Squares, Directions, s, board.Side)) ++n;
    return n;
}

bool TBook::IsLegalMove(const TBookBoard& board, int move) const
{
    // A pass is legal only when the side to move has no move at all.
    if (move == PassMove) return CountMoves(board) == 0;
    if (move < 0 || move >= Width * Width || board.Squares[move] != Empty) return false;
    return Flips(board.Squares, Directions, move, board.Side);
}

// Leaves Side unchanged; callers call SwitchSide after it and switch back before UndoMove. A pass
// records no flips.
void TBook::MakeMove(TBookBoard& board, TBookUndo& undo, int move) const
{
    undo.Move = move;
    undo.Count = 0;
    if (move == PassMove) return;
    const int side = board.Side;
    TBoard& b = board.Squares;
    b[move] = static_cast<int8_t>(side);
    for (int d = 1; d <= 8; ++d) {
        // Steps over opponent discs; flips happen only when the run ends on one of the mover's
        // discs. A run ending on empty or frame flips nothing.
        int s = move + Directions[d];
        while (b[s] == -side) s += Directions[d];
        if (b[s] != side) continue;
        for (int f = move + Directions[d]; f != s; f += Directions[d]) {
            b[f] = static_cast<int8_t>(side);
            undo.Flipped[undo.Count++] = static_cast<uint8_t>(f);
        }
    }
}

void TBook::UndoMove(TBookBoard& board, const TBookUndo& undo) const
{
    if (undo.Move == PassMove) return;
    // Expects Side to be the mover again, so the flipped discs go back to the other colour.
    const int8_t opponent = board.Side == 1 ? -1 : 1;
    for (int i = 0; i < undo.Count; ++i) board.Squares[undo.Flipped[i]] = opponent;
    board.Squares[undo.Move] = Empty;
}

bool TBook::IsGameOver(const TBookBoard& board) const
{
    if (CountMoves(board) != 0) return false;
    TBookBoard other = board;
    SwitchSide(other);
    return CountMoves(other) == 0;
}

// Empty squares go to the winner. For example, with a total of 64, 40 black and 20 white discs
// give 64 - 40 = 24. A draw gives 0.
int TBook::FinalScore(const TBoard& squares) const
{
    int b = 0, w = 0;
    for (int s = 0; s < Width * Width; ++s) {
        if (squares[s] == Black) ++b;
        else if (squares[s] == White) ++w;
    }
    const int total = SquareCountOf(BoardType);
    int score = 0;
    if (b > w) score = total - 2 * w;
    else if (b < w) score = 2 * b - total;
    return NegateFinal ? -score : score;
}

// --- the tree -----------------------------------------------------------------

void TBook::FindPosition(const TBookBoard& board, TBookPath& path)
{
    path.Node = nullptr;
    path.Sym = 0;
    if (!Root) return;
    const int cells = Width * Width;
    // Tries the four symmetries in order and keeps the first that reaches a node. path.Sym then
    // maps tree squares to squares of the given board.
    for (int sym = 0; sym < 4; ++sym) {
        TBookBoard target;
        target.Side = board.Side;
        target.Squares.fill(Outside);
        for (int i = 0; i < cells; ++i) target.Squares[i] = board.Squares[TransformSquare(sym, i)];
        TBookBoard walk;
        // Each symmetry starts a fresh walk from the start position.
        InitBoard(walk);
        if (TNode* found = FindInSubtree(Root, walk, target)) {
            path.Node = found;
            path.Sym = sym;
            return;
        }
    }
}

// Searches depth-first, replaying moves on walk and restoring it after each child. Links are
// skipped, so a position is found only at the node that holds it.
TNode* TBook::FindInSubtree(TNode* node, TBookBoard& walk, const TBookBoard& target)
{
    if (BoardsEqual(walk, target)) return node;
    for (TNode* c = node->FirstChild; c; c = c->NextSibling) {
        if (c->IsLink) continue;
        // A disc never leaves its square: an empty target square cannot lie on the way.
        if (c->Move != PassMove && target.Squares[c->Move] == Empty) continue;
        TBookUndo undo;
        MakeMove(walk, undo, c->Move);
        SwitchSide(walk);
        TNode* r = FindInSubtree(c, walk, target);
        SwitchSide(walk);
        UndoMove(walk, undo);
        if (r) return r;
    }
    return nullptr;
}

TNode* TBook::AddChild(TNode* node, int sym, int move, const TBookBoard& board)
{
    // The move arrives in the board's orientation. Since each symmetry is its own inverse, the
    // same call turns it into the tree's orientation.
    const int m = TransformSquare(sym, move);
    TNode* last = nullptr;
    for (TNode* c = node->FirstChild; c; c = c->NextSibling) {
        if (c->Move == m) return c;
        last = c;
    }
    TBookPath found;
    FindPosition(board, found); // before the new node exists: it never links to itself
    // A leaf that gets its first child loses its line length to negamax;
    // an aborted learning gives it back.
    if (Journaling && !last) Changes.push_back({node, nullptr, node->LeafScore, node->LineLength});
    TNode* child = NewNode();
    child->Move = m;
    if (last) last->NextSibling = child;
    else node->FirstChild = child;
    if (found.Node) {
        child->IsLink = true;
        // Symmetries compose by XOR, for example 1 then 2 gives 3, so this maps the link's
        // orientation onto its target's.
        child->LinkSym = found.Sym ^ sym;
        child->FirstChild = found.Node;
    }
    // Recorded with its parent so that an aborted learning can unhook the node again.
    if (Journaling) Changes.push_back({child, node, child->LeafScore, child->LineLength});
    return child;
}

// --- values -------------------------------------------------------------------

void TBook::ResetScores() { ResetScores(Root); }

void TBook::ResetScores(TNode* node)
{
    // Only leaves take their LeafScore here. Interior nodes and links are overwritten by the
    // following negamax pass.
    if (!node->FirstChild) {
        node->Value = node->LeafScore;
        return;
    }
    for (TNode* c = node->FirstChild; c; c = c->NextSibling)
        if (!c->IsLink) ResetScores(c);
}

namespace {

// The first child with the greatest value, none when no child has a value.
TNode* BestChild(TNode* node)
{
    // The comparison is strict, so the first of equal children wins, and children holding
    // NoBookValue are never chosen.
    TNode* best = nullptr;
    double bestValue = NoBookValue;
    for (TNode* c = TBook::Children(node); c; c = c->NextSibling)
        if (c->Value > bestValue) {
            best = c;
            bestValue = c->Value;
        }
    return best;
}

} // namespace

void TBook::Negamax(TNode* node)
{
    // A new pass number makes every mark left by earlier passes stale.
    ++NegamaxPass;
    NegamaxNode(node);
}

// A node shared by several links is valued once per pass: the pass mark is
// set first, so every later visit reuses the value.
void TBook::NegamaxNode(TNode* node)
{
    node->Mark = NegamaxPass;
    double best = NoBookValue;
    for (TNode* c = node->FirstChild; c; c = c->NextSibling) {
        if (!c->IsLink) {
            // Leaves are not visited; their Value already comes from ResetScores.
            if (c->FirstChild && c->Mark != NegamaxPass) NegamaxNode(c);
        } else {
            TNode* target = c->FirstChild;
            if (target->FirstChild && target->Mark != NegamaxPass) NegamaxNode(target);
            // A link takes its target's value and line length, since both stand for the same
            // position.
            c->LineLength = target->LineLength;
            c->Value = target->Value;
        }
        if (c->Value > best) best = c->Value;
    }
    if (node->FirstChild) {
        const TNode* chosen = BestChild(node);
        // Capped at 255 because LineLength is a byte.
        node->LineLength = chosen ? static_cast<uint8_t>(std::min(255, chosen->LineLength + 1)) : 1;
    } else {
        node->LineLength = 1;
    }
    // Child values are from the view of the side to move here, so the best one is negated. For
    // example, a best child of 6 values this node at -6.
    node->Value = best == NoBookValue ? NoBookValue : -best;
}

void TBook::Recompute()
{
    const bool saved = RandomOn;
    RandomOn = false;
    ResetScores();
    Negamax(Root);
    RandomOn = saved;
}

// The excluded array is indexed by squares in the board's orientation, hence the transform before
// each test.
TNode* TBook::ChooseBookMove(TNode* node, int sym, std::array<uint8_t, BoardCells>& excluded)
{
    TNode* best = nullptr;
    double bestValue = NoBookValue;
    for (TNode* c = Children(node); c; c = c->NextSibling)
        if (excluded[TransformSquare(sym, c->Move)] == 0 && c->Value > bestValue) {
            best = c;
            bestValue = c->Value;
        }
    // The runner-up is found by excluding the best square for one call with randomness off, then
    // restoring the mark. The switch is taken only when the drop keeps the running loss within the
    // budget. For example, with best 4, second 2.5 and a budget of 2, the loss of 1.5 is accepted
    // and a later loss of 1 is refused.
    if (RandomOn && best) {
        const int square = TransformSquare(sym, best->Move);
        const uint8_t saved = excluded[square];
        excluded[square] = 2;
        RandomOn = false;
        TNode* second = ChooseBookMove(node, sym, excluded);
        RandomOn = true;
        excluded[square] = saved;
        if (second) {
            const double loss = bestValue - second->Value;
            // Even within the budget, a draw below 200 out of 1000 keeps the best move.
            if (loss > 0 && RandomLoss + loss <= Randomness && RandomBelow(1000) >= 200) {
                RandomLoss += loss;
                best = second;
            }
        }
    }
    return best;
}

bool TBook::GetBookMove(const TBookBoard& board, TSearchResult& result)
{
    Randomize();
    TBookPath path;
    FindPosition(board, path);
    // Returns no move below MinEmpties empty squares or when the position is not in the book.
    if (CountEmpties(board) < MinEmpties || !path.Node) return false;
    std::array<uint8_t, BoardCells> excluded{};
    const TNode* child = ChooseBookMove(path.Node, path.Sym, excluded);
    if (!child || !(child->Value > NoBookValue)) return false;
    // The chosen move is mapped back into the board's orientation.
    result.Move = TransformSquare(path.Sym, child->Move);
    result.Score = child->Value;
    return true;
}

void TBook::SetRandomness(double stones)
{
    Randomness = stones;
    RandomLoss = 0;
    // Setting randomness also resets the budget spent; a budget of practically zero turns
    // randomness off.
    RandomOn = std::fabs(stones) > 1e-12;
}

} // namespace kelvaris
