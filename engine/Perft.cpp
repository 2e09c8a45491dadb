/*
 * Counts the leaf positions of the move tree down to a given depth by making and undoing each
 * generated move. A pass uses up one ply, and two passes in a row end the game, which then counts
 * as one leaf.
 */
#include "Perft.h"

namespace kelvaris {

static uint64_t PerftNode(TOthelloEngine& e, int depth, bool passed)
{
    if (depth == 0) return 1;
    TMoveList list;
    e.GenerateMovesHashed(list);
    TMoveRecord* m = list.First();
    if (!m) {
        if (passed) return 1; // neither side can move
        e.ToggleSideKeys();
        e.SwitchPlayer();
        uint64_t n = PerftNode(e, depth - 1, true);
        e.SwitchPlayer();
        e.RestoreSideKeys();
        return n;
    }
    // At the last ply the moves are only counted, not made.
    if (depth == 1) {
        uint64_t n = 0;
        for (; m; m = m->Next) ++n;
        return n;
    }
    uint64_t n = 0;
    for (; m; m = m->Next) {
        e.MakeMove(*m);
        e.SwitchPlayer();
        n += PerftNode(e, depth - 1, false);
        e.SwitchPlayer();
        e.UndoMove(*m);
    }
    return n;
}

uint64_t Perft(TOthelloEngine& engine, int depth) { return PerftNode(engine, depth, false); }

} // namespace kelvaris
