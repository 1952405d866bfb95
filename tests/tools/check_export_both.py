#!/usr/bin/env python3
"""The export's records from a 64-bit tree with both folders answered: both the 32-bit and the
64-bit record are chosen, so `wirebench export plugin` writes NAME.vst3 with the i386 library and NAME (64).vst3
with the x86_64 one, and `wirebench export exe` the 32-bit and the 64-bit program. The 32-bit
templates come from the 32-bit tree beside this one (build32/, which scripts/test builds first).
Each file's ELF class and machine are read here (struct), the plug-in header's bitness with the
independent product reader; a 32-bit bundle has i686-linux as a relative link to i386-linux; a program or bundle of a module with a vision component gets the
vision companion library of its own bitness beside it. Prints "ok" or what differs, and exits 1.

    check_export_both.py WIREBENCH PRODUCT_TOOL MODULE_JSON
"""
import os
import struct
import subprocess
import sys
import tempfile

wirebench, product_tool_path, module_json = sys.argv[1:4]
sys.path.insert(0, os.path.dirname(os.path.abspath(product_tool_path)))
import product_tool  # noqa: E402

# ELF class (1: 32-bit, 2: 64-bit) and machine (3: i386, 62: x86-64) of each bitness.
KINDS = {False: (1, 3, 'ELF32 i386'), True: (2, 62, 'ELF64 x86-64')}

problems = []


def expect(ok, text):
    if not ok:
        problems.append(text)


def elf_kind(path):
    with open(path, 'rb') as f:
        head = f.read(20)
    if head[:4] != b'\x7fELF':
        return None
    return head[4], struct.unpack_from('<H', head, 18)[0]


def run(argv, env):
    p = subprocess.run(argv, capture_output=True, text=True, env=env, timeout=300)
    # The line that says a plug-in's class id is new is beside the point here.
    return p.returncode, [line for line in p.stdout.splitlines()
                          if line and ' is a new plug-in to hosts: class id ' not in line], p.stderr


