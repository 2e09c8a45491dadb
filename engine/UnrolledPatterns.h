// Building blocks of the engines whose evaluation and pattern updates are
// written out for one pattern set: the compiler expands them into straight
// code, with no loop over the instances of a sum or the links of a square.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "EvaluationClasses.h"
#include "OthelloPatternEngine.h"

namespace kelvaris::unrolled {

// A run of instances of one definition: they share one table per stage.
struct TWeightGroup {
    int First;
    int Count;
};

// Groups from the instance counts of the definitions, in order.
template <std::size_t G>
constexpr std::array<TWeightGroup, G> GroupsOf(const int (&counts)[G])
{
    std::array<TWeightGroup, G> groups{};
    int first = 0;
    for (std::size_t g = 0; g < G; ++g) {
        groups[g] = {first, counts[g]};
        first += counts[g];
    }
    return groups;
}

template <std::size_t G>
constexpr int InstancesOf(const std::array<TWeightGroup, G>& groups)
{
    return groups[G - 1].First + groups[G - 1].Count;
}

// One group: its table fetched once, then one read per instance. Sign is +1
// with black to move and -1 with white: the same table seen from each side.
template <int Sign, int First, int... I>
inline int64_t GroupSum(const int32_t* const* weights, const int32_t* index, std::integer_sequence<int, I...>)
{
    const int32_t* table = weights[First];
    return (int64_t{0} + ... + table[Sign * index[First + I]]);
}

template <const auto& Groups, int Sign, std::size_t... G>
inline int64_t SumGroups(const int32_t* const* weights, const int32_t* index, std::index_sequence<G...>)
{
    return (int64_t{0} + ... +
            GroupSum<Sign, Groups[G].First>(weights, index, std::make_integer_sequence<int, Groups[G].Count>{}));
}

// The weights of every instance of the set for the side to move. The sum is
// kept in 64 bits: 32-bit weights of absurd data could overflow 32 bits.
template <const auto& Groups>
inline int64_t PatternSum(const int32_t* const* weights, const int32_t* index, int side)
{
    constexpr auto g = std::make_index_sequence<std::tuple_size_v<std::remove_cvref_t<decltype(Groups)>>>{};
    return side == Black ? SumGroups<Groups, +1>(weights, index, g) : SumGroups<Groups, -1>(weights, index, g);
}

// Stage of a disc count: (discs - 5) div L, clamped so that a hand-made
// board with very few discs cannot reach below the first table.
template <int L, int Stages>
inline int StageOf(int discs)
{
    const int stage = (discs - 5) / L;
    return stage < 0 ? 0 : stage >= Stages ? Stages - 1 : stage;
}

// Links 0 .. Count-1 of one square, as one straight sequence. The spare
// links past a square's own ones add 0 to the scratch cell.
template <int Count>
inline void PlaceLinks(const TPatternLink* link, int32_t sign)
{
    [&]<int... I>(std::integer_sequence<int, I...>) {
        ((*link[I].Target += sign * link[I].PlaceDelta), ...);
    }(std::make_integer_sequence<int, Count>{});
}

template <int Count>
inline void FlipLinks(const TPatternLink* link, int32_t sign)
{
    [&]<int... I>(std::integer_sequence<int, I...>) {
        ((*link[I].Target += sign * link[I].FlipDelta), ...);
    }(std::make_integer_sequence<int, Count>{});
}

// The links of one square of a set whose squares have MinCount to
// MaxCount links (LinkCount holds the index of the last one).
template <int MinCount, int MaxCount>
inline void PlaceSquare(const TPatternLink* link, int last, int32_t sign)
{
    if constexpr (MinCount <= MaxCount) {
        if (last == MinCount - 1) PlaceLinks<MinCount>(link, sign);
        else PlaceSquare<MinCount + 1, MaxCount>(link, last, sign);
    }
}

template <int MinCount, int MaxCount>
inline void FlipSquare(const TPatternLink* link, int last, int32_t sign)
{
    if constexpr (MinCount <= MaxCount) {
        if (last == MinCount - 1) FlipLinks<MinCount>(link, sign);
        else FlipSquare<MinCount + 1, MaxCount>(link, last, sign);
    }
}

// Few links where a square has no more, else Many: the links past a
// square's own ones are spare and add 0, so two straight sequences serve.
template <int Few, int Many>
inline void PlaceFewOrMany(const TPatternLink* link, int last, int32_t sign)
{
    if (last < Few) PlaceLinks<Few>(link, sign);
    else PlaceLinks<Many>(link, sign);
}

template <int Few, int Many>
inline void FlipFewOrMany(const TPatternLink* link, int last, int32_t sign)
{
    if (last < Few) FlipLinks<Few>(link, sign);
    else FlipLinks<Many>(link, sign);
}

// The quick make and undo (pattern indexes and disc counts only) of a set
// whose squares have MinCount to MaxCount links. A legal move flips at
// least one disc, so the first flipped square needs no test of the count.
template <int MinCount, int MaxCount>
inline void QuickLinks(TOthelloPatternEngine& e, const TMoveRecord& rec, int32_t sign)
{
    const int n = rec.FlipCount;
    PlaceSquare<MinCount, MaxCount>(e.Links[rec.Square], e.LinkCount[rec.Square], sign);
    FlipSquare<MinCount, MaxCount>(e.Links[rec.Flipped[0]], e.LinkCount[rec.Flipped[0]], sign);
    for (int i = 1; i < n; ++i)
        FlipSquare<MinCount, MaxCount>(e.Links[rec.Flipped[i]], e.LinkCount[rec.Flipped[i]], sign);
}

template <int MinCount, int MaxCount>
inline void QuickMake(TOthelloPatternEngine& e, const TMoveRecord& rec)
{
    QuickLinks<MinCount, MaxCount>(e, rec, e.SideToMove);
    e.OwnDiscs += rec.FlipCount + 1;
    e.OtherDiscs -= rec.FlipCount;
    --e.Empties;
}

template <int MinCount, int MaxCount>
inline void QuickUndo(TOthelloPatternEngine& e, const TMoveRecord& rec)
{
    QuickLinks<MinCount, MaxCount>(e, rec, -e.SideToMove);
    e.OwnDiscs -= rec.FlipCount + 1;
    e.OtherDiscs += rec.FlipCount;
    ++e.Empties;
}

// Throws unless the engine's evaluation has exactly the pattern set its
// unrolled code is written for: a wrong pairing would read tables of other
// sizes, or weight pointers that were never set.
void RequirePatternSet(const TOthelloPatternEngine& engine, const TPatternSet& set);

} // namespace kelvaris::unrolled
