#!/usr/bin/python3
"""Writes the fixtures of BitmapStoreTest with PIL (python3-pil) and struct:
- exif_N.jpg (N = 1..8): a 6 x 4 picture of four coloured quarters saved with EXIF orientation
  N, and exif_expected.txt: for each N the size and the quarter colours after PIL's
  ImageOps.exif_transpose, the independent oracle of how each orientation turns the picture;
- bitmap_table.bin: a saved bitmap table of three records: a 2 x 1 PNG (red, transparent
  green), an empty record, a 1 x 1 blue PNG.
Run: /usr/bin/python3 tests/engine/make_bitmap_fixtures.py"""
import io
import os
import struct

from PIL import Image, ImageOps

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'fixtures')
quarters = [(220, 30, 30), (30, 200, 30), (30, 30, 220), (230, 230, 40)]  # TL, TR, BL, BR

lines = []
for n in range(1, 9):
    img = Image.new('RGB', (6, 4))
    for y in range(4):
        for x in range(6):
            img.putpixel((x, y), quarters[(y >= 2) * 2 + (x >= 3)])
    exif = Image.Exif()
    exif[0x0112] = n
    path = os.path.join(here, f'exif_{n}.jpg')
    img.save(path, 'JPEG', quality=100, subsampling=0, exif=exif.tobytes())
    turned = ImageOps.exif_transpose(Image.open(path))
    w, h = turned.size
    # The colour at the middle of each quarter of the turned picture.
    probes = [(w // 4, h // 4), (3 * w // 4, h // 4), (w // 4, 3 * h // 4), (3 * w // 4, 3 * h // 4)]
    colours = ' '.join('%02X%02X%02X' % turned.convert('RGB').getpixel(p) for p in probes)
    lines.append(f'{n} {w} {h} {colours}')
with open(os.path.join(here, 'exif_expected.txt'), 'w') as f:
    f.write('\n'.join(lines) + '\n')


def png(image):
    out = io.BytesIO()
    image.save(out, 'PNG')
    return out.getvalue()


first = Image.new('RGBA', (2, 1))
first.putpixel((0, 0), (255, 0, 0, 255))
first.putpixel((1, 0), (0, 255, 0, 0))
third = Image.new('RGBA', (1, 1), (0, 0, 255, 255))
records = [png(first), b'', png(third)]
table = struct.pack('<i', len(records)) + b''.join(struct.pack('<I', len(r)) + r for r in records)
with open(os.path.join(here, 'bitmap_table.bin'), 'wb') as f:
    f.write(table)
