#!/usr/bin/python3
"""Writes a tree of module files with goal records for the extractGoalData test, from the record
layout alone (struct and zipfile): u16 version (above 5000: minus 5000), i32 count, then per goal
an archive string (u8 length, cp1252 bytes) and an i32 kind, with one more i32 when the kind is 1.

    make_goal_files.py FOLDER
"""
import os
import struct
import sys
import zipfile


def text(s):
    raw = s.encode('cp1252')
    return struct.pack('<B', len(raw)) + raw


def record(version, goals):
    out = struct.pack('<Hi', version, len(goals))
    for goal in goals:
        out += text(goal[0]) + struct.pack('<i', goal[1])
        if goal[1] == 1:
            out += struct.pack('<i', goal[2])
    return out + b'rest of the module file'


def main(folder):
    def put(name, data):
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(data)

    put('a/one.wbmd', record(175, [('Open the panel', 0), ('Turn', 1, 3), ('Größe', 1, -12), ('Find', 2)]))
    put('a/notes.txt', record(175, [('Not a module', 1, 1)]))
    put('a/old.wbmd', record(135, [('Too old', 1, 1)]))
    put('a/empty.wbmd', b'')
    put('a/cut.wbmd', record(175, [('Cut', 1, 5)])[:9])
    zipped = os.path.join(folder, 'b/deep/two.wbmd')
    os.makedirs(os.path.dirname(zipped), exist_ok=True)
    with zipfile.ZipFile(zipped, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('schematic.vqzm', record(5175, [('Zipped', 1, 42)]))
    os.makedirs(os.path.join(folder, 'c'), exist_ok=True)


if __name__ == '__main__':
    main(sys.argv[1])
