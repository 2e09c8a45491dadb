// Every caption id the program's windows look up, with the English design
// text each component carries before it is localised (nullptr where the
// component has none of its own). The language table must hold every one of
// them in all three languages; the search-level and book-randomness rows add
// their own CAPTION_ID values.
#pragma once

#include <array>

namespace kelvaris {

// A component whose "tag" property exceeds this shows caption tag - CaptionTagBase.
constexpr int CaptionTagBase = 10000;

// The program's caption, the same in every language: the title of the main
// window, the splash and the message window.
inline constexpr const char* ProgramCaption = "Kelvaris v. 2.0";

enum TLanguage : int { LanguageEnglish = 1, LanguageGerman = 2, LanguageGreek = 3 };

struct TCaptionDesign {
    int Id;
    const char* DesignText;
};

inline constexpr std::array<TCaptionDesign, 73> ProgramCaptions{{
    // main window: menus and commands
    {1, "&New game"},
    {2, "&Game"},
    {3, "&Settings"},
    {4, "&Player mode"},
    {5, "Search options"},
    {6, "&Book"},
    {7, "&Hash table"},
    {8, "Use book"},
    {11, "Display animation"},
    {28, "Kelvaris plays &black"},
    {29, "Kelvaris plays &white"},
    {30, "Kelvaris &observes"},
    {31, "&Self play"},
    {40, "Fixed depth"},
    {41, "Time dependent"},
    {42, "Engines"},
    {43, "Skins"},
    {44, "Take back move"},
    {45, "Analyse mode"},
    {47, "&Actions"},
    {48, "Change player to move"},
    {55, "Setup board"},
    {66, "Book randomness"},
    {67, "Add Games in Book..."},
    {76, "Language"},
    {77, "English"},
    {78, "German"},
    {79, "Greek"},
    {80, "Quit"},
    {81, "&Help"},
    {82, "About Kelvaris..."},
    {91, "Octagon"},
    // window frames: the system menu
    {92, "&Restore"},
    {93, "Mi&nimize"},
    {94, "Ma&ximize"},
    {95, "Roll &up"},
    {96, "Roll &down"},
    {97, "&Close"},
    // main window: panels, labels, force button and status panels
    {32, "Game informations"},
    {33, "Time"},
    {34, "Moves"},
    {35, "Black:"},
    {36, "White:"},
    {37, "Force computer to move"},
    {38, " Score :"},
    {39, " Bestline :"},
    {46, " Depth :"},
    {54, " Nodes :"},
    {88, " Move :"},
    {89, " n/sec :"},
    // game results: white wins by, black wins by, draw
    {73, nullptr},
    {74, nullptr},
    {75, nullptr},
    // book-learning and improve-book dialogs
    {61, "Cancel"},
    {64, "Improve Book"},
    {65, "# of games"},
    {68, "Start"},
    {69, "Book learning"},
    {70, nullptr},
    {72, nullptr},
    {90, "Other"},
    // splash, message form and about box
    {62, "Welcome to Kelvaris"},
    {63, "The program is loading. Please wait..."},
    {83, nullptr},
    {84, nullptr},
    {85, nullptr},
    {86, nullptr},
    {87, nullptr},
    // position editor (besides 35, 36, 55 and 61)
    {56, "Empty"},
    {57, "Disc Color"},
    {58, "Side to move"},
    {59, "Clear Board"},
    {60, "Ready"},
}};

constexpr bool EveryProgramCaptionHasAnId()
{
    for (const auto& c : ProgramCaptions)
        if (c.Id <= 0) return false;
    return true;
}
static_assert(EveryProgramCaptionHasAnId(), "ProgramCaptions has an entry without an id");

} // namespace kelvaris
