#!/usr/bin/env python3
"""Holds the folders to their layering and their libraries.

    scripts/check-includes.py [ROOT] [--libraries FILE]

Include rules: each folder may include only the folders its row of RULES names (itself always),
plus the single headers its row of HEADERS names; a header of RESTRICTED_HEADERS only from the
folders and files its row names. Every `#include "..."` of the project's C++
sources is read, and each of these is printed as `file:line: ...`:
  - an include that crosses an edge not in the tables;
  - an include with `..` in its path, or one that names a file beside the including file rather
    than its path from the project root (every include names its path from the root);
  - a function that a header declares and a source of a folder that the header's folder may not
    include defines (a call upward that no include shows, such as a catalogue member defined by
    the drawing layer): the lower folder calls the upper one through a table it fills in instead
    (model/DrawingTable.h, catalogue/SymbolLookTable.h). Functions are read at namespace scope and
    as members of the classes a header defines; a static function or one in an unnamed namespace
    is the source's own.
A folder is the longest key of RULES that prefixes a path (model/values before model). An
include whose first folder is not ours (a system header, or a generated one such as
code/ConnectorTypeIds.h, which carries the folder of its data) is checked by that folder.

Library membership (with --libraries, the file the build writes: one `target<TAB>source` line per
source of each library and program, see tests/CMakeLists.txt): every C and C++ source of a
folder of LIBRARIES is compiled into exactly one target, the one its folder belongs to
(FILE_LIBRARIES names the few files that go elsewhere).

Exits 1 when anything is printed."""
import os
import re
import sys

# The layers from the bottom up. `platform` stands in for the operating system and depends on
# nothing of ours; `util` and the code object sit on it; the assembler emits into the code
# object. The core library holds the rest below the VST 3 wrapper, its folders layered thus:
#   model/values  the values that travel on connectors (MIDI messages, bitmaps, fonts, paint tools)
#   model         the component model; it reaches the engine only through the interfaces of
#                 MODEL_ENGINE_INTERFACES and draws through its drawing tables, never the look
#   catalogue     connector types, descriptors and the creator table (the one place that knows
#                 every component class); it includes nothing of the drawing layer
#   look          the drawing layer: styles, fonts, symbols, pictures, the standard drawing
#   engine        the engine; it reaches components through interfaces and the catalogue, never
#                 a component class, and draws nothing
#   ruby          the Ruby host
#   components    the component kinds, which may draw with the drawing layer
#   editor        the schematic editor: its items, actions, controls, view and window
#   toolbox, codeedit  the toolbox and the code editors, on the editor (each meets the window
#                 through an interface the editor declares: editor/window/SchematicToolbox.h)
#   startup       start-up, settings and the product formats, with the product's window and
#                 its export dialogs, on the editor and the code editors
# On top: the VST 3 wrapper (plugin/), which meets the rest only through the faces of
# PLUGIN_FACES, the command-line tools, the benchmarks and the tests.
BELOW_CORE = ['platform', 'util']
CODE = BELOW_CORE + ['code']
ASM = CODE + ['compiler/asm']
DSP = ASM + ['compiler/dsp']
VALUES = BELOW_CORE + ['model/values']
MODEL = CODE + ['model/values', 'model', 'catalogue']
ENGINE = ASM + ['model/values', 'model', 'catalogue', 'engine']
CORE = DSP + ['model/values', 'model', 'catalogue', 'look', 'engine', 'ruby', 'components']
EDITORS = ['editor', 'toolbox', 'codeedit']
EDITOR = CORE + ['editor']
VST3 = ['vst3']

RULES = {
    'platform': ['platform'],
    'util': BELOW_CORE,
    'vst3': ['vst3'],
    'code': CODE,
    'compiler/asm': ASM,
    'compiler/dsp': DSP,
    'model/values': VALUES,
    'model': MODEL,
    'catalogue': MODEL + ['components'],
    'look': MODEL + ['look'],
    'engine': ENGINE,
    'ruby': ENGINE + ['ruby'],
    'components': CORE,
    'startup': CORE + EDITORS + ['startup'],
    'editor': EDITOR,
    'toolbox': EDITOR + ['toolbox'],
    'codeedit': EDITOR + ['codeedit'],
    'plugin': ['platform'] + VST3 + ['plugin'],
    'tools': CORE + EDITORS + ['startup', 'tools'],
    'bench': CORE + EDITORS + VST3 + ['startup', 'plugin', 'bench', 'tests'],
    'tests': CORE + EDITORS + VST3 + ['startup', 'plugin', 'tools', 'tests'],
}

