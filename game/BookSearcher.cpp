/*
 * Adapts the engine's fixed-settings search to the book's searcher interface. Prepare stores the
 * learned game's settings, puts them into the engine's evaluation when there is one, and resets
 * the engine. Each Search then sets the position, copies the exclusions to the engine's root, runs
 * the fixed search and records whether it was stopped, which Stopped reports.
 */
#include "BookSearcher.h"

#include <cstring>

#include "OthelloEngine.h"
#include "Patterns.h"

namespace kelvaris {

namespace {

// The engine's fixed-settings search with the settings its evaluation holds
// (the learned game's, written by Prepare).
class TEngineBookSearcher : public TBookSearcher {
public:
    explicit TEngineBookSearcher(TOthelloEngine& engine) : Engine(engine) {}

    void Prepare(const TFixedSearchInfo& settings) override
    {
        Settings = settings;
        if (Engine.Evaluation) Engine.Evaluation->FixedSearch = settings;
        Engine.NewGamePosition();
    }

    TSearchResult Search(const TBookBoard& board, const uint8_t (&excluded)[BoardCells]) override
    {
        // The exclusions must not outlive this search, whatever happens in it.
        struct ClearExcluded {
            TOthelloEngine& E;
            ~ClearExcluded() { std::memset(E.RootExcluded, 0, sizeof E.RootExcluded); }
        } clear{Engine};
        WasStopped = false;
        Engine.SetPosition(board.Squares, board.Side);
        std::memcpy(Engine.RootExcluded, excluded, sizeof Engine.RootExcluded);
        // Stays PassMove if ThinkFixed never sets it.
        int move = PassMove;
        const int32_t v =
            Engine.ThinkFixed(Engine.Evaluation ? Engine.Evaluation->FixedSearch : Settings, move);
        // Either an abort flag or -ScoreInfinity counts as stopped, so the book marks learning
        // aborted.
        WasStopped = Engine.Aborted.load() || v == -ScoreInfinity;
        // Engine units become discs, e.g. 2 * DiscValue gives 2.0.
        return {move, static_cast<double>(v) / DiscValue};
    }

    bool Stopped() const override { return WasStopped; }

private:
    TOthelloEngine& Engine;
    TFixedSearchInfo Settings;
    bool WasStopped = false;
};

} // namespace

std::unique_ptr<TBookSearcher> MakeEngineSearcher(TOthelloEngine* engine)
{
    // A null searcher makes the book's NeedSearcher throw once a position needs evaluating.
    if (!engine) return nullptr;
    return std::make_unique<TEngineBookSearcher>(*engine);
}

} // namespace kelvaris
