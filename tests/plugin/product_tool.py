#!/usr/bin/env python3
"""An independent reader and writer of product files, written from the file formats alone
(struct and zipfile), for the tests of the appended archive, the compressed container and the
plug-in header.

  product_tool.py fixtures DIR   writes the fixtures of tests/plugin/fixtures
  product_tool.py corpus DIR MODULE_BLOB
                                 writes seeds for the fuzzing harnesses: plug-in streams around
                                 the blob's module, plain and zipped, and a product holding one
  product_tool.py read FILE      prints the archive appended to FILE, the plug-in header and the
                                 start of the schematic stream as JSON (exit status 1 when FILE
                                 has no archive)
  product_tool.py check FILE EXPRESSION
                                 prints repr(EXPRESSION) with p bound to what `read` finds, s to
                                 the plain schematic stream (bytes) and hashlib
  product_tool.py program FILE   prints the program stream of the executable export in FILE
                                 as JSON
"""
import hashlib
import io
import json
import os
import struct
import sys
import zipfile
import zlib

ROTATIONS = (3, 5, 2, 7)  # the scrambling table of the archive format
MAGIC = b'VQZR'


def rotl(b, n):
    return ((b << n) | (b >> (8 - n))) & 0xFF


def rotr(b, n):
    return ((b >> n) | (b << (8 - n))) & 0xFF


def scramble(data):
    return bytes(rotl(b, ROTATIONS[i % 4]) for i, b in enumerate(data))


def unscramble(data):
    return bytes(rotr(b, ROTATIONS[i % 4]) for i, b in enumerate(data))


# --- archive strings of the serialisation: u8 length, or 0xFF + u16, or 0xFF 0xFFFF + u32 ---

def pack_string(text):
    raw = text.encode('cp1252')
    n = len(raw)
    if n < 0xFF:
        return struct.pack('<B', n) + raw
    if n < 0xFFFE:
        return b'\xff' + struct.pack('<H', n) + raw
    return b'\xff\xff\xff' + struct.pack('<I', n) + raw


def unpack_string(buf, pos):
    n = buf[pos]
    pos += 1
    if n == 0xFF:
        n = struct.unpack_from('<H', buf, pos)[0]
        pos += 2
        if n == 0xFFFF:
            n = struct.unpack_from('<I', buf, pos)[0]
            pos += 4
    return buf[pos:pos + n].decode('cp1252'), pos + n


# --- the plug-in header ---

HEADER_FIELDS = ['version', 'vst3', 'x64', 'reserved', 'component_count', 'panel_colour', 'zoom',
                 'code_buffer_size', 'script_timeout', 'wave_table_files', 'host_may_resize',
                 'editor_width', 'editor_height', 'spare_text', 'category', 'plugin_name', 'vendor',
                 'email', 'url', 'version_number', 'class_id', 'program_count', 'parameter_count']


def pack_header(h):
    r, g, b = h['rgb']
    out = b'WbPg' + struct.pack('<HBBBi', h['version'], h['vst3'], h['x64'], h['reserved'], h['component_count'])
    out += bytes([r, g, b, h.get('colour_pad', 0)])
    out += struct.pack('<fiiBBff', h['zoom'], h['code_buffer_size'], h['script_timeout'], h['wave_table_files'],
                       h['host_may_resize'], h['editor_width'], h['editor_height'])
    out += pack_string(h['spare_text']) + struct.pack('<B', h['category'])
    for key in ('plugin_name', 'vendor', 'email', 'url'):
        out += pack_string(h[key])
    out += struct.pack('<I', h['version_number']) + bytes(h['class_id'])
    out += struct.pack('<HH', h['program_count'], h['parameter_count'])
    return out


def unpack_header(buf):
    if buf[:4] != b'WbPg':
        raise ValueError('no plug-in header')
    h = {}
    pos = 4
    h['version'], h['vst3'], h['x64'], h['reserved'], h['component_count'] = struct.unpack_from('<HBBBi', buf, pos)
    pos += 9
    r, g, b = buf[pos], buf[pos + 1], buf[pos + 2]
    h['panel_colour'] = 0xFF000000 | r << 16 | g << 8 | b
    pos += 4
    (h['zoom'], h['code_buffer_size'], h['script_timeout'], h['wave_table_files'], h['host_may_resize'],
     h['editor_width'], h['editor_height']) = struct.unpack_from('<fiiBBff', buf, pos)
    pos += 22
    h['spare_text'], pos = unpack_string(buf, pos)
    h['category'] = buf[pos]
    pos += 1
    for key in ('plugin_name', 'vendor', 'email', 'url'):
        h[key], pos = unpack_string(buf, pos)
    h['version_number'] = struct.unpack_from('<I', buf, pos)[0]
    pos += 4
    h['class_id'] = buf[pos:pos + 16].hex()
    pos += 16
    h['program_count'], h['parameter_count'] = struct.unpack_from('<HH', buf, pos)
    return h, pos + 4


