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
- emacsys: a stand-in Emacsys board and its modem on a pseudo-terminal (the IO bytes of inputs
  set before and after the open, input and analog replies, a message sent in parts, one read in
  parts, an error reply to a read, a number too long to queue, a send that times out in the
  request slot, the board unplugged);
- controllers: a joystick and a gamepad fed input_event records through FIFOs (the list and its
  GUIDs, open by GUID, the axes' and hats' edge values, buttons, records split over writes,
  a GUID that does not parse, the gamepad's buttons, pad, sticks with Y upwards and triggers);
- dmx: the DMX output against the stand-in libftdi1 the tests build (WB_STANDIN_DIR): the
  set-up calls, a second's pause, packets of break, start code and 512 channels that never mix
  two settings, a reconnect, a device whose set-up fails, one not found, and no library at all;
- kestrix: a stand-in Kestrix board behind a HID node with an accelerometer, a gyroscope, a
  proximity sensor, a capacitive sensor refused beside it, a buzzer, and a digital I/O and a relay
  module given socket 5's id (the board's records both ways, socket ids, decoded edge values, one S group
  per wave, the masks sent bit by bit, the version asked for again when its answer was lost, the
  watchdog when reports stop);
- kestrixbt: the same board over a Bluetooth serial port (a pseudo-terminal named as COM9): the
  first messages, a message parsed only once its "#E" has come; a second board on COM8 beside
  it, which sends its first messages as well;
- wiimote: Wii remotes through the stand-in libxwiimote (buttons, pitch and roll from the
  accelerometer, the infrared dots and the Nunchuk component by remote number, LEDs and rumble,
  a second remote numbered 2, a remote that goes, and no library at all); the second remote's
  Nunchuk in a fake tree of the driver's folders (the settings' "System Root"), its input_event
  records through a FIFO standing for its event node, beside a device of another name;
- racing: telemetry datagrams on 127.0.0.1 (the row text against one formatted here, the empty
  text first, malformed datagrams dropped, status 0 ends it, no datagram in the first second).
