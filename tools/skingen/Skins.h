// The skins that ship with Kelvaris: each one a board look, a pair of stones
// with their flip animation, and a style sheet for every window.
//
// Layout of one skin folder (written by writeSkin):
//   skin.ini          name=, factor= (stone size in percent of a square),
//                     animation=0|1, shadows=0|1
//   style.qss         style sheet of the whole program
//   board_8x8.jpg, board_10x10.jpg, board_octagon.jpg
//                     square pictures divided into N x N cells edge to edge;
//                     the coordinates are drawn around the view, not here
//   white.png, black.png, white_shadow.png, black_shadow.png
//   anim_NN.png, anim_shadow_NN.png
//                     flip frames, 00 = white disc up to the last = black disc
#pragma once

#include <QImage>
#include <QString>

#include <string>
#include <vector>

namespace skingen {

enum class BoardKind { Square8, Square10, Octagon };

struct SkinInfo {
    std::string key;   // folder name
    std::string name;  // menu text
    int factor;        // stone picture size in percent of a square
    bool animation;
    bool shadows;
};

// Every stone, shadow and flip frame picture is this many pixels square.
constexpr int StonePixels = 128;
// Frames of one flip; odd, so the middle one shows the disc edge-on.
constexpr int FlipFrameCount = 11;
// Quality of the board pictures.
constexpr int JpegQuality = 92;

int boardCells(BoardKind kind);
int squarePixels(BoardKind kind);
const char* boardFileName(BoardKind kind);
// Column and row 1..N; true for the three squares cut at each octagon corner.
bool isCutSquare(BoardKind kind, int column, int row);

// The skins in menu order; the first is the default.
std::vector<SkinInfo> skinInfos();

// Pictures of one skin; an unknown key throws std::runtime_error.
QImage boardPicture(const std::string& key, BoardKind kind);
QImage stonePicture(const std::string& key, int colour); // 1 black, -1 white
QImage stoneShadow(const std::string& key, int colour);
QImage flipFrame(const std::string& key, int index);
QImage flipShadow(const std::string& key, int index);
QString styleSheet(const std::string& key);

// A board of viewSize pixels with a few discs and one disc in mid-flip,
// composed the way the board view composes it; for looking at a skin.
QImage previewPicture(const std::string& key, BoardKind kind, int viewSize);

// Writes OUTDIR/<key>/ as described above; throws std::runtime_error when a
// file cannot be written.
void writeSkin(const QString& outDir, const std::string& key);
// Every skin, plus OUTDIR/skins.txt with their keys in menu order; skin
// folders of an earlier build that is no skin any more are removed first.
void writeAllSkins(const QString& outDir);
// Removes the folders of OUTDIR that hold a skin.ini but are no current skin.
void removeStaleSkins(const QString& outDir);

} // namespace skingen
