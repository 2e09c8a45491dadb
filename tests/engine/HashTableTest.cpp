/*
 * Tests the Zobrist-style keys and the transposition table. The keys must match fixed values, must
 * be identical in every table whatever the random seed, and must stay equal to a from-scratch
 * recomputation after any sequence of moves and passes. The table tests cover how an index maps to
 * a slot, which bound flags a stored value gets against its window, and when a new entry may
 * overwrite the one already in its slot.
 */
#include <gtest/gtest.h>

#include <random>

#include "HashTable.h"
#include "PlainEngine.h"
#include "Random.h"
#include "TestPositions.h"

using namespace kelvaris;
using namespace kelvaris::test;

TEST(HashKeys, PublishedConstants)
{
    THashTable t(10);
    // Fixed values pin the key generator, so any change to how keys are drawn shows up here.
    EXPECT_EQ(t.Flip[0][12], 0xDE4EF39Du);
    uint32_t x0 = 0, x1 = 0;
    for (int s = 12; s <= 17; ++s) {
        x0 ^= t.Flip[0][s];
        x1 ^= t.Flip[1][s];
    }
    EXPECT_EQ(x0, 0x22D41FA8u);
    EXPECT_EQ(x1, 0x5A73259Cu);
    for (int p = 0; p < 2; ++p)
        for (int s = 0; s < BoardCells; ++s) {
            // Empty squares contribute nothing, and the XOR of a square's two colour keys is its
            // Flip value, so turning one disc over updates a key with a single XOR.
            EXPECT_EQ(t.Key(p, Empty, s), 0u);
            EXPECT_EQ(t.Key(p, White, s) ^ t.Key(p, Black, s), t.Flip[p][s]);
        }
}

TEST(HashKeys, EveryTableDrawsTheSameKeys)
{
    THashTable a(8);
    // The seed changes between the two constructions, yet the keys must match, so tables cannot
    // draw them from the generator SetRandomSeed controls.
    SetRandomSeed(42);
    THashTable b(9);
    EXPECT_EQ(0, std::memcmp(a.Keys, b.Keys, sizeof a.Keys));
    EXPECT_EQ(0, std::memcmp(a.SideKey, b.SideKey, sizeof a.SideKey));
}

// The key depends only on board and side to move: after any sequence of
// moves and passes the incremental key equals the one computed from scratch.
TEST(HashKeys, IncrementalEqualsFromScratchAfterRandomGames)
{
    std::mt19937 rng(3);
    int passes = 0;
    for (int kind : {8, 10, 88}) {
        TPlainEngine e(kind);
        for (int game = 0; game < 30; ++game) {
            e.NewGamePosition();
            for (;;) {
                // Read before the move is played; afterwards the position has changed and the
                // count would belong to the next player.
                const bool mustPass = e.CountMoves() == 0;
                if (!PlayRandom(e, rng)) break;
                passes += mustPass;
                const uint32_t index = e.HashIndex, lock = e.HashLock;
                // ComputeHash overwrites HashIndex and HashLock from scratch, so they are compared
                // against the incrementally kept values saved just before.
                e.ComputeHash();
                ASSERT_EQ(e.HashIndex, index);
                ASSERT_EQ(e.HashLock, lock);
            }
        }
    }
    // Without at least one pass the side-key update along that path would go untested.
    EXPECT_GT(passes, 0) << "the games should exercise passes";
}

TEST(HashKeys, DoublePassRestoresKeys)
{
    TPlainEngine e(8);
    e.NewGamePosition();
    const uint32_t i = e.HashIndex, l = e.HashLock;
    e.ToggleSideKeys();
    EXPECT_NE(e.HashIndex, i);
    e.ToggleSideKeys();
    EXPECT_EQ(e.HashIndex, i);
    EXPECT_EQ(e.HashLock, l);
}

TEST(HashKeys, SameBoardOtherSideDiffersBySideKey)
{
    TPlainEngine e(8);
    e.NewGamePosition();
    const uint32_t i = e.HashIndex, l = e.HashLock;
    e.SetPosition(e.Board, White);
    // SideKey[0] belongs to the index and SideKey[1] to the lock; only the side changed, so each
    // differs by exactly that key.
    EXPECT_EQ(e.HashIndex, i ^ e.HashTable->SideKey[0]);
    EXPECT_EQ(e.HashLock, l ^ e.HashTable->SideKey[1]);
}

