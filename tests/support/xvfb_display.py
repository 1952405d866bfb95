"""An Xvfb of the test's own on a free display number (-displayfd), for the checks that open X
windows: `with XvfbDisplay() as display:` gives ":N" while the server runs, once a client has
reached it. The waits below replace sleeps: each polls the X server for the state the next input
needs and gives up only after a bound far beyond a loaded machine's delays.

    wid = wait_for_window(display, "Wirebench - " + path, process)  # its window, or "" when it ended
    wait_for_focus(display, lambda focus: focus != wid)             # the keyboard moved elsewhere
    close_box(display, wid)                                          # closed as a window manager closes it
"""
import ctypes
import fcntl
import os
import subprocess
import tempfile
import time


def _client_reaches(display):
    """Whether an X client opens the display (xdotool asks the server for the screen's size)."""
    try:
        r = subprocess.run(["xdotool", "getdisplaygeometry"], env=dict(os.environ, DISPLAY=display),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
    except subprocess.TimeoutExpired:
        return False
    return r.returncode == 0


class XvfbDisplay:
    def __enter__(self):
        # Servers starting at once try the same display numbers; one start at a time among the
        # checks, and a server that no client reaches is replaced by another.
        with open(os.path.join(tempfile.gettempdir(), "wb-xvfb-start.lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            for _ in range(3):
                display = self._start()
                if _client_reaches(display):
                    return display
                self.__exit__()
        raise RuntimeError("Xvfb started on %s, but no client reaches it" % display)

    def _start(self):
        read, write = os.pipe()
        # -noreset: the server stays as it is when its last client leaves (a check's programs come and
        # go), instead of starting over while the next one connects.
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten",
                                         "tcp", "-noreset"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start")
                number += chunk
        return ":" + number.decode().strip()

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=10)


def _xdotool(display, *args):
    return subprocess.run(["xdotool"] + [str(a) for a in args], env=dict(os.environ, DISPLAY=display),
                          capture_output=True, text=True, timeout=30)


def wait_for_window(display, title, process, seconds=120):
    """The first window whose name matches title, once it is viewable; "" when the process ended
    first or none came within the time (a sanitized program starting on a loaded machine)."""
    end = time.monotonic() + seconds
    while time.monotonic() < end and process.poll() is None:
        ids = _xdotool(display, "search", "--onlyvisible", "--name", title).stdout.split()
        if ids:
            return ids[0]
        time.sleep(0.05)
    return ""


def open_edit_window(tool, built, env, extra=()):
    """`TOOL edit BUILT --bare` with EXTRA on the display of ENV (its --seconds a last resort far
    beyond any wait): the process and its window, "" when none came (the process then killed)."""
    edit = subprocess.Popen([tool, "edit", built, "--bare", "--seconds", "600"] + list(extra),
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
    wid = wait_for_window(env["DISPLAY"], "Wirebench - " + built, edit)
    if not wid:
        edit.kill()
    return edit, wid


def xdotool_in(env):
    """xdotool on the display of ENV, its words given as arguments; a failure raises."""
    def xdo(*args):
        subprocess.run(["xdotool"] + [str(a) for a in args], check=True, env=env)
    return xdo


def output_of(process, timeout=120):
    """The output of a process given TIMEOUT seconds to end on its own, killed after that."""
    try:
        return process.communicate(timeout=timeout)[0]
    except subprocess.TimeoutExpired:
        process.kill()
        return process.communicate()[0]


def focus(display):
    """The window that has the keyboard (0 when none of a client's does)."""
    out = _xdotool(display, "getwindowfocus", "-f").stdout.split()
    return out[0] if out else "0"


def wait_for_focus(display, wanted, seconds=60):
    """Whether the keyboard focus came to satisfy wanted(window id) within the time: the program
    handled what moved it, so keys sent now reach that window."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if wanted(focus(display)):
            return True
        time.sleep(0.05)
    return False


# The schematic's background and grid lines.
GRID = {(0xDC,) * 3, (0xC4,) * 3, (0xD0,) * 3}


def window_origin(display, wid):
    geometry = _xdotool(display, "getwindowgeometry", "--shell", wid).stdout
    place = dict(line.split("=", 1) for line in geometry.split())
    return int(place["X"]), int(place["Y"])


def painted_screen(display, wid, empty=(600, 400), seconds=60):
    """The screen once the schematic window has painted (its grid shows at the empty point) and
    shows the same two grabs running, instead of a fixed sleep after it appeared; None when it did
    not within the time. An unpainted window shows what was on the screen before it."""
    from PIL import ImageGrab
    left, top = window_origin(display, wid)
    end, last = time.monotonic() + seconds, None
    while time.monotonic() < end:
        im = ImageGrab.grab(xdisplay=display).convert("RGB")
        if im.getpixel((left + empty[0], top + empty[1])) in GRID and last is not None and \
           list(im.getdata()) == list(last.getdata()):
            return im
        last = im
        time.sleep(0.2)
    return None


def close_box(display, wid):
    """What a window manager sends when the close box is pressed: WM_DELETE_WINDOW."""
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XFlush.argtypes = x.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("l", ctypes.c_long * 5), ("pad", ctypes.c_long * 16)]

    d = x.XOpenDisplay(display.encode())
    event = ClientMessage(type=33, window=int(wid), message_type=x.XInternAtom(d, b"WM_PROTOCOLS", 0), format=32)
    event.l[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
    x.XSendEvent(d, int(wid), 0, 0, ctypes.byref(event))
    x.XFlush(d)
    x.XCloseDisplay(d)
