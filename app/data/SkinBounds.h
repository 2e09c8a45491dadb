// How large a skin's pictures may be. Without bounds a skin of huge or
// many pictures took gigabytes; the skins the program ships sit well
// inside: boards of 768 to 800 pixels square stored in at most 150 KB,
// stones and 11 flip frames with shadows of 128 pixels, about 4 MB decoded
// in all for one board kind.
#pragma once

#include <cstdint>

namespace kelvaris {

// Width and height of a board picture, and of a stone, flip frame or
// shadow, as their headers give them before anything is decoded.
constexpr int MaxBoardSide = 2048;
constexpr int MaxStoneSide = 512;
// Frames of a flip animation.
constexpr int MaxFlipFrames = 32;
// Bytes one stored picture may take.
constexpr std::int64_t MaxPictureBytes = 4 << 20;
// Bytes the pictures of a skin that the board view keeps (a board, two
// stones, the frames and their shadows) may take decoded, at 4 bytes a
// pixel.
constexpr std::int64_t MaxSkinPixelBytes = 24 << 20;

} // namespace kelvaris
