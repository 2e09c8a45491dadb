#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SearchSupport.h"

using namespace kelvaris;
using namespace kelvaris::test;

TEST(SearchReports, ScoreTexts)
{
    struct Case {
        double score, percent;
        const char* text;
    };
    const Case cases[] = {
        {3.8204, -1, "3.820"},      {-0.75, -1, "-0.750"},       {0.0005, -1, "0.001"},
        {-0.0001, -1, "0.000"},     {4, 0, "4  [100%]"},        {4, 100, "4  [100%]"},
        {4.5, 50, "5  [50%]"},      {-4.5, 50, "-5  [50%]"},    {4.7, 70, "5  [70%]"},
        {-2.35, 35, "-2  [35%]"},   {12.97, 97, "13  [97%]"},   {0.05, 5, "0  [05%]"},
    };
    for (const Case& c : cases) EXPECT_EQ(TOthelloEngine::ScoreText(c.score, c.percent), c.text) << c.score;
}

TEST(SearchReports, EventsCarryTheirTexts)
{
    auto e = MakeEngine(8);
    e->NewGamePosition();
    // Unassigned events are simply not called.
    e->ReportScore(1, -1);
    e->ReportNodes();
    e->ReportDepth(3);
    e->ReportMoveProgress(1, 2, 34);
    e->ReportBestLine(3);

    std::string score, nodes, depth, progress, line;
    e->OnScore = [&](TOthelloEngine& s, const std::string& t) {
        EXPECT_EQ(&s, e.get());
        score = t;
    };
    e->OnNodes = [&](TOthelloEngine&, const std::string& t) { nodes = t; };
    e->OnDepth = [&](TOthelloEngine&, const std::string& t) { depth = t; };
    e->OnMoveProgress = [&](TOthelloEngine&, const std::string& t) { progress = t; };
    e->OnBestLine = [&](TOthelloEngine&, const std::string& t) { line = t; };
    e->ReportScore(-2.35, 35);
    e->NodeCount = 12345678901LL;
    e->ReportNodes();
    e->ReportDepth(17);
    e->ReportMoveProgress(10, 12, 34);
    EXPECT_EQ(score, "-2  [35%]");
    EXPECT_EQ(nodes, "12345678901");
    EXPECT_EQ(depth, "17");
    EXPECT_EQ(progress, "[10/12] d3");
    e->ReportBestLine(3);
    EXPECT_EQ(line, " ");
}

// A score beyond the board's squares (an evaluation far off, averaged with
// another iteration) is shown as the whole board; the texts within it as they are.
TEST(SearchReports, ScoreShownWithinTheBoardsSquares)
{
    struct Case {
        int kind;
        double score, percent;
        const char* text;
    };
    const Case cases[] = {
        {BoardType8x8, 85.498, -1, "64.000"},      {BoardType8x8, -80.837, -1, "-64.000"},
        {BoardType8x8, 63.999, -1, "63.999"},      {BoardType8x8, 64.7, 70, "64  [70%]"},
        {BoardType10x10, 85.498, -1, "85.498"},    {BoardType10x10, -100.35, 35, "-100  [35%]"},
        {BoardTypeOctagon, 90.0, -1, "88.000"},    {BoardTypeOctagon, -87.5, 0, "-88  [100%]"},
    };
    for (const Case& c : cases) {
        auto e = MakeEngine(c.kind);
        std::string shown;
        e->OnScore = [&](TOthelloEngine&, const std::string& t) { shown = t; };
        e->ReportScore(c.score, c.percent);
        EXPECT_EQ(shown, c.text) << "board " << c.kind << ", " << c.score;
    }
}

// The best line follows the table's moves: a move and a blank each, "pa "
// for a pass, one more blank where the table ends, "ERROR" at a move that
// is not legal; the position is unchanged afterwards.
TEST(SearchReports, BestLineFromTheTable)
{
    auto e = MakeEngine(8);
    e->NewGamePosition();
    const Snapshot start = Take(*e);
    THashTable& t = *e->HashTable;
    EXPECT_EQ(e->BestLine(0), "");
    EXPECT_EQ(e->BestLine(3), " ");

    // f5 (56) from the start, then a pass entry for white.
    t.Store(e->HashIndex, e->HashLock, 3, -1, 1, 0, 56, ScoreInfinity, 0);
    EXPECT_EQ(e->BestLine(1), "f5 ");
    TMoveList list;
    e->GenerateMovesHashed(list);
    TMoveRecord* f5 = list.First();
    while (f5->Square != 56) f5 = f5->Next;
    e->MakeMove(*f5);
    e->SwitchPlayer();
    t.Store(e->HashIndex, e->HashLock, 2, -1, 1, 0, PassMove, ScoreInfinity, 0);
    e->SwitchPlayer();
    e->UndoMove(*f5);
    EXPECT_EQ(e->BestLine(3), "f5 pa  ");
    EXPECT_EQ(e->BestLine(2), "f5 pa ");

    // A move that is not legal after f5: a1.
    e->MakeMove(*f5);
    e->SwitchPlayer();
    t.Store(e->HashIndex, e->HashLock, 2, -1, 1, 0, 11, ScoreInfinity, 0);
    e->SwitchPlayer();
    e->UndoMove(*f5);
    EXPECT_EQ(e->BestLine(3), "f5 ERROR");
    EXPECT_TRUE(Take(*e) == start);

    // ShowWholeLine off: the first move only.
    std::string line;
    e->OnBestLine = [&](TOthelloEngine&, const std::string& s) { line = s; };
    e->ShowWholeLine = false;
    e->ReportBestLine(5);
    EXPECT_EQ(line, "f5 ");
}

