#!/usr/bin/env bash
# The skinned frame of the real program under Xvfb, where no window manager
# moves or sizes a window. In every shipped skin the border is drawn in the
# skin's colours and the caption bar shows "Kelvaris v. 2.0". In the first,
# a drag on the caption moves the window and snaps it to the screen edge, a
# double click maximises and restores it, a drag on a corner sizes it, the
# roll-up button and the system menu (Alt+Space) roll it up and down, and the
# close button ends the program with the bounds written; the others end by
# Alt+F4. With a third argument, screenshots of each skin and of the
# rolled-up window go to that folder.
# Usage: frame-xvfb.sh <kelvaris> <built data folder> [screenshot folder]; exit 77 = skipped.
set -euo pipefail
shots=${3:+$(realpath "$3")}
source "$(dirname "$(realpath "$0")")/xvfb-kit.sh"
xvfb_folder "$1" "$2" xdotool import python3

cat >"$work/session.py" <<'INNER'
import os, re, sqlite3, subprocess, sys, time, zlib

work, program, shots = sys.argv[1], sys.argv[2], sys.argv[3]
screen_w, screen_h = 1600, 900
env = dict(os.environ, QT_QPA_PLATFORM="xcb")
env.pop("WAYLAND_DISPLAY", None)

def fail(message, log=None):
    print("FAIL:", message)
    if log and os.path.exists(log):
        print(open(log).read())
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

skins = [r[0] for r in sql("Skins.qdb", "SELECT ID FROM SKINS ORDER BY ID")]
if not skins:
    fail("Skins.qdb holds no skin")
for n, skin in enumerate(skins):
    look = frame_look(skin)
    b, c = look["border"], look["caption"]
    sql("Kelvaris.qdb", "UPDATE USER_OPTIONS SET SKIN_ID = %d, LANGUAGE_ID = 1, HASH_ID = 1, ANALYSE_MODE = 0, "
        "FORM_LEFT = 0, FORM_TOP = 0, FORM_WIDTH = 0, FORM_HEIGHT = 0, FORM_MAXIMIZED = 0, "
        "GAME_INFO_SHOWN = 1" % skin)
    log = os.path.join(work, "program%d.log" % skin)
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
    box = geometry(window)
    if box != (472, 108, 656, 684):
        fail("skin %d: the window stands at %s, not at the default bounds" % (skin, box))
    check_frame(screenshot(), box, look, "skin %d" % skin)
    save("frame-skin%d.png" % skin, (box[0] - 10, box[1] - 10, box[2] + 20, box[3] + 20))

    def caption(box):
        # The middle of the caption bar, and of its close and roll-up buttons:
        # from the right, each c + 2 wide, 2 apart and 2 from the bar's end.
        y = box[1] + b + c // 2
        close_x = box[0] + box[2] - b - 2 - (c + 2) // 2
        return box[0] + box[2] // 2, y, close_x, close_x - (c + 2) - 2

    if n == 0:
        # Moved by the caption, then dropped 3 pixels from the top left corner: snapped to it.
        middle, y, _, _ = caption(box)
        drag(middle, y, 100, 50)
        moved = geometry(window)
        if moved != (box[0] + 100, box[1] + 50, box[2], box[3]):
            fail("the caption drag left the window at %s" % (moved,))
        middle, y, _, _ = caption(moved)
        drag(middle, y, 3 - moved[0], 3 - moved[1])
        snapped = geometry(window)
        if snapped != (0, 0, box[2], box[3]):
            fail("dropped 3 pixels from the screen's corner, the window stands at %s" % (snapped,))
        # A double click on the caption fills the screen; another gives the bounds back.
        middle, y, _, _ = caption(snapped)
        xdo("mousemove", middle, y); settle()
        xdo("click", "--repeat", 2, "--delay", 80, 1); settle()
        if geometry(window) != (0, 0, screen_w, screen_h):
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
        _, y, close_x, roll_x = caption(sized)
        xdo("mousemove", roll_x, y); settle()
        xdo("click", 1); settle()
        rolled = geometry(window)
        if rolled != (0, 0, sized[2], 2 * b + c):
            fail("rolled up, the window is %s, not its caption of %d pixels" % (rolled, 2 * b + c))
        save("frame-rolled-up.png", (0, 0, sized[2] + 20, 2 * b + c + 60))
        xdo("key", "alt+space"); settle()
        xdo("key", "d"); settle()
        if geometry(window) != sized:
            fail("Alt+Space, Roll down gave %s, not %s" % (geometry(window), sized))
        final = sized
        xdo("mousemove", close_x, y); settle()
        xdo("click", 1)
    else:
        final = box
        xdo("windowfocus", "--sync", window); settle()
        xdo("key", "alt+F4")
    wait_for_exit(process, log)
    row = sql("Kelvaris.qdb", "SELECT FORM_LEFT, FORM_TOP, FORM_WIDTH, FORM_HEIGHT, FORM_MAXIMIZED FROM USER_OPTIONS")[0]
    if row != final + (0,):
        fail("skin %d: the settings row keeps %s, not %s" % (skin, row, final + (0,)))
    print("skin %d: frame %d px, caption %d px, closed at %s" % (skin, b, c, final))
print("PASS")
INNER

xvfb_session python3 "$work/session.py" "$work" "$program" "$shots"
