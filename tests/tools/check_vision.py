#!/usr/bin/env python3
"""The vision components through `wirebench run` on images drawn here with numpy (written with
cv2), against python3-opencv running the same operations: each run feeds image files to a
Bitmap input and writes the printed bitmaps with --bitmap-dir, which are read back and compared
pixel for pixel. All runs of the table go through one `wirebench batch`.

    check_vision.py TOOL WORK_DIR
"""
import json
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

BLUR, EDGE, COLOUR, MOTION, TRACKER, FEATURE, DELAY, SAVE, CAPTURE = 595, 650, 598, 599, 597, 596, 602, 600, 648
TOOL = WORK = None


def module(chain, inputs, outputs):
    """chain: component type ids, output 0 of each into input 0 of the next; inputs: (component,
    pin, label, type); outputs: (component, pin, label, type)."""
    return wbrun.chained("vision", chain, inputs, outputs, [((k, 0), (k + 1, 0)) for k in range(len(chain) - 1)], 14)


def image(name, pixels):
    path = os.path.join(WORK, name + ".png")
    cv2.imwrite(path, pixels)
    return json.dumps(path)


def run(case, m, steps):
    """The printed blocks as dicts, and a reader of the written bitmaps: read(NAME, K, flags)."""
    path = os.path.join(WORK, case + ".json")
    with open(path, "w") as f:
        json.dump(m, f)
    folder = os.path.join(WORK, case)
    os.makedirs(folder, exist_ok=True)
    lines = wbrun.run(TOOL, path, steps, ["--bitmap-dir", folder])
    per = len(m["components"]) and sum(1 for c in m["components"] if c["type"] == 139)
    blocks = [dict(lines[k:k + per]) for k in range(0, len(lines), per)]

    def read(name, k, flags=cv2.IMREAD_COLOR):
        p = os.path.join(folder, "%s-%d.png" % (name, k))
        return cv2.imread(p, flags) if os.path.exists(p) else None
    return blocks, read


def differs(got, want):
    if got is None or got.shape != want.shape:
        return "shape %s, expected %s" % (None if got is None else got.shape, want.shape)
    d = int(np.abs(got.astype(int) - want.astype(int)).max())
    return "differs by %d" % d if d else None


def noise(seed, h=48, w=64):
    rng = np.random.default_rng(seed)
    base = rng.integers(0, 256, (h, w, 3), dtype=np.uint8)
    return cv2.GaussianBlur(base, (3, 3), 0)


def case_blur():
    problems = []
    img = noise(1)
    m = module([BLUR], [(0, 0, "Img", "Bitmap"), (0, 1, "KW", "Int"), (0, 2, "KH", "Int"), (0, 3, "SX", "Float"),
                        (0, 4, "SY", "Float")], [(0, 0, "Out", "Bitmap")])
    blocks, read = run("blur", m, ["Img=" + image("noise", img), "KW=4", "KH=6", "SX=1.5", "SY=-2", "KW=-3"])
    for k, want in ((1, img), (3, cv2.GaussianBlur(img, (5, 7), 0, 0, borderType=4)),
                    (5, cv2.GaussianBlur(img, (5, 7), 1.5, 0, borderType=4)),
                    (6, cv2.GaussianBlur(img, (1, 7), 1.5, 0, borderType=4))):
        if (p := differs(read("Out", k), want)):
            problems.append("blur step %d: %s" % (k, p))
    if blocks[0]["Out"] is not None:
        problems.append("blur without an image: %r" % blocks[0]["Out"])
    return problems


