#!/usr/bin/env python3
"""The export seen from outside: `wirebench export` writes a program and a VST 3 bundle of a
module whose DSP code sends 0.25 left and -0.5 right to a DirectSound output; the product files
are read with the independent reader of tests/plugin/product_tool.py (struct, zipfile), and the
program plays through ALSA into a file PCM of a private configuration, whose 16-bit frames numpy
reads.

A second module sends the same levels to an ASIO output (two channel pins saved, no driver
chosen): its program, starting the default audio, opens the default JACK server (jackd with its
dummy backend, started here under a name of this check) and jack_rec records its second port.

A third module's Ruby component requires Ruby's 'set' and sends 0.5 when its working folder
holds the certificate file (an exported program's own folder), else 0.25: its program carries
only the Ruby files the editor's interpreter loaded, and so does its VST 3 plug-in. Programs
carry an icon entry (the default icon, a chosen one, or the default in place of a file that is no
icon). A program exported with "launch" set is started by the export where a display can show
its window (an Xvfb of its own) and plays on its own; without a display it is not started, and the
export says why in one line.

On an Xvfb of its own, a program of a module with a front panel shows it in a window of the
program stream's panel size (full screen when asked), titled with its title and with the images
of its icon file as the window's icon; Escape ends it when the option allows, and so does the
right-click menu's "Exit". A program that does not start the default audio plays the device its
devices menu chose.

  check_export.py WIREBENCH PRODUCT_TOOL MODULE_JSON ASIO_MODULE_JSON RUBY_MODULE_JSON PANEL_MODULE_JSON
"""
import fcntl
import json
import os
import signal
import struct
import subprocess
import sys
import tempfile
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402


def run(argv, env=None, pass_fds=(), alone=False):
    """(status, output lines, errors) of ARGV. A wirebench command runs in the check's batch
    (wbrun) unless it is ALONE or an export (the export dialogs keep the choices of the process's
    last export, and save them in the settings; each export here starts from the defaults, with
    settings of its own, below the configuration folder of ENV); anything else, and each of these,
    is given two minutes. The note that an export made its missing folder is left out of the lines
    (check_help.py checks it)."""
    if env and len(argv) > 1 and argv[1] == 'export' and env.get('XDG_CONFIG_HOME'):
        os.makedirs(env['XDG_CONFIG_HOME'], exist_ok=True)
        env = dict(env, XDG_CONFIG_HOME=tempfile.mkdtemp(prefix='export-', dir=env['XDG_CONFIG_HOME']))
    if alone or os.path.basename(argv[0]) != 'wirebench' or argv[1] == 'export':
        done = subprocess.run(argv, capture_output=True, text=True, env=env, timeout=120, pass_fds=pass_fds)
    else:
        done = wbrun.call(argv, capture_output=True, text=True, env=env)
    # The lines that say a folder was made or a plug-in's class id is new are beside the point here.
    lines = [line for line in done.stdout.splitlines()
             if not (line.startswith('message: The folder ') and ' did not exist and was made' in line)
             and ' is a new plug-in to hosts: class id ' not in line]
    return done.returncode, lines, done.stderr


