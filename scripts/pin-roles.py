#!/usr/bin/env python3
"""Writes the table of pin roles (tests/catalogue/fixtures/pin_roles.tsv): for each standard-look
kind whose pins take their texts from resources/strings/catalogue.txt, one row per pin whose role
the kinds' design notes name, with the label and help text the editor shows for the pin beside
that role, so that a label that says something else than what the pin does stands out. Run by hand
when the notes or the texts change; the output is committed and tests/catalogue checks every row's
texts against the catalogue.

Usage: pin-roles.py OUTPUT_TSV DESCRIPTORS_TSV CONNECTOR_TYPES_TSV CATALOGUE_TXT PROSE_ROLES_TSV NOTES_MD...

The notes are markdown. A section about a kind names its class in backticks (`CInstX`) at the
start of a line, in a heading, or in an emphasised line; a section that names none so is about
the kinds of its first mention, or of the first column of its first table of classes. The pin
roles it gives are read from:
- table rows "| input 3 | Int | role |", "| in | 3 | Int | role |" (also "2 / 6", "2-5",
  "2, 4, 6, 8" for several pins), and "| 3 | Int | role |" in a table headed "| Input |" or
  "| Output |"; the role is the column headed "role" or "action", else the last;
- table rows that name the kind (class or type id) with pin lists "0 view (View), 1 width (Float)",
  "0 Bitmap image; 1 Int width", "3: start angle; 4 to 5: x left, x right", "Stream ×3 (signal,
  b0, b1)" or "0..2 Int: day, month, year" in the columns headed inputs and outputs (rows of a
  table without a class column: the section's kind), and the columns of a table headed by classes
  whose rows start with "Inputs" or "Outputs"; "| 3 | Int | role |" in a table headed "| # |" or
  "| Index |" after a line starting "Inputs" or "Outputs";
- prose: the sentence "Pins ...: input 0 StreamBoolean (done), ..." (unless the line
  lists the pins of several kinds, "A — input 0 ...; B — ..."), and "inputs: 0 size (Int), ..."
  or "Outputs: 0 Float (live value), ...".
Pins are counted as the kind's code counts them: over the real pins, the descriptor's empty slots
not counted. A pin that the notes give several roles keeps them all, joined by " / ".

A role that is only a connector type ("String", "Trigger (9)", "Inv") says nothing that a label
could contradict: such a pin takes its role from PROSE_ROLES_TSV (type id, class, "in N" or
"out N", role), read by hand from the behaviour the notes describe for the kind. The script stops
on such a pin without a row there, and on a row there for a pin that has a role of its own."""
import importlib.util
import os
import re
import sys

from genlib import write_if_changed

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location('gen_descriptors', os.path.join(HERE, 'gen-descriptors.py'))
descriptors = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(descriptors)

CLASS = re.compile(r'`(CInst\w+)`')
LEADING_CLASSES = re.compile(r'`CInst\w+`(\s*(,|/|and)\s*`CInst\w+`)*')
SIDES = {'in': 'in', 'input': 'in', 'inputs': 'in', 'out': 'out', 'output': 'out', 'outputs': 'out'}
MAX_ROLE = 200


def read_strings(path):
    strings = {}
    for line in open(path, encoding='utf-8'):
        line = line.rstrip('\n')
        if line.startswith('#') or '\t' not in line:
            continue
        ident, text = line.split('\t', 1)
        strings[int(ident)] = text
    return strings


def catalogue_kinds(descriptors_path, strings):
    """Type id to (class, pins by side), for the standard rows with a pin text in the catalogue.
    A pin is (label shown, help shown), by the descriptor's pin text rule (both ids give a label
    and a help text, one id only a help text), or None for a pin without texts in the catalogue."""
    kinds = {}
    for cells, row in descriptors.standard_rows(descriptors_path):
        sides, any_text = {}, False
        for side, key in (('in', 'inputs'), ('out', 'outputs')):
            pins = []
            for pin in row[key]:
                name_id, help_id = pin[2], pin[3]
                if name_id not in strings and help_id not in strings:
                    pins.append(None)  # no texts, or texts kept elsewhere (resources/pin_texts.tsv)
                    continue
                any_text = True
                name, help_text = strings.get(name_id, ''), strings.get(help_id, '')
                pins.append((name, help_text) if name_id and help_id else ('', name or help_text))
            sides[side] = pins
        if any_text:
            kinds[row['id']] = (cells[1], sides)
    return kinds


