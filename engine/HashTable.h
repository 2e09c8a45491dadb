// Transposition table and the Zobrist keys of positions.
#pragma once

#include <cstdint>
#include <memory>

#include "BoardTypes.h"

namespace kelvaris {

#pragma pack(push, 1)
struct THashEntry {
    uint32_t Lock;
    uint8_t LowerBound; // value > alpha of its window: a lower bound
    uint8_t UpperBound; // value < beta of its window: an upper bound
    int32_t Value;
    uint8_t BestMove;   // square, PassMove or 0
    uint8_t Depth;      // remaining depth, or empties of an endgame entry
    uint8_t DiscFlag;   // 1 = endgame entry (value in discs)
    int32_t Margin;     // selectivity the value rests on; ScoreInfinity = exact
};
#pragma pack(pop)
static_assert(sizeof(THashEntry) == 17, "hash entries are packed to 17 bytes");

class THashTable {
public:
    // An endgame store also replaces an entry up to this much deeper. A long
    // solve otherwise fills the table with stale deep entries that nothing
    // may replace, and the many shallow nodes near the solver find no room.
    static constexpr int EndgameDepthSlack = 5;

    explicit THashTable(double hashBits);
    THashTable(const THashTable&) = delete;
    THashTable& operator=(const THashTable&) = delete;

    void Clear();
    void InitKeys();

    // hashIndex mod Size without a division (the searches probe at every
    // node): exact for every 32-bit index, by a precomputed reciprocal.
    uint32_t Slot(uint32_t hashIndex) const
    {
        return static_cast<uint32_t>((static_cast<unsigned __int128>(SlotFactor * hashIndex) * Size) >> 64);
    }

    // Asks for the slot's cache lines ahead of a probe. A 17-byte entry
    // spans two lines when it starts in the last 16 bytes of one.
    void Prefetch(uint32_t hashIndex) const
    {
        const char* p = reinterpret_cast<const char*>(&Entries[Slot(hashIndex)]);
        __builtin_prefetch(p);
        __builtin_prefetch(p + sizeof(THashEntry) - 1);
    }

    THashEntry* Probe(uint32_t hashIndex, uint32_t lock)
    {
        THashEntry* e = &Entries[Slot(hashIndex)];
        return e->Lock == lock ? e : nullptr;
    }

    void Store(uint32_t hashIndex, uint32_t lock, uint8_t depth, int32_t alpha, int32_t beta, int32_t value,
               uint8_t move, int32_t margin, uint8_t discFlag)
    {
        THashEntry& e = Entries[Slot(hashIndex)];
        if (discFlag == 1) {
            if (!(e.Depth <= depth + EndgameDepthSlack || margin > e.Margin)) return;
        } else if (!(e.DiscFlag == 0 && e.Depth <= depth)) {
            return;
        }
        e.Lock = lock;
        e.Depth = depth;
        e.Value = value;
        e.BestMove = move;
        e.Margin = margin;
        e.DiscFlag = discFlag;
        e.UpperBound = value < beta ? 1 : 0;
        e.LowerBound = value > alpha ? 1 : 0;
    }

    // Key of cell value c (-1, 0, 1) on a square.
    uint32_t Key(int part, int cell, int square) const { return Keys[part][cell + 1][square]; }

    uint32_t Size = 0;  // slots addressed: 2^bits - 1
    uint64_t SlotFactor = 0; // 2^64 / Size rounded up (0 when Size is 1)
    uint32_t SideKey[2] = {0, 0};
    uint32_t Keys[2][3][BoardCells] = {};  // [part][cell value + 1][square]
    uint32_t Flip[2][BoardCells] = {};
    struct TEntriesDeleter {
        void operator()(THashEntry* p) const;
    };
    std::unique_ptr<THashEntry[], TEntriesDeleter> Entries; // Size + 1; the last is never addressed
};

} // namespace kelvaris
