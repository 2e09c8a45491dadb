#!/usr/bin/env bash
# The skinned frame of the real program under Xvfb, bare (no window manager
# moves or sizes a window) or under a window manager: openbox, icewm with
# its task bar or fluxbox with its toolbar, which make the work area smaller
# than the screen, or metacity with a 40 pixel tint2 panel (by hand only:
# the project's scripts do not install metacity, which brings a web engine).
#
# Bare: in every shipped skin the border is drawn in the skin's colours and
# the caption bar shows "Kelvaris v. 2.0", and the keys work at once, before
# any click. In the first, a drag on the caption moves the window and snaps
# it to the screen edge, a double click maximises and restores it, a drag on
# a corner sizes it, the roll-up button and the system menu (Alt+Space) roll
# it up and down, a maximised window rolls up and down maximised, drags of
# the edges and the caption never take the caption bar off the screen, and
# the close button ends the program with the bounds written; the others end
# by Alt+F4, which in the second also closes the about box, the position
# editor and the message window, none of which shows a close button, and
# where the close button and the Skins button, lit under the pointer, are dark
# again once the pointer has gone, after the about box opened by the keys
# under the one and after a skin chosen from the other's menu. The main
# window and those dialogs hand the desktop the program's icon.
# A start stored maximised, restored, leaves no full screen in the
# window's _NET_WM_STATE. States written as a desktop writes them: its end
# of full screen through none and back to a maximise (openbox's passing
# states) restores the window for good, and its maximise after that is
# taken; its end of full screen by deleting the state (fluxbox's) restores
# it, twice in a row.
#
# Under a window manager: every way into maximised (the button, a double
# click on the caption, the system menu, the desktop's own maximise, a start
# with the window stored maximised) gives the desktop's full-screen state,
# still there two seconds later (one under icewm, to keep its run short),
# over the whole screen; every way out gives the bounds back with no full
# screen nor maximise left, also after the desktop's own maximise, which
# sizes the window to the work area first (fluxbox: its height, then its
# width), and after its full screen, which may move it to the screen's
# corner first (metacity); under icewm its own restore (the maximise taken
# away, and its Alt+F5 after its Alt+F10) ends it, and so does fluxbox's
# (the maximise taken away, or its Alt+F10 again); the desktop's full-screen
# toggle after the maximise button restores, and so does fluxbox's Alt+F11,
# though fluxbox deletes the state then, of which Qt tells nothing; its
# maximise 0.05 s after its end of full screen, too soon to be reported, is
# taken a moment later, or, when the program answered the end of full screen
# only after it (as when it was stopped meanwhile), the window is restored
# with no state left; the desktop's own full screen shows as maximised, so
# that one restore restores; the minimise button and the system menu iconify the window,
# normal or maximised, and back it is as it was; a drag on the caption or a
# corner keeps the window under the pointer to the pixel; a maximised window
# rolls up and down maximised; a close while maximised stores it so, and a
# close after a restore the bounds.
#
# With a screenshot folder, pictures of each skin and of the rolled-up
# window go there.
# Usage: frame-xvfb.sh [--openbox | --icewm | --fluxbox | --metacity] <kelvaris> <built data folder> [screenshot folder]; exit 77 = skipped.
set -euo pipefail
mode=bare
case "${1:-}" in --openbox | --icewm | --fluxbox | --metacity) mode=${1#--}; shift ;; esac
shots=${3:+$(realpath "$3")}
source "$(dirname "$(realpath "$0")")/xvfb-kit.sh"
if [ "$mode" = bare ]; then
  xvfb_folder "$1" "$2" xdotool import python3 xprop
elif [ "$mode" = metacity ]; then
  xvfb_folder "$1" "$2" xdotool import python3 metacity tint2 xprop wmctrl
else
  xvfb_folder "$1" "$2" xdotool import python3 "$mode" xprop wmctrl
fi

cat >"$work/session.py" <<'INNER'
import os, re, signal, sqlite3, subprocess, sys, time, zlib

work, program, shots, mode = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
screen_w, screen_h = 1600, 900
full = (0, 0, screen_w, screen_h)
# The frame's trace of the desktop's states goes to the program's log.
env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LOGGING_RULES="kelvaris.frame.debug=true")
env.pop("WAYLAND_DISPLAY", None)
desktop = None
panel = None
last_log = None

def fail(message, log=None):
    print("FAIL:", message)
    log = log or last_log
    if log and os.path.exists(log):
        print(open(log).read())
    for part in (desktop, panel):
        if part:
            part.kill()
    sys.exit(1)

def sql(file, statement):
    c = sqlite3.connect(os.path.join(work, file))
    rows = c.execute(statement).fetchall()
    c.commit()
    return rows

def xdo(*args):
    return subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True, env=env).stdout

def geometry(window):
    g = dict(line.split("=") for line in xdo("getwindowgeometry", "--shell", window).split())
    return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])

def xprop(*args):
    return subprocess.run(["xprop", *map(str, args)], capture_output=True, text=True, env=env).stdout

def net_state(window):
    return xprop("-id", window, "_NET_WM_STATE")