def indexes(text):
    """Pin indexes written as "3", "2 / 6", "2-5", "2–5" or "2, 4, 6, 8"; [] for anything else."""
    text = text.strip()
    if re.fullmatch(r'\d+(\s*(/|,)\s*\d+)*', text):
        return [int(n) for n in re.findall(r'\d+', text)]
    m = re.fullmatch(r'(\d+)\s*[-–]\s*(\d+)', text)
    if m and int(m.group(1)) <= int(m.group(2)):
        return list(range(int(m.group(1)), int(m.group(2)) + 1))
    return []


def pin_list(cell):
    """"0 view (View), 1 width (Float)", "1 Int mode, 2 String text", "0 Bitmap image; 1 Int width"
    "3: start (Float); 4 to 5: x left, x right", "Stream ×3 (signal, b0, b1)" or "0..2 Int: day,
    month, year" to [(index, role)]; [] for anything else."""
    cell = cell.strip()
    m = re.fullmatch(r'\w+ ×(\d+) \(([^()]*)\)', cell)  # "Stream ×3 (signal, b0, b1)"
    if m:
        names = [n.strip() for n in m.group(2).split(',')]
        return list(enumerate(names)) if len(names) == int(m.group(1)) else []
    m = re.fullmatch(r'(\d+)\.\.(\d+) \w+: ([^()]*)', cell)  # "0..2 Int: day, month, year"
    if m:
        first, last = int(m.group(1)), int(m.group(2))
        names = [n.strip() for n in m.group(3).split(',')]
        return list(zip(range(first, last + 1), names)) if len(names) == last - first + 1 else []
    colon = ':' if re.match(r'\d+: ', cell) else ''
    if not re.match(r'\d+:? \S', cell) or not re.search(r'[,;] \d+' + colon + ' ', cell):
        return []
    items = re.split(r'[,;] (?=\d+' + colon + r' |\d+ to \d+: )', cell)
    found = []
    for item in items:
        item = item.strip()
        m = re.match(r'(\d+) to (\d+): (.+)', item) if colon else None
        if m:
            first, last = int(m.group(1)), int(m.group(2))
            names = [n.strip() for n in re.sub(r' as for \w+$', '', m.group(3)).split(',')]
            if len(names) == last - first + 1:
                found += list(zip(range(first, last + 1), names))
            continue
        m = re.match(r'(\d+)' + colon + r' (.+)', item)
        if not m:
            if colon:
                continue
            return []
        found.append((int(m.group(1)), m.group(2).strip()))
    return found


def cells_of(line):
    return [c.strip() for c in line.strip().strip('|').split('|')]


