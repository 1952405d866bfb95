#!/usr/bin/env python3
"""Holds the folders to their layering: each folder may include only the folders its row of
RULES names (itself always). Reads every `#include "..."` of the project's C++ sources and
prints each include that crosses an edge not in the table, as `file:line: ...`; exits 1 if
there is one.

    scripts/check-includes.py [ROOT]

A folder is the longest key of RULES that prefixes a path (compiler/asm before compiler). An
include whose first folder is not ours (a system or generated header outside these folders)
is not checked; generated tables carry the folder of their data and are checked as such.

code/ feeds two libraries (code/CMakeLists.txt says which file goes where): the code object
below the assembler, and the rest of code/ (stream components, the code cache) in the core
library. The files of its core list, and the headers of the same names, follow the core's row."""
import os
import re
import sys

# The layers from the bottom up. `platform` stands in for the operating system and depends on
# nothing of ours; `util` and the code object sit on it; the assembler emits into the code
# object; the component model, the catalogue, the engine and the component kinds call each
# other by design (one core library); the editors sit on top of them, and nothing below the
# plug-in shell and the tools reaches into those two.
BELOW_CORE = ['platform', 'util']
CODE = BELOW_CORE + ['code']
ASM = CODE + ['compiler/asm']
CORE = ASM + ['compiler/dsp', 'model', 'catalogue', 'engine', 'ruby', 'components']
EDITORS = ['editor', 'toolbox', 'codeedit']
VST3 = ['vst3']

RULES = {
    'platform': ['platform'],
    'util': BELOW_CORE,
    'vst3': ['vst3'],
    'code': CODE,
    'code (core)': CORE,
    'compiler/asm': ASM,
    'compiler/dsp': ASM + ['compiler/dsp'],
    # The engine and Ruby never reach into the editors, the plug-in shell or the tools. The
    # component model, the catalogue and the component kinds draw themselves in the schematic
    # with the drawing layer's styles and fonts, so they may include look/ (never toolbox/,
    # codeedit/, the plug-in shell or the tools).
    'model': CORE + ['look'],
    'catalogue': CORE + ['look'],
    'look': CORE + ['look'],
    'engine': CORE + ['look'],
    'ruby': CORE,
    'components': CORE + ['look'],
    'editor': CORE + EDITORS + ['look'],
    'toolbox': CORE + EDITORS + ['look'],
    'codeedit': CORE + EDITORS + ['look'],
    'startup': CORE + EDITORS + ['look', 'startup'],
    'plugin': CORE + EDITORS + VST3 + ['look', 'startup', 'plugin'],
    'tools': CORE + EDITORS + VST3 + ['look', 'startup', 'plugin', 'tools'],
    'bench': CORE + EDITORS + VST3 + ['look', 'startup', 'plugin', 'bench', 'tests'],
    'tests': CORE + EDITORS + VST3 + ['look', 'startup', 'plugin', 'tools', 'tests'],
}

SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.c', '.inc', '.def')
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path):
    """The RULES key of a project path, or None when the path is in none of our folders."""
    best = None
    for key in RULES:
        if path == key or path.startswith(key + '/'):
            if best is None or len(key) > len(best):
                best = key
    return best


def code_core_stems(root):
    """The names (without extension) of the code/ files that go into the core library."""
    try:
        with open(os.path.join(root, 'code', 'CMakeLists.txt'), encoding='utf-8') as f:
            text = f.read()
    except FileNotFoundError:
        return set()
    m = re.search(r'set\(core_sources([^)]*)\)', text)
    return {os.path.splitext(name)[0] for name in m.group(1).split()} if m else set()


def check(root):
    core_stems = code_core_stems(root)
    problems = []
    for key in sorted(RULES):
        top = os.path.join(root, key)
        if not os.path.isdir(top) or folder_of(key) != key:
            continue
        for dirpath, dirnames, filenames in os.walk(top):
            dirnames[:] = sorted(d for d in dirnames if not d.startswith('.'))
            for name in sorted(filenames):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, '/')
                source = folder_of(path)
                if source != key:  # a deeper key walks its own files
                    continue
                if source == 'code' and os.path.splitext(name)[0] in core_stems:
                    source = 'code (core)'
                with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
                    for line_no, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = folder_of(m.group(1))
                        if target is None or target == source or target in RULES[source]:
                            continue
                        hint = (' (unless it is in the core list of code/CMakeLists.txt)'
                                if source == 'code' and target in RULES['code (core)'] else '')
                        problems.append(f'{path}:{line_no}: includes "{m.group(1)}": '
                                        f'{source}/ may not include {target}/{hint}')
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..')
    problems = check(os.path.abspath(root))
    for p in problems:
        print(p)
    if problems:
        print(f'{len(problems)} include(s) cross the folder rules of scripts/check-includes.py',
              file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