def play_into_jack(wirebench, blob, out, env, expect):
    """Exports the ASIO module's program and records what it plays into a JACK server."""
    if not (os.path.exists('/usr/bin/jackd') and os.path.exists('/usr/bin/jack_rec')):
        print('no jackd: the JACK part is skipped')
        return
    answers = ['8707=0', '8708=1', '8716=' + out, '8719=JackTone', '8724=0', '8729=1']
    code, lines, err = run([wirebench, 'export', 'exe', blob] + [a for x in answers for a in ('--answer', x)], env)
    program = os.path.join(out, 'JackTone (64)')
    expect(code == 0 and lines == [program], f'JACK program: {code} {lines} {err}')
    server = 'wbexport%d' % os.getpid()
    jack_env = dict(env, JACK_DEFAULT_SERVER=server, JACK_NO_AUDIO_RESERVATION='1')
    # Synchronous, with a long client time-out: on a loaded machine the server otherwise plays
    # silence for a late cycle and may drop the program as a zombie.
    jackd = subprocess.Popen(['/usr/bin/jackd', '-r', '-S', '-t', '10000', '-n', server,
                              '-d', 'dummy', '-r', '44100', '-p', '256', '-C', '2', '-P', '2'],
                             env=jack_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    player = None
    try:
        wav = os.path.join(out, 'recorded.wav')
        # The server takes a moment to start; the program then finds it on its first try.
        waited = subprocess.run(['/usr/bin/jack_wait', '-w', '-t', '10'], env=jack_env, capture_output=True)
        expect(waited.returncode == 0, 'the JACK server started')
        player = subprocess.Popen([program, '--seconds', '8'], env=jack_env, stderr=subprocess.PIPE)
        # Recorded once the program's port exists (a loaded machine starts it slowly).
        port, deadline = 'JackTone (64):system_playback_2', time.time() + 30
        while time.time() < deadline and player.poll() is None and \
                port not in subprocess.run(['/usr/bin/jack_lsp'], env=jack_env, capture_output=True, text=True).stdout:
            time.sleep(0.1)
        # The port exists a moment before the program's first cycle: the recording may begin with
        # silence, after which every sample is the program's level, for at least a second.
        recorded = subprocess.run(['/usr/bin/jack_rec', '-f', wav, '-d', '2', 'JackTone (64):system_playback_2'],
                                  env=jack_env, capture_output=True, timeout=20)
        expect(recorded.returncode == 0, 'jack_rec: ' + recorded.stderr.decode(errors='replace'))
        samples = np.frombuffer(open(wav, 'rb').read()[44:], dtype='<i2') if os.path.exists(wav) else np.zeros(0)
        playing = samples[np.argmax(samples != 0):] if np.any(samples != 0) else samples[:0]
        expect(len(playing) >= 44100 and np.all(playing == -16384),
               f'JACK recorded {len(samples)} samples, {len(samples) - len(playing)} silent at the start: '
               f'{np.unique(playing)}')
        expect(player.wait(timeout=20) == 0, 'the JACK program ended cleanly')
    finally:
        if player and player.poll() is None:
            player.kill()
        jackd.terminate()
        try:
            jackd.wait(timeout=10)
        except subprocess.TimeoutExpired:
            jackd.kill()


def icon_images(data):
    """The image count of an icon file's directory, or 0 when it is no icon file."""
    if len(data) < 6:
        return 0
    reserved, kind, count = struct.unpack_from('<HHH', data)
    if reserved != 0 or kind != 1 or len(data) < 6 + 16 * count:
        return 0
    for i in range(count):
        size, offset = struct.unpack_from('<II', data, 6 + 16 * i + 8)
        if offset + size > len(data):
            return 0
    return count


def played_frames(path):
    frames = np.fromfile(path, dtype='<i2').reshape(-1, 2) if os.path.exists(path) else np.zeros((0, 2))
    return frames[np.any(frames != 0, axis=1)]


def alsa_env(env, folder, played):
    """A private ALSA configuration whose default PCM writes raw frames to `played`."""
    config = os.path.join(folder, os.path.basename(played) + '.conf')
    with open(config, 'w') as f:
        f.write('pcm.default { type file slave.pcm "nullsink" file "%s" format "raw" '
                'hint { show on description "Test output" } }\npcm.nullsink { type null }\n' % played)
    return dict(env, ALSA_CONFIG_PATH=config, JACK_DEFAULT_SERVER='wb-no-server-%d' % os.getpid())


def processes_of(program):
    """The ids of the running processes whose program file is `program`."""
    found = []
    for pid in os.listdir('/proc'):
        if pid.isdigit():
            try:
                if os.readlink('/proc/%s/exe' % pid) == program:
                    found.append(int(pid))
            except OSError:
                pass
    return found


def check_ruby_and_launch(wirebench, product_tool, ruby_module_json, folder, env, expect):
    """Ruby files of the interpreter's load path in a program and a plug-in, and a launched program."""
    blob = os.path.join(folder, 'rubytone.wbm')
    # Alone, as the exports: what a product carries is what that process's interpreter loaded.
    code, _, err = run([wirebench, 'module', 'build', ruby_module_json, blob], alone=True)
    expect(code == 0, 'module build: ' + err)
    out = os.path.join(folder, 'ruby')
    rubylib = subprocess.run(['/usr/bin/ruby', '-e', 'print RbConfig::CONFIG["rubylibdir"]'], capture_output=True,
                             text=True).stdout
    set_rb = open(os.path.join(rubylib, 'set.rb'), 'rb').read()

    def ruby_entries(path):
        entries, _ = product_tool.read_archive(open(path, 'rb').read())
        return {e['name']: e for e in entries if e['type'] == 3}, entries

    # Only the loaded files (list index 1), and the launch. Without a display the program is not
    # started (it would run on unseen): the export says why in one line. With one, the export
    # starts the program, which plays on its own into the ALSA file until it is stopped here.
    # A pipe the exporting editor holds open is not handed on to the launched program.
    played = os.path.join(folder, 'launched.raw')
    answers = ['8707=0', '8708=1', '8716=' + out, '8719=RubyTone', '8724=1', '8729=1', '8732=1', '8731=1']
    argv = [wirebench, 'export', 'exe', blob] + [a for x in answers for a in ('--answer', x)]
    program = os.path.join(out, 'RubyTone (64)')
    unseen = {k: v for k, v in alsa_env(env, folder, played).items() if k != 'DISPLAY'}
    code, lines, err = run(argv, unseen)
    expect(code == 0 and lines == [program, 'program not started: %s: there is no X display to show its window on '
                                   '(DISPLAY is not set)' % program], f'Ruby program without a display: {code} {lines} {err}')
    unseen_started = processes_of(program)
    expect(unseen_started == [], 'a program was started without a display')
    for pid in unseen_started:
        os.kill(pid, signal.SIGTERM)
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), 'support'))
    from xvfb_display import XvfbDisplay
    held_r, held_w = os.pipe()
    held = 'pipe:[%d]' % os.fstat(held_w).st_ino
    launched = []
    with XvfbDisplay() as display:
        try:
            code, lines, err = run(argv, dict(alsa_env(env, folder, played), DISPLAY=display), pass_fds=(held_w,))
            expect(code == 0 and lines == [program, 'program started: ' + program], f'Ruby program: {code} {lines} {err}')
            deadline = time.time() + 20
            while time.time() < deadline and len(played_frames(played)) < 4410:
                time.sleep(0.2)
            launched = processes_of(program)
            sounding = played_frames(played)
            expect(len(launched) == 1, f'launched programs {launched}')
            for pid in launched:
                fds = '/proc/%d/fd' % pid
                names = [os.readlink(os.path.join(fds, fd)) for fd in os.listdir(fds)] if os.path.isdir(fds) else []
                expect(held not in names, 'the launched program holds the editor\'s pipe')
            # The program's Ruby works in its own folder, where the certificate file was written.
            expect(len(sounding) >= 4410 and np.all(sounding[:, 0] == 16383) and np.all(sounding[:, 1] == -16383),
                   f'launched program played {len(sounding)} {np.unique(sounding[:, 0])} {np.unique(sounding[:, 1])}')
        finally:
            for pid in launched:
                os.kill(pid, signal.SIGTERM)
            os.close(held_r)
            os.close(held_w)
    ruby, entries = ruby_entries(program)
    expect('set.rb' in ruby and ruby['set.rb']['data'] == set_rb and ruby['set.rb']['flag'] == 0,
           f'program Ruby files {sorted(ruby)}')
    expect(all(not name.startswith('/') for name in ruby), f'Ruby names are relative {sorted(ruby)}')
    expect(entries[-1]['name'] == 'cert.pem' and entries[-1]['type'] == 4, 'the certificate file comes last')

    # The VST 3 plug-in carries them the same way.
    # The 64-bit folder comes from the folder browser (answered headless).
    answers = ['8801=1', '9007=0', '9008=1', '9009=RubyTone', '9017=' + out, '9025=0', '9002=1', '9001=1']
    code, lines, err = run([wirebench, 'export', 'plugin', blob] + [a for x in answers for a in ('--answer', x)], env)
    library = os.path.join(out, 'RubyTone (64).vst3', 'Contents', 'x86_64-linux', 'RubyTone (64).so')
    expect(code == 0 and lines == [library], f'Ruby plug-in: {code} {lines} {err}')
    if os.path.exists(library):
        ruby, entries = ruby_entries(library)
        expect('set.rb' in ruby and ruby['set.rb']['data'] == set_rb, f'plug-in Ruby files {sorted(ruby)}')
        expect([(e['name'], e['type']) for e in entries][-1] == ('cert.pem', 4), 'the plug-in carries cert.pem')