def case_edges():
    problems = []
    img = np.zeros((60, 80, 3), np.uint8)
    cv2.rectangle(img, (10, 10), (40, 30), (40, 200, 90), -1)
    cv2.circle(img, (60, 40), 12, (250, 250, 250), -1)
    grey = cv2.cvtColor(img, cv2.COLOR_BGR2GRAY)
    m = module([EDGE], [(0, 0, "Img", "Bitmap"), (0, 1, "T1", "Float"), (0, 2, "T2", "Float"), (0, 3, "Ap", "Int")],
               [(0, 0, "Out", "Bitmap")])
    _, read = run("edges", m, ["T1=50", "T2=150", "Img=" + image("shapes", img), "Ap=1", "Ap=9"])
    for k, ap in ((3, 3), (4, 5), (5, 7)):
        want = cv2.Canny(grey, 50, 150, apertureSize=ap)
        if (p := differs(read("Out", k, cv2.IMREAD_GRAYSCALE), want)):
            problems.append("edges aperture %d: %s" % (ap, p))
    # Two vision components in a row share the image: a 0 x 0 blur, then the edges.
    m = module([BLUR, EDGE], [(0, 0, "Img", "Bitmap"), (1, 1, "T1", "Float"), (1, 2, "T2", "Float")],
               [(1, 0, "Out", "Bitmap")])
    _, read = run("chain", m, ["T1=50", "T2=150", "Img=" + image("shapes", img)])
    if (p := differs(read("Out", 3, cv2.IMREAD_GRAYSCALE), cv2.Canny(grey, 50, 150))):
        problems.append("blur into edges: %s" % p)
    # An edge map (one channel) refused by the colour detector's conversion: OpenCV's exception
    # stays inside, the mask is empty and no blob is counted.
    m = module([EDGE, COLOUR], [(0, 0, "Img", "Bitmap"), (0, 1, "T1", "Float"), (0, 2, "T2", "Float")],
               [(1, 0, "Mask", "Bitmap"), (1, 2, "Count", "Int"), (0, 0, "Edges", "Bitmap")])
    blocks, _ = run("refused", m, ["T1=50", "T2=150", "Img=" + image("shapes", img)])
    if blocks[3] != {"Mask": None, "Count": 0, "Edges": {"width": 80, "height": 60}}:
        problems.append("a refused conversion: %r" % blocks[3])
    return problems


def case_colour():
    problems = []
    img = np.zeros((80, 100, 3), np.uint8)
    cv2.rectangle(img, (5, 5), (24, 14), (0, 0, 255), -1)      # red, 20 x 10
    cv2.rectangle(img, (40, 30), (79, 59), (10, 10, 230), -1)  # red, 40 x 30
    cv2.rectangle(img, (85, 70), (88, 73), (0, 0, 255), -1)    # red, 4 x 4
    cv2.rectangle(img, (60, 5), (90, 20), (255, 0, 0), -1)     # blue
    outs = [(0, 0, "Mask", "Bitmap"), (0, 1, "Box", "Area"), (0, 2, "Count", "Int"), (0, 3, "CX", "Int"),
            (0, 4, "CY", "Int")]
    m = module([COLOUR], [(0, 0, "Img", "Bitmap"), (0, 1, "Lower", "IntArray"), (0, 2, "Upper", "IntArray"),
                          (0, 3, "MinArea", "Int")], outs)
    blocks, read = run("colour", m, ["Upper=[10, 255, 255]", "Img=" + image("blobs", img), "MinArea=100",
                                     "Lower=[0, 100]", "Upper=[1, 1, 1]"])

    def oracle(lower, upper, min_area):
        hsv = cv2.cvtColor(img, cv2.COLOR_BGR2HSV)
        mask = cv2.inRange(hsv, np.array(lower), np.array(upper))
        contours, hierarchy = cv2.findContours(mask, cv2.RETR_TREE, cv2.CHAIN_APPROX_SIMPLE)
        out = np.zeros_like(img)
        count, best, best_area = 0, None, -1
        for i, c in enumerate(contours):
            a = cv2.contourArea(c)
            if a >= min_area:
                count += 1
                cv2.drawContours(out, contours, i, (255, 255, 255), -1, 8, hierarchy, 0)
                if a > best_area:
                    best, best_area = c, a
        if not count:
            return out, 0, None, 0, 0
        mo = cv2.moments(best)
        return out, count, list(map(float, cv2.boundingRect(best))), int(mo["m10"] / mo["m00"]), int(mo["m01"] / mo["m00"])

    for k, (lower, upper, area) in ((2, ((0, 100, 100), (10, 255, 255), 0)), (3, ((0, 100, 100), (10, 255, 255), 100)),
                                    (4, ((0, 100, 100), (10, 255, 255), 100)), (5, ((0, 100, 100), (1, 1, 1), 100))):
        mask, count, box, cx, cy = oracle(lower, upper, area)
        got = blocks[k]
        if [got["Count"], got["Box"], got["CX"], got["CY"]] != [count, box, cx, cy]:
            problems.append("colour step %d: %r, expected %r" % (k, got, [count, box, cx, cy]))
        if (p := differs(read("Mask", k), mask)):
            problems.append("colour mask step %d: %s" % (k, p))
    return problems


