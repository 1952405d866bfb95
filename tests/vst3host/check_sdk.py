#!/usr/bin/env python3
"""Products that carry an SDK module library, through our test host. The check compiles a module
that doubles a Mono stream (tests/tools/sdk/test_module.c) once per embedding mode, bundles the
schematic In -> module -> Out with `wirebench bundle --modules`, removes the module folder, and runs
each product in `wbvst3host`: a -18 dBFS sine comes out 6.02 dB louder (-11.98 dBFS) when the
library travels in memory (mode 0) or as a file written to the product's temporary folder (mode 1);
`wirebench product list` shows its entry of type 1 or 2. A module of mode 2 is named in the
bundle's warning and the product carries no library.

    check_sdk.py BUILD SOURCE_ROOT
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import check_sdk  # noqa: E402  (the schematic and record helpers of the tool checks)


def main():
    build, root = sys.argv[1:3]
    tool = os.path.join(build, "bin", "wirebench")
    host = os.path.join(build, "bin", "wbvst3host")
    env = {k: v for k, v in os.environ.items() if not k.endswith("SAN_OPTIONS") and k != "LD_PRELOAD"}
    problems = []
    with tempfile.TemporaryDirectory() as work:
        env["HOME"] = os.path.join(work, "home")
        env["XDG_CONFIG_HOME"] = os.path.join(env["HOME"], ".config")
        os.makedirs(env["HOME"])
        schematic = check_sdk.schematic([check_sdk.sdk("doubler", "doubler", [check_sdk.MONO], [check_sdk.MONO])],
                                        [("In", "Mono")], [("Out", "Mono")])
        source = os.path.join(work, "doubler.json")
        with open(source, "w") as f:
            json.dump(schematic, f)
        blob = os.path.join(work, "doubler.blob")
        subprocess.run([tool, "module", "build", source, blob], check=True, env=env)
        for mode, entry, level in ((0, "1    1", "-11.98"), (1, "2    0", "-11.98"), (2, None, None)):
            modules = os.path.join(work, "modules")
            os.makedirs(modules)
            subprocess.run(["cc", "-shared", "-fPIC", "-O1", "-I", root, "-DMODULE_DOUBLER", f"-DEMBED_MODE={mode}",
                            os.path.join(root, "tests", "tools", "sdk", "test_module.c"), "-o",
                            os.path.join(modules, "doubler.wb64")], check=True)
            r = subprocess.run([tool, "bundle", blob, os.path.join(work, f"vst3-{mode}"), "--name", f"Sdk Check {mode}",
                                "--vendor", "Wirebench", "--modules", modules], capture_output=True, text=True, env=env)
            shutil.rmtree(modules)  # the product must do without the folder
            if r.returncode != 0:
                problems.append(f"mode {mode}: bundle exited {r.returncode}: {r.stderr}")
                continue
            product = r.stdout.strip()
            warned = "doubler.wb64" in r.stderr
            if warned != (mode == 2):
                problems.append(f"mode {mode}: bundle warning {r.stderr!r}")
            listing = subprocess.run([tool, "product", "list", product], capture_output=True, text=True, env=env).stdout
            carried = [line.split() for line in listing.splitlines() if line.strip().endswith('"doubler.wb64"')
                       or line.strip().endswith("doubler.wb64")]
            if (entry is None) != (not carried) or (carried and " ".join(carried[0][:2]) != " ".join(entry.split())):
                problems.append(f"mode {mode}: the product's entries {carried}")
            if level is None:
                continue
            out = subprocess.run([host, product], capture_output=True, text=True, env=env, timeout=120)
            line = next((l for l in out.stdout.splitlines() if l.startswith("level in: ")), "")
            if out.returncode != 0 or line != f"level in: -18.00 dBFS, level out: {level} dBFS":
                problems.append(f"mode {mode}: wbvst3host exited {out.returncode}, {line!r}\n{out.stdout}{out.stderr}")
    print("\n".join(problems) if problems else "RESULT: SDK products play their modules")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
