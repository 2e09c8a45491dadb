/*
 * Builds the caption bar of a skinned frame and its buttons. Each TCaptionButton paints the
 * style's widget background, then a glyph drawn with a pen in the palette's ButtonText colour; the
 * system button shows the program picture instead. TCaptionBar lays out, in one row, the system
 * button, the title and only those buttons the TFrameStyle allows, and sizes them from the frame's
 * caption height. It passes left-button presses, moves and releases to the frame's Drag, right
 * clicks to the system menu and double clicks to maximise or restore.
 */
#include "CaptionBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

#include <algorithm>

#include "ProgramPicture.h"
#include "SkinFrame.h"

namespace kelvaris {

// ---- TCaptionButton

TCaptionButton::TCaptionButton(TCaptionButtonKind kind, TSkinFrame& frame, QWidget* parent)
    : QAbstractButton(parent), Kind(kind), Frame(frame)
{
    // Indexed by the kind's enum value, so the order must follow TCaptionButtonKind: SystemMenu,
    // Minimize, Maximize, RollUp, Close.
    static const char* const names[] = {"SkinSystemButton", "SkinMinimizeButton", "SkinMaximizeButton",
                                        "SkinRollUpButton", "SkinCloseButton"};
    setObjectName(names[static_cast<int>(kind)]);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void TCaptionButton::SetAlternate(bool alternate)
{
    // No change queues no repaint.
    if (alternate == Second) return;
    Second = alternate;
    update();
}

QSize TCaptionButton::sizeHint() const
{
    // Worked: a caption height of 22 gives h = 18, so the system button is 18 x 18 and the others
    // 24 x 18; the floor of 12 holds for captions under 16.
    const int h = std::max(12, Frame.CaptionHeight() - 4);
    return Kind == TCaptionButtonKind::SystemMenu ? QSize(h, h) : QSize(h + 6, h);
}

void TCaptionButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QStyleOption option;
    option.initFrom(this);
    if (isDown()) option.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_Widget, &option, &p, this);

    const int side = std::min(width(), height());
    if (Kind == TCaptionButtonKind::SystemMenu) {
        const int s = side - 2;
        // The pixmap is rebuilt only when the size changes; repaints at the same size reuse it.
        if (Picture.width() != s) Picture = ProgramPicture(s, s);
        p.drawPixmap((width() - s) / 2, (height() - s) / 2, Picture);
        return;
    }
    // The glyph: a square of about half the button's height, on whole pixels.
    const int g = std::max(6, side * 9 / 20) | 1;
    const QRectF box((width() - g) / 2, (height() - g) / 2, g - 1, g - 1);
    // Line width grows with the button, about a twelfth of its side, never under one pixel.
    const double w = std::max(1.0, side / 12.0);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::ButtonText), w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    // With the box's corners on whole coordinates, this half-pixel shift puts thin lines on pixel
    // centres, so they stay sharp under antialiasing.
    p.translate(0.5, 0.5);
    switch (Kind) {
    case TCaptionButtonKind::Minimize: p.drawLine(QPointF(box.left(), box.bottom()), box.bottomRight()); break;
    case TCaptionButtonKind::Maximize:
        if (!Second) {
            p.drawRect(box);
            // A second line w below the top thickens the window glyph's title edge.
            p.drawLine(QPointF(box.left(), box.top() + w), QPointF(box.right(), box.top() + w));
        } else {
            // Restore: a window in front of another; of the one behind only
            // what shows above and right of the front one.
            const double d = g / 4.0;
            // d is a quarter of the glyph: the front window loses d at its top and right, the back
            // one d at its left and bottom, so the two overlap offset diagonally.
            const QRectF front = box.adjusted(0, d, -d, 0), back = box.adjusted(d, 0, 0, -d);
            p.drawRect(front);
            // Starts and ends on the front window's edges, so the back window's lines stop where
            // the front one covers them.
            p.drawPolyline(QPolygonF({QPointF(back.left(), front.top()), back.topLeft(), back.topRight(),
                                      back.bottomRight(), QPointF(front.right(), back.bottom())}));
        }
        break;
    case TCaptionButtonKind::RollUp: {
        // A wedge pointing up to roll up, down to unroll.
        const double top = box.top() + g / 4.0, bottom = box.bottom() - g / 4.0;
        const QPointF tip(box.center().x(), Second ? bottom : top);
        const double base = Second ? top : bottom;
        p.drawPolyline(QPolygonF({QPointF(box.left(), base), tip, QPointF(box.right(), base)}));
        break;
    }
    case TCaptionButtonKind::Close:
        p.drawLine(box.topLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomLeft());
        break;
    // Drawn above with the picture and returned early; listed so every kind is handled.
    case TCaptionButtonKind::SystemMenu: break;
    }
}

