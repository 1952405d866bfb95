#!/usr/bin/env python3
"""Prints the byte arrays of CodeSaveLoadTest.cpp: saved compiled-code records written with
python's struct from the record layout, independently of our archive code, for the current file
version and for the older forms that loading still accepts.

The record: [target byte, from version 154]; inputs and outputs, each a count byte and
{type byte, string}; a u16 variable count and the variables, each its type byte and body; the
stage blocks (slots 0..3; before version 37 slots 1..3), each a u32 size and its bytes; the
patches (before 141 a count byte of {code byte, i16 offset}, and from 92 a second such list;
from 141 a u32 count of {name, width byte (from 143; before it a wave-table code byte), stage
byte, i32 offset, i32 addend}). Strings are a length byte and their characters. A variable's
references are a u16 count of {position (i16 before 39, else i32), stage byte, addend (a byte
counting floats before 140, else i32)}.

With --corpus DIR it writes the records as seeds of the saved-code fuzzer instead."""
import os
import struct
import sys

FLOAT, FLOAT_ARRAY, INT, DOUBLE, DOUBLE_ARRAY, INT_ARRAY, MEM_REF, MEM_ARRAY_REF = range(1, 9)
ZERO, CONSTANT, RANDOM, FROM_INPUT = range(4)
LANE_FORMAT = {FLOAT: '<f', INT: '<i', DOUBLE: '<d', FLOAT_ARRAY: '<f', INT_ARRAY: '<i', DOUBLE_ARRAY: '<d'}


