"""An Xvfb of the test's own on a free display number (-displayfd), for the checks that open X
windows: `with XvfbDisplay() as display:` gives ":N" while the server runs, once a client has
reached it. The waits below replace sleeps: each polls the X server for the state the next input
needs and gives up only after a bound far beyond a loaded machine's delays.

    wid = wait_for_window(display, "Wirebench - " + path, process)  # its window, or "" when it ended
    wait_for_focus(display, lambda focus: focus != wid)             # the keyboard moved elsewhere
    close_box(display, wid)                                          # closed as a window manager closes it

The screen is 1280 x 1024 pixels unless `screen="WxH"` asks for another size.
`XvfbDisplay(window_manager=True)` runs openbox on it as well, as a desktop does: windows then sit
in a frame where the window manager put them, menus and tooltips must come up unmanaged at their
screen points, and dialogs over the window they belong to. `move_away(display, wid)` then moves a
window to MOVED (well away from the screen's corner, where a window without window manager sits)
and waits until it got there, so that a check's screen positions are tested away from 0,0.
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


def _first_key(display):
    """The first key that XTEST types on a new server gives the server XTEST's keymap, and every
    client then hears that the keymap changed: a window manager takes up its key bindings again,
    and a key typed meanwhile (the Tab of an Alt+Tab) misses them. One key (Shift) here, before
    any other client runs, makes that change while it disturbs nobody."""
    subprocess.run(["xdotool", "key", "shift"], env=dict(os.environ, DISPLAY=display), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=30)


class XvfbDisplay:
    def __init__(self, window_manager=False, screen="1280x1024"):
        self.window_manager = window_manager
        self.screen = screen
        self.manager = None

    def __enter__(self):
        # Servers starting at once try the same display numbers; one start at a time among the
        # checks, and a server that no client reaches is replaced by another.
        with open(os.path.join(tempfile.gettempdir(), "wb-xvfb-start.lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            for _ in range(3):
                display = self._start()
                if _client_reaches(display):
                    _first_key(display)
                    if self.window_manager:
                        self._start_window_manager(display)
                    return display
                self.__exit__()
        raise RuntimeError("Xvfb started on %s, but no client reaches it" % display)

    def _start(self):
        read, write = os.pipe()
        # -noreset: the server stays as it is when its last client leaves (a check's programs come and
        # go), instead of starting over while the next one connects.
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", self.screen + "x24", "-nolisten",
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

    def _start_window_manager(self, display):
        """openbox on the display, once it manages the screen (it names its check window on the
        root, as window managers that follow the desktop conventions do)."""
        env = dict(os.environ, DISPLAY=display)
        # Its settings and session files in a folder of its own, not the user's.
        self.home = tempfile.mkdtemp(prefix="wb-openbox-")
        env.update(HOME=self.home, XDG_CONFIG_HOME=self.home, XDG_CACHE_HOME=self.home, XDG_DATA_HOME=self.home)
        self.manager = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        end = time.monotonic() + 60
        while time.monotonic() < end and self.manager.poll() is None:
            r = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True, text=True)
            if "window id #" in r.stdout:
                return
            time.sleep(0.05)
        raise RuntimeError("openbox did not start on %s" % display)

    def __exit__(self, *exc):
        if self.manager:
            self.manager.terminate()
            self.manager.wait(timeout=10)
            self.manager = None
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


def open_edit_window(tool, built, env, extra=(), moved=None):
    """`TOOL edit BUILT --bare` with EXTRA on the display of ENV (its --seconds a last resort far
    beyond any wait): the process and its window, "" when none came (the process then killed).
    With MOVED (a screen point) the window is moved there first (move_away)."""
    edit = subprocess.Popen([tool, "edit", built, "--bare", "--seconds", "600"] + list(extra),
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
    wid = wait_for_window(env["DISPLAY"], "Wirebench - " + built, edit)
    if not wid:
        edit.kill()
    elif moved:
        move_away(env["DISPLAY"], wid, moved)
    return edit, wid


def xdotool_in(env):
    """xdotool on the display of ENV, its words given as arguments; a failure raises."""
    def xdo(*args):
        subprocess.run(["xdotool"] + [str(a) for a in args], check=True, env=env)
    return xdo


# The key names of the headless `key:` steps that X names otherwise (X's key symbols).
_X_KEYS = {"Shift": "shift", "Ctrl": "ctrl", "Alt": "alt", "Space": "space", "Backspace": "BackSpace",
           "PageUp": "Prior", "PageDown": "Next"}


def x_keys(names):
    """A headless `key:` step's names (Ctrl+S, Shift+F3, Right) as the keys a hand presses, in
    xdotool's words. A letter is its key alone: "S" would have xdotool hold Shift as well to type
    a capital, which the headless step does not."""
    keys = []
    for name in names.split("+"):
        keys.append(name.lower() if len(name) == 1 and name.isalpha() else _X_KEYS.get(name, name))
    return "+".join(keys)


def play_steps(display, wid, steps, pause=0.15):
    """The `--step`s of `wirebench edit --headless` (click:X,Y, dblclick:X,Y, rclick:X,Y,
    drag:X1,Y1,X2,Y2, move:X,Y, a button's press or release alone: down:X,Y, up:X,Y, rdown:X,Y,
    rup:X,Y, key:NAME with Ctrl+ or Shift+, type:TEXT, wheel:X,Y,N, wait:SECONDS) played with
    xdotool on the window, its points in the window's client pixels wherever the window is: the
    pointer moved before each press or release, a drag in ten moves as a hand makes it."""
    def xdo(*args):
        subprocess.run(["xdotool"] + [str(a) for a in args], check=True, env=dict(os.environ, DISPLAY=display),
                       timeout=60)
    alone = {"move": (), "down": ("mousedown", 1), "up": ("mouseup", 1), "rdown": ("mousedown", 3),
             "rup": ("mouseup", 3)}
    for step in steps:
        kind, _, rest = step.partition(":")
        numbers = ([int(v) for v in rest.split(",")]
                   if kind in ("click", "dblclick", "rclick", "drag", "wheel") or kind in alone else [])
        if kind in alone:
            xdo("mousemove", "--window", wid, numbers[0], numbers[1], *alone[kind])
        elif kind == "click":
            xdo("mousemove", "--window", wid, numbers[0], numbers[1], "click", 1)
        elif kind == "rclick":
            xdo("mousemove", "--window", wid, numbers[0], numbers[1], "click", 3)
        elif kind == "dblclick":
            xdo("mousemove", "--window", wid, numbers[0], numbers[1], "click", "--repeat", 2, "--delay", 60, 1)
        elif kind == "drag":
            x1, y1, x2, y2 = numbers
            xdo("mousemove", "--window", wid, x1, y1, "mousedown", 1)
            for k in range(1, 11):
                xdo("mousemove", "--window", wid, x1 + round((x2 - x1) * k / 10), y1 + round((y2 - y1) * k / 10))
            xdo("mouseup", 1)
        elif kind == "wheel":
            xdo("mousemove", "--window", wid, numbers[0], numbers[1], "click", "--repeat", abs(numbers[2]),
                4 if numbers[2] > 0 else 5)
        elif kind == "key":
            xdo("key", "--clearmodifiers", x_keys(rest))
        elif kind == "type":
            xdo("type", "--delay", 30, rest)
        elif kind == "wait":
            time.sleep(float(rest))
            continue
        else:
            raise ValueError("no such step: " + step)
        time.sleep(pause)


def output_of(process, timeout=120):
    """The output of a process given TIMEOUT seconds to end on its own, killed after that."""
    try:
        return process.communicate(timeout=timeout)[0]
    except subprocess.TimeoutExpired:
        process.kill()
        return process.communicate()[0]


def wait_until(test, seconds=60, step=0.1):
    """Whether test() came true within the time, asked every STEP seconds."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if test():
            return True
        time.sleep(step)
    return False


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
    """The window's client area's corner on the screen, as the server says (xdotool's window
    geometry counts a window manager's frame offset twice)."""
    import re
    info = subprocess.run(["xwininfo", "-id", str(wid)], env=dict(os.environ, DISPLAY=display), capture_output=True,
                          text=True, timeout=30).stdout
    x = re.search(r"Absolute upper-left X:\s+(-?\d+)", info)
    y = re.search(r"Absolute upper-left Y:\s+(-?\d+)", info)
    if not x or not y:
        raise RuntimeError("no window %s" % wid)
    return int(x.group(1)), int(y.group(1))


