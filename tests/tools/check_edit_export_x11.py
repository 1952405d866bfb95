#!/usr/bin/env python3
"""The editor's plug-in export on an X display with a window manager (openbox): `wirebench edit`
on a schematic holding the module "Tone" (tests/tools/fixtures/gain_panel.json: the README's gain
module with its knob on its front panel, a plug-in candidate), the module selected (--select 0)
and the window moved away from the screen's corner; the action bar's VST button opens the dialog
"Export Plug-in", driven by xdotool.

    check_edit_export_x11.py TOOL [WORK_DIR] [CASE...]   (cases: vst2message reaped classids)

vst2message: the VST2 tab, then Return (its Export): no VST 2 plug-in can be made here, and a
    message window (caption "Wirebench") over the editor says so; Return closes it. The dialog
    saved what it confirmed: the settings file says that the VST 2 page was confirmed last.
reaped: the VST3 tab and Return, the dialog's defaults in a fresh HOME: the 64-bit plug-in is
    written (~/.vst3/Tone (64).vst3, no 32-bit one), a message window says so, and our test host
    shows its editor. Once the host's window is closed (as a window manager closes it) the host
    ends, and no process of it stays behind as a child of the editor, not even a zombie.
classids: the module without a label, as a new schematic's; with the editor open, the README's
    command-line export of "My Gain"; then the editor's dialog opened and cancelled (the settings
    file stays as the export left it), opened again, named "Wirebench VST" with its test host's
    box off and confirmed (a message window follows; the plug-in goes to the folder that the
    command-line export saved); then the command-line export of "My Gain" again. Both products of "My Gain" carry one class id, "Wirebench VST" another (read by
    tests/plugin/product_tool.py).
Prints "ok CASE" for each case, or what differs.
"""
import json
import os
import subprocess
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "plugin"))
import product_tool  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, HERE)
from xvfb_display import (MOVED, XvfbDisplay, close_box, open_edit_window, play_steps,  # noqa: E402
                          wait_for_window, wait_until)
import wbrun  # noqa: E402

CREATE_PLUGIN = 11  # the action-bar kind of "Create VST/VSTi"
# The dialog's tabs and the VST 3 page's export boxes, in the dialog's client pixels.
VST2_TAB, VST3_TAB = "click:100,20", "click:330,20"
BOX_32, BOX_64 = "click:20,446", "click:230,446"
LAUNCH_64 = "click:230,472"
NAME = "click:270,78"  # the VST 3 page's name box
CANCEL = "click:388,619"


