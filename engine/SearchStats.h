// Counters of the exact 8x8 searches, for the solve benchmark only: built
// with KELVARIS_SEARCH_STATS they show where the nodes go; without it every
// KELVARIS_STAT vanishes and the search code is as shipped.
#pragma once

#include <cstdint>

namespace kelvaris::stats {

#ifdef KELVARIS_SEARCH_STATS
// Per number of empties of the node (0..64).
struct TSearchStats {
    int64_t Nodes[65];       // searched nodes (passed the entry checks)
    int64_t PVNodes[65];     // of which principal-variation nodes
    int64_t Probes[65];      // table probes of the node's own position
    int64_t Hits[65];        // probes that found the position
    int64_t TableCuts[65];   // nodes ended by their own entry
    int64_t ChildCuts[65];   // nodes ended by a child's entry
    int64_t StableCuts[65];  // nodes ended by the stability bound
    int64_t FailHigh[65];    // nodes whose loop ended on a cut
    int64_t FirstCut[65];    // ... on their first move
    int64_t AllNodes[65];    // nodes that searched every move
    int64_t FirstBest[65];   // ... whose first move stayed the best
    int64_t Moves[65];       // legal moves of the searched nodes
    int64_t Searched[65];    // moves searched
    int64_t SolverNodes;     // nodes counted inside exact solves called from above
    int64_t SolverTicks;     // their time stamp counter ticks
    int64_t MidNodes[65];    // midgame search nodes (principal-variation and null-window)
    int64_t MidPVNodes[65];  // of which principal-variation nodes
    int64_t MidReSearches[65]; // principal-variation re-searches of later moves
    int64_t MidHandOvers;    // principal-variation nodes handed to the endgame search
    int64_t HandOverExact;   // ... answered by an exact entry instead
};
extern TSearchStats Stats;
void ClearStats();
// A node's move loop: its legal and searched moves, whether it ended on a
// cut (and so whether the first move was enough) or the first move stayed best.
inline void CountMoveLoop(int empties, int moves, int searched, bool failedHigh, bool firstStayedBest)
{
    Stats.Moves[empties] += moves;
    Stats.Searched[empties] += searched;
    if (failedHigh) {
        ++Stats.FailHigh[empties];
        Stats.FirstCut[empties] += searched == 1;
    } else {
        ++Stats.AllNodes[empties];
        Stats.FirstBest[empties] += firstStayedBest;
    }
}
#define KELVARIS_STAT(expr) (expr)
#else
#define KELVARIS_STAT(expr) ((void)0)
#endif

} // namespace kelvaris::stats
