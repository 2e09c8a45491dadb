// Small raster helpers shared by the board and stone painters.
#pragma once

#include <QColor>
#include <QImage>

namespace skingen {

// Linear blend of two colours, alpha included; t = 0 gives a.
QColor blend(const QColor& a, const QColor& b, double t);

// Gaussian-like blur (three box passes) of a premultiplied ARGB picture.
QImage blurred(const QImage& source, double radius);

// The alpha of a picture, as a premultiplied picture of one colour.
QImage tinted(const QImage& mask, const QColor& colour);

// Area-averaged reduction of a supersampled picture.
QImage reduced(const QImage& source, int width, int height);

// A premultiplied ARGB picture, fully transparent.
QImage transparentImage(int width, int height);

} // namespace skingen
