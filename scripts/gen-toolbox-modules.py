#!/usr/bin/env python3
"""The module files the toolbox ships in the install folder's Modules folder: the picture module
"Bitmap.hom" that a dropped or pasted picture becomes, and the ready front-panel controls of
Controls/ (knob, sliders, switch, button, meter, value display).

    gen-toolbox-modules.py WIREBENCH SRC_DIR OUT_DIR [STAMP]

Each JSON file below SRC_DIR (resources/toolbox/) is one module in the form of `wirebench module
build`, with the shorthands of scripts/gen-builtin-modules.py (a Ruby component's script as
{"file": "NAME.rb"} beside it) and one key of its own, "tags": the toolbox tags the file carries.
The module is built by `wirebench module build` into a schematic that holds it, and saved by the
editor's own "Add to Toolbox" (`wirebench toolbox add`, in a user folder of its own), which writes
the module file with its name, connectors, help text, panel flag, size and tags. The file is then
put into OUT_DIR under the sub-folder the JSON file has below SRC_DIR, named as the editor named
it (the module's label). Module files of OUT_DIR that no JSON file makes any more are removed.
STAMP, when given, is touched at the end (the build's record that the folder is current).
"""
import importlib.util
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def builtin_modules():
    spec = importlib.util.spec_from_file_location('gen_builtin_modules', os.path.join(HERE, 'gen-builtin-modules.py'))
    module = importlib.util.module_from_spec(spec)
    sys.path.insert(0, HERE)
    spec.loader.exec_module(module)
    return module


def sources(src_dir):
    for folder, _, files in sorted(os.walk(src_dir)):
        for name in sorted(files):
            if name.endswith('.json'):
                yield os.path.join(folder, name)


def sanitizer_env(env):
    """The environment for wirebench: in a sanitizer build, AddressSanitizer keeps no alternate
    signal stacks (the Ruby interpreter gives its threads its own), as the tests run it."""
    options = env.get('ASAN_OPTIONS', '')
    return dict(env, ASAN_OPTIONS=(options + ':' if options else '') + 'use_sigaltstack=0')


def run(args, env=None):
    r = subprocess.run(args, capture_output=True, text=True, env=sanitizer_env(env or os.environ))
    if r.returncode != 0:
        sys.exit('%s failed (%d):\n%s%s' % (' '.join(args), r.returncode, r.stdout, r.stderr))
    return r.stdout


def make(tool, gen, src, work):
    """Builds one module file from its JSON source in the work folder; returns its path."""
    with open(src, encoding='utf-8') as f:
        tree = gen.finish(gen.expand(json.load(f), os.path.dirname(src), frozenset(), {}))
    tags = tree.pop('tags', [])
    holder = {'type': 1, 'label': 'toolbox', 'components': [dict(tree, x=4, y=4)]}
    base = os.path.join(work, os.path.splitext(os.path.basename(src))[0])
    with open(base + '.json', 'w', encoding='utf-8') as f:
        json.dump(holder, f)
    run([tool, 'module', 'build', base + '.json', base + '.bin'])
    home = base + '.home'
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, 'data'),
               XDG_CONFIG_HOME=os.path.join(home, 'config'), XDG_STATE_HOME=os.path.join(home, 'state'))
    os.makedirs(env['XDG_DATA_HOME'])
    args = [tool, 'toolbox', 'add', base + '.bin', '0']
    for tag in tags:
        args += ['--tag', tag]
    written = [p for p in run(args, env).splitlines() if p.endswith('.hom')]
    if len(written) != 1:
        sys.exit('%s: the editor wrote %d module files' % (src, len(written)))
    return written[0]


def main(argv):
    if len(argv) not in (3, 4):
        sys.exit(__doc__)
    tool, src_dir, out_dir = (os.path.abspath(a) for a in argv[:3])
    gen = builtin_modules()
    made = set()
    with tempfile.TemporaryDirectory() as work:
        for src in sources(src_dir):
            path = make(tool, gen, src, work)
            sub = os.path.relpath(os.path.dirname(src), src_dir)
            target = os.path.normpath(os.path.join(out_dir, sub, os.path.basename(path)))
            if target in made:
                sys.exit('%s: a second module file named %s' % (src, target))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.move(path, target)
            made.add(target)
    for folder, _, files in os.walk(out_dir):
        for name in files:
            path = os.path.normpath(os.path.join(folder, name))
            if name.lower().endswith('.hom') and path not in made:
                os.remove(path)
    if len(argv) == 4:
        with open(argv[3], 'w', encoding='utf-8') as f:
            f.write('\n'.join(sorted(made)) + '\n')


if __name__ == '__main__':
    main(sys.argv[1:])
