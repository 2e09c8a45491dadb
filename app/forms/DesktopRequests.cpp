/*
 * Sends window requests straight to the X11 desktop through XCB: a desktop-run move or resize
 * drag, iconifying, and dropping full-screen or maximised states, and it reads and watches the
 * _NET_WM_STATE property. Each entry first gets the connection and window id from X11() and
 * returns false, null or nothing when not on X11 or the window has no native handle. Requests go
 * as client messages to the window's root, and all but the state reads need the window managed,
 * shown by its WM_STATE. TDesktopStateWatch filters every native event of the application and
 * calls back when the watched window's state property changes or is deleted.
 */
#include "DesktopRequests.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "FrameGeometry.h"

namespace kelvaris {

namespace {

// XCB replies are allocated with malloc and left to the caller; TReply frees each one on leaving
// scope, early returns included.
struct TFree {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using TReply = std::unique_ptr<T, TFree>;

// The X connection and the window's id, or null off X11.
xcb_connection_t* X11(const QWindow* window, xcb_window_t& id)
{
    // Null without a GUI application or off the X11 platform.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !window || !window->handle()) return nullptr;
    id = static_cast<xcb_window_t>(window->winId());
    return x11->connection();
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    // Each call is a blocking round trip to the server; only_if_exists 0 creates the atom if the
    // server lacks it.
    const TReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    // A failed request gives XCB_ATOM_NONE rather than throwing.
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t Root(xcb_connection_t* c, xcb_window_t window)
{
    const TReply<xcb_query_tree_reply_t> reply(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    return reply ? reply->root : xcb_window_t(XCB_WINDOW_NONE);
}

std::vector<xcb_atom_t> AtomList(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property)
{
    // Reads up to 4096 32-bit units; a missing property, or one not of type ATOM and format 32,
    // gives an empty list.
    const TReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 4096), nullptr));
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_ATOM) return {};
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes, four per atom: 12 bytes give 3 atoms.
    return {atoms, atoms + xcb_get_property_value_length(reply.get()) / 4};
}

// A desktop that manages a window gives it WM_STATE.
bool Managed(xcb_connection_t* c, xcb_window_t window)
{
    const xcb_atom_t wmState = Atom(c, "WM_STATE");
    const TReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, wmState, XCB_ATOM_ANY, 0, 2), nullptr));
    // An absent property comes back with type NONE.
    return reply && reply->type != XCB_ATOM_NONE;
}

// The window manager picks up client messages sent to the root with these masks; the five words
// are copied into the event, and the flush sends it at once.
void SendToDesktop(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type, const uint32_t (&data)[5])
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::copy(std::begin(data), std::end(data), event.data.data32);
    xcb_send_event(c, 0, Root(c, window), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

// The states with which a window fills the screen or the work area.
struct TFillingAtoms {
    xcb_atom_t Full, Horizontal, Vertical;
    bool Holds(xcb_atom_t a) const { return a == Full || a == Horizontal || a == Vertical; }
};

TFillingAtoms FillingAtoms(xcb_connection_t* c)
{
    return {Atom(c, "_NET_WM_STATE_FULLSCREEN"), Atom(c, "_NET_WM_STATE_MAXIMIZED_HORZ"),
            Atom(c, "_NET_WM_STATE_MAXIMIZED_VERT")};
}

// _NET_WM_MOVERESIZE's direction for a drag of these edges.
uint32_t Direction(unsigned edges)
{
    // Any other combination, no edge included, becomes a move.
    switch (edges) {
    case EdgeLeft | EdgeTop: return 0;
    case EdgeTop: return 1;
    case EdgeRight | EdgeTop: return 2;
    case EdgeRight: return 3;
    case EdgeRight | EdgeBottom: return 4;
    case EdgeBottom: return 5;
    case EdgeLeft | EdgeBottom: return 6;
    case EdgeLeft: return 7;
    default: return 8; // a move
    }
}

} // namespace

bool DesktopMoveResize(QWindow* window, QPoint pressAt, unsigned edges)
{
    xcb_window_t id = 0;
    xcb_connection_t* c = X11(window, id);
    if (!c) return false;
    const xcb_atom_t moveResize = Atom(c, "_NET_WM_MOVERESIZE");
    const std::vector<xcb_atom_t> supported = AtomList(c, Root(c, id), Atom(c, "_NET_SUPPORTED"));
    // Unmanaged, or a desktop not advertising _NET_WM_MOVERESIZE, returns false and sends nothing.
    if (!Managed(c, id) || std::find(supported.begin(), supported.end(), moveResize) == supported.end()) return false;
    // The press, not the pointer now: Qt's own request starts from where the
    // drag distance was passed, and the window would trail the pointer by it.
    const QPoint at = (QPointF(pressAt) * window->devicePixelRatio()).toPoint();
    // The desktop grabs the pointer for itself.
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    // The words are root position, direction, button 1 and source 1 for an application request.
    SendToDesktop(c, id, moveResize, {uint32_t(at.x()), uint32_t(at.y()), Direction(edges), 1, 1});
    return true;
}