# The engine headers that are the component model's interfaces to the engine: the engine's
# services (the load, save and trigger phases, the lists that modules, wireless outputs and poly
# engines join, the export options per module, the editor's session, the redraw queue), the
# bitmap store's saving mode, the data block of stream code, the global engine mutex and the
# compiled-code cache with the built-in snippets. Never the engine object itself
# (engine/Synth.h): the model reaches a service of its engine with PhasesOf(engine) and the like.
MODEL_ENGINE_INTERFACES = [
    'engine/EnginePhases.h',
    'engine/SyncIds.h',
    'engine/WirelessOutputs.h',
    'engine/PolyEngines.h',
    'engine/ModuleExportOptions.h',
    'engine/EditorSessionFace.h',
    'engine/RedrawQueue.h',
    'engine/BitmapStore.h',
    'engine/MonoSoundProcess.h',
    'engine/GlobalEngineMutex.h',
    'engine/CodeCache.h',
]
# The VST 3 wrapper meets the rest through these faces, never the engine object, a component, the
# component model or the editors: the product's engine that the wrapper makes per instance (its
# build from the embedded schematic, render, transport, host links, aux channels, latency), the
# editor view's window, the engine's calls back to the wrapper (IVstPlugin), the preset manager as
# the wrapper sees it (IPluginPresets: programs, parameters, the state chunk), the engines' lock,
# the MIDI message that crosses both ways, the library's start-up with the product's header, and
# the sub-category texts the factory reports.
PLUGIN_FACES = [
    'startup/ProductEngine.h',
    'startup/ProductEditor.h',
    'engine/VstPlugin.h',
    'engine/PluginPresets.h',
    'engine/GlobalEngineMutex.h',
    'model/values/MidiMessage.h',
    'startup/Vst3App.h',
    'startup/PluginHeader.h',
    'engine/PluginCategories.h',
]
HEADERS = {
    'model': MODEL_ENGINE_INTERFACES,
    'plugin': PLUGIN_FACES,
}

# Headers that only some folders or files may include (besides the header's own folder): the
# schematic window's class is included by the editor and by the applications that specialise it;
# everyone else reaches it through its faces (editor/window/SchematicWindow.h and the parts'
# headers beside it). The engine's link with the window that shows the schematic is for the
# window's side (the editor, the applications' windows) and the components that follow the
# window; the component model and the other components never listen to the window.
RESTRICTED_HEADERS = {
    'editor/window/SchematicWnd.h': ['editor', 'startup/ExportedProgram.cpp', 'tools/EditCommand.cpp', 'tools/EditWindow.h', 'tests', 'bench'],
    'engine/WindowLink.h': ['editor', 'startup', 'tools', 'components/gui/WindowSteering.h',
                            'components/gui/WindowSteering.cpp', 'tests', 'bench'],
}
# Why the others may not, for the report.
RESTRICTED_BECAUSE = {
    'editor/window/SchematicWnd.h': 'the others use its faces',
    'engine/WindowLink.h': 'the window\'s side and the components that follow the window',
}

# The library (or program) that compiles the sources of each folder.
LIBRARIES = {
    'platform': 'wbplatform',
    'util': 'wbutil',
    'code': 'wbasm',
    'compiler/asm': 'wbasm',
    'compiler/dsp': 'wbdsp',
    'model/values': 'wbvalues',
    'model': 'wbmodel',
    'catalogue': 'wbmodel',
    'look': 'wbmodel',
    'engine': 'wbmodel',
    'ruby': 'wbruby',
    'components': 'wbcomponents',
    'startup': 'wbstartup',
    'editor': 'wbeditor',
    'toolbox': 'wbtoolbox',
    'codeedit': 'wbcodeedit',
    'plugin': 'wbvst3plugin',
    'tools': 'wirebench',
}
# Files that a library other than their folder's compiles.
FILE_LIBRARIES = {
    # the type-id rows with the creator of every built class, above the component families
    'catalogue/TypeIdRows.cpp': 'wbcreators',
    # the drawing layer's look table of the descriptors, linked whole as it registers itself
    'look/SymbolLook.cpp': 'wbsymbollook',
    'plugin/PluginEntry.cpp': 'wbplugin64',  # the bundle's exported entry points
    # the vision components' companion library, the only one that links OpenCV
    'components/devices/vision/companion/VisionLibrary.cpp': 'wbvision',
    # the template of exported programs
    'tools/program/ProgramMain.cpp': 'wbprogram',
    # the builder of the built-in modules that the build embeds, and the command line
    'tools/modulebuilder/ModuleBuilderMain.cpp': 'wbmodulebuilder',
    'tools/ModuleJson.cpp': ['wbmodulebuilder', 'wirebench'],
}

SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.c', '.inc', '.def')
COMPILED_SUFFIXES = ('.cpp', '.cc', '.c')
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path):
    """The RULES key of a project path, or None when the path is in none of our folders."""
    best = None
    for key in RULES:
        if path == key or path.startswith(key + '/'):
            if best is None or len(key) > len(best):
                best = key
    return best


