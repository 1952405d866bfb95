#!/usr/bin/env python3
"""Drives the HTTP request components through one `wirebench run` against a python http.server
on 127.0.0.1 that this script starts: GET, form fields posted as multipart/form-data (three names
and two values make two fields), an empty body, a blank URL, the size limit, two quick triggers,
protocols other than http(s) refused also behind a redirect, a server whose certificate
nobody vouches for refused, HTML and a PNG made by PIL as a
bitmap, and a file written into new folders, kept without overwrite and replaced with it.
Prints "ok http", or the differences, and exits 1 when anything differs.

    check_http.py TOOL WORK_DIR
"""
import io
import os
import shutil
import ssl
import subprocess
import sys
import threading
import time
from email.parser import BytesParser
from email.policy import HTTP
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_network import drive  # noqa: E402

STRING_LIMIT = 0xA00000
PNG_SIZE = (37, 23)


def png_bytes():
    out = io.BytesIO()
    Image.new("RGB", PNG_SIZE, (200, 10, 30)).save(out, "PNG")
    return out.getvalue()


DATA = bytes(range(256)) * 40
PNG = png_bytes()


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, body, ctype="text/plain", status=200, extra=()):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        try:
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def do_GET(self):
        if self.path == "/text":
            self.reply(b"hello world")
        elif self.path == "/echo":
            self.reply(b"GET")
        elif self.path == "/empty":
            self.reply(b"")
        elif self.path == "/big":
            self.reply(b"x" * (STRING_LIMIT + 1))
        elif self.path == "/slow":
            time.sleep(3)
            self.reply(b"late")
        elif self.path == "/page.html":
            self.reply(b"<html><body>no image</body></html>", "text/html")
        elif self.path == "/image.png":
            self.reply(PNG, "image/png")
        elif self.path == "/data.bin":
            self.reply(DATA, "application/octet-stream")
        elif self.path == "/to-file":
            self.reply(b"", status=302, extra=[("Location", "file:///etc/hostname")])
        else:
            self.reply(b"not here", status=404)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        head = b"Content-Type: " + self.headers["Content-Type"].encode() + b"\r\n\r\n"
        message = BytesParser(policy=HTTP).parsebytes(head + body)
        fields = [f"{p.get_param('name', header='content-disposition')}={p.get_content()}" for p in message.iter_parts()]
        self.reply(("POST " + ";".join(fields)).encode())