bool DesktopIconify(QWindow* window)
{
    xcb_window_t id = 0;
    xcb_connection_t* c = X11(window, id);
    if (!c || !Managed(c, id)) return false;
    // The ICCCM iconic state value.
    constexpr uint32_t IconicState = 3;
    SendToDesktop(c, id, Atom(c, "WM_CHANGE_STATE"), {IconicState, 0, 0, 0, 0});
    return true;
}

void DesktopDropFillingState(QWindow* window)
{
    xcb_window_t id = 0;
    xcb_connection_t* c = X11(window, id);
    if (!c || !Managed(c, id)) return;
    constexpr uint32_t Remove = 0, Application = 1;
    const xcb_atom_t state = Atom(c, "_NET_WM_STATE");
    const TFillingAtoms filling = FillingAtoms(c);
    // Two messages: one removes full-screen, the next both maximised states, since each carries at
    // most two states.
    SendToDesktop(c, id, state, {Remove, filling.Full, 0, Application, 0});
    SendToDesktop(c, id, state, {Remove, filling.Horizontal, filling.Vertical, Application, 0});
}

bool DesktopStateReadable(const QWindow* window)
{
    xcb_window_t id = 0;
    // Only checks that the window is on X11 with a handle; nothing is read.
    return X11(window, id) != nullptr;
}

bool ReadDesktopFillingState(QWindow* window, Qt::WindowStates& filling, bool asQtReads)
{
    xcb_window_t id = 0;
    xcb_connection_t* c = X11(window, id);
    if (!c) return false;
    const TFillingAtoms atoms = FillingAtoms(c);
    bool full = false, horizontal = false, vertical = false;
    for (const xcb_atom_t a : AtomList(c, id, Atom(c, "_NET_WM_STATE"))) {
        full = full || a == atoms.Full;
        horizontal = horizontal || a == atoms.Horizontal;
        vertical = vertical || a == atoms.Vertical;
    }
    // Cleared first, so flags from an earlier call do not survive.
    filling = {};
    if (full) filling |= Qt::WindowFullScreen;
    // With asQtReads a window is maximised only when both directions are; otherwise either counts,
    // so MAXIMIZED_VERT alone yields maximised only when asQtReads is false.
    if (asQtReads ? horizontal && vertical : horizontal || vertical) filling |= Qt::WindowMaximized;
    return true;
}

void ForgetFillingStateIfUnmanaged(QWindow* window)
{
    xcb_window_t id = 0;
    xcb_connection_t* c = X11(window, id);
    // Acts only on an unmanaged window, whose property the program edits itself instead of asking
    // the desktop.
    if (!c || Managed(c, id)) return;
    const xcb_atom_t property = Atom(c, "_NET_WM_STATE");
    const TFillingAtoms filling = FillingAtoms(c);
    std::vector<xcb_atom_t> states = AtomList(c, id, property);
    const auto kept =
        std::remove_if(states.begin(), states.end(), [&filling](xcb_atom_t a) { return filling.Holds(a); });
    // No filling state present means no write.
    if (kept == states.end()) return;
    states.erase(kept, states.end());
    // An empty list deletes the property rather than writing one of length zero.
    if (states.empty()) xcb_delete_property(c, id, property);
    else
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, property, XCB_ATOM_ATOM, 32, uint32_t(states.size()),
                            states.data());
    xcb_flush(c);
}

std::unique_ptr<TDesktopStateWatch> TDesktopStateWatch::Watch(QWindow* window, std::function<void(bool)> changed)
{
    xcb_window_t id = 0;
    xcb_connection_t* c = X11(window, id);
    if (!c) return nullptr;
    return std::unique_ptr<TDesktopStateWatch>(
        new TDesktopStateWatch(window, Atom(c, "_NET_WM_STATE"), std::move(changed)));
}

TDesktopStateWatch::TDesktopStateWatch(QWindow* window, uint32_t state, std::function<void(bool)> changed)
    : Window(window), State(state), Changed(std::move(changed))
{
    // The filter is application-wide and sees every native event, not just this window's.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TDesktopStateWatch::~TDesktopStateWatch()
{
    // The application may already be gone when the watch is destroyed.
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool TDesktopStateWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !Window || !Window->handle()) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The mask drops the bit that marks events sent by another client, so those notifies count as
    // well.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    // Changed gets true when the property was deleted, false when it was set or changed.
    if (notify->atom == State && notify->window == static_cast<xcb_window_t>(Window->winId()))
        Changed(notify->state == XCB_PROPERTY_DELETE);
    // Always false, so each event still reaches Qt.
    return false;
}

} // namespace kelvaris