def case_motion():
    problems = []
    outs = [(0, 0, "History", "Bitmap"), (0, 1, "Moving", "Boolean"), (0, 2, "X", "FloatArray"), (0, 3, "Y", "FloatArray"),
            (0, 4, "W", "FloatArray"), (0, 5, "H", "FloatArray")]
    m = module([MOTION], [(0, 0, "Img", "Bitmap")], outs)
    frames = []
    for k in range(7):
        f = np.zeros((120, 160, 3), np.uint8)
        if k < 5:
            cv2.rectangle(f, (10 + 12 * k, 30), (70 + 12 * k, 90), (255, 255, 255), -1)
        else:
            cv2.rectangle(f, (58, 30), (118, 90), (255, 255, 255), -1)  # stands still from frame 4 on
        frames.append(f)
    steps = ["Img=" + image("motion%d" % k, f) for k, f in enumerate(frames)]
    steps.insert(6, "Img=" + image("motion5", frames[5]))
    blocks, read = run("motion", m, steps)
    # The first frame is compared with black: its square counts as motion.
    first = blocks[1]
    if not first["Moving"] or not first["W"] or min(w + h for w, h in zip(first["W"], first["H"])) < 100:
        problems.append("first frame: %r" % first)
    # Every region is large enough and lies over the squares' path.
    for k, b in enumerate(blocks[1:], 1):
        for x, y, w, h in zip(b["X"], b["Y"], b["W"], b["H"]):
            if w + h < 100 or not (10 <= x <= 130 and 30 <= y <= 90):
                problems.append("step %d region %r" % (k, (x, y, w, h)))
    # Four triggers of a still square: nothing moves against the frame three triggers older.
    if blocks[-1]["Moving"] or blocks[-1]["X"]:
        problems.append("still frames: %r" % blocks[-1])
    history = read("History", 1)
    if history is None or history[:, :, 1:].any() or not history[60, 40, 0]:
        problems.append("the history shows in blue only")
    return problems


