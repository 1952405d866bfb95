#!/usr/bin/env python3
"""`wirebench toolbox list` and `toolbox add` on module and tag files that python writes, with the
user's data and settings folders in WORK_DIR (one batch process for the whole table).

    check_toolbox.py TOOL WORK_DIR

Python writes ".hom" module files at version 175 (one in a sub-folder whose header claims a front
panel, one with an empty name), 145 and 120 (its one tag in the older single-tag field),
a file whose version 77 is refused and a truncated one; the module record inside each comes from
`module build`. Then:
  kinds     `--kind nogui` lists exactly the readable module files, by name ignoring case, with the
            names, tags, connector types and paths python wrote; the two bad files are named on
            standard error;
  search    `--search add` puts the kinds named "Add" first with 2 x (1 + 100000 + 1 + 81) x 4,
            and every other row scores less;
  tag       `--tag Bass` lists the one file tagged "Bass";
  add       `toolbox add` of a module with "--tag Keys" writes a version-175 file into the user's
            folder whose header python reads back (name, tags, connector types), and a tag file
            "Keys.tag" whose records name that file; listing again shows the new row with its tag.
  keys      in `edit --headless --panels`, Space, the letters of "multiply", Down and Return insert the
            second row of `--search multiply`; Escape ends the search and Ctrl+Z gives back the
            module's bytes; the settings then count one use of that kind (`--sort mostused`).
  shortcuts a quick.setting binding Ctrl+M to two kinds shows "CTRL+M" on both rows, and in
            `edit --headless` Ctrl+M opens the quick selector, which inserts the first of them
            when its two-second countdown ends (not before);
  sdk       an SDK module library compiled here lists with `--modules DIR` as type 700 with its
            path, and the search keys of `edit --panels --modules DIR` insert it as an SDK component;
  panels    `edit --headless --panels` prints each panel's place in the main window, and its
            screenshot (PIL) shows the selected row, a plain row, the status bar and the bookmark
            strip in the built-in style's colours.
  drag      the first row of a search dragged from the list onto the view goes in at the release;
  input     in one `edit --headless --panels` run: tags typed at a row's tag button are written to
            tag files (read back here), the zoom buttons and the slider zoom the view, the
            add-bookmark button bookmarks the open module, the list's thumb dragged to the bottom
            shows the end, and the row under the pointer is hovered with its status text in the
            status bar (PIL);
  xvfb      the same run on an Xvfb of its own draws the toolbox panel as headless does, and a
            module file written while that editor runs is taken in by its folder watcher;
  search box  a click on the search field, then typing: Ctrl+A selects the text (what is typed
            next replaces it), Ctrl+Backspace takes the last word, Escape clears the text, and a
            row dragged from the filtered list goes in; the same keys from xdotool on a display
            (where the editor shows its toolbox by default) insert the same rows.
Prints "ok NAME" per case or what differs, and exits 1 when anything differs.
"""
import json
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402


MULTIPLY, STREAM_MULTIPLY = 1044, 20


def cstring(text):
    data = text.encode("latin-1")
    assert len(data) < 255
    return bytes([len(data)]) + data


def hom(version, name, connectors, help_text, tags, record, has_panel=0, size=(10.0, 6.0), single_tag=""):
    """A module file laid out as the format has it for the version."""
    out = struct.pack("<H", version) + cstring(name) + struct.pack("<I", 2) + b"\x07\x07"
    out += struct.pack("<I", len(connectors)) + b"".join(struct.pack("<i", t) for t in connectors)
    out += b"\x01"
    if version < 156:
        out += b"\x00\x00"
    out += cstring(help_text)
    if version >= 91:
        out += cstring(single_tag)
    if 100 <= version <= 114:
        out += b"\x00"
    if version >= 115:
        out += struct.pack("<H", 0)
    if version >= 122:
        out += bytes([has_panel])
    if version >= 123:
        out += struct.pack("<ff", *size)
    if version >= 130:
        out += struct.pack("<I", len(tags)) + b"".join(cstring(t) for t in tags)
    return out + record