class Record:
    def __init__(self, version):
        self.version = version
        self.data = bytearray()

    def pack(self, fmt, *values):
        self.data += struct.pack(fmt, *values)
        return self

    def string(self, s):
        return self.pack('<B', len(s)).raw(s.encode('ascii'))

    def raw(self, b):
        self.data += bytes(b)
        return self

    def header(self, inputs=(), outputs=(), target=2):
        if self.version >= 154:
            self.pack('<B', target)
        for io in (inputs, outputs):
            self.pack('<B', len(io))
            for type_, name in io:
                self.pack('<B', type_).string(name)
        return self

    def variables(self, *variables):
        self.pack('<H', len(variables))
        for v in variables:
            v(self)
        return self

    def refs(self, refs):
        self.pack('<H', len(refs))
        for position, stage, addend in refs:
            self.pack('<h' if self.version < 39 else '<i', position).pack('<B', stage)
            self.pack('<B', addend // 4) if self.version < 140 else self.pack('<i', addend)
        return self

    def lanes(self, type_, lanes):
        for lane in lanes[:1] if self.version < 142 else lanes:
            self.pack(LANE_FORMAT[type_], lane)
        return self

    def stages(self, *stages):
        for stage in stages:
            self.pack('<I', len(stage)).raw(stage)
        return self

    def old_patches(self, first, second=()):
        for patches in (first, second) if self.version >= 92 else (first,):
            self.pack('<B', len(patches))
            for code, offset in patches:
                self.pack('<Bh', code, offset)
        return self

    def patches(self, *patches):
        self.pack('<I', len(patches))
        for name, width, stage, offset, addend in patches:
            if self.version < 143:
                self.pack('<B', name)  # a wave-table code
            else:
                self.string(name).pack('<B', width)
            self.pack('<Bii', stage, offset, addend)
        return self


def scalar(type_, name, lanes, offset, refs=()):
    return lambda r: r.pack('<B', type_).string(name).lanes(type_, lanes).pack('<i', offset).refs(refs)


def array(type_, name, count, offset, refs=(), mode=ZERO, lanes=(), low_high=None, input_index=None):
    def write(r):
        r.pack('<B', type_).string(name).pack('<ii', count, offset).refs(refs)
        if type_ == FLOAT_ARRAY and r.version < 38:
            return
        r.pack('<B', mode)
        if mode == CONSTANT:
            r.lanes(type_, lanes)
        elif mode == RANDOM:
            r.pack('<' + LANE_FORMAT[type_][1] * 2, *low_high)
        elif mode == FROM_INPUT and (type_ != FLOAT_ARRAY or r.version >= 138):
            r.pack('<i', input_index)
    return write


def memory(type_, name, offset, refs=(), input_index=-1):
    return lambda r: r.pack('<B', type_).string(name).pack('<i', offset).refs(refs).pack('<i', input_index)


NOP, RET = b'\x90', b'\xC3'
RECORDS = {
    'kCurrent': Record(175).header([(39, 'in0'), (24, 'arr')], [(39, 'out0')]).variables(
        scalar(FLOAT, 'in0', [1.0, 2.0, 3.0, 4.0], 0x3240, [(3, 1, 0), (9, 2, 16)]),
        array(INT_ARRAY, 'arr', 3, 0x3250, mode=FROM_INPUT, input_index=1),
        scalar(DOUBLE, 'd', [0.5, -1.5, 2.25, 1e300], 0x3280, [(0, 0, 8)]),
        array(FLOAT_ARRAY, 't', 2, 0x32A0, mode=RANDOM, low_high=(-1.0, 1.0)),
        memory(MEM_REF, 'm', 0x32C0, [(1, 3, 0)]),
        memory(MEM_ARRAY_REF, 'ma', 0x32F0, input_index=5),
        scalar(INT, 'k', [-1, 0, 7, -2**31], 0x3330),
        array(DOUBLE_ARRAY, 'dd', 4, 0x3340, mode=CONSTANT, lanes=[1.0, 2.0, 3.0, 4.0]),
    ).stages(RET, b'\x0F\x28\x85\x00\x00\x00\x00' + NOP, b'', NOP + RET).patches(
        ('p_buf', 1, 1, 0, 8), ('p_n', 0, 3, 0, -4)),
    'kVersion153': Record(153).header([(6, 'x')]).variables(scalar(FLOAT, 'x', [0.25] * 4, 0))
    .stages(b'', NOP, b'', b'').patches(),
    'kVersion36': Record(36).header([(26, 'p')]).variables(
        scalar(FLOAT, 'f', [0.5], 100, [(5, 1, 12)]),
        array(FLOAT_ARRAY, 'a', 4, 200, [(1, 2, 4)]),
    ).stages(b'\x01\x02\x03', b'\x04', b'').old_patches([(51, 0)]),
    'kVersion100': Record(100).header().variables().stages(bytes(24), bytes(12), bytes(12), b'')
    .old_patches([(52, 7)], [(1, 20)]),
    'kVersion120': Record(120).header().variables(scalar(FLOAT, 'v', [0.5], 64, [(40, 1, 12)]))
    .stages(b'', b'', b'', b'').old_patches([], []),
    'kFloatArray137': Record(137).header().variables(array(FLOAT_ARRAY, 'a', 8, 0, mode=FROM_INPUT))
    .stages(b'', b'', b'', b'').old_patches([], []),
    'kFloatArray138': Record(138).header().variables(array(FLOAT_ARRAY, 'a', 8, 0, mode=FROM_INPUT, input_index=2))
    .stages(b'', b'', b'', b'').old_patches([], []),
    'kVersion141': Record(141).header().variables(scalar(FLOAT, 'h', [0.5], 0))
    .stages(b'', bytes(8), b'', b'').patches((3, 0, 1, 4, 0)),
    'kVersion142': Record(142).header().variables(scalar(FLOAT, 'h', [0.5, 1.0, 2.0, 3.0], 0))
    .stages(b'', bytes(8), b'', b'').patches((2, 0, 1, 0, 0)),
    'kVersion143': Record(143).header().variables().stages(b'', bytes(8), b'', b'')
    .patches(('dsine', 5, 1, 0, 16)),
    # A variable of type code 9, which no loader knows (the record ends after its name).
    'kUnknownVar': Record(175).header().pack('<H', 1).pack('<B', 9).string('z'),
    # Slot 1 claims 0x7FFFFFF0 bytes and holds 3.
    'kHugeStage': Record(175).header().variables().pack('<I', 0).pack('<I', 0x7FFFFFF0).raw(b'\x01\x02\x03'),
}

def print_arrays():
    for name, record in RECORDS.items():
        data = record.data
        print('const std::vector<BYTE> %s = {' % name)
        for at in range(0, len(data), 15):
            line = ', '.join('0x%02X' % b for b in data[at:at + 15])
            print('    ' + line + (',' if at + 15 < len(data) else '};'))


def write_corpus(folder):
    """The records as seeds of the saved-code fuzzer: each file is the u16 file version the
    record is read at, then the record."""
    os.makedirs(folder, exist_ok=True)
    for name, record in RECORDS.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(struct.pack('<H', record.version) + record.data)


if __name__ == '__main__':
    if len(sys.argv) == 3 and sys.argv[1] == '--corpus':
        write_corpus(sys.argv[2])
    else:
        print_arrays()