# --- the font and bitmap tables and the index paths of an exported schematic stream ---

def unpack_tables(buf, pos):
    """The font table (i32 count; per file i32 length and the file's bytes) and the bitmap table
    (i32 count; per record u32 length and a PNG file, 0 for an empty record) at pos."""
    out = {'fonts': [], 'bitmaps': [], 'tables_offset': pos}
    font_count, = struct.unpack_from('<i', buf, pos)
    pos += 4
    for _ in range(max(font_count, 0)):
        n, = struct.unpack_from('<i', buf, pos)
        data = buf[pos + 4:pos + 4 + n]
        out['fonts'].append({'length': n, 'sha256': hashlib.sha256(data).hexdigest()})
        pos += 4 + n
    bitmap_count, = struct.unpack_from('<i', buf, pos)
    pos += 4
    for _ in range(max(bitmap_count, 0)):
        n, = struct.unpack_from('<I', buf, pos)
        out['bitmaps'].append(describe_png(buf[pos + 4:pos + 4 + n]))
        pos += 4 + n
    out['font_count'], out['bitmap_count'] = font_count, bitmap_count
    return out, pos


def describe_png(data):
    """A record of the bitmap table: its length and, when PIL is at hand, the picture's size and
    its pixels as RGBA hex words (small pictures only)."""
    out = {'length': len(data), 'png': data[:8] == b'\x89PNG\r\n\x1a\n'}
    try:
        from PIL import Image
    except ImportError:
        return out
    if data:
        image = Image.open(io.BytesIO(data)).convert('RGBA')
        out['size'] = list(image.size)
        if image.size[0] * image.size[1] <= 64:
            out['pixels'] = ['%02x%02x%02x%02x' % p for p in image.getdata()]
    return out


def unpack_paths_at_end(buf):
    """The two index paths that end a plug-in stream, found from its end: the last path is i32 n
    and n i32 indexes; the one before it the same. Paths longer than 64 levels are not looked
    for."""
    def path_ending_at(end):
        for n in range(0, 65):
            start = end - 4 * (n + 1)
            if start >= 0 and struct.unpack_from('<i', buf, start)[0] == n:
                return list(struct.unpack_from('<%di' % n, buf, start + 4)), start
        return None, end
    delay, end = path_ending_at(len(buf))
    preset, _ = path_ending_at(end)
    return {'preset_manager': preset, 'delay_compensation': delay}


def read_program_stream(buf):
    """The program stream of the executable export: title, panel size, option bits, zoom,
    reference zoom, module count, no-wave-table-files byte, code buffer size, script time-out,
    the tables, the module (from its type id on), the preset-manager path and the panel colour as
    three bytes at the end."""
    out = {}
    out['title'], pos = unpack_string(buf, 0)
    (out['panel_width'], out['panel_height'], out['options'], out['zoom'], out['reference_zoom'],
     out['module_count'], out['no_wave_table_files'], out['code_buffer_size'],
     out['script_timeout']) = struct.unpack_from('<ffiffiBii', buf, pos)
    pos += 33
    tables, pos = unpack_tables(buf, pos)
    out.update(tables)
    out['root_type_id'], = struct.unpack_from('<H', buf, pos)
    out['rgb'] = list(buf[-3:])
    return out


# --- the appended archive ---

def append_archive(base, entries, patch=None):
    """base: the file's own bytes; entries: dicts with name (bytes), type, flag, data and
    optional overrides offset/size/name_length. Answers the whole file."""
    out = bytearray(base)
    records = []
    for e in entries:
        offset = len(out)
        data = e['data'] if e['flag'] == 2 else scramble(e['data'])
        out += data
        records.append((e, offset, len(e['data'])))
    for e, offset, size in records:
        out += struct.pack('<III', e['flag'], e.get('offset', offset), e.get('size', size))
        out += e['name']
        out += struct.pack('<II', e.get('name_length', len(e['name'])), e['type'])
    out += struct.pack('<I', len(entries) if patch is None else patch) + MAGIC
    return bytes(out)


def read_archive(buf):
    if len(buf) < 8 or buf[-4:] != MAGIC:
        return None
    count = struct.unpack_from('<i', buf, len(buf) - 8)[0]
    entries = []
    d = 8
    for _ in range(count):
        end = len(buf) - d
        type_, = struct.unpack_from('<I', buf, end - 4)
        name_length, = struct.unpack_from('<I', buf, end - 8)
        name = buf[end - 8 - name_length:end - 8].split(b'\0')[0]
        size, = struct.unpack_from('<I', buf, end - 8 - name_length - 4)
        offset, = struct.unpack_from('<I', buf, end - 8 - name_length - 8)
        d += name_length + 20
        flag, = struct.unpack_from('<I', buf, len(buf) - d)
        raw = buf[offset:offset + size]
        data = raw if flag == 2 else unscramble(raw)
        entries.append({'name': name.decode('cp1252'), 'type': type_, 'flag': flag, 'offset': offset,
                        'size': size, 'data': data})
    entries.reverse()  # file order
    return entries, len(buf) - d


