// What sets one skin apart from another: colours and materials, read by the
// board, stone and style-sheet painters.
#pragma once

#include "Skins.h"

#include <QColor>

#include <cstdint>

namespace skingen {

enum class Surface { Felt, Wood, Slate, Metal };

struct BoardLook {
    Surface surface;
    std::uint32_t seed;
    QColor light, dark;      // range of the surface colour
    QColor line;             // grid lines
    QColor lineShine;        // the lit lower edge of an engraved line (alpha counts)
    double lineWidth;        // in pixels at 80-pixel squares
    QColor marker;           // the four points
    double glow;             // 0..1: light pooled in the middle of the board
    Surface cutSurface;      // the octagon's cut corners
    QColor cutLight, cutDark;
    QColor accent;           // edge light along the cut corners (alpha counts)
};

struct StoneLook {
    QColor blackTop, blackMid, blackEdge, blackBevelLight, blackBevelDark, blackSide;
    QColor whiteTop, whiteMid, whiteEdge, whiteBevelLight, whiteBevelDark, whiteSide;
    double bevel;            // width of the rounded edge, fraction of the radius
    double gloss;            // broad highlight
    double spark;            // small sharp highlight
    QColor rimLight;         // reflected light along the lower right edge
    bool shell;              // faint growth lines on the white face
    double shadowOpacity;
};

// Colours of the style sheet, as #rrggbb or rgba() texts.
struct UiPalette {
    const char* window;
    const char* panel;
    const char* panelAlt;
    const char* text;
    const char* textDim;
    const char* border;
    const char* accent;
    const char* accentText;
    const char* barTop;      // menu bar and tool bar gradient
    const char* barBottom;
    const char* barText;
    const char* menu;
    const char* menuText;
    const char* buttonTop;
    const char* buttonBottom;
    const char* buttonHoverTop;
    const char* buttonHoverBottom;
    const char* buttonText;
    const char* input;
    const char* inputText;
    const char* titleTop;    // panel and group titles: titleText reads at 4.5:1 on either end
    const char* titleBottom;
    const char* titleText;
    const char* clock;
    const char* clockText;
    const char* coordTop;    // key caps behind the coordinate letters (black text)
    const char* coordBottom;
    const char* link;        // about box links, read at 4.5:1 on window
    const char* tooltip;
    const char* tooltipText;
};

// The window frame the program draws in place of the desktop's: its sizes in
// pixels and its colours, as #rrggbb or rgba() texts.
struct FrameLook {
    int border;
    int caption;            // height of the caption bar
    const char* light;      // border, lit top and left sides
    const char* dark;       // border, shaded right and bottom sides
    const char* captionTop; // caption bar gradient
    const char* captionBottom;
    const char* captionText; // caption and button glyphs
    const char* buttonHover;
    const char* buttonPressed;
    const char* closeHover;
};

struct SkinDef {
    SkinInfo info;
    BoardLook board;
    StoneLook stones;
    UiPalette ui;
    FrameLook frame;
};

const SkinDef& skinDef(const std::string& key);
const std::vector<SkinDef>& skinDefs();

QImage drawBoard(const BoardLook& look, BoardKind kind);
// The octagon board drawn from the 10x10 one.
QImage withCutCorners(const BoardLook& look, QImage square10);
QImage drawFlipFrame(const StoneLook& look, int index);
QImage drawFlipShadow(const StoneLook& look, int index);
QImage drawRestShadow(const StoneLook& look);
QString buildStyleSheet(const UiPalette& ui, const FrameLook& frame);

} // namespace skingen
