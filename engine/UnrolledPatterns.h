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

// Throws unless the engine's evaluation has exactly the pattern set its
// unrolled code is written for: a wrong pairing would read tables of other
// sizes, or weight pointers that were never set.
void RequirePatternSet(const TOthelloPatternEngine& engine, const TPatternSet& set);

} // namespace kelvaris::unrolled
