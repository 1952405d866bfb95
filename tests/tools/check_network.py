#!/usr/bin/env python3
"""Drives the network client and server components through one `wirebench run` per case against
peers made here with python's socket module, on 127.0.0.1 only. The run's `sleep:` steps give the
peers wall time to act: after the print of each step the script does what that step's peer action
says, while the next (sleep) step runs, and every print is compared with what the peers did.
Prints "ok CASE" per case, or the differences, and exits 1 when any case differs.

    check_network.py TOOL WORK_DIR CASE...

Cases: client (TCP text and hex both ways, the log lines, a drop by the server, UDP, a refused
connect), identity (the MAC addresses and the volume serial against /sys/class/net and
os.statvfs), tcpserver (eleven clients of which ten are served, the handshake, sends to all, hex, a
client that leaves and lets the eleventh in, stop while reads wait, a port in use), udpserver
(a send with no peer, the peer list's order and its cap of 64, an empty datagram, the handshake).
"""
import json
import os
import socket
import subprocess
import sys
import time

LOCAL = "127.0.0.1"
TYPES = {"String": 1, "Int": 3, "Trigger": 9, "Boolean": 15}
SERVER_ID, CLIENT_ID = 1115, 1116


def free_port(kind=socket.SOCK_STREAM):
    with socket.socket(socket.AF_INET, kind) as s:
        s.bind((LOCAL, 0))
        return s.getsockname()[1]


def schematic(type_id, inputs, outputs):
    """The component with a module input per input and a module output per output, in order."""
    comps = [{"type": type_id, "label": "net", "x": 20, "y": 2}]
    links = []
    for k, (name, kind) in enumerate(inputs):
        comps.append({"type": 138, "label": name, "x": 1, "y": 2 + 2 * k, "outputs": [{"type": TYPES[kind]}]})
        links.append({"from": [len(comps) - 1, 0], "to": [0, k]})
    for k, (name, kind) in enumerate(outputs):
        comps.append({"type": 139, "label": name, "x": 40, "y": 2 + 2 * k, "inputs": [{"type": TYPES[kind]}]})
        links.append({"from": [0, k], "to": [len(comps) - 1, 0]})
    return {"type": 1, "label": "net", "components": comps, "links": links}


def drive(tool, work, case, module, outputs, script):
    """script: [(step, action or None, {output: expected} or None)]. Runs the steps in one process;
    after the print of a step its action runs (while the next step, a sleep, lets the peers act).
    Returns the problems."""
    path = os.path.join(work, case + ".json")
    with open(path, "w") as f:
        json.dump(module, f)
    cmd = [tool, "run", path] + [a for step, _, _ in script for a in ("--step", step)]
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    problems = []

    def block():
        values = {}
        for name in outputs:
            line = proc.stdout.readline()
            if not line:
                raise AssertionError("the run ended early: " + proc.stderr.read())
            got_name, _, value = line.rstrip("\n").partition(" = ")
            if got_name != name:
                raise AssertionError(f"printed {got_name} where {name} was expected")
            values[name] = json.loads(value)
        return values

    try:
        block()  # after the load
        for k, (step, action, expected) in enumerate(script):
            got = block()
            if action:
                action()
            for name, want in (expected or {}).items():
                have = got[name]
                ok = want(have) if callable(want) else have == want
                if not ok:
                    problems.append(f"step {k + 1} ({step}) {name}: got {have!r}, expected {want!r}")
    except Exception as e:  # noqa: BLE001 - reported as a problem of the case
        problems.append(f"{type(e).__name__}: {e}")
    try:
        proc.wait(timeout=60)
    except subprocess.TimeoutExpired:
        proc.kill()
        problems.append("the run did not end")
    if proc.returncode:
        problems.append(f"exit status {proc.returncode}: {proc.stderr.read()}")
    return problems


class Log:
    """The log text as the component keeps it: each line ends in CR LF."""

    def __init__(self):
        self.text = ""

    def add(self, *lines):
        for line in lines:
            self.text += line + "\r\n"
        return self.text


def recv_exactly(conn, n, timeout=2.0):
    conn.settimeout(timeout)
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            break
        data += chunk
    return data


CLIENT_INPUTS = [("addr", "String"), ("port", "Int"), ("lport", "Int"), ("proto", "String"), ("connect", "Trigger"),
                 ("disconnect", "Trigger"), ("data", "String"), ("hex", "Boolean"), ("send", "Trigger"),
                 ("log", "Boolean"), ("clear", "Trigger")]
