#!/usr/bin/env python3
"""Values and answers that the command line refuses, each with one line that names the value, where
it stands and what it takes, seen from outside.

    check_refusals.py TOOL [WORK_DIR] [CASE...]   (cases: values stdout monkey)

values: a table of command lines run in one `wirebench batch`, each ending with its status and one
    line on standard error, printing nothing on standard output and writing no output file: JSON
    numbers that do not fit their fields or are of the wrong kind (by JSON pointer and line), an
    export's value for the VST 3 page's "New class id" button, a product name that cannot be a
    file name, answers of the sequencer's channel dialog out of range or for no control, a WAV
    whose header promises more frames than it holds, a type id beyond the descriptors, a missing
    module-library folder (`--modules`, for each command that takes one), a component to select
    that the module does not hold, and the wrong usages that name their value and its range. Then
    an export and a bundle into a folder below a plain file say why with the system's reason; in
    the same batch, a MIDI clip's export leaves no answers for the next audio export (its own
    `32605=4` gives a float WAV), and `seq import` of a WAV cut short imports what it holds and
    says so in one line.
stdout: `types` and `module dump` onto a full standard output (/dev/full) end with status 1 and
    the system's reason (a process each: a batch catches what its commands print).
monkey: tests/tools/monkey_edit.py with a program whose tree holds no toolbox module files ends
    with one line and status 1, not a traceback.
Prints "ok CASE" for each case, or what differs.
"""
import json
import os
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import seq_records as R  # noqa: E402
import wbrun  # noqa: E402

GAIN = os.path.join(wbrun.ROOT, "tests", "tools", "fixtures", "gain.json")
SEQ_STREAM, SEQ_MIDI = 804, 805
NOT_IN_FILE_NAMES = '\\ / : * ? " < > |'


def home_env(work):
    """HOME and the settings in WORK; no display, so that no test host starts."""
    env = dict(os.environ, HOME=os.path.join(work, "home"), XDG_CONFIG_HOME=os.path.join(work, "home", ".config"))
    for name in ("XDG_STATE_HOME", "XDG_DATA_HOME", "DISPLAY"):
        env.pop(name, None)
    os.makedirs(env["HOME"], exist_ok=True)
    return env


def write(work, name, data):
    path = os.path.join(work, name)
    with open(path, "wb" if isinstance(data, bytes) else "w") as f:
        f.write(data)
    return path


def short_wav(frames_promised, frames_held):
    """A mono 16-bit WAV whose data chunk's header promises more frames than the file holds."""
    fmt = struct.pack("<HHIIHH", 1, 1, 48000, 96000, 2, 16)
    data = struct.pack("<%dh" % frames_held, *range(1, frames_held + 1))
    return (b"RIFF" + struct.pack("<I", 36 + 2 * frames_promised) + b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt +
            b"data" + struct.pack("<I", 2 * frames_promised) + data)


def fixtures(tool, work):
    """The files the table reads, in WORK; the sequencer's module (an audio and a MIDI track) built."""
    # A number that does not fit, on the third line of the file.
    write(work, "wide.json", '{"type": 1,\n "components": [\n  {"type": 402, "x": 70000}]}\n')
    write(work, "huge.json", json.dumps({"type": 1, "components": [{"type": 402, "x": 1e300}]}))
    write(work, "label.json", json.dumps({"type": 1, "components": [{"type": 402, "label": 7}]}))
    write(work, "link.json", json.dumps({"type": 1, "components": [{"type": 402}, {"type": 402}],
                                         "links": [{"from": [0, 0], "to": [5, 0]}]}))
    write(work, "f32.json", json.dumps({"type": 1, "components": [{"type": 402, "data": [{"f32": 1e300}]}]}))
    write(work, "short.wav", short_wav(9600, 4))
    write(work, "bad.wav", "not audio\n")
    write(work, "afile", "a plain file, no folder\n")
    frames = [[0.1 * i, -0.1 * i] for i in range(100)]
    audio = R.clip(0, 0.0, 100.0, R.SAMPLES, 0.0, R.wave(frames, 2, 48000))
    notes = R.clip(1, 0.0, 4.0, R.BEATS, 0.0, R.midi([(0.0, [0x90, 60, 100]), (1.0, [0x80, 60, 0])], 4.0))
    seq = {"type": 1, "label": "seq", "components": [
        {"type": SEQ_STREAM, "label": "Audio", "x": 10, "y": 2, "data": R.data(R.track([audio]))},
        {"type": SEQ_MIDI, "label": "Notes", "x": 10, "y": 6, "data": R.data(R.track([notes]))}], "links": []}
    r = wbrun.build(tool, os.path.join(work, "seq.json"), os.path.join(work, "seq.hom"), seq)
    if r.returncode != 0:
        raise AssertionError("seq.json: " + r.stderr)


