#!/usr/bin/env python3
"""Runs the text components with `wirebench run` and compares what they print with what python
computes on its own: string searches and slices with python's str methods, code pages with
`codecs`, hexadecimal with int(..., 16) and `%02X`, the format-string component with the same
regular expressions in `re` and python's `%` formatting, GUIDs with `uuid`. Prints "ok CASE" per
case, or the differences, and exits 1 when any case differs.

    check_text.py TOOL WORK_DIR CASE...

Cases: strings, hex, arrays, format, guid, rules, statemachine, files, shell, stringformat (see CASES at the end).

Each case is a table of component instances, all in one schematic: instance k gets a module
input "kI<j>" for each input j that the row feeds and a module output "kO<j>" for each output;
the steps set the inputs, and the values printed after the last step are compared.
"""
import codecs
import json
import math
import os
import re
import struct
import subprocess
import sys
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402  (the shared harness: one wirebench process per table)
from check_run import windows_exponent  # noqa: E402

TYPES = {"String": 1, "Float": 2, "Int": 3, "Trigger": 9, "Boolean": 15, "StringArray": 33, "Rule": 30}


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def ansi(text):
    """What a text of ANSI bytes prints as: its Windows-1252 reading, as `wirebench run` shows it."""
    return text


class Row:
    """One component instance: its type id, the inputs it is fed ({index: (type name, value)}),
    its outputs (type names) and the expected value of each output (None: not checked)."""

    def __init__(self, type_id, inputs, outputs, expected, data=None, triggers=()):
        self.type_id, self.inputs, self.outputs, self.expected = type_id, inputs, outputs, expected
        self.data, self.triggers = data, triggers


def schematic(rows):
    comps, links = [], []
    for k, row in enumerate(rows):
        me = len(comps)
        comp = {"type": row.type_id, "label": f"c{k}", "x": 20, "y": 2 + 12 * k}
        if row.data is not None:
            comp["data"] = row.data
        comps.append(comp)
        for j, (type_name, _) in sorted(row.inputs.items()):
            comps.append({"type": 138, "label": f"{k}I{j}", "x": 1, "y": 2 + 12 * k + 2 * j,
                          "outputs": [{"type": TYPES[type_name]}]})
            links.append({"from": [len(comps) - 1, 0], "to": [me, j]})
        for j, type_name in enumerate(row.outputs):
            comps.append({"type": 139, "label": f"{k}O{j}", "x": 40, "y": 2 + 12 * k + 2 * j,
                          "inputs": [{"type": TYPES[type_name]}]})
            links.append({"from": [me, j], "to": [len(comps) - 1, 0]})
    return {"type": 1, "label": "text", "components": comps, "links": links}


def run(tool, path, steps):
    cmd = [tool, "run", path] + wbrun.flags("--step", steps)
    r = wbrun.call(cmd, capture_output=True, text=True)
    if r.returncode != 0:
        raise AssertionError(f"{' '.join(cmd[:3])} exited {r.returncode}: {r.stdout[-2000:]}{r.stderr[-2000:]}")
    return wbrun.parse_run_blocks(r.stdout)


def same(expected, got):
    if isinstance(expected, float):
        return isinstance(got, (int, float)) and f32(got) == f32(expected)
    return type(expected) is type(got) and expected == got


def row_steps(rows):
    """The steps that feed every row's inputs: values first, then triggers."""
    steps = []
    for k, row in enumerate(rows):
        for j, (_, value) in sorted(row.inputs.items()):
            if value is not None:
                steps.append(f"{k}I{j}={json.dumps(value)}")
    for k, row in enumerate(rows):
        for j in row.triggers:
            steps.append(f"{k}I{j}!")
    return steps


def row_problems(rows, last, same=same):
    """Each row output whose value in the last print (output name -> value) differs from the row's."""
    problems = []
    for k, row in enumerate(rows):
        for j, want in enumerate(row.expected):
            if want is None:
                continue
            got = last.get(f"{k}O{j}")
            if not same(want, got):
                ins = {j: v for j, (_, v) in row.inputs.items()}
                problems.append(f"row {k} (type {row.type_id}, inputs {ins}) output {j}: got {got!r}, expected {want!r}")
    return problems


def check_rows(case, tool, work, rows):
    """Feeds every row's inputs (values first, then triggers) and compares the last print."""
    path = os.path.join(work, case + ".json")
    with open(path, "w") as f:
        json.dump(schematic(rows), f)
    return row_problems(rows, run(tool, path, row_steps(rows))[-1])


# --- string components -------------------------------------------------------------------------

def find(text, search, case_sensitive, from_end):
    if not search:
        return -1
    if not case_sensitive:
        text, search = text.upper(), search.upper()
    return text.rfind(search) if from_end else text.find(search)


def replace(text, search, repl, first_only):
    if not text or not search or repl == search:
        return text
    return text.replace(search, repl, 1 if first_only else -1)


def override(text, p, new):
    if p < 0 or p >= len(text):
        return text
    return (text[:p] + new + text[p + len(new):])[:len(text)]


def split(text, p):
    return (text[:p] if p > 0 else "", text[max(p, 0):])


def substr(text, s, c):
    return text[s:s + c] if 0 <= s < len(text) and c > 0 else ""


def charset(text, frm, to):
    """The conversion seen from outside: the input's ANSI bytes decoded from `frm`, encoded to
    `to`, and the result's bytes shown as Windows-1252."""
    pages = {"": 0, "utf-8": 65001, "1252": 1252, "windows-1252": 1252, "65001": 65001, "ibm437": 437,
             "437": 437, "iso-8859-1": 28591}
    codec = {0: "cp1252", 65001: "utf-8", 1252: "cp1252", 437: "cp437", 28591: "latin-1"}
    a, b = pages[frm.strip().lower()], pages[to.strip().lower()]
    if not text or a == b:  # the code-page numbers: 0 (the ANSI page) is not 1252
        return ""
    a, b = codec[a], codec[b]
    return codecs.decode(codecs.encode(codecs.decode(codecs.encode(text, "cp1252"), a), b), "cp1252")