CLIENT_OUTPUTS = [("connected", "Boolean"), ("received", "String"), ("sent", "Trigger"), ("logtext", "String")]


def case_client(tool, work):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind((LOCAL, 0))
    listener.listen(1)
    listener.settimeout(5)
    tcp_port = listener.getsockname()[1]
    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.bind((LOCAL, 0))
    udp.settimeout(2)
    udp_port = udp.getsockname()[1]
    local_port = free_port(socket.SOCK_DGRAM)
    refused_port = free_port()
    peer = {}
    seen = []
    log = Log()

    def accept():
        peer["conn"], _ = listener.accept()

    def server_says(data):
        return lambda: peer["conn"].sendall(data)

    def server_hears(n):
        return lambda: seen.append(recv_exactly(peer["conn"], n))

    def udp_echo():
        data, source = udp.recvfrom(100)
        seen.append((data, source))
        udp.sendto(b"pong", source)

    no_trigger = {"trigger": 0}
    script = [
        ("log=true", None, None),
        ("send!", None, {"logtext": log.add("No connection - cannot send data"), "sent": no_trigger}),
        ('addr="127.0.0.1"', None, None),
        (f"port={tcp_port}", None, None),
        ('proto="TCP"', None, None),
        ("connect!", accept, None),
        ("sleep:500", server_says(b"hello"), {"connected": True, "logtext": log.add(
            "Trying to connect...", f"Connection established with server: 127.0.0.1 on port {tcp_port}")}),
        ("sleep:500", None, {"received": "hello", "logtext": log.add('Received 5 bytes : "hello"')}),
        ('data="ABC"', None, None),
        ("send!", server_hears(3), {"sent": {"trigger": 1}, "logtext": log.add('Sent 3 bytes : "ABC"')}),
        ("hex=true", None, None),
        ('data="41420aff"', None, None),
        ("send!", server_hears(4), {"sent": {"trigger": 1}, "logtext": log.add('Sent 4 bytes : "41420aff"')}),
        ("sleep:10", server_says(b"AB\x00\xff"), None),
        ("sleep:500", lambda: peer["conn"].close(), {"received": "414200FF",
                                                    "logtext": log.add('Received 4 bytes : "414200FF"')}),
        ("sleep:500", None, {"connected": False, "logtext": log.add("Connection with server terminated", "Socket closed")}),
        ("hex=false", None, None),
        ("clear!", None, {"logtext": Log().text}),
        ('proto="udp"', None, None),
        (f"port={udp_port}", None, None),
        (f"lport={local_port}", None, None),
        ("connect!", None, None),
        ("sleep:500", None, {"connected": True, "logtext": Log().add(f"Socket created IP: 127.0.0.1, Port: {local_port}")}),
        ('data="ping"', None, None),
        ("send!", udp_echo, {"sent": {"trigger": 1}}),
        ("sleep:500", None, {"received": "pong"}),
        ("disconnect!", None, {"connected": False}),
        ("clear!", None, None),
        ('proto="tcp"', None, None),
        (f"port={refused_port}", None, None),
        ("lport=0", None, None),
        ("connect!", None, None),
        ("sleep:500", None, {"connected": False, "logtext": Log().add("Trying to connect...", "Could not connect to server")}),
    ]
    module = schematic(CLIENT_ID, CLIENT_INPUTS, CLIENT_OUTPUTS)
    problems = drive(tool, work, "client", module, [n for n, _ in CLIENT_OUTPUTS], script)
    want_seen = [b"ABC", b"AB\n\xff", (b"ping", (LOCAL, local_port))]
    if not problems and seen != want_seen:
        problems.append(f"the peers heard {seen!r}, expected {want_seen!r}")
    listener.close()
    udp.close()
    return problems


SERVER_INPUTS = [("addr", "String"), ("port", "Int"), ("proto", "String"), ("start", "Trigger"), ("stop", "Trigger"),
                 ("data", "String"), ("hex", "Boolean"), ("send", "Trigger"), ("log", "Boolean"), ("clear", "Trigger")]
SERVER_OUTPUTS = [("running", "Boolean"), ("address", "String"), ("received", "String"), ("sent", "Trigger"),
                  ("logtext", "String")]


def local_identity():
    """What the server reports of its host: the host's name as the lookup gives it, its first
    IPv4 address."""
    name = socket.gethostname()
    try:
        canonical = socket.getaddrinfo(name, None, socket.AF_INET, 0, 0, socket.AI_CANONNAME)[0][3] or name
        address = socket.getaddrinfo(name, None, socket.AF_INET)[0][4][0]
    except socket.gaierror:
        canonical, address = name, None
    return canonical, address


