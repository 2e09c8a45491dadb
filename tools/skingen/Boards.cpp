// Board pictures: a material surface, engraved grid lines, the four points,
// and on the octagon the cut corners as raised, unplayable frame material.
#include "Noise.h"
#include "Painting.h"
#include "SkinDefs.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace skingen {

namespace {

// Brightness 0..1 of a material at a pixel; the caller maps it to colours.
double materialAt(Surface surface, const Noise& noise, double x, double y)
{
    constexpr double pi = std::numbers::pi;
    switch (surface) {
    case Surface::Felt: {
        // Even cloth: fine fibres both ways and only a faint mottle.
        const double mottle = noise.fbm(x / 120.0, y / 120.0, 4);
        const double grain = noise.lattice(static_cast<int>(x), static_cast<int>(y));
        const double fibre = noise.value(x / 1.3 + 300.0, y / 7.0);
        const double fibre2 = noise.value(x / 7.0 - 200.0, y / 1.3);
        const double nap = noise.fbm(x / 14.0, y / 14.0, 2);
        return 0.55 + 0.34 * (mottle - 0.5) + 0.14 * (grain - 0.5) + 0.12 * (fibre - 0.5) + 0.12 * (fibre2 - 0.5)
               + 0.12 * (nap - 0.5);
    }
    case Surface::Wood: {
        // Straight grain along x: thin dark latewood lines that wander a
        // little, fine streaks, and a slow change of colour along the board.
        const double warp = noise.fbm(x / 700.0, y / 220.0, 3);
        const double phase = (y + 70.0 * warp) / 12.0 + 0.7 * noise.fbm(x / 260.0, y / 26.0, 3);
        const double late = std::pow(0.5 + 0.5 * std::sin(2.0 * pi * phase), 6.0);
        const double streak = noise.fbm(x / 90.0 + 50.0, y / 1.4, 3);
        const double broad = noise.fbm(x / 260.0 - 80.0, y / 150.0, 3);
        const double pore = noise.lattice(static_cast<int>(x / 3.0), static_cast<int>(y));
        double t = 0.70 - 0.30 * late + 0.32 * (streak - 0.5) + 0.55 * (broad - 0.5);
        if (pore > 0.988)
            t -= 0.10;
        return t;
    }
    case Surface::Slate: {
        const double cloud = noise.fbm(x / 150.0, y / 150.0, 5);
        const double grain = noise.lattice(static_cast<int>(x), static_cast<int>(y));
        const double vein = std::abs(noise.fbm(x / 260.0 + 30.0, y / 90.0, 4) - 0.5);
        return 0.5 + 0.55 * (cloud - 0.5) + 0.08 * (grain - 0.5) + 0.18 * std::max(0.0, 0.08 - vein) / 0.08;
    }
    case Surface::Metal: {
        // Brushed along the diagonal.
        const double along = (x + y) * std::numbers::sqrt2 / 2.0;
        const double across = (x - y) * std::numbers::sqrt2 / 2.0;
        const double brush = noise.value(along / 220.0, across / 0.9);
        const double brush2 = noise.value(along / 40.0 + 11.0, across / 2.5);
        const double cloud = noise.fbm(x / 200.0, y / 200.0, 3);
        return 0.5 + 0.30 * (brush - 0.5) + 0.18 * (brush2 - 0.5) + 0.40 * (cloud - 0.5);
    }
    }
    return 0.5;
}

// cornerSpan > 0: only the four corner squares of that many pixels are
// filled (the rest stays black), for material that only shows there.
QImage materialImage(Surface surface, std::uint32_t seed, const QColor& light, const QColor& dark,
                     int size, double glow, int cornerSpan = 0)
{
    const Noise noise(seed);
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::black);
    const double centre = size / 2.0;
    auto inCorner = [size, cornerSpan](int v) { return v < cornerSpan || v >= size - cornerSpan; };
    for (int y = 0; y < size; ++y) {
        if (cornerSpan > 0 && !inCorner(y))
            continue;
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size; ++x) {
            if (cornerSpan > 0 && !inCorner(x))
                continue;
            const double t = std::clamp(materialAt(surface, noise, x, y), 0.0, 1.0);
            // Light pooled in the middle, as under a lamp.
            const double dx = (x - centre) / size, dy = (y - centre * 0.9) / size;
            const double lamp = 1.0 + glow * (0.10 - 0.9 * (dx * dx + dy * dy));
            const double r = (dark.redF() + (light.redF() - dark.redF()) * t) * lamp;
            const double g = (dark.greenF() + (light.greenF() - dark.greenF()) * t) * lamp;
            const double b = (dark.blueF() + (light.blueF() - dark.blueF()) * t) * lamp;
            auto channel = [](double v) { return std::clamp(static_cast<int>(std::lround(v * 255.0)), 0, 255); };
            row[x] = qRgb(channel(r), channel(g), channel(b));
        }
    }
    return image;
}

// Grid lines sit on the cell borders; the four points mark the inner square.
int markerLine(BoardKind kind) { return kind == BoardKind::Square8 ? 2 : 3; }

void drawTiles(QPainter& p, int cells, double sq)
{
    // A soft cushion per cell: lit from the upper left.
    for (int r = 0; r < cells; ++r)
        for (int c = 0; c < cells; ++c) {
            const QRectF cell(c * sq, r * sq, sq, sq);
            QLinearGradient g(cell.topLeft(), cell.bottomRight());
            g.setColorAt(0.0, QColor(255, 255, 255, 26));
            g.setColorAt(0.45, QColor(255, 255, 255, 0));
            g.setColorAt(1.0, QColor(0, 0, 0, 40));
            p.fillRect(cell, g);
        }
}

