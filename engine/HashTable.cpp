#include "HashTable.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "Random.h"

namespace kelvaris {

namespace {

// Every probe of a large table lands on a random page: on 2 MiB pages
// (where the system grants them) the address translations stay cached.
constexpr size_t HugePageBytes = size_t{2} << 20;

THashEntry* AllocateEntries(size_t count)
{
    const size_t bytes = count * sizeof(THashEntry);
    const size_t align = bytes >= HugePageBytes ? HugePageBytes : 64;
    const size_t rounded = (bytes + align - 1) / align * align;
    void* p = std::aligned_alloc(align, rounded);
    if (!p) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (align == HugePageBytes) madvise(p, rounded, MADV_HUGEPAGE);
#endif
    return static_cast<THashEntry*>(p);
}

} // namespace

void THashTable::TEntriesDeleter::operator()(THashEntry* p) const { std::free(p); }

THashTable::THashTable(double hashBits)
{
    // Far beyond any sane setting; keeps the size inside 32 bits.
    if (!(hashBits >= 1.0 && hashBits <= 31.0))
        throw std::runtime_error("Hash table size out of range: 2^" + std::to_string(hashBits) + " entries");
    Size = static_cast<uint32_t>(std::nearbyint(std::pow(2.0, hashBits) - 1.0));
    SlotFactor = ~uint64_t{0} / Size + 1;
    Entries.reset(AllocateEntries(static_cast<size_t>(Size) + 1));
    InitKeys();
    Clear();
}

void THashTable::Clear()
{
    for (uint32_t i = 0; i <= Size; ++i) {
        THashEntry& e = Entries[i];
        e.Lock = 0;
        e.LowerBound = 0;
        e.UpperBound = 0;
        e.Value = 0;
        e.BestMove = 0;
        e.Depth = 0;
        e.DiscFlag = 0;
        e.Margin = ScoreInfinity;
    }
}

void THashTable::InitKeys()
{
    // The seed and the order of draws are fixed: the keys, and constants
    // derived from them in generated code, are the same in every run.
    SetRandomSeed(123456789u);
    for (int p = 0; p < 2; ++p) {
        SideKey[p] = RandomBelow(0xFFFFFFFFu);
        for (int s = 0; s < BoardCells; ++s) {
            uint32_t w = RandomBelow(0xFFFFFFFFu);
            uint32_t b = RandomBelow(0xFFFFFFFFu);
            Keys[p][1][s] = 0;
            Flip[p][s] = w ^ b;
            Keys[p][0][s] = w ^ SideKey[p];
            Keys[p][2][s] = b ^ SideKey[p];
        }
    }
}

} // namespace kelvaris