"""
import fcntl
import os
import pty
import select
import socket
import struct
import sys
import termios
import threading
import time
import tty

from check_network import Log, drive

TYPES = {"String": 1, "Float": 2, "Int": 3, "Trigger": 9, "Boolean": 15, "IntArray": 24, "StringArray": 33}
COM_PORT_ID, COM_PORT_LIST_ID = 586, 689


def module_of(parts, joins=()):
    """parts: [(type id, inputs, outputs)], inputs and outputs [(label, connector type) or None]
    by pin; a module input feeds each named input, a module output shows each named output;
    joins: [(part, output, part, input)] links between the parts."""
    comps, links = [], [{"from": [a, o], "to": [b, i]} for a, o, b, i in joins]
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
    """The device settings the run reads: values {name: text or int}, subkeys {path: values}. As
    docs/devices.md writes them, a device's section stands without one for the kind above it
    ("HID\\board" without "HID")."""
    folder = os.path.join(work, "config")
    os.makedirs(os.path.join(folder, "wirebench"), exist_ok=True)
    lines = ["; Wirebench settings: HKEY_CURRENT_USER"]
    keys = [("", values)] + list((subkeys or {}).items())
    for key, entries in keys:
        lines += ["", "[Software\\Halvercraft\\Wirebench\\Devices" + ("\\" + key if key else "") + "]"]
        for name, value in entries.items():
            text = f"dword:{value:08x}" if isinstance(value, int) else '"' + value.replace("\\", "\\\\") + '"'
            lines.append(f'"{name}"={text}')
    # Written beside and moved into place: a run that reads the settings while they change (a
    # step's action) finds the old file or the new one, never half of one.
    path = os.path.join(folder, "wirebench", "HKEY_CURRENT_USER.reg")
    with open(path + ".new", "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(path + ".new", path)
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
        ("sleep:300", None, {"written": {"trigger": 1}, "queued": 0, "logtext": log.add('Sent 2 bytes : "Hi"')}),
        ("nozero=true", None, None),
        ("send!", hear(2), None),
        ("sleep:300", None, {"written": {"trigger": 1}, "logtext": log.add('Sent 2 bytes : "Hi"')}),
        ("hex=true", say(b"\x0a\x00"), None),
        ("sleep:300", None, {"received": "00", "logtext": log.add('Received 1 byte of hex : "0A"',
                                                                 'Received 1 byte of hex : "00"')}),
        ('data="41420aff"', None, None),
        ("send!", hear(4), None),
        ("sleep:300", None, {"written": {"trigger": 1}, "logtext": log.add('Sent 4 bytes of hex : "41420aff"')}),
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
        # The sleeps after a change of the settings leave python time to write them on a busy
        # machine: the run goes on with its steps meanwhile.
        (f"pos={skip}", lambda: write_settings(work, {}, swapped), None),
        ("sleep:500", None, None),
        ("connect!", None, {"connected": False}),
        ("refresh!", lambda: write_settings(work, {}, devices), {"products": tail(["Other", "Stand-in"])}),
        ("sleep:500", None, None),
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


EMACSYS_ID, GSM_ID = 604, 1005


class EmacsysStandIn(threading.Thread):
    """An Emacsys board on a pseudo-terminal: reads 65-byte reports (id 0, the command), answers
    64-byte reports (the reply from report byte 1 on), records every command."""

    def __init__(self):
        super().__init__(daemon=True)
        self.master, self.slave = pty.openpty()
        self.commands = []
        self.inputs = (0x00, 0x80)  # inputs 9..16, inputs 1..8
        self.analog = [0x0102, 0, 0, 0, 0, 0, 0, 0xFFFF]
        self.registered, self.code, self.signal = True, 0, 23
        self.inbox = []  # (text, number) waiting on the modem
        self.fail_next_read = False
        self.silent = set()  # commands left unanswered
        self.sent = []
        self.number = None
        self.running = True

    def reply(self, data):
        os.write(self.master, data.ljust(64, b"\0"))

    def answer(self, cmd):
        name = cmd[:2]
        if name in self.silent:
            return
        if name == b"BB":
            self.reply(b"RBB" + bytes(self.inputs) + b"\0\0" + b"".join(struct.pack(">H", a) for a in self.analog))
        elif name == b"KA":
            self.reply(b"RKA%03d" % self.signal)
        elif name == b"KB":
            waiting = b"1" if self.inbox else b"0"
            self.reply(b"RKB" + (b"1" if self.registered else b"0") + b",,,,,%d," % self.code + waiting)
        elif name == b"KN":
            if self.fail_next_read:
                self.fail_next_read = False
                self.reply(b"EKN")
                return
            offset = int(cmd[2:].split(b",")[0])
            self.reply(b"RKN" + b"%d,40," % offset + self.inbox[0][0][offset:offset + 40].encode())
        elif name == b"KP":
            self.reply(b"RKP" + self.inbox[0][1].encode())
        elif name == b"KC":
            self.inbox.pop(0)
            self.reply(b"RKC")
        elif name == b"KD":
            self.reply(b"RKD")
        elif name == b"KT":
            self.number = cmd[2:].split(b"\0")[0].decode()
            self.reply(b"RKT")
        elif name == b"KM":
            self.reply(b"RKM")
        elif name == b"KS":
            self.code = 3
            self.reply(b"RKS")

    def run(self):
        buffer = b""
        while self.running:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if not ready:
                continue
            try:
                buffer += os.read(self.master, 65 - len(buffer))
            except OSError:
                return
            if len(buffer) == 65:
                body = buffer[1:]
                if body[:2] == b"BB":
                    cmd = body[:4]
                elif body[:2] == b"KM":  # the length field counts the characters and a closing zero
                    head = body.split(b",")
                    cut = len(head[0]) + len(head[1]) + 2
                    cmd = body[:cut + int(head[1])]
                elif body[:2] == b"KT":
                    cmd = body[:body.index(b"\0") + 1]
                else:
                    cmd = body.rstrip(b"\0")
                self.commands.append(cmd)
                self.answer(cmd)
                buffer = b""


def case_emacsys(tool, work):
    board = EmacsysStandIn()
    write_settings(work, {}, {"HID\\board": {"Path": os.ttyname(board.slave),
                                             "HardwareId": "HID\\VID_04D8&PID_FD37&REV_1000",
                                             "Product": "Emacsys", "Manufacturer": "Stand-in"}})
    board.start()
    text = "".join(chr(ord("a") + k % 26) for k in range(120))
    incoming = ("".join(chr(ord("A") + k % 26) for k in range(92)), "+15550100")

    def deliver(*messages):
        return lambda: board.inbox.extend(messages)

    def fail_read():
        board.fail_next_read = True
        board.inbox.append(("short", "+15550199"))

    def stall(*names):
        return lambda: board.silent.update(names)

    def unplug():
        board.running = False
        board.join()
        os.close(board.master)

    steps = [
        ("d3=true", None, None),
        ("open!", None, {"open?": True, "number": 1}),
        # the board's first report passes two threads and the pseudo-terminal: room for a loaded machine
        ("sleep:1000", None, {"in8": True, "in1": False, "an1": 258, "an8": 65535, "state": 2}),
        ("d1=true", None, None),
        ("d9=true", None, None),
        ('text="' + text + '"', None, None),
        ('phone="' + "9" * 62 + '"', None, None),
        ("queue!", None, {"queued": 0}),
        ('phone="+4412345"', None, None),
        ("queue!", None, {"queued": 1}),
        ("sleep:100", None, {"sendstate": 1, "queued": 1}),
        ("sleep:1500", None, {"sendstate": 3, "queued": 0}),
        ("sleep:10", deliver(incoming), None),
        ("sleep:800", None, {"texts": [incoming[0]], "numbers": [incoming[1]]}),
        ("sleep:10", fail_read, None),
        ("sleep:800", None, {"texts": [incoming[0], "ERROR:", "short"], "numbers": [incoming[1], "ERROR:", "+15550199"]}),
        ("removeone!", None, {"texts": ["ERROR:", "short"]}),
        ("removeall!", None, {"texts": [], "numbers": []}),
        ("sleep:10", stall(b"KS"), None),
        ("queue!", None, {"queued": 1}),
        ("sleep:2500", unplug, {"sendstate": 2, "queued": 0, "signal": 23}),
        ("sleep:200", None, {"open?": False, "state": 0, "number": 1}),
    ]
    emacsys_inputs = [("open", "Trigger"), ("d1", "Boolean"), None, ("d3", "Boolean")] + [None] * 5 + [("d9", "Boolean")]
    emacsys_outputs = [("open?", "Boolean"), ("in1", "Boolean")] + [None] * 6 + [("in8", "Boolean")] + [None] * 8 + \
        [("an1", "Int")] + [None] * 6 + [("an8", "Int"), ("number", "Int")]
    gsm_inputs = [None, ("text", "String"), ("phone", "String"), ("queue", "Trigger"), ("removeone", "Trigger"),
                  ("removeall", "Trigger")]
    gsm_outputs = [("state", "Int"), ("signal", "Int"), ("sendstate", "Int"), ("queued", "Int"),
                   ("texts", "StringArray"), ("numbers", "StringArray")]
    module = module_of([(EMACSYS_ID, emacsys_inputs, emacsys_outputs), (GSM_ID, gsm_inputs, gsm_outputs)],
                       joins=[(0, 25, 1, 0)])
    names = [o[0] for o in emacsys_outputs if o] + [o[0] for o in gsm_outputs]
    problems = drive(tool, work, "emacsys", module, names, steps)
    board.running = False
    board.join()
    commands = board.commands
    io = [c for c in commands if c[:2] == b"BB"]
    chunks = [c for c in commands if c[:2] == b"KM"]
    want_chunks = [b"KM0,50," + text[:50].encode(), b"KM50,50," + text[50:100].encode(),
                   b"KM100,21," + text[100:].encode() + b"\0"] * 2
    if not problems:
        if commands[:1] != [b"S"] or io[0] != b"BB\x04\x00" or b"BB\x05\x01" not in io or \
                any(c not in (b"BB\x04\x00", b"BB\x05\x01") for c in io):
            problems.append(f"the board heard {commands[:3]!r} and IO commands {sorted(set(io))!r}")
        if chunks != want_chunks or board.number != "+4412345":
            problems.append(f"the modem heard the number {board.number!r} and the parts {chunks!r}")
        reads = [c for c in commands if c[:2] == b"KN"]
        if reads[:3] != [b"KN0,40,", b"KN40,40,", b"KN80,40,"]:
            problems.append(f"the modem was read with {reads!r}")
    if board.running:
        os.close(board.master)
    os.close(board.slave)
    return problems


JOYSTICK_LIST_ID, JOYSTICK_ID, GAMEPAD_ID = 1092, 1091, 1093
EV_KEY, EV_ABS = 1, 3


def system_controllers():
    """The event nodes listed before the stand-ins: (joysticks and gamepads, gamepads)."""
    folder = "/dev/input"
    both = pads = 0
    for name in sorted(os.listdir(folder), key=lambda n: int(n[5:]) if n[5:].isdigit() else -1) \
            if os.path.isdir(folder) else []:
        if not name.startswith("event"):
            continue
        keys = bytearray(96)
        try:
            fd = os.open(os.path.join(folder, name), os.O_RDONLY | os.O_NONBLOCK)
        except OSError:
            continue
        try:
            fcntl.ioctl(fd, (2 << 30) | (len(keys) << 16) | (ord("E") << 8) | (0x20 + EV_KEY), keys)
        except OSError:
            continue
        finally:
            os.close(fd)
        bit = lambda n: keys[n // 8] >> (n % 8) & 1  # noqa: E731
        pads += bit(0x130)
        both += bit(0x130) or bit(0x120)
    return both, pads


def controller_guid(path):
    """The instance GUID of a node that answers no evdev request: zeros and the path's FNV-1a."""
    h = 0xcbf29ce484222325
    for c in path.encode():
        h = ((h ^ c) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    d = h.to_bytes(8, "big").hex().upper()
    return "{00000000-0000-0000-" + d[:4] + "-" + d[4:] + "}"


def case_controllers(tool, work):
    stick_path, pad_path = os.path.join(work, "stick"), os.path.join(work, "pad")
    for path in (stick_path, pad_path):
        if not os.path.exists(path):
            os.mkfifo(path)
    stick = os.open(stick_path, os.O_RDWR | os.O_NONBLOCK)
    pad = os.open(pad_path, os.O_RDWR | os.O_NONBLOCK)
    write_settings(work, {}, {"Joystick\\s": {"Path": stick_path, "Name": "Stick"},
                             "Gamepad\\p": {"Path": pad_path, "Name": "Pad"}})
    both, pads = system_controllers()
    guids = [controller_guid(stick_path), controller_guid(pad_path)]

    def events(fd, *records):
        data = b"".join(struct.pack("<qqHHi", 0, 0, t, c, v) for t, c, v in records)
        return lambda: (os.write(fd, data[:30]), time.sleep(0.03), os.write(fd, data[30:]))

    def tail(want):
        return lambda have: have is not None and have[both:] == want

    pressed = [1, 1] + [0] * 30
    steps = [
        ("refresh!", None, {"names": tail(["Stick", "Pad"]), "guids": tail(guids)}),
        ('guid="' + guids[0].lower() + '"', None, None),
        ("open=true", events(stick, (EV_ABS, 0, -32768), (EV_ABS, 1, -1), (EV_ABS, 5, 32767), (EV_ABS, 0x10, 1),
                             (EV_KEY, 0x120, 1), (EV_KEY, 0x121, 1)), {"open?": True}),
        ("sleep:100", None, {"x": -1.0, "y": 0.0, "rz": 1.0, "hat0": 90.0, "buttons": pressed}),
        ("sleep:10", events(stick, (EV_KEY, 0x121, 0), (EV_ABS, 0x11, 1)), None),
        ("sleep:100", None, {"hat0": 135.0, "buttons": [1] + [0] * 31}),
        ("sleep:10", events(stick, (EV_ABS, 0x10, 0), (EV_ABS, 0x11, 0)), None),
        ("sleep:100", None, {"hat0": -1.0}),
        ("open=false", None, {"open?": False, "x": 0.0, "hat0": 0.0}),
        ('guid="nonsense"', None, None),
        ("open=true", None, {"open?": False}),
        ("open=false", None, None),
        ('guid=""', None, None),
        ("open=true", None, {"open?": both == 0 or None}),
        (f"user={pads}", None, None),
        ("connect=true", events(pad, (EV_KEY, 0x130, 1), (EV_KEY, 0x134, 1), (EV_ABS, 0x11, -1), (EV_ABS, 0, -32768),
                                (EV_ABS, 1, -32768), (EV_ABS, 2, 255), (EV_ABS, 4, 16384)), {"connected": True}),
        ("sleep:100", None, {"A": True, "B": False, "Y": True, "up": True, "lx": -1.0, "ly": 1.0, "lt": 1.0,
                             "ry": lambda have: abs(have + 16384 / 32767) < 1e-6}),
        ("sleep:10", events(pad, (EV_KEY, 0x130, 0), (EV_ABS, 0x11, 0)), None),
        ("sleep:100", None, {"A": False, "up": False, "Y": True}),
        ("connect=false", None, {"connected": False, "Y": False, "lx": 0.0}),
    ]
    if both:  # an empty GUID opens the first controller, which is not a stand-in here
        steps[13] = (steps[13][0], None, None)
    parts = [(JOYSTICK_LIST_ID, [("refresh", "Trigger")], [("names", "StringArray"), ("guids", "StringArray")]),
             (JOYSTICK_ID, [("guid", "String"), ("open", "Boolean")],
              [("open?", "Boolean"), ("buttons", "IntArray"), ("x", "Float"), ("y", "Float"), None, None, None,
               ("rz", "Float"), None, None, ("hat0", "Float")]),
             (GAMEPAD_ID, [("user", "Int"), ("connect", "Boolean"), ("left", "Float"), ("right", "Float")],
              [("connected", "Boolean"), ("A", "Boolean"), ("B", "Boolean"), None, ("Y", "Boolean"), ("up", "Boolean"),
               None, None, None, None, None, None, None, None, None, ("lx", "Float"), ("ly", "Float"), None,
               ("ry", "Float"), ("lt", "Float")])]
    module = module_of(parts)
    names = [o[0] for _, _, outs in parts for o in outs if o]
    problems = drive(tool, work, "controllers", module, names, steps)
    os.close(stick)
    os.close(pad)
    return problems


DMX_ID = 1064
DMX_INPUTS = [("index", "Int"), ("connect", "Trigger"), ("disconnect", "Trigger"), ("data", "String"), ("send", "Trigger")]


def ftdi_calls(log):
    """The stand-in's log as (ms, name, args)."""
    calls = []
    if os.path.exists(log):
        with open(log) as f:
            for line in f:
                ms, name, *args = line.split()
                calls.append((int(ms), name, args))
    return calls


def case_dmx(tool, work):
    log = os.path.join(work, "ftdi.log")
    if os.path.exists(log):
        os.remove(log)
    os.environ.update(LD_LIBRARY_PATH=os.environ["WB_STANDIN_DIR"], FTDI_STANDIN_LOG=log, FTDI_STANDIN_DEVICES="2",
                      FTDI_STANDIN_BAD_INDEX="1")
    first = bytes([0xFF]) + bytes(511)
    long_text = "".join("%02x" % (k % 256) for k in range(600))  # 1200 characters: 512 channels
    second = bytes(k % 256 for k in range(512))
    steps = [
        ("data=\"FF00\"", None, None),
        ("send!", None, {"status": "Not Connected"}),
        ("connect!", None, {"status": "Connected"}),
        ("sleep:1400", None, None),
        (f'data="{long_text}"', None, None),
        ("send!", None, None),
        ("sleep:300", None, None),
        ("connect!", None, {"status": "Connected"}),
        ("sleep:1200", None, None),
        ("disconnect!", None, {"status": "Not Connected"}),
        ("index=1", None, None),
        ("connect!", None, {"status": "Not found or In Use"}),
        ("index=2", None, None),
        ("connect!", None, {"status": "Not found or In Use"}),
    ]
    module = module_of([(DMX_ID, DMX_INPUTS, [("status", "String")])])
    problems = drive(tool, work, "dmx", module, ["status"], steps)
    for name in ("LD_LIBRARY_PATH", "FTDI_STANDIN_LOG", "FTDI_STANDIN_DEVICES", "FTDI_STANDIN_BAD_INDEX"):
        os.environ.pop(name)
    if problems:
        return problems
    calls = ftdi_calls(log)
    names = [c[1] for c in calls]
    setup = ["new", "find_all", "open_dev", "reset", "baud", "line", "flow", "rts", "purge"]
    opens = [k for k, n in enumerate(names) if n == "new"]
    for k in opens[:2]:
        if names[k:k + 9] != setup or calls[k + 4][2] != ["250000"] or calls[k + 5][2] != ["8", "2", "0"] or \
                calls[k + 6][2] != ["0"] or calls[k + 7][2] != ["0"] or calls[k + 2][2] != ["0"]:
            problems.append(f"the set-up went {calls[k:k + 9]!r}")
        first_break = next((c for c in calls[k:] if c[1] == "line2"), None)
        if not first_break or first_break[0] - calls[k + 8][0] < 950:
            problems.append("the first packet did not wait a second after the set-up")
    # Packets: break on, break off, the start code, 512 channels; each a frame that was set.
    packets, k = [], 0
    while k < len(calls):
        if calls[k][1] == "line2":
            group = calls[k:k + 4]
            if [c[1] for c in group] != ["line2", "line2", "write", "write"] or group[0][2][-1] != "1" or \
                    group[1][2][-1] != "0" or group[2][2] != ["1", "00"] or group[3][2][0] != "512":
                problems.append(f"a packet went {group!r}")
                break
            packets.append(bytes.fromhex(group[3][2][1]))
            k += 4
        else:
            k += 1
    if not packets or packets[0] != first or packets[-1] != second or any(p not in (first, second) for p in packets):
        problems.append(f"{len(packets)} packets, first {packets[:1]!r}")
    closes = names.count("close")
    if len(opens) != 4 or closes != 3 or names.count("free") != 4 or \
            ("open_dev", ["1"]) not in [c[1:] for c in calls] or names[-3:] != ["new", "find_all", "free"]:
        problems.append(f"opens, closes and frees: {names!r}"[:400])
    # Without the library: a clear state, nothing else.
    steps = [("connect!", None, {"status": "Not Connected"}), ("send!", None, {"status": "Not Connected"})]
    problems += drive(tool, work, "dmx-missing", module, ["status"], steps)
    return problems


KESTRIX_ID, ACCEL_ID, GYRO_ID, PROXIMITY_ID, CAPSENSE_ID, BUZZER_ID = 1074, 1083, 1086, 1082, 1077, 1080
DIGITAL_IO_ID, RELAY_ID = 1075, 1078


def kestrix_records(data):
    """The records of a message the board got: (letter, bytes after it), by the records' sizes."""
    sizes = {"V": 0, "R": 0, "H": 0, "L": 1, "P": 2, "S": 3, "X": 2, "E": 0}
    records, k = [], 0
    while k + 1 < len(data) and data[k] == 0x23:
        letter = chr(data[k + 1])
        if letter == "C":  # socket, kind and the command: two bytes for the buzzer, the mask for the others sent here
            end = k + 4 + {1: 2, 6: 1, 8: 1}.get(data[k + 3], 0)
        else:
            end = k + 2 + sizes.get(letter, 0)
        records.append((letter, bytes(data[k + 2:end])))
        k = end
    return records


class KestrixStandIn(threading.Thread):
    """A Kestrix board behind a HID report node: sends its state every 20 ms while `alive`,
    answers "#V" and "#H", records every record it gets. Its answer to the first "#V" is lost, as
    an answer is when a later report comes before the poll that would have read it."""

    def __init__(self, report):
        super().__init__(daemon=True)
        self.master, self.slave = pty.openpty()
        tty.setraw(self.slave)  # no echo of the reports sent before the node is opened
        self.report = report  # the state records, as bytes
        self.pending = b""
        self.heard = []
        self.alive = self.running = True

    def run(self):
        buffer, last = b"", 0.0
        while self.running:
            ready, _, _ = select.select([self.master], [], [], 0.005)
            if ready:
                try:
                    buffer += os.read(self.master, 65 - len(buffer))
                except OSError:
                    return
                if len(buffer) == 65:
                    for letter, body in kestrix_records(buffer[1:]):
                        self.heard.append((letter, body))
                        if letter == "V" and "V" in [h[0] for h in self.heard[:-1]]:
                            self.pending += b"#V\x01\x02\x05\x00\x00"
                        elif letter == "H":
                            self.pending += b"#H\x01"
                    buffer = b""
            if self.alive and time.monotonic() - last > 0.02:
                last = time.monotonic()
                os.write(self.master, (self.report + self.pending).ljust(64, b"\0"))
                self.pending = b""


def case_kestrix(tool, work):
    state = (b"#B\x05" + b"#A" + struct.pack(">5H", 1, 2, 3, 4, 500) + b"#C\x01\x07\x00\x80\xff" +
             b"#C\x02\x0a\x80\x00\x80\x01\x00\x00" + b"#C\x03\x04\x00\x09\x00\x00" + b"#C\x04\x02\x03\x07")
    board = KestrixStandIn(state)
    write_settings(work, {}, {"HID\\k": {"Path": os.ttyname(board.slave), "HardwareId": "HID\\VID_04D8&PID_F00D",
                                         "Product": "Kestrix Board1", "Manufacturer": "Halvercraft"}})
    board.start()

    def stop_reports():
        board.alive = False

    steps = [
        ("L0=true", None, None),
        ("S1=1500", None, None),
        ("d3=true", None, None),  # before the digital I/O and relay modules are attached
        ("r2=true", None, None),
        ("connect!", None, {"connected": True, "socket1": 1 * 16777216 + 1, "socket4": 4 * 16777216 + 1}),
        # The board's first reports cross a pseudo-terminal: on a loaded machine they take seconds
        # (3 s were too few at a load of 25 on the 8 processors of a test machine).
        ("sleep:6000", None, {"B0": True, "B1": False, "A1": 1, "status": "Board1, version 1.2 rev 1, 5 sprocklets "
                             "supported, extid 83886081", "ax": -1.0, "ay": 0.0, "az": 1.0, "gx": 0, "gy": 1,
                             "gz": -32767, "near": lambda v: abs(v - 0.2) < 1e-6, "pad": False, "level": 0,
                             "buzz": False}),
        ("tone=60", None, {"buzz": True}),
        (f"dsocket={5 * 16777216 + 1}", None, None),  # socket 5 of board 1: attached
        (f"rsocket={5 * 16777216 + 1}", None, None),
        ("d1=true", None, None),
        ("d3=false", None, None),
        ("r1=true", None, None),
        ("sleep:700", None, None),  # the board sends the new modules' announcements with its setup text
        ("sleep:100", None, None),
        ("S0=7", None, None),
        ("sleep:100", stop_reports, None),
        ("sleep:900", None, {"connected": False, "status": "", "ax": 0.0, "gz": 0}),
    ]
    kestrix_in = [("connect", "Trigger"), ("selector", "String"), ("L0", "Boolean"), None, None, None, ("S0", "Int"),
                  ("S1", "Int")]
    kestrix_out = [("connected", "Boolean"), ("status", "String"), ("B0", "Boolean"), ("B1", "Boolean"), None, None,
                   ("A1", "Int")] + [None] * 8 + [("socket1", "Int"), None, None, ("socket4", "Int")]
    parts = [(KESTRIX_ID, kestrix_in, kestrix_out),
             (ACCEL_ID, [], [None, ("ax", "Float"), ("ay", "Float"), ("az", "Float")]),
             (GYRO_ID, [], [None, ("gx", "Int"), ("gy", "Int"), ("gz", "Int")]),
             (PROXIMITY_ID, [], [None, ("near", "Float")]),
             (CAPSENSE_ID, [], [None, ("pad", "Boolean"), None, ("level", "Int")]),
             (BUZZER_ID, [None, ("tone", "Int")], [("buzz", "Boolean")]),
             (DIGITAL_IO_ID, [("dsocket", "Int")] + [(f"d{k}", "Boolean") for k in range(1, 5)], []),
             (RELAY_ID, [("rsocket", "Int"), ("r1", "Boolean"), ("r2", "Boolean")], [])]
    joins = [(0, 15, 1, 0), (0, 16, 2, 0), (0, 17, 3, 0), (0, 18, 4, 0), (0, 18, 5, 0)]
    module = module_of(parts, joins)
    names = [o[0] for _, _, outs in parts for o in outs if o]
    problems = drive(tool, work, "kestrix", module, names, steps)
    board.running = False
    board.join()
    heard = board.heard
    letters = [h[0] for h in heard]
    announced = [h[1] for h in heard if h[0] == "X"]
    groups = [k for k, h in enumerate(heard) if h[0] == "P"]
    if not problems:
        if letters[:2] != ["V", "R"] or letters.count("V") < 2 or "H" not in letters:
            problems.append(f"the board heard {letters[:12]!r}")
        if sorted(announced) != [b"\x01\x07", b"\x02\x0a", b"\x03\x04", b"\x04\x01", b"\x05\x06", b"\x05\x08"]:
            problems.append(f"the announcements were {announced!r}")
        s_groups = [heard[k:k + 9] for k in groups if k + 1 < len(heard) and heard[k + 1][0] == "S"]
        want_first = [("P", b"\x00\x63")] + [("S", bytes([c]) + struct.pack(">H", 999 if c == 1 else 0)) for c in range(8)]
        if not s_groups or s_groups[0] != want_first or s_groups[-1][1] != ("S", b"\x00\x00\x07"):
            problems.append(f"the S groups were {s_groups!r}"[:300])
        if ("L", b"\x01") not in heard or ("C", b"\x04\x01\x00\x3c") not in heard:
            problems.append(f"no L record or buzzer command: {heard!r}"[:300])
        # The masks of the modules on socket 5 start clear and change one input's bit at a time:
        # attaching runs inputs 1.. in order, then d1, d3 and r1 change.
        masks = {kind: [h[1][2] for h in heard if h[0] == "C" and h[1][:2] == bytes([5, kind])] for kind in (8, 6)}
        if masks != {8: [0, 0, 4, 4, 5, 1], 6: [0, 2, 3]}:
            problems.append(f"the digital I/O and relay masks were {masks!r}")
    os.close(board.master)
    os.close(board.slave)
    return problems


def case_kestrixbt(tool, work):
    """A second board on COM8 connects with the first: each board sends its own queue, at its
    own pace, whatever the other does."""
    (master, slave), (master2, slave2) = pty.openpty(), pty.openpty()
    tty.setraw(slave)
    tty.setraw(slave2)
    write_settings(work, {"COM9": os.ttyname(slave), "COM8": os.ttyname(slave2)})
    heard = []

    def say(data):
        return lambda: os.write(master, data)

    def hear():
        heard.extend([read_exactly(master, 8, 3.0), read_exactly(master2, 8, 3.0)])

    steps = [
        ('selector="com9"', None, None),
        ('selector2="com8"', None, None),
        ("connect!", None, {"connected": False, "status": "Bluetooth connecting..."}),
        ("connect2!", None, {"connected2": False}),
        ("sleep:300", hear, {"connected": True, "status": "Bluetooth Acquired (no other version info available when "
                                                          "using Bluetooth)", "socket1": 16777216 + 1,
                             "connected2": True}),
        ("sleep:10", say(b"#C\x01\x07\x00\x80"), None),
        ("sleep:200", say(b"\xff#E"), {"ax": 0.0}),
        ("sleep:200", None, {"ax": -1.0, "ay": 0.0, "az": 1.0}),
    ]
    parts = [(KESTRIX_ID, [("connect", "Trigger"), ("selector", "String")],
              [("connected", "Boolean"), ("status", "String")] + [None] * 13 + [("socket1", "Int")]),
             (ACCEL_ID, [], [None, ("ax", "Float"), ("ay", "Float"), ("az", "Float")]),
             (KESTRIX_ID, [("connect2", "Trigger"), ("selector2", "String")], [("connected2", "Boolean")])]
    module = module_of(parts, [(0, 15, 1, 0)])
    names = [o[0] for _, _, outs in parts for o in outs if o]
    problems = drive(tool, work, "kestrixbt", module, names, steps)
    if heard != [b"#V#E#R#E", b"#V#E#R#E"]:
        problems.append(f"the boards heard {heard!r} first")
    for fd in (master, slave, master2, slave2):
        os.close(fd)
    return problems


WIIMOTE_ID, WIIMOTE_IR_ID, NUNCHUK_ID = 583, 584, 585


# The kernel's input event codes of the driver's Nunchuk device.
EV_SYN, EV_KEY, EV_ABS = 0, 1, 3
BTN_C, BTN_Z, ABS_RX, ABS_RY, ABS_RZ, ABS_HAT0X, ABS_HAT0Y = 0x132, 0x135, 3, 4, 5, 0x10, 0x11


def fake_wii_tree(root):
    """The driver's folders under a stand-in root: both remotes (the stand-in library's
    /sys/fake/wiimote1 and 2) have an accelerometer device, the second also a Nunchuk whose node
    is a FIFO; answers the FIFO's path."""
    for remote, devices in ((1, [(6, 8, "Nintendo Wii Remote Accelerometer")]),
                            (2, [(6, 10, "Nintendo Wii Remote Accelerometer"), (7, 11, "Nintendo Wii Remote Nunchuk")])):
        for device, event, name in devices:
            folder = os.path.join(root, "sys", "fake", f"wiimote{remote}", "input", f"input{device}")
            os.makedirs(os.path.join(folder, f"event{event}"), exist_ok=True)
            with open(os.path.join(folder, "name"), "w") as f:
                f.write(name + "\n")
    os.makedirs(os.path.join(root, "dev", "input"), exist_ok=True)
    node = os.path.join(root, "dev", "input", "event11")
    if not os.path.exists(node):
        os.mkfifo(node)
    return node


def case_wiimote(tool, work):
    events_path, log = os.path.join(work, "wii-events"), os.path.join(work, "wii.log")
    if not os.path.exists(events_path):
        os.mkfifo(events_path)
    if os.path.exists(log):
        os.remove(log)
    events = os.open(events_path, os.O_RDWR | os.O_NONBLOCK)
    root = os.path.join(work, "root")
    nunchuk = os.open(fake_wii_tree(root), os.O_RDWR | os.O_NONBLOCK)
    write_settings(work, {"System Root": root + "/"})
    os.environ.update(LD_LIBRARY_PATH=os.environ["WB_STANDIN_DIR"], WIIMOTE_STANDIN_LOG=log,
                      WIIMOTE_STANDIN_EVENTS=events_path, WIIMOTE_STANDIN_REMOTES="2")

    def feed(*lines):
        return lambda: os.write(events, "".join(line + "\n" for line in lines).encode())

    def near(want):
        return lambda have: abs(have - want) < 1e-4

    def stick(*records):
        data = b"".join(struct.pack("<qqHHi", 0, 0, t, c, v) for t, c, v in records + ((EV_SYN, 0, 0),))
        return lambda: os.write(nunchuk, data)

    steps = [
        ("L1=true", None, None),
        ("L3=true", None, None),
        ("connect!", None, {"connected": True, "number": 1, "found0": False}),
        ("sleep:10", feed("key 4 1", "accel 0 0 100", "ir 512 384 1023 1023 0 0 1023 1023"), None),
        ("sleep:200", None, {"A": True, "B": False, "pitch": 0.0, "roll": 0.0, "az": 1.0, "found": True,
                             "dot1": True, "x1": near(512 / 1023), "y1": near(384 / 767), "dot2": False, "dot3": True,
                             "x3": 0.0, "nfound": True, "nC": False, "nx": 0.0, "naz": 0.0}),
        ("sleep:10", feed("key 4 0", "key 10 1", "accel 100 0 0"), None),
        ("sleep:200", None, {"A": False, "two": True, "roll": 90.0, "pitch": 0.0, "ax": 1.0}),
        ("sleep:10", feed("accel 0 -100 0"), None),
        ("sleep:200", None, {"pitch": -90.0}),
        ("rumble=true", None, None),
        ("connect2!", stick((EV_KEY, BTN_C, 1), (EV_ABS, ABS_HAT0X, 60), (EV_ABS, ABS_HAT0Y, -120),
                            (EV_ABS, ABS_RX, 0), (EV_ABS, ABS_RY, 0), (EV_ABS, ABS_RZ, 200)),
         {"connected2": True, "number2": 2}),
        ("sleep:200", stick((EV_KEY, BTN_C, 0), (EV_KEY, BTN_Z, 1), (EV_ABS, ABS_HAT0X, 127), (EV_ABS, ABS_RX, 200),
                            (EV_ABS, ABS_RZ, 0)),
         {"n2found": True, "n2C": True, "n2Z": False, "n2x": 0.5, "n2y": -1.0, "n2pitch": 0.0, "n2roll": 0.0,
          "n2ax": 0.0, "n2az": 1.0}),
        ("sleep:200", stick((EV_ABS, ABS_RY, -200), (EV_ABS, ABS_RX, 0)),
         {"n2C": False, "n2Z": True, "n2x": 1.0, "n2roll": 90.0, "n2pitch": 0.0, "n2ax": 1.0, "n2az": 0.0}),
        ("sleep:200", None, {"n2pitch": -90.0, "n2ay": -1.0, "nfound": True, "nZ": False}),
        ("sleep:10", feed("gone"), None),
        ("sleep:200", None, {"connected": False, "connected2": True}),
    ]
    wii_in = [("connect", "Trigger"), ("L1", "Boolean"), ("L2", "Boolean"), ("L3", "Boolean"), ("L4", "Boolean"),
              ("rumble", "Boolean")]
    wii_out = [("connected", "Boolean"), ("A", "Boolean"), ("B", "Boolean")] + [None] * 8 + [("two", "Boolean"),
               ("pitch", "Float"), ("roll", "Float"), ("ax", "Float"), None, ("az", "Float"), ("number", "Int")]
    parts = [(WIIMOTE_ID, wii_in, wii_out),
             (WIIMOTE_IR_ID, [], [("found", "Boolean"), ("dot1", "Boolean"), ("x1", "Float"), ("y1", "Float"),
                                  ("dot2", "Boolean"), None, None, ("dot3", "Boolean"), ("x3", "Float")]),
             (NUNCHUK_ID, [], [("nfound", "Boolean"), ("nC", "Boolean"), ("nZ", "Boolean"), ("nx", "Float"), None, None,
                               None, None, None, ("naz", "Float")]),
             (WIIMOTE_ID, [("connect2", "Trigger")], [("connected2", "Boolean")] + [None] * 16 + [("number2", "Int")]),
             (WIIMOTE_IR_ID, [], [("found0", "Boolean")]),
             (NUNCHUK_ID, [], [(f"n2{name}", kind) for name, kind in (
                 ("found", "Boolean"), ("C", "Boolean"), ("Z", "Boolean"), ("x", "Float"), ("y", "Float"),
                 ("pitch", "Float"), ("roll", "Float"), ("ax", "Float"), ("ay", "Float"), ("az", "Float"))])]
    module = module_of(parts, [(0, 17, 1, 0), (0, 17, 2, 0), (3, 17, 5, 0)])
    names = [o[0] for _, _, outs in parts for o in outs if o]
    problems = drive(tool, work, "wiimote", module, names, steps)
    for name in ("LD_LIBRARY_PATH", "WIIMOTE_STANDIN_LOG", "WIIMOTE_STANDIN_EVENTS", "WIIMOTE_STANDIN_REMOTES"):
        os.environ.pop(name)
    os.close(events)
    os.close(nunchuk)
    os.environ.pop("XDG_CONFIG_HOME")
    if not problems:
        with open(log) as f:
            calls = f.read().split("\n")
        want = ["open 1 0x10007", "led 1 1 1", "led 1 2 1", "led 1 3 1", "led 1 4 1",
                "led 1 1 1", "led 1 2 0", "led 1 3 1", "led 1 4 0"]
        if calls[:9] != want or "rumble 1 1" not in calls or "open 2 0x10007" not in calls:
            problems.append(f"the library was called {calls!r}"[:400])
    # Without the library: a clear state.
    steps = [("connect!", None, {"connected": False, "number": 0})]
    module = module_of([(WIIMOTE_ID, wii_in, wii_out)])
    problems += drive(tool, work, "wiimote-missing", module, [o[0] for o in wii_out if o], steps)
    return problems


CASES = {"comport": case_comport, "dmx": case_dmx, "wiimote": case_wiimote, "kestrix": case_kestrix, "kestrixbt": case_kestrixbt, "hid": case_hid, "racing": case_racing, "emacsys": case_emacsys,
         "controllers": case_controllers}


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
