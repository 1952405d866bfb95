#!/usr/bin/env python3
"""The schematic window of `wirebench edit` against `wirebench draw module` and against a picture
python draws on its own. Starts its own Xvfb on a free display number (-displayfd), so it runs
anywhere, CI included. Prints "ok CASE" per case, or what differs, and exits 1 when any case fails.

    check_edit_window.py TOOL WORK_DIR FIXTURES_DIR CASE...

Cases:
  same-pixels   for two module files at two scales: the window on the X display (read back from
                the X server), the headless window and `draw module` give the same pixels.
  grid          the background python computes from the printed zoom and scroll (a 1-pixel minor
                line every zoom pixels, a major one every fifth, horizontal lines over vertical
                ones, the outside colour before the extent's origin) is what the window shows in
                the bottom rows of the frame, where no component reaches.
  selection     a selected component: the window on the X display and the headless window give
                the same pixels, and the middle of the item's left and right edges shows the
                selection border colour on the two pixels its 2-pixel outline covers there.
  scrolled      the view moved 3 grid units right through the scroll bar: the X11 and the headless
                window give the same pixels, and where the printed scroll moved it, each pixel is
                `draw module`'s pixel that many columns further right.
  stays-open    without --seconds the window stays open until it is closed, and the program
                ends cleanly on SIGTERM.
"""
import os
import subprocess
import sys
import time

from PIL import Image, ImageChops

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xvfb_display import XvfbDisplay  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

SELECTION_BORDER = (0x3C, 0x8C, 0xDC)


def run(args, display=None):
    """A wirebench command on DISPLAY (none: without one), in the check's batch for that display."""
    env = dict(os.environ)
    if display:
        env["DISPLAY"] = display
    else:
        env.pop("DISPLAY", None)
    return wbrun.call(args, capture_output=True, text=True, env=env)


def differs(a_path, b_path):
    a = Image.open(a_path).convert("RGB")
    b = Image.open(b_path).convert("RGB")
    if a.size != b.size:
        return "sizes %s and %s" % (a.size, b.size)
    box = ImageChops.difference(a, b).getbbox()
    return "differ within %s" % (box,) if box else None


def case_same_pixels(tool, work, fixtures, display):
    problems = []
    for name in ("small_module.bin", "two_in_four_out.bin"):
        for scale in ("1", "2"):
            module = os.path.join(fixtures, name)
            base = os.path.join(work, "%s-%s" % (name, scale))
            r = run([tool, "draw", "module", module, base + "-draw.png", "--scale", scale])
            if r.returncode:
                return ["draw module %s: %s" % (name, r.stdout + r.stderr)]
            for mode, extra, disp in (("x11", [], display), ("headless", ["--headless"], None)):
                r = run([tool, "edit", module, "--bare", "--fit", "--scale", scale, "--seconds", "0.2", "--screenshot",
                         base + "-" + mode + ".png"] + extra, disp)
                if r.returncode:
                    problems.append("edit %s %s: %s" % (mode, name, r.stdout + r.stderr))
                    continue
                why = differs(base + "-draw.png", base + "-" + mode + ".png")
                if why:
                    problems.append("%s at scale %s, %s window against draw module: %s" % (name, scale, mode, why))
    return problems


def edited_both_ways(tool, module, options, name, work, display):
    """`edit` of module at scale 2 with options, on the X display and headless, each with a
    screenshot: ({mode: picture}, {mode: printed lines}), or (None, the problem)."""
    shots, printed = {}, {}
    for mode, extra, disp in (("x11", [], display), ("headless", ["--headless"], None)):
        shots[mode] = os.path.join(work, "%s-%s.png" % (name, mode))
        r = run([tool, "edit", module, "--bare", "--fit", "--scale", "2"] + options
                + ["--seconds", "0.2", "--screenshot", shots[mode]] + extra, disp)
        if r.returncode:
            return None, "edit %s: %s" % (mode, r.stdout + r.stderr)
        printed[mode] = r.stdout.splitlines()
    return shots, printed


