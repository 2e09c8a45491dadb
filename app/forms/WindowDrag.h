// Moves or sizes a top-level window by a mouse drag. The desktop does it
// wherever it offers that (a managed X11 desktop, Wayland), so that its own
// snapping, tiling and limits apply; only where it has no such call (a bare
// X server, the offscreen platform) does the drag move the window itself,
// then snapping to the screen edges when asked.
#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace kelvaris {

class TWindowDrag {
public:
    explicit TWindowDrag(QWidget* window) : Window(window) {}

    // A press of the left button at globalPos: a move when edges is
    // EdgeNone, else a resize by those edges. Nothing happens until the
    // mouse has travelled the drag distance.
    void Press(QPoint globalPos, unsigned edges);
    void Move(QPoint globalPos);
    void Release();
    // The button is down after a press that may still become a drag.
    bool Pressed() const { return Down; }

    // Snapping distance of moves the window makes itself; 0 = none.
    int Magnetic = 0;
    // Height of the window's caption bar, which moves and sizes made here
    // keep on the screen.
    int CaptionBand = 0;

private:
    QWidget* Window;
    bool Down = false;
    bool Started = false;
    bool Own = false;
    unsigned Edges = 0;
    QPoint PressAt;
    QRect Start;
};

} // namespace kelvaris