def iconic(window):
    return "Iconic" in xprop("-id", window, "WM_STATE")

def has_icon(window, what):
    # The picture the task bar and the window switcher show.
    out = subprocess.run(["xprop", "-id", str(window), "_NET_WM_ICON"], capture_output=True, text=True,
                         env=env).stdout
    if "Icon (32 x 32)" not in out:
        fail("%s hands the desktop no icon: %r" % (what, out[:80]))

def settle():
    time.sleep(0.6)

def drag(x, y, dx, dy, steps=5):
    xdo("mousemove", x, y); settle()
    xdo("mousedown", 1); time.sleep(0.2)
    for i in range(1, steps + 1):
        xdo("mousemove", x + dx * i // steps, y + dy * i // steps); time.sleep(0.1)
    xdo("mouseup", 1); settle()

def screenshot():
    raw = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], capture_output=True, env=env).stdout
    if len(raw) != screen_w * screen_h * 3:
        fail("the screenshot has %d bytes" % len(raw))
    return raw

def pixel(raw, x, y):
    i = (y * screen_w + x) * 3
    return "#%02x%02x%02x" % (raw[i], raw[i + 1], raw[i + 2])

def save(name, box):
    if not shots:
        return
    x, y, w, h = box
    subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                    os.path.join(shots, name)], env=env, check=True)

def close_to(raw, x, y, colour, tolerance):
    i = (y * screen_w + x) * 3
    return sum(abs(raw[i + k] - int(colour[1 + 2 * k:3 + 2 * k], 16)) for k in range(3)) <= tolerance

def frame_look(skin_id):
    # The frame's sizes and colours as the skin's style sheet gives them.
    blob = sql("Skins.qdb", "SELECT SKIN FROM SKINS WHERE ID = %d" % skin_id)[0][0]
    sheet = zlib.decompress(blob[4:]).decode("utf-8")
    frame = re.search(r"#SkinFrame \{([^}]*)\}", sheet).group(1)
    colours = re.search(r"border-color:\s*(#\w{6}) (#\w{6})", frame)
    title = re.search(r"QLabel#SkinCaptionTitle \{[^}]*color:\s*(#\w{6})", sheet).group(1)
    return {"border": int(re.search(r"qproperty-borderWidth:\s*(\d+)", frame).group(1)),
            "caption": int(re.search(r"qproperty-captionHeight:\s*(\d+)", frame).group(1)),
            "light": colours.group(1), "dark": colours.group(2), "title": title}

