#!/usr/bin/env python3
"""The built-in modules that the build makes from their JSON form (resources/modules/).

expand SRC OUT      writes the JSON tree of SRC for `module build` with its references resolved:
                    an object {"include": "PATH", KEY: VALUE, ...} becomes the JSON tree of PATH
                    (expanded in turn) with the other keys put over its own (a control module kept
                    once and placed in several built-in modules, where the panel sits in the
                    module that holds it), and an object {"file": "PATH"}
                    becomes the text of PATH as a string (a Ruby component's script). PATHs are
                    relative to the folder of resources/modules/. An include's key "panel" (the
                    record of the one front panel component in the included tree) and "state"
                    (the saved state of its one Ruby component, below) reach into sub-modules;
                    its "params" give the values of the included tree's {"param": NAME}, and its
                    "modules" ({LABEL: {KEY: VALUE, ...}}) put keys over the one sub-module of that
                    label in the included tree (a control whose view scrolls otherwise there).
                    Then the records that the JSON form leaves to "data" are written out:
                    - a module input or output (138, 139) without "data" stores its pin's type
                      and the type flags 1 when it has "fixed": true, else 0;
                    - "typeRecord": {"inputs": [T...], "outputs": [T...], "pinnedInputs": [I...],
                      "pinnedOutputs": [I...]} is the type record of a type-adaptive kind, put
                      before the rest of its "data";
                    - a Ruby component (1110) with "record": {"size": [W, H], "layout": X} and a
                      "state" (a JSON value read as the three-element array of the saved inputs,
                      outputs and the script's own state: null, true, false, integers, floats,
                      texts, lists and {"color": "A:R:G:B"}) stores its script, size, layout
                      values X and 0.5, flag 0, pins, the state as a Marshal 4.8 dump and no
                      line entries.
table OUT [ID=BLOB ...]
                    writes the C++ table of "MODULE" resources (platform/ResourceData.h) holding
                    each module blob under its id; without blobs, the empty table of the module
                    builder.
"""
import decimal
import json
import os
import sys

from genlib import write_if_changed

FRONT_PANEL = 1191  # the type id of a module's front panel component
RUBY = 1110  # the type id of a Ruby component
MODULE_IO = (138, 139)  # the type ids of a module input and a module output


def marshal_int(n):
    """A Marshal integer (also the lengths): small values in one byte, others in 1 to 4 bytes."""
    if n == 0:
        return b'\0'
    if 0 < n < 123:
        return bytes([n + 5])
    if -124 < n < 0:
        return bytes([(n - 5) & 0xFF])
    for size in range(1, 5):
        if -(1 << (8 * size)) <= n < (1 << (8 * size)):
            body = (n & ((1 << (8 * size)) - 1)).to_bytes(size, 'little')
            return bytes([size if n > 0 else (256 - size)]) + body
    sys.exit(f'{n}: too large for a saved state')


def marshal_float(x):
    """The text Ruby's Marshal writes for a float: the shortest digits, in the exponent form
    when the point falls more than three places before them or after them."""
    if x != x:
        return 'nan'
    if x in (float('inf'), float('-inf')):
        return 'inf' if x > 0 else '-inf'
    if x == 0:
        return '-0' if str(x).startswith('-') else '0'
    sign, all_digits, exponent = decimal.Decimal(repr(x)).as_tuple()
    digits = ''.join(map(str, all_digits)).lstrip('0')
    point = len(digits) + exponent  # where the decimal point falls, counted from the first digit
    digits = digits.rstrip('0')
    text = '-' if sign else ''
    if point < -3 or point > len(digits):
        text += digits[0] + ('.' + digits[1:] if len(digits) > 1 else '') + f'e{point - 1}'
    elif point > 0:
        text += digits[:point] + ('.' + digits[point:] if len(digits) > point else '')
    else:
        text += '0.' + '0' * -point + digits
    return text


def marshal(value):
    """A Marshal 4.8 dump of a JSON value as the Ruby component's script keeps it: texts are
    byte strings (the form the interpreter gives the inputs' texts), {"color": "A:R:G:B"} a
    Color object dumped through its _dump."""
    symbols = []

    def symbol(name):
        if name in symbols:
            return b';' + marshal_int(symbols.index(name))
        symbols.append(name)
        return b':' + marshal_int(len(name)) + name.encode()

    def write(v):
        if v is None:
            return b'0'
        if v is True:
            return b'T'
        if v is False:
            return b'F'
        if isinstance(v, int):
            if -(1 << 30) <= v < (1 << 30):
                return b'i' + marshal_int(v)
            sys.exit(f'{v}: too large for a saved state')
        if isinstance(v, float):
            text = marshal_float(v).encode()
            return b'f' + marshal_int(len(text)) + text
        if isinstance(v, str):
            data = v.encode('cp1252')
            return b'"' + marshal_int(len(data)) + data
        if isinstance(v, list):
            return b'[' + marshal_int(len(v)) + b''.join(write(item) for item in v)
        if isinstance(v, dict) and set(v) == {'color'}:
            text = v['color'].encode()
            return b'u' + symbol('Color') + marshal_int(len(text)) + text
        sys.exit(f'{v!r}: not a value of a saved state')

    return b'\x04\x08' + write(value)