def check_values(tool, work):
    work = os.path.join(os.path.abspath(work), "values")
    os.makedirs(work)
    env = home_env(work)
    fixtures(tool, work)
    out = os.path.join(work, "out")
    never = ["never.hom", "never.png", "never.wav", "never.mid", os.path.join(work, "missing")]
    plugin = [tool, "export", "plugin", GAIN, "--answer", "8801=1", "--answer", "9007=0"]
    writes = ["--answer", "9008=1", "--answer", "9015=" + out, "--answer", "9025=0"]
    audio = [tool, "seq", "export", "seq.hom", "Audio", "0", "never.wav"]
    table = [
        # JSON numbers that do not fit their fields, values of the wrong kind: pointer, line, what it takes.
        ([tool, "module", "build", "wide.json", "never.hom"], 1,
         "wirebench: wide.json: /components/0/x (line 3): 70000 does not fit: x takes a whole number from 0 to 65535"),
        ([tool, "module", "dump", "huge.json"], 1,
         "wirebench: huge.json: /components/0/x (line 1): 1e+300 does not fit: x takes a whole number from 0 to 65535"),
        ([tool, "module", "build", "label.json", "never.hom"], 1,
         "wirebench: label.json: /components/0/label (line 1): 7 is no text: label takes a JSON string"),
        ([tool, "module", "build", "link.json", "never.hom"], 1,
         "wirebench: link.json: /links/0/to/0 (line 1): 5 does not fit: the component (its place in the module's list) "
         "takes a whole number from 0 to 1"),
        ([tool, "module", "build", "f32.json", "never.hom"], 1,
         "wirebench: f32.json: /components/0/data/0/f32 (line 1): 1e+300 does not fit: f32 takes a number that a 32-bit "
         "float holds (up to 3.4e38 either way)"),
        # The VST 3 page's 8921 is "New class id", a button: a value for it is refused.
        (plugin + writes + ["--answer", "8921=1"], 2,
         "wirebench export: --answer 8921=1: control 8921 (the VST 3 page's New class id) is a button: answer 8921 alone"),
        # A name is also the file name: what no file name holds is refused, not dropped unseen.
        (plugin + writes + ["--answer", "9009=AC/DC"], 2,
         "wirebench export: --answer 9009=AC/DC: the name is also the file name, which cannot hold any of " +
         NOT_IN_FILE_NAMES),
        ([tool, "bundle", GAIN, out, "--name", "AC/DC"], 2,
         "wirebench: --name takes a name without any of %s, not AC/DC" % NOT_IN_FILE_NAMES),
        # Export usage errors are wrong usage (2), and name what is wrong.
        ([tool, "export", "plugin", GAIN, "x"], 2, "wirebench export: unexpected argument x (answers go after --answer)"),
        (plugin + ["--answer"], 2, "wirebench export: --answer needs ID=VALUE or ID"),
        (plugin + ["--answer", "=1"], 2, "wirebench export: --answer takes ID=VALUE or ID, ID a control's number, not =1"),
        (plugin + ["--answer", "abc=1"], 2,
         "wirebench export: --answer takes ID=VALUE or ID, ID a control's number, not abc=1"),
        # The sequencer's channel dialog: its controls and their ranges.
        (audio + ["--answer", "32605=99"], 2,
         "wirebench seq export: --answer 32605=99: control 32605 (the sample format) takes 0 to 4 (8-bit, 16-bit, "
         "24-bit, 32-bit PCM, float)"),
        (audio + ["--answer", "32601=7"], 2,
         "wirebench seq export: --answer 32601=7: control 32601 (the channel 1 box) takes 0 or 1"),
        (audio + ["--answer", "12345=1"], 2,
         "wirebench seq export: --answer 12345=1: the channel dialog has no control 12345 (32601 to 32604 the channel "
         "boxes, 32605 the sample format, 2 Cancel)"),
        ([tool, "seq", "export", "seq.hom", "Notes", "0", "never.mid", "--answer", "32605=1"], 2,
         "wirebench seq export: --answer: clip 0 is a midi clip; only an audio clip's export has the channel dialog"),
        ([tool, "seq", "export", "seq.hom", "Audio", "0", "missing/o.wav"], 1,
         "wirebench: nothing was exported: cannot write missing/o.wav: the folder missing does not exist"),
        (audio + ["--answer", "32601=0", "--answer", "32602=0"], 1,
         "wirebench: nothing was exported: no channel of the clip's medium is checked (32601 to 32604)"),
        ([tool, "seq", "import", "seq.hom", "Audio", "bad.wav", "--at", "1", "--save", "never.hom"], 1,
         "wirebench: cannot import bad.wav into an audio track: bad.wav is not a WAV, AIFF or MP3 file"),
        ([tool, "seq", "import", "seq.hom", "Audio", "bad.wav", "--at", "-1", "--save", "never.hom"], 2,
         "wirebench: --at takes a number of beats from 0, not -1"),
        ([tool, "seq", "import", "seq.hom", "Audio", "bad.wav", "--at", "1", "--save", "never.hom", "--rate", "0"], 2,
         "wirebench: --rate takes a whole number from 1 to 1536000, not 0"),
        # A WAV cut short is refused, not rendered short.
        ([tool, "render", GAIN, "--in", "short.wav", "--out", "never.wav"], 1,
         "wirebench: cannot read short.wav: its header promises 9600 frames, but it ends after 4"),
        # A type id that wraps in 32 bits is refused as `descriptor` refuses it.
        ([tool, "draw", "descriptor", "4294967450", "never.png"], 1, "wirebench: 4294967450 is not a type id (1 to 1199)"),
        ([tool, "draw", "descriptor", "154", "never.png", "--scale", "abc"], 2,
         "wirebench: --scale takes a number above 0 up to 16, not abc"),
        ([tool, "draw", "descriptor", "154", "never.png", "--scale", "0"], 2,
         "wirebench: --scale takes a number above 0 up to 16, not 0"),
        ([tool, "toolbox", "list", "--modules", "nodir"], 1,
         "wirebench: toolbox list: --modules nodir: No such file or directory"),
        # Every command that takes --modules refuses a folder that is not there, as toolbox list does.
        ([tool, "run", GAIN, "--modules", "nodir", "--save", "never.hom"], 1,
         "wirebench: run: --modules nodir: No such file or directory"),
        ([tool, "render", GAIN, "--out", "never.wav", "--modules", "nodir"], 1,
         "wirebench: render: --modules nodir: No such file or directory"),
        ([tool, "edit", GAIN, "--headless", "--modules", "afile", "--save", "never.hom"], 1,
         "wirebench: edit: --modules afile: Not a directory"),
        (plugin + writes + ["--modules", "nodir"], 1, "wirebench: export: --modules nodir: No such file or directory"),
        ([tool, "bundle", GAIN, out, "--modules", "nodir"], 1,
         "wirebench: bundle: --modules nodir: No such file or directory"),
        ([tool, "module", "resave", GAIN, "never.hom", "--modules", "nodir"], 1,
         "wirebench: module resave: --modules nodir: No such file or directory"),
        ([tool, "edit", GAIN, "--headless", "--select", "999", "--save", "never.hom"], 1,
         "wirebench: --select 999: the module holds 3 components (--select takes 0 to 2)"),
        ([tool, "edit", GAIN, "--headless", "--seconds", "abc"], 2,
         "wirebench: --seconds takes a number of seconds from 0 to 86400, not abc"),
        ([tool, "types", "x"], 2, "wirebench: types takes no arguments, not x"),
        ([tool, "ruby", "eval"], 2, "wirebench: ruby eval needs a text, or - for standard input"),
        ([tool, "ruby", "eval", "puts 1", "puts 2"], 2,
         "wirebench: ruby eval takes one text (quoted as one argument), not 2 arguments"),
        ([tool, "typeid", "abc"], 2, "wirebench: typeid takes a type id, a whole number (0 to 1199), not abc"),
        ([tool, "module", "builtin", "5000", "never.hom"], 2,
         "wirebench: module builtin takes a built-in module's id, 4000 to 4008 or 4500 to 4617, not 5000"),
    ]
    problems = wbrun.refusal_problems(table, env, work, [out] + [os.path.join(work, n) for n in never])
    # A folder below a plain file: the export says why with the system's reason.
    below = os.path.join(work, "afile", "sub")
    r = wbrun.call(plugin + ["--answer", "9008=1", "--answer", "9015=" + below, "--answer", "9025=0"],
                   capture_output=True, text=True, env=env, cwd=work)
    why = "the template could not be copied there: %s: Not a directory" % os.path.join(work, "afile")
    if r.returncode != 1 or why not in r.stdout:
        problems.append("export below a file: status %d, out %r, errors %r" % (r.returncode, r.stdout, r.stderr))
    # A bundle there names the folder it could not make, with the system's reason.
    problems += wbrun.refusal_problems([
        ([tool, "bundle", GAIN, "afile/sub"], 1, "wirebench: cannot write afile/sub/gain.vst3/Contents/"
         "x86_64-linux/gain.so: cannot make afile/sub: Not a directory")], env, work, [])
    # A MIDI export takes no dialog: the audio export after it in the batch takes its own answers.
    wav = os.path.join(work, "float.wav")
    for argv in ([tool, "seq", "export", "seq.hom", "Notes", "0", "notes.mid"], audio[:-1] + [wav, "--answer", "32605=4"]):
        r = wbrun.call(argv, capture_output=True, text=True, env=env, cwd=work)
        if r.returncode != 0:
            problems.append("%s: status %d, errors %r" % (" ".join(argv[1:]), r.returncode, r.stderr))
    if os.path.exists(wav) and struct.unpack("<H", open(wav, "rb").read()[20:22])[0] != 3:
        problems.append("the audio export after a MIDI export took other answers than its own 32605=4 (no float WAV)")
    # A WAV cut short is imported as far as it goes, and said.
    r = wbrun.call([tool, "seq", "import", "seq.hom", "Audio", "short.wav", "--at", "1", "--save", "short.hom"],
                   capture_output=True, text=True, env=env, cwd=work)
    said = ["wirebench: short.wav ends after 4 of its 9600 frames: imported what it holds"]
    if r.returncode != 0 or r.stderr.splitlines() != said or not os.path.exists(os.path.join(work, "short.hom")):
        problems.append("seq import of a short WAV: status %d, errors %r" % (r.returncode, r.stderr))
    return problems