TEST(HashTable, SizeAndSlots)
{
    // 19 bits give Size 2^19 - 1 = 524287, with Size + 1 entries.
    THashTable t(19);
    EXPECT_EQ(t.Size, 524287u);
    // Index 524287 modulo 524287 is 0, so the entry lands in slot 0 and the last slot stays
    // untouched.
    t.Store(524287u, 77, 5, -10, 10, 3, 44, ScoreInfinity, 0);
    EXPECT_EQ(+t.Entries[0].Lock, 77u);
    EXPECT_EQ(+t.Entries[524287].Lock, 0u);
    ASSERT_NE(t.Probe(524287u, 77), nullptr);
    EXPECT_EQ(t.Probe(524287u, 78), nullptr);
    // A slot never stored into still holds ScoreInfinity as its margin.
    EXPECT_EQ(+t.Entries[5].Margin, ScoreInfinity);
}

TEST(HashTable, BoundFlags)
{
    struct Case {
        int32_t alpha, beta, value;
        uint8_t lower, upper;
    };
    // Value at or below alpha sets only the upper bound, at or above beta only the lower, and
    // strictly inside both. Values beyond the window, such as 20 or -20, are kept as they are.
    const Case cases[] = {{-10, 10, -10, 0, 1}, {-10, 10, 10, 1, 0}, {-10, 10, 0, 1, 1}, {-10, 10, 20, 1, 0},
                          {-10, 10, -20, 0, 1}};
    THashTable t(8);
    for (const Case& c : cases) {
        t.Store(1, 9, 1, c.alpha, c.beta, c.value, 11, ScoreInfinity, 1);
        THashEntry* e = t.Probe(1, 9);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(+e->LowerBound, c.lower) << c.value;
        EXPECT_EQ(+e->UpperBound, c.upper) << c.value;
        EXPECT_EQ(+e->Value, c.value);
    }
}

TEST(HashTable, ReplacementRule)
{
    THashTable t(8);
    // endgame entry at depth 10, margin 100
    t.Store(3, 1, 10, 0, 1, 5, 11, 100, 1);
    // Last argument 1 marks an endgame entry; depth is the third argument.
    t.Store(3, 2, 60, 0, 1, 5, 11, ScoreInfinity, 0); // midgame never replaces endgame
    EXPECT_EQ(+t.Entries[3].Lock, 1u);
    t.Store(3, 3, 4, 0, 1, 5, 11, 50, 1); // more than the slack shallower, smaller margin: kept
    EXPECT_EQ(+t.Entries[3].Lock, 1u);
    t.Store(3, 4, 4, 0, 1, 5, 11, 200, 1); // shallower but larger margin: replaced
    EXPECT_EQ(+t.Entries[3].Lock, 4u);
    t.Store(3, 5, 4, 0, 1, 5, 11, 200, 1); // same depth: replaced
    EXPECT_EQ(+t.Entries[3].Lock, 5u);
    t.Store(3, 6, 20, 0, 1, 5, 11, ScoreInfinity, 1);
    t.Store(3, 7, 20 - THashTable::EndgameDepthSlack - 1, 0, 1, 5, 11, ScoreInfinity, 1); // beyond the slack: kept
    EXPECT_EQ(+t.Entries[3].Lock, 6u);
    t.Store(3, 8, 20 - THashTable::EndgameDepthSlack, 0, 1, 5, 11, ScoreInfinity, 1); // within it: replaced
    EXPECT_EQ(+t.Entries[3].Lock, 8u);

    t.Store(7, 1, 6, 0, 1, 5, 11, ScoreInfinity, 0);
    t.Store(7, 2, 5, 0, 1, 5, 11, ScoreInfinity, 0); // shallower midgame: kept
    EXPECT_EQ(+t.Entries[7].Lock, 1u);
    t.Store(7, 3, 6, 0, 1, 5, 11, ScoreInfinity, 0);
    EXPECT_EQ(+t.Entries[7].Lock, 3u);
    // A depth-0 endgame store leaves the depth-6 midgame entry in place.
    t.Store(7, 4, 0, 0, 1, 5, 11, ScoreInfinity, 1); // endgame replaces a midgame entry of depth >= 0 only by rule 1
    EXPECT_EQ(+t.Entries[7].Lock, 3u);
}

// The slot is the index modulo Size for every 32-bit index and table size.
TEST(HashTable, SlotIsIndexModSize)
{
    std::mt19937 rng(17);
    // Fractional bit counts are accepted, so Size need not be one less than a power of two, and
    // the modulo must hold for any size.
    for (double bits : {1.0, 2.0, 10.0, 19.0, 20.5}) {
        THashTable t(bits);
        // Edge indexes around multiples of Size and at the top of the 32-bit range, plus random
        // ones.
        std::vector<uint32_t> indexes = {0u, 1u, t.Size - 1, t.Size, t.Size + 1, 2 * t.Size, 0xFFFFFFFFu, 0xFFFFFFFEu};
        for (int i = 0; i < 100000; ++i) indexes.push_back(static_cast<uint32_t>(rng()));
        for (uint32_t x : indexes) ASSERT_EQ(t.Slot(x), x % t.Size) << "index " << x << " size " << t.Size;
    }
}