def connect_retrying(port, seconds=2.0):
    end = time.monotonic() + seconds
    while True:
        c = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        c.settimeout(2)
        try:
            c.connect((LOCAL, port))
            return c
        except OSError:
            c.close()
            if time.monotonic() > end:
                raise
            time.sleep(0.02)


def case_tcpserver(tool, work):
    port = free_port()
    busy = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    busy.bind((LOCAL, 0))
    busy.listen(1)
    busy_port = busy.getsockname()[1]
    host, address = local_identity()
    clients = []
    events = []
    log = Log()

    def eleven():
        for _ in range(10):
            clients.append(connect_retrying(port))
            time.sleep(0.1)
        time.sleep(0.3)
        extra = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        extra.settimeout(1)
        try:
            extra.connect((LOCAL, port))
            events.append("the eleventh connected")
        except OSError:
            pass
        extra.close()

    def everyone_hears(data, tag):
        def check():
            for c in clients:
                got = recv_exactly(c, len(data))
                if got != data:
                    events.append(f"{tag}: a client heard {got!r}")
        return check

    def leave_and_let_in():
        clients.pop(2).close()
        time.sleep(0.3)
        clients.append(connect_retrying(port))

    def all_see_end():
        for c in clients:
            got = recv_exactly(c, 100)
            if got != b"@WB:NOTRUNNING@":
                events.append(f"at the stop a client heard {got!r}")
            c.close()

    established = ["Client connection established"] * 10
    script = [
        ("log=true", None, None),
        ('addr=""', None, None),
        (f"port={port}", None, None),
        ("start!", eleven, {"running": True, "address": address or (lambda a: a != ""), "logtext": log.add(
            f"Server now running on: {host}, IP: {address} Port: {port}") if address else None}),
        ("sleep:3000", lambda: clients[0].sendall(b"hello"),
         {"logtext": log.add(*established, "Exceeded max number of sockets (10)") if address else None}),
        ("sleep:500", lambda: clients[1].sendall(b"@WB:HANDSHAKE@"),
         {"received": "hello", "logtext": log.add('Received 5 bytes : "hello"') if address else None}),
        ("sleep:500", everyone_hears(b"@WB:RUNNING@", "handshake"), {"received": "hello"}),
        ('data="hi"', None, None),
        ("send!", everyone_hears(b"hi", "send"), {"sent": {"trigger": 1}}),
        ("hex=true", None, None),
        ('data="4142"', None, None),
        ("send!", everyone_hears(b"AB", "hex send"), {"sent": {"trigger": 1}}),
        ("sleep:10", lambda: clients[3].sendall(b"AB"), None),
        ("sleep:500", leave_and_let_in, {"received": "4142"}),
        ("sleep:800", None, {"running": True}),
        ("stop!", all_see_end, {"running": False, "address": ""}),
        ("sleep:100", None, None),
        ("clear!", None, {"received": "", "logtext": ""}),
        ("send!", None, {"sent": {"trigger": 0}, "logtext": "No connection - cannot send data\r\n"}),
        (f"port={busy_port}", None, None),
        ("start!", None, {"running": False,
                          "logtext": "No connection - cannot send data\r\nCould not start server, port may already be in use\r\n"}),
    ]
    module = schematic(SERVER_ID, SERVER_INPUTS, SERVER_OUTPUTS)
    # Expectations of None are skipped (a host without an IPv4 address of its own name).
    for k, (step, action, expected) in enumerate(script):
        if expected:
            script[k] = (step, action, {n: v for n, v in expected.items() if v is not None})
    problems = drive(tool, work, "tcpserver", module, [n for n, _ in SERVER_OUTPUTS], script)
    problems += events
    busy.close()
    return problems