def own_files(root, keys):
    """The project paths of the files below each key (each file under its longest key), sorted."""
    files = []
    for key in sorted(keys):
        top = os.path.join(root, key)
        if not os.path.isdir(top):
            continue
        for dirpath, dirnames, filenames in os.walk(top):
            dirnames[:] = sorted(d for d in dirnames if not d.startswith('.'))
            for name in sorted(filenames):
                path = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, '/')
                if folder_of(path) == key:
                    files.append((key, path))
    return files


def check_includes(root):
    problems = []
    for source, path in own_files(root, RULES):
        if not path.endswith(SOURCE_SUFFIXES):
            continue
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            for line_no, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                name = m.group(1)
                where = f'{path}:{line_no}: includes "{name}"'
                allowed = RESTRICTED_HEADERS.get(name)
                if allowed is not None and source not in allowed and path not in allowed and \
                        folder_of(name) != source:
                    problems.append(f'{where}: only {", ".join(allowed)} may include {name} '
                                    f'({RESTRICTED_BECAUSE[name]})')
                    continue
                if '..' in name.split('/'):
                    problems.append(f'{where}: a path with ".." (name the header from the project root)')
                    continue
                beside = os.path.join(root, os.path.dirname(path), name)
                if not os.path.exists(os.path.join(root, name)) and os.path.exists(beside):
                    rooted = os.path.relpath(beside, root).replace(os.sep, '/')
                    problems.append(f'{where}: a path beside the file (name it from the project root: '
                                    f'"{rooted}")')
                    continue
                target = folder_of(name)
                if target is None or target == source or target in RULES[source]:
                    continue
                if name in HEADERS.get(source, []):
                    continue
                problems.append(f'{where}: {source}/ may not include {target}/')
    return problems


# --- functions declared below and defined above ---

WORD = re.compile(r'[A-Za-z_]\w*')
HEADING_NAME = re.compile(r'((?:[A-Za-z_]\w*\s*(?:<[^<>]*>)?\s*::\s*)*~?[A-Za-z_]\w*)\s*$')
RECORD = re.compile(r'(?:^|[\s;])(class|struct|union)\s+(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_]\w*)[^;]*$')
NAMESPACE = re.compile(r'(?:^|[\s;])namespace\s*([\w:]*)\s*$')
# Access labels that open a class member's statement ("public:", "private:" before its heading).
ACCESS_LABELS = re.compile(r'^\s*(?:(?:public|protected|private)\s*:(?!:)\s*)+')
NOT_FUNCTIONS = ('using', 'typedef', 'static_assert', 'return', 'template', 'friend', 'extern', 'operator')


NOT_CODE = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|'
                      r"(?<![\w])'(?:\\.|[^'\\\n])*'|^[ \t]*#(?:\\\n|[^\n])*", re.S | re.M)


def code_only(text):
    """The text with comments, string and character literals and preprocessor lines blanked
    (newlines kept, so that offsets keep their lines)."""
    return NOT_CODE.sub(lambda m: re.sub(r'[^\n]', ' ', m.group(0)), text)


def function_name(statement, member=False):
    """The qualified name before the first parenthesis of a function's heading or declaration,
    or None for other statements (and for a static function outside a class). A member's access
    labels come off first."""
    if member:
        statement = ACCESS_LABELS.sub('', statement)
    depth = 0
    for i, c in enumerate(statement):
        if c == '<':
            depth += 1
        elif c == '>' and depth:
            depth -= 1
        elif c == '(' and depth == 0:
            head = statement[:i]
            if '=' in head or ':' in head.replace('::', ''):
                return None
            m = HEADING_NAME.search(head)
            if not m:
                return None
            words = WORD.findall(head[:m.start()])
            if any(w in NOT_FUNCTIONS or (w == 'static' and not member) for w in words):
                return None
            return re.sub(r'\s+|<[^<>]*>', '', m.group(1))
    return None


