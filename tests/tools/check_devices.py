#!/usr/bin/env python3
"""Drives the device components through one `wirebench run` per case against stand-ins made
here (pseudo-terminals whose far end this script holds, FIFOs, UDP on 127.0.0.1), named to the run through the device
settings file (a fresh $XDG_CONFIG_HOME). After the print of each step the script does that
step's peer action while the next (sleep) step runs, as check_network.py does, and compares every
print with what the peers did. Prints "ok CASE" per case, or the differences; exits 1 when any
case differs.

    check_devices.py TOOL WORK_DIR CASE...

Cases:
- comport: framing as termios shows it, end character 10 and none, hex both ways, the zero byte
  both ways, the log lines, open while open, a send while closed, a port that is no terminal, a
  close while an open runs, the port lists;
- hid: the lists from the settings, a report split over two writes, the send held until a
  reply, a long, odd and empty text, a position whose device changed, unplugging;
- racing: telemetry datagrams on 127.0.0.1 (the row text against one formatted here, the empty
  text first, malformed datagrams dropped, status 0 ends it, no datagram in the first second).
"""
import os
import pty
import socket
import struct
import sys
import termios
import time

from check_network import Log, drive

TYPES = {"String": 1, "Int": 3, "Trigger": 9, "Boolean": 15, "IntArray": 24, "StringArray": 33}
COM_PORT_ID, COM_PORT_LIST_ID = 586, 689


def module_of(parts):
    """parts: [(type id, inputs, outputs)], inputs and outputs [(label, connector type) or None]
    by pin; a module input feeds each named input, a module output shows each named output."""
    comps, links = [], []
    for type_id, _, _ in parts:
        comps.append({"type": type_id, "label": f"c{len(comps)}", "x": 30, "y": 2 + 40 * len(comps)})
    for index, (_, inputs, outputs) in enumerate(parts):
        for pin, spec in enumerate(inputs):
            if spec:
                comps.append({"type": 138, "label": spec[0], "x": 1, "y": 2 + 2 * len(comps),
                              "outputs": [{"type": TYPES[spec[1]]}]})
                links.append({"from": [len(comps) - 1, 0], "to": [index, pin]})
        for pin, spec in enumerate(outputs):
            if spec:
                comps.append({"type": 139, "label": spec[0], "x": 60, "y": 2 + 2 * len(comps),
                              "inputs": [{"type": TYPES[spec[1]]}]})
                links.append({"from": [index, pin], "to": [len(comps) - 1, 0]})
    return {"type": 1, "label": "devices", "components": comps, "links": links}


def write_settings(work, values, subkeys=None):
    """The device settings the run reads: values {name: text or int}, subkeys {path: values}."""
    folder = os.path.join(work, "config")
    os.makedirs(os.path.join(folder, "wirebench"), exist_ok=True)
    lines = ["; Wirebench settings: HKEY_CURRENT_USER"]
    keys = [("", values)]
    for key, entries in (subkeys or {}).items():
        parent = key.rpartition("\\")[0]
        if parent and parent not in dict(keys):
            keys.append((parent, {}))
        keys.append((key, entries))
    for key, entries in keys:
        lines += ["", "[Software\\Halvercraft\\Wirebench\\Devices" + ("\\" + key if key else "") + "]"]
        for name, value in entries.items():
            text = f"dword:{value:08x}" if isinstance(value, int) else '"' + value.replace("\\", "\\\\") + '"'
            lines.append(f'"{name}"={text}')
    with open(os.path.join(folder, "wirebench", "HKEY_CURRENT_USER.reg"), "w") as f:
        f.write("\n".join(lines) + "\n")
    os.environ["XDG_CONFIG_HOME"] = folder


def read_exactly(fd, count, seconds=2.0):
    """`count` bytes from the far end of a pseudo-terminal, or what came within `seconds`."""
    os.set_blocking(fd, False)
    data, end = b"", time.monotonic() + seconds
    while len(data) < count and time.monotonic() < end:
        try:
            data += os.read(fd, count - len(data))
        except BlockingIOError:
            time.sleep(0.005)
    return data


COM_INPUTS = [("port", "Int"), ("baud", "Int"), ("stop", "Int"), ("parity", "Int"), None, ("open", "Trigger"),
              ("close", "Trigger"), ("data", "String"), ("end", "Int"), ("send", "Trigger"), ("hex", "Boolean"),
              ("log", "Boolean"), ("clear", "Trigger"), ("nozero", "Boolean"), ("refresh", "Trigger"),
              ("empty", "Trigger")]
