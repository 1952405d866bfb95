#!/usr/bin/env python3
"""Compares the GDI+ colour-name table (platform/gdiplus/data/colour_names.tsv) with the CSS
colour keywords of python3-webcolors: the same RGB for every name, opaque, except DARKSEAGREEN
(0xFF8FBC8B in GDI+) and TRANSPARENT (0x00FFFFFF); no GREY spellings; 141 names."""
import sys

import webcolors

table = {}
for line in open(sys.argv[1], encoding='utf-8'):
    if line.startswith('#') or not line.strip():
        continue
    name, argb = line.rstrip('\n').split('\t')
    assert name not in table, f'{name} twice'
    table[name] = int(argb, 16)

exceptions = {'DARKSEAGREEN': 0xFF8FBC8B, 'TRANSPARENT': 0x00FFFFFF}
errors = []
for name, argb in table.items():
    if name in exceptions:
        expected = exceptions[name]
    else:
        r, g, b = webcolors.name_to_rgb(name.lower())
        expected = 0xFF000000 | r << 16 | g << 8 | b
    if argb != expected:
        errors.append(f'{name}: 0x{argb:08X}, expected 0x{expected:08X}')
css = {n.upper() for n in webcolors.CSS3_NAMES_TO_HEX if 'grey' not in n and n != 'rebeccapurple'}
missing = css - set(table) - {'TRANSPARENT'}
if missing:
    errors.append('missing: ' + ', '.join(sorted(missing)))
if any('GREY' in n for n in table):
    errors.append('GREY spellings present')
if len(table) != 141:
    errors.append(f'{len(table)} names, expected 141')
print('\n'.join(errors) or f'{len(table)} colour names agree')
sys.exit(1 if errors else 0)