def finish(node):
    """Writes out the records of the shorthand keys (module docstring) through a module tree."""
    if not isinstance(node, dict):
        return node
    for child in node.get('components', []):
        finish(child)
    kind = node.get('type')
    if kind in MODULE_IO and 'data' not in node:
        pins = node.get('outputs' if kind == 138 else 'inputs', [])
        if len(pins) != 1:
            sys.exit(f'{node.get("label", "")}: a module input or output lists one pin')
        node['data'] = [{'i32': pins[0]['type']}, {'u8': 1 if node.pop('fixed', False) else 0}, {'str': ''}]
    node.pop('fixed', None)
    if 'typeRecord' in node:
        types = node.pop('typeRecord')
        record = []
        for key in ('inputs', 'outputs', 'pinnedInputs', 'pinnedOutputs'):
            items = types.get(key, [])
            record += [{'i32': len(items)}] + [{'i32': item} for item in items]
        node['data'] = record + node.get('data', [])
    if kind == RUBY and 'record' in node:
        record = node.pop('record')
        if 'state' not in node:
            sys.exit('a Ruby component with a record needs its saved state')
        state = marshal(node.pop('state'))
        width, height = record['size']
        data = [{'str': node.pop('code')}, {'f32': width}, {'f32': height}, {'f32': record['layout']},
                {'f32': 0.5}, {'u8': 0}, {'i32': len(node['inputs'])}, {'i32': len(node['outputs'])}]
        for pin in node['inputs'] + node['outputs']:
            data += [{'u16': pin['type']}, {'str': pin['name']}]
        data += [{'i32': len(state)}, {'hex': state.hex()}, {'i32': 0}]
        node['data'] = data
    return node


def components_of(tree, kind):
    """The components of a type id anywhere in a module tree."""
    found = []
    for c in tree.get('components', []):
        if c.get('type') == kind:
            found.append(c)
        found += components_of(c, kind)
    return found


def expand(node, root, seen, params):
    if isinstance(node, list):
        return [expand(item, root, seen, params) for item in node]
    if not isinstance(node, dict):
        return node
    if set(node) == {'file'}:
        with open(os.path.join(root, node['file']), encoding='utf-8') as f:
            return f.read()
    if set(node) == {'param'}:
        if node['param'] not in params:
            sys.exit(f'the parameter "{node["param"]}" is not given')
        return params[node['param']]
    if 'include' in node:
        path = node['include']
        if path in seen:
            sys.exit(f'{path}: includes itself')
        with open(os.path.join(root, path), encoding='utf-8') as f:
            given = expand(node.get('params', {}), root, seen, params)
            base = expand(json.load(f), root, seen | {path}, given)
        if not isinstance(base, dict):
            sys.exit(f'{path}: not a JSON object')
        for key, value in node.items():
            if key in ('panel', 'state'):
                kind = FRONT_PANEL if key == 'panel' else RUBY
                found = components_of(base, kind)
                if len(found) != 1:
                    sys.exit(f'{path}: "{key}" needs one component of type {kind} in the module')
                found[0]['data' if key == 'panel' else 'state'] = expand(value, root, seen, params)
            elif key == 'modules':
                for label, keys in value.items():
                    found = [c for c in components_of(base, 1) if c.get('label') == label]
                    if len(found) != 1:
                        sys.exit(f'{path}: "modules" needs one sub-module labelled "{label}"')
                    found[0].update(expand(keys, root, seen, params))
            elif key not in ('include', 'params'):
                base[key] = expand(value, root, seen, params)
        return base
    return {key: expand(value, root, seen, params) for key, value in node.items()}


def table(out_path, blobs):
    lines = ['// Generated by scripts/gen-builtin-modules.py; do not edit.',
             '#include "platform/ResourceData.h"', '', 'namespace wb {', 'namespace {']
    entries = []
    for i, arg in enumerate(blobs):
        ident, _, path = arg.partition('=')
        with open(path, 'rb') as f:
            data = f.read()
        lines.append(f'const unsigned char m{i}[] = {{{",".join(str(b) for b in data) or "0"}}};')
        entries.append(f'  {{"MODULE", {int(ident)}, m{i}, {len(data)}}},')
    lines.append('}  // namespace')
    lines.append('const BinaryResource kBuiltModuleResources[] = {')
    lines += entries
    lines.append('  {nullptr, 0, nullptr, 0}};')
    lines.append(f'const unsigned kBuiltModuleResourceCount = {len(entries)};')
    lines.append('}  // namespace wb')
    write_if_changed(out_path, '\n'.join(lines) + '\n')


def main(argv):
    if len(argv) == 3 and argv[0] == 'expand':
        src = os.path.abspath(argv[1])
        root = os.path.dirname(src)
        with open(src, encoding='utf-8') as f:
            tree = finish(expand(json.load(f), root, frozenset(), {}))
        write_if_changed(argv[2], json.dumps(tree, indent=1) + '\n')
    elif len(argv) >= 2 and argv[0] == 'table':
        table(argv[1], argv[2:])
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main(sys.argv[1:])
