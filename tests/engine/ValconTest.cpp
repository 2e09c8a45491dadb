/*
 * Checks the PowersOf3 table and the SelectiveRankLimit constant, and that a copy of
 * TFixedSearchInfo keeps its own depth, solve settings and SelSolve probability vectors when the
 * source changes afterwards.
 */
#include <gtest/gtest.h>

#include "Valcon.h"

using namespace kelvaris;

TEST(Valcon, Constants)
{
    EXPECT_EQ(PowersOf3[0], 1);
    EXPECT_EQ(PowersOf3[16], 43046721);
    for (int i = 1; i <= 16; ++i) EXPECT_EQ(PowersOf3[i], 3 * PowersOf3[i - 1]);
    EXPECT_EQ(SelectiveRankLimit, 4);
}

TEST(Valcon, SettingsCopyIsIndependent)
{
    TFixedSearchInfo a;
    a.Depth = 8;
    a.SolveEmpties = 16;
    a.SelSolve[0].Probabilities = {1.0, 2.0};
    TFixedSearchInfo b = a;
    a.SelSolve[0].Probabilities.push_back(3.0);
    a.Depth = 1;
    EXPECT_EQ(b.Depth, 8);
    EXPECT_EQ(b.SolveEmpties, 16);
    EXPECT_EQ(b.SelSolveCount, 0);
    EXPECT_EQ(b.SelSolve[0].Probabilities.size(), 2u);
}
