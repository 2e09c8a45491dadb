// A game on a plain engine of each board kind and the shipped skins, for
// the board view and the position editor tests.
#pragma once

#include <QImage>
#include <QPoint>

#include <memory>
#include <string>
#include <vector>

#include "BoardForm_U.h"
#include "BoardGeometry.h"
#include "GameInfo.h"
#include "MainData_U.h"
#include "PlainEngine.h"
#include "TestData.h"

namespace kelvaris::test {

struct TPlainGame {
    explicit TPlainGame(int boardType) : Engine(std::make_unique<TPlainEngine>(boardType, 10))
    {
        Game.SetEngine(Engine.get());
        Game.NewGame();
    }
    std::unique_ptr<TPlainEngine> Engine;
    TGameInfo Game;
};

inline std::vector<int> SkinIds(TMainData& md)
{
    std::vector<int> ids;
    for (int row = 0; row < md.qrySkins.RowCount(); ++row) ids.push_back(md.qrySkins.Value(row, "ID").toInt());
    return ids;
}

// The centre of cell (col, row) in the view's own picture and in view pixels.
inline QPoint BitmapCentre(const TBoardForm& view, int col, int row)
{
    const TBoardGeometry g(view.Background.width(), view.Background.height(), view.BoardSize);
    return {g.CentreX(col), g.CentreY(row)};
}

inline QPoint ViewCentre(const TBoardForm& view, int col, int row)
{
    const TBoardGeometry g(view.ViewSize().width(), view.ViewSize().height(), view.BoardSize);
    return {g.CentreX(col), g.CentreY(row)};
}

inline std::string Cell(int col, int row) { return std::string(1, char('a' + col - 1)) + std::to_string(row); }

} // namespace kelvaris::test