# Where move_away puts a window: away from the screen's corner, inside a 1280 x 1024 screen for
# the editor's window (its size is the checks' own).
MOVED = (200, 108)


def move_away(display, wid, to=MOVED, seconds=60):
    """Moves the window to TO as `xdotool windowmove` does (a window manager puts its frame's
    corner there, the client area lies inside the frame) and waits until it has moved and stays
    put; answers its client area's corner on the screen. Raises when it does not move."""
    start = window_origin(display, wid)
    if start == tuple(to):
        return start
    _xdotool(display, "windowmove", wid, to[0], to[1])
    end, last = time.monotonic() + seconds, None
    while time.monotonic() < end:
        at = window_origin(display, wid)
        if at != start and at == last and at[0] >= to[0] and at[1] >= to[1]:
            # A window manager moves the frame first and tells the client after: one more turn for
            # the client to hear it.
            time.sleep(0.2)
            return at
        last = at
        time.sleep(0.1)
    raise RuntimeError("window %s is at %s, not moved to %s" % (wid, window_origin(display, wid), to))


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


def popups(display):
    """The shown override-redirect windows on the root (menus, tooltips, drag images: the windows
    no window manager frames): {id: (x, y, width, height)}."""
    import re
    found = {}
    tree = subprocess.run(["xwininfo", "-root", "-children"], env=dict(os.environ, DISPLAY=display),
                          capture_output=True, text=True, timeout=30).stdout
    for wid in re.findall(r"^\s+(0x[0-9a-f]+) ", tree, re.M):
        info = subprocess.run(["xwininfo", "-id", wid], env=dict(os.environ, DISPLAY=display), capture_output=True,
                              text=True, timeout=30).stdout
        if "IsViewable" not in info or "Override Redirect State: yes" not in info:
            continue
        value = {k: int(v) for k, v in re.findall(r"(Absolute upper-left [XY]|Width|Height):\s+(-?\d+)", info)}
        if len(value) == 4:
            found[wid] = (value["Absolute upper-left X"], value["Absolute upper-left Y"], value["Width"], value["Height"])
    return found