def case_strings(tool, work):
    S, I, B = "String", "Int", "Boolean"
    rows = []
    for text, search, cs, end in [("Hello World", "o", True, False), ("Hello World", "o", True, True),
                                  ("Hello World", "WORLD", False, False), ("Hello World", "WORLD", True, False),
                                  ("Hello World", "", True, False), ("aaab", "aab", True, True),
                                  ("abcabc", "ABC", False, True), ("", "x", False, False)]:
        rows.append(Row(435, {0: (S, text), 1: (S, search), 2: (B, cs), 3: (B, end)}, [I],
                        [find(text, search, cs, end)]))
    for text, search, repl, first in [("banana", "a", "b", False), ("banana", "a", "b", True),
                                      ("banana", "an", "an", False), ("banana", "", "x", False),
                                      ("aaaa", "aa", "b", False), ("a.b.c", ".", "--", False), ("", "a", "b", False)]:
        rows.append(Row(684, {0: (S, text), 1: (S, search), 2: (S, repl), 3: (B, first)}, [S],
                        [replace(text, search, repl, first)]))
    for text, p, new in [("Hello", 1, "EY"), ("Hello", 3, "XYZ"), ("Hello", 5, "A"), ("Hello", -1, "A"),
                         ("Hello", 0, ""), ("Hello", 4, "!")]:
        rows.append(Row(437, {0: (S, text), 1: (I, p), 2: (S, new)}, [S], [override(text, p, new)]))
    for text, p in [("abcdef", 2), ("abcdef", 0), ("abcdef", 10), ("abcdef", -3), ("", 1)]:
        rows.append(Row(436, {0: (S, text), 1: (I, p)}, [S, S], list(split(text, p))))
    for text, s, c in [("abcdef", 2, 3), ("abcdef", 2, 100), ("abcdef", 2, -1), ("abcdef", 6, 1),
                       ("abcdef", -1, 2), ("abcdef", 0, 0)]:
        rows.append(Row(433, {0: (S, text), 1: (I, s), 2: (I, c)}, [S], [substr(text, s, c)]))
    for choice in [1, 2, 3, 0, 4, -1]:
        rows.append(Row(249, {0: (I, choice)}, [S], [{1: "\n", 2: "\r", 3: "\t"}.get(choice, "\r\n")]))
    for text, frm, to in [("Grüße", "1252", "utf-8"), ("Grüße", "windows-1252", "65001"),
                          (codecs.decode("Grüße".encode("utf-8"), "cp1252"), "UTF-8", " 1252 "),
                          ("Grüße", "utf-8", "utf-8"), ("Grüße", "", "1252"), ("Ä½", "iso-8859-1", "ibm437"),
                          ("", "1252", "utf-8")]:
        rows.append(Row(685, {0: (S, text), 1: (S, frm), 2: (S, to)}, [S], [charset(text, frm, to)]))
    # Two unknown names both read as 0: nothing to convert.
    rows.append(Row(685, {0: (S, "abc"), 1: (S, "no-such-set"), 2: (S, "nor-this")}, [S], [""]))
    return check_rows("strings", tool, work, rows)


# --- hexadecimal and character codes ------------------------------------------------------------

def scanf_hex(text):
    """What sscanf reads with "%X": optional blanks, sign, optional 0x, hex digits; None for nothing."""
    m = re.match(r"\s*([-+]?)(0[xX](?=[0-9a-fA-F]))?([0-9a-fA-F]+)", text)
    if not m:
        return None
    v = int(m.group(3), 16) & 0xFFFFFFFF
    return (-v) & 0xFFFFFFFF if m.group(1) == "-" else v


def signed32(v):
    return v - (1 << 32) if v >= 1 << 31 else v