class Notes:
    def __init__(self, kinds):
        self.kinds = kinds
        self.by_class = {}
        for ident, (cls, _) in kinds.items():
            self.by_class.setdefault(cls, []).append(ident)
        self.roles = {}

    def add(self, idents, side, index, role):
        # Cross-references to other sections of the notes say nothing about the pin.
        role = re.sub(r' ?\((see [^()]*|Part [\d.]+)\)', '', role)
        role = re.sub(r'\s+', ' ', role.replace('\t', ' ')).strip().rstrip('.;,')
        if not role:
            return
        if len(role) > MAX_ROLE:
            role = role[:MAX_ROLE - 1].rstrip() + '…'
        for ident in idents:
            pins = self.kinds[ident][1][side]
            if index < len(pins) and pins[index] is not None:
                found = self.roles.setdefault((ident, side, index), [])
                if role not in found:
                    found.append(role)

    def kinds_named(self, text):
        return [i for cls in CLASS.findall(text) for i in self.by_class.get(cls, [])]

    def read(self, path):
        context, header, side, listed = [], None, None, []
        with open(path, encoding='utf-8') as notes:
            lines = notes.read().split('\n')
        for line in lines:
            named = self.kinds_named(line)
            # A new section, or a heading, emphasised line or line that starts on a class, names
            # the kinds that follow: its first class and those listed with it ("`A` / `B`"); none
            # when they are not among the kinds.
            if line.startswith('# ') or (CLASS.search(line) and re.match(r'[#*`]', line)):
                first = LEADING_CLASSES.search(line)
                context = self.kinds_named(first.group(0)) if first else []
                side, listed = None, []
            elif not context and named and not line.startswith('|'):
                # A section that names no kind at its start is about those its first mention names.
                context = named
            if not line.startswith('|'):
                header = None
                # "Inputs (index, type, role):" or "Outputs:" before a table of numbered pins
                m = re.match(r'(?:\*\*)?(Inputs?|Outputs?)\b', line)
                if m:
                    side = SIDES[m.group(1).lower()]
                elif line.strip():
                    side = None if not line.startswith(('Pins', 'Inputs', 'Outputs')) else side
                self.prose(line, named if len(set(named)) == 1 else context)
                continue
            cells = cells_of(line)
            if all(re.fullmatch(r':?-+:?', c) for c in cells if c):
                continue
            if header is None:
                header = cells
                continue
            self.table_row(cells, header, context, side)
            if not context or context == listed:
                # A section that names no kind before a table of its kinds is about them all.
                listed = listed + [i for i in self.kinds_named(cells[0]) if i not in listed]
                context = listed

    def table_row(self, cells, header, context, side_before):
        first = cells[0].lower()
        # The role is in the column headed "role" (or "action"), else in the last one.
        titled = [c for c, title in enumerate(header) if re.match(r'(role|action)\b', title.lower())]
        role = cells[titled[0]] if titled and titled[0] < len(cells) else cells[-1]
        # | in | 3 | Int | role |
        if first in ('in', 'out') and len(cells) >= 3 and indexes(cells[1]):
            for index in indexes(cells[1]):
                self.add(context, SIDES[first], index, role)
            return
        # | input 3 | Int | role |
        m = re.fullmatch(r'(inputs?|outputs?) (.+)', first)
        if m and indexes(m.group(2)) and len(cells) >= 2:
            for index in indexes(m.group(2)):
                self.add(context, SIDES[m.group(1)], index, role)
            return
        # | 3 | Int | role | under | Input | ... | or | Output | ... |
        head = header[0].lower()
        if head in ('input', 'output') and indexes(cells[0]) and len(cells) >= 2:
            for index in indexes(cells[0]):
                self.add(context, SIDES[head], index, role)
            return
        # | 3 | Int | role | under | # | ... | or | Index | ... |, after "Inputs:" or "Outputs:"
        if side_before and head in ('#', 'index', 'pin') and indexes(cells[0]) and len(cells) >= 2:
            for index in indexes(cells[0]):
                self.add(context, side_before, index, role)
            return
        # | Inputs | 0 Preset, 1 ... | ... | in a table headed by classes
        if first in ('inputs', 'outputs'):
            for column, cell in enumerate(cells[1:], 1):
                if column < len(header):
                    for index, role in pin_list(cell):
                        self.add(self.kinds_named(header[column]), SIDES[first], index, role)
            return
        # | `CInstX` | 12 | 0 view (View), ... | 0 view (View) |
        lists = [(c, pin_list(cell)) for c, cell in enumerate(cells) if pin_list(cell)]
        if not lists:
            return
        named = self.kinds_named(' '.join(cells[:2]))
        ids = [int(c) for c in cells[:2] if re.fullmatch(r'\d+', c) and int(c) in self.kinds]
        if ids:
            named = [i for i in named if i in ids] or ids
        kind_column = any(re.match(r'(class|type)', title.lower()) for title in header)
        if not named and not kind_column and not CLASS.search(' '.join(cells)):
            named = context  # a table of the section's kind alone: | inputs | outputs |
        if not named:
            return
        for column, found in lists:
            title = header[column].lower() if column < len(header) else ''
            side = 'out' if 'output' in title else 'in' if 'input' in title else None
            if side is None:
                continue
            for index, role in found:
                self.add(named, side, index, role)

    def prose(self, line, context):
        if not context:
            return
        # - inputs: 0 size (Int), 1 index (Int), ...
        m = re.match(r'\s*(?:-\s*)?(inputs?|outputs?):\s*(\d.+)', line, re.I)
        if m:
            for index, role in pin_list(m.group(2).rstrip(';.')):
                self.add(context, SIDES[m.group(1).lower()], index, role)
            return
        # Pins ...: input 0 StreamBoolean (done), input 1 Boolean (hold); output 0 ...
        m = re.search(r'(?:^\s*(?:- )?|\. )Pins\b[^:]*:(.*)', line)
        if m:
            if line.count(' — ') > 1:
                return  # "Pins: counter — input 0 ...; impulse — ...": whose pins is not said
            first_sentence = m.group(1).split('. ')[0]
            for side, index, role in re.findall(r'\b(input|output) (\d+) ([^,;.]+)', first_sentence):
                self.add(context, SIDES[side], int(index), role)


