// Stones and the flip animation. A disc is drawn as a coin lit from the upper
// left; turning over, it tilts about the lower-left to upper-right diagonal,
// rises a little (its shadow falls further away) and shows its two-coloured
// edge, edge-on in the middle frame. Everything is drawn four times larger and
// reduced, which gives clean edges.
#include "Painting.h"
#include "SkinDefs.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace skingen {

namespace {

constexpr int Super = 4;
constexpr int Canvas = StonePixels * Super;
constexpr double RestRadius = 0.40 * Canvas;  // disc radius at rest
constexpr double Lift = 0.10;                  // extra size at the top of the flip
constexpr double Thickness = 0.20;             // in radii

struct Pose {
    double cosine;  // squash of the face; below 0 the black face is up
    double sine;    // how far the disc stands up
};

Pose poseOf(int index)
{
    if (index <= 0)
        return {1.0, 0.0};
    if (index >= FlipFrameCount - 1)
        return {-1.0, 0.0};
    const double angle = std::numbers::pi * index / (FlipFrameCount - 1);
    return {std::cos(angle), std::sin(angle)};
}

// One face in unit coordinates: radius 1 around the origin, light from the upper left.
void drawFace(QPainter& p, const StoneLook& look, int colour)
{
    const bool black = colour == 1;
    const QColor top = black ? look.blackTop : look.whiteTop;
    const QColor mid = black ? look.blackMid : look.whiteMid;
    const QColor edge = black ? look.blackEdge : look.whiteEdge;
    p.setPen(Qt::NoPen);

    // The rounded edge.
    QLinearGradient bevel(QPointF(-0.75, -0.75), QPointF(0.75, 0.75));
    bevel.setColorAt(0.0, black ? look.blackBevelLight : look.whiteBevelLight);
    bevel.setColorAt(1.0, black ? look.blackBevelDark : look.whiteBevelDark);
    p.setBrush(bevel);
    p.drawEllipse(QPointF(0, 0), 1.0, 1.0);

    // The face, its brightest point toward the light.
    const double inner = 1.0 - look.bevel;
    QRadialGradient face(QPointF(0, 0), inner * 1.08, QPointF(-0.30 * inner, -0.36 * inner));
    face.setColorAt(0.0, top);
    face.setColorAt(0.55, mid);
    face.setColorAt(1.0, edge);
    p.setBrush(face);
    p.drawEllipse(QPointF(0, 0), inner, inner);

    // The edge melts into the face.
    QRadialGradient melt(QPointF(0, 0), inner + look.bevel * 0.6);
    QColor soft = edge;
    soft.setAlpha(0);
    melt.setColorAt(0.0, soft);
    melt.setColorAt((inner - look.bevel * 0.5) / (inner + look.bevel * 0.6), soft);
    soft.setAlpha(black ? 110 : 70);
    melt.setColorAt(1.0, soft);
    p.setBrush(melt);
    p.drawEllipse(QPointF(0, 0), inner + look.bevel * 0.6, inner + look.bevel * 0.6);

    if (look.shell && !black) {
        // Growth lines of a shell: faint arcs across the face.
        p.save();
        QPainterPath clip;
        clip.addEllipse(QPointF(0, 0), inner, inner);
        p.setClipPath(clip);
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < 14; ++i) {
            const double radius = 2.6 - 0.13 * i - 0.02 * ((i * 7) % 3);
            QPen pen(QColor(150, 135, 110, 16 + (i % 3) * 8), 0.018 + 0.008 * (i % 2));
            p.setPen(pen);
            p.drawEllipse(QPointF(0.15, 2.25), radius, radius);
        }
        p.restore();
        p.setPen(Qt::NoPen);
    }

    // Light thrown back from the board along the lower right edge: the face
    // minus itself shifted toward the light (even-odd fill, no path algebra).
    if (look.rimLight.alpha() > 0) {
        p.save();
        QPainterPath face;
        face.addEllipse(QPointF(0, 0), inner, inner);
        p.setClipPath(face);
        QPainterPath crescent;
        crescent.setFillRule(Qt::OddEvenFill);
        crescent.addRect(QRectF(-2.0, -2.0, 4.0, 4.0));
        crescent.addEllipse(QPointF(-0.07, -0.07), inner * 0.995, inner * 0.995);
        QLinearGradient rim(QPointF(0.2, 0.2), QPointF(0.72, 0.72));
        QColor clear = look.rimLight;
        clear.setAlpha(0);
        rim.setColorAt(0.0, clear);
        rim.setColorAt(1.0, look.rimLight);
        p.setBrush(rim);
        p.drawPath(crescent);
        p.restore();
    }

    // The broad gloss and the sharp spark of the lamp.
    p.save();
    p.translate(-0.30, -0.36);
    p.rotate(-38.0);
    QRadialGradient gloss(QPointF(0, 0), 1.0);
    gloss.setColorAt(0.0, QColor(255, 255, 255, static_cast<int>(255 * look.gloss)));
    gloss.setColorAt(0.5, QColor(255, 255, 255, static_cast<int>(110 * look.gloss)));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.scale(0.56, 0.34);
    p.setBrush(gloss);
    p.drawEllipse(QPointF(0, 0), 1.0, 1.0);
    p.restore();
    if (look.spark > 0.0) {
        p.save();
        p.translate(-0.40, -0.47);
        p.rotate(-38.0);
        p.scale(0.15, 0.085);
        QRadialGradient spark(QPointF(0, 0), 1.0);
        spark.setColorAt(0.0, QColor(255, 255, 255, static_cast<int>(255 * look.spark)));
        spark.setColorAt(1.0, QColor(255, 255, 255, 0));
        p.setBrush(spark);
        p.drawEllipse(QPointF(0, 0), 1.0, 1.0);
        p.restore();
    }

