// Requests to an X11 desktop that the frame sends itself, where Qt's own
// way of asking loses something: the point where a drag began, the other
// states of a window being iconified, the truth of a state no desktop
// keeps. Each returns false (or does nothing) off X11, so that the caller
// can fall back on Qt.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QPoint>
#include <QPointer>
#include <Qt>

#include <cstdint>
#include <functional>
#include <memory>

class QWindow;

namespace kelvaris {

// Asks the desktop to move the window (edges EdgeNone) or to size it by
// those edges with the pointer, as from a press at pressAt (global): the
// part of the drag already made counts. False off X11 and where the window
// has no desktop there that offers this.
bool DesktopMoveResize(QWindow* window, QPoint pressAt, unsigned edges);

// Asks the desktop to iconify the window, as its own key would, with no word
// on the window's other states, which it keeps. False where no desktop
// manages the window.
bool DesktopIconify(QWindow* window);

// Asks the desktop that manages the window to take full screen away, then
// maximised: a desktop that keeps a maximise beneath full screen brings it
// back when full screen goes, and takes no word on it before.
void DesktopDropFillingState(QWindow* window);

// Whether the window's state can be read off the X server (it is on X11).
bool DesktopStateReadable(const QWindow* window);

// Reads the window's _NET_WM_STATE off the X server now, not as Qt last
// reported it: full screen, and maximised for a maximise either way (or,
// as Qt reads it, only for one both ways). False off X11.
bool ReadDesktopFillingState(QWindow* window, Qt::WindowStates& filling, bool asQtReads = false);

// Where no desktop manages the window, its _NET_WM_STATE is the program's
// to keep: full screen and maximised are taken out of it.
void ForgetFillingStateIfUnmanaged(QWindow* window);

// Calls changed(deleted) whenever the window's _NET_WM_STATE changes or is
// deleted, from within the X event handling. Qt tells nothing of a
// deletion, which is how a desktop such as fluxbox says that the window
// holds no state at all, and then drops the desktop's next report where it
// equals the last one Qt told.
class TDesktopStateWatch : public QAbstractNativeEventFilter {
public:
    // Null off X11.
    static std::unique_ptr<TDesktopStateWatch> Watch(QWindow* window, std::function<void(bool deleted)> changed);
    ~TDesktopStateWatch() override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    TDesktopStateWatch(QWindow* window, uint32_t state, std::function<void(bool)> changed);
    QPointer<QWindow> Window;
    uint32_t State; // the atom _NET_WM_STATE
    std::function<void(bool)> Changed;
};

} // namespace kelvaris