def check_frame(raw, box, look, what):
    x, y, w, h = box
    b, c = look["border"], look["caption"]
    if pixel(raw, x + 1, y + h // 2) != look["light"]:
        fail("%s: the left border is %s, not %s" % (what, pixel(raw, x + 1, y + h // 2), look["light"]))
    if pixel(raw, x + w - 2, y + h // 2) != look["dark"]:
        fail("%s: the right border is %s, not %s" % (what, pixel(raw, x + w - 2, y + h // 2), look["dark"]))
    # The caption: pixels of the title colour between the program picture and the middle.
    xs = [px for px in range(x + b + c, x + w // 2) for py in range(y + b + 2, y + b + c - 2)
          if close_to(raw, px, py, look["title"], 90)]
    if len(xs) < 40 or not 60 <= max(xs) - min(xs) <= 200:
        fail("%s: no caption text in the caption bar (%d pixels of %s)" % (what, len(xs), look["title"]))

def wait_for_exit(process, log):
    try:
        code = process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        process.kill()
        fail("the program did not end within 30 s", log)
    if code != 0:
        fail("the program ended with %d" % code, log)

def start(skin, bounds=(0, 0, 0, 0), maximised=0):
    sql("Kelvaris.qdb", "UPDATE USER_OPTIONS SET SKIN_ID = %d, LANGUAGE_ID = 1, HASH_ID = 1, ANALYSE_MODE = 0, "
        "FORM_LEFT = %d, FORM_TOP = %d, FORM_WIDTH = %d, FORM_HEIGHT = %d, FORM_MAXIMIZED = %d, "
        "GAME_INFO_SHOWN = 1" % ((skin,) + tuple(bounds) + (maximised,)))
    global last_log
    log = last_log = os.path.join(work, "program-%s-%d.log" % (mode, skin))
    process = subprocess.Popen([program], cwd=work, env=env, stdout=open(log, "w"), stderr=subprocess.STDOUT)
    window = None
    for _ in range(120):
        for wid in xdo("search", "--onlyvisible", "--name", r"^Kelvaris v\. 2\.0$").split():
            try:
                if geometry(wid)[2] > 400:
                    window = wid
            except (KeyError, ValueError):
                pass  # the splash went meanwhile
        if window or process.poll() is not None:
            break
        time.sleep(0.25)
    if not window:
        fail("skin %d: no main window within 30 s" % skin, log)
    time.sleep(1.5)
    return process, log, window

def stored():
    return sql("Kelvaris.qdb", "SELECT FORM_LEFT, FORM_TOP, FORM_WIDTH, FORM_HEIGHT, FORM_MAXIMIZED FROM USER_OPTIONS")[0]

class Caption:
    # The middle of the caption bar and of its buttons: from the right,
    # close, roll-up, maximise and minimise, each c + 2 wide, 2 apart and
    # 2 from the bar's end.
    def __init__(self, box, look):
        b, c = look["border"], look["caption"]
        self.y = box[1] + b + c // 2
        self.middle = box[0] + box[2] // 2
        self.close = box[0] + box[2] - b - 2 - (c + 2) // 2
        self.roll = self.close - (c + 2) - 2
        self.maximise = self.roll - (c + 2) - 2
        self.minimise = self.maximise - (c + 2) - 2

def click(x, y, button=1):
    xdo("mousemove", x, y); settle()
    xdo("click", button); settle()

def double_click(x, y):
    xdo("mousemove", x, y); settle()
    xdo("click", "--repeat", 2, "--delay", 80, 1); settle()

def system_menu_item(box, look, key):
    # The frame's own system menu, by a right click on the caption (the
    # desktop may keep Alt+Space for its own menu).
    cap = Caption(box, look)
    click(cap.middle, cap.y, 3)
    xdo("key", key)

skins = [r[0] for r in sql("Skins.qdb", "SELECT ID FROM SKINS ORDER BY ID")]
if not skins:
    fail("Skins.qdb holds no skin")

def bare_run():
    for n, skin in enumerate(skins):
        look = frame_look(skin)
        b, c = look["border"], look["caption"]
        process, log, window = start(skin)
        box = geometry(window)
        if box != (472, 108, 656, 684):
            fail("skin %d: the window stands at %s, not at the default bounds" % (skin, box))
        check_frame(screenshot(), box, look, "skin %d" % skin)
        save("frame-skin%d.png" % skin, (box[0] - 10, box[1] - 10, box[2] + 20, box[3] + 20))
        if n == 0:
            has_icon(window, "the main window")
            final = first_skin(window, box, look)
            click(Caption(final, look).close, Caption(final, look).y)
        else:
            # No click before: the window has the keyboard from its start.
            final = box
            if n == 1:
                dialogs_close_by_alt_f4(window, look)
                hover_ends(window, box, look)
            xdo("key", "alt+F4")
        wait_for_exit(process, log)
        if stored() != final + (0,):
            fail("skin %d: the settings row keeps %s, not %s" % (skin, stored(), final + (0,)))
        print("skin %d: frame %d px, caption %d px, closed at %s" % (skin, b, c, final))
    stored_maximised_restored()
    desktop_passing_states()

def stored_maximised_restored():
    # Stored maximised, the window has full screen in its _NET_WM_STATE from
    # before it was shown; with no desktop to take it away, a restore does.
    look = frame_look(skins[0])
    bounds = (300, 120, 700, 640)
    process, log, window = start(skins[0], bounds, 1)
    if geometry(window) != full:
        fail("started maximised, the window covers %s" % (geometry(window),))
    top = Caption(full, look)
    click(top.maximise, top.y)
    if geometry(window) != bounds:
        fail("restored after a start maximised, the window is at %s, not %s" % (geometry(window), bounds))
    state = net_state(window).strip()
    if "_NET_WM_STATE_FULLSCREEN" in state:
        fail("restored, the window's state still says full screen: %r" % state)
    xdo("key", "alt+F4")
    wait_for_exit(process, log)
    if stored() != bounds + (0,):
        fail("closed restored, the settings row keeps %s" % (stored(),))
    print("started maximised and restored: %s, %r" % (bounds, state))

xlib = None

def x11():
    # libX11 and a display of the test's own, opened once: a state written
    # as a desktop writes it must follow what the program did within moments.
    global xlib
    if xlib is None:
        import ctypes, ctypes.util
        x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
        p, u, i = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int
        x.XOpenDisplay.restype, x.XOpenDisplay.argtypes = p, [ctypes.c_char_p]
        x.XInternAtom.restype, x.XInternAtom.argtypes = u, [p, ctypes.c_char_p, i]
        x.XChangeProperty.argtypes = [p, u, u, u, i, i, p, i]
        x.XDeleteProperty.argtypes = [p, u, u]
        x.XSync.argtypes = [p, i]
        x.XGetGeometry.argtypes = [p, u] + [p] * 7
        x.XTranslateCoordinates.argtypes = [p, u, u, i, i, p, p, p]
        xlib = (x, x.XOpenDisplay(env["DISPLAY"].encode()))
    return xlib

def set_state(window, *states, deleted=False):
    # The state a desktop writes, written here where no desktop runs, by
    # libX11 (xprop sets one atom only); or deleted, as fluxbox says none.
    import ctypes
    x, display = x11()
    property = x.XInternAtom(display, b"_NET_WM_STATE", 0)
    if deleted:
        x.XDeleteProperty(display, int(window), property)
    else:
        atoms = (ctypes.c_ulong * max(1, len(states)))(*[x.XInternAtom(display, ("_NET_WM_STATE_" + s).encode(), 0)
                                                       for s in states])
        # An empty list for none, as desktops write it: Qt takes no word from a deletion.
        x.XChangeProperty(display, int(window), property, 4, 32, 0, atoms, len(states))  # XA_ATOM, replace
    x.XSync(display, 0)

def bounds_now(window):
    # As geometry(), without starting a process for it.
    import ctypes
    x, display = x11()
    root, child = ctypes.c_ulong(), ctypes.c_ulong()
    v = [ctypes.c_int() for _ in range(2)] + [ctypes.c_uint() for _ in range(4)]
    x.XGetGeometry(display, int(window), ctypes.byref(root), *[ctypes.byref(n) for n in v])
    left, top = ctypes.c_int(), ctypes.c_int()
    x.XTranslateCoordinates(display, int(window), root.value, 0, 0, ctypes.byref(left), ctypes.byref(top),
                            ctypes.byref(child))
    return left.value, top.value, v[2].value, v[3].value

def desktop_passing_states():
    # A desktop's end of full screen can pass through no state on its way
    # back to the maximise beneath it (openbox does): reported between the
    # two, the way out stays a way out, also once the frame has stopped
    # watching it. A maximise of the desktop's after a way out is taken.
    look = frame_look(skins[0])
    bounds = (300, 120, 700, 640)
    process, log, window = start(skins[0], bounds)
    cap, top = Caption(bounds, look), Caption(full, look)
    click(cap.maximise, cap.y)
    set_state(window, "FULLSCREEN"); settle()
    set_state(window)
    # The passing maximise once the frame has taken the end of full screen,
    # while it still watches its way out (for 0.1 s where it finds none).
    for _ in range(1000):
        if bounds_now(window) == bounds:
            break
        time.sleep(0.002)
    set_state(window, "MAXIMIZED_VERT", "MAXIMIZED_HORZ")
    # The desktop's answer to the frame's request that it go.
    time.sleep(0.3)
    set_state(window)
    for seconds in (0.5, 2.5):
        time.sleep(seconds)
        if geometry(window) != bounds:
            fail("the desktop's passing maximise on its way out of full screen left the window at %s, not %s"
                 % (geometry(window), bounds))
    set_state(window); settle()
    click(cap.maximise, cap.y)
    set_state(window, "FULLSCREEN"); settle()
    click(top.maximise, top.y)
    if geometry(window) != bounds:
        fail("restored after the desktop's full screen, the window is at %s, not %s" % (geometry(window), bounds))
    settle()
    set_state(window, "MAXIMIZED_VERT", "MAXIMIZED_HORZ"); settle()
    if geometry(window) != full:
        fail("the desktop's maximise after a way out gave %s, not the whole screen" % (geometry(window),))
    click(top.maximise, top.y)
    # A desktop that deletes the state for none (fluxbox) ends the full
    # screen as well, though Qt tells nothing of it and then drops the next
    # full screen, which equals the last state it told.
    for n in (1, 2):
        settle()
        click(cap.maximise, cap.y)
        set_state(window, "FULLSCREEN"); settle()
        set_state(window, deleted=True)
        for _ in range(40):
            if bounds_now(window) == bounds:
                break
            time.sleep(0.05)
        if geometry(window) != bounds:
            fail("the desktop deleted the window's state (time %d), and the window stands at %s, not %s"
                 % (n, geometry(window), bounds))
    xdo("key", "alt+F4")
    wait_for_exit(process, log)
    if stored() != bounds + (0,):
        fail("closed after the desktop's passing states, the settings row keeps %s" % (stored(),))
    print("the desktop's passing states on its way out: %s" % (bounds,))

def first_skin(window, box, look):
    b, c = look["border"], look["caption"]
    band = b + c
    # Moved by the caption, then dropped 3 pixels from the top left corner: snapped to it.
    cap = Caption(box, look)
    drag(cap.middle, cap.y, 100, 50)
    moved = geometry(window)
    if moved != (box[0] + 100, box[1] + 50, box[2], box[3]):
        fail("the caption drag left the window at %s" % (moved,))
    cap = Caption(moved, look)
    drag(cap.middle, cap.y, 3 - moved[0], 3 - moved[1])
    snapped = geometry(window)
    if snapped != (0, 0, box[2], box[3]):
        fail("dropped 3 pixels from the screen's corner, the window stands at %s" % (snapped,))
    # A double click on the caption fills the screen; another gives the bounds back.
    cap = Caption(snapped, look)
    double_click(cap.middle, cap.y)
    if geometry(window) != full:
        fail("a double click on the caption gave %s, not the whole screen" % (geometry(window),))
    xdo("click", "--repeat", 2, "--delay", 80, 1); settle()
    if geometry(window) != snapped:
        fail("the second double click gave %s, not %s" % (geometry(window), snapped))
    # The bottom right corner sizes it.
    drag(snapped[2] - 2, snapped[3] - 2, 120, 90)
    sized = geometry(window)
    if sized != (0, 0, box[2] + 120, box[3] + 90):
        fail("the corner drag left the window at %s" % (sized,))
    check_frame(screenshot(), sized, look, "sized")
    # Rolled up by its button to the caption, down again through the system menu.
    cap = Caption(sized, look)
    click(cap.roll, cap.y)
    rolled = geometry(window)
    if rolled != (0, 0, sized[2], band + b):
        fail("rolled up, the window is %s, not its caption of %d pixels" % (rolled, band + b))
    save("frame-rolled-up.png", (0, 0, sized[2] + 20, band + b + 60))
    xdo("key", "alt+space"); settle()
    xdo("key", "d"); settle()
    if geometry(window) != sized:
        fail("Alt+Space, Roll down gave %s, not %s" % (geometry(window), sized))
    # Maximised, rolled up and down: maximised again; restored: the bounds.
    click(cap.maximise, cap.y)
    top = Caption(full, look)
    click(top.roll, top.y)
    if geometry(window) != (0, 0, screen_w, band + b):
        fail("a maximised window rolled up to %s" % (geometry(window),))
    click(top.roll, top.y)
    if geometry(window) != full:
        fail("a maximised window rolled down to %s, not the whole screen" % (geometry(window),))
    click(top.maximise, top.y)
    if geometry(window) != sized:
        fail("restored after the roll, the window is %s, not %s" % (geometry(window), sized))
    # The top edge to the screen's top, the bottom edge to its foot, the
    # caption far down, the top edge down to the foot: the caption bar stays
    # on the screen, and the window no higher than the screen.
    x = sized[0] + sized[2] // 2
    drag(x, sized[1] + b + c // 2, 0, 108)
    g = geometry(window)
    drag(x, g[1] + 1, 0, -g[1] - 1)
    g = geometry(window)
    drag(x, g[1] + g[3] - 2, 0, screen_h - 1 - (g[1] + g[3] - 2))
    g = geometry(window)
    if g[3] > screen_h:
        fail("sized by its edges, the window is %d pixels high on a %d pixel screen" % (g[3], screen_h))
    drag(x, g[1] + b + c // 2, 0, 700)
    g = geometry(window)
    drag(x, g[1] + 1, 0, screen_h - 1 - (g[1] + 1))
    g = geometry(window)
    if not (0 <= g[1] <= screen_h - band and g[3] <= screen_h):
        fail("after the edge and caption drags the window stands at %s, its caption bar off the screen" % (g,))
    # Dragged back by the caption that is left.
    drag(x, g[1] + b + c // 2, 0, 50 - g[1])
    g = geometry(window)
    if g[1] != 50:
        fail("the caption drag back left the window at %s" % (g,))
    return g

def dialogs(window):
    # The program's other windows: its dialogs and open menus.
    return [w for w in xdo("search", "--onlyvisible", "--class", "^kelvaris$").split() if w != window]

def alt_f4_closes(window, what):
    for _ in range(40):
        if len(dialogs(window)) == 1:
            break
        time.sleep(0.25)
    else:
        fail("%s: %d windows beside the main window, not the one dialog" % (what, len(dialogs(window))))
    settle()
    has_icon(dialogs(window)[0], what)
    xdo("key", "alt+F4")
    for _ in range(20):
        if not dialogs(window):
            return
        time.sleep(0.25)
    fail("%s: Alt+F4 left the dialog open" % what)

def dialogs_close_by_alt_f4(window, look):
    # Those that show no close button too: the about box, the position
    # editor, and the message window of the game that set-up ends.
    xdo("key", "alt+h"); settle()
    xdo("key", "Return")
    alt_f4_closes(window, "the about box")
    xdo("key", "alt+a"); settle()
    xdo("key", "Up", "Return")
    alt_f4_closes(window, "the position editor")
    xdo("key", "alt+a"); settle()
    xdo("key", "Up", "Return")
    for _ in range(40):
        editor = dialogs(window)
        if editor:
            break
        time.sleep(0.25)
    else:
        fail("the position editor did not open again")
    settle()
    # Clear Board, then Ready: no disc left, the game is over at once.
    x, y, _, _ = geometry(editor[0])
    left, top = x + look["border"] + 401 + 51 + 37, y + look["border"] + look["caption"]
    click(left, top + 232 + 12)
    click(left, top + 312 + 12)
    for _ in range(20):
        if editor[0] not in dialogs(window):
            break
        time.sleep(0.25)
    alt_f4_closes(window, "the message window")

def patch(x, y):
    # The pixels around a point: the look of a button there.
    return subprocess.run(["import", "-window", "root", "-crop", "24x12+%d+%d" % (x - 12, y - 6), "-depth", "8",
                           "rgb:-"], capture_output=True, env=env).stdout

def hover_ends(window, box, look):
    # A button lit under the pointer is dark again once the pointer has gone,
    # also where it went while a dialog or a menu held the mouse.
    b, c = look["border"], look["caption"]
    board = (box[0] + box[2] // 2, box[1] + box[3] * 2 // 3)
    close = (Caption(box, look).close, Caption(box, look).y)
    tool = (box[0] + b + 119, box[1] + b + c + 42)
    dark = {}
    for what, at in (("the close button", close), ("the Skins button", tool)):
        xdo("mousemove", *board); settle()
        dark[at] = patch(*at)
        xdo("mousemove", *at); settle()
        if patch(*at) == dark[at]:
            fail("%s at %d,%d shows no hover look" % ((what,) + at))
    # The about box opened by the keys with the pointer on the close button,
    # the pointer into the box, the box closed by its key, the pointer away.
    xdo("mousemove", *close); settle()
    xdo("key", "alt+h"); settle()
    xdo("key", "Return")
    for _ in range(20):
        if dialogs(window):
            break
        time.sleep(0.25)
    else:
        fail("the about box did not open")
    settle()
    about = geometry(dialogs(window)[0])
    xdo("mousemove", about[0] + about[2] // 2, about[1] + about[3] // 2); settle()
    xdo("key", "Return"); settle()
    xdo("mousemove", *board); settle()
    if patch(*close) != dark[close]:
        fail("the close button stays lit after the about box, with the pointer on the board")
    # Another skin chosen by the mouse from the Skins button's menu.
    skin = sql("Kelvaris.qdb", "SELECT SKIN_ID FROM USER_OPTIONS")[0][0]
    xdo("mousemove", *tool); settle()
    xdo("click", 1); settle()
    menu = dialogs(window)
    if len(menu) != 1:
        fail("the Skins button opened %d windows, not its menu" % len(menu))
    mx, my, mw, mh = geometry(menu[0])
    other = (skins.index(skin) + 1) % len(skins)
    click(mx + mw // 2, my + mh * (2 * other + 1) // (2 * len(skins)))
    if sql("Kelvaris.qdb", "SELECT SKIN_ID FROM USER_OPTIONS")[0][0] == skin:
        fail("no other skin was chosen from the Skins button's menu")
    xdo("mousemove", *board); settle()
    after = patch(*tool)
    # Over it and off again: its dark look in the new skin.
    xdo("mousemove", *tool); settle()
    xdo("mousemove", *board); settle()
    if after != patch(*tool):
        fail("the Skins button stays lit after a skin was chosen, with the pointer on the board")

def start_desktop():
    global desktop
    # icewm and fluxbox with their own settings only, none of the user's:
    # fluxbox's keys for its maximise and its full screen, its toolbar.
    command, own = [mode], dict(env, ICEWM_PRIVCFG=os.path.join(work, "icewm"))
    if mode == "fluxbox":
        folder = os.path.join(work, "fluxbox")
        os.makedirs(folder)
        with open(os.path.join(folder, "keys"), "w") as keys:
            keys.write("Mod1 F10 :Maximize\nMod1 F11 :Fullscreen\n")
        with open(os.path.join(folder, "init"), "w") as init:
            init.write("session.keyFile: %s\nsession.screen0.toolbar.visible: true\n"
                       "session.screen0.toolbar.placement: BottomCenter\n" % os.path.join(folder, "keys"))
        command += ["-rc", os.path.join(folder, "init")]
        own["HOME"] = folder
    desktop = subprocess.Popen(command, env=own, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(40):
        if "window id" in xprop("-root", "_NET_SUPPORTING_WM_CHECK"):
            break
        time.sleep(0.25)
    else:
        fail("%s did not start" % mode)
    if mode == "metacity":
        # tint2's own panel, 40 pixels high, at the foot: with its launcher,
        # task bar, tray and clock, metacity moves a window to the screen's
        # corner on its way into full screen.
        global panel
        rc = os.path.join(work, "tint2rc")
        stock = "/etc/xdg/tint2/tint2rc"
        settings = open(stock).read() if os.path.exists(stock) else "panel_items = LTSC\n"
        with open(rc, "w") as f:
            f.write(re.sub(r"(?m)^panel_(size|position) .*\n", "", settings) +
                    "panel_size = 100% 40\npanel_position = bottom center horizontal\n")
        panel = subprocess.Popen(["tint2", "-c", rc], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if mode in ("icewm", "fluxbox", "metacity"):
        # Its task bar or toolbar takes the foot of the screen from the work area.
        for _ in range(40):
            area = [int(v) for v in re.findall(r"\d+", xprop("-root", "_NET_WORKAREA").split("=")[-1])[:4]]
            if len(area) == 4 and area[3] < screen_h:
                break
            time.sleep(0.25)
        else:
            fail("%s shows no bar: the work area is %r" % (mode, xprop("-root", "_NET_WORKAREA").strip()))
        print("%s: work area %s" % (mode, area))

def wm_run():
    start_desktop()
    skin = skins[0]
    look = frame_look(skin)
    bounds = (300, 120, 700, 640)
    process, log, window = start(skin, bounds)
    if geometry(window) != bounds:
        fail("under %s the window starts at %s, not at its stored bounds %s" % (mode, geometry(window), bounds))

    def until(check, seconds=3):
        end = time.time() + seconds
        while not check() and time.time() < end:
            time.sleep(0.1)

    def maximised(way, hold=2 if mode == "openbox" else 1):
        # The desktop's state some time later, not only at once.
        until(lambda: "_NET_WM_STATE_FULLSCREEN" in net_state(window) and geometry(window) == full)
        time.sleep(hold)
        if "_NET_WM_STATE_FULLSCREEN" not in net_state(window):
            fail("%s: %s seconds later the desktop's state is %r" % (way, hold, net_state(window).strip()))
        if geometry(window) != full:
            fail("%s: the window covers %s, not the screen" % (way, geometry(window)))

    def filling():
        return re.findall(r"_NET_WM_STATE_(FULLSCREEN|MAXIMIZED_\w+)", net_state(window))

    def restored(way, at=bounds):
        until(lambda: not filling() and geometry(window) == at)
        if filling():
            fail("%s: the desktop still has the window %s" % (way, ", ".join(filling())))
        if geometry(window) != at:
            fail("%s: the window stands at %s, not at %s" % (way, geometry(window), at))

    # Clicks whose outcome the checks above wait for.
    def press(x, y):
        xdo("mousemove", x, y); time.sleep(0.25)
        xdo("click", 1)

    def press_twice(x, y):
        xdo("mousemove", x, y); time.sleep(0.25)
        xdo("click", "--repeat", 2, "--delay", 80, 1)

    def desktop_state(change):
        subprocess.run(["wmctrl", "-i", "-r", window, "-b", change], env=env)

    def minimised_and_back(way, minimise):
        minimise()
        until(lambda: iconic(window))
        if not iconic(window):
            fail("%s: the window was not iconified, %r" % (way, xprop("-id", window, "WM_STATE").strip()))
        subprocess.run(["wmctrl", "-i", "-a", window], env=env)
        until(lambda: not iconic(window))
        if iconic(window):
            fail("%s: the desktop did not bring the window back" % way)

    def dragged(way, x, y, dx, dy, expected, steps):
        # The pixel under the pointer at the press is under it at the release.
        drag(x, y, dx, dy, steps)
        if geometry(window) != expected:
            fail("%s by (%d, %d): the window is at %s, not %s" % (way, dx, dy, geometry(window), expected))

    cap, top = Caption(bounds, look), Caption(full, look)
    # First of all the desktop's full screen and its end: metacity moves a
    # window it has not moved before to the screen's corner on the way in.
    desktop_state("add,fullscreen"); maximised("the desktop's full screen first", 0.5)
    desktop_state("remove,fullscreen"); restored("the desktop's end of its full screen first")
    settle()
    press(cap.maximise, cap.y); maximised("maximise button")
    press(top.maximise, top.y); restored("restore button")
    press_twice(cap.middle, cap.y); maximised("double click")
    press_twice(top.middle, top.y); restored("second double click")
    system_menu_item(bounds, look, "x"); maximised("system menu, Maximize")
    system_menu_item(full, look, "r"); restored("system menu, Restore")
    # The desktop's own maximise, then each way out. Its own restore takes
    # its maximise away; openbox keeps that frozen under full screen, and
    # its menu offers no restore there.
    desktop_maximise = lambda: desktop_state("add,maximized_vert,maximized_horz")
    ways = [("the restore button", desktop_maximise, lambda: press(top.maximise, top.y)),
            ("a double click", desktop_maximise, lambda: press_twice(top.middle, top.y)),
            ("the system menu", desktop_maximise, lambda: system_menu_item(full, look, "r")),
            ("the desktop's end of full screen", desktop_maximise, lambda: desktop_state("remove,fullscreen"))]
    if mode in ("icewm", "fluxbox"):
        # fluxbox stretches the window to the work area's height, then to
        # its width, on the way in.
        ways += [("the desktop's restore", desktop_maximise,
                  lambda: desktop_state("remove,maximized_vert,maximized_horz"))]
    if mode == "icewm":
        ways += [("icewm's restore key", lambda: xdo("key", "alt+F10"), lambda: xdo("key", "alt+F5"))]
    if mode == "fluxbox":
        ways += [("fluxbox's maximise key twice", lambda: xdo("key", "alt+F10"), lambda: xdo("key", "alt+F10"))]
    for way, into, out in ways:
        # As a person would: not within a fraction of a second of the last restore.
        settle()
        into()
        maximised("the desktop's maximise before %s" % way, 0.5)
        out()
        restored("%s after the desktop's maximise" % way)
    # The desktop's maximise right behind its end of full screen, too soon
    # for Qt to report it: taken once the desktop still holds it. Or, when the
    # program is slow, its restore answering the end of full screen reaches
    # the desktop after that maximise and takes it away. Either way the
    # window and the desktop agree: never maximised behind the frame's back.
    def quick_second(way):
        time.sleep(0.5)
        until(lambda: ("_NET_WM_STATE_FULLSCREEN" in net_state(window) and geometry(window) == full)
              or (not filling() and geometry(window) == bounds), 6)
        taken = "_NET_WM_STATE_FULLSCREEN" in net_state(window)
        print("%s: %s" % (way, "taken" if taken else "restored"))
        if taken:
            maximised(way, 0.5)
            press(top.maximise, top.y); restored("restore after " + way)
        else:
            time.sleep(2.5)  # past the frame's second look at a state left standing
            restored(way)

    desktop_maximise(); maximised("the desktop's maximise before its quick second", 0.5)
    desktop_state("remove,fullscreen"); time.sleep(0.05); desktop_maximise()
    quick_second("the desktop's maximise 0.05 s after its end of full screen")
    settle()
    desktop_maximise(); maximised("the desktop's maximise before its quick second to a busy program", 0.5)
    process.send_signal(signal.SIGSTOP)
    desktop_state("remove,fullscreen"); time.sleep(0.05); desktop_maximise(); time.sleep(0.2)
    process.send_signal(signal.SIGCONT)
    quick_second("the desktop's end of full screen and maximise while the program was busy")
    press(cap.maximise, cap.y); maximised("maximise button again")
    desktop_state("remove,fullscreen")
    restored("the desktop's restore of the frame's maximise")
    press(cap.maximise, cap.y); maximised("maximise button after the desktop's restore")
    press(top.maximise, top.y); restored("restore button after the desktop's restore")
    # The desktop's full-screen toggle, and fluxbox's key for it, after the
    # maximise button: fluxbox then deletes the state, of which Qt tells
    # nothing, and leaves the window over the whole screen.
    settle()
    press(cap.maximise, cap.y); maximised("maximise button before the desktop's full-screen toggle", 0.5)
    desktop_state("toggle,fullscreen")
    restored("the desktop's full-screen toggle after the maximise button")
    if mode == "fluxbox":
        settle()
        press(cap.maximise, cap.y); maximised("maximise button before fluxbox's full-screen key", 0.5)
        xdo("key", "alt+F11")
        restored("fluxbox's full-screen key after the maximise button")
    # The desktop's own full screen is maximised to the frame: one restore.
    settle()
    desktop_state("add,fullscreen")
    maximised("the desktop's full screen", 0.5)
    press(top.maximise, top.y); restored("one restore button after the desktop's full screen")
    desktop_state("add,fullscreen")
    maximised("the desktop's full screen again", 0.5)
    desktop_state("remove,fullscreen"); restored("the desktop's end of its full screen")
    # Its full screen toggled on and off: metacity moves the window to the
    # screen's corner on the way in.
    settle()
    desktop_state("toggle,fullscreen")
    maximised("the desktop's full-screen toggle", 0.5)
    desktop_state("toggle,fullscreen"); restored("the desktop's full-screen toggle again")
    # Its maximise after its full screen: the bounds from before both.
    settle()
    desktop_maximise(); maximised("the desktop's maximise after its full screen", 0.5)
    desktop_state("remove,fullscreen"); restored("the desktop's end of full screen after its full screen")
    # Minimised in each state, and back as it was.
    minimised_and_back("minimise button", lambda: press(cap.minimise, cap.y)); restored("back from minimised")
    press(cap.maximise, cap.y); maximised("maximise before the minimise", 0.5)
    minimised_and_back("minimise button while maximised", lambda: press(top.minimise, top.y))
    maximised("back from minimised while maximised", 0.5)
    minimised_and_back("system menu, Minimize while maximised", lambda: system_menu_item(full, look, "n"))
    maximised("back from the system menu's minimise", 0.5)
    press(top.maximise, top.y); restored("restore after the minimise")
    # Moved by the caption and sized by a corner, in few steps and in many.
    x, y, w, h = bounds
    dragged("caption drag", cap.middle, cap.y, 100, 60, (x + 100, y + 60, w, h), 5)
    dragged("caption drag back", cap.middle + 100, cap.y + 60, -100, -60, bounds, 20)
    dragged("corner drag", x + w - 2, y + h - 2, 120, 90, (x, y, w + 120, h + 90), 5)
    dragged("corner drag back", x + w + 118, y + h + 88, -120, -90, bounds, 5)
    # Rolled up while maximised, and down again.
    press(cap.maximise, cap.y); maximised("maximise before the roll")
    press(top.roll, top.y); settle()
    b, c = look["border"], look["caption"]
    if geometry(window)[3] != 2 * b + c or "_NET_WM_STATE_FULLSCREEN" in net_state(window):
        fail("a maximised window rolled up to %s, %r" % (geometry(window), net_state(window).strip()))
    press(top.roll, top.y); maximised("rolled down")
    # Closed maximised: stored so, with the bounds from before.
    press(top.close, top.y)
    wait_for_exit(process, log)
    if stored() != bounds + (1,):
        fail("closed maximised, the settings row keeps %s" % (stored(),))
    process, log, window = start(skin, bounds, 1)
    maximised("a start stored maximised")
    press(top.maximise, top.y); restored("restore after the start")
    # Closed after the desktop's maximise and a restore: the bounds from before.
    desktop_state("add,maximized_vert,maximized_horz")
    maximised("the desktop's maximise after the start", 0.5)
    press(top.maximise, top.y); restored("restore after the desktop's maximise after the start")
    xdo("key", "alt+F4")
    wait_for_exit(process, log)
    if stored() != bounds + (0,):
        fail("closed restored, the settings row keeps %s" % (stored(),))
    for part in (desktop, panel):
        if part:
            part.kill()
    print("%s: every way into maximised kept the full-screen state; every way out gave %s back" % (mode, bounds))

if mode == "bare":
    bare_run()
else:
    wm_run()
print("PASS")
INNER

xvfb_session python3 "$work/session.py" "$work" "$program" "$shots" "$mode"