COM_OUTPUTS = [("open?", "Boolean"), ("received", "String"), ("written", "Trigger"), ("logtext", "String"),
               ("ports", "IntArray"), ("opening", "Boolean"), ("queued", "Int")]


def case_comport(tool, work):
    master, slave = pty.openpty()
    fifo = os.path.join(work, "not-a-terminal")
    if not os.path.exists(fifo):
        os.mkfifo(fifo)
    write_settings(work, {"COM7": os.ttyname(slave), "COM12": fifo, "COM3": os.path.join(work, "missing")})
    heard, framing = [], {}
    log = Log()

    def say(data):
        return lambda: os.write(master, data)

    def hear(count):
        return lambda: heard.append(read_exactly(master, count))

    def look():
        attrs = termios.tcgetattr(slave)
        framing.update(ispeed=attrs[4], ospeed=attrs[5], cflag=attrs[2], lflag=attrs[3])

    def ports(have):
        return have[:2] == [7, 12] and 3 not in have

    steps = [
        ("log=true", None, None),
        ("end=10", None, None),
        ("baud=19200", None, None),
        ("stop=2", None, None),
        ("port=7", None, None),
        ("open!", None, {"opening": True, "open?": False, "logtext": log.add("Trying to connect to COM7")}),
        ("sleep:300", look, {"opening": False, "open?": True, "logtext": log.add("COM7:Open"), "ports": ports}),
        ("sleep:10", say(b"AB\n"), None),
        ("sleep:300", None, {"received": "AB", "logtext": log.add('Received 2 bytes : "AB"')}),
        ("end=-1", say(b"AB\n"), None),
        ("sleep:300", None, {"received": "\n", "logtext": log.add('Received 1 byte : "A"', 'Received 1 byte : "B"',
                                                                 'Received 1 byte : "\n"')}),
        ('data="Hi"', None, None),
        ("send!", hear(3), None),
        ("sleep:100", None, {"written": {"trigger": 1}, "queued": 0, "logtext": log.add('Sent 2 bytes : "Hi"')}),
        ("nozero=true", None, None),
        ("send!", hear(2), None),
        ("sleep:100", None, {"written": {"trigger": 1}, "logtext": log.add('Sent 2 bytes : "Hi"')}),
        ("hex=true", say(b"\x0a\x00"), None),
        ("sleep:300", None, {"received": "00", "logtext": log.add('Received 1 byte of hex : "0A"',
                                                                 'Received 1 byte of hex : "00"')}),
        ('data="41420aff"', None, None),
        ("send!", hear(4), None),
        ("sleep:100", None, {"written": {"trigger": 1}, "logtext": log.add('Sent 4 bytes of hex : "41420aff"')}),
        ("hex=false", say(b"\x00"), None),
        ("sleep:300", None, {"received": "", "logtext": log.add('Received 0 bytes : ""')}),
        ("open!", None, {"logtext": log.add("COM7 already open")}),
        ("port=12", None, None),
        ("open!", None, {"logtext": log.add("Close COM7 before opening COM12")}),
        ("close!", None, {"open?": False, "logtext": log.add("Trying to close COM7", "COM7:Closed")}),
        ("send!", None, {"written": {"trigger": 0}, "logtext": log.add("Cannot send data as port is not open")}),
        ("clear!", None, {"logtext": ""}),
        ("open!", None, {"opening": True}),
        ("sleep:300", None, {"opening": False, "open?": False,
                             "logtext": Log().add("Trying to connect to COM12", "Connect Failed on COM12")}),
        ("clear!", None, None),
        ("port=7", None, None),
        ("open!", None, None),
        ("close!", None, {"opening": True, "open?": False}),
        ("sleep:300", None, {"opening": False, "open?": False, "logtext": Log().add(
            "Trying to connect to COM7", "Trying to close but No COM port open", "Ignored: connect success COM7")}),
        ("relist!", None, {"listed": ports}),
    ]
    parts = [(COM_PORT_ID, COM_INPUTS, COM_OUTPUTS), (COM_PORT_LIST_ID, [("relist", "Trigger")], [("listed", "IntArray")])]
    module = module_of(parts)
    names = [o[0] for o in COM_OUTPUTS] + ["listed"]
    problems = drive(tool, work, "comport", module, names, steps)
    if not problems:
        want = [b"Hi\x00", b"Hi", b"AB\n\xff"]
        if heard != want:
            problems.append(f"the port's far end heard {heard!r}, expected {want!r}")
        cflag = framing.get("cflag", 0)
        if framing.get("ospeed") != termios.B19200 or cflag & termios.CSIZE != termios.CS8 or \
                cflag & termios.PARENB or not cflag & termios.CSTOPB or \
                framing.get("lflag", -1) & (termios.ICANON | termios.ECHO):
            problems.append(f"the port was framed as {framing!r}, expected 19200 baud 8N2 raw (a pseudo-terminal keeps no parity)")
    os.close(master)
    os.close(slave)
    return problems


