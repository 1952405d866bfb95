"""A module JSON made into a VST 3 product by this build's wirebench, for the checks that load a
product into a host.

    env = plain_env(work)
    product = bundle(build, module, work, "Editor Check", env)  # the path `wirebench bundle` prints
"""
import os
import subprocess


def report(problems, passed):
    """Prints each problem as "FAILED: PROBLEM", or PASSED when there is none; the exit status."""
    for p in problems:
        print("FAILED: " + p)
    if not problems:
        print(passed)
    return 1 if problems else 0


def plain_env(home):
    """This environment without the sanitizers' options and preloads (the plain tree's programs
    run under none), with HOME at `home` and the settings under it (XDG_CONFIG_HOME, which
    would otherwise keep the caller's)."""
    env = {k: v for k, v in os.environ.items() if not k.endswith("SAN_OPTIONS") and k != "LD_PRELOAD"}
    env["HOME"] = home
    env["XDG_CONFIG_HOME"] = os.path.join(home, ".config")
    return env


def bundle(build, module, work, name, env):
    """Builds the module JSON into WORK/module.bin and bundles it as the product `name` in
    WORK/vst3; answers the path of the product's library that `wirebench bundle` prints."""
    blob = os.path.join(work, "module.bin")
    subprocess.run([build + "/bin/wirebench", "module", "build", module, blob], check=True, env=env,
                   capture_output=True)
    return subprocess.run([build + "/bin/wirebench", "bundle", blob, os.path.join(work, "vst3"), "--name", name,
                           "--vendor", "Wirebench"], check=True, env=env, capture_output=True,
                          text=True).stdout.strip()