def children(pid):
    """The processes whose parent is PID: {pid: (name, state)}."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        if int(fields[1]) == pid:
            found[int(entry)] = (name, fields[0])
    return found


def shown(display, title):
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                       env=dict(os.environ, DISPLAY=display), capture_output=True, text=True, timeout=30)
    return r.stdout.split()


def cli_export(tool, env, module, name, folder):
    """The README's command-line export of NAME into FOLDER, its test host off: the class id of
    the product (hex of its 16 bytes), or a problem."""
    r = subprocess.run([tool, "export", "plugin", module, "--answer", "8801=1", "--answer", "9007=0",
                        "--answer", "9008=1", "--answer", "9009=" + name, "--answer", "9015=" + folder,
                        "--answer", "9025=0"], capture_output=True, text=True, env=env, timeout=300)
    so = os.path.join(folder, name + " (64).vst3", "Contents", "x86_64-linux", name + " (64).so")
    if r.returncode != 0 or not os.path.isfile(so):
        return None, "export of %s: status %d, %r" % (name, r.returncode, r.stdout + r.stderr)
    return product_tool.inspect(so).get("header", {}).get("class_id"), None


def class_ids(tool, env, built, display, edit, wid, dialog, buttons, lines):
    """Item by item as the case says: the problems found."""
    problems = []
    settings = os.path.join(env["XDG_CONFIG_HOME"], "wirebench", "HKEY_CURRENT_USER.reg")
    # The dialog opened before the export is cancelled: it saves nothing.
    play_steps(display, dialog, [CANCEL])
    if not wait_until(lambda: not shown(display, "^Export Plug-in$"), 60):
        return ["Cancel left the dialog open"]
    first, problem = cli_export(tool, env, built, "My Gain", os.path.join(env["HOME"], "cli1"))
    if problem:
        return [problem]
    saved = open(settings).read()
    # A click on the module's frame selects it again, as the editor started with it selected.
    x, y, w, h = (float(v) for v in next(line for line in lines if line.startswith("selected:")).split()[1:5])
    module = "click:%d,%d" % (x + w / 2, y + h - 2)
    for opening in range(2):
        button = buttons[str(CREATE_PLUGIN)]
        play_steps(display, wid, [module, "move:" + button, "wait:0.5", "click:" + button])
        dialog = wait_for_window(display, "^Export Plug-in$", edit, 60)
        if not dialog:
            return problems + ["the VST button opened no dialog (opening %d)" % (opening + 1)]
        if opening == 0:
            play_steps(display, dialog, [CANCEL])
            if not wait_until(lambda: not shown(display, "^Export Plug-in$"), 60):
                return problems + ["Cancel left the dialog open"]
            if open(settings).read() != saved:
                problems.append("opening and cancelling the dialog changed the settings")
    play_steps(display, dialog, [VST3_TAB, NAME, "key:Ctrl+A", "type:Wirebench VST", LAUNCH_64, "key:Return"])
    message = wait_until(lambda: shown(display, "^Wirebench$"), 120) and shown(display, "^Wirebench$")
    if not message:
        problems.append("the editor's export showed no message window")
    else:
        close_box(display, message[0])
    # The dialog started from the folder that the command-line export saved.
    folder = os.path.join(env["HOME"], "cli1")
    so = os.path.join(folder, "Wirebench VST (64).vst3", "Contents", "x86_64-linux", "Wirebench VST (64).so")
    if not wait_until(lambda: os.path.isfile(so), 60):
        return problems + ["the editor wrote no %s: %s" % (so, os.listdir(folder))]
    editor = product_tool.inspect(so).get("header", {}).get("class_id")
    again, problem = cli_export(tool, env, built, "My Gain", os.path.join(env["HOME"], "cli2"))
    if problem:
        return problems + [problem]
    if first != again or editor == first or None in (first, editor):
        problems.append("class ids: My Gain %s, Wirebench VST %s, My Gain again %s" % (first, editor, again))
    return problems


def run_case(case, tool, work):
    work = os.path.join(os.path.abspath(work), case)
    os.makedirs(work)
    source, built = os.path.join(work, "outer.json"), os.path.join(work, "outer.bin")
    with open(os.path.join(HERE, "fixtures", "gain_panel.json")) as f:
        tone = dict(json.load(f), label="" if case == "classids" else "Tone", x=4, y=4)
    if not wbrun.build_or_print(tool, source, built, {"type": 1, "label": "outer", "components": [tone]}):
        return ["module build failed"]
    env = dict(os.environ, HOME=os.path.join(work, "home"), XDG_CONFIG_HOME=os.path.join(work, "config"),
               XDG_STATE_HOME=os.path.join(work, "state"), XDG_DATA_HOME=os.path.join(work, "data"))
    # The plug-ins folder exists (an export that makes it says so in a message of its own).
    os.makedirs(os.path.join(env["HOME"], ".vst3"))
    problems = []
    with XvfbDisplay(window_manager=True) as display:
        env["DISPLAY"] = display
        edit, wid = open_edit_window(tool, built, env, extra=["--select", "0"], moved=MOVED)
        if not wid:
            return ["no editor window: " + edit.stdout.read()]
        lines = []
        reader = threading.Thread(target=lambda: lines.extend(edit.stdout), daemon=True)
        reader.start()
        try:
            if not wait_until(lambda: any(line.startswith("actionbar:") for line in lines), 60):
                return ["no action bar printed: %r" % lines]
            bar = next(line for line in lines if line.startswith("actionbar:")).split()[1:]
            buttons = dict(b.split(":") for b in bar)
            if str(CREATE_PLUGIN) not in buttons:
                return ["no Create VST/VSTi button: %r" % bar]
            play_steps(display, wid, ["click:" + buttons[str(CREATE_PLUGIN)]])
            dialog = wait_for_window(display, "^Export Plug-in$", edit, 60)
            if not dialog:
                return ["the VST button opened no dialog"]
            if case == "vst2message":
                play_steps(display, dialog, [VST2_TAB, "key:Return"])
                message = wait_until(lambda: shown(display, "^Wirebench$"), 60) and shown(display, "^Wirebench$")
                if not message:
                    problems.append("the VST 2 page's Export showed no message window")
                else:
                    play_steps(display, message[0], ["key:Return"])
                    if not wait_until(lambda: not shown(display, "^Wirebench$"), 60):
                        problems.append("the message window stayed after Return")
                # The confirmed dialog saved the settings: the next dialog opens on the VST 2 page.
                settings = os.path.join(env["XDG_CONFIG_HOME"], "wirebench", "HKEY_CURRENT_USER.reg")
                text = open(settings).read() if os.path.exists(settings) else ""
                if '"Exported VST3 last"=hex:00,00,00,00' not in text:
                    problems.append("the settings do not say that the VST 2 page was confirmed last: %r" % text[:200])
            elif case == "classids":
                problems += class_ids(tool, env, built, display, edit, wid, dialog, buttons, lines)
            else:
                play_steps(display, dialog, [VST3_TAB, "key:Return"])
                bundle = os.path.join(env["HOME"], ".vst3", "Tone (64).vst3")
                message = wait_until(lambda: shown(display, "^Wirebench$"), 120) and shown(display, "^Wirebench$")
                if not message:
                    problems.append("the export showed no message window")
                else:
                    close_box(display, message[0])
                so = os.path.join(bundle, "Contents", "x86_64-linux", "Tone (64).so")
                if not os.path.isfile(so) or os.path.exists(os.path.join(env["HOME"], ".vst3", "Tone.vst3")):
                    problems.append("the defaults wrote %s, not the 64-bit plug-in alone" % os.listdir(
                        os.path.join(env["HOME"], ".vst3")))
                hosts = lambda: [p for p, (name, _) in children(edit.pid).items() if name.startswith("wbvst3host")]
                if not wait_until(lambda: hosts(), 120):
                    problems.append("no test host started (bundle there: %s)" % os.path.isdir(bundle))
                else:
                    host = wait_for_window(display, "wbvst3host|Tone", edit, 120)
                    if not host:
                        problems.append("the test host showed no window")
                    else:
                        close_box(display, host)
                        if not wait_until(lambda: not hosts(), 60):
                            problems.append("after its window closed the host stays: %s" % {
                                p: v for p, v in children(edit.pid).items() if v[0].startswith("wbvst3host")})
        finally:
            edit.terminate()
            try:
                edit.wait(timeout=60)
            except subprocess.TimeoutExpired:
                edit.kill()
                edit.wait()
    return problems


CASES = {case: (lambda tool, work, case=case: run_case(case, tool, work))
         for case in ("vst2message", "reaped", "classids")}

if __name__ == "__main__":
    wbrun.main(CASES)