def describe(path):
    out = inspect(path)
    print(json.dumps(out, sort_keys=True))
    return 1 if 'error' in out else 0


def schematic_stream(path):
    """The plain schematic stream of the first schematic entry of FILE (unzipped from the
    container), or None."""
    found = read_archive(open(path, 'rb').read())
    data = next((e['data'] for e in found[0] if e['type'] == 0), None) if found else None
    if data is not None and data[:2] == b'PK':
        with zipfile.ZipFile(io.BytesIO(data)) as z:
            data = z.read(z.namelist()[0])
    return data


def inspect(path):
    buf = open(path, 'rb').read()
    found = read_archive(buf)
    if found is None:
        return {'error': 'no archive'}
    entries, directory_start = found
    out = {'image_length': min(e['offset'] for e in entries) if entries else directory_start,
           'entries': [{k: v for k, v in e.items() if k != 'data'} for e in entries]}
    schematic = next((e['data'] for e in entries if e['type'] == 0), None)
    if schematic is not None:
        out['zipped'] = schematic[:2] == b'PK'
        if out['zipped']:
            with zipfile.ZipFile(io.BytesIO(schematic)) as z:
                out['zip_names'] = z.namelist()
                schematic = z.read(z.namelist()[0])
        if schematic[:4] != b'WbPg':
            out['schematic_text'] = schematic.decode('latin-1')
            schematic = None
    if schematic is not None:
        header, pos = unpack_header(schematic)
        out['header'] = header
        tables, pos = unpack_tables(schematic, pos)
        out.update(tables)
        out['root_type_id'], = struct.unpack_from('<H', schematic, pos)
        out['module_offset'] = pos
        out['stream_length'] = len(schematic)
        out['stream_sha256'] = hashlib.sha256(schematic).hexdigest()
        out['paths'] = unpack_paths_at_end(schematic)
    for e in entries:
        if e['type'] != 0:
            e_out = next(x for x in out['entries'] if x['offset'] == e['offset'] and x['name'] == e['name'])
            e_out['text'] = e['data'].decode('latin-1')
    return out


# --- fixtures ---

SAMPLE_HEADER = {
    'version': 175, 'vst3': 1, 'x64': 1, 'reserved': 0, 'component_count': 3, 'rgb': (0x11, 0x22, 0x33),
    'colour_pad': 0x99, 'zoom': 2.5, 'code_buffer_size': 123456, 'script_timeout': 4000,
    'wave_table_files': 0, 'host_may_resize': 1, 'editor_width': 640.0, 'editor_height': 480.0,
    'spare_text': '', 'category': 25, 'plugin_name': 'Test Synth', 'vendor': 'Halver', 'email': 'a@b.c',
    'url': 'http://x', 'version_number': 7, 'class_id': list(range(16)), 'program_count': 4,
    'parameter_count': 9,
}

BASE = b'\x7fELF not really a library, only bytes before the archive\n'


def good_entries():
    return [
        {'name': b'RubyInc\\json\\add.rb', 'type': 3, 'flag': 0, 'data': b'puts 1\n'},
        {'name': b'mod.wbsc', 'type': 0, 'flag': 1, 'data': b'first schematic'},
        {'name': b'cert.pem', 'type': 4, 'flag': 0, 'data': b'CERT'},
        {'name': b'mod.wbsc', 'type': 0, 'flag': 1, 'data': b'second schematic'},
        {'name': b'other', 'type': 7, 'flag': 1, 'data': b'dropped'},
        {'name': b'cut\0here.wb64', 'type': 1, 'flag': 1, 'data': b'MODULE'},
    ]


def damaged(kind):
    entries = [{'name': b'good.rb', 'type': 3, 'flag': 0, 'data': b'good'},
               {'name': b'mod.wbsc', 'type': 0, 'flag': 1, 'data': b'schematic'}]
    patch = None
    if kind == 'offset':
        entries[1]['offset'] = 100000
    elif kind == 'size':
        entries[1]['size'] = 0xFFFFFFF0
    elif kind == 'name_length':
        entries[1]['name_length'] = 0x7FFFFFF0
    elif kind == 'count':
        patch = 1000
    elif kind == 'negative_count':
        patch = 0xFFFFFFFF
    elif kind == 'empty_name':  # a file entry without a name (no bytes to read for it)
        entries.append({'name': b'', 'type': 3, 'flag': 0, 'data': b'nameless'})
    elif kind in ('dotdot', 'absolute', 'drive', 'inner_dotdot'):
        name = {'dotdot': b'..\\evil.rb', 'absolute': b'/tmp/evil.rb', 'drive': b'C:\\evil.rb',
                'inner_dotdot': b'RubyInc\\..\\..\\evil.rb'}[kind]
        entries.append({'name': name, 'type': 3, 'flag': 0, 'data': b'evil'})
    return append_archive(BASE, entries, patch)