def main():
    build = os.path.dirname(os.path.dirname(os.path.abspath(wirebench)))
    beside = os.path.join(os.path.dirname(build), 'build32')
    template32 = os.path.join(beside, 'x86', 'wbplugin.so')
    if not os.path.exists(template32):
        print(f'FAILED: no 32-bit plug-in template at {template32}: build the 32-bit tree first (scripts/test does)')
        return 1
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, HOME=os.path.join(work, 'home'), XDG_CONFIG_HOME=os.path.join(work, 'config'))
        blob = os.path.join(work, 'gain.bin')
        code, lines, err = run([wirebench, 'module', 'build', module_json, blob], env)
        expect(code == 0, f'module build: {code} {err}')
        out = os.path.join(work, 'out')
        os.makedirs(out)

        # The plug-in with both folders answered: both records chosen.
        answers = ['8801=1', '9009=Both', '9014=' + out, '9015=' + out, '9024=0', '9025=0']
        code, lines, err = run([wirebench, 'export', 'plugin', blob] + [a for x in answers for a in ('--answer', x)], env)
        libraries = {False: os.path.join(out, 'Both.vst3', 'Contents', 'i386-linux', 'Both.so'),
                     True: os.path.join(out, 'Both (64).vst3', 'Contents', 'x86_64-linux', 'Both (64).so')}
        expect(code == 0 and lines == [libraries[False], libraries[True]], f'plug-in export: {code} {lines} {err}')
        for x64, library in libraries.items():
            if not os.path.exists(library):
                continue
            elf_class, machine, name = KINDS[x64]
            expect(elf_kind(library) == (elf_class, machine), f'{library}: not {name}')
            header = product_tool.inspect(library).get('header', {})
            expect(header.get('x64') == int(x64) and header.get('plugin_name') == 'Both',
                   f'{library}: plug-in header {header}')

        # A 32-bit bundle, exported or bundled, also names its library folder as hosts that look
        # for `uname -m` do: Contents/i686-linux, a relative link to i386-linux; a 64-bit one has
        # no such link.
        code, _, err = run([wirebench, 'bundle', blob, os.path.join(out, 'bundled'), '--name', 'Bundled', '--arch', 'x86'],
                           env)
        expect(code == 0, f'bundle --arch x86: {code} {err}')
        for contents, linked in ((os.path.join(out, 'Both.vst3', 'Contents'), True),
                                 (os.path.join(out, 'bundled', 'Bundled.vst3', 'Contents'), True),
                                 (os.path.join(out, 'Both (64).vst3', 'Contents'), False)):
            link = os.path.join(contents, 'i686-linux')
            if not linked:
                expect(not os.path.lexists(link), f'{link}: a link in a 64-bit bundle')
                continue
            target = os.readlink(link) if os.path.islink(link) else None
            expect(target == 'i386-linux' and os.path.samefile(link, os.path.join(contents, 'i386-linux')),
                   f'{link}: not a relative link to i386-linux ({target})')

        # A module with a vision component: each bundle gets the companion library of its own
        # bitness beside its library.
        vision = os.path.join(work, 'vision.bin')
        code, _, err = run([wirebench, 'module', 'build', os.path.join(os.path.dirname(module_json), 'vision_blur.json'),
                            vision], env)
        expect(code == 0, f'vision module build: {code} {err}')
        answers = ['8801=1', '9009=Seen', '9014=' + out, '9015=' + out, '9024=0', '9025=0']
        code, lines, err = run([wirebench, 'export', 'plugin', vision] + [a for x in answers for a in ('--answer', x)],
                               env)
        companions = {False: os.path.join(out, 'Seen.vst3', 'Contents', 'i386-linux', 'libwbvision.so'),
                      True: os.path.join(out, 'Seen (64).vst3', 'Contents', 'x86_64-linux', 'libwbvision.so')}
        for x64, companion in companions.items():
            elf_class, machine, name = KINDS[x64]
            expect(os.path.exists(companion) and elf_kind(companion) == (elf_class, machine),
                   f'vision export ({code} {lines}): {companion} is not there as {name}')

        # The program with its default records: both chosen.
        answers = ['8719=Both', '8715=' + out, '8716=' + out, '8723=0', '8724=0']
        code, lines, err = run([wirebench, 'export', 'exe', blob] + [a for x in answers for a in ('--answer', x)], env)
        programs = {False: os.path.join(out, 'Both'), True: os.path.join(out, 'Both (64)')}
        expect(code == 0 and lines == [programs[False], programs[True]], f'program export: {code} {lines} {err}')
        for x64, program in programs.items():
            if os.path.exists(program):
                elf_class, machine, name = KINDS[x64]
                expect(elf_kind(program) == (elf_class, machine), f'{program}: not {name}')

        # A module with a vision component: each program gets the companion library of its own
        # bitness beside it, or none when that bitness's tree has none (the 32-bit tree builds it
        # only when its i386 system has OpenCV).
        vision_blob = os.path.join(work, 'blur.bin')
        code, lines, err = run([wirebench, 'module', 'build', os.path.join(os.path.dirname(module_json), 'vision_blur.json'),
                                vision_blob], env)
        expect(code == 0, f'module build: {code} {err}')
        folders = {False: os.path.join(work, 'vision32'), True: os.path.join(work, 'vision64')}
        answers = ['8719=Blur', '8715=' + folders[False], '8716=' + folders[True], '8723=0', '8724=0']
        code, lines, err = run([wirebench, 'export', 'exe', vision_blob] + [a for x in answers for a in ('--answer', x)], env)
        expect(code == 0 and lines[-2:] == [os.path.join(folders[False], 'Blur'), os.path.join(folders[True], 'Blur (64)')],
               f'vision program export: {code} {lines} {err}')
        companions = {False: os.path.join(beside, 'x86', 'libwbvision.so'), True: os.path.join(build, 'x64', 'libwbvision.so')}
        for x64, folder in folders.items():
            companion = os.path.join(folder, 'libwbvision.so')
            elf_class, machine, name = KINDS[x64]
            if os.path.exists(companions[x64]):
                expect(os.path.exists(companion) and elf_kind(companion) == (elf_class, machine),
                       f'{companion}: not the {name} companion library')
            else:
                expect(not os.path.exists(companion), f'{companion}: copied, yet the tree of its bitness has none')
    for text in problems:
        print('FAILED:', text)
    if not problems:
        print('ok')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
