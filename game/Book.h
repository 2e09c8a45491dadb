// The opening book: a tree of positions from the start position, with
// transposition links between positions equal up to one of four board
// symmetries, negamax values, learning of finished games and the ".boo" file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BoardTypes.h"
#include "BookBoard.h"
#include "BookSearcher.h"
#include "Valcon.h"

namespace kelvaris {

class TOthelloEngine;
class TBook;
struct TBookReader;

// "No value" of book values (discs).
inline constexpr double NoBookValue = -2e9;

struct TNode {
    bool IsLink = false;
    int32_t Move = 0;               // in the parent's orientation; PassMove for a pass
    int32_t LinkSym = 0;            // link: symmetry from the link's orientation to the target's
    uint8_t LineLength = 0;         // 4 searched leaf, 0 exact game end, else chosen child's + 1
    double LeafScore = NoBookValue; // discs, view of the player who moved into the node
    double Value = NoBookValue;     // negamax value, same view
    TNode* FirstChild = nullptr;    // for a link: the target
    TNode* NextSibling = nullptr;
    uint32_t Mark = 0; // the negamax pass that last valued this node
};

// What a book move changed. A run is at most 8 discs long on 10x10, so 64
// squares is room for any board, legal position or not.
struct TBookUndo {
    int32_t Move = 0;
    int32_t Count = 0;
    std::array<uint8_t, 64> Flipped{};
};

// A position found in the tree, or a line of moves (squares, PassMove for a
// pass). The line has no fixed bound.
struct TBookPath {
    TNode* Node = nullptr;
    std::vector<int32_t> Moves;
    int32_t Sym = 0;
};

// (Sender, value): the number of searches the expansion needs, or the
// running number of searches done.
using TBookProgressEvent = std::function<void(TBook&, int)>;

class TBook {
public:
    // boardSize 8 or 10; boardType 8, 10 or 88 (the octagon, boardSize 10).
    // The engine may be null: the book then loads, saves and answers lookups
    // but cannot learn until it is given a searcher.
    TBook(std::string name, int boardSize, int boardType, bool negateFinal, TOthelloEngine* engine);
    virtual ~TBook();
    TBook(const TBook&) = delete;
    TBook& operator=(const TBook&) = delete;

    // --- tree ---------------------------------------------------------------
    TNode* NewNode();
    int TransformSquare(int sym, int square) const;
    void FindPosition(const TBookBoard& board, TBookPath& path);
    TNode* AddChild(TNode* node, int sym, int move, const TBookBoard& board);
    static TNode* Children(const TNode* node)
    {
        if (!node->IsLink) return node->FirstChild;
        return node->FirstChild ? node->FirstChild->FirstChild : nullptr; // unresolved while loading
    }
    static bool IsLeaf(const TNode* node) { return Children(node) == nullptr; }
    size_t NodeCount() const { return Nodes.size(); }

    // --- the book's own rules ----------------------------------------------
    void InitBoard(TBookBoard& board);
    bool BoardsEqual(const TBookBoard& a, const TBookBoard& b) const;
    int CountEmpties(const TBookBoard& board) const;
    int CountMoves(const TBookBoard& board) const;
    bool IsLegalMove(const TBookBoard& board, int move) const;
    void MakeMove(TBookBoard& board, TBookUndo& undo, int move) const;
    void UndoMove(TBookBoard& board, const TBookUndo& undo) const;
    static void SwitchSide(TBookBoard& board) { board.Side = board.Side == 1 ? -1 : 1; }
    bool IsGameOver(const TBookBoard& board) const;
    int FinalScore(const TBoard& squares) const;

    // --- learning -------------------------------------------------------------
    // Learns one finished game, given as its moves from the start position,
    // searched with these settings. False when it was aborted: what it had
    // added is then dropped again.
    bool LearnGame(const TBookPath& line, const TFixedSearchInfo& settings);
    void AddGameLine(const TBookPath& line, bool evaluateEnd);
    bool NeedsDeviation(TNode* node, TBookBoard& board);
    int CountDeviationsNeeded(TNode* node, TBookBoard& board);
    void ExpandTree(TNode* node, TBookBoard& board);
    void ExpandBook();
    TSearchResult EngineSearch(const TBookBoard& board, const uint8_t (&excluded)[BoardCells]);
    static void SetLeafScore(TNode* node, const TSearchResult& r);
    void Abort() { Aborted = true; }
    // The searcher that values positions for learning; by default the engine.
    void SetSearcher(std::unique_ptr<TBookSearcher> searcher) { Searcher = std::move(searcher); }

    // --- values and book moves ------------------------------------------------
    void ResetScores();
    void Negamax(TNode* node);
    void Recompute();
    TNode* ChooseBookMove(TNode* node, int sym, std::array<uint8_t, BoardCells>& excluded);
    bool GetBookMove(const TBookBoard& board, TSearchResult& result);
    void SetRandomness(double stones);

    // --- the file -------------------------------------------------------------
    // Raises a clear error unless the name is a plain file name.
    static void CheckName(const std::string& name);
    std::string FolderPath() const; // books/<Name>
    std::string FilePath() const;   // books/<Name>/<Name>.boo
    // False (nothing written) after an aborted learning.
    bool SaveToFile();
    // A missing file leaves the book as it is; a damaged one raises an error
    // and also leaves it as it is.
    void LoadFromFile();
    std::vector<uint8_t> SaveToBuffer() const;
    void LoadFromBuffer(const uint8_t* data, size_t size);
    void CreateLinks();

    // --- fields -----------------------------------------------------------------
    int32_t MinEmpties = 0;
    int32_t BoardType = 0;
    int32_t BoardSize = 0;
    int32_t Width = 0;
    TNode* Root = nullptr;
    int32_t Directions[9] = {}; // [1..8]
    bool NegateFinal = false;
    TOthelloEngine* Engine = nullptr;
    std::string Name;
    bool RandomOn = false;
    double Randomness = 0.0;
    double RandomLoss = 0.0;
    bool Aborted = false;
    TBookProgressEvent OnProgress, OnCount;
    int32_t ProgressCounter = 0;

private:
    struct TChange {
        TNode* Node;
        TNode* Parent; // set when the node was added, null when only its leaf changed
        double OldLeafScore;
        uint8_t OldLineLength;
    };

    TNode* FindInSubtree(TNode* node, TBookBoard& walk, const TBookBoard& target);
    void ResetScores(TNode* node);
    void NegamaxNode(TNode* node);
    void CreateLinks(TNode* node, TBookBoard& board);
    // Reads a whole tree from the reader; the book changes only when it is whole.
    void LoadTree(TBookReader& in);
    void DropChanges();
    TBookSearcher& NeedSearcher();

    std::deque<TNode> Nodes; // every node of the tree; pointers stay put
    std::unique_ptr<TBookSearcher> Searcher;
    uint32_t NegamaxPass = 0; // numbers the negamax passes
    bool Journaling = false;
    std::vector<TChange> Changes; // what the learning in progress changed
};

} // namespace kelvaris
