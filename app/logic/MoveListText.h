// The move list of the main window: a black move and the white move after it
// share a row; the row advances after every white entry.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace kelvaris {

struct TGameMove;

struct TMoveListCells {
    std::vector<std::array<std::string, 2>> Rows; // column 0 black, column 1 white
    int SelectedRow = -1, SelectedColumn = -1;    // the last entry
};

// "     07. e6" for entry 7 on e6, "     05. pass" for a pass; the number is
// the entry's index in the game's move list.
std::string MoveEntryText(int index, int square, const std::function<std::string(int)>& moveToText);

// The entry as shown with room pixels for its text, width(text) being the
// text's width: whole when it fits, else with as few of its leading blanks
// dropped as make it fit (from entry 100 on a column may be too narrow for
// all five). Only blanks are ever dropped.
std::string FittedEntryText(const std::string& text, int room, const std::function<int(const std::string&)>& width);

// Entries 1..count of the game's move list; moves(i) gives entry i.
TMoveListCells MoveListCells(int count, const std::function<const TGameMove&(int)>& moves,
                             const std::function<std::string(int)>& moveToText);

} // namespace kelvaris