    // A fine outline keeps the disc crisp on any board.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, black ? 120 : 70), 0.016));
    p.drawEllipse(QPointF(0, 0), 1.0 - 0.008, 1.0 - 0.008);
    p.setPen(Qt::NoPen);
}

// The edge of the disc between two face positions x1 and x2 along the tilt
// direction (rotated frame, units of the radius), face squash kx.
void drawSide(QPainter& p, double x1, double x2, double kx, const QColor& colour)
{
    // Lit toward the upper right end, falling off toward both ends.
    QLinearGradient g(QPointF(0, -1.0), QPointF(0, 1.0));
    g.setColorAt(0.0, blend(colour, Qt::black, 0.45));
    g.setColorAt(0.30, blend(colour, Qt::white, 0.18));
    g.setColorAt(0.55, colour);
    g.setColorAt(1.0, blend(colour, Qt::black, 0.55));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // The brush is opaque, so the three parts may overlap.
    p.drawEllipse(QPointF(x1, 0), kx, 1.0);
    p.drawEllipse(QPointF(x2, 0), kx, 1.0);
    p.drawRect(QRectF(std::min(x1, x2), -1.0, std::abs(x2 - x1), 2.0));
}

QImage renderDisc(const StoneLook& look, int index)
{
    const Pose pose = poseOf(index);
    const double radius = RestRadius * (1.0 + Lift * pose.sine);
    const double squash = std::abs(pose.cosine);
    const int up = pose.cosine >= 0.0 ? -1 : 1;  // colour of the face toward the viewer
    const double half = Thickness / 2.0 * pose.sine;
    const double visibleAt = (pose.cosine >= 0.0 ? 1.0 : -1.0) * half;

    QImage image = transparentImage(Canvas, Canvas);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(Canvas / 2.0, Canvas / 2.0);
    p.rotate(45.0);
    p.scale(radius, radius);
    if (pose.sine > 0.0) {
        const QColor hiddenSide = up == -1 ? look.blackSide : look.whiteSide;
        const QColor shownSide = up == -1 ? look.whiteSide : look.blackSide;
        drawSide(p, -visibleAt, 0.0, squash, hiddenSide);
        drawSide(p, 0.0, visibleAt, squash, shownSide);
    }
    if (squash > 1e-6) {
        p.translate(visibleAt, 0.0);
        p.scale(squash, 1.0);
        p.rotate(-45.0);
        drawFace(p, look, up);
    }
    p.end();
    return image;
}

// The disc alone, reduced to its final size.
QImage discPicture(const StoneLook& look, int index)
{
    return reduced(renderDisc(look, index), StonePixels, StonePixels);
}

QImage shifted(const QImage& image, double dx, double dy)
{
    QImage result = transparentImage(image.width(), image.height());
    QPainter p(&result);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QPointF(dx, dy), image);
    return result;
}

} // namespace

QImage drawFlipFrame(const StoneLook& look, int index)
{
    // The board view draws discs at rest without a shadow, so each picture
    // carries the soft contact shadow of a disc lying on the board; it fades
    // while the disc is in the air, where the cast shadow frames take over.
    const Pose pose = poseOf(index);
    const QImage disc = discPicture(look, index);
    const double opacity = look.shadowOpacity * 0.8 * (1.0 - pose.sine);
    QImage frame = tinted(blurred(shifted(disc, 2.0, 2.6), 2.6), QColor(0, 0, 0, static_cast<int>(std::lround(255 * opacity))));
    QPainter p(&frame);
    p.drawImage(0, 0, disc);
    p.end();
    return frame;
}

QImage drawFlipShadow(const StoneLook& look, int index)
{
    // The shadow a disc casts while it turns over: none at rest (the frame
    // holds its contact shadow), then further off and softer as it rises.
    // The board view draws it after its disc, 2 pixels right and down, so the
    // disc's own place is cut out and the shadow only falls on the board.
    // The view pairs disc frame i with shadow frame F-1-i; both halves of the
    // flip have the same outline, so they share one shadow exactly.
    index = std::min(index, FlipFrameCount - 1 - index);
    const Pose pose = poseOf(index);
    const QImage disc = discPicture(look, index);
    const double offset = 2.5 + 8.0 * pose.sine;
    const double opacity = look.shadowOpacity * pose.sine;
    QImage shadow = tinted(blurred(shifted(disc, offset, offset), 2.5 + 4.0 * pose.sine),
                           QColor(0, 0, 0, static_cast<int>(std::lround(255 * opacity))));
    QPainter p(&shadow);
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    // Two pixels of the view are 2 to 5 pixels here, by the size of the board.
    p.drawImage(0, 0, shifted(disc, -2.0, -2.0));
    p.drawImage(0, 0, shifted(disc, -3.5, -3.5));
    p.drawImage(0, 0, shifted(disc, -5.0, -5.0));
    p.end();
    return shadow;
}

QImage drawRestShadow(const StoneLook& look)
{
    // What the stone pictures carry under the disc, on its own.
    const QImage disc = discPicture(look, 0);
    return tinted(blurred(shifted(disc, 2.0, 2.6), 2.6),
                  QColor(0, 0, 0, static_cast<int>(std::lround(255 * look.shadowOpacity * 0.8))));
}

} // namespace skingen
