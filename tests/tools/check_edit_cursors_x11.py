#!/usr/bin/env python3
"""The pointer's shape over `wirebench edit` on an X display: the cursor the window chooses shows
as the X cursor font's glyph for it. A Float box at grid (4, 4) linked to one at (30, 4): over the
link (window point (190, 40)) the window chooses its over-link cursor, the font's crosshair; over
empty space (600, 400) the arrow, the font's left_ptr. The oracle is the server itself: the
glyph is defined on the root window by this script (libX11 through ctypes) and the XFixes
extension's image of the shown cursor is read with the pointer over the root, then compared with
the image shown over the program's window. One Xvfb, one program.
Prints "ok cursors" or what differs; exits 1 on failure.

    check_edit_cursors_x11.py TOOL WORK_DIR
"""
import ctypes
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xvfb_display import XvfbDisplay, painted_screen, wait_for_window, window_origin  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

XC_X_CURSOR, XC_CROSSHAIR, XC_LEFT_PTR = 0, 34, 68


class CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort), ("cursor_serial", ctypes.c_ulong),
                ("pixels", ctypes.POINTER(ctypes.c_ulong)), ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


class Server:
    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.fixes = ctypes.CDLL("libXfixes.so.3")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XCreateFontCursor.restype = ctypes.c_ulong
        self.x11.XCreateFontCursor.argtypes = [ctypes.c_void_p, ctypes.c_uint]
        self.x11.XDefineCursor.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        self.fixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
        self.fixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open " + display)
        self.root = self.x11.XDefaultRootWindow(self.dpy)

    def define_root(self, glyph):
        self.x11.XDefineCursor(self.dpy, self.root, self.x11.XCreateFontCursor(self.dpy, glyph))
        self.x11.XSync(self.dpy, 0)

    def shown(self):
        """(width, height, xhot, yhot, pixels) of the cursor the server shows now."""
        image = self.fixes.XFixesGetCursorImage(self.dpy)
        if not image:
            return None
        c = image.contents
        picture = (c.width, c.height, c.xhot, c.yhot, tuple(c.pixels[i] & 0xFFFFFFFF for i in range(c.width * c.height)))
        self.x11.XFree(image)
        return picture


def xdotool(display, *args):
    return subprocess.run(["xdotool"] + list(args), env=dict(os.environ, DISPLAY=display), capture_output=True, text=True,
                          timeout=30)


def settled(server, want, seconds=30):
    """The shown cursor once it equals `want` (or what shows at the end of the time)."""
    end, got = time.monotonic() + seconds, None
    while time.monotonic() < end:
        got = server.shown()
        if got == want:
            break
        time.sleep(0.1)
    return got


def main():
    tool, work = sys.argv[1], sys.argv[2]
    path, blob = os.path.join(work, "cursors.json"), os.path.join(work, "cursors.bin")
    box = {"type": 11, "data": [{"f32": 10}, {"hex": "0000"}, {"f32": 1}]}
    r = wbrun.build(tool, path, blob, {"type": 1, "label": "root", "components": [dict(box, x=4, y=4), dict(box, x=30, y=4)],
                                       "links": [{"from": [0, 0], "to": [1, 0]}]}, run=subprocess.run)
    if r.returncode != 0:
        print("FAIL cursors: module build: %s" % r.stderr)
        return 1
    problems = []
    with XvfbDisplay() as display:
        server = Server(display)
        # The glyphs as the server shows them, the pointer over the bare root window.
        xdotool(display, "mousemove", "1270", "1015")
        wanted = {}
        for name, glyph in (("crosshair", XC_CROSSHAIR), ("left_ptr", XC_LEFT_PTR)):
            server.define_root(glyph)
            time.sleep(0.2)
            wanted[name] = server.shown()
        if wanted["crosshair"] == wanted["left_ptr"]:
            problems.append("the server shows the two glyphs alike")
        # A window that defined no cursor would show the root's: neither of the two.
        server.define_root(XC_X_CURSOR)
        p = subprocess.Popen([tool, "edit", blob, "--bare", "--seconds", "60"], env=dict(os.environ, DISPLAY=display),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            wid = wait_for_window(display, "cursors\\.bin$", p)
            if not wid or painted_screen(display, wid) is None:
                problems.append("no painted window")
            else:
                left, top = window_origin(display, wid)
                for name, at in (("left_ptr", (600, 400)), ("crosshair", (190, 40)), ("left_ptr", (600, 400))):
                    xdotool(display, "mousemove", str(left + at[0]), str(top + at[1]))
                    got = settled(server, wanted[name])
                    if got != wanted[name]:
                        problems.append("over %r the cursor is not the font's %s (%s)" %
                                        (at, name, got[:4] if got else None))
        finally:
            p.kill()
            p.communicate()
    return 1 if wbrun.report_case("cursors", problems) else 0


if __name__ == "__main__":
    sys.exit(main())