def find_window(name, env):
    """The id of the window titled `name`, waiting up to 60 s ('' when none shows)."""
    window = ''
    deadline = time.time() + 60
    while not window and time.time() < deadline:
        time.sleep(0.2)
        window = subprocess.run(['xdotool', 'search', '--name', '^%s$' % name], env=env,
                                capture_output=True, text=True).stdout.split('\n')[0]
    return window


def window_size(window, env):
    info = subprocess.run(['xwininfo', '-id', window], env=env, capture_output=True, text=True).stdout
    return tuple(int(info.split(key)[1].split()[0]) if key in info else 0 for key in ('Width: ', 'Height: '))


def shown_windows(env):
    """The viewable windows on the screen (no window manager: the root's children)."""
    tree = subprocess.run(['xwininfo', '-root', '-children'], env=env, capture_output=True, text=True).stdout
    ids = [line.split()[0] for line in tree.splitlines() if line.strip().startswith('0x')]
    return {w for w in ids if 'IsViewable' in subprocess.run(['xwininfo', '-id', w], env=env, capture_output=True,
                                                              text=True).stdout}


def open_menu_and_press(window, keys, env):
    """A right click on the window until a menu shows, then each key once what it opened shows
    (a sub-menu), instead of fixed pauses; whether the menu showed."""
    before = shown_windows(env)
    for _ in range(3):
        subprocess.run(['xdotool', 'mousemove', '--window', window, '10', '10', 'click', '3'], env=env,
                       capture_output=True)
        deadline = time.time() + 20
        while time.time() < deadline and not shown_windows(env) - before:
            time.sleep(0.1)
        if shown_windows(env) - before:
            break
    else:
        return False
    for key in keys:
        shown = shown_windows(env)
        subprocess.run(['xdotool', 'key', key], env=env, capture_output=True)
        if key == 'Right':
            deadline = time.time() + 20
            while time.time() < deadline and not shown_windows(env) - shown:
                time.sleep(0.1)
    return True


