#!/usr/bin/env python3
"""`wirebench code colour` on a DSP and an assembler text with LF line breaks, each with one bad
line, through one `wirebench batch`.

    check_code_colour.py TOOL WORK_DIR

Python reads the texts as the editor holds them (lines joined by CR LF) and checks: the error
offset is the first character of the bad line's item and errorLine its line; the spans cover the
tokens given below with their kinds (the languages' token classes, written here by hand); and
every line's ranges are what laying the spans over each other in order gives for that line
(covering the line, runs of equal kind merged). A Ruby script whose `parse` marks the first three
characters of every line as a keyword (kind 3) gives those lines, and a script that does not
compile gives the line of its error. Prints "ok dsp", "ok asm", "ok ruby" or what differs.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

DSP = ("streamin in;\n"
       "streamout out;\n"
       "float g = 0.5; // gain\n"
       "out = in * g;\n"
       "out = in *;\n"
       "out = 1;\n")
DSP_TOKENS = [("streamin", 4), ("in", 6), ("streamout", 4), ("out", 6), ("float", 5), ("g", 6), ("0.5", 9),
              ("// gain\r\n", 0), ("out", 16), ("=", 2), ("in", 12), ("*", 2), ("g", 12), (";", 2)]
DSP_ERROR_LINE = 4

ASM = ("streamin in; streamout out;\n"
       "float g = 0.5;\n"
       "movaps xmm0, in; /* load */\n"
       "mulps xmm0, g;\n"
       "movaps out, xmm0;\n"
       "mulps xmm9;\n")
ASM_TOKENS = [("streamin", 16), ("in", 18), ("streamout", 16), ("out", 18), ("float", 17), ("g", 18), ("0.5", 20),
              ("movaps", 5), ("xmm0", 32), ("in", 6), ("/* load */", 1), ("mulps", 5), ("xmm0", 32), ("g", 6),
              ("movaps", 5), ("out", 6), ("xmm0", 33)]
ASM_ERROR_LINE = 5


def final_kinds(length, spans):
    kinds = [-1] * length
    for start, end, kind in spans:
        for p in range(max(start, 0), min(end, length - 1) + 1):
            kinds[p] = kind
    return kinds


def runs(kinds):
    out = []
    for p, k in enumerate(kinds):
        if out and out[-1][2] == k:
            out[-1][1] = p
        else:
            out.append([p, p, k, -1])
    return out


def check(tool, work, name, text, tokens, error_line):
    problems = []
    path = os.path.join(work, name + ".txt")
    with open(path, "w") as f:
        f.write(text)
    r = wbrun.call([tool, "code", "colour", path, "--language", name], capture_output=True, text=True)
    if r.returncode != 0:
        return ["%s: exit %d %s" % (name, r.returncode, r.stderr)]
    got = json.loads(r.stdout)
    crlf = text.replace("\n", "\r\n")
    lines = text.split("\n")[:-1]
    line_start = [sum(len(l) + 2 for l in lines[:i]) for i in range(len(lines))]
    if got["errorLine"] != error_line or got["error"] != line_start[error_line]:
        problems.append("%s: error %r line %r" % (name, got["error"], got["errorLine"]))
    kinds = final_kinds(len(crlf), got["spans"])
    at = 0
    for token, kind in tokens:
        p = crlf.find(token, at)
        if p < 0 or set(kinds[p:p + len(token)]) != {kind}:
            problems.append("%s: %r at %d has %r, not %d" % (name, token, p, kinds[p:p + len(token)], kind))
        at = p + len(token)
    if len(got["lines"]) != len(lines):
        problems.append("%s: %d line lists for %d lines" % (name, len(got["lines"]), len(lines)))
    for i, line in enumerate(lines[:len(got["lines"])]):
        want = runs(kinds[line_start[i]:line_start[i] + len(line)])
        if got["lines"][i] != want:
            problems.append("%s line %d: %r, not %r" % (name, i, got["lines"][i], want))
    return problems


RUBY = ("def parse(text, format)\n"
        "  text.split(\"\\r\\n\", -1).each do |line|\n"
        "    format.newLine\n"
        "    format.addSection(0, 2, :keyword)\n"
        "    format.endLine(line.length)\n"
        "  end\n"
        "end\n")
RUBY_BROKEN = "x = 1\ndef parse(text, format\n  y =\nend\n"


def check_ruby(tool, work):
    problems = []
    for name, text in (("ruby", RUBY), ("ruby_broken", RUBY_BROKEN)):
        path = os.path.join(work, name + ".rb")
        with open(path, "w") as f:
            f.write(text)
        r = wbrun.call([tool, "code", "colour", path, "--language", "ruby"], capture_output=True, text=True)
        if r.returncode != 0:
            return ["%s: exit %d %s" % (name, r.returncode, r.stderr)]
        got = json.loads(r.stdout)
        if name == "ruby_broken":
            if got["errorLine"] != 2 or got["lines"]:
                problems.append("ruby: a broken script gives %r" % got)
            continue
        want = []
        for line in text.split("\n"):
            ranges = [[0, 2, 3, -1]]
            if len(line) > 3:
                ranges.append([3, len(line) - 1, -1, -1])
            want.append(ranges)
        if got["errorLine"] != -1 or got["lines"] != want:
            problems.append("ruby: %r, not %r" % (got, want))
    return problems


def main():
    tool, work = sys.argv[1], sys.argv[2]
    failed = False
    for name, text, tokens, error_line in (("dsp", DSP, DSP_TOKENS, DSP_ERROR_LINE),
                                           ("asm", ASM, ASM_TOKENS, ASM_ERROR_LINE)):
        problems = check(tool, work, name, text, tokens, error_line)
        print("\n".join(problems) if problems else "ok " + name)
        failed = failed or bool(problems)
    problems = check_ruby(tool, work)
    print("\n".join(problems) if problems else "ok ruby")
    failed = failed or bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
