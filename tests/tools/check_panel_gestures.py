#!/usr/bin/env python3
"""A drag step and the same press, moves and release are one gesture: `wirebench run` on the Ruby
fader of tests/vst3host/ruby_control.json (Out = In x gain x 0.5, the fader's gain starting at 1
and going down 0.1 for every grid unit (8 pixels) that a held press moves down, kept in 0..1; the
script captures the mouse on the press, which the window's timer puts in place before the moves).
One run gives gestures in both forms, downwards and back up, and the Out after each is checked
against that model. Prints "ok panel gestures" or the differences, and exits 1 on any.

    check_panel_gestures.py TOOL WORK_DIR
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "vst3host", "ruby_control.json")

# Each gesture: its steps and the pixels it ends lower than it starts.
GESTURES = [
    (["drag:20,20,20,60"], 40),
    (["down:20,60", "move:20,40", "move:20,20", "up:20,20"], -40),
    (["down:20,20", "move:20,60", "up:20,60"], 40),
    (["drag:20,60,20,20"], -40),
    (["drag:20,20,20,36"], 16),
    (["down:20,36", "move:20,52", "up:20,52"], 16),
]


def panel_gestures(tool, _work):
    steps = ["In=1", "samples:4"]
    for gesture, _ in GESTURES:
        steps += gesture + ["samples:4"]
    printed = wbrun.run(tool, FIXTURE, steps)
    outs = [value for name, value in printed if name == "Out"]
    # One print after the load and one after each step; the Out after each samples: step.
    after_samples = [outs[k + 1] for k, s in enumerate(steps) if s.startswith("samples:")]
    gain, expected = 1.0, [0.5]
    for _, down in GESTURES:
        gain = min(max(gain - down / 8 * 0.1, 0.0), 1.0)
        expected.append(gain * 0.5)
    problems = [f"after {GESTURES[k - 1][0] if k else 'the load'}: Out {got}, expected {want}"
                for k, (got, want) in enumerate(zip(after_samples, expected)) if abs(got - want) > 1e-6]
    if len(after_samples) != len(expected):
        problems.append(f"{len(after_samples)} prints after samples, expected {len(expected)}: {printed}")
    return problems


if __name__ == "__main__":
    wbrun.main({"panel gestures": panel_gestures})