HID_ID = 1065
HID_INPUTS = [("pos", "Int"), ("connect", "Trigger"), ("disconnect", "Trigger"), ("data", "String"), ("send", "Trigger"),
              ("refresh", "Trigger")]
HID_OUTPUTS = [("connected", "Boolean"), ("products", "StringArray"), ("makers", "StringArray"), ("ids", "StringArray"),
               ("report", "String")]


def system_hid_count():
    """The hidraw nodes this machine lists before the stand-ins (those that open both ways)."""
    count = 0
    for name in sorted(os.listdir("/sys/class/hidraw")) if os.path.isdir("/sys/class/hidraw") else []:
        try:
            os.close(os.open("/dev/" + name, os.O_RDWR | os.O_NONBLOCK))
            count += 1
        except OSError:
            pass
    return count


def case_hid(tool, work):
    first = pty.openpty()
    second = pty.openpty()
    devices = {"HID\\a": {"Path": os.ttyname(first[1]), "HardwareId": "HID\\VID_04D8&PID_FD37&REV_1000",
                           "Product": "Stand-in", "Manufacturer": "Tests"},
               "HID\\b": {"Path": os.ttyname(second[1]), "HardwareId": "USB\\Thing", "Product": "Other",
                           "Manufacturer": "Elsewhere"},
               "HID\\c": {"Path": os.path.join(work, "missing"), "HardwareId": "HID\\VID_0001&PID_0002",
                           "Product": "Gone", "Manufacturer": "Nobody"}}
    write_settings(work, {}, devices)
    swapped = {"HID\\a": dict(devices["HID\\b"]), "HID\\b": dict(devices["HID\\a"])}
    master = first[0]
    skip = system_hid_count()
    heard = []
    report1 = bytes(range(64))
    report2 = bytes(range(255, 191, -1))

    def tail(want):
        return lambda have: have[skip:] == want

    def say(*chunks):
        def act():
            for chunk in chunks:
                os.write(master, chunk)
                time.sleep(0.02)
        return act

    def hear(count):
        return lambda: heard.append(read_exactly(master, count))

    def unplug():
        os.close(first[0])
        os.close(first[1])

    long_text = "".join(f"{b:02x}" for b in range(65))
    steps = [
        (f"pos={skip}", None, {"connected": False, "products": tail(["Stand-in", "Other"]),
                               "makers": tail(["Tests", "Elsewhere"]),
                               "ids": tail(["vid_04d8&pid_fd37&rev_1000", "usb\\thing"])}),
        ("connect!", None, {"connected": True}),
        ('data="A1B"', None, None),
        ("send!", hear(65), None),
        ("send!", None, None),
        ("sleep:100", say(report1[:30], report1[30:]), None),
        ("sleep:200", None, {"report": report1.hex().upper()}),
        (f'data="{long_text}"', None, None),
        ("send!", hear(65), None),
        ("sleep:50", say(report2), None),
        ("sleep:200", None, {"report": report2.hex().upper()}),
        ('data=""', None, None),
        ("send!", hear(65), None),
        ("pos=-1", None, None),
        ("connect!", None, {"connected": False, "report": ""}),
        (f"pos={skip}", lambda: write_settings(work, {}, swapped), None),
        ("sleep:100", None, None),
        ("connect!", None, {"connected": False}),
        ("refresh!", lambda: write_settings(work, {}, devices), {"products": tail(["Other", "Stand-in"])}),
        ("sleep:100", None, None),
        ("refresh!", None, {"products": tail(["Stand-in", "Other"])}),
        ("connect!", unplug, {"connected": True}),
        ("sleep:200", None, {"connected": False}),
    ]
    module = module_of([(HID_ID, HID_INPUTS, HID_OUTPUTS)])
    problems = drive(tool, work, "hid", module, [o[0] for o in HID_OUTPUTS], steps)
    want = [b"\0\xa1" + bytes(63), b"\0" + bytes(range(64)), bytes(65)]
    if not problems and heard != want:
        problems.append(f"the stand-in heard {heard!r}, expected {want!r}")
    os.close(second[0])
    os.close(second[1])
    return problems