// A fixed search reports depth, progress, score and nodes as it goes, and
// ends with the best line to its depth.
TEST(SearchReports, FixedSearchReports)
{
    auto e = MakeEngine(8);
    e->NewGamePosition();
    std::vector<std::string> progress, scores, lines;
    e->OnMoveProgress = [&](TOthelloEngine&, const std::string& t) { progress.push_back(t); };
    e->OnScore = [&](TOthelloEngine&, const std::string& t) { scores.push_back(t); };
    e->OnBestLine = [&](TOthelloEngine&, const std::string& t) { lines.push_back(t); };
    TFixedSearchInfo info;
    info.Depth = 2;
    int move;
    e->ThinkFixed(info, move);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), "[1/4] d3");
    ASSERT_FALSE(scores.empty());
    EXPECT_NE(scores.back().find('.'), std::string::npos);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().substr(0, 3), e->MoveToText(move) + " ");
}

// Every kind of root search reports a best line that starts with its best
// move, also when the table cannot hold the root: here another position's
// deep exact entry holds the root's slot and refuses every store, as a long
// search that solves endgames below the root leaves the table. The line then
// used to stay blank for the whole search.
TEST(SearchReports, EveryRootSearchFillsTheLineWhenTheTableRefusesTheRoot)
{
    struct Case {
        const char* Name;
        int Empties;
        bool Timed;
        int Depth, SolveEmpties; // fixed settings
        bool Forced;             // stopped during the search, as the force button does
    };
    const Case cases[] = {
        {"fixed midgame", 40, false, 4, 0, false},
        {"fixed exact", 12, false, 2, 12, false},
        {"timed midgame", 60, true, 0, 0, false},
        {"timed selective and exact", 12, true, 0, 0, false},
        {"timed endgame, forced", 14, true, 0, 0, true},
    };
    std::mt19937 rng(77);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto e = MakeEngine(8);
        if (c.Empties == 60) e->NewGamePosition();
        else RandomPosition(*e, c.Empties, rng);
        ASSERT_FALSE(Moves(*e).empty());
        THashEntry& slot = e->HashTable->Entries[e->HashTable->Slot(e->HashIndex)];
        slot.Lock = e->HashLock ^ 0x5a5a5a5au;
        slot.DiscFlag = 1;
        slot.Depth = 255;
        slot.Margin = ScoreInfinity;
        slot.BestMove = 0;

        std::vector<std::string> lines;
        e->OnBestLine = [&](TOthelloEngine&, const std::string& t) { lines.push_back(t); };
        int progress = 0;
        e->OnMoveProgress = [&](TOthelloEngine& s, const std::string&) {
            if (c.Forced && ++progress == 20) s.StopSearch();
        };
        int move = 0;
        if (c.Timed) {
            e->TickSource = [&e] { return e->NodeCount / 1000; };
            e->SetTimeLeft(c.Empties == 60 ? 2000 : 60000);
            int64_t elapsed;
            int depth;
            e->ThinkTimed(move, elapsed, depth);
        } else {
            TFixedSearchInfo info;
            info.Depth = c.Depth;
            info.SolveEmpties = c.SolveEmpties;
            e->ThinkFixed(info, move);
        }
        ASSERT_NE(move, 0);
        ASSERT_GE(lines.size(), 2u);
        const auto blank = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find_first_not_of(' ') == std::string::npos;
        });
        EXPECT_EQ(blank, 0) << "blank lines among " << lines.size() << " reports";
        const std::string played = e->MoveToText(move) + " ";
        EXPECT_EQ(lines.back().substr(0, played.size()), played) << lines.back();
        const uint32_t held = slot.Lock; // a copy: the packed entry's field is not aligned
        EXPECT_NE(held, e->HashLock) << "the root found room after all: the fixture shows nothing";
    }
}
