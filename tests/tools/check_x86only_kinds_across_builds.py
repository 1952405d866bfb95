#!/usr/bin/env python3
"""The ten kinds that only the 32-bit build drives (the VLC inputs, the boards, the ZigBee
components) in a module written by one build and read by the other: the 64-bit `wirebench module
build` writes it, the 32-bit `module resave` (run inside the i386 system of the 32-bit tree beside
this one, build32/, which scripts/test builds first) reads and writes it, and the 64-bit one reads
that and writes it again; the same from the 32-bit side. Every write gives the same bytes, and
the 64-bit dump of the last one lists the ten kinds with their labels and places. Prints "ok" or
what differs, and exits 1.

    check_x86only_kinds_across_builds.py WIREBENCH WORK_DIR
"""
import json
import os
import subprocess
import sys

KINDS = [603, 661, 1025, 1031, 1073, 1037, 1038, 1039, 1040, 1041]


def main():
    wirebench, work = (os.path.abspath(a) for a in sys.argv[1:3])
    build = os.path.dirname(os.path.dirname(os.path.abspath(wirebench)))
    tree = os.path.dirname(build)
    wirebench32 = os.path.join(tree, "build32", "bin", "wirebench")
    if not os.path.exists(wirebench32):
        print(f"FAILED: no 32-bit wirebench at {wirebench32}: build the 32-bit tree first (scripts/test does)")
        return 1
    # The 32-bit program runs inside the i386 system, which sees the source tree alone: the work
    # folder lies inside it.
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ, HOME=os.path.join(work, "home"), XDG_CONFIG_HOME=os.path.join(work, "config"))

    def run(bits, *args):
        argv = [wirebench, *args] if bits == 64 else ["bash", os.path.join(tree, "scripts", "chroot32"), "run",
                                                       wirebench32, *args]
        p = subprocess.run(argv, capture_output=True, text=True, env=env, cwd=tree, timeout=300)
        if p.returncode != 0:
            raise RuntimeError(f"{bits}-bit wirebench {' '.join(args)}: exit {p.returncode}: {p.stdout}{p.stderr}")
        return p.stdout

    module = {"type": 1, "label": "kinds", "links": [],
              "components": [{"type": t, "label": f"kind{t}", "x": 4 + 20 * (k % 5), "y": 4 + 40 * (k // 5)}
                             for k, t in enumerate(KINDS)]}
    source = os.path.join(work, "kinds.json")
    with open(source, "w") as f:
        json.dump(module, f)
    problems = []
    for first, second in ((64, 32), (32, 64)):
        paths = [os.path.join(work, f"from{first}-{k}.bin") for k in range(3)]
        try:
            run(first, "module", "build", source, paths[0])
            run(second, "module", "resave", paths[0], paths[1])
            run(first, "module", "resave", paths[1], paths[2])
            dump = json.loads(run(64, "module", "dump", paths[2]))
        except (RuntimeError, ValueError, subprocess.TimeoutExpired) as e:
            problems.append(str(e))
            continue
        blobs = [open(p, "rb").read() for p in paths]
        if not blobs[0] == blobs[1] == blobs[2]:
            problems.append(f"written by {first}, {second} and {first} bits: {[len(b) for b in blobs]} bytes, not the same")
        found = [(c.get("type"), c.get("label"), c.get("x"), c.get("y")) for c in dump.get("components", [])]
        want = [(c["type"], c["label"], c["x"], c["y"]) for c in module["components"]]
        if found != want:
            problems.append(f"from {first} bits, the kinds read back: {found}")
    if problems:
        print("FAILED:\n  " + "\n  ".join(problems))
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