def read_hom(data):
    """(version, name, connectors, help, tags) of a version-175 file."""
    pos = 0

    def take(fmt):
        nonlocal pos
        v = struct.unpack_from(fmt, data, pos)
        pos += struct.calcsize(fmt)
        return v[0] if len(v) == 1 else v

    def string():
        nonlocal pos
        n = data[pos]
        pos += 1
        text = data[pos:pos + n].decode("latin-1")
        pos += n
        return text

    version = take("<H")
    name = string()
    reserved = take("<I")
    pos += reserved
    connectors = [take("<i") for _ in range(take("<I"))]
    take("<B")
    help_text = string()
    string()
    take("<H")
    take("<B")
    take("<ff")
    tags = [string() for _ in range(take("<I"))]
    return version, name, connectors, help_text, tags


def read_tag_file(data):
    pos = 2
    records = []
    while True:
        kind = data[pos]
        pos += 1
        if kind == 0:
            break
        if kind == 1:
            records.append(("id", struct.unpack_from("<H", data, pos)[0]))
            pos += 2
        else:
            n = data[pos]
            records.append(("text", data[pos + 1:pos + 1 + n].decode("latin-1")))
            pos += 1 + n
    return struct.unpack_from("<H", data, 0)[0], records


def main():
    tool, work = sys.argv[1], sys.argv[2]
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "data"), XDG_CONFIG_HOME=os.path.join(work, "config"))
    problems = []

    def run(*args):
        r = wbrun.call([tool] + list(args), capture_output=True, text=True, env=env)
        if r.returncode != 0:
            problems.append("%s: status %d: %s" % (" ".join(args), r.returncode, r.stderr))
        return r

    def rows(*args):
        r = run("toolbox", "list", *args)
        return [json.loads(line) for line in r.stdout.splitlines()], r.stderr

    # Quick shortcuts, written before any command reads them: Ctrl+M is bound to two kinds.
    settings = os.path.join(work, "data", "Wirebench", "Settings")
    os.makedirs(settings, exist_ok=True)
    with open(os.path.join(settings, "quick.setting"), "w") as f:
        f.write("%d = CTRL+M\n%d = CTRL+M\n" % (MULTIPLY, STREAM_MULTIPLY))

    # A module with a float input and a float output, built once; its record is what follows the
    # blob's byte count and version.
    tree = wbrun.module("Lfo", [wbrun.io("in", "Float", 2, 4, "in"), wbrun.io("out", "Float", 20, 4, "out")], [])
    json_path = os.path.join(work, "lfo.json")
    blob_path = os.path.join(work, "lfo.bin")
    with open(json_path, "w") as f:
        json.dump(tree, f)
    run("module", "build", json_path, blob_path)
    with open(blob_path, "rb") as f:
        blob = f.read()
    record = blob[6:]
    with open(json_path, "w") as f:
        json.dump(wbrun.module("empty", [], []), f)
    empty = os.path.join(work, "empty.bin")
    run("module", "build", json_path, empty)
    with open(empty, "rb") as f:
        empty_record = f.read()[6:]

    user = os.path.join(work, "data", "Wirebench", "Modules", "User")
    os.makedirs(os.path.join(user, "Sub"), exist_ok=True)
    files = {
        "Bass Line.hom": hom(175, "Bass Line", [2, 2], "A bass line", ["Bass", "Mono"], record),
        os.path.join("Sub", "deep.hom"): hom(175, "deep", [2, 2], "", [], record, has_panel=1),
        "Noname.hom": hom(175, "", [2, 2], "", [], record),
        # Older versions: the single tag of version 120, the old connector numbers of 145 (the
        # module's own connectors replace them once it is read).
        "old120.hom": hom(120, "Old Drums", [3], "", [], empty_record, single_tag="Drums"),
        "old145.hom": hom(145, "Old Lfo", [3, 6, 40], "", ["Lfo"], record),
        "old.hom": hom(77, "Old", [], "", [], record),
        "cut.hom": hom(175, "Cut", [2, 2], "", [], record)[:30],
    }
    for name, data in files.items():
        with open(os.path.join(user, name), "wb") as f:
            f.write(data)

    # kinds
    listed, err = rows("--kind", "nogui")
    got = [(r["name"], r["tags"], r["connectors"], r["type"], r["kind"]) for r in listed]
    # The module has no front panel: the panel flag of the header gives way to the module's.
    want = [("Bass Line", ["Bass", "Mono"], [2, 2], -1, "nogui"), ("deep", [], [2, 2], -1, "nogui"),
            ("Old Drums", ["Drums"], [], -1, "nogui"), ("Old Lfo", ["Lfo"], [2, 2], -1, "nogui"),
            ("Unnamed Module", [], [2, 2], -1, "nogui")]
    if got != want:
        problems.append("kinds: nogui rows %s, expected %s" % (got, want))
    if len(listed) == 5 and listed[1]["file"] != os.path.join(user, "Sub", "deep.hom"):
        problems.append("kinds: the sub-folder's file is %s" % listed[1]["file"])
    # The install folder's module files (the ready controls) have front panels; the user's none.
    gui = [r for r in rows("--kind", "gui")[0] if r["file"].startswith(user)]
    if gui:
        problems.append("kinds: gui rows %s" % [r["name"] for r in gui])
    for bad in ("old.hom", "cut.hom"):
        if bad not in err:
            problems.append("kinds: %s not reported as skipped: %s" % (bad, err))
    if not problems:
        print("ok kinds")

    # search
    found, _ = rows("--search", "add")
    count = len(problems)
    whole = 2 * (1 + 100000 + 1 + 81) * 4
    named = [r for r in found if r["name"] == "Add"]
    if not found or found[0]["name"] != "Add" or any(r["score"] != whole for r in named):
        problems.append("search: first row %s" % (found[:1],))
    elif found[:len(named)] != named or any(r["score"] >= whole for r in found[len(named):]):
        problems.append("search: the kinds named Add are not alone at the top")
    if any(r["kind"] != "primitive" for r in found):
        problems.append("search: module rows match \"add\": %s" % [r["name"] for r in found if r["kind"] != "primitive"])
    if len(problems) == count:
        print("ok search")

    # tag
    count = len(problems)
    tagged, _ = rows("--tag", "Bass")
    if [r["name"] for r in tagged] != ["Bass Line"]:
        problems.append("tag: %s" % [r["name"] for r in tagged])
    if len(problems) == count:
        print("ok tag")

    # add
    count = len(problems)
    holder = wbrun.module("top", [tree], [])
    with open(json_path, "w") as f:
        json.dump(holder, f)
    run("module", "build", json_path, blob_path)
    r = run("toolbox", "add", blob_path, "0", "--tag", "Keys")
    written = r.stdout.splitlines()
    new_file = os.path.join(user, "Lfo.hom")
    tag_file = os.path.join(work, "data", "Wirebench", "Tags", "Keys.tag")
    if new_file not in written or tag_file not in written:
        problems.append("add: wrote %s" % written)
    else:
        with open(new_file, "rb") as f:
            version, name, connectors, _, tags = read_hom(f.read())
        if (version, name, tags, connectors) != (175, "Lfo", ["Keys"], [2, 2]):
            problems.append("add: header %s" % ((version, name, tags, connectors),))
        with open(tag_file, "rb") as f:
            version, records = read_tag_file(f.read())
        if version != 175 or records != [("text", "tag:Keys"), ("text", new_file)]:
            problems.append("add: tag file %s %s" % (version, records))
        bass = os.path.join(work, "data", "Wirebench", "Tags", "Bass.tag")
        if not os.path.exists(bass):
            problems.append("add: no tag file for Bass")
    again, _ = rows("--tag", "Keys")
    if [(r["name"], r["tags"]) for r in again] != [("Lfo", ["Keys"])]:
        problems.append("add: listed again %s" % [(r["name"], r["tags"]) for r in again])
    if len(problems) == count:
        print("ok add")

    # keys
    count = len(problems)
    ranked, _ = rows("--search", "multiply")
    second = ranked[1]["type"] if len(ranked) > 1 else None
    s1, s2 = os.path.join(work, "s1.bin"), os.path.join(work, "s2.bin")
    steps = ["key:Space"] + ["key:" + c for c in "MULTIPLY"] + ["key:Down", "key:Return", "save:" + s1, "key:Escape",
                                                                 "key:Ctrl+Z", "save:" + s2]
    args = ["edit", empty, "--headless", "--panels"]
    for step in steps:
        args += ["--step", step]
    run(*args)
    dumped = json.loads(run("module", "dump", s1).stdout or "{}")
    placed = [c["type"] for c in dumped.get("components", [])]
    if placed != [second]:
        problems.append("keys: inserted %s, expected the second row of the search, %s" % (placed, second))
    with open(empty, "rb") as a, open(s2, "rb") as b:
        if a.read() != b.read():
            problems.append("keys: Ctrl+Z does not give back the bytes before the insert")
    used, _ = rows("--sort", "mostused")
    if not used or used[0]["type"] != second or used[0]["count"] != 1 or used[0]["lastUse"] <= 0:
        problems.append("keys: the insert was not counted: %s" % (used[:1],))
    if len(problems) == count:
        print("ok keys")

    # shortcuts
    count = len(problems)
    bound = {r["type"]: r["shortcut"] for r in rows("--search", "multiply")[0]}
    if bound.get(MULTIPLY) != "CTRL+M" or bound.get(STREAM_MULTIPLY) != "CTRL+M":
        problems.append("shortcuts: %s" % bound)
    if any(text for t, text in bound.items() if t not in (MULTIPLY, STREAM_MULTIPLY)):
        problems.append("shortcuts: other rows show shortcuts: %s" % bound)
    quick = os.path.join(work, "quick.bin")
    run("edit", empty, "--headless", "--step", "key:Ctrl+M", "--step", "wait:1900", "--step", "save:" + s1,
        "--step", "wait:300", "--save", quick)
    early = [c["type"] for c in json.loads(run("module", "dump", s1).stdout or "{}").get("components", [])]
    late = [c["type"] for c in json.loads(run("module", "dump", quick).stdout or "{}").get("components", [])]
    # The quick selector waits 50 ticks of 40 ms, then inserts the first row bound.
    if early != [] or late != [MULTIPLY]:
        problems.append("shortcuts: before the countdown %s, after it %s" % (early, late))
    if len(problems) == count:
        print("ok shortcuts")

    # sdk
    count = len(problems)
    root = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    sdk = os.path.join(work, "sdk")
    os.makedirs(sdk, exist_ok=True)
    library = os.path.join(sdk, "doubler.wb64")
    subprocess.run(["cc", "-shared", "-fPIC", "-O1", "-I", root, "-DMODULE_DOUBLER",
                    os.path.join(root, "tests", "tools", "sdk", "test_module.c"), "-o", library], check=True)
    found, _ = rows("--modules", sdk, "--search", "doubler")
    if [(r["type"], r["file"], r["name"]) for r in found] != [(700, library, "doubler")]:
        problems.append("sdk: %s" % [(r["type"], r["file"], r["name"]) for r in found])
    placed = os.path.join(work, "sdk.bin")
    args = ["edit", empty, "--headless", "--panels", "--modules", sdk]
    for key in ["Space"] + list("DOUBLER") + ["Return"]:
        args += ["--step", "key:" + key]
    run(*(args + ["--save", placed]))
    dumped = json.loads(run("module", "dump", placed).stdout or "{}")
    if [(c["type"], c["class"]) for c in dumped.get("components", [])] != [(700, "CInstSdk")]:
        problems.append("sdk: inserted %s" % dumped.get("components"))
    if len(problems) == count:
        print("ok sdk")

    # panels
    count = len(problems)
    shot = os.path.join(work, "panels.png")
    r = run("edit", empty, "--headless", "--panels", "--step", "key:Space", "--step", "key:A", "--step", "key:D",
            "--step", "key:D", "--screenshot", shot)
    rects = {}
    for line in r.stdout.splitlines():
        words = line.split()
        if len(words) == 6 and words[0] == "panel":
            rects[words[1]] = tuple(int(w) for w in words[2:])
    want = {"toolbox": (0, 0, 240, 798), "search": (4, 4, 232, 24), "list": (0, 110, 240, 688),
            "navigator": (240, 0, 960, 64), "bookmarks": (240, 64, 960, 64), "view": (240, 128, 960, 640),
            "statusbar": (240, 768, 960, 30)}
    if rects != want:
        problems.append("panels: %s" % rects)
    else:
        from PIL import Image
        picture = Image.open(shot).convert("RGB")
        if picture.size != (1200, 798):
            problems.append("panels: the picture is %s" % (picture.size,))
        # The built-in style's colours: the selected first row of the list, a plain row below it,
        # the status bar and the strips' backgrounds.
        # Rows show pictures ("Toolbox Scale"), so the second row begins below the first row's
        # highlight, found down the rows' left margin.
        lx, ly = rects["list"][0], rects["list"][1]
        first_bottom = ly + 3
        while first_bottom < ly + 300 and picture.getpixel((lx + 5, first_bottom)) == (0xD2, 0xE3, 0xFC):
            first_bottom += 1
        spots = [("selected row", (lx + 5, ly + 3), (0xD2, 0xE3, 0xFC)),
                 ("second row", (lx + 5, first_bottom + 3), (0xFF, 0xFF, 0xFF)),
                 ("status bar", (rects["statusbar"][0] + 3, rects["statusbar"][1] + 15), (0xE9, 0xEC, 0xEF)),
                 ("bookmarks", (rects["bookmarks"][0] + 500, rects["bookmarks"][1] + 30), (0xE9, 0xEC, 0xEF))]
        for name, at, colour in spots:
            if picture.getpixel(at) != colour:
                problems.append("panels: %s at %s is %s, expected %s" % (name, at, picture.getpixel(at), colour))
    if len(problems) == count:
        print("ok panels")

    # drag: the first row of a search dragged from the list onto the view goes in where it is
    # released: view pixels (200, 160) at zoom 8 are grid units (25, 20).
    count = len(problems)
    dragged = os.path.join(work, "dragged.bin")
    if rects == want:
        lx, ly, vx, vy = rects["list"][0], rects["list"][1], rects["view"][0], rects["view"][1]
        args = ["edit", empty, "--headless", "--panels"]
        for key in ["Space"] + list("MULTIPLY"):
            args += ["--step", "key:" + key]
        args += ["--step", "drag:%d,%d,%d,%d" % (lx + 100, ly + 10, vx + 200, vy + 160), "--save", dragged]
        run(*args)
        placed = [(c["type"], c["x"], c["y"]) for c in json.loads(run("module", "dump", dragged).stdout or "{}").get("components", [])]
        if placed != [(ranked[0]["type"], 25, 20)]:
            problems.append("drag: placed %s, expected %s at 25, 20" % (placed, ranked[0]["type"]))
    if len(problems) == count:
        print("ok drag")

    # input: one `edit --headless --panels` run: a row's tag button opens the tag edit, typed tags
    # are written to tag files; the status bar's zoom buttons and slider zoom the view; the
    # navigator's add-bookmark button gives the open module F1; the list's thumb dragged to the
    # bottom shows the list's end; the row under the pointer is hovered and its status text shows
    # in the status bar's title.
    count = len(problems)
    if rects == want:
        from PIL import Image
        baseline = Image.open(shot).convert("RGB")
        lx, ly = rects["list"][0], rects["list"][1]
        row_bottom = ly + 3
        while row_bottom < ly + 300 and baseline.getpixel((lx + 5, row_bottom)) == (0xD2, 0xE3, 0xFC):
            row_bottom += 1
        sx, sy = rects["statusbar"][0], rects["statusbar"][1]
        nx, ny = rects["navigator"][0], rects["navigator"][1]
        input_shot = os.path.join(work, "input.png")
        steps = ["key:Space", "key:A", "key:D", "key:D",
                 # the first row's tag button: 10 x 10 at the right end of its text line
                 "click:%d,%d" % (lx + 223, row_bottom - 9), "type:Alpha, Beta", "key:Return",
                 # the zoom buttons and slider of a 960 x 30 bar: zoom out at (572, 9.5), the
                 # slider at (588, 6.5) 100 wide, zoom in at (692, 9.5)
                 "click:%d,%d" % (sx + 698, sy + 15), "down:%d,%d" % (sx + 600, sy + 15),
                 "move:%d,%d" % (sx + 650, sy + 15), "move:%d,%d" % (sx + 800, sy + 15),
                 "up:%d,%d" % (sx + 800, sy + 15), "click:%d,%d" % (sx + 578, sy + 15),
                 # the navigator's second cell (85 x 64; the file's module, after the engine's root
                 # module): its button 24 x 12 at (54, 39)
                 "click:%d,%d" % (nx + 85 + 66, ny + 45),
                 "key:Escape", "down:%d,%d" % (lx + 235, ly + 8), "move:%d,%d" % (lx + 235, ly + 400),
                 "move:%d,%d" % (lx + 235, ly + 700), "up:%d,%d" % (lx + 235, ly + 700),
                 "move:%d,%d" % (lx + 120, ly + 300)]
        args = ["edit", empty, "--headless", "--panels"]
        for step in steps:
            args += ["--step", step]
        r = run(*args + ["--screenshot", input_shot])
        zooms = [float(line.split()[1]) for line in r.stdout.splitlines() if line.startswith("zoom: ")]
        if not zooms or zooms[0] != 10 or 200 not in zooms or zooms[-1] != 166 or zooms[1] > 3:
            problems.append("input: zooms %s, expected 10, the slider's from about 2 up to 200, then 166" % zooms)
        written = sorted(os.path.basename(line.split(": ", 1)[1]) for line in r.stdout.splitlines()
                         if line.startswith("tags written: "))
        if "Alpha.tag" not in written or "Beta.tag" not in written:
            problems.append("input: tag files written %s" % written)
        else:
            first, _ = rows("--search", "add")
            with open(os.path.join(work, "data", "Wirebench", "Tags", "Alpha.tag"), "rb") as f:
                version, records = read_tag_file(f.read())
            if not first or ("id", first[0]["type"]) not in records:
                problems.append("input: Alpha.tag holds %s, expected type %s" % (records, first[0]["type"] if first else None))
        # The later cases see the tags of before.
        for name in ("Alpha.tag", "Beta.tag"):
            path = os.path.join(work, "data", "Wirebench", "Tags", name)
            if os.path.exists(path):
                os.remove(path)
        picture = Image.open(input_shot).convert("RGB")
        handle, track, hover = (0xBD, 0xC1, 0xC6), (0xF1, 0xF3, 0xF4), (0xF1, 0xF3, 0xF4)
        if picture.getpixel((lx + 235, ly + 680)) != handle or picture.getpixel((lx + 235, ly + 8)) != track:
            problems.append("input: the thumb is not at the bottom: %s, %s" % (
                picture.getpixel((lx + 235, ly + 680)), picture.getpixel((lx + 235, ly + 8))))
        if all(picture.getpixel((lx + 5, y)) != hover for y in range(ly + 296, ly + 305)):
            problems.append("input: the row under the pointer is not hovered: %s" % (picture.getpixel((lx + 5, ly + 300)),))

        def dark(image, x0, y0, x1, y1):
            return sum(1 for y in range(y0, y1) for x in range(x0, x1) if sum(image.getpixel((x, y))) < 300)
        if dark(picture, sx + 10, sy + 3, sx + 400, sy + 28) <= dark(baseline, sx + 10, sy + 3, sx + 400, sy + 28) + 10:
            problems.append("input: no status text in the status bar's title")
        bx, by = rects["bookmarks"][0], rects["bookmarks"][1]
        if picture.getpixel((bx + 40, by + 40)) == baseline.getpixel((bx + 40, by + 40)):
            problems.append("input: no bookmark cell after the add-bookmark button")
    if len(problems) == count:
        print("ok input")

    # xvfb: the same main window on an X display of our own.
    count = len(problems)
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
    from xvfb_display import XvfbDisplay
    from PIL import Image
    x11_shot = os.path.join(work, "panels-x11.png")
    fresh_out = os.path.join(work, "fresh.bin")
    with XvfbDisplay() as display:
        r = wbrun.call([tool, "edit", empty, "--panels", "--seconds", "0.3", "--step", "key:Space", "--step", "key:A",
                        "--step", "key:D", "--step", "key:D", "--screenshot", x11_shot],
                       capture_output=True, text=True, env=dict(env, DISPLAY=display))
        # A module file that another program writes while the editor runs joins the toolbox: once
        # the panels are up, python writes it; the keys that follow (after 1.5 s) find and insert it.
        steps = ["wait:1500"] + ["key:" + k for k in ["Space"] + list("FRESH") + ["Return"]]
        args = [tool, "edit", empty, "--panels", "--save", fresh_out]
        for step in steps:
            args += ["--step", step]
        editor = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                  env=dict(env, DISPLAY=display))
        for line in editor.stdout:
            if line.startswith("panel statusbar"):
                break
        with open(os.path.join(user, "Fresh.hom"), "wb") as f:
            f.write(hom(175, "Fresh", [2, 2], "", [], record))
        fresh_stdout, fresh_stderr = editor.communicate(timeout=30)
    if r.returncode != 0:
        problems.append("xvfb: status %d: %s" % (r.returncode, r.stderr))
    else:
        picture = Image.open(x11_shot).convert("RGB")
        headless = Image.open(shot).convert("RGB")
        if picture.size != headless.size:
            problems.append("xvfb: the picture is %s, headless %s" % (picture.size, headless.size))
        else:
            # The panels beside the view draw the same pixels on the display as headless.
            x0, y0, w, h = rects["toolbox"]
            differ = sum(1 for y in range(y0, y0 + h, 3) for x in range(x0, x0 + w, 3)
                         if picture.getpixel((x, y)) != headless.getpixel((x, y)))
            if differ:
                problems.append("xvfb: %d sampled toolbox pixels differ from the headless picture" % differ)
    if editor.returncode != 0:
        problems.append("xvfb: the watching editor: status %d: %s" % (editor.returncode, fresh_stderr))
    else:
        fresh = json.loads(run("module", "dump", fresh_out).stdout or "{}").get("components", [])
        if [(c["type"], c["label"]) for c in fresh] != [(1, "Lfo")]:
            problems.append("xvfb: the file written while the editor ran was not inserted: %s" % fresh)
    if len(problems) == count:
        print("ok xvfb")

    # search box: a click on the search field, then typed text, Ctrl+A, Ctrl+Backspace and Escape,
    # the same from steps and from xdotool on a display.
    count = len(problems)
    if rects == want:
        first_add, first_multiply = rows("--search", "add")[0][0]["type"], rows("--search", "multiply")[0][0]["type"]
        lx, ly, vx, vy = rects["list"][0], rects["list"][1], rects["view"][0], rects["view"][1]
        field = (100, 16)
        steps = ["click:%d,%d" % field, "type:mul", "key:Ctrl+A", "type:add", "key:Return",
                 "key:Ctrl+A", "type:add zzz", "key:Ctrl+Backspace", "key:Return",
                 "type:mul", "key:Escape", "click:%d,%d" % field, "type:multiply",
                 "drag:%d,%d,%d,%d" % (lx + 100, ly + 10, vx + 200, vy + 160),
                 # The search ends, the inserted row is no longer selected, the command ends.
                 "key:Escape", "key:Escape", "key:Escape"]
        searched = os.path.join(work, "searched.bin")
        args = ["edit", empty, "--headless", "--panels", "--save", searched]
        for step in steps:
            args += ["--step", step]
        run(*args)
        wanted = [first_add, first_add, first_multiply]
        placed = [c["type"] for c in json.loads(run("module", "dump", searched).stdout or "{}").get("components", [])]
        if placed != wanted:
            problems.append("search box: headless steps inserted %s, expected %s" % (placed, wanted))
        typed = os.path.join(work, "typed.bin")
        with XvfbDisplay() as display:
            from xvfb_display import wait_for_window
            x_env = dict(env, DISPLAY=display)
            editor = subprocess.Popen([tool, "edit", empty, "--seconds", "600", "--save", typed], stdout=subprocess.PIPE,
                                      stderr=subprocess.STDOUT, text=True, env=x_env)
            # The main window shows before the panels inside it are made: a click sent then would
            # miss the search field. The editor names the panels' places once they are all up.
            early = []
            for line in editor.stdout:
                early.append(line)
                if line.startswith("panel statusbar"):
                    break
            wid = wait_for_window(display, "Wirebench - " + empty, editor)

            def xdo(*a):
                subprocess.run(["xdotool"] + [str(x) for x in a], check=True, env=x_env)

            if wid:
                xdo("windowfocus", "--sync", wid)
                xdo("mousemove", "--window", wid, field[0], field[1], "click", 1)
                xdo("type", "mul")
                xdo("key", "ctrl+a")
                xdo("type", "add")
                xdo("key", "Return", "key", "ctrl+a")
                xdo("type", "add zzz")
                xdo("key", "ctrl+BackSpace", "key", "Return")
                xdo("type", "mul")
                xdo("key", "Escape")
                xdo("mousemove", "--window", wid, field[0], field[1], "click", 1)
                xdo("type", "multiply")
                xdo("mousemove", "--window", wid, lx + 100, ly + 10, "mousedown", 1)
                for k in range(1, 11):
                    xdo("mousemove", "--window", wid, lx + 100 + (vx + 100) * k // 10, ly + 10 + (vy + 150 - ly) * k // 10)
                xdo("mouseup", 1)
                xdo("key", "Escape", "key", "Escape", "key", "Escape")
            try:
                out = "".join(early) + editor.communicate(timeout=120)[0]
            except subprocess.TimeoutExpired:
                editor.kill()
                out = "".join(early) + editor.communicate()[0]
        if not wid or editor.returncode != 0:
            problems.append("search box: the editor on the display: status %s: %s" % (editor.returncode, out))
        else:
            on_display = [c["type"] for c in json.loads(run("module", "dump", typed).stdout or "{}").get("components", [])]
            if on_display != placed:
                problems.append("search box: xdotool inserted %s, the steps %s" % (on_display, placed))
    if len(problems) == count:
        print("ok search box")

    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