def case_tracker():
    problems = []
    outs = [(0, 0, "Box", "Area"), (0, 1, "Angle", "Float"), (0, 2, "Tracking", "Boolean")]
    m = module([TRACKER], [(0, 0, "Img", "Bitmap"), (0, 1, "Sel", "Area"), (0, 2, "Start", "Trigger"),
                           (0, 3, "Stop", "Trigger")], outs)
    a = np.full((100, 120, 3), 30, np.uint8)
    cv2.rectangle(a, (20, 30), (49, 59), (0, 200, 255), -1)
    b = np.full((100, 120, 3), 30, np.uint8)
    cv2.rectangle(b, (30, 36), (59, 65), (0, 200, 255), -1)
    blocks, _ = run("tracker", m, ["Start!", "Img=" + image("track_a", a), "Sel=[15, 25, 40, 40]", "Start!",
                                   "Img=" + image("track_b", b), "Stop!"])
    hsv = cv2.cvtColor(a[25:65, 15:55], cv2.COLOR_BGR2HSV)
    mask = cv2.inRange(hsv, np.array((0, 60, 32)), np.array((180, 255, 255)))
    hist = cv2.calcHist([hsv], [0], mask, [180], [0, 180])
    cv2.normalize(hist, hist, 0, 255, cv2.NORM_MINMAX)
    back = cv2.calcBackProject([cv2.cvtColor(b, cv2.COLOR_BGR2HSV)], [0], hist, [0, 180], 1)
    box, _ = cv2.CamShift(back, (15, 25, 40, 40), (cv2.TERM_CRITERIA_COUNT | cv2.TERM_CRITERIA_EPS, 10, 1))
    want_box = list(map(float, cv2.boundingRect(cv2.boxPoints(box).astype(np.float32))))
    if blocks[1]["Tracking"] is not False:
        problems.append("a start without a selection tracks")
    if blocks[5]["Tracking"] is not True or blocks[5]["Angle"] != wbrun.f32(box[2]):
        problems.append("tracking: %r, CamShift angle %r" % (blocks[5], box[2]))
    got = blocks[5]["Box"]
    if got is None or max(abs(g - w) for g, w in zip(got, want_box)) > 1:
        problems.append("tracked box %r, CamShift %r" % (got, want_box))
    if blocks[6] != {"Box": None, "Angle": 0, "Tracking": False}:
        problems.append("after stop: %r" % blocks[6])
    return problems


def case_feature():
    problems = []
    cascade = "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml"
    if not os.path.exists(cascade):
        return ["opencv-data's cascades are missing"]
    img = noise(5, 120, 160)
    cv2.rectangle(img, (40, 30), (110, 100), (200, 200, 200), -1)
    want = len(cv2.CascadeClassifier(cascade).detectMultiScale(img, 1.1, 3, 2, (0, 0)))
    m = module([FEATURE], [(0, 0, "Img", "Bitmap"), (0, 1, "Cascade", "String")], [(0, 1, "Count", "Int")])
    text = open(cascade).read()
    blocks, _ = run("feature", m, ["Cascade=" + json.dumps(cascade), "Img=" + image("scene", img),
                                   "Cascade=" + json.dumps(text), "Img=" + image("scene", img),
                                   "Cascade=\"no such cascade\"", "Img=" + image("scene", img)])
    if [blocks[2]["Count"], blocks[4]["Count"], blocks[6]["Count"]] != [want, want, 0]:
        problems.append("feature counts %r, expected %r" % ([b["Count"] for b in blocks], want))
    return problems


def case_delay():
    problems = []
    m = module([DELAY], [(0, 0, "Img", "Bitmap"), (0, 1, "Length", "Int")], [(0, 0, "Out", "Bitmap")])
    colours = [(k * 40, 255 - k * 40, 100) for k in range(5)]
    steps = ["Length=3"] + ["Img=" + image("solid%d" % k, np.full((8, 8, 3), c, np.uint8)) for k, c in enumerate(colours)]
    steps += ["Length=1", "Length=0"]
    _, read = run("delay", m, steps)
    # Length 3: the frame two triggers earlier once three have arrived; 1: the current one.
    for k, want in ((2, 0), (3, 0), (4, 0), (5, 1), (6, 2), (7, 4), (8, 4)):
        got = read("Out", k)
        if got is None or tuple(int(v) for v in got[0, 0]) != colours[want]:
            problems.append("delay step %d: %r, expected %r" % (k, None if got is None else got[0, 0], colours[want]))
    return problems