def check_stdout(tool, work):
    problems = []
    env = home_env(os.path.join(os.path.abspath(work), "stdout"))
    for args in (["types"], ["module", "dump", GAIN]):
        with open("/dev/full", "w") as full:
            r = subprocess.run([tool] + args, stdout=full, stderr=subprocess.PIPE, text=True, env=env, timeout=120)
        if r.returncode != 1 or r.stderr.splitlines() != ["wirebench: cannot write standard output: No space left on device"]:
            problems.append("%s > /dev/full: status %d, errors %r" % (" ".join(args), r.returncode, r.stderr))
    return problems


def check_monkey(tool, work):
    # A tree without Modules/: the program itself is never started.
    tree = os.path.join(os.path.abspath(work), "monkey", "tree")
    os.makedirs(os.path.join(tree, "bin"))
    fake = write(os.path.join(tree, "bin"), "wirebench", "")
    r = subprocess.run([sys.executable, os.path.join(HERE, "monkey_edit.py"), fake, os.path.dirname(tree), "--runs", "1"],
                       capture_output=True, text=True, timeout=120)
    said = (r.stdout + r.stderr).splitlines()
    if r.returncode != 1 or len(said) != 1 or "Modules" not in said[0]:
        return ["monkey without Modules/: status %d, %r" % (r.returncode, r.stdout + r.stderr)]
    return []


CASES = {"values": check_values, "stdout": check_stdout, "monkey": check_monkey}

if __name__ == "__main__":
    wbrun.main(CASES)
