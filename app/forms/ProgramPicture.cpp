/*
 * Draws the program's picture into a transparent pixmap of any size: a dark-edged rounded green
 * square covering 90% of the shorter side, with two shaded discs, each over a translucent shadow.
 * The icon engine has no picture of its own and calls ProgramPicture for every paint or pixmap
 * request, so each size is drawn fresh.
 */
#include "ProgramPicture.h"

#include <QIconEngine>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

namespace kelvaris {

namespace {

void Disc(QPainter& p, QPointF centre, double r, QColor light, QColor dark)
{
    // The gradient's centre sits a third of the radius up and left of the disc's centre, with
    // radius 1.3 r, so the light side faces the top left.
    QRadialGradient g(centre - QPointF(r / 3, r / 3), r * 1.3);
    g.setColorAt(0, light);
    g.setColorAt(1, dark);
    p.setPen(Qt::NoPen);
    // The shadow is drawn first, shifted down and right by r/10 and r/8, so the disc covers all of
    // it but a crescent.
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawEllipse(centre + QPointF(r / 10, r / 8), r, r);
    p.setBrush(g);
    p.drawEllipse(centre, r, r);
}

class TProgramIconEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        painter->drawPixmap(rect.topLeft(), ProgramPicture(rect.width(), rect.height()));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return ProgramPicture(size.width(), size.height());
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        // Only sizes offered to the desktop; paint and pixmap still draw at any size asked.
        return {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}};
    }

    // The engine has no state, so a clone is just a new engine.
    QIconEngine* clone() const override { return new TProgramIconEngine; }
};

} // namespace

QIcon ProgramIcon() { return QIcon(new TProgramIconEngine); }

QPixmap ProgramPicture(int width, int height)
{
    // Each side is at least 1, so a zero or negative size still gives a valid pixmap.
    QPixmap pixmap(std::max(1, width), std::max(1, height));
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Uses the asked sizes, not the clamped ones: for a 0 x 10 request side is 0 and only an empty
    // board is drawn.
    const double side = std::min(width, height) * 0.9;
    const QRectF board((width - side) / 2, (height - side) / 2, side, side);
    p.setPen(QPen(QColor(20, 60, 25), 2));
    p.setBrush(QColor(30, 120, 50));
    p.drawRoundedRect(board, side / 16, side / 16);
    // Each disc's radius is a fifth of the board; the centres sit 0.8 r left and right and 0.5 r
    // up and down of the board's centre, so the discs overlap.
    const double r = side / 5;
    Disc(p, board.center() + QPointF(-r * 0.8, -r * 0.5), r, QColor(110, 110, 110), QColor(10, 10, 10));
    Disc(p, board.center() + QPointF(r * 0.8, r * 0.5), r, QColor(255, 255, 255), QColor(180, 180, 180));
    return pixmap;
}

} // namespace kelvaris