def main():
    tool, work = sys.argv[1], sys.argv[2]
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    os.makedirs(work, exist_ok=True)
    target = os.path.join(work, "downloads", "new", "data.bin")
    shutil.rmtree(os.path.join(work, "downloads"), ignore_errors=True)
    # The same server behind TLS with a certificate nobody vouches for: refused.
    key, cert = os.path.join(work, "key.pem"), os.path.join(work, "cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "1", "-subj", "/CN=127.0.0.1"], check=True, capture_output=True)
    tls = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    tls.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    tls.socket = context.wrap_socket(tls.socket, server_side=True)
    threading.Thread(target=tls.serve_forever, daemon=True).start()
    tls_base = f"https://127.0.0.1:{tls.server_address[1]}"

    T = {"String": 1, "Bitmap": 16, "Boolean": 15, "Trigger": 9, "StringArray": 33}
    inputs = [("s_url", "String"), ("s_go", "Trigger"), ("b_url", "String"), ("b_go", "Trigger"),
              ("f_url", "String"), ("f_path", "String"), ("f_over", "Boolean"), ("f_go", "Trigger"),
              ("names", "StringArray"), ("values", "StringArray")]
    outputs = [("s_text", "String"), ("s_ok", "Boolean"), ("s_err", "String"), ("b_img", "Bitmap"),
               ("b_ok", "Boolean"), ("b_err", "String"), ("f_ok", "Boolean"), ("f_err", "String")]
    # Components 0 string, 1 bitmap, 2 file request; the module's inputs and outputs after them.
    comps = [{"type": 683, "label": "s", "x": 20, "y": 2}, {"type": 686, "label": "b", "x": 20, "y": 12},
             {"type": 687, "label": "f", "x": 20, "y": 22}]
    wiring = {"s_url": [(0, 0)], "s_go": [(0, 3)], "b_url": [(1, 0)], "b_go": [(1, 3)], "f_url": [(2, 0)],
              "f_path": [(2, 3)], "f_over": [(2, 4)], "f_go": [(2, 5)], "names": [(0, 1), (1, 1), (2, 1)],
              "values": [(0, 2), (1, 2), (2, 2)]}
    sources = {"s_text": (0, 0), "s_ok": (0, 1), "s_err": (0, 2), "b_img": (1, 0), "b_ok": (1, 1), "b_err": (1, 2),
               "f_ok": (2, 0), "f_err": (2, 1)}
    links = []
    for k, (name, kind) in enumerate(inputs):
        comps.append({"type": 138, "label": name, "x": 1, "y": 2 + 2 * k, "outputs": [{"type": T[kind]}]})
        links += [{"from": [len(comps) - 1, 0], "to": list(to)} for to in wiring[name]]
    for k, (name, kind) in enumerate(outputs):
        comps.append({"type": 139, "label": name, "x": 40, "y": 2 + 2 * k, "inputs": [{"type": T[kind]}]})
        links.append({"from": list(sources[name]), "to": [len(comps) - 1, 0]})
    module = {"type": 1, "label": "http", "components": comps, "links": links}

    def has(text):
        return lambda got: isinstance(got, str) and text in got

    def refused(got):
        return isinstance(got, str) and got != ""

    def file_is(content):
        def check():
            with open(target, "rb") as f:
                held = f.read()
            if held != content:
                problems.append(f"{target} holds {len(held)} bytes beginning {held[:8]!r}, not {len(content)} "
                                f"beginning {content[:8]!r}")
        return check

    def mark_file():
        file_is(DATA)()
        with open(target, "wb") as f:
            f.write(b"marker")

    ok_text = {"s_ok": True, "s_err": ""}
    script = [
        (f's_url="{base}/text"', None, None),
        ("s_go!", None, {"s_text": "", "s_ok": False}),
        ("sleep:600", None, dict(ok_text, s_text="hello world")),
        ('names=["a", "b", "c"]', None, None),
        ('values=["1", "2"]', None, None),
        (f's_url="{base}/echo"', None, None),
        ("s_go!", None, None),
        ("sleep:600", None, dict(ok_text, s_text="POST a=1;b=2")),
        ("values=[]", None, None),
        ("s_go!", None, None),
        ("sleep:600", None, dict(ok_text, s_text="GET")),
        ('s_url="   "', None, None),
        ("s_go!", None, None),
        ("sleep:300", None, dict(ok_text, s_text="GET")),
        (f's_url="{base}/empty"', None, None),
        ("s_go!", None, None),
        ("sleep:600", None, dict(ok_text, s_text="")),
        (f's_url="{base}/big"', None, None),
        ("s_go!", None, None),
        ("sleep:1500", None, {"s_ok": False, "s_text": "", "s_err": has("Maximum file size exceeded")}),
        (f's_url="{base}/slow"', None, None),
        ("s_go!", None, None),
        ("sleep:200", None, None),
        (f's_url="{base}/text"', None, None),
        ("s_go!", None, None),
        ("wait:5", None, {"s_ok": False, "s_err": refused}),
        ("sleep:600", None, dict(ok_text, s_text="hello world")),
        ('s_url="file:///etc/hostname"', None, None),
        ("s_go!", None, None),
        ("sleep:600", None, {"s_ok": False, "s_text": "", "s_err": refused}),
        (f's_url="{tls_base}/text"', None, None),
        ("s_go!", None, None),
        # libcurl's first TLS request loads the machine's certificate store, which takes seconds
        # in an instrumented process on a loaded machine
        ("sleep:6000", None, {"s_ok": False, "s_text": "", "s_err": has("certificate")}),
        (f's_url="{base}/to-file"', None, None),
        ("s_go!", None, None),
        ("sleep:600", None, {"s_ok": False, "s_text": "", "s_err": refused}),
        (f'b_url="{base}/page.html"', None, None),
        ("b_go!", None, None),
        ("sleep:600", None, {"b_img": None, "b_ok": False, "b_err": "Not a valid image"}),
        (f'b_url="{base}/image.png"', None, None),
        ("b_go!", None, None),
        ("sleep:600", None, {"b_img": {"width": PNG_SIZE[0], "height": PNG_SIZE[1]}, "b_ok": True, "b_err": ""}),
        (f'f_url="{base}/data.bin"', None, None),
        (f'f_path="{target}"', None, None),
        ("f_go!", None, None),
        ("sleep:600", mark_file, {"f_ok": True, "f_err": ""}),
        ("f_go!", None, None),
        ("sleep:600", file_is(b"marker"), {"f_ok": False, "f_err": "File already exists"}),
        # The run goes on without waiting for this script: the rest leaves the marker's check
        # time to read the file before the next request may replace it.
        ("sleep:1500", None, None),
        ("f_over=true", None, None),
        ("f_go!", None, None),
        ("sleep:600", file_is(DATA), {"f_ok": True, "f_err": ""}),
    ]
    problems = []
    problems += drive(tool, work, "http", module, [n for n, _ in outputs], script)
    server.shutdown()
    tls.shutdown()
    if problems:
        print("FAIL http")
        for p in problems:
            print("  " + p)
        return 1
    print("ok http")
    return 0


if __name__ == "__main__":
    sys.exit(main())
