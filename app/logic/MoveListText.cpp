/*
 * Builds the main window's move-list texts. MoveListCells walks entries 1..count, puts each in its
 * side's column and formats it with MoveEntryText. FittedEntryText trims an entry's leading blanks
 * when its column is too narrow.
 */
#include "MoveListText.h"

#include <cstdio>

#include "BoardTypes.h"
#include "GameInfo.h"

namespace kelvaris {

std::string MoveEntryText(int index, int square, const std::function<std::string(int)>& moveToText)
{
    char number[16];
    std::snprintf(number, sizeof number, "%02d", index);
    return std::string("     ") + number + ". " + (square == PassMove ? std::string("pass") : moveToText(square));
}

std::string FittedEntryText(const std::string& text, int room, const std::function<int(const std::string&)>& width)
{
    std::string shown = text;
    while (!shown.empty() && shown.front() == ' ' && width(shown) > room) shown.erase(0, 1);
    return shown;
}

TMoveListCells MoveListCells(int count, const std::function<const TGameMove&(int)>& moves,
                             const std::function<std::string(int)>& moveToText)
{
    TMoveListCells cells;
    std::size_t row = 0;
    for (int i = 1; i <= count; ++i) {
        const TGameMove& m = moves(i);
        // Rows grow only when an entry reaches a new row, so a white first entry fills column 1 of
        // row 0, leaves its black cell empty and advances.
        if (cells.Rows.size() < row + 1) cells.Rows.resize(row + 1);
        const int column = m.Side == Black ? 0 : 1;
        cells.Rows[row][column] = MoveEntryText(i, m.Square, moveToText);
        cells.SelectedRow = static_cast<int>(row);
        cells.SelectedColumn = column;
        if (column == 1) ++row;
    }
    return cells;
}

} // namespace kelvaris
