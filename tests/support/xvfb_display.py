"""An Xvfb of the test's own on a free display number (-displayfd), for the checks that open X
windows: `with XvfbDisplay() as display:` gives ":N" while the server runs."""
import os
import subprocess


class XvfbDisplay:
    def __enter__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten",
                                         "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start")
                number += chunk
        return ":" + number.decode().strip()

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=10)
