#include "WindowDrag.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <vector>

#include "DesktopRequests.h"
#include "FrameGeometry.h"
#include "QtRect.h"

namespace kelvaris {

namespace {

Qt::Edges QtEdges(unsigned edges)
{
    Qt::Edges e;
    if (edges & EdgeLeft) e |= Qt::LeftEdge;
    if (edges & EdgeTop) e |= Qt::TopEdge;
    if (edges & EdgeRight) e |= Qt::RightEdge;
    if (edges & EdgeBottom) e |= Qt::BottomEdge;
    return e;
}

std::vector<TRect> AvailableAreas()
{
    std::vector<TRect> areas;
    for (QScreen* s : QGuiApplication::screens()) areas.push_back(ToRect(s->availableGeometry()));
    return areas;
}

} // namespace

void TWindowDrag::Press(QPoint globalPos, unsigned edges)
{
    Down = true;
    Started = false;
    Own = false;
    Edges = edges;
    PressAt = globalPos;
    Start = Window->geometry();
}

void TWindowDrag::Move(QPoint globalPos)
{
    if (!Down) return;
    const QPoint delta = globalPos - PressAt;
    if (!Started) {
        // A click or a double click on the caption is no drag.
        if (delta.manhattanLength() < QApplication::startDragDistance()) return;
        Started = true;
        QWindow* handle = Window->windowHandle();
        const bool desktop =
            handle && (DesktopMoveResize(handle, PressAt, Edges) ||
                       (Edges == EdgeNone ? handle->startSystemMove() : handle->startSystemResize(QtEdges(Edges))));
        if (desktop) {
            // The desktop has the mouse now; no release comes back to us.
            Down = false;
            return;
        }
        Own = true;
    }
    if (!Own) return;
    // Moved or sized here, the window keeps its caption bar on the screen
    // and its size within it: no desktop is there to bring it back.
    if (Edges == EdgeNone) {
        const TRect r = MovedBounds(ToRect(Start), delta.x(), delta.y(), AvailableAreas(), Magnetic, CaptionBand);
        Window->move(r.Left, r.Top);
    } else {
        const QSize lo = Window->minimumSize(), hi = Window->maximumSize();
        const TRect r = OwnResizedBounds(ToRect(Start), Edges, delta.x(), delta.y(), lo.width(), lo.height(),
                                         hi.width(), hi.height(), AvailableAreas(), CaptionBand);
        Window->setGeometry(r.Left, r.Top, r.Width, r.Height);
    }
}

void TWindowDrag::Release()
{
    Down = false;
    Started = false;
    Own = false;
}

} // namespace kelvaris
