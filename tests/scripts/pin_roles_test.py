#!/usr/bin/env python3
"""What scripts/pin-roles.py reads as pin roles from markdown notes, on small texts.
Run: python3 tests/scripts/pin_roles_test.py"""
import importlib.util
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS = os.path.join(HERE, '..', '..', 'scripts')
SCRIPT = os.path.join(SCRIPTS, 'pin-roles.py')
sys.path.insert(0, SCRIPTS)
spec = importlib.util.spec_from_file_location('pin_roles', SCRIPT)
pin_roles = importlib.util.module_from_spec(spec)
spec.loader.exec_module(pin_roles)


def kind(cls, inputs, outputs):
    return (cls, {'in': [(f'In {i}', f'In {i} (Int)') for i in range(inputs)],
                  'out': [(f'Out {i}', f'Out {i} (Int)') for i in range(outputs)]})


def read_notes(text, kinds):
    notes = pin_roles.Notes(kinds)
    with tempfile.NamedTemporaryFile('w', suffix='.md', delete=False) as md:
        md.write(text)
    try:
        notes.read(md.name)
    finally:
        os.unlink(md.name)
    return notes


def roles(text, kinds):
    return {key: ' / '.join(found) for key, found in read_notes(text, kinds).roles.items()}


class PinRoles(unittest.TestCase):
    def test_table_forms(self):
        kinds = {7: kind('CInstA', 10, 4), 8: kind('CInstB', 3, 2), 9: kind('CInstM', 3, 1)}
        text = '\n'.join([
            '# Part: A',
            '`CInstA` reads a board.',
            '',
            '| | Index | Type | Action |',
            '|---|---|---|---|',
            '| in | 2 / 6 | Boolean | enable channel 0 / 1 (see Limits) |',
            '| in | 3-4 | Int | filter |',
            '| out | 1 | Float | frequency |',
            '',
            '| connector | role | type |',
            '|---|---|---|',
            '| input 0 | open | Trigger (9) |',
            '',
            '| Output | Type | Role |',
            '|---|---|---|',
            '| 3 | Int | count |',
            '',
            '`CInstC` is not among the kinds, unlike `CInstA`: the rows below name no kind.',
            '',
            '| Input | Type | Role |',
            '|---|---|---|',
            '| 1 | String | address |',
            '',
            '| class | type id | inputs | outputs |',
            '|---|---|---|---|',
            '| `CInstB` | 8 | 0 view (View), 1 width (Float); 2 Int height | 0 view (View), 1 Area |',
            '',
            '| Module | Class | Type id | Inputs 1... | Outputs |',
            '|---|---|---|---|---|',
            '| matrix | `CInstM` | 9 | 1 Int mode, 2 String text | 0 Inv |',
            '| relays | `CInstB` | 8 | 1-2 Boolean | 0 Inv |',
        ])
        self.assertEqual(roles(text, kinds), {
            (7, 'in', 2): 'enable channel 0 / 1', (7, 'in', 6): 'enable channel 0 / 1',
            (7, 'in', 3): 'filter', (7, 'in', 4): 'filter', (7, 'out', 1): 'frequency',
            (7, 'in', 0): 'open', (7, 'out', 3): 'count',
            (8, 'in', 0): 'view (View)', (8, 'in', 1): 'width (Float)', (8, 'in', 2): 'Int height',
            (8, 'out', 0): 'view (View)', (8, 'out', 1): 'Area',
            (9, 'in', 1): 'Int mode', (9, 'in', 2): 'String text'})

    def test_prose_and_class_columns(self):
        kinds = {5: kind('CInstEnv', 2, 2), 6: kind('CInstP', 2, 2), 9: kind('CInstQ', 2, 1)}
        text = '\n'.join([
            '`CInstEnv` keeps a stage. Pins (kind descriptor, as drawn): input 0 StreamBoolean (done), '
            'input 1 Boolean (hold); output 1 Stream. The other input 1 says nothing.',
            '',
            '**`CInstP` / `CInstQ`** besides `CInstEnv`',
            '- inputs: 0 Preset, 1 Float value;',
            '',
            '| | `CInstP` | `CInstQ` |',
            '|---|---|---|',
            '| Outputs | 0 Float, 1 Trigger before | 0 String, 1 Trigger after |',
        ])
        self.assertEqual(roles(text, kinds), {
            (5, 'in', 0): 'StreamBoolean (done)', (5, 'in', 1): 'Boolean (hold)', (5, 'out', 1): 'Stream',
            (6, 'in', 0): 'Preset', (6, 'in', 1): 'Float value', (9, 'in', 0): 'Preset', (9, 'in', 1): 'Float value',
            (6, 'out', 0): 'Float', (6, 'out', 1): 'Trigger before', (9, 'out', 0): 'String'})

    def test_pin_lists(self):
        cases = [
            ('0 view (View), 1 width (Float)', [(0, 'view (View)'), (1, 'width (Float)')]),
            ('1 Int mode, 2 String text', [(1, 'Int mode'), (2, 'String text')]),
            ('0 Bitmap image; 1 Int kernel width', [(0, 'Bitmap image'), (1, 'Int kernel width')]),
            # Colons, a range of named pins, defaults after the type; a range it cannot name is left out.
            ('3: points (PointArray); 4 to 5: x left, x right; 6: radius (Float), 0.25',
             [(3, 'points (PointArray)'), (4, 'x left'), (5, 'x right'), (6, 'radius (Float), 0.25')]),
            ('3: points (PointArray); 4 to 7: as for dots; 8: closed curve (Boolean)',
             [(3, 'points (PointArray)'), (8, 'closed curve (Boolean)')]),
            ('Stream ×3 (signal, b0, b1)', [(0, 'signal'), (1, 'b0'), (2, 'b1')]),
            ('0..2 Int: day of week, day of month, year', [(0, 'day of week'), (1, 'day of month'), (2, 'year')]),
            # Not lists of pins: one pin, a count without names, a range without names.
            ('0 Area', []), ('Stream ×5', []), ('Stream ×2 (a, b, c)', []), ('0 Inv, 1-3 Float', []),
            ('0..1 Int: day, month, year', []),
        ]
        for cell, expected in cases:
            self.assertEqual(pin_roles.pin_list(cell), expected, cell)

    def test_sections_and_numbered_tables(self):
        kinds = {3: kind('CInstF', 2, 1), 4: kind('CInstG', 2, 1)}
        text = '\n'.join([
            '# Part: responses',
            'Two components, `CInstF` and `CInstG`, draw curves.',
            '',
            'Inputs (index, type, role):',
            '',
            '| # | Type | Role |',
            '|---|---|---|',
            '| 1 | Float | start |',
            '',
            'Outputs:',
            '',
            '| # | Type | Role |',
            '|---|---|---|',
            '| 0 | FloatArray | curve |',
            '',
            '| inputs | outputs |',
            '|---|---|',
            '| 0 view (View), 1 end (Float) | 0 curve (FloatArray) |',
        ])
        self.assertEqual(roles(text, kinds), {
            (k, side, i): role for k in (3, 4)
            # a cell with a single pin ("0 curve (FloatArray)") is no list: only the numbered table
            for side, i, role in (('in', 1, 'start / end (Float)'), ('out', 0, 'curve'), ('in', 0, 'view (View)'))})

    def test_a_table_of_classes_names_the_section_kinds(self):
        kinds = {3: kind('CInstF', 1, 1), 4: kind('CInstG', 1, 1)}
        text = '\n'.join([
            '# Part: transforms',
            'Two components convert arrays.',
            '',
            '| class | type id | computes |',
            '|---|---|---|',
            '| `CInstF` | 3 | forward |',
            '| `CInstG` | 4 | inverse |',
            '',
            '| pin | connector type | role |',
            '|---|---|---|',
            '| input 0 | FloatArray | real part |',
            '',
            '`CInstH` stands apart.',
            '',
            '| pin | connector type | role |',
            '|---|---|---|',
            '| output 0 | FloatArray | its result |',
        ])
        self.assertEqual(roles(text, kinds), {(3, 'in', 0): 'real part', (4, 'in', 0): 'real part'})

    def test_pins_without_catalogue_texts_take_no_role(self):
        kinds = {4: ('CInstD', {'in': [None, ('Port', 'Port (Int)')], 'out': []})}
        text = '`CInstD` opens a device.\n\n| in | 0-1 | Int | port |\n|---|---|---|---|\n'
        self.assertEqual(roles(text, kinds), {})
        text = '`CInstD` opens a device.\n\n| | Index | Type | Role |\n|---|---|---|---|\n| in | 0-1 | Int | port |\n'
        self.assertEqual(roles(text, kinds), {(4, 'in', 1): 'port'})

    def test_roles_that_are_only_types_take_the_prose_roles(self):
        types = os.path.join(HERE, '..', '..', 'catalogue', 'data', 'connector_types.tsv')
        pin_roles.descriptors.TYPES.update(pin_roles.descriptors.read_connector_types(types))
        for role, bare in (('String', True), ('Trigger (9)', True), ('Inv', True), ('Int / Float', True),
                           ('Paint Tool', True), ('Int (count)', False), ('Trigger before', False), ('text', False)):
            self.assertEqual(pin_roles.bare_type(role), bare, role)
        kinds = {7: kind('CInstA', 2, 2)}
        text = '| class | type id | inputs | outputs |\n|---|---|---|---|\n' \
               '| `CInstA` | 7 | 0 String, 1 Int count | 0 String, 1 Trigger |\n'
        notes = read_notes(text, kinds)
        prose = {(7, 'in', 0): 'text passed on', (7, 'out', 0): 'stored text', (7, 'in', 1): 'a count'}
        problems = pin_roles.apply_prose_roles(notes.roles, prose)
        # The bare types take the prose roles; a role of its own stays, and its prose row is wrong;
        # a bare type without a prose role is named.
        self.assertEqual({k: ' / '.join(v) for k, v in notes.roles.items()},
                         {(7, 'in', 0): 'text passed on', (7, 'in', 1): 'Int count', (7, 'out', 0): 'stored text',
                          (7, 'out', 1): 'Trigger'})
        self.assertEqual(problems, ['7 out 1: the notes give only "Trigger"; the prose roles give none',
                                    '7 in 1: a prose role for a pin whose notes give no bare type'])


if __name__ == '__main__':
    unittest.main()