def case_save():
    problems = []
    m = module([SAVE], [(0, 0, "Img", "Bitmap"), (0, 1, "Path", "String"), (0, 2, "Codec", "String"),
                        (0, 3, "Fps", "Int"), (0, 4, "Start", "Trigger"), (0, 5, "Stop", "Trigger")],
               [(0, 0, "Recording", "Boolean")])
    small = np.full((40, 64, 3), 90, np.uint8)
    big = np.full((80, 100, 3), 200, np.uint8)
    for case, codec, fourcc in (("mjpg", "", "MJPG"), ("xvid", "XVID", "XVID")):
        out = os.path.join(WORK, "out_" + case)
        for ext in (".avi",):
            if os.path.exists(out + ext):
                os.remove(out + ext)
        steps = ["Img=" + image("small", small), "Path=" + json.dumps(out), "Codec=" + json.dumps(codec), "Fps=0",
                 "Start!", "Img=" + image("big", big), "Img=" + image("small", small), "Stop!"]
        blocks, _ = run("save_" + case, m, steps)
        if [b["Recording"] for b in blocks] != [False] * 5 + [True, True, True, False]:
            problems.append("%s recording flags %r" % (case, [b["Recording"] for b in blocks]))
        cap = cv2.VideoCapture(out + ".avi")
        code = int(cap.get(cv2.CAP_PROP_FOURCC))
        got = "".join(chr((code >> (8 * i)) & 0xFF) for i in range(4))
        frames = 0
        while True:
            ok, frame = cap.read()
            if not ok:
                break
            frames += 1
            if frame.shape != small.shape:
                problems.append("%s frame of %r" % (case, frame.shape))
        if got != fourcc or frames != 3 or round(cap.get(cv2.CAP_PROP_FPS)) != 30:
            problems.append("%s: fourcc %r, %d frames, %r fps" % (case, got, frames, cap.get(cv2.CAP_PROP_FPS)))
    return problems


def case_capture():
    # No camera here: the grab's trigger still goes out, with no image.
    m = module([CAPTURE], [(0, 0, "Index", "Int"), (0, 1, "Open", "Trigger"), (0, 3, "Grab", "Trigger")],
               [(0, 0, "Frame", "Bitmap"), (0, 0, "Fired", "Trigger")])
    blocks, _ = run("capture", m, ["Grab!", "Index=57", "Open!", "Grab!"])
    want = [{"Frame": None, "Fired": {"trigger": t}} for t in (0, 1, 0, 0, 1)]
    return [] if blocks == want else ["capture: %r" % blocks]


def case_missing():
    # The command line started from a folder without the bundle finds no companion library: the
    # first use shows the message once, and every vision component stays inert.
    folder = os.path.join(WORK, "alone", "bin")
    os.makedirs(folder, exist_ok=True)
    alone = os.path.join(folder, "wirebench")
    if not os.path.lexists(alone):
        os.symlink(os.path.abspath(TOOL), alone)
    m = module([BLUR, EDGE], [(0, 0, "Img", "Bitmap")], [(0, 0, "Blurred", "Bitmap"), (1, 0, "Edges", "Bitmap"),
                                                       (1, 0, "Fired", "Trigger")])
    path = os.path.join(WORK, "missing.json")
    with open(path, "w") as f:
        json.dump(m, f)
    img = image("noise", noise(1))
    r = wbrun.call([alone, "run", path, "--step", "Img=" + img, "--step", "Img=" + img], capture_output=True, text=True,
                   env=dict(os.environ, WIREBENCH_DEBUG="1"))
    text = "To use the Image Processing functions you need libopencv_calib3d.so.406;"
    blocks = wbrun.parse_run(r.stdout)
    problems = []
    if r.returncode != 0 or r.stderr.count(text) != 1:
        problems.append("missing companion: exit %d, the message %d times" % (r.returncode, r.stderr.count(text)))
    if any(v not in (None, {"trigger": 0}) for _, v in blocks):
        problems.append("missing companion: %r" % blocks)
    return problems


CASES = {"blur": case_blur, "edges": case_edges, "colour": case_colour, "motion": case_motion,
         "tracker": case_tracker, "feature": case_feature, "delay": case_delay, "save": case_save,
         "capture": case_capture, "missing": case_missing}

if __name__ == "__main__":
    TOOL, WORK = sys.argv[1], sys.argv[2]
    wbrun.main({k: (lambda f: lambda _t, _w: f())(f) for k, f in CASES.items()}, argv=sys.argv[:1] + [TOOL, WORK] + sys.argv[3:])
