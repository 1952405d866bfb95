#!/usr/bin/env python3
"""Generates the rows of the component descriptors (catalogue/DescriptorRows.inc) from
catalogue/data/descriptors.tsv, whose pins name connector types as
catalogue/data/connector_types.tsv does. Run by the build; the output is not committed.

Usage: gen-descriptors.py DESCRIPTORS_TSV OUTPUT_INC CONNECTOR_TYPES_TSV

Each row of the data becomes one `Row` (catalogue/DescriptorRows.h) with its pins and drawn
parts; the rows go to kRows1 to kRows5, one array per builder (BuildPrimitiveSymbols1 to 5) by the
first type ids in BUILDER_FIRST_IDS. The script checks every row against the rules of its look and
stops the build with the row's line number when one does not fit."""
import re
import sys

from genlib import data_rows, write_if_changed

LOOKS = ['Std', 'Edit', 'Inline', 'Inline2', 'Source', 'Sink', 'Round', 'Direct', 'Pass', 'Custom']
# Pins (inputs, outputs) each look takes; None: any number.
LOOK_PINS = {'Edit': (1, 1), 'Inline': (1, 1), 'Inline2': (1, 2), 'Source': (0, 1), 'Sink': (1, 0),
             'Round': (2, 1), 'Pass': (1, 1), 'Std': (None, None), 'Direct': (None, None),
             'Custom': (None, None)}
PARTS = {'EditBackground', 'EditArea', 'InlineBackground', 'RoundBackground', 'TriggerButton'}
# The first type id of each builder's rows (BuildPrimitiveSymbols1 to 5).
BUILDER_FIRST_IDS = [1, 296, 501, 900, 1100]
GROUP_LABELS = {'InputGroupLabel': False, 'OutputGroupLabel': True}


class DataError(Exception):
    pass