def case_grid(tool, work, fixtures, display):
    shot = os.path.join(work, "grid.png")
    r = run([tool, "edit", os.path.join(fixtures, "small_module.bin"), "--bare", "--fit", "--scale", "2", "--seconds", "0.2",
             "--screenshot", shot], display)
    if r.returncode:
        return ["edit: " + r.stdout + r.stderr]
    view = next(line for line in r.stdout.splitlines() if line.startswith("view: "))
    parts = view.replace(",", "").split()
    zoom, sx, sy = int(float(parts[2])), int(float(parts[4])), int(float(parts[5]))
    picture = Image.open(shot).convert("RGB")
    w, h = picture.size
    wrong = [(x, y) for y in range(h - zoom // 2, h) for x in range(w)
             if picture.getpixel((x, y)) != wbrun.grid_pixel(x + sx, y + sy, zoom)]
    return ["%d background pixels differ, first %s" % (len(wrong), wrong[:3])] if wrong else []


def case_selection(tool, work, fixtures, display):
    module = os.path.join(fixtures, "two_in_four_out.bin")
    shots, printed = edited_both_ways(tool, module, ["--select", "0"], "selected", work, display)
    if not shots:
        return [printed]
    rect = None
    for mode, lines in printed.items():
        line = next((l for l in lines if l.startswith("selected: ")), None)
        if not line:
            return ["edit %s printed no selected item: %s" % (mode, "\n".join(lines))]
        rect = [int(round(float(v))) for v in line.split()[1:]]
    problems = []
    why = differs(shots["x11"], shots["headless"])
    if why:
        problems.append("selected item, x11 window against headless: " + why)
    picture = Image.open(shots["headless"]).convert("RGB")
    x, y, w, h = rect
    for edge in (x, x + w):
        row = [picture.getpixel((px, y + h // 2)) for px in (edge - 1, edge, edge + 1)]
        if SELECTION_BORDER not in row:
            problems.append("no outline pixel at x %d of row %d: %s" % (edge, y + h // 2, row))
    return problems


def case_scrolled(tool, work, fixtures, display):
    module = os.path.join(fixtures, "two_in_four_out.bin")
    drawn = os.path.join(work, "scroll-draw.png")
    r = run([tool, "draw", "module", module, drawn, "--scale", "2"])
    if r.returncode:
        return ["draw module: " + r.stdout + r.stderr]
    shots, printed = edited_both_ways(tool, module, ["--hscroll", "3"], "scrolled", work, display)
    if not shots:
        return [printed]
    shift = None
    for mode, lines in printed.items():
        view = next((l for l in lines if l.startswith("view: ")), "")
        moved = next((l for l in lines if l.startswith("scrolled: ")), "")
        if not view or not moved:
            return ["edit %s printed no scroll: %s" % (mode, "\n".join(lines))]
        shift = int(float(moved.split()[1])) - int(float(view.replace(",", "").split()[4]))
    problems = []
    if shift != 3 * 16:
        problems.append("the view moved %d pixels, not 3 grid units at zoom 16" % shift)
    why = differs(shots["x11"], shots["headless"])
    if why:
        problems.append("scrolled view, x11 window against headless: " + why)
    window = Image.open(shots["x11"]).convert("RGB")
    reference = Image.open(drawn).convert("RGB")
    w, h = window.size
    if shift <= 0 or shift >= w:
        return problems
    expected = reference.crop((shift, 0, w, h))
    box = ImageChops.difference(window.crop((0, 0, w - shift, h)), expected).getbbox()
    if box:
        problems.append("scrolled window against draw module moved %d pixels: differ within %s" % (shift, box))
    return problems


def case_stays_open(tool, work, fixtures, display):
    env = dict(os.environ, DISPLAY=display)
    p = subprocess.Popen([tool, "edit", os.path.join(fixtures, "small_module.bin"), "--bare"], env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    time.sleep(0.5)
    if p.poll() is not None:
        return ["the window did not stay open: " + p.stdout.read() + p.stderr.read()]
    p.terminate()
    p.wait(timeout=10)
    return []


def main():
    tool, work, fixtures = sys.argv[1:4]
    failed = False
    with XvfbDisplay() as display:
        for case in sys.argv[4:]:
            problems = globals()["case_" + case.replace("-", "_")](tool, work, fixtures, display)
            failed = wbrun.report_case(case, problems) or failed
        wbrun.close()  # before the display goes
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