def wait_for_popup(display, before, seconds=30):
    """The first shown override-redirect window that is not among BEFORE (popups()'s ids) within
    the time: (id, (x, y, width, height)), or None."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        for wid, place in popups(display).items():
            if wid not in before:
                return wid, place
        time.sleep(0.1)
    return None


def pointer(display):
    """The pointer's screen point."""
    out = _xdotool(display, "getmouselocation", "--shell").stdout
    place = dict(line.split("=", 1) for line in out.split())
    return int(place["X"]), int(place["Y"])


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


def window_titles(display, wid):
    """A top-level window's title as desktops read it: (_NET_WM_NAME as UTF-8, WM_NAME decoded from
    its STRING or COMPOUND_TEXT), each None when unset or of another type."""
    import re
    out = subprocess.run(["xprop", "-id", str(wid), "_NET_WM_NAME", "WM_NAME"],
                         env=dict(os.environ, DISPLAY=display, LANG="C.UTF-8", LC_ALL="C.UTF-8"),
                         capture_output=True, timeout=30).stdout.decode("utf-8", "replace")
    net = re.search(r'^_NET_WM_NAME\(UTF8_STRING\) = "(.*)"$', out, re.M)
    name = re.search(r'^WM_NAME\((?:STRING|COMPOUND_TEXT)\) = "(.*)"$', out, re.M)
    return net.group(1) if net else None, name.group(1) if name else None


def desktop_names(display, wid):
    """What task bars and window rules tell a top-level window by: its WM_CLASS (a tuple of its
    instance and class names, empty when unset) and its _NET_WM_PID (None when unset)."""
    import re
    out = subprocess.run(["xprop", "-id", str(wid), "WM_CLASS", "_NET_WM_PID"], env=dict(os.environ, DISPLAY=display),
                         capture_output=True, text=True, timeout=30).stdout
    names = re.search(r"^WM_CLASS\(STRING\) = (.*)$", out, re.M)
    pid = re.search(r"^_NET_WM_PID\(CARDINAL\) = (\d+)$", out, re.M)
    return (tuple(re.findall(r'"([^"]*)"', names.group(1))) if names else (),
            int(pid.group(1)) if pid else None)