def c_string(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def c_float(value):
    return repr(float(value)) + 'f'


def parse_quoted_or_id(cell):
    """A quoted text gives (text, 0), a number gives (None, id), empty gives (None, 0)."""
    if cell == '':
        return None, 0
    if cell.startswith('"') and cell.endswith('"') and len(cell) >= 2:
        return cell[1:-1], 0
    if re.fullmatch(r'\d+', cell):
        return None, int(cell)
    raise DataError(f'expected a quoted text or a string id, got {cell!r}')


# Connector type numbers by the names a pin may give, from catalogue/data/connector_types.tsv
# (read by main; type 0, none, left out): the display name ("Paint Tool"; the lower number where
# two types share one, so "Float" is 2, not the disabled 49) or the name code uses
# ("BooleanDisabled").
TYPES = {}


def read_connector_types(path):
    types = {}
    rows = [(int(fields[0]), fields[1], fields[2]) for _, fields in data_rows(path) if fields[0] != '0']
    for number, _, name in rows:
        if name and name not in types:
            types[name] = number
    for number, ident, _ in rows:
        types.setdefault(ident, number)
    return types


def parse_type(name):
    if name not in TYPES:
        raise DataError(f'unknown connector type {name!r}')
    return TYPES[name]


def parse_pins(cell, look):
    """Returns a list of (type, y, name id, help id, has texts, slot, label gap). Std rows number
    their pins by slot, counting the empty slots ("_") between them."""
    if cell == '-':
        return []
    pins = []
    slot = 0
    for text in cell.split(', '):
        slot += 1
        if look == 'Std':
            if text == '_':
                continue
            m = re.fullmatch(r'(.+?)\((?:(-)|(\d+)/(\d+))\)(?:\+([\d.]+))?', text)
            if not m:
                raise DataError(f'standard pin {text!r} is not Type(N/H), Type(-) or _, with an optional +gap')
            gap = float(m.group(5) or 0)
            if m.group(2):
                pins.append((parse_type(m.group(1)), 0.0, 0, 0, False, slot, gap))
            else:
                pins.append((parse_type(m.group(1)), 0.0, int(m.group(3)), int(m.group(4)), True, slot, gap))
        elif look in ('Direct', 'Custom'):
            m = re.fullmatch(r'(.+)@(-?[\d.]+)(?:/(\d+))?', text)
            if not m or (m.group(3) and look == 'Direct'):
                raise DataError(f'pin {text!r} is not Type@Y (Custom rows: Type@Y/H with a help id)')
            help_id = int(m.group(3) or 0)
            pins.append((parse_type(m.group(1)), float(m.group(2)), 0, help_id, help_id != 0, 0, 0.0))
        else:
            pins.append((parse_type(text), 0.0, 0, 0, False, 0, 0.0))
    if pins and look == 'Std' and cell.split(', ')[-1] == '_':
        raise DataError('a pin list ends with an empty slot')
    return pins


def parse_group_label(text):
    """InputGroupLabel A-B TEXT (or OutputGroupLabel): TEXT is a quoted text or a string id."""
    m = re.fullmatch(r'(\w+GroupLabel) (\d+)(?:-(\d+))? (".*"|\d+)', text)
    if not m or m.group(1) not in GROUP_LABELS:
        raise DataError(f'group label {text!r} is not InputGroupLabel|OutputGroupLabel A-B "text"|id')
    first, last = int(m.group(2)), int(m.group(3) or m.group(2))
    if last < first:
        raise DataError(f'group label {text!r} covers no slot')
    label_text, text_id = parse_quoted_or_id(m.group(4))
    return (GROUP_LABELS[m.group(1)], first, last - first + 1, label_text, text_id)


def parse_parts(cell):
    """Returns the drawn parts and the group labels of the cell."""
    if cell == '-':
        return [], []
    parts, labels = [], []
    for text in cell.split('; '):
        if 'GroupLabel' in text.split(' ')[0]:
            labels.append(parse_group_label(text))
            continue
        m = re.fullmatch(r'(\w+)(?: kind (\d+))?(?: "([^"]*)")? \(([^)]*)\)', text)
        if not m or m.group(1) not in PARTS:
            raise DataError(f'drawn part {text!r} is not Class [kind K] ["text"] (x, y, w, h)')
        rect = [float(v) for v in m.group(4).split(',')]
        if len(rect) != 4:
            raise DataError(f'drawn part {text!r} needs four rectangle values')
        parts.append((m.group(1), int(m.group(2) or 0), m.group(3), rect))
    return parts, labels


def parse_row(cells):
    if len(cells) != 13:
        raise DataError(f'{len(cells)} columns instead of 13')
    ident, cls, look, name, body, kind, text, inputs, outputs, flags, groups, parts, extra = cells
    row = {'id': int(ident), 'class': cls, 'look': look}
    if not 1 <= row['id'] <= 1199:
        raise DataError(f'type id {ident} outside 1..1199')
    if look not in LOOKS:
        raise DataError(f'unknown look {look!r}')
    row['name'], row['name_id'] = parse_quoted_or_id(name)
    if look == 'Std':
        if row['name_id'] == 0:
            raise DataError('a standard descriptor takes its name from a string id')
        m = re.fullmatch(r'layout(?: from ([\d.]+), ([\d.]+)| min ([\d.]+))?', body)
        if not m:
            raise DataError(f'standard body {body!r} is not "layout", "layout from W, H" or "layout min W"')
        row['body'] = [-1.0, 0.0, float(m.group(1) or 0), float(m.group(2) or 0)]
        row['min_width'] = float(m.group(3) or 0)
    else:
        values = [float(v) for v in body.split(',')]
        if len(values) != 4:
            raise DataError(f'body {body!r} needs four values')
        row['body'] = values
    row['kind'] = int(kind) if kind else 0
    row['text'], row['text_id'] = parse_quoted_or_id(text)
    row['inputs'] = parse_pins(inputs, look)
    row['outputs'] = parse_pins(outputs, look)
    want_in, want_out = LOOK_PINS[look]
    if want_in is not None and (len(row['inputs']), len(row['outputs'])) != (want_in, want_out):
        raise DataError(f'look {look} takes {want_in} inputs and {want_out} outputs')
    row['flags'] = int(flags, 16)
    row['groups'] = [int(g) for g in groups.split()] if groups != '-' else []
    row['parts'], row['labels'] = parse_parts(parts)
    if row['parts'] and look not in ('Direct', 'Std', 'Custom'):
        raise DataError(f'look {look} takes no drawn parts of its own')
    if row['labels'] and look != 'Std':
        raise DataError('only standard descriptors have group labels')
    order = [(output, first) for output, first, _, _, _ in row['labels']]
    if order != sorted(order):
        raise DataError('group labels go inputs first, then outputs, each by first slot')
    row.setdefault('min_width', 0.0)
    row['input_help'] = 0
    row['title_flag'] = True
    for item in extra.split('; ') if extra != '-' else []:
        if item == 'title-32' and look == 'Std':
            row['title_flag'] = False
            continue
        m = re.fullmatch(r'input-help (\d+)', item)
        if not m or not row['inputs']:
            raise DataError(f'extra {item!r} is not "input-help ID" on a row with an input or "title-32" '
                            'on a standard row')
        row['input_help'] = int(m.group(1))
    return row


def standard_rows(path):
    """The parsed standard-look rows of the descriptor table, as (cells, row); a row that does not
    parse ends the script with its line."""
    for line_no, cells in data_rows(path):
        if cells[2] != 'Std':
            continue
        try:
            yield cells, parse_row(cells)
        except DataError as error:
            sys.exit(f'{path}:{line_no}: {error}')


def emit_row(row, lines):
    rid = row['id']
    refs = {}
    for side in ('inputs', 'outputs'):
        pins = row[side]
        if not pins:
            refs[side] = ('nullptr', 0)
            continue
        name = f'k{side.capitalize()}{rid}'
        items = ', '.join(f'{{{t}, {c_float(y)}, {n}, {h}, {"true" if texts else "false"}, {slot}, '
                          f'{c_float(gap)}}}' for t, y, n, h, texts, slot, gap in pins)
        lines.append(f'constexpr Pin {name}[] = {{{items}}};')
        refs[side] = (name, len(pins))
    if row['groups']:
        lines.append(f'constexpr UINT kGroups{rid}[] = {{{", ".join(map(str, row["groups"]))}}};')
    if row['parts']:
        items = ', '.join(
            f'{{PartClass::{cls}, {kind}, {c_string(text) if text is not None else "nullptr"}, '
            f'{", ".join(c_float(v) for v in rect)}}}'
            for cls, kind, text, rect in row['parts'])
        lines.append(f'constexpr Part kParts{rid}[] = {{{items}}};')
    if row['labels']:
        items = ', '.join(f'{{{"true" if output else "false"}, {first}, {count}, '
                          f'{c_string(text) if text is not None else "nullptr"}, {text_id}}}'
                          for output, first, count, text, text_id in row['labels'])
        lines.append(f'constexpr GroupLabel kLabels{rid}[] = {{{items}}};')


def row_initialiser(row):
    rid = row['id']
    def opt(text):
        return c_string(text) if text is not None else 'nullptr'
    inputs = (f'kInputs{rid}', len(row['inputs'])) if row['inputs'] else ('nullptr', 0)
    outputs = (f'kOutputs{rid}', len(row['outputs'])) if row['outputs'] else ('nullptr', 0)
    groups = (f'kGroups{rid}', len(row['groups'])) if row['groups'] else ('nullptr', 0)
    parts = (f'kParts{rid}', len(row['parts'])) if row['parts'] else ('nullptr', 0)
    labels = (f'kLabels{rid}', len(row['labels'])) if row['labels'] else ('nullptr', 0)
    body = ', '.join(c_float(v) for v in row['body'])
    return (f'  {{{rid}, Look::{row["look"]}, {c_string(row["class"])}, {opt(row["name"])}, {row["name_id"]}, '
            f'{{{body}}}, {row["kind"]}, {opt(row["text"])}, {row["text_id"]}, '
            f'{inputs[0]}, {inputs[1]}, {outputs[0]}, {outputs[1]}, 0x{row["flags"]:x}u, '
            f'{groups[0]}, {groups[1]}, {parts[0]}, {parts[1]}, {row["input_help"]}, '
            f'{labels[0]}, {labels[1]}, {c_float(row["min_width"])}, {"true" if row["title_flag"] else "false"}}},')


def main(src, out_path, connector_types_path):
    TYPES.update(read_connector_types(connector_types_path))
    rows = []
    seen = set()
    for lineno, cells in data_rows(src):
        try:
            row = parse_row(cells)
            if row['id'] in seen:
                raise DataError(f'type id {row["id"]} defined twice')
            if rows and row['id'] < rows[-1]['id']:
                raise DataError('rows must be in ascending type id order')
        except (DataError, ValueError) as e:
            sys.exit(f'{src}:{lineno}: {e}')
        seen.add(row['id'])
        rows.append(row)

    lines = ['// Generated by scripts/gen-descriptors.py from catalogue/data/descriptors.tsv; do not edit.']
    for row in rows:
        emit_row(row, lines)
    bounds = BUILDER_FIRST_IDS + [1200]
    for k in range(len(BUILDER_FIRST_IDS)):
        chosen = [r for r in rows if bounds[k] <= r['id'] < bounds[k + 1]]
        lines.append(f'constexpr Row kRows{k + 1}[] = {{')
        lines.extend(row_initialiser(r) for r in chosen)
        lines.append('};')
    text = '\n'.join(lines) + '\n'
    write_if_changed(out_path, text)


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2], sys.argv[3])
