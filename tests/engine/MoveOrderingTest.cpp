/*
 * Tests the static move-list helpers of TOthelloEngine and its move-ordering methods. The helpers
 * are a stable descending sort on SortKey, moving a square to the front, and clamped depth tables.
 * The final score is checked on built boards. Search, mobility and shallow-search ordering keys
 * are checked by playing each move, recomputing the expected key with Negamax or CountMoves, and
 * undoing it. A Snapshot taken before each ordering must match afterwards.
 */
#include <gtest/gtest.h>

#include <random>

#include "SearchSupport.h"

using namespace kelvaris;
using namespace kelvaris::test;

namespace {

// A list of records with the given squares and keys, linked in order.
struct KeyedList {
    // Rec[0] serves as the head: its Next points at the first real record, and records are filled
    // from Rec[1] onward. An empty list leaves Rec[0].Next null.
    TMoveList list;
    KeyedList(std::initializer_list<std::pair<int, int>> items)
    {
        TMoveRecord* last = &list.Rec[0];
        int i = 1;
        for (auto [square, key] : items) {
            TMoveRecord& r = list.Rec[i++];
            r.Square = square;
            r.SortKey = key;
            last->Next = &r;
            last = &r;
        }
        last->Next = nullptr;
    }
    std::vector<int> Squares() const
    {
        std::vector<int> v;
        for (TMoveRecord* r = list.First(); r; r = r->Next) v.push_back(r->Square);
        return v;
    }
};

} // namespace

TEST(MoveOrdering, SortByKeyIsStableAndDescending)
{
    KeyedList empty({});
    TOthelloEngine::SortByKey(empty.list);
    EXPECT_EQ(empty.list.First(), nullptr);
    KeyedList one({{34, 5}});
    TOthelloEngine::SortByKey(one.list);
    EXPECT_EQ(one.Squares(), (std::vector<int>{34}));
    // Keys 7, 7, 3, 3, 3, -2: equal keys keep their input order, giving 12, 15, then 11, 13, 16,
    // then 14.
    KeyedList many({{11, 3}, {12, 7}, {13, 3}, {14, -2}, {15, 7}, {16, 3}});
    TOthelloEngine::SortByKey(many.list);
    EXPECT_EQ(many.Squares(), (std::vector<int>{12, 15, 11, 13, 16, 14}));
}

TEST(MoveOrdering, MoveToFront)
{
    KeyedList l({{11, 0}, {12, 0}, {13, 0}});
    // A square not in the list gives nullptr and no change. A square already first is returned in
    // place. Any other is unlinked and put first, with the rest keeping their order.
    EXPECT_EQ(TOthelloEngine::MoveToFront(l.list, 99), nullptr);
    EXPECT_EQ(l.Squares(), (std::vector<int>{11, 12, 13}));
    EXPECT_EQ(TOthelloEngine::MoveToFront(l.list, 11), &l.list.Rec[1]);
    EXPECT_EQ(l.Squares(), (std::vector<int>{11, 12, 13}));
    EXPECT_EQ(TOthelloEngine::MoveToFront(l.list, 13)->Square, 13);
    EXPECT_EQ(l.Squares(), (std::vector<int>{13, 11, 12}));
}

TEST(MoveOrdering, DepthTablesAreClampedOutsideTheirRange)
{
    // Empties below 16 give 0 and the result never exceeds 6, even at 96.
    const std::pair<int, int> byEmpties[] = {{-3, 0}, {0, 0}, {9, 0},   {13, 0},  {15, 0},  {16, 1}, {22, 2},
                                             {23, 3}, {32, 4}, {36, 5}, {37, 6},  {50, 6},  {51, 6}, {96, 6}};
    for (auto [e, d] : byEmpties) EXPECT_EQ(TOthelloEngine::OrderDepthByEmpties(e), d) << e;
    // The depth table gives 0 below 7 and again from 31 on, rather than holding its top value.
    const std::pair<int, int> byDepth[] = {{-1, 0}, {6, 0},  {7, 1},  {13, 2}, {16, 3}, {21, 4},
                                           {25, 5}, {30, 6}, {31, 0}, {64, 0}, {65, 0}, {99, 0}};
    for (auto [depth, d] : byDepth) EXPECT_EQ(TOthelloEngine::OrderDepthByDepth(depth), d) << depth;
}

