"""Module files (".hom") as the toolbox writes and reads them: the header the toolbox searches and
draws from, read with struct, and the module record after it made into a module blob (u32 byte
count, u16 file version, then the record) that `wirebench module dump` and `run` read.

    header, blob = read_module_file(path)

header: version, name, connectors (the connector types of the inputs, then the outputs), help,
panel (the front-panel flag), size (width and height at zoom 1), tags.
"""
import struct


class Reader:
    """The archive's layout: little-endian numbers; a string is its length (one byte below 0xFF,
    else 0xFF and a u16 below 0xFFFF, else 0xFFFF and a u32) and its bytes in Windows-1252."""

    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, fmt):
        values = struct.unpack_from("<" + fmt, self.data, self.at)
        self.at += struct.calcsize("<" + fmt)
        return values if len(values) > 1 else values[0]

    def string(self):
        n = self.take("B")
        if n == 0xFF:
            n = self.take("H")
            if n == 0xFFFF:
                n = self.take("I")
        text = self.data[self.at:self.at + n].decode("cp1252")
        self.at += n
        return text

    def done(self):
        return self.at == len(self.data)


def read_module_file(path):
    """The header fields of a module file and the module blob of its record."""
    with open(path, "rb") as f:
        r = Reader(f.read())
    h = {"version": r.take("H"), "name": r.string()}
    reserved = r.take("I")
    r.at += reserved
    h["connectors"] = [r.take("i") for _ in range(r.take("I"))]
    r.take("B")
    h["help"] = r.string()
    r.string()
    r.take("H")
    h["panel"] = r.take("B")
    h["size"] = r.take("ff")
    h["tags"] = [r.string() for _ in range(r.take("I"))]
    record = r.data[r.at:]
    return h, struct.pack("<IH", len(record), h["version"]) + record