// ---- TCaptionBar

TCaptionBar::TCaptionBar(TSkinFrame& frame, const TFrameStyle& style, QWidget* form) : QWidget(form), Frame(frame)
{
    setObjectName("SkinCaptionBar");
    setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 0, 2, 0);
    row->setSpacing(2);
    SystemButton = new TCaptionButton(TCaptionButtonKind::SystemMenu, frame, this);
    // The picture opens the system menu only where the form has one.
    SystemButton->setEnabled(style.SystemMenu);
    row->addWidget(SystemButton, 0, Qt::AlignVCenter);
    Title = new QLabel(form->windowTitle(), this);
    Title->setObjectName("SkinCaptionTitle");
    Title->setTextFormat(Qt::PlainText);
    // A long caption is cut rather than widening the window.
    Title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Title->setMinimumWidth(0);
    row->addSpacing(3);
    row->addWidget(Title, 1);
    // A button the style does not allow is never created and its member stays null; allowed ones
    // join the row in the order minimise, maximise, roll-up, close.
    const auto add = [&](bool allowed, TCaptionButtonKind kind) -> TCaptionButton* {
        if (!allowed) return nullptr;
        auto* b = new TCaptionButton(kind, frame, this);
        row->addWidget(b, 0, Qt::AlignVCenter);
        return b;
    };
    MinimizeButton = add(style.Minimize, TCaptionButtonKind::Minimize);
    MaximizeButton = add(style.Maximize, TCaptionButtonKind::Maximize);
    RollUpButton = add(style.RollUp, TCaptionButtonKind::RollUp);
    CloseButton = add(style.Close, TCaptionButtonKind::Close);
    Resize();
}

void TCaptionBar::Resize()
{
    // Null buttons are skipped; the fixed size keeps the layout from stretching a button, so this
    // must be called again after the caption height changes.
    for (TCaptionButton* b : {SystemButton, MinimizeButton, MaximizeButton, RollUpButton, CloseButton})
        if (b) b->setFixedSize(b->sizeHint());
}

void TCaptionBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // A maximised window stays where it is.
        if (!Frame.IsMaximized()) Frame.Drag.Press(event->globalPosition().toPoint(), 0);
    } else if (event->button() == Qt::RightButton && Frame.SystemMenu) {
        Frame.PopupSystemMenu(event->globalPosition().toPoint());
    }
    // Accepted so the press does not pass on to the form beneath.
    event->accept();
}

void TCaptionBar::mouseMoveEvent(QMouseEvent* event)
{
    // buttons() is the set held during the move, so moving with the left button up does nothing.
    if (event->buttons() & Qt::LeftButton) Frame.Drag.Move(event->globalPosition().toPoint());
    event->accept();
}

void TCaptionBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) Frame.Drag.Release();
    event->accept();
}

void TCaptionBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Any drag still held is ended before the maximised state changes.
    Frame.Drag.Release();
    if (event->button() == Qt::LeftButton && Frame.Style.Maximize) Frame.ToggleMaximize();
    event->accept();
}

} // namespace kelvaris
