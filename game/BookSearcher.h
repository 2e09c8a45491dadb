// How the book values a position while it learns. The program uses the
// engine's fixed-settings search; tests script their own answers.
#pragma once

#include <cstdint>
#include <memory>

#include "BookBoard.h"
#include "Valcon.h"

namespace kelvaris {

struct TSearchResult {
    int32_t Move = 0;   // square, PassMove for a pass
    double Score = 0.0; // discs, from the view of the side that plays the move
};

class TBookSearcher {
public:
    virtual ~TBookSearcher() = default;
    // Called once per learned game, before its first search.
    virtual void Prepare(const TFixedSearchInfo& settings) = 0;
    // The best move of board.Side among its legal moves whose cell in
    // excluded is 0, with its value; PassMove when the side has no move.
    virtual TSearchResult Search(const TBookBoard& board, const uint8_t (&excluded)[BoardCells]) = 0;
    // True when the last search was stopped before it had a value.
    virtual bool Stopped() const { return false; }
};

class TOthelloEngine;

// The engine's fixed-settings search as the book's searcher; null when
// there is no engine.
std::unique_ptr<TBookSearcher> MakeEngineSearcher(TOthelloEngine* engine);

} // namespace kelvaris
