#!/usr/bin/env python3
"""Products whose Ruby scripts misbehave, in our test host, each made as a user makes it (`wirebench
bundle`, a class id of its own, the script time-out of a fresh settings file: 8000 ms):

- hang (tests/plugin/fixtures/knob_hang.json): the README's knob gain with a Ruby component fed by
  the knob whose `event` never returns.
  The host's first change of the knob (a flush) comes back within the time-out and a second, the
  component goes off with the time-out message on standard error, the sound goes on, and the
  saved state is taken by a second instance (as a session that holds it opens again).
- half, quarter (tests/plugin/fixtures/rb_half.json, rb_quarter.json): two products whose
  scripts each define a top-level class `Shared` and a global `$shared` of their own and send
  `Shared.g * $shared` as the gain every 50 ms: 0.25 * 2 and 0.5 * 0.5, so that either taken from
  the other product changes the gain. Each keeps its own, in either order of loading: -24.02 and
  -30.04 dBFS.
- sleep: a product whose scheduled method sleeps 2 s after each 0.3 s awake beside the half product:
  side by side in real time, the half product's longest process call stays short (under 50 ms on a
  machine with time to spare, under 250 ms on a loaded one: it waited out the 2 s before), and its
  level holds.
- loop: a product whose scheduled method once never returns beside the half product: that call
  comes back after the time-out, and the half product plays on at its level, its process calls
  held far less than the time-out; its component is never switched off for the other's script
  (its events may be dropped meanwhile, which it says once).

    check_ruby_products.py PLAIN_BUILD [CASE...]
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "plugin"))

from product_bundle import plain_env, report  # noqa: E402

TIMEOUT_MS = 8000
SIDE_BY_SIDE_MS = 250
FIXTURES = os.path.join(HERE, "..", "plugin", "fixtures")
# The method sleeps 2 s once 0.3 s of the clock have passed since it last woke, so that every 3 s
# of playing holds a sleep, however late a loaded machine delivers the ticks (counting ticks left
# the second sleep after the side-by-side run where the checks before it took long).
SLEEPER = ("output 'gain', 1.0\ndef init\n  input 0, nil, time + 0.05\nend\n"
           "def event(i, v, t)\n  @woke ||= Time.now\n  if Time.now - @woke > 0.3\n    sleep 2\n"
           "    @woke = Time.now\n  end\n  input 0, nil, t + 0.05\nend\n")


def fixture(name):
    with open(os.path.join(FIXTURES, name)) as f:
        return json.load(f)


# Once, 1.5 s of the clock after its first tick (while it plays beside another), the method never
# returns.
LOOPER = ("output 'gain', 1.0\ndef init\n  input 0, nil, time + 0.05\nend\n"
          "def event(i, v, t)\n  @t0 ||= Time.now\n  loop do\n  end if Time.now - @t0 > 1.5\n"
          "  input 0, nil, t + 0.05\nend\n")


def ticking(label, code):
    """The half product's shape (the sine through `out = in * g`, g from a Ruby component that
    ticks itself every 50 ms) with another script."""
    tree = fixture("rb_half.json")
    tree["label"] = label
    next(c for c in tree["components"] if c["type"] == 1110)["code"] = code
    return tree


class Products:
    def __init__(self, build, work, env):
        self.build, self.work, self.env = build, work, env
        self.count = 0

    def make(self, name, tree):
        """Bundles the module as product `name` (a class id of its own); answers its bundle."""
        self.count += 1
        path = os.path.join(self.work, name + ".json")
        with open(path, "w") as f:
            json.dump(tree, f)
        if '"toolbox"' in json.dumps(tree):
            resolved = os.path.join(self.work, name + "-resolved.json")
            subprocess.run([sys.executable, os.path.join(HERE, "..", "plugin", "toolbox_modules.py"), self.build, path,
                            resolved], check=True, env=self.env)
            path = resolved
        blob = os.path.join(self.work, name + ".bin")
        subprocess.run([self.build + "/bin/wirebench", "module", "build", path, blob], check=True, env=self.env,
                       capture_output=True)
        subprocess.run([self.build + "/bin/wirebench", "bundle", blob, os.path.join(self.work, "vst3"), "--name", name,
                        "--vendor", "Wirebench", "--class-id", "57425643484B00000000000000C0FF%02X" % self.count],
                       check=True, env=self.env, capture_output=True)
        return os.path.join(self.work, "vst3", name + ".vst3")


def host(build, env, args, limit=120):
    start = time.monotonic()
    r = subprocess.run([build + "/bin/wbvst3host"] + args, env=env, capture_output=True, text=True, timeout=limit)
    return r, time.monotonic() - start


def number(pattern, text):
    m = re.search(pattern, text, re.M)
    return float(m.group(1)) if m else None


def case_hang(build, env, products):
    bundle = products.make("KnobHang", fixture("knob_hang.json"))
    r, took = host(build, env, [bundle, "--seconds", "1", "--set", "1048576=0.25"])
    problems = []
    said = r.stdout + r.stderr
    if r.returncode != 0:
        problems.append("wbvst3host: status %d" % r.returncode)
    longest = number(r"^longest process call: ([0-9.]+) ms$", r.stdout)
    if longest is None or longest > TIMEOUT_MS + 1000:
        problems.append("a process call took %s ms, more than the time-out and a second" % longest)
    if "The script ran longer than its time-out" not in r.stderr:
        problems.append("no time-out message on standard error")
    # The sound goes on, at the knob's level: the flush's 0.125 (-36.06), then the set's 0.25.
    if "flush: value 0.125, level out: -36.06 dBFS" not in r.stdout:
        problems.append("the flush did not give -36.06 dBFS")
    if "set: level out: -30.04 dBFS" not in r.stdout:
        problems.append("the set did not give -30.04 dBFS")
    if not re.search(r"^second instance: value 0.125, level out: -36.06 dBFS$", r.stdout, re.M):
        problems.append("a second instance did not take the saved state")
    if problems:
        return problems + ["wbvst3host said (in %.1f s):\n%s" % (took, said)]
    print("RESULT: hang: longest process call %.0f ms (time-out %d ms), the whole run %.1f s" % (longest, TIMEOUT_MS, took))
    return []


def case_shared(build, env, products):
    half = products.make("RbHalf", fixture("rb_half.json"))
    quarter = products.make("RbQuarter", fixture("rb_quarter.json"))
    problems = []
    for first, second, levels in ((half, quarter, ("-24.02", "-30.04")), (quarter, half, ("-30.04", "-24.02"))):
        order = "%s then %s" % (os.path.basename(first), os.path.basename(second))
        r, _ = host(build, env, [first, "--seconds", "0.5", "--also", second])
        found = []
        if not re.search(r"^level in: [^,]*, level out: %s dBFS$" % levels[0], r.stdout, re.M):
            found.append("the first alone is not at %s dBFS" % levels[0])
        if "also level out: %s dBFS" % levels[1] not in r.stdout:
            found.append("the second is not at %s dBFS" % levels[1])
        if not re.search(r"^side by side: level out: %s dBFS;" % levels[0], r.stdout, re.M):
            found.append("the first beside the second is not at %s dBFS" % levels[0])
        problems += ["%s: %s" % (order, p) for p in found]
        if found:
            problems.append("wbvst3host said:\n" + r.stdout + r.stderr)
        else:
            print("RESULT: %s: %s and %s dBFS" % (order, levels[0], levels[1]))
    return problems


def case_sleep(build, env, products):
    sleeper = products.make("RbSleeper", ticking("RbSleeper", SLEEPER))
    half = products.make("RbHalfBeside", fixture("rb_half.json"))
    problems = []
    for args, which in (([sleeper, "--seconds", "3", "--also", half], "also"), ([half, "--seconds", "3", "--also", sleeper], "first")):
        r, took = host(build, env, args)
        m = re.search(r"^side by side: level out: (\S+) dBFS; longest process call: ([0-9.]+) ms, also ([0-9.]+) ms$",
                      r.stdout, re.M)
        if not m:
            problems.append("%s: no side-by-side line:\n%s%s" % (" ".join(args[3:]), r.stdout, r.stderr))
            continue
        sleeper_ms, half_ms = (float(m.group(2)), float(m.group(3))) if which == "also" else (float(m.group(3)),
                                                                                                  float(m.group(2)))
        half_level = r.stdout.split("also level out: ")[1].split()[0] if which == "also" else m.group(1)
        loaded = "the sleeper first" if which == "also" else "the sleeper second"
        found = []
        if sleeper_ms < 1500:
            found.append("the sleeper did not sleep side by side (longest call %.0f ms)" % sleeper_ms)
        # Under 50 ms on a machine with time to spare; the bound leaves room for a loaded one,
        # far below the sleep that the other product's calls waited out before.
        if half_ms >= SIDE_BY_SIDE_MS:
            found.append("the other product's longest process call took %.1f ms" % half_ms)
        if half_level != "-24.02":
            found.append("the other product gives %s dBFS" % half_level)
        problems += ["%s: %s" % (loaded, p) for p in found]
        if found:
            problems.append("wbvst3host said:\n" + r.stdout + r.stderr)
        else:
            print("RESULT: %s: its longest call %.0f ms, the other's %.1f ms" % (loaded, sleeper_ms, half_ms))
    return problems


def case_loop(build, env, products):
    looper = products.make("RbLooper", ticking("RbLooper", LOOPER))
    half = products.make("RbHalfBesideLoop", fixture("rb_half.json"))
    r, _ = host(build, env, [looper, "--seconds", "3", "--also", half])
    m = re.search(r"^side by side: level out: \S+ dBFS; longest process call: ([0-9.]+) ms, also ([0-9.]+) ms$", r.stdout,
                  re.M)
    problems = []
    if not m:
        return ["no side-by-side line:\n" + r.stdout + r.stderr]
    looper_ms, half_ms = float(m.group(1)), float(m.group(2))
    if looper_ms < TIMEOUT_MS - 1000 or looper_ms > TIMEOUT_MS + 1000:
        problems.append("the looping product's call took %.0f ms, not its time-out within a second" % looper_ms)
    # The other plays on at its level, or its component goes off with the time-out message; its
    # process calls are not held for the looping one's time-out.
    if "also level out: -24.02 dBFS" not in r.stdout:
        problems.append("the other product is not at -24.02 dBFS")
    if half_ms >= 1000:
        problems.append("the other product's longest process call took %.0f ms" % half_ms)
    if re.search(r"^Wirebench: Ruby component in RbHalf.*time-out", r.stderr, re.M):
        problems.append("the other product's component was switched off for the looping one's script")
    if "Ruby component in RbLooper" not in r.stderr:
        problems.append("the looping product's component did not say it was switched off")
    if problems:
        return problems + ["wbvst3host said:\n" + r.stdout + r.stderr]
    dropped = "an event was dropped" in r.stderr
    print("RESULT: beside a script that never returns: its call %.0f ms, the other's %.1f ms%s" %
          (looper_ms, half_ms, ", some of its events dropped" if dropped else ""))
    return []


CASES = {"hang": case_hang, "shared": case_shared, "sleep": case_sleep, "loop": case_loop}


def main():
    build = os.path.abspath(sys.argv[1])
    chosen = sys.argv[2:] or list(CASES)
    work = tempfile.mkdtemp()
    env = plain_env(os.path.join(work, "home"))
    env["XDG_CONFIG_HOME"] = os.path.join(work, "home", ".config")
    os.makedirs(env["HOME"])
    products = Products(build, work, env)
    problems = []
    for name in chosen:
        problems += ["%s: %s" % (name, p) for p in CASES[name](build, env, products)]
    return report(problems, "PASSED: Ruby in products")


if __name__ == "__main__":
    sys.exit(main())
