#!/usr/bin/env python3
"""The folder rules of scripts/check-includes.py on small trees: what each layer may not include,
the paths an include may not take, and library membership. Run: python3 tests/scripts/check_includes_test.py"""
import contextlib
import importlib.util
import io
import os
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, '..', '..', 'scripts', 'check-includes.py')
spec = importlib.util.spec_from_file_location('check_includes', SCRIPT)
check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check)


class Tree:
    """A temporary project tree of files with the given texts."""

    def __init__(self, files):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        for path, text in files.items():
            full = os.path.join(self.root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w') as f:
                f.write(text)

    def problems(self):
        return check.check_includes(self.root)

    def close(self):
        self.dir.cleanup()


def includes(*names):
    return ''.join(f'#include "{n}"\n' for n in names)


class IncludeRules(unittest.TestCase):
    def run_tree(self, files):
        tree = Tree(files)
        try:
            return tree.problems()
        finally:
            tree.close()

    def assert_refused(self, problems, sources):
        """One problem for each of the sources, in their order, each at its first line."""
        self.assertEqual(len(problems), len(sources), problems)
        for problem, source in zip(problems, sources):
            self.assertTrue(problem.startswith(source + ':1:'), problem)

    def test_refused_edges(self):
        # (including file, included header, the folder named as refused)
        cases = [
            ('model/A.cpp', 'look/StyleTable.h', 'look'),
            ('model/A.cpp', 'engine/Listener.h', 'engine'),
            ('model/A.cpp', 'engine/Synth.h', 'engine'),  # the model reaches the engine's services only
            ('model/A.cpp', 'components/logic/X.h', 'components'),
            ('model/values/A.h', 'model/Inst.h', 'model'),
            ('model/values/A.h', 'look/StyleTable.h', 'look'),
            ('catalogue/A.cpp', 'look/SymbolParts.h', 'look'),
            ('catalogue/A.cpp', 'engine/Synth.h', 'engine'),
            ('look/A.cpp', 'engine/Synth.h', 'engine'),
            ('look/A.cpp', 'components/logic/X.h', 'components'),
            ('engine/A.cpp', 'components/stream/X.h', 'components'),
            ('engine/A.cpp', 'look/DrawingHelpers.h', 'look'),
            ('engine/A.cpp', 'startup/AppSettings.h', 'startup'),
            ('code/A.cpp', 'engine/CodeCache.h', 'engine'),
            ('startup/A.cpp', 'plugin/Vst3Plugin.h', 'plugin'),
            ('tools/A.cpp', 'plugin/Vst3Plugin.h', 'plugin'),
            ('platform/A.cpp', 'util/StringUtils.h', 'util'),
            # the editor lies below the toolbox and the code editors, which meet it through its interfaces
            ('editor/A.cpp', 'toolbox/Toolbox.h', 'toolbox'),
            ('editor/controls/A.cpp', 'codeedit/CodeDialogs.h', 'codeedit'),
            ('toolbox/A.cpp', 'codeedit/CodeEditors.h', 'codeedit'),
            ('codeedit/A.cpp', 'toolbox/Toolbox.h', 'toolbox'),
            # the plug-in meets the rest through its faces only: no editor, component, engine
            # object, component model or other start-up header
            ('plugin/A.cpp', 'editor/controls/PopupMenu.h', 'editor'),
            ('plugin/A.cpp', 'editor/window/SchematicWindow.h', 'editor'),
            ('plugin/A.cpp', 'codeedit/DialogWindows.h', 'codeedit'),
            ('plugin/A.cpp', 'components/host/InstVst3AuxChannels.h', 'components'),
            ('plugin/A.cpp', 'engine/Synth.h', 'engine'),
            ('plugin/A.cpp', 'engine/AudioRoad.h', 'engine'),
            ('plugin/A.cpp', 'model/InstCustom.h', 'model'),
            ('plugin/A.cpp', 'startup/ProductWindow.h', 'startup'),
            ('plugin/A.cpp', 'util/StringUtils.h', 'util'),
        ]
        for source, header, refused in cases:
            with self.subTest(source=source, header=header):
                problems = self.run_tree({source: includes(header)})
                self.assert_refused(problems, [source])
                self.assertIn(f'may not include {refused}/', problems[0])

    def test_allowed_edges(self):
        files = {
            'model/A.cpp': includes('model/values/MidiMessage.h', 'catalogue/PrimitiveSymbol.h',
                                   'engine/EnginePhases.h', 'engine/RedrawQueue.h', 'engine/MonoSoundProcess.h', 'engine/GlobalEngineMutex.h', 'engine/CodeCache.h',
                                   'code/DataBlock.h', 'platform/CString.h', 'util/StringUtils.h',
                                   'code/ConnectorTypeIds.h'),
            'look/A.cpp': includes('model/Inst.h', 'catalogue/ConnectorTypes.h', 'model/values/PaintTool.h'),
            'components/logic/A.cpp': includes('look/StyleTable.h', 'engine/Synth.h', 'ruby/RubyEval.h'),
            'engine/A.cpp': includes('model/Inst.h', 'catalogue/ComponentCreators.h', 'compiler/asm/Assembler.h'),
            'plugin/A.cpp': includes('startup/ProductEngine.h', 'startup/ProductEditor.h', 'engine/VstPlugin.h',
                                    'engine/PluginPresets.h', 'model/values/MidiMessage.h', 'startup/Vst3App.h',
                                    'vst3/Interfaces.h', 'platform/CString.h'),
            'toolbox/A.cpp': includes('editor/window/SchematicToolbox.h', 'editor/items/ItemHandle.h'),
            'codeedit/A.cpp': includes('editor/controls/Menu.h'),
            'startup/ExportedProgram.cpp': includes('editor/window/SchematicWnd.h'),
            'editor/view/A.cpp': includes('editor/window/SchematicWnd.h'),
            'tests/model/A.cpp': includes('plugin/Vst3Plugin.h', 'tools/Command.h'),
        }
        self.assertEqual(self.run_tree(files), [])

    def test_the_window_class_only_where_it_is_specialised(self):
        # Everyone else reaches the schematic window through its faces.
        problems = self.run_tree({
            'toolbox/A.cpp': includes('editor/window/SchematicWnd.h'),
            'tools/B.cpp': includes('editor/window/SchematicWnd.h'),
            'tools/EditCommand.cpp': includes('editor/window/SchematicWnd.h'),
            'tests/editor/C.cpp': includes('editor/window/SchematicWnd.h'),
        })
        self.assert_refused(problems, ['toolbox/A.cpp', 'tools/B.cpp'])
        self.assertIn('may include editor/window/SchematicWnd.h', problems[1])

    def test_the_window_link_only_on_the_window_side(self):
        # The engine's own folder and the window-steering components may; the component model and
        # the other components may not.
        problems = self.run_tree({
            'engine/A.cpp': includes('engine/WindowLink.h'),
            'components/gui/WindowSteering.cpp': includes('engine/WindowLink.h'),
            'tools/A.cpp': includes('engine/WindowLink.h'),
            'components/gui/Other.cpp': includes('engine/WindowLink.h'),
            'model/A.cpp': includes('engine/WindowLink.h'),
        })
        self.assert_refused(problems, ['components/gui/Other.cpp', 'model/A.cpp'])
        self.assertIn('components that follow the window', problems[0])

    def test_paths_are_named_from_the_root(self):
        problems = self.run_tree({
            'look/A.cpp': includes('../model/Inst.h', 'look/../look/B.h'),
            'look/B.h': '',
            'tests/ruby/A.cpp': includes('Host.h'),
            'tests/ruby/Host.h': '',
            'bench/A.cpp': includes('Generated.h'),  # not beside the file: a generated header
        })
        self.assertEqual(len(problems), 3, problems)
        self.assertIn('look/A.cpp:1: includes "../model/Inst.h": a path with ".."', problems[0])
        self.assertIn('look/A.cpp:2:', problems[1])
        self.assertIn('name it from the project root: "tests/ruby/Host.h"', problems[2])


class UpwardDefinitions(unittest.TestCase):
    """A function that a header declares, defined by a folder that the header's folder may not
    include: a call upward that no include shows."""

    HEADER = """// Pins and parts.
#pragma once
#include "platform/CString.h"
class CGraphicsObj;
class CSymbol {
 public:
  CSymbol() = default;
  void AddPart(int id);
  static CSymbol* Make(const CString& name);
  int Size() const { return m_size; }
 private:
  int m_size = 0;
};
void SetupSymbol(CSymbol* symbol, const char* text = "a(b);");
namespace wb::rows {
struct Part { int id; };
CGraphicsObj* NewPart(const Part& part);
}  // namespace wb::rows
"""

    def problems(self, files):
        tree = Tree(files)
        try:
            return check.check_definitions(tree.root)
        finally:
            tree.close()

    def test_definitions_above_the_header(self):
        upward = """#include "catalogue/Symbol.h"
void CSymbol::AddPart(int id) {
  m_size += id;
}
CSymbol* CSymbol::Make(const CString& name) { return new CSymbol; }
void SetupSymbol(CSymbol* symbol, const char* text) {}
namespace wb {
namespace rows {
CGraphicsObj* NewPart(const Part& part) { return nullptr; }
}  // namespace rows
}  // namespace wb
"""
        problems = self.problems({'catalogue/Symbol.h': self.HEADER, 'look/Look.cpp': upward})
        self.assertEqual([p.split(': defines ')[0] for p in problems],
                         ['look/Look.cpp:2', 'look/Look.cpp:5', 'look/Look.cpp:6', 'look/Look.cpp:9'])
        self.assertIn('defines CSymbol::AddPart, which catalogue/Symbol.h declares, but catalogue/ may not include '
                      'look/', problems[0])
        self.assertIn('defines wb::rows::NewPart,', problems[3])

    def test_definitions_that_are_no_call_upward(self):
        own = """#include "catalogue/Symbol.h"
static void SetupSymbol(CSymbol* symbol, const char* text) {}
namespace {
CGraphicsObj* NewPart(const wb::rows::Part& part) { return nullptr; }
}  // namespace
namespace look {
void SetupSymbol(CSymbol* symbol, const char* text) {}
}  // namespace look
// void CSymbol::AddPart(int id) {}
const char* kText = "void CSymbol::AddPart(int id) {}";
"""
        files = {
            'catalogue/Symbol.h': self.HEADER,
            'catalogue/Symbol.cpp': '#include "catalogue/Symbol.h"\nvoid CSymbol::AddPart(int id) {}\n',
            'look/Own.cpp': own,
            # a folder that the header's folder may include defines what it declares: a call downward
            'model/Model.h': 'void Paint(int colour);\n',
            'catalogue/Paint.cpp': 'void Paint(int colour) {}\n',
            # a name that the defining folder declares too is its own overload
            'look/Setup.h': 'class CSymbol;\nvoid SetupSymbol(CSymbol* symbol, const char* text);\n',
            'look/Setup.cpp': 'void SetupSymbol(CSymbol* symbol, const char* text) {}\n',
        }
        self.assertEqual(self.problems(files), [])

    def test_members_after_access_labels(self):
        # Each member's statement may open with the labels before it: all four are called upward.
        header = """#pragma once
class CPin {
  void Paint(int colour);
 public:
  void Place(int x, int y);
  int Width() const;
 protected: private:
  void Hide();
};
"""
        look = """#include "catalogue/Pin.h"
void CPin::Paint(int colour) {}
void CPin::Place(int x, int y) {}
int CPin::Width() const { return 0; }
void CPin::Hide() {}
"""
        problems = self.problems({'catalogue/Pin.h': header, 'look/Pin.cpp': look})
        self.assertEqual([p.split(', which ')[0] for p in problems],
                         ['look/Pin.cpp:2: defines CPin::Paint', 'look/Pin.cpp:3: defines CPin::Place',
                          'look/Pin.cpp:4: defines CPin::Width', 'look/Pin.cpp:5: defines CPin::Hide'])


class LibraryMembership(unittest.TestCase):
    def test_each_source_in_its_folders_library_once(self):
        tree = Tree({p: '' for p in ['model/A.cpp', 'model/values/B.cpp', 'look/C.cpp', 'plugin/Vst3D.cpp',
                                     'plugin/PluginEntry.cpp', 'code/E.cpp', 'engine/F.cpp', 'engine/F.h']})
        try:
            members = {'model/A.cpp': ['wbmodel'], 'model/values/B.cpp': ['wbvalues'], 'look/C.cpp': ['wbmodel'],
                       'plugin/Vst3D.cpp': ['wbvst3plugin'], 'plugin/PluginEntry.cpp': ['wbplugin64'],
                       'code/E.cpp': ['wbasm'], 'engine/F.cpp': ['wbmodel']}
            self.assertEqual(check.check_libraries(tree.root, members), [])
            # model/values is a library of its own although model/ prefixes it
            members.update({'look/C.cpp': ['wbmodel', 'wbasm'], 'code/E.cpp': ['wbmodel'],
                            'model/values/B.cpp': ['wbmodel'], 'plugin/PluginEntry.cpp': ['wbvst3plugin']})
            del members['engine/F.cpp']
            self.assertEqual(check.check_libraries(tree.root, members), [
                'code/E.cpp: compiled into wbmodel, but its folder belongs to wbasm',
                'engine/F.cpp: compiled into no library (its folder belongs to wbmodel)',
                'look/C.cpp: compiled into wbasm, wbmodel, but its folder belongs to wbmodel',
                'model/values/B.cpp: compiled into wbmodel, but its folder belongs to wbvalues',
                'plugin/PluginEntry.cpp: compiled into wbvst3plugin, but its folder belongs to wbplugin64',
            ])
        finally:
            tree.close()

    def test_a_missing_list_names_the_tree_to_build(self):
        tree = Tree({'model/A.cpp': ''})
        try:
            missing = os.path.join(tree.root, 'build-asan', 'source-libraries.txt')
            out, err = io.StringIO(), io.StringIO()
            with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
                status = check.main([tree.root, '--libraries', missing])
            self.assertEqual(status, 2)
            self.assertEqual(out.getvalue(), '')
            lines = err.getvalue().splitlines()
            self.assertEqual(len(lines), 1, lines)
            self.assertIn(f'{missing}: no such file', lines[0])
            self.assertIn('build-asan/ (bash scripts/test', lines[0])
        finally:
            tree.close()


if __name__ == '__main__':
    unittest.main()
