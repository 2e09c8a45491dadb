/*
 * Implements the picture helpers on premultiplied ARGB QImage. New pictures are cleared to one
 * colour. Scaling goes through QImage::scaled and converts the result back to Bitmap32Format.
 * Blended drawing keeps the painter's current mode, while outlines switch to Source composition so
 * that the colour replaces pixels, alpha included.
 */
#include "Bitmap32.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kelvaris {

QImage NewBitmap32(int w, int h, QRgb fill)
{
    QImage image(std::max(w, 0), std::max(h, 0), Bitmap32Format);
    image.fill(fill);
    return image;
}

QImage ScaleBitmap(const QImage& src, double h, double w, bool smooth, double factor)
{
    const int dw = static_cast<int>(std::nearbyint(w * factor));
    const int dh = static_cast<int>(std::nearbyint(h * factor));
    // A size that rounds to zero or less, or a null source, gives a blank picture of the clamped
    // size without calling scaled; for example, w 0.4 at factor 1 rounds to 0 and gives a picture
    // 0 pixels wide.
    if (dw <= 0 || dh <= 0 || src.isNull()) return NewBitmap32(std::max(dw, 0), std::max(dh, 0));
    // The affine map of the whole source onto the whole destination is a
    // plain scale; QImage's own resamplers do it without a painter.
    QImage out = src.scaled(dw, dh, Qt::IgnoreAspectRatio, smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
    // scaled may return another format, so the result is converted to keep every picture in
    // Bitmap32Format.
    if (out.format() != Bitmap32Format) out = out.convertToFormat(Bitmap32Format);
    return out;
}

void BlendDraw(QPainter& painter, int x, int y, const QImage& src)
{
    if (src.isNull()) return;
    painter.drawImage(QPoint(x, y), src);
}

void FrameRectS(QPainter& painter, int x1, int y1, int x2, int y2, QRgb colour)
{
    // An empty or inverted rectangle draws nothing.
    if (x2 <= x1 || y2 <= y1) return;
    // The painter's mode is saved and restored, so later drawing through the same painter still
    // blends.
    const QPainter::CompositionMode mode = painter.compositionMode();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QColor c = QColor::fromRgba(colour);
    painter.fillRect(x1, y1, x2 - x1, 1, c);
    painter.fillRect(x1, y2 - 1, x2 - x1, 1, c);
    painter.fillRect(x1, y1, 1, y2 - y1, c);
    painter.fillRect(x2 - 1, y1, 1, y2 - y1, c);
    painter.setCompositionMode(mode);
}

} // namespace kelvaris