void drawGrid(QPainter& p, const BoardLook& look, int cells, double sq)
{
    const double size = cells * sq;
    const double lw = look.lineWidth * sq / 80.0;
    // The lit lower edge first, so the dark line reads as cut into the surface.
    for (int i = 1; i < cells; ++i) {
        const double at = i * sq;
        p.fillRect(QRectF(at + lw * 0.5, 0, lw * 0.7, size), look.lineShine);
        p.fillRect(QRectF(0, at + lw * 0.5, size, lw * 0.7), look.lineShine);
    }
    for (int i = 1; i < cells; ++i) {
        const double at = i * sq;
        p.fillRect(QRectF(at - lw / 2, 0, lw, size), look.line);
        p.fillRect(QRectF(0, at - lw / 2, size, lw), look.line);
    }
    // The outer edge: a line as wide as an inner one shows on the board.
    const double edge = lw * 0.75;
    p.fillRect(QRectF(0, 0, size, edge), look.line);
    p.fillRect(QRectF(0, size - edge, size, edge), look.line);
    p.fillRect(QRectF(0, 0, edge, size), look.line);
    p.fillRect(QRectF(size - edge, 0, edge, size), look.line);
}

void drawMarkers(QPainter& p, const BoardLook& look, BoardKind kind, double sq)
{
    const int cells = boardCells(kind);
    const int a = markerLine(kind), b = cells - markerLine(kind);
    const double radius = sq * 0.085;
    p.setPen(Qt::NoPen);
    for (int gx : {a, b})
        for (int gy : {a, b}) {
            const QPointF centre(gx * sq, gy * sq);
            p.setBrush(look.lineShine);
            p.drawEllipse(centre + QPointF(radius * 0.22, radius * 0.22), radius, radius);
            QRadialGradient g(centre - QPointF(radius * 0.3, radius * 0.3), radius * 1.3);
            g.setColorAt(0.0, blend(look.marker, Qt::white, 0.25));
            g.setColorAt(1.0, look.marker);
            p.setBrush(g);
            p.drawEllipse(centre, radius, radius);
        }
}

QPainterPath cutPath(BoardKind kind, double sq)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const int cells = boardCells(kind);
    for (int row = 1; row <= cells; ++row)
        for (int col = 1; col <= cells; ++col)
            if (isCutSquare(kind, col, row))
                path.addRect(QRectF((col - 1) * sq, (row - 1) * sq, sq, sq));
    return path.simplified();
}

void drawCutCorners(QPainter& p, const BoardLook& look, BoardKind kind, double sq, int size)
{
    const QPainterPath path = cutPath(kind, sq);
    const double lw = look.lineWidth * sq / 80.0;

    // The corners stand above the playing surface and throw a soft shadow on it.
    QImage mask = transparentImage(size, size);
    {
        QPainter m(&mask);
        m.setRenderHint(QPainter::Antialiasing);
        m.fillPath(path.translated(sq * 0.06, sq * 0.08), Qt::black);
    }
    p.drawImage(0, 0, tinted(blurred(mask, sq * 0.10), QColor(0, 0, 0, 190)));

    const QImage material = materialImage(look.cutSurface, look.seed ^ 0x5a5aU, look.cutLight, look.cutDark, size, 0.0,
                                          static_cast<int>(std::ceil(sq * 2 + 4)));
    p.save();
    p.setClipPath(path);
    p.drawImage(0, 0, material);
    // A bevel: light on the upper left of every edge, shade on the lower right.
    QPen shine(look.accent, lw * 2.2);
    shine.setJoinStyle(Qt::MiterJoin);
    p.setPen(shine);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path.translated(lw * 0.9, lw * 0.9));
    QPen shade(QColor(0, 0, 0, 120), lw * 2.2);
    shade.setJoinStyle(Qt::MiterJoin);
    p.setPen(shade);
    p.drawPath(path.translated(-lw * 0.9, -lw * 0.9));
    p.restore();

    // The border of the playing area follows the stairs of the cut.
    QPen edge(look.line, lw);
    edge.setJoinStyle(Qt::MiterJoin);
    p.setPen(edge);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

} // namespace

QImage drawBoard(const BoardLook& look, BoardKind kind)
{
    if (kind == BoardKind::Octagon)
        return withCutCorners(look, drawBoard(look, BoardKind::Square10));
    const int cells = boardCells(kind);
    const double sq = squarePixels(kind);
    const int size = cells * squarePixels(kind);
    QImage image = materialImage(look.surface, look.seed, look.light, look.dark, size, look.glow);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (look.surface == Surface::Slate)
        drawTiles(p, cells, sq);
    drawGrid(p, look, cells, sq);
    drawMarkers(p, look, kind, sq);
    p.end();
    return image;
}

QImage withCutCorners(const BoardLook& look, QImage square10)
{
    // The octagon is the 10x10 board with its points, its corners cut.
    const double sq = squarePixels(BoardKind::Octagon);
    QPainter p(&square10);
    p.setRenderHint(QPainter::Antialiasing);
    drawCutCorners(p, look, BoardKind::Octagon, sq, square10.width());
    p.end();
    return square10;
}

} // namespace skingen