def scan_functions(text):
    """(kind, name, line) for the functions of a file: ('member', 'Class::name') for a member that
    a class of the file declares, ('declared', 'ns::name') for a function declared at namespace
    scope, ('defined', 'ns::[Class::]name') for a function defined at namespace scope, outside
    unnamed namespaces."""
    code = code_only(text)
    found = []
    # Each scope: ('namespace', name) with None for an unnamed one, ('class', name), ('other',).
    stack = []
    start, line = 0, 1
    for brace in re.finditer(r'[{};]', code):
        i, c = brace.start(), brace.group(0)
        statement = code[start:i]
        lead = len(statement) - len(statement.lstrip())
        line += statement.count('\n', 0, lead)
        at_line = line
        line += statement.count('\n', lead)
        start = i + 1
        kinds = [s[0] for s in stack]
        at_namespace = all(k == 'namespace' for k in kinds)
        in_unnamed = any(s == ('namespace', None) for s in stack)
        names = [s[1] for s in stack if s[0] == 'namespace' and s[1]]
        if c == '}':
            if stack:
                stack.pop()
            continue
        if c == '{':
            m = NAMESPACE.search(statement)
            if m and at_namespace:
                stack.append(('namespace', m.group(1) or None))
                continue
            if re.search(r'extern\s*"\s*"\s*$', statement):
                stack.append(('namespace', ''))  # extern "C" { ... }: transparent
                continue
            r = RECORD.search(statement)
            if r and '(' not in statement and (at_namespace or kinds[-1:] == ['class']):
                stack.append(('class', r.group(2)))
                continue
            name = function_name(statement) if at_namespace and not in_unnamed else None
            if name:
                found.append(('defined', '::'.join(names + [name]), at_line))
            elif kinds[-1:] == ['class']:
                member = function_name(statement, member=True)
                if member and '::' not in member:
                    found.append(('member', f'{stack[-1][1]}::{member}', at_line))
            stack.append(('other',))
            continue
        # ';'
        if kinds[-1:] == ['class']:
            member = function_name(statement, member=True)
            if member and '::' not in member:
                found.append(('member', f'{stack[-1][1]}::{member}', at_line))
        elif at_namespace and not in_unnamed:
            name = function_name(statement)
            if name and not re.search(r'\)\s*(?:const\s*)?=\s*(?:default|delete)', statement):
                found.append(('declared', '::'.join(names + [name]), at_line))
    return found


def check_definitions(root):
    """Functions declared in a header and defined by a source of a folder that the header's
    folder may not include."""
    declared = {}  # name -> [(folder, header, line)]
    defined = []   # (folder, source, line, name)
    for folder, path in own_files(root, RULES):
        if not path.endswith(SOURCE_SUFFIXES):
            continue
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            text = f.read()
        for kind, name, line in scan_functions(text):
            if kind in ('member', 'declared') and path.endswith(('.h', '.hpp')):
                declared.setdefault(name, []).append((folder, path, line))
            elif kind == 'defined' and path.endswith(COMPILED_SUFFIXES):
                defined.append((folder, path, line, name))
    problems = []
    for folder, path, line, name in defined:
        # A member defined as Outer::Class::name is declared as Class::name in its class.
        parts = name.split('::')
        keys = ['::'.join(parts[-2:]), name] if len(parts) >= 2 else [name]
        seen = set()
        for key in keys:
            for header_folder, header, _ in declared.get(key, []):
                if header_folder == folder or folder in RULES[header_folder] or header in seen:
                    continue
                if any(f == folder or folder in RULES[f] for f, _, _ in declared[key]):
                    continue  # also declared where the defining folder is seen: an overload of its own
                seen.add(header)
                problems.append(f'{path}:{line}: defines {key}, which {header} declares, but {header_folder}/ may '
                                f'not include {folder}/ (call {folder}/ through a table that it fills in)')
    return problems


class MissingLibraries(Exception):
    pass


def read_libraries(path):
    """{project path: [targets]} from the build's list of sources per target."""
    if not os.path.isfile(path):
        raise MissingLibraries(f'{path}: no such file: configure the tree with the tests, build-asan/ (bash scripts/test, '
                               f'or source scripts/trees.sh; wb_configure_asan), which writes build-asan/source-libraries.txt')
    members = {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if not line:
                continue
            target, source = line.split('\t', 1)
            members.setdefault(source, []).append(target)
    return members


def check_libraries(root, members):
    problems = []
    for key, path in own_files(root, LIBRARIES):
        if not path.endswith(COMPILED_SUFFIXES):
            continue
        expected = FILE_LIBRARIES.get(path, LIBRARIES[key])
        expected = sorted(expected) if isinstance(expected, list) else [expected]
        targets = sorted(members.get(path, []))
        if not targets:
            problems.append(f'{path}: compiled into no library (its folder belongs to {", ".join(expected)})')
        elif targets != expected:
            problems.append(f'{path}: compiled into {", ".join(targets)}, but its folder belongs to {", ".join(expected)}')
    return problems


def main(argv):
    args = list(argv)
    libraries = None
    if '--libraries' in args:
        i = args.index('--libraries')
        libraries = args[i + 1]
        del args[i:i + 2]
    root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), '..'))
    try:
        members = read_libraries(libraries) if libraries else None
    except MissingLibraries as e:
        print(f'check-includes.py: {e}', file=sys.stderr)
        return 2
    problems = check_includes(root)
    problems += check_definitions(root)
    if members is not None:
        problems += check_libraries(root, members)
    for p in problems:
        print(p)
    if problems:
        print(f'{len(problems)} problem(s) with the folder rules of scripts/check-includes.py', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