def check_devices_menu(wirebench, tone_blob, folder, env, expect):
    """A program without the default audio plays once its devices menu chose the DirectSound output's
    first device (Down, Right into "Audio Devices", Return)."""
    out = os.path.join(folder, 'devices')
    answers = ['8707=0', '8708=1', '8716=' + out, '8719=Devices', '8724=0', '8727=1', '8729=0']
    code, lines, err = run([wirebench, 'export', 'exe', tone_blob] + [a for x in answers for a in ('--answer', x)], env)
    program = os.path.join(out, 'Devices (64)')
    expect(code == 0 and lines == [program], f'devices program: {code} {lines} {err}')
    played = os.path.join(folder, 'devices.raw')
    player = subprocess.Popen([program, '--seconds', '10'], env=alsa_env(env, folder, played),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = find_window('Devices', env)
        expect(window != '', 'devices: no window')
        if window:
            expect(open_menu_and_press(window, ['Down', 'Right', 'Return'], env), 'devices: no menu showed')
        expect(player.wait(timeout=30) == 0, 'devices: the program ended cleanly')
    finally:
        if player.poll() is None:
            player.kill()
            player.wait()
    sounding = played_frames(played)
    expect(len(sounding) >= 4410 and np.all(sounding[:, 0] == 8191), f'devices: {len(sounding)} frames played')


def check_program_window(wirebench, product_tool, panel_module_json, tone_blob, folder, env, expect):
    """The program's window on an Xvfb: size, title, icon, full screen, Escape and its menus."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), 'support'))
    from xvfb_display import XvfbDisplay
    blob = os.path.join(folder, 'panel.wbm')
    code, _, err = run([wirebench, 'module', 'build', panel_module_json, blob])
    expect(code == 0, 'module build: ' + err)
    out = os.path.join(folder, 'window')
    default_icon = open(os.path.join(os.path.dirname(os.path.dirname(wirebench)), 'icon.ico'), 'rb').read()
    sizes = ['%d x %d' % ((default_icon[6 + 16 * i] or 256), (default_icon[7 + 16 * i] or 256))
             for i in range(icon_images(default_icon))]
    with XvfbDisplay() as display:
        shown = dict(env, DISPLAY=display)
        # The third program shows its right-click menu (and its loading screen): Up wraps to the
        # menu's last entry, "Exit", and Return chooses it.
        for name, extra, full_screen in [('Panel', [], False), ('Full', ['8720=1'], True),
                                         ('Menu', ['8722=1', '8730=1'], False)]:
            answers = ['8707=0', '8708=1', '8716=' + out, '8719=' + name, '8724=0', '8721=1'] + extra
            code, lines, err = run([wirebench, 'export', 'exe', blob] + [a for x in answers for a in ('--answer', x)],
                                   env)
            program = os.path.join(out, name + ' (64)')
            expect(code == 0 and lines == [program], f'{name} program: {code} {lines} {err}')
            fields = product_tool.read_program_stream(product_tool.schematic_stream(program))
            player = subprocess.Popen([program, '--seconds', '30'], env=alsa_env(shown, folder, name + '.raw'),
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                window = find_window(name, shown)
                expect(window != '', f'{name}: no window')
                if not window:
                    continue
                expected = (1280, 1024) if full_screen else (int(fields['panel_width']), int(fields['panel_height']))
                # A full-screen window is shown first and then takes the screen's size.
                size, deadline = window_size(window, shown), time.time() + 30
                while size != expected and time.time() < deadline:
                    time.sleep(0.1)
                    size = window_size(window, shown)
                width, height = size
                expect((width, height) == expected, f'{name}: window {width} x {height}, expected {expected}')
                props = subprocess.run(['xprop', '-id', window, 'WM_NAME', '_NET_WM_ICON'], env=shown,
                                       capture_output=True, text=True).stdout
                expect('"%s"' % name in props and all('Icon (%s)' % s in props for s in sizes),
                       f'{name}: title and icons {sizes} in {props[:200]}')
                if name == 'Menu':
                    expect(open_menu_and_press(window, ['Up', 'Return'], shown), f'{name}: no menu showed')
                    expect(player.wait(timeout=30) == 0, f'{name}: the menu\'s Exit ended the program')
                    continue
                subprocess.run(['xdotool', 'key', '--window', window, 'Escape'], env=shown, capture_output=True)
                expect(player.wait(timeout=30) == 0, f'{name}: Escape ended the program')
            finally:
                if player.poll() is None:
                    player.kill()
                    player.wait()
        check_devices_menu(wirebench, tone_blob, folder, shown, expect)


def main(wirebench, product_tool_path, module_json, asio_module_json, ruby_module_json, panel_module_json):
    sys.path.insert(0, os.path.dirname(product_tool_path))
    import product_tool

    failures = []

    def expect(condition, what):
        if not condition:
            failures.append(what)

    with tempfile.TemporaryDirectory() as folder:
        blob = os.path.join(folder, 'tone.wbm')
        code, _, err = run([wirebench, 'module', 'build', module_json, blob])
        expect(code == 0, 'module build: ' + err)
        out = os.path.join(folder, 'out')
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, 'config'))

        # The default answers choose the 32-bit program. With a 32-bit tree beside this one it is
        # written from that tree's template; without one the message names the file that was not
        # written and why.
        code, lines, err = run([wirebench, 'export', 'exe', blob, '--answer', '8715=' + out, '--answer', '8723=0'], env)
        written = code == 0 and lines == [os.path.join(out, 'tone')]
        skipped = (code == 1 and len(lines) == 2 and lines[0] == 'message: Couldn\'t create Executable!'
                   and lines[1].startswith(out + '/') and 'no 32-bit program template' in lines[1]
                   and '/x86/wbprogram does not exist' in lines[1])
        expect(written or skipped, f'32-bit program: {code} {lines} {err}')

        # The 64-bit program, starting the default audio (option bit 2); the folder loses its slash.
        answers = ['8707=0', '8708=1', '8716=' + out + '/', '8719=Tone', '8724=0', '8729=1']
        argv = [wirebench, 'export', 'exe', blob] + [a for x in answers for a in ('--answer', x)]
        code, lines, err = run(argv, env)
        program = os.path.join(out, 'Tone (64)')
        expect(code == 0 and lines == [program], f'64-bit program: {code} {lines} {err}')
        data = open(program, 'rb').read()
        expect(data[:4] == b'\x7fELF', 'the program is an ELF file')
        entries, _ = product_tool.read_archive(data)
        # The schematic, the default icon, then the certificate file (the default embed-Ruby-libraries
        # mode 16; the build's install folder holds no Ruby library folders).
        expect([(e['name'], e['type'], e['flag']) for e in entries] ==
               [('mod.wbsc', 0, 1), ('icon.ico', 6, 1), ('cert.pem', 4, 0)],
               f'program entries {[(e["name"], e["type"], e["flag"]) for e in entries]}')
        default_icon = open(os.path.join(os.path.dirname(os.path.dirname(wirebench)), 'icon.ico'), 'rb').read()
        expect(entries[1]['data'] == default_icon and icon_images(default_icon) >= 1, 'the default icon')
        expect(b'BEGIN CERTIFICATE' in entries[-1]['data'], 'the certificate file is the CA bundle')
        stream = product_tool.schematic_stream(program)
        fields = product_tool.read_program_stream(stream)
        expect(fields['title'] == 'Tone' and fields['options'] & 4 and fields['rgb'] == [255, 255, 255],
               f'program stream {fields}')
        # `product list` reads a program's file too: the fields its stream starts with.
        code, lines, err = run([wirebench, 'product', 'list', program], env)
        expect(code == 0 and 'program stream:' in lines and '  title              "Tone"' in lines and
               ('  option bits        0x%02X' % fields['options']) in lines and
               ('  panel size         %g x %g' % (fields['panel_width'], fields['panel_height'])) in lines,
               f'product list of a program: {code} {lines} {err}')

        # The program plays its schematic into the private ALSA configuration's file PCM.
        played = os.path.join(folder, 'played.raw')
        code, _, err = run([program, '--seconds', '1'], alsa_env(env, folder, played))
        expect(code == 0, 'the program ran: ' + err)
        frames = np.fromfile(played, dtype='<i2').reshape(-1, 2) if os.path.exists(played) else np.zeros((0, 2))
        sounding = frames[np.any(frames != 0, axis=1)]
        expect(len(sounding) >= 4410, f'{len(sounding)} frames played')
        expect(np.all(sounding[:, 0] == 8191) and np.all(sounding[:, 1] == -16383),
               f'played values {np.unique(sounding[:, 0])} {np.unique(sounding[:, 1])}')
        # Silence only before the first block rendered (the stream's fill ahead) and after the end.
        first, last = np.flatnonzero(np.any(frames != 0, axis=1))[[0, -1]] if len(sounding) else (0, -1)
        expect(last - first + 1 == len(sounding), 'no gap inside the played part')

        # An icon of our own (three images, counted by the directory reader above), and a file that
        # is no icon, in whose place the default icon goes.
        icon = bytearray(struct.pack('<HHH', 0, 1, 3))
        images = [bytes([k]) * (40 + k) for k in range(3)]
        offset = 6 + 16 * 3
        for k, image in enumerate(images):
            icon += struct.pack('<BBBBHHII', 16 << k, 16 << k, 0, 0, 1, 32, len(image), offset)
            offset += len(image)
        icon += b''.join(images)
        for name, content, expected in [('mine.ico', bytes(icon), bytes(icon)), ('text.ico', b'no icon', default_icon)]:
            path = os.path.join(folder, name)
            open(path, 'wb').write(content)
            code, lines, err = run(argv + ['--answer', '8712=' + path], env)
            entries, _ = product_tool.read_archive(open(program, 'rb').read()) if code == 0 else ([], 0)
            icons = [e['data'] for e in entries if e['type'] == 6]
            expect(code == 0 and icons == [expected], f'icon {name}: {code} {lines} {err}')
        expect(icon_images(bytes(icon)) == 3, 'our icon has three images')

        # A target that another program holds locked: nothing is written, the reason is shown.
        with open(program, 'r+b') as held:
            fcntl.lockf(held, fcntl.LOCK_EX)
            code, lines, err = run(argv, env)
            expect(code == 1 and lines == ['message: The program %s is in use by another program: close it and '
                                           'export again.' % program], f'locked target: {code} {lines} {err}')

        # The VST 3 plug-in: a bundle whose library carries the plug-in stream with its header.
        answers = ['8801=1', '9007=0', '9008=1', '9009=Tone', '9014=' + out, '9015=' + out, '9025=0', '9012=Halver']
        code, lines, err = run([wirebench, 'export', 'plugin', blob] + [a for x in answers for a in ('--answer', x)], env)
        library = os.path.join(out, 'Tone (64).vst3', 'Contents', 'x86_64-linux', 'Tone (64).so')
        expect(code == 0 and lines == [library], f'plug-in: {code} {lines} {err}')
        listing = product_tool.inspect(library)
        header = listing.get('header', {})
        expect(header.get('plugin_name') == 'Tone' and header.get('vendor') == 'Halver' and header.get('x64') == 1,
               f'plug-in header {json.dumps(header)[:300]}')
        # A class id that is no GUID is refused, not exported as all zeros: nothing is written, a
        # failure.
        code, lines, err = run([wirebench, 'export', 'plugin', blob, '--answer', '8801=1', '--answer', '9020=nonsense',
                                '--answer', '9014=' + out, '--answer', '9015=' + out], env)
        expect(code == 1 and lines == ['message: The class id "nonsense" is not a GUID.'] and err == '',
               f'class id: {code} {lines} {err}')

        # A module with a vision component: the product gets the companion library beside it (its
        # folder from the folder browser), and the export names the OpenCV files it will need.
        vision_blob = os.path.join(folder, 'blur.wbm')
        code, _, err = run([wirebench, 'module', 'build', os.path.join(os.path.dirname(module_json), 'vision_blur.json'),
                            vision_blob])
        expect(code == 0, 'module build: ' + err)
        vision_out = os.path.join(folder, 'vision')
        code, lines, err = run([wirebench, 'export', 'exe', vision_blob, '--answer', '8707=0', '--answer', '8708=1',
                                '--answer', '8718=' + vision_out, '--answer', '8724=0'], env)
        expect(code == 0 and len(lines) == 2 and 'opencv' in lines[0].lower(), f'vision export: {code} {lines} {err}')
        expect(os.path.exists(os.path.join(vision_out, 'libwbvision.so')), 'the companion library is beside the program')

        asio_blob = os.path.join(folder, 'jacktone.wbm')
        code, _, err = run([wirebench, 'module', 'build', asio_module_json, asio_blob])
        expect(code == 0, 'module build: ' + err)
        play_into_jack(wirebench, asio_blob, out, env, expect)

        check_ruby_and_launch(wirebench, product_tool, ruby_module_json, folder, env, expect)
        check_program_window(wirebench, product_tool, panel_module_json, blob, folder, env, expect)

    for failure in failures:
        print('FAIL:', failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(*sys.argv[1:]))
