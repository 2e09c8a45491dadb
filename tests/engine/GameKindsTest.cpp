/*
 * Checks the table of game kinds against fixed expectations: each key must resolve to a kind whose
 * board type, edge length and playable square count match, whose evaluation name leads back to
 * that same table entry, and whose engine, built from a converted evaluation shell, has the
 * expected dynamic class and start position. Further tests pin the octagon's outside squares and
 * check that unknown keys and board types are rejected.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <typeinfo>

#include "GameKinds.h"
#include "MorvikEngine.h"
#include "Othello10x10PatternEngine.h"
#include "OthelloOctPatternEngine.h"
#include "Patterns.h"
#include "TalsenEngine.h"

using namespace kelvaris;

namespace {

// One expected row per key. The octagon shares the 10x10 edge but has 88 playable squares, so 12
// of its 100 squares must be Outside.
struct KindCase {
    const char* Key;
    const std::type_info& EngineClass;
    int BoardType, Size, Squares;
};

const KindCase Cases[] = {
    {"TALSEN", typeid(TTalsenEngine), BoardType8x8, 8, 64},
    {"MORVIK", typeid(TMorvikEngine), BoardType8x8, 8, 64},
    {"BRENK_10x10", typeid(TOthello10x10PatternEngine), BoardType10x10, 10, 100},
    {"BRENK_OCTAGON", typeid(TOthelloOctPatternEngine), BoardTypeOctagon, 10, 88},
};

} // namespace

TEST(GameKinds, EachKeyBuildsItsEngineOnItsBoard)
{
    for (const KindCase& c : Cases) {
        SCOPED_TRACE(c.Key);
        const TGameKind& kind = GameKind(c.Key);
        EXPECT_EQ(kind.BoardType, c.BoardType);
        EXPECT_EQ(BoardSizeOf(kind.BoardType), c.Size);
        EXPECT_EQ(SquareCountOf(kind.BoardType), c.Squares);
        // Compared by address, so the lookup by evaluation name must hand back the very entry
        // GameKind found, not an equal copy.
        EXPECT_EQ(FindGameKindByEvaluation(kind.EvaluationName), &kind);

        auto evaluation = CreateEvaluationShell(kind);
        evaluation->ConvertAll();
        auto engine = CreateEngine(kind, "test", 10, evaluation);
        // Binding to a base reference lets typeid report the most derived class of a polymorphic
        // engine rather than the static type.
        const TOthelloEngine& e = *engine;
        EXPECT_EQ(typeid(e), c.EngineClass);
        EXPECT_EQ(engine->BoardSize, c.Size);
        EXPECT_EQ(engine->SquareCount(), c.Squares);
        EXPECT_EQ(engine->BoardType(), c.BoardType);

        // The engine's start position is the kind's, cut corners included.
        engine->NewGamePosition();
        const TBoard start = StartBoard(kind.BoardType);
        EXPECT_EQ(engine->Board, start);
        int empty = 0, discs = 0;
        // Outside squares count as neither, so empty plus discs equal to Squares shows the start
        // board marks exactly the cut squares as outside.
        for (int v : start) empty += v == Empty, discs += v == Black || v == White;
        EXPECT_EQ(empty + discs, c.Squares);
        EXPECT_EQ(discs, 4);
    }
    // Guards against a kind being added to the table without a row here.
    EXPECT_EQ(GameKinds().size(), std::size(Cases));
}

TEST(GameKinds, OctagonCornersAreOutside)
{
    const TBoard b = EmptyBoard(BoardTypeOctagon);
    for (int s : OctagonCutSquares) EXPECT_EQ(b[s], Outside) << s;
    TBoard ten = EmptyBoard(BoardType10x10);
    CutOctagonCorners(ten, BoardType10x10); // other kinds keep their squares
    EXPECT_EQ(ten[13], Empty);
    CutOctagonCorners(ten, BoardTypeOctagon);
    EXPECT_EQ(ten, b);
}

TEST(GameKinds, UnknownKeysAndBoardsThrow)
{
    // FindGameKind reports a miss as nullptr, while GameKind throws.
    EXPECT_EQ(FindGameKind("morvik"), nullptr); // keys are exact
    EXPECT_THROW(GameKind("BRENK_12x12"), std::runtime_error);
    EXPECT_THROW(BoardSizeOf(9), std::invalid_argument);
    EXPECT_EQ(FindGameKindByEvaluation("Nobody"), nullptr);
}