def hex_to_string(text):
    out = ""
    for j in range(len(text) // 2):
        v = scanf_hex(text[2 * j:2 * j + 2])
        if not v:
            break
        out += bytes([v & 0xFF]).decode("cp1252")
    return out


def hex_to_binary(text):
    out = ""
    for j in range(len(text) // 2):
        v = signed32(scanf_hex(text[2 * j:2 * j + 2]) or 0)
        digits = int(format(abs(v), "b")) * (-1 if v < 0 else 1) if v else 0
        out += "%08d" % digits
    return out


def binary_to_hex(text):
    out = ""
    while text:
        group, text = text[-8:], text[:-8]
        total = 0
        for ch in group:
            total = total * 2 + (int(ch) if ch.isdigit() and ch.isascii() else 0)
        out = "%02X" % total + out
    return out


def case_hex(tool, work):
    S, I = "String", "Int"
    rows = []
    for v in [65, 321, 0x41 + 256 * 7, 233, -191]:
        rows.append(Row(431, {0: (I, v)}, [S], [bytes([v & 0xFF]).decode("cp1252")]))
    for text in ["A", "é", "", "zebra"]:
        rows.append(Row(432, {0: (S, text)}, [I], [text.encode("cp1252")[0] if text else 0]))
    for v in [255, 5, 4096, -1, 0, 2147483647]:
        rows.append(Row(510, {0: (I, v)}, [S], ["%02X" % (v & 0xFFFFFFFF)]))
    for text in ["ff", "0x1A", " 10", "G1", "", "7fffffff", "-1", "12zz"]:
        rows.append(Row(511, {0: (S, text)}, [I], [signed32(scanf_hex(text) or 0)]))
    for text in ["Hi", "", "é~\t"]:
        rows.append(Row(592, {0: (S, text)}, [S], ["".join("%02X" % b for b in text.encode("cp1252"))]))
    for text in ["48656C6C6F", "4800", "48G1", "486", "e9", ""]:
        rows.append(Row(593, {0: (S, text)}, [S], [hex_to_string(text)]))
    for text in ["A5", "0F0", "ZZ", "ff01", "-1", "-F", ""]:
        rows.append(Row(1001, {0: (S, text)}, [S], [hex_to_binary(text)]))
    for text in ["101100110", "11111111", "2", "9" * 8, "1" * 17, "", "x1"]:
        rows.append(Row(1000, {0: (S, text)}, [S], [binary_to_hex(text)]))
    problems = check_rows("hex", tool, work, rows)
    # The NUL byte of 0 (a text that prints empty) shown through the string-to-hex converter.
    chain = {"type": 1, "label": "nul", "components": [
        {"type": 138, "label": "v", "x": 1, "y": 2, "outputs": [{"type": 3}]},
        {"type": 431, "label": "a", "x": 10, "y": 2},
        {"type": 592, "label": "h", "x": 20, "y": 2},
        {"type": 139, "label": "hex", "x": 30, "y": 2, "inputs": [{"type": 1}]}],
        "links": [{"from": [0, 0], "to": [1, 0]}, {"from": [1, 0], "to": [2, 0]}, {"from": [2, 0], "to": [3, 0]}]}
    path = os.path.join(work, "nul.json")
    with open(path, "w") as f:
        json.dump(chain, f)
    got = run(tool, path, ["v=256"])[-1]["hex"]
    if got != "00":
        problems.append(f"the character of 256 shown in hexadecimal: got {got!r}, expected '00'")
    return problems


# --- string arrays ------------------------------------------------------------------------------

def tokenize(text, sep, m):
    if not sep:
        tokens = [text]
    elif not text:
        tokens = []
    else:
        raw = text.split(sep)
        tokens = [t.strip(" \t\r\n\v\f") for k, t in enumerate(raw) if t or 0 < k < len(raw) - 1]
    out = []
    for t in tokens:
        if m <= 0 or m >= len(t):
            out.append(t)
        else:
            out += [t[i:i + m] for i in range(0, len(t), m)]
    return out


def array_find(array, search, cs, end):
    if not cs:
        array, search = [a.upper() for a in array], search.upper()
    idx = [i for i, a in enumerate(array) if a == search]
    return (idx[-1] if end else idx[0]) if idx else -1


def case_arrays(tool, work):
    S, I, B, SA = "String", "Int", "Boolean", "StringArray"
    rows = []
    for array, search, cs, end in [(["a", "B", "b"], "b", True, False), (["a", "B", "b"], "b", False, False),
                                   (["a", "B", "b"], "b", False, True), (["a", "B", "b"], "c", True, False),
                                   (["x", "", "y"], "", True, False), ([], "a", True, False)]:
        rows.append(Row(493, {0: (SA, array), 1: (S, search), 2: (B, cs), 3: (B, end)}, [I],
                        [array_find(array, search, cs, end)]))
    rows.append(Row(493, {1: (S, "a")}, [I], [-1]))  # no array at all
    for array, n in [(["a", "b", "c"], 1), (["a", "b", "c"], 0), (["a", "b", "c"], -2), (["a", "b", "c"], 3),
                     (["a", "b", "c"], 7), ([], 1)]:
        rows.append(Row(494, {0: (SA, array), 1: (I, n)}, [SA, SA],
                        [array[:n] if n > 0 else [], array[max(n, 0):]]))
    for array in [["a", "", "b"], [], ["x"]]:
        rows.append(Row(441, {0: (SA, array)}, [S], ["".join(array)]))
    for array, sep in [(["a", "", "b"], ", "), (["", "", "c"], "-"), ([], ","), (["a", "b"], "")]:
        rows.append(Row(573, {0: (SA, array), 1: (S, sep)}, [S], [sep.join(a for a in array if a)]))
    rows.append(Row(573, {1: (S, ",")}, [S], [""]))
    for text in ["ab c", "", "é!"]:
        rows.append(Row(438, {0: (S, text)}, [SA], [list(text)]))
    for text, sep, m in [("a, b ,c", ",", 0), ("a,,b", ",", 0), (",a", ",", 0), ("a,", ",", 0), (",,a", ",", 0),
                         ("a,,", ",", 0), (",", ",", 0), ("   ", ",", 0), ("a::b", "::", 0), ("abcdefg", ",", 3),
                         ("abcdefg", "", 3), ("", "", 3), ("", ",", 3), ("  x  ", "", 0), ("ab,cdef", ",", 2),
                         ("a;b;c", ";", -1)]:
        rows.append(Row(572, {0: (S, text), 1: (S, sep), 2: (I, m)}, [SA], [tokenize(text, sep, m)]))
    return check_rows("arrays", tool, work, rows)


# --- format strings -----------------------------------------------------------------------------

STR_CONV = r"(%[-+0 #]*\d*(\.\d*)?[hlw]?[sSZ])"
FLOAT_CONV = r"(%[-+0 #]*\d*(\.\d*)?l?[aAeEfFgG])"
INT_CONV = r"(%[-+0 #]*\d*(\.\d*)?(hh|h|I32|I64|j|l|L|ll|t|z|I)?[diouxX])"
ANY_CONV = "(" + STR_CONV + "|" + FLOAT_CONV + "|" + INT_CONV + ")"
WHOLE = "(" + ANY_CONV + "|(%%)|([^%]))*"
PIECE = re.compile(r"%([-+0 #]*\d*(?:\.\d*)?)(hh|h|I32|I64|j|ll|l|L|t|z|I|w)?([a-zA-Z])")


def python_format(fmt, value):
    """The text the component shows, from python: acceptance and counting by `re` with the same
    expressions, the value read as the kind found, then `%` with the Microsoft prefixes turned
    into the value they read (64-bit prefixes zero-extend the 32-bit integer)."""
    if not re.fullmatch(WHOLE, fmt):
        return ""
    count = len(re.findall(ANY_CONV, fmt))
    if count > 1:
        return ""
    if count == 0:
        return fmt % ()
    if re.search(FLOAT_CONV, fmt):
        v = f32(float(value))
    elif re.search(INT_CONV, fmt):
        v = int(value)
    else:
        v = str(value)
    out, i = "", 0
    while i < len(fmt):
        if fmt[i] != "%":
            out += fmt[i]
            i += 1
        elif fmt[i + 1] == "%":
            out += "%"
            i += 2
        else:
            m = PIECE.match(fmt, i)
            spec, length, conv = m.groups()
            length = length or ""
            i = m.end()
            if conv in "diouxX":
                signed = conv in "di"
                if length == "hh":
                    x = ((v & 0xFF) ^ 0x80) - 0x80 if signed else v & 0xFF
                elif length == "h":
                    x = ((v & 0xFFFF) ^ 0x8000) - 0x8000 if signed else v & 0xFFFF
                elif length in ("", "l", "I32"):
                    x = v if signed else v & 0xFFFFFFFF
                else:
                    x = v & 0xFFFFFFFF
                # C prints nothing for a zero value at precision 0; python prints "0".
                zero_at_no_precision = x == 0 and re.search(r"\.0*$", spec)
                if zero_at_no_precision:
                    out += ("%" + re.sub(r"[0+ #]", "", spec.split(".")[0]) + "s") % ""
                else:
                    out += ("%" + spec + ("d" if conv == "u" else conv)) % x
            elif conv in "sSZ":
                out += ("%" + spec + "s") % v
            elif conv in "eEgG":
                out += windows_exponent_format(spec, conv, v)
            else:
                out += ("%" + spec + conv) % v
    return out


def windows_exponent_format(spec, conv, v):
    """%e, %E, %g or %G as the Windows C runtime writes it: an exponent of at least three digits,
    the width counting the widened text."""
    flags, width, precision = re.fullmatch(r"([-+0 #]*)(\d*)(\.\d*)?", spec).groups()
    text = ("%" + "".join(f for f in flags if f not in "-0") + (precision or "") + conv) % v
    text = windows_exponent(text)
    width = int(width or 0)
    if "-" in flags:
        return text.ljust(width)
    if "0" in flags and math.isfinite(v):
        sign = text[0] if text[0] in "+- " else ""
        return sign + text[len(sign):].rjust(width - len(sign), "0")
    return text.rjust(width)


def case_format(tool, work):
    S, F, I = "String", "Float", "Int"
    table = [("Value: %d", I, 42), ("%5.2f", F, 3.14159), ("%08X", I, 255), ("%s!", S, "hi"), ("%d%%", I, 42),
             ("%%", I, 1), ("100%", I, 1), ("%d and %d", I, 1), ("%c", I, 65), ("%p", I, 1), ("%n", I, 1),
             ("%*d", I, 1), ("%Lf", F, 1.5), ("%I64d", I, -1), ("%d", I, -1), ("%%d", I, 7), ("", I, 3),
             ("%-6s|", S, "ab"), ("%.1s", S, "xyz"), ("%+.3e", F, -12345.678), ("%g", F, 1e-5), ("%#x", I, 255),
             ("%hhd", I, 300), ("%hu", I, -1), ("%lu", I, -2), ("%llx", I, -1), ("%I32d", I, -5), ("%zu", I, -1),
             ("%ls<", S, "wide"), ("%5.1lf", F, 2.25), ("% d", I, 5), ("%05.1f%%", F, 9.96), ("%E", F, 0.0), ("%012.2e|", F, -0.00025), ("%-11g|", F, 1e30),
             ("%x %%", I, 3054), ("%i", I, 2147483647), ("a%", I, 1), ("%%%%", I, 1), ("%1 d", I, 1),
             ("%.d", I, 0), ("%-3.0d|", I, 0), ("%Id", I, -2), ("%jo", I, 8), ("%G", F, 1e20), ("%-+8.3f;", F, 1 / 3),
             ("%100000d", I, 1), ("%9999.1s", S, "q"), ("%.65537f", F, 1), ("%65536d", I, 1)]
    rows = []
    for fmt, kind, value in table:
        # Each value comes from a source of the type its conversion reads.
        # Widths and precisions above 65536 are refused (they would only make enormous texts).
        big = any(int(n) > 65536 for n in re.findall(r"\d+", fmt))
        want = "" if big else python_format(fmt, value)
        rows.append(Row(407, {0: (kind, value), 1: (S, fmt)}, [S], [want]))
    return check_rows("format", tool, work, rows)


# --- GUIDs ---------------------------------------------------------------------------------------

GUID_SHAPE = re.compile(r"\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}")


def case_guid(tool, work):
    problems = []
    saved = "{01234567-89AB-CDEF-0123-456789ABCDEF}"
    doc = {"type": 1, "label": "guid", "components": [
        {"type": 138, "label": "make", "x": 1, "y": 2, "outputs": [{"type": 9}]},
        {"type": 606, "label": "g", "x": 10, "y": 2},
        {"type": 606, "label": "kept", "x": 10, "y": 8, "data": [{"str": saved}]},
        {"type": 139, "label": "id", "x": 20, "y": 2, "inputs": [{"type": 1}]},
        {"type": 139, "label": "old", "x": 20, "y": 8, "inputs": [{"type": 1}]}],
        "links": [{"from": [0, 0], "to": [1, 0]}, {"from": [0, 0], "to": [2, 0]}, {"from": [1, 0], "to": [3, 0]},
                  {"from": [2, 0], "to": [4, 0]}]}
    path = os.path.join(work, "guid.json")
    with open(path, "w") as f:
        json.dump(doc, f)
    blocks = run(tool, path, ["make!", "make!"])
    ids = [b["id"] for b in blocks]
    for text in ids + [b["old"] for b in blocks[1:]]:
        if not GUID_SHAPE.fullmatch(text) or uuid.UUID(text).version != 4:
            problems.append(f"{text!r} is not a braced upper-case version-4 GUID")
    if len(set(ids)) != 3:
        problems.append(f"the load and two triggers gave {ids}, not three different identifiers")
    if blocks[0]["old"] != saved:
        problems.append(f"a loaded identifier shows {blocks[0]['old']!r} instead of {saved!r}")
    # The identifier travels through a saved module: dump shows it as the record, build takes it back.
    blob = os.path.join(work, "guid.bin")
    wbrun.call([tool, "module", "build", path, blob], check=True)
    tree = json.loads(wbrun.call([tool, "module", "dump", blob], check=True, capture_output=True,
                                     text=True).stdout)
    record = bytes.fromhex(tree["components"][2]["data"])
    if record != bytes([len(saved)]) + saved.encode():
        problems.append(f"the saved record is {record!r}")
    again = run(tool, blob, [])[0]
    if again["old"] != saved:
        problems.append(f"the saved module shows {again['old']!r} instead of {saved!r}")
    return problems


# --- parser rules and the custom parser ---------------------------------------------------------
#
# A grammar is a tree of Node objects. Each makes its rule component and links its Rule outputs to
# its sub-rules, and gives the regular expression that python's `re` matches in its place: every
# rule an atomic group (a completed sub-match is never re-entered), repetitions possessive,
# white space skipped before each primitive. Texts that must be there when the parser collects
# its grammar (a literal, a range's bounds) come from a GUID component loaded with that text.

WS = r"[ \t\n\v\f\r]*"


class Node:
    type_id = 0
    slots = ()  # (output index, attribute) of the sub-rules

    def __init__(self, *subs, text=None, name=None):
        self.subs, self.text, self.name = list(subs), text, name
        self.index = None

    def emit(self, comps, links, outs):
        if self.index is not None:  # a shared sub-rule, or a loop back: built once
            return self.index
        self.index = len(comps)
        comps.append({"type": self.type_id, "label": self.name or "", "x": 10, "y": 2 + 3 * self.index})
        if self.text is not None:
            comps.append({"type": 606, "label": "text", "x": 1, "y": 2 + 3 * self.index, "data": [{"str": self.text}]})
            links.append({"from": [len(comps) - 1, 0], "to": [self.index, 1]})
        for out, sub in enumerate(self.subs):
            if sub is not None:
                links.append({"from": [self.index, out], "to": [sub.emit(comps, links, outs), 0]})
        if self.name:
            for out, type_name in self.value_outputs():
                comps.append({"type": 139, "label": f"{self.name}{out}", "x": 30, "y": 2 + 3 * self.index,
                              "inputs": [{"type": TYPES[type_name]}]})
                links.append({"from": [self.index, out], "to": [len(comps) - 1, 0]})
                outs.append(f"{self.name}{out}")
        return self.index

    def value_outputs(self):
        return []

    def then(self, own):
        nxt = self.subs[0] if self.subs else None
        return "(?>" + own + (nxt.regex() if nxt else "") + ")"


class Alnum(Node):
    type_id = 251

    def regex(self):
        return self.then(WS + "[A-Za-z0-9]")


class Alpha(Node):
    type_id = 254

    def regex(self):
        return self.then(WS + "[A-Za-z]")


class Lit(Node):
    type_id = 247

    def regex(self):
        return self.then(WS + re.escape(self.text))


class Range(Node):
    type_id = 265

    def regex(self):
        lo, hi = self.text[0], self.text[1]
        return self.then(WS + ("[" + re.escape(lo) + "-" + re.escape(hi) + "]" if lo <= hi else "(?!)"))


class Int(Node):
    type_id = 245

    def value_outputs(self):
        return [(1, "Int")]

    def regex(self):
        return self.then(WS + r"[+-]?\d+")


class Real(Node):
    type_id = 244

    def value_outputs(self):
        return [(1, "Float")]

    def regex(self):
        return self.then(WS + r"[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+|(?![eE]))")


class Act(Node):
    """Act(next, subject)."""
    type_id = 250

    def value_outputs(self):
        return [(2, "String")]

    def regex(self):
        nxt, subject = (self.subs + [None, None])[:2]
        if subject is None:
            return nxt.regex()
        return "(?>" + subject.regex() + (nxt.regex() if nxt else "") + ")"


class Seq(Node):
    type_id = 252

    def regex(self):
        a, b = self.subs
        return "(?>" + a.regex() + b.regex() + ")" if a and b else (a or b).regex()


class Or(Node):
    type_id = 246

    def regex(self):
        a, b = self.subs
        return "(?>" + a.regex() + "|" + b.regex() + ")" if a and b else (a or b).regex()


class Opt(Node):
    type_id = 264

    def regex(self):
        return "(?:" + self.subs[0].regex() + ")?+"


class Plus(Node):
    type_id = 255

    def regex(self):
        return "(?:" + self.subs[0].regex() + ")++"


class Star(Node):
    type_id = 248

    def regex(self):
        return "(?:" + self.subs[0].regex() + ")*+"


def parser_schematic(top, extra_outs=()):
    comps = [{"type": 138, "label": "text", "x": 1, "y": 0, "outputs": [{"type": 1}]},
             {"type": 243, "label": "parser", "x": 5, "y": 0}]
    links = [{"from": [0, 0], "to": [1, 0]}]
    outs = []
    for out, (label, type_name) in [(1, ("ok", "Boolean")), (2, ("before", "Trigger")), (3, ("after", "Trigger"))]:
        comps.append({"type": 139, "label": label, "x": 40, "y": out, "inputs": [{"type": TYPES[type_name]}]})
        links.append({"from": [1, out], "to": [len(comps) - 1, 0]})
    if top is not None:
        links.append({"from": [1, 0], "to": [top.emit(comps, links, outs), 0]})
    return {"type": 1, "label": "grammar", "components": comps, "links": links}, ["ok", "before", "after"] + outs


def whole_match(regex, text):
    return re.fullmatch(WS + regex, text, flags=re.ASCII) is not None


def run_parser(case, tool, work, top, texts):
    doc, names = parser_schematic(top)
    path = os.path.join(work, case + ".json")
    with open(path, "w") as f:
        json.dump(doc, f)
    return run(tool, path, ["text=" + json.dumps(t) for t in texts])[1:]


def case_rules(tool, work):
    problems = []
    grammars = {
        "two letters": (Seq(Alpha(), Alpha()), ["ab", "a b", " ab", "ab ", "a", "abc", "a1"]),
        "literal": (Lit(text="abc"), ["abc", "  abc", "abc ", "abcd", "ab c", ""]),
        "empty literal": (Lit(text=""), ["", "   ", "x"]),
        "range az": (Range(text="az"), ["m", "M", "a", "z", "{", " q"]),
        "range a-z": (Range(text="a-z"), ["a", "-", "b", "z"]),
        "letters then x": (Seq(Star(Alpha()), Lit(text="x")), ["abx", "x", "12x", " x"]),
        "alnum list": (Plus(Alnum()), ["a1b2", "a 1 b", "", "a_b", "ZZ9 "]),
        "optional star": (Star(Opt(Alpha())), ["", "abc", "a b c", "1"]),
        "star of empty literal": (Plus(Lit(text="")), ["", "  ", "a"]),
        "either": (Or(Seq(Alpha(), Lit(text="!")), Seq(Alpha(), Alpha())), ["a!", "ab", "a", "abc"]),
        "reals": (Plus(Real()), [".5", "5.", "1e3", "-2.5E-1", "1e", ".", "1.5 2 -3e+2", "+.5e-3", "1e+"]),
        "ints": (Seq(Int(), Opt(Seq(Lit(text=","), Int()))), ["1,2", "+7", "- 7", "-2147483648", "2147483648",
                                                             "2147483647 , -0", "1,"]),
        "alnum then alpha": (Alnum(Alpha()), ["a1", "1a", "ab", " 1 z"]),
    }
    for name, (top, texts) in grammars.items():
        blocks = run_parser(name.replace(" ", "-"), tool, work, top, texts)
        regex = top.regex()
        for text, block in zip(texts, blocks):
            want = whole_match(regex, text)
            # Integers beyond 32 bits do not match as integers.
            if name == "ints" and "2147483648" in text and "-2147483648" not in text:
                want = False
            if block["ok"] is not want or block["before"] != {"trigger": 1} or block["after"] != {"trigger": 1}:
                problems.append(f"{name} on {text!r}: printed {block}, expected ok {want} with one trigger before "
                                f"and after")
    # A recursive list: a sequence of a letter and an optional that leads back to the sequence.
    seq = Seq(Alpha(), None)
    seq.subs[1] = Opt(seq)
    for text, block in zip(["a", "abc", "a b  c", "", "ab1"], run_parser("recursive", tool, work, seq,
                                                                      ["a", "abc", "a b  c", "", "ab1"])):
        want = whole_match(r"(?:[ \t\n\v\f\r]*[A-Za-z])+", text)
        if block["ok"] is not want:
            problems.append(f"recursive list on {text!r}: ok {block['ok']}, expected {want}")
    # A left-recursive rule (a sequence whose first rule is itself) cannot match, and ends.
    left = Seq(None, Alpha())
    left.subs[0] = left
    for text, block in zip(["a", "ab"], run_parser("left-recursive", tool, work, left, ["a", "ab"])):
        if block["ok"] is not False:
            problems.append(f"left recursion on {text!r}: ok {block['ok']}")
    # Actions: the span from the first character matched, inner white space kept (the repetition
    # of letters and digits skips white space before each one, so it runs on over the blanks).
    words = Plus(Act(None, Seq(Alpha(), Star(Alnum())), name="word"))
    got = run_parser("words", tool, work, words, ["  ab1 c  de", "x"])
    want = [{"word2": "ab1 c  de", "ok": True}, {"word2": "x", "ok": True}]
    for block, w in zip(got, want):
        if block["ok"] is not w["ok"] or block.get("word2") != w["word2"]:
            problems.append(f"words: printed {block}, expected {w}")
    inner = Act(None, Seq(Alpha(), Alpha()), name="pair")
    got = run_parser("inner-space", tool, work, inner, ["a b"])[0]
    if got.get("pair2") != "a b" or got["ok"] is not True:
        problems.append(f"an action around two letters on 'a b': printed {got}")
    # The first branch's action fires although its sequence then fails and the second branch wins.
    first = Act(None, Alpha(), name="first")
    either = Or(Seq(first, Lit(text="!")), Seq(Alpha(), Alpha()))
    got = run_parser("fired-branch", tool, work, either, ["qr"])[0]
    if got.get("first2") != "q" or got["ok"] is not True:
        problems.append(f"an action in a failing branch: printed {got}")
    numbers = Seq(Int(name="i"), Seq(Lit(text=";"), Real(name="r")))
    got = run_parser("numbers", tool, work, numbers, [" -42 ; 2.5e-1", "+7;0.1"])
    for block, (i, r) in zip(got, [(-42, 0.25), (7, 0.1)]):
        if block.get("i1") != i or not same(float(r), block.get("r1")) or block["ok"] is not True:
            problems.append(f"numbers: printed {block}, expected {i} and float32 {r}")
    # Without a grammar: false, and only output 1 (the result) changes.
    got = run_parser("no-grammar", tool, work, None, ["abc"])[0]
    if got != {"ok": False, "before": {"trigger": 0}, "after": {"trigger": 0}}:
        problems.append(f"a parser without grammar printed {got}")
    # A top rule with an empty slot (an optional without subject): false, and both triggers fire.
    got = run_parser("empty-top", tool, work, Opt(None), ["", "a"])
    for block in got:
        if block != {"ok": False, "before": {"trigger": 1}, "after": {"trigger": 1}}:
            problems.append(f"an empty top rule printed {block}")
    return problems


# --- state machine -------------------------------------------------------------------------------

NUM = r"[+-]?\d+"
ITEM = re.compile(WS + r"(?:s" + WS + "(" + NUM + ")" + WS + ";|(" + NUM + ")" + WS + "->" + WS + "(" + NUM + ")" + WS + ";)",
                  re.ASCII)


def load_definition(text):
    """The states a text declares (number, transitions) in order, and whether it is valid."""
    states, pos = [], 0
    while True:
        m = ITEM.match(text, pos)
        if not m or any(g is not None and not -2**31 <= int(g) < 2**31 for g in m.groups()):
            break  # numbers are 32-bit integers: a larger one matches nothing
        if m.group(1) is not None:
            states.append((int(m.group(1)), []))
        elif states:
            states[-1][1].append((int(m.group(2)), int(m.group(3))))
        pos = m.end()
    return states, pos == len(text)


class Machine:
    def __init__(self):
        self.states, self.current, self.number, self.valid = [(0, [(1, 2)]), (2, [(1, 0)])], 0, 0, False

    def step(self, step):
        name, _, value = step.partition("=")
        if name == "def":
            self.states, self.valid = load_definition(json.loads(value))
            self.current = 0 if self.states else None
        elif name == "reset!":
            self.current = 0 if self.states else None
            if self.current is not None:
                self.number = self.states[0][0]
        elif name == "ev" and self.current is not None:
            event = json.loads(value)
            targets = [t for e, t in self.states[self.current][1] if e == event]
            if targets:
                self.number = targets[0]
                same_number = [i for i, (n, _) in enumerate(self.states) if n == self.number]
                if same_number:
                    self.current = same_number[-1]
        return {"state": self.number, "valid": self.valid}


def case_statemachine(tool, work):
    doc = {"type": 1, "label": "fsm", "components": [
        {"type": 138, "label": "ev", "x": 1, "y": 2, "outputs": [{"type": 3}]},
        {"type": 138, "label": "def", "x": 1, "y": 4, "outputs": [{"type": 1}]},
        {"type": 138, "label": "reset", "x": 1, "y": 6, "outputs": [{"type": 9}]},
        {"type": 268, "label": "m", "x": 10, "y": 2},
        {"type": 139, "label": "state", "x": 20, "y": 2, "inputs": [{"type": 3}]},
        {"type": 139, "label": "valid", "x": 20, "y": 4, "inputs": [{"type": 15}]}],
        "links": [{"from": [0, 0], "to": [3, 0]}, {"from": [1, 0], "to": [3, 1]}, {"from": [2, 0], "to": [3, 2]},
                  {"from": [3, 0], "to": [4, 0]}, {"from": [3, 1], "to": [5, 0]}]}
    path = os.path.join(work, "fsm.json")
    with open(path, "w") as f:
        json.dump(doc, f)
    scripts = [
        # Before any definition arrives the machine holds states 0 and 2 toggled by event 1; the
        # load itself brings the empty definition of the unlinked text (valid, no state).
        ["ev=1", "reset!", "def=\"s0;1->1;s1;1->0;\"", "ev=1", "ev=1", "ev=7", "ev=1", "reset!"],
        ["def=\"s0; 1 -> 1 ;\"", "ev=1", "def=\"s0;1- >1;\"", "def=\"S0;\"", "ev=1", "reset!"],
        ["def=\"s0;1->1;\\n\"", "ev=1", "def=\"1->2;s1;1->1;\"", "ev=1", "def=\"s1;1->1;s1;2->1;\"", "ev=1",
         "ev=2", "reset!", "ev=2"],
        ["def=\"s0;5->9;\"", "ev=5", "ev=5", "def=\"s-1;-2->-1;\"", "reset!", "ev=-2", "def=\"s1;;\"", "def=\"\"",
         "ev=1", "reset!", "def=\"s0;1->2147483648;\"", "def=\" s 3 ; 4->5;s 5;\"", "ev=4"],
    ]
    problems = []
    for k, script in enumerate(scripts):
        blocks = run(tool, path, ["reset!" if s == "reset!" else s for s in script])
        machine = Machine()
        machine.step('def=""')
        want = [machine.step("nothing")] + [machine.step(s) for s in script]
        for s, block, w in zip(["load"] + script, blocks, want):
            if block != w:
                problems.append(f"script {k} after {s}: printed {block}, expected {w}")
    return problems


# --- text files and file search ----------------------------------------------------------------

def case_files(tool, work):
    import fnmatch
    tree = os.path.join(work, "tree")
    os.makedirs(os.path.join(tree, "sub"), exist_ok=True)
    for name, data in [("a.txt", b"alpha"), ("B.TXT", b"beta"), ("c.dat", b"\xe9t\xe9\r\n"), ("sub/d.txt", b"")]:
        with open(os.path.join(tree, name), "wb") as f:
            f.write(data)
    doc = {"type": 1, "label": "files", "components": [
        {"type": 138, "label": "text", "x": 1, "y": 2, "outputs": [{"type": 1}]},
        {"type": 138, "label": "path", "x": 1, "y": 4, "outputs": [{"type": 1}]},
        {"type": 138, "label": "save", "x": 1, "y": 6, "outputs": [{"type": 9}]},
        {"type": 287, "label": "saver", "x": 10, "y": 2},
        {"type": 139, "label": "saved", "x": 30, "y": 2, "inputs": [{"type": 9}]},
        {"type": 138, "label": "lpath", "x": 1, "y": 10, "outputs": [{"type": 1}]},
        {"type": 138, "label": "load", "x": 1, "y": 12, "outputs": [{"type": 9}]},
        {"type": 288, "label": "loader", "x": 10, "y": 10},
        {"type": 139, "label": "read", "x": 30, "y": 10, "inputs": [{"type": 1}]},
        {"type": 139, "label": "loaded", "x": 30, "y": 12, "inputs": [{"type": 9}]},
        {"type": 138, "label": "pattern", "x": 1, "y": 16, "outputs": [{"type": 1}]},
        {"type": 138, "label": "find", "x": 1, "y": 18, "outputs": [{"type": 9}]},
        {"type": 271, "label": "finder", "x": 10, "y": 16},
        {"type": 139, "label": "names", "x": 30, "y": 16, "inputs": [{"type": 33}]},
        {"type": 139, "label": "count", "x": 30, "y": 18, "inputs": [{"type": 3}]},
        {"type": 139, "label": "done", "x": 30, "y": 20, "inputs": [{"type": 9}]},
        {"type": 139, "label": "lines", "x": 30, "y": 22, "inputs": [{"type": 1}]}],
        "links": [{"from": [0, 0], "to": [3, 0]}, {"from": [1, 0], "to": [3, 1]}, {"from": [2, 0], "to": [3, 2]},
                  {"from": [3, 0], "to": [4, 0]},
                  {"from": [5, 0], "to": [7, 0]}, {"from": [6, 0], "to": [7, 1]}, {"from": [7, 0], "to": [8, 0]},
                  {"from": [7, 1], "to": [9, 0]},
                  {"from": [10, 0], "to": [12, 0]}, {"from": [11, 0], "to": [12, 1]}, {"from": [12, 0], "to": [13, 0]},
                  {"from": [12, 1], "to": [14, 0]}, {"from": [12, 2], "to": [15, 0]}, {"from": [12, 0], "to": [16, 0]}]}
    path = os.path.join(work, "files.json")
    with open(path, "w") as f:
        json.dump(doc, f)
    new_file = os.path.join(tree, "new", "deeper", "out.txt")
    backslashed = new_file.replace("/", "\\")
    text = "Grüße\r\nzwei"
    steps = [f"text={json.dumps(text)}", f"path={json.dumps(backslashed)}", "save!",
             f"lpath={json.dumps(new_file)}", "load!",
             f"lpath={json.dumps(os.path.join(tree, 'c.dat'))}", "load!",
             f"lpath={json.dumps(os.path.join(tree, 'missing.txt'))}", "load!",
             'text=""', f"path={json.dumps(os.path.join(tree, 'empty.txt'))}", "save!"]
    patterns = ["*.txt", "*", "?.dat", "nomatch*", "sub\\*.*", "*.TXT"]
    for p in patterns:
        steps += [f"pattern={json.dumps(os.path.join(tree, p))}", "find!"]
    blocks = run(tool, path, steps)
    problems = []

    def expect(k, **want):
        got = {n: blocks[k + 1][n] for n in want}
        if got != want:
            problems.append(f"after {steps[k]}: printed {got}, expected {want}")

    expect(2, saved={"trigger": 1})
    with open(new_file, "rb") as f:
        if f.read() != text.encode("cp1252"):
            problems.append("the saved file does not hold the text's bytes")
    expect(4, read=text, loaded={"trigger": 1})
    expect(6, read=codecs.decode(b"\xe9t\xe9\r\n", "cp1252"), loaded={"trigger": 1})
    expect(8, read="", loaded={"trigger": 0})
    expect(11, saved={"trigger": 1})
    if os.path.getsize(os.path.join(tree, "empty.txt")) != 0:
        problems.append("the empty text did not make an empty file")

    def listing(pattern):
        folder, wildcard = os.path.split(pattern.replace("\\", "/"))
        wildcard = "*" if wildcard == "*.*" else wildcard
        names = [n for n in [".", ".."] + os.listdir(folder) if fnmatch.fnmatchcase(n.lower(), wildcard.lower())]
        return sorted(names, key=lambda n: (n.lower(), n))

    for k, p in enumerate(patterns):
        names = listing(os.path.join(tree, p))
        expect(13 + 2 * k, names=names, count=len(names), done={"trigger": 1}, lines="".join(n + "\r\n" for n in names))
    return problems


# --- shell execute --------------------------------------------------------------------------------

def case_shell(tool, work):
    """A program started through the shell-execute component gets, one by one, the arguments that
    python's subprocess.list2cmdline wrote into its parameter text; no shell reads them."""
    import time
    script = os.path.join(work, "dump args.py")
    with open(script, "w") as f:
        f.write("import json, os, sys\nopen(sys.argv[1] + '.part', 'w').write(json.dumps([os.getcwd()] + sys.argv[2:]))\n"
                "os.rename(sys.argv[1] + '.part', sys.argv[1])\n")
    out = os.path.join(work, "argv.json")
    arguments = ["a b", 'say "hi"', "back\\slash\\", "", "$(touch pwned); `id` | *", "x" * 2000]
    doc = {"type": 1, "label": "shell", "components": [
        {"type": 138, "label": "program", "x": 1, "y": 2, "outputs": [{"type": 1}]},
        {"type": 138, "label": "parameters", "x": 1, "y": 4, "outputs": [{"type": 1}]},
        {"type": 138, "label": "run", "x": 1, "y": 6, "outputs": [{"type": 9}]},
        {"type": 138, "label": "shell", "x": 1, "y": 8, "outputs": [{"type": 15}]},
        {"type": 286, "label": "exec", "x": 10, "y": 2},
        {"type": 139, "label": "ok", "x": 30, "y": 2, "inputs": [{"type": 15}]},
        {"type": 139, "label": "done", "x": 30, "y": 4, "inputs": [{"type": 9}]}],
        "links": [{"from": [0, 0], "to": [4, 0]}, {"from": [1, 0], "to": [4, 1]}, {"from": [2, 0], "to": [4, 2]},
                  {"from": [3, 0], "to": [4, 3]}, {"from": [4, 0], "to": [5, 0]}, {"from": [4, 0], "to": [6, 0]}]}
    path = os.path.join(work, "shell.json")
    with open(path, "w") as f:
        json.dump(doc, f)
    params = subprocess.list2cmdline([script, out] + arguments)
    blocks = run(tool, path, ["program=" + json.dumps(sys.executable), "parameters=" + json.dumps(params),
                              "shell=true", "run!"])
    problems = []
    if blocks[-1] != {"ok": True, "done": {"trigger": 1}}:
        problems.append(f"the start printed {blocks[-1]}")
    for _ in range(200):
        if os.path.exists(out):
            break
        time.sleep(0.05)
    got = json.load(open(out)) if os.path.exists(out) else None
    want = [os.path.dirname(sys.executable)] + arguments
    if got != want:
        problems.append(f"the program got {got!r:.300}, expected {want!r:.300}")
    if os.path.exists(os.path.join(os.path.dirname(sys.executable), "pwned")) or os.path.exists("pwned"):
        problems.append("a shell read the parameters")
    blocks = run(tool, path, ['program="/no/such/program"', "shell=true", "run!"])
    if blocks[-1] != {"ok": False, "done": {"trigger": 1}}:
        problems.append(f"a program that cannot start printed {blocks[-1]}")
    return problems


# --- string formats --------------------------------------------------------------------------------

def flags_of(text):
    if not text:
        return 0
    number = int(re.match(r"\s*([-+]?\d*)", text).group(1) or "0") if re.match(r"\s*[-+]?\d", text) else 0
    if number:
        return number
    t = text.upper()
    return ("RIGHTTO" in t) * 1 + ("VERT" in t) * 2 + ("NOWRAP" in t) * 4096


def alignment_of(text, far_words):
    if not text:
        return 0
    number = int(re.match(r"\s*([-+]?\d+)", text).group(1)) if re.match(r"\s*[-+]?\d", text) else 0
    if number:
        return number
    t = text.upper()
    return 1 if "CENT" in t else 2 if any(w in t for w in far_words) else 0


def describe(flags, alignment, line):
    words = [w for bit, w in [(1, "righttoleft"), (2, "vertical"), (0x1000, "nowrap")] if flags & bit]
    rest = flags & ~0x1003
    return ["%d" % flags if rest else ", ".join(words), {1: "center", 2: "right"}.get(alignment, "left"),
            {1: "center", 2: "bottom"}.get(line, "top")]


def case_stringformat(tool, work):
    S = "String"
    table = [("DirectionRightToLeft, NoWrap", "Center", "Bottom"), ("vertical", "far", "down"), ("4096", "Right", "FAR"),
             ("0", "near", "top"), ("none", "3", "centre"), ("", "", ""), ("16384", "CENTRE RIGHT", "x"),
             ("16385", "2", "1"), ("4099", "farther", "bottom")]
    comps, links, outs = [], [], []
    for k, (flags, alignment, line) in enumerate(table):
        base = len(comps)
        comps.append({"type": 216, "label": f"f{k}", "x": 10, "y": 2 + 8 * k})
        comps.append({"type": 383, "label": f"a{k}", "x": 20, "y": 2 + 8 * k})
        links.append({"from": [base, 0], "to": [base + 1, 0]})
        for j in range(3):
            comps.append({"type": 138, "label": f"{k}I{j}", "x": 1, "y": 2 + 8 * k + 2 * j, "outputs": [{"type": 1}]})
            links.append({"from": [len(comps) - 1, 0], "to": [base, j]})
            comps.append({"type": 139, "label": f"{k}O{j}", "x": 30, "y": 2 + 8 * k + 2 * j, "inputs": [{"type": 1}]})
            links.append({"from": [base + 1, j], "to": [len(comps) - 1, 0]})
    # One loaded from its record: no editor, flags 0x1003, centred, bottom; and one with an editor
    # layout of one panel, which must save back as it was read.
    record = [{"u8": 0}, {"u8": 0}, {"i32": 0x1003}, {"i32": 1}, {"i32": 2}]
    panel = [{"u8": 1}, {"u8": 1}, {"i32": 1}, {"f32": 1.5}, {"f32": 2}, {"i32": 9}, {"i32": 4}, {"f32": 9}, {"f32": 4},
             {"u8": 1}, {"u8": 0}, {"u8": 1}, {"u8": 0}, {"u8": 1}, {"f32": 1}, {"f32": 2}, {"f32": 3}, {"f32": 4},
             {"i32": 2}, {"i16": 7}, {"i16": -1}, {"i32": 0x4000}, {"i32": 2}, {"i32": 0}]
    for k, data in [(len(table), record), (len(table) + 1, panel)]:
        base = len(comps)
        comps.append({"type": 216, "label": f"f{k}", "x": 10, "y": 2 + 8 * k, "data": data})
        comps.append({"type": 383, "label": f"a{k}", "x": 20, "y": 2 + 8 * k})
        links.append({"from": [base, 0], "to": [base + 1, 0]})
        for j in range(3):
            comps.append({"type": 139, "label": f"{k}O{j}", "x": 30, "y": 2 + 8 * k + 2 * j, "inputs": [{"type": 1}]})
            links.append({"from": [base + 1, j], "to": [len(comps) - 1, 0]})
    # An attributes component with no format linked.
    alone = len(comps)
    comps.append({"type": 383, "label": "alone", "x": 20, "y": 200})
    for j in range(3):
        comps.append({"type": 139, "label": f"alone{j}", "x": 30, "y": 200 + 2 * j, "inputs": [{"type": 1}]})
        links.append({"from": [alone, j], "to": [len(comps) - 1, 0]})
    doc = {"type": 1, "label": "formats", "components": comps, "links": links}
    path = os.path.join(work, "formats.json")
    with open(path, "w") as f:
        json.dump(doc, f)
    steps = [f"{k}I{j}={json.dumps(v)}" for k, row in enumerate(table) for j, v in enumerate(row)]
    blocks = run(tool, path, steps)
    problems = []
    last = blocks[-1]
    for k, (flags, alignment, line) in enumerate(table):
        want = describe(flags_of(flags), alignment_of(alignment, ("RIGHT", "FAR")), alignment_of(line, ("BOTT", "DOWN", "FAR")))
        got = [last[f"{k}O{j}"] for j in range(3)]
        if got != want:
            problems.append(f"format from {(flags, alignment, line)} described as {got}, expected {want}")
    for k, want in [(len(table), ["righttoleft, vertical, nowrap", "center", "bottom"]),
                    (len(table) + 1, ["16384", "right", "top"])]:
        got = [blocks[0][f"{k}O{j}"] for j in range(3)]
        if got != want:
            problems.append(f"a loaded format described as {got}, expected {want}")
    got = [blocks[0][f"alone{j}"] for j in range(3)]
    if got != ["", "left", "top"]:
        problems.append(f"no format described as {got}")
    # The records save back as they were read.
    blob = os.path.join(work, "formats.bin")
    wbrun.call([tool, "module", "build", path, blob], check=True)
    tree = json.loads(wbrun.call([tool, "module", "dump", blob], check=True, capture_output=True, text=True).stdout)
    dumped = [c.get("data") for c in tree["components"] if c["type"] == 216][-2:]
    want = [struct.pack("<BBiii", 0, 0, 0x1003, 1, 2).hex(),
            struct.pack("<BBiffiiffBBBBBffffihhiii", 1, 1, 1, 1.5, 2, 9, 4, 9, 4, 1, 0, 1, 0, 1, 1, 2, 3, 4, 2, 7, -1,
                        0x4000, 2, 0).hex()]
    if dumped != want:
        problems.append(f"the records saved as {dumped}, expected {want}")
    return problems


CASES = {"strings": case_strings, "hex": case_hex, "arrays": case_arrays, "format": case_format, "guid": case_guid, "rules": case_rules, "statemachine": case_statemachine, "files": case_files, "shell": case_shell, "stringformat": case_stringformat}


if __name__ == "__main__":
    wbrun.main(CASES)
