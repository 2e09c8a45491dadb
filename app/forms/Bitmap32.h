// The few 32-bit picture operations the board view needs, on QImage in
// premultiplied ARGB: blended drawing, outlines written without blending,
// and scaling by an affine transform with a nearest-neighbour or a linear
// resampler. SkinPicture.h decodes the pictures.
#pragma once

#include <QImage>
#include <QtGlobal>

class QPainter;

namespace kelvaris {

inline constexpr QImage::Format Bitmap32Format = QImage::Format_ARGB32_Premultiplied;

// A picture of w x h cleared to fill (0: transparent).
QImage NewBitmap32(int w, int h, QRgb fill = 0);

// src scaled by (w / src width * factor, h / src height * factor) into a new
// picture of Round(w * factor) x Round(h * factor), transparent where src
// does not reach; smooth chooses the linear resampler over the nearest one.
// The argument order (h before w) follows the callers' habit.
QImage ScaleBitmap(const QImage& src, double h, double w, bool smooth, double factor);

// src blended over the painter's picture with its top-left corner at (x, y).
void BlendDraw(QPainter& painter, int x, int y, const QImage& src);

// The outline of the rectangle [x1, x2) x [y1, y2) written with colour into
// the pixels as they are, alpha included, without blending.
void FrameRectS(QPainter& painter, int x1, int y1, int x2, int y2, QRgb colour);

} // namespace kelvaris
