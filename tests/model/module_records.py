"""Module records written from their byte layout with Python's struct module, independently of
the archive code under test. Imported by the fixture writers of the module tests.

Archive conventions: little-endian numbers; a string is its length (one byte below 0xFF) and
then its bytes (Windows-1252).
"""
import struct


def string(text):
    data = text.encode("cp1252")
    assert len(data) < 0xFF
    return struct.pack("<B", len(data)) + data


def position(version, x, y):
    return struct.pack("<BB" if version <= 120 else "<HH", x, y)


def common(version, x, y, label):
    """The common component record after the type id: position and label."""
    return position(version, x, y) + string(label)


def module_io(version, type_id, conn_type=20, flags=0, long_label="", x=0, y=0, label=""):
    """A slot holding a module input (138, or an older id) or output (139, or an older id)."""
    data = common(version, x, y, label)
    if version >= 145:
        data += struct.pack("<iB", conn_type, flags) + string(long_label)
    elif type_id == 138:
        data += struct.pack("<B", conn_type)
        if version >= 6:
            data += struct.pack("<B", flags)
        if version >= 11:
            data += string(long_label)
    elif type_id == 139:
        data += struct.pack("<i", conn_type)
        if version >= 6:
            data += struct.pack("<B", flags)
    return struct.pack("<h", type_id) + data


def link(version, source, output, target, input_, out_order=0, in_order=0):
    data = struct.pack("<B", 0)  # no bend points
    data += struct.pack("<hBhB", source, output, target, input_)
    if version >= 62:
        data += struct.pack("<BB", out_order, in_order)
    if version >= 165:
        data += struct.pack("<BB", 0, 0)  # push and pull loop marks
    if version >= 174:
        data += struct.pack("<B", 0)  # trigger block
    return data


def contents(version, slots, links):
    """slots: the slot records (type id included; b"\\xff\\xff" for an empty slot)."""
    n = len(slots)
    if n <= 254:
        data = struct.pack("<B", n)
    elif version >= 107:
        data = struct.pack("<BH", 255, n)
    else:
        assert n == 255, "files below version 107 cannot hold more than 255 slots"
        data = struct.pack("<B", 255)
    data += b"".join(slots)
    data += struct.pack("<B" if version < 78 else "<H", len(links))
    return data + b"".join(links)


def module_body(version, label, slots, links, x=0, y=0, width=6, height=3, sync_id=0,
                error_mark=False, flags2=0, zoom=1.0, after_load=False):
    """The module body record after the type id."""
    data = struct.pack("<fff", zoom, 0.0, 0.0) + string(label) + position(version, x, y)
    data += contents(version, slots, links)
    data += struct.pack("<ii", width, height)
    flags = (1 if sync_id else 0) | (2 if error_mark else 0)
    data += struct.pack("<B", flags)
    if sync_id:
        data += struct.pack("<h", sync_id)
    data += struct.pack("<BBBB", 0, 0, 0, flags2)  # panel mode, two chain flags, flags 2
    if version > 100:
        data += struct.pack("<B", 1 if after_load else 0)
    return data


def module_slot(version, label, slots, links, **kw):
    return struct.pack("<H", 1) + module_body(version, label, slots, links, **kw)


def blob(version, label, slots, links, **kw):
    """A module blob: u32 byte count, u16 version, u16 type id 1, the body."""
    body = struct.pack("<H", 1) + module_body(version, label, slots, links, **kw)
    return struct.pack("<IH", len(body), version) + body