TEST(MoveOrdering, FinalScore)
{
    auto e = MakeEngine(8);
    struct Case {
        int black, white, expected;
    };
    // Empties go to the winner: 30 against 20 leaves 14 empty, so 30 - 20 + 14 = 24. The score is
    // from black's side whatever the side to move.
    for (const Case& c : {Case{40, 24, 16}, Case{30, 20, 24}, Case{20, 30, -24}, Case{25, 25, 0}}) {
        TBoard b;
        e->InitFrame(b);
        int k = 0;
        for (int s = 11; s <= 88; ++s) {
            if (!e->IsInnerSquare(s)) continue;
            b[s] = k < c.black ? Black : k < c.black + c.white ? White : Empty;
            ++k;
        }
        for (int side : {Black, White}) {
            e->SetPosition(b, side);
            EXPECT_EQ(e->FinalScore(), c.expected);
        }
    }
    auto oct = MakeEngine(88);
    oct->NewGamePosition();
    EXPECT_EQ(oct->FinalScore(), 0);
}

// The keys of the search ordering: below the threshold the value itself
// (in thousandths of a disc), from it on an offset ahead of every other
// move. At 15 empties after the move the value is the static evaluation,
// at 16 a one-ply search. Every ordering leaves the position as it was.
TEST(MoveOrdering, OrderBySearchKeys)
{
    std::mt19937 rng(17);
    for (int after : {15, 16}) {
        auto e = MakeEngine(10);
        RandomPosition(*e, after + 1, rng);
        const Snapshot before = Take(*e);
        auto keysFor = [&](int32_t threshold) {
            TMoveList list;
            e->GenerateMovesHashed(list);
            e->OrderBySearch(list, threshold);
            std::vector<std::pair<int, int>> keys;
            for (TMoveRecord* r = list.First(); r; r = r->Next) keys.push_back({r->Square, r->SortKey});
            return keys;
        };
        // No value reaches ScoreInfinity, so every key is the plain value; with -ScoreInfinity
        // every move gets the offset form.
        auto low = keysFor(ScoreInfinity); // nothing reaches it
        auto high = keysFor(-ScoreInfinity);
        EXPECT_TRUE(Take(*e) == before);
        TMoveList list;
        e->GenerateMovesHashed(list);
        for (TMoveRecord* r = list.First(); r; r = r->Next) {
            e->MakeMove(*r);
            e->SwitchPlayer();
            // After SwitchPlayer the search is from the opponent's view, hence the negation; 15
            // empties after the move means depth 0, 16 means depth 1.
            const int32_t v = -Negamax(*e, after == 15 ? 0 : 1);
            const int replies = e->CountMoves();
            e->SwitchPlayer();
            e->UndoMove(*r);
            // Each reply costs 1000 / empties² of a disc. At 16 empties that is about 3.906; with
            // v = 2,000,000 and 5 replies the key is round(1000 × (2 - 19.53)) = -17531, plus
            // 1999900000.
            const double w = 1000.0 / (after * after);
            for (auto [sq, key] : low) {
                if (sq == r->Square) {
                    EXPECT_EQ(key, v / 1000);
                }
            }
            for (auto [sq, key] : high) {
                if (sq == r->Square) {
                    EXPECT_EQ(key, static_cast<int>(std::nearbyint(1000 * (v / 1e6 - replies * w))) + 1999900000);
                }
            }
        }
        // Only the low keys are checked for order, since they come straight from the values.
        for (size_t i = 1; i < low.size(); ++i) EXPECT_GE(low[i - 1].second, low[i].second);
    }
}

// Mobility ordering ranks by fewest replies and keeps the quadrant counts;
// the shallow-search ordering by the value of a short search.
TEST(MoveOrdering, MobilityAndShallowSearch)
{
    std::mt19937 rng(19);
    auto e = MakeEngine(88);
    RandomPosition(*e, 40, rng);
    // Counted before the snapshot so that the region counts are part of what ordering must leave
    // unchanged.
    e->CountRegionEmpties();
    const Snapshot before = Take(*e);
    TMoveList list;
    e->GenerateMovesHashed(list);
    e->OrderByMobility(list);
    EXPECT_TRUE(Take(*e) == before);
    int previous = 1 << 30;
    for (TMoveRecord* r = list.First(); r; r = r->Next) {
        e->MakeMove(*r);
        e->SwitchPlayer();
        // Fewer replies rank higher; 3 replies give a key of -48.
        EXPECT_EQ(r->SortKey, -16 * e->CountMoves());
        e->SwitchPlayer();
        e->UndoMove(*r);
        EXPECT_LE(r->SortKey, previous);
        previous = r->SortKey;
    }
    e->GenerateMovesHashed(list);
    e->OrderByShallowSearch(list, 12); // remaining depth 12: a 2-ply search
    EXPECT_TRUE(Take(*e) == before);
    for (TMoveRecord* r = list.First(); r; r = r->Next) {
        e->MakeMove(*r);
        e->SwitchPlayer();
        // Negated because the two-ply search after SwitchPlayer scores the opponent's side.
        EXPECT_EQ(r->SortKey, -Negamax(*e, 2));
        e->SwitchPlayer();
        e->UndoMove(*r);
    }
}
