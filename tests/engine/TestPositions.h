// Random positions and snapshots shared by the engine tests.
#pragma once

#include <cstring>
#include <random>
#include <vector>

#include "OthelloEngine.h"

namespace kelvaris::test {

// Everything make/undo must restore.
struct Snapshot {
    TBoard Board;
    int8_t Side;
    int32_t Own, Other, Empties;
    uint32_t Index, Lock;
    std::vector<int> EmptyOrder;
    int32_t RegionEmpties[4];

    bool operator==(const Snapshot& o) const
    {
        return Board == o.Board && Side == o.Side && Own == o.Own && Other == o.Other && Empties == o.Empties &&
               Index == o.Index && Lock == o.Lock && EmptyOrder == o.EmptyOrder &&
               std::memcmp(RegionEmpties, o.RegionEmpties, sizeof RegionEmpties) == 0;
    }
};

inline std::vector<int> EmptyOrder(const TOthelloEngine& e)
{
    std::vector<int> v;
    for (const TEmptyNode* n = e.EmptyList[0].Next; n->Square != 0; n = n->Next) {
        v.push_back(n->Square);
        if (n->Next->Prev != n) v.push_back(-1); // broken back link shows up as a difference
    }
    return v;
}

inline Snapshot Take(const TOthelloEngine& e)
{
    Snapshot s{e.Board, e.SideToMove, e.OwnDiscs, e.OtherDiscs, e.Empties, e.HashIndex, e.HashLock, EmptyOrder(e), {}};
    std::memcpy(s.RegionEmpties, e.RegionEmpties, sizeof s.RegionEmpties);
    return s;
}

// Legal moves of the side to move, in empty-list order.
inline std::vector<TMoveRecord> Moves(TOthelloEngine& e)
{
    TMoveList list;
    e.GenerateMovesHashed(list);
    std::vector<TMoveRecord> v;
    for (TMoveRecord* m = list.First(); m; m = m->Next) v.push_back(*m);
    return v;
}

// Plays a random move or pass the way the game model does (keys follow
// incrementally). Returns false when the game is over.
inline bool PlayRandom(TOthelloEngine& e, std::mt19937& rng)
{
    auto moves = Moves(e);
    if (moves.empty()) {
        if (e.GameOver()) return false;
        e.PlaySquare(PassMove);
        return true;
    }
    e.PlaySquare(moves[rng() % moves.size()].Square);
    return true;
}

} // namespace kelvaris::test
