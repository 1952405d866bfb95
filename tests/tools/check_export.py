#!/usr/bin/env python3
"""The export seen from outside: `wirebench export` writes a program and a VST 3 bundle of a
module whose DSP code sends 0.25 left and -0.5 right to a DirectSound output; the product files
are read with the independent reader of tests/plugin/product_tool.py (struct, zipfile), and the
program plays through ALSA into a file PCM of a private configuration, whose 16-bit frames numpy
reads.

A second module sends the same levels to an ASIO output (two channel pins saved, no driver
chosen): its program, starting the default audio, opens the default JACK server (jackd with its
dummy backend, started here under a name of this check) and jack_rec records its second port.

  check_export.py WIREBENCH PRODUCT_TOOL MODULE_JSON ASIO_MODULE_JSON
"""
import fcntl
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np


def run(argv, env=None):
    done = subprocess.run(argv, capture_output=True, text=True, env=env, timeout=120)
    return done.returncode, done.stdout.splitlines(), done.stderr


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
    jackd = subprocess.Popen(['/usr/bin/jackd', '-r', '-n', server, '-d', 'dummy', '-r', '44100', '-p', '256',
                              '-C', '2', '-P', '2'], env=jack_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    player = None
    try:
        wav = os.path.join(out, 'recorded.wav')
        # The server takes a moment to start; the program then finds it on its first try.
        waited = subprocess.run(['/usr/bin/jack_wait', '-w', '-t', '10'], env=jack_env, capture_output=True)
        expect(waited.returncode == 0, 'the JACK server started')
        player = subprocess.Popen([program, '--seconds', '4'], env=jack_env, stderr=subprocess.PIPE)
        time.sleep(0.5)
        recorded = subprocess.run(['/usr/bin/jack_rec', '-f', wav, '-d', '1', 'JackTone (64):system_playback_2'],
                                  env=jack_env, capture_output=True, timeout=20)
        expect(recorded.returncode == 0, 'jack_rec: ' + recorded.stderr.decode(errors='replace'))
        samples = np.frombuffer(open(wav, 'rb').read()[44:], dtype='<i2') if os.path.exists(wav) else np.zeros(0)
        expect(len(samples) >= 44100 and np.all(samples == -16384), f'JACK recorded {len(samples)} {np.unique(samples)}')
        expect(player.wait(timeout=20) == 0, 'the JACK program ended cleanly')
    finally:
        if player and player.poll() is None:
            player.kill()
        jackd.terminate()
        try:
            jackd.wait(timeout=10)
        except subprocess.TimeoutExpired:
            jackd.kill()


def main(wirebench, product_tool_path, module_json, asio_module_json):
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

        # The default answers choose the 32-bit program, for which Linux has no template.
        code, lines, err = run([wirebench, 'export', 'exe', blob, '--answer', '8715=' + out, '--answer', '8723=0'], env)
        expect(code == 1 and lines == ['message: Couldn\'t create Executable!'], f'32-bit program: {code} {lines} {err}')

        # The 64-bit program, starting the default audio (option bit 2); the folder loses its slash.
        answers = ['8707=0', '8708=1', '8716=' + out + '/', '8719=Tone', '8724=0', '8729=1']
        argv = [wirebench, 'export', 'exe', blob] + [a for x in answers for a in ('--answer', x)]
        code, lines, err = run(argv, env)
        program = os.path.join(out, 'Tone (64)')
        expect(code == 0 and lines == [program], f'64-bit program: {code} {lines} {err}')
        data = open(program, 'rb').read()
        expect(data[:4] == b'\x7fELF', 'the program is an ELF file')
        entries, _ = product_tool.read_archive(data)
        # The schematic, then the certificate file (the default embed-Ruby-libraries mode 16; the
        # build's install folder holds no Ruby library folders).
        expect([(e['name'], e['type'], e['flag']) for e in entries] == [('mod.wbsc', 0, 1), ('cert.pem', 4, 0)],
               f'program entries {[(e["name"], e["type"], e["flag"]) for e in entries]}')
        expect(b'BEGIN CERTIFICATE' in entries[-1]['data'], 'the certificate file is the CA bundle')
        stream = product_tool.schematic_stream(program)
        fields = product_tool.read_program_stream(stream)
        expect(fields['title'] == 'Tone' and fields['options'] & 4 and fields['rgb'] == [255, 255, 255],
               f'program stream {fields}')

        # The program plays its schematic into the private ALSA configuration's file PCM.
        played = os.path.join(folder, 'played.raw')
        config = os.path.join(folder, 'asound.conf')
        with open(config, 'w') as f:
            f.write('pcm.default { type file slave.pcm "nullsink" file "%s" format "raw" '
                    'hint { show on description "Test output" } }\npcm.nullsink { type null }\n' % played)
        play_env = dict(env, ALSA_CONFIG_PATH=config, JACK_DEFAULT_SERVER='wb-no-server-%d' % os.getpid())
        code, _, err = run([program, '--seconds', '1'], play_env)
        expect(code == 0, 'the program ran: ' + err)
        frames = np.fromfile(played, dtype='<i2').reshape(-1, 2) if os.path.exists(played) else np.zeros((0, 2))
        sounding = frames[np.any(frames != 0, axis=1)]
        expect(len(sounding) >= 4410, f'{len(sounding)} frames played')
        expect(np.all(sounding[:, 0] == 8191) and np.all(sounding[:, 1] == -16383),
               f'played values {np.unique(sounding[:, 0])} {np.unique(sounding[:, 1])}')
        # Silence only before the first block rendered (the stream's fill ahead) and after the end.
        first, last = np.flatnonzero(np.any(frames != 0, axis=1))[[0, -1]] if len(sounding) else (0, -1)
        expect(last - first + 1 == len(sounding), 'no gap inside the played part')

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
        # A class id that is no GUID is refused, not exported as all zeros.
        code, lines, err = run([wirebench, 'export', 'plugin', blob, '--answer', '8801=1', '--answer', '9020=nonsense',
                                '--answer', '9014=' + out, '--answer', '9015=' + out], env)
        expect(code == 0 and lines == ['message: The class id "nonsense" is not a GUID.'], f'class id: {code} {lines}')

        # A module with a vision component: the product gets the companion library beside it, and
        # the export names the OpenCV files it will need.
        vision_blob = os.path.join(folder, 'blur.wbm')
        code, _, err = run([wirebench, 'module', 'build', os.path.join(os.path.dirname(module_json), 'vision_blur.json'),
                            vision_blob])
        expect(code == 0, 'module build: ' + err)
        vision_out = os.path.join(folder, 'vision')
        code, lines, err = run([wirebench, 'export', 'exe', vision_blob, '--answer', '8707=0', '--answer', '8708=1',
                                '--answer', '8716=' + vision_out, '--answer', '8724=0'], env)
        expect(code == 0 and len(lines) == 2 and 'opencv' in lines[0].lower(), f'vision export: {code} {lines} {err}')
        expect(os.path.exists(os.path.join(vision_out, 'libwbvision.so')), 'the companion library is beside the program')

        asio_blob = os.path.join(folder, 'jacktone.wbm')
        code, _, err = run([wirebench, 'module', 'build', asio_module_json, asio_blob])
        expect(code == 0, 'module build: ' + err)
        play_into_jack(wirebench, asio_blob, out, env, expect)

    for failure in failures:
        print('FAIL:', failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(*sys.argv[1:]))