def bare_type(role):
    """A role that names only connector types: "String", "Trigger (9)", "Int / Float", "Inv"."""
    names = set(descriptors.TYPES) | {'Inv'}  # the notes' short name of the Invisible type
    return all(re.sub(r'\s*\(\d+\)$', '', part.strip()) in names for part in role.split(' / '))


def read_prose_roles(path):
    """(type id, side, index) to role, from the rows "type id, class, in N or out N, role"."""
    roles = {}
    for line in open(path, encoding='utf-8'):
        line = line.rstrip('\n')
        if not line or line.startswith('#'):
            continue
        ident, _, pin, role = line.split('\t')
        side, index = pin.split(' ')
        roles[(int(ident), side, int(index))] = role
    return roles


def apply_prose_roles(roles, prose):
    """Puts the prose role in place of every role that is only a type; returns the problems: pins
    with only a type and no prose role, and prose roles for pins that have a role of their own."""
    problems = []
    for key, found in roles.items():
        if not bare_type(' / '.join(found)):
            continue
        if key in prose:
            found[:] = [prose[key]]
        else:
            problems.append('%d %s %d: the notes give only "%s"; the prose roles give none' % (*key, ' / '.join(found)))
    for key in prose:
        if key not in roles or roles[key] != [prose[key]]:
            problems.append('%d %s %d: a prose role for a pin whose notes give no bare type' % key)
    return problems


def main(out_path, descriptors_path, connector_types_path, catalogue_path, prose_path, *notes_paths):
    descriptors.TYPES.update(descriptors.read_connector_types(connector_types_path))
    kinds = catalogue_kinds(descriptors_path, read_strings(catalogue_path))
    notes = Notes(kinds)
    for path in notes_paths:
        notes.read(path)
    problems = apply_prose_roles(notes.roles, read_prose_roles(prose_path))
    if problems:
        sys.exit('\n'.join([prose_path + ':'] + problems))
    lines = ['# The pins of the standard-look kinds whose texts are in resources/strings/catalogue.txt, each',
             '# with the label and help text the editor shows and the role the kinds\' design notes give',
             '# it. Written by scripts/pin-roles.py; tests/catalogue/PinRolesTest.cpp checks the texts.',
             '#',
             '# type id  the kind\'s type id; class  its class',
             '# pin      in N or out N, counted over the real pins (empty slots not counted)',
             '# label    the label drawn beside the pin (empty: none); help  the help text',
             '# role     what the pin does for the kind',
             '#type id\tclass\tpin\tlabel\thelp\trole']
    for (ident, side, index), roles in sorted(notes.roles.items(), key=lambda k: (k[0][0], k[0][1] != 'in', k[0][2])):
        cls, sides = kinds[ident]
        label, help_text = sides[side][index]
        lines.append('\t'.join([str(ident), cls, f'{side} {index}', label, help_text, ' / '.join(roles)]))
    write_if_changed(out_path, '\n'.join(lines) + '\n')


if __name__ == '__main__':
    if len(sys.argv) < 7:
        sys.exit(__doc__.split('\n\n')[1])
    main(*sys.argv[1:])
