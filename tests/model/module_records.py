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


def panel_layout(version, view=(0.0, 0.0), outline=(6.0, 3.0), anchor=0, edges=15, no_frame=False,
                 content=None, enabled=True):
    """A front panel's own record (what follows the common component record)."""
    data = struct.pack("<ff", *view)
    if version >= 155:
        data += struct.pack("<ffB", outline[0], outline[1], anchor)
    else:
        data += struct.pack("<ii", int(outline[0]), int(outline[1]))
    data += struct.pack("<B", edges | (0x10 if no_frame else 0))
    if edges != 15:
        data += struct.pack("<ffff", *content)
    return data + struct.pack("<B", 1 if enabled else 0)


def wireless_out_record(conn_type=7, flags=1, paths=()):
    """A wireless output's own record: its input's type and flags, then its partners' item paths."""
    data = struct.pack("<iBi", conn_type, flags, len(paths))
    for path in paths:
        data += struct.pack("<i", len(path)) + b"".join(struct.pack("<i", k) for k in path)
    return data


def front_chain(version, panel, order=0, output=b""):
    """The front-panel chain's record part: the panel, the input's order value, the output."""
    data = panel
    if version > 60:
        data += struct.pack("<h", order)
    if version > 100:
        data += output
    return data


def property_chain(version, panel, output=b""):
    return panel + (output if version > 100 else b"")


def module_body(version, label, slots, links, x=0, y=0, width=6, height=3, sync_id=0,
                error_mark=False, flags2=0, zoom=1.0, after_load=False, panel_mode=0,
                front=None, properties=None, open_shift=(0, 0)):
    """The module body record after the type id."""
    data = struct.pack("<fff", zoom, 0.0, 0.0) + string(label) + position(version, x, y)
    data += contents(version, slots, links)
    data += struct.pack("<ii", width, height)
    flags = (1 if sync_id else 0) | (2 if error_mark else 0)
    data += struct.pack("<B", flags)
    if sync_id:
        data += struct.pack("<h", sync_id)
    data += struct.pack("<B", panel_mode)
    data += struct.pack("<B", front is not None) + (front or b"")
    data += struct.pack("<B", properties is not None) + (properties or b"")
    data += struct.pack("<B", flags2)
    if panel_mode in (1, 3):  # a property panel is shown
        data += struct.pack("<BB", *open_shift)
    if version > 100:
        data += struct.pack("<B", 1 if after_load else 0)
    return data


def module_slot(version, label, slots, links, **kw):
    return struct.pack("<H", 1) + module_body(version, label, slots, links, **kw)


def blob(version, label, slots, links, **kw):
    """A module blob: u32 byte count, u16 version, u16 type id 1, the body."""
    body = struct.pack("<H", 1) + module_body(version, label, slots, links, **kw)
    return struct.pack("<IH", len(body), version) + body