def case_udpserver(tool, work):
    port = free_port(socket.SOCK_DGRAM)
    peers = [socket.socket(socket.AF_INET, socket.SOCK_DGRAM) for _ in range(65)]
    for p in peers:
        p.bind((LOCAL, 0))
        p.settimeout(1)
    events = []

    def send_in_order():
        # P0, P1, P0 again, then P2..P64: the list is P1, P0, P2 .. P64 (65), and P1, the least
        # recent, is dropped.
        for k in [0, 1, 0] + list(range(2, 65)):
            peers[k].sendto(b"m%d" % k, (LOCAL, port))
            time.sleep(0.002)

    def heard(expect_for):
        def check():
            for k, p in enumerate(peers):
                want = expect_for(k)
                p.settimeout(1 if want is not None else 0.2)
                try:
                    got = p.recv(100)
                except socket.timeout:
                    got = None
                if got != want:
                    events.append(f"peer {k} heard {got!r}, expected {want!r}")
        return check

    log = Log()
    received = [f'Received {len(b"m%d" % k)} bytes : "m{k}"' for k in [0, 1, 0] + list(range(2, 65))]
    script = [
        ("log=true", None, None),
        ('addr="127.0.0.1"', None, None),
        (f"port={port}", None, None),
        ('proto="UDP"', None, None),
        ("start!", None, {"running": True}),
        ("clear!", None, None),
        ('data="nobody"', None, None),
        ("send!", send_in_order, {"sent": {"trigger": 0}, "logtext": log.add("No peer - data not sent")}),
        ("sleep:800", None, {"received": "m64", "logtext": log.add(*received)}),
        ('data="all"', None, None),
        ("send!", heard(lambda k: None if k == 1 else b"all"), {"sent": {"trigger": 1}, "logtext": log.add('Sent 3 bytes : "all"')}),
        ("sleep:800", None, None),
        ("sleep:10", lambda: peers[5].sendto(b"", (LOCAL, port)), None),
        ("sleep:500", lambda: peers[7].sendto(b"@WB:HANDSHAKE@", (LOCAL, port)), {"logtext": log.add("Message too small")}),
        ("sleep:500", heard(lambda k: None if k == 1 else b"@WB:RUNNING@"), {"received": "m64", "logtext": log.text}),
        ("sleep:800", None, None),
        ("stop!", heard(lambda k: None if k == 1 else b"@WB:NOTRUNNING@"), {"running": False, "logtext": log.add("Server stopped running")}),
    ]
    module = schematic(SERVER_ID, SERVER_INPUTS, SERVER_OUTPUTS)
    problems = drive(tool, work, "udpserver", module, [n for n, _ in SERVER_OUTPUTS], script)
    for p in peers:
        p.close()
    return problems + events


def case_identity(tool, work):
    """The MAC addresses from /sys/class/net in interface-index order, the volume serial from
    os.statvfs's file-system id."""
    interfaces = []
    for name in os.listdir("/sys/class/net"):
        base = os.path.join("/sys/class/net", name)
        try:
            with open(os.path.join(base, "ifindex")) as f:
                index = int(f.read())
            with open(os.path.join(base, "address")) as f:
                octets = [int(x, 16) for x in f.read().strip().split(":") if x]
        except (OSError, ValueError):
            continue
        if len(octets) >= 6 and any(octets[:6]):
            interfaces.append((index, "-".join("%02X" % b for b in octets[:6])))
    addresses = []
    for _, text in sorted(interfaces):
        if text not in addresses:
            addresses.append(text)
    fsid = os.statvfs("/").f_fsid
    serial = "%X" % ((fsid & 0xFFFFFFFF) ^ (fsid >> 32))
    comps = [{"type": 530, "label": "mac", "x": 10, "y": 2}, {"type": 531, "label": "hd", "x": 10, "y": 8},
             {"type": 138, "label": "readmac", "x": 1, "y": 2, "outputs": [{"type": 9}]},
             {"type": 138, "label": "readhd", "x": 1, "y": 8, "outputs": [{"type": 9}]},
             {"type": 139, "label": "macs", "x": 30, "y": 2, "inputs": [{"type": 1}]},
             {"type": 139, "label": "serial", "x": 30, "y": 8, "inputs": [{"type": 1}]}]
    links = [{"from": [2, 0], "to": [0, 0]}, {"from": [3, 0], "to": [1, 0]},
             {"from": [0, 0], "to": [4, 0]}, {"from": [1, 0], "to": [5, 0]}]
    module = {"type": 1, "label": "identity", "components": comps, "links": links}
    script = [("readhd!", None, {"macs": "", "serial": serial}),
              ("readmac!", None, {"macs": ",".join(addresses), "serial": serial})]
    problems = drive(tool, work, "identity", module, ["macs", "serial"], script)
    return problems


CASES = {"client": case_client, "tcpserver": case_tcpserver, "udpserver": case_udpserver, "identity": case_identity}


def main():
    tool, work, cases = sys.argv[1], sys.argv[2], sys.argv[3:]
    failed = False
    for case in cases:
        problems = CASES[case](tool, work)
        if problems:
            failed = True
            print(f"FAIL {case}")
            for p in problems:
                print("  " + p)
        else:
            print(f"ok {case}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