def fixtures(folder):
    os.makedirs(folder, exist_ok=True)

    def put(name, data):
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)

    put('header.bin', pack_header(SAMPLE_HEADER))
    put('product.bin', append_archive(BASE, good_entries()))
    for kind in ('offset', 'size', 'name_length', 'count', 'negative_count', 'dotdot', 'absolute', 'drive',
                 'inner_dotdot', 'empty_name'):
        put(f'damaged_{kind}.bin', damaged(kind))
    put('trailer_zero.bin', BASE + struct.pack('<I', 0) + MAGIC)
    put('no_archive.bin', BASE)

    buf = io.BytesIO()
    with zipfile.ZipFile(buf, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('first.bin', b'FIRST ENTRY ' * 10)
        z.writestr('schematic.vqzm', b'SECOND')
    put('multi_entry.zip', buf.getvalue())
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, 'w') as z:
        pass
    put('empty.zip', buf.getvalue())

    # One small entry whose headers claim 999999999 bytes (the local header's and the central
    # directory's uncompressed size fields).
    data = bytearray(zipped(b'SMALL ENTRY ' * 4))
    central = data.rfind(b'PK\x01\x02')
    struct.pack_into('<I', data, 22, 999999999)
    struct.pack_into('<I', data, central + 24, 999999999)
    put('claims_a_gigabyte.zip', bytes(data))


def plugin_stream(module_blob, tables=struct.pack('<ii', 0, 0)):
    """A whole plug-in stream: header, the font and bitmap tables (empty ones unless given), the
    module record (u16 type id 1, then the blob's body, which must be at the reader's file
    version) and two empty item paths."""
    body = module_blob[8:]
    return pack_header(SAMPLE_HEADER) + tables + struct.pack('<H', 1) + body + struct.pack('<ii', 0, 0)


def tiny_png(rgba_rows):
    """A PNG file of 8-bit RGBA rows (lists of (r, g, b, a)), written with zlib alone."""
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    height, width = len(rgba_rows), len(rgba_rows[0])
    raw = b''.join(b'\0' + bytes(c for p in row for c in p) for row in rgba_rows)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))


def sample_tables():
    """A font table of one file (not a real font: refused by the collection, still read) and a
    bitmap table of a 2 x 1 picture, an empty record and a 1 x 1 picture."""
    font = b'\0\1\0\0 not really a font'
    pictures = [tiny_png([[(255, 0, 0, 255), (0, 0, 0, 0)]]), b'', tiny_png([[(0, 0, 255, 255)]])]
    out = struct.pack('<ii', 1, len(font)) + font + struct.pack('<i', len(pictures))
    for picture in pictures:
        out += struct.pack('<I', len(picture)) + picture
    return out


def zipped(data, name='schematic.vqzm'):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr(name, data)
    return buf.getvalue()


def corpus(folder, module_path):
    os.makedirs(folder, exist_ok=True)
    with open(module_path, 'rb') as f:
        blob = f.read()
    stream = plugin_stream(blob)
    with_tables = plugin_stream(blob, sample_tables())
    seeds = {
        'stream.bin': stream,
        'stream_tables.bin': with_tables,
        'stream.zip': zipped(stream),
        'product_zipped.bin': append_archive(BASE, [{'name': b'mod.wbsc', 'type': 0, 'flag': 1,
                                                      'data': zipped(stream)}]),
        'product_plain.bin': append_archive(BASE, [{'name': b'mod.wbsc', 'type': 0, 'flag': 1, 'data': stream},
                                                    {'name': b'RubyInc\\a.rb', 'type': 3, 'flag': 0,
                                                     'data': b'puts 1\n'}]),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


def main(argv):
    if len(argv) == 3 and argv[1] == 'fixtures':
        fixtures(argv[2])
        return 0
    if len(argv) == 4 and argv[1] == 'corpus':
        corpus(argv[2], argv[3])
        return 0
    if len(argv) == 3 and argv[1] == 'read':
        return describe(argv[2])
    if len(argv) == 4 and argv[1] == 'check':
        print(repr(eval(argv[3], {'p': inspect(argv[2]), 's': schematic_stream(argv[2]), 'hashlib': hashlib})))
        return 0
    if len(argv) == 3 and argv[1] == 'program':
        print(json.dumps(read_program_stream(open(argv[2], 'rb').read()), sort_keys=True))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
