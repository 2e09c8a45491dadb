/*
 * Walks the window and its descendants, sends a Leave (and a HoverLeave where hover is on) to each
 * one still flagged under the mouse whose visible rect no longer holds the pointer, then repaints
 * every hover widget.
 */
#include "StaleHover.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHoverEvent>
#include <QWidget>

namespace kelvaris {

void EndStaleHover(QWidget* window, QPoint pointer)
{
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        // Children of a separate top-level window, such as a dialog, are left to that window.
        if (w->window() != window) continue;
        const QPoint at = w->mapFromGlobal(pointer);
        if (w->underMouse() && !(w->isVisible() && w->rect().contains(at))) {
            // The flag is cleared before the events go out, so handlers that read underMouse()
            // already see it off.
            w->setAttribute(Qt::WA_UnderMouse, false);
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(w, &leave);
            if (w->testAttribute(Qt::WA_Hover)) {
                QHoverEvent hover(QEvent::HoverLeave, QPointF(-1, -1), pointer, at);
                QCoreApplication::sendEvent(w, &hover);
            }
        }
        if (w->testAttribute(Qt::WA_Hover)) w->update();
    }
}

} // namespace kelvaris