RACING_ID = 1090


def telemetry(variables, row, status=1, count_override=None):
    """One datagram: variables [(type, offset, count, name)], the row's bytes."""
    head = b"WBRT" + struct.pack("<IIII", 1, status, len(variables) if count_override is None else count_override, len(row))
    return head + b"".join(struct.pack("<iii32s", t, o, c, n.encode()) for t, o, c, n in variables) + row


def telemetry_text(variables, row):
    """The text of a row, written from the format's rules."""
    kinds = {0: ("c", 1), 1: ("B", 1), 2: ("<i", 4), 3: ("<I", 4), 4: ("<f", 4), 5: ("<d", 8)}
    entries = []
    for t, o, c, n in variables:
        if t == 0:
            value = row[o:o + c].split(b"\0")[0].decode()
        else:
            fmt, size = kinds[t]
            items = [struct.unpack_from(fmt, row, o + size * k)[0] for k in range(c)]
            shown = ["0x%08x" % v if t == 3 else "%0.2f" % v if t >= 4 else "%d" % v for v in items]
            value = shown[0] if c == 1 else "[" + ", ".join(shown) + "]"
        entries.append(f'"{n}"=>{value}')
    return "{\r\n" + ",\r\n".join(entries) + "\r\n}\r\n"


def case_racing(tool, work):
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    write_settings(work, {"Racing Telemetry Port": port})
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    variables = [(4, 0, 1, "Speed"), (2, 4, 3, "Gear"), (0, 16, 8, "Driver"), (1, 24, 2, "OnTrack"),
                 (3, 28, 1, "Flags"), (5, 32, 1, "Lap" + "x" * 29)]
    row = struct.pack("<f3i8s2BxxId", 12.5, 1, -2, 3, b"ABCDEFGH", 1, 0, 0xBEEF, 1234.567)
    row2 = struct.pack("<f3i8s2BxxId", -0.125, 7, 8, 9, b"Kim\0XYZW", 0, 1, 0x80000001, 2.5e9)
    bad = telemetry([(0, 20, 16, "Long")], row)  # reaches past the row

    def send(*datagrams):
        return lambda: [sender.sendto(d, ("127.0.0.1", port)) for d in datagrams]

    steps = [
        ("run=true", None, {"connected": False, "text": ""}),
        ("sleep:100", send(telemetry(variables, row)), None),
        ("sleep:100", None, {"connected": True, "text": ""}),
        ("run=true", send(telemetry(variables, row)), None),
        ("sleep:100", None, {"connected": True, "text": telemetry_text(variables, row)}),
        ("sleep:10", send(bad, telemetry(variables, row)[:-1], telemetry(variables, row2)), None),
        ("sleep:100", None, {"text": telemetry_text(variables, row2)}),
        ("sleep:10", send(telemetry(variables, row, status=0)), None),
        ("sleep:100", None, {"connected": False, "text": telemetry_text(variables, row2)}),
        ("run=false", None, None),
        ("run=true", None, {"connected": False}),
        ("sleep:1300", None, {"connected": False, "text": telemetry_text(variables, row2)}),
        ("run=false", None, None),
        ("run=true", None, None),
        ("sleep:100", send(telemetry(variables, row)), None),
        ("sleep:100", None, {"connected": True}),
        ("run=false", None, {"connected": False}),
    ]
    module = module_of([(RACING_ID, [("run", "Boolean")], [("connected", "Boolean"), ("text", "String")])])
    problems = drive(tool, work, "racing", module, ["connected", "text"], steps)
    sender.close()
    return problems


CASES = {"comport": case_comport, "hid": case_hid, "racing": case_racing}


def main():
    tool, work, cases = sys.argv[1], sys.argv[2], sys.argv[3:]
    failed = False
    for case in cases:
        problems = CASES[case](tool, work)
        print(("FAIL " if problems else "ok ") + case)
        for p in problems:
            print("  " + p)
        failed = failed or bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
