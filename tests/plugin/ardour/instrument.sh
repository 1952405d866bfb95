#!/usr/bin/env bash
# Ardour 7 plays notes through an instrument product: the test instrument of the polyphony checks
# (host MIDI in, MIDI to voices, voices to poly, a sine at each note's frequency, an envelope that
# ends the voice after its release, poly to mono, host audio out; tests/tools/check_poly.py builds
# it) is bundled as an "Instrument|Synth", scanned, and inserted on a MIDI track of Ardour's
# headless session host (instrument.lua). The notes lie in a MIDI region of that track (the dummy
# backend's MIDI generators are out of reach of the Lua bindings); the session is exported to a
# WAV file, which numpy measures here:
#   - silence before the first note;
#   - one note (A4) at 0.5 to 1.0 s: its level and its spectrum's peak at 440 Hz;
#   - a chord of three notes at 1.25 to 1.75 s: about sqrt(3) times the single note's level (each
#     voice sounds at the same amplitude), peaks at the three frequencies;
#   - after the chord ends the level falls window by window, and the voices end in silence.
# A second session host plays the same notes without an export and closes its session: it must
# exit normally, so that the plug-in's teardown inside Ardour is checked by a clean close (the
# export run may abort in Ardour's own export code, see common.sh).
#
#   instrument.sh PLAIN_BUILD
#
# Exit status 77 means Ardour or the plain build is missing (the test is skipped).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
source "$here/common.sh" "$build"
tools=$(cd "$here/../../tools" && pwd)

blob=$(/usr/bin/python3 -c '
import sys
sys.path.insert(0, sys.argv[1])
import check_poly
print(check_poly.instrument_blob(sys.argv[2], sys.argv[3]))' "$tools" "$build/bin/wirebench" "$work") ||
  { echo "FAILED: the instrument did not build"; exit 1; }

name=WirebenchInstrument
bundle_and_scan "$name" 57425643484B000000000000000000AC "$blob" "$build" 24
echo "$scan" | grep -E "Found Plugin|ERROR|<VST3Info" | sed 's/^[[:space:]]*/SCAN: /'
grep -q "Found Plugin: $name" <<<"$scan" || fail "the scanner did not find the plug-in"
if grep -q "\[ERROR\]" <<<"$scan"; then fail "the scanner reported an error"; fi
grep -q 'category="Instrument|Synth"' <<<"$scan" || fail "the scanner did not see an instrument"

export_session "$work/session" "$work/export" "$here/instrument.lua" "$work/session" "$name" 3 "$work/export" \
  69:0.5:1.0 60:1.25:1.75 64:1.25:1.75 67:1.25:1.75
expect_export "$name"
grep -qx "RESULT: notes=4" <<<"$process" || fail "the MIDI region does not hold the four notes"

played=$(VST3_PATH="$work/vst3" timeout -k 10 240 ardour7-lua "$here/instrument.lua" "$work/played" "$name" 3 \
  - 69:0.5:1.0 60:1.25:1.75 64:1.25:1.75 67:1.25:1.75 2>&1)
status=$?
grep "^RESULT:" <<<"$played" | sed 's/^RESULT: /RESULT: no export: /'
[ $status -eq 0 ] || fail "the session host without an export exited with $status: $(tail -1 <<<"$played")"
grep -qx "RESULT: plugin=$name" <<<"$played" || fail "the session host without an export did not insert the plug-in"
grep -qx "RESULT: played=true" <<<"$played" || fail "the transport did not roll"
grep -qx "RESULT: closed=true" <<<"$played" || fail "the session without an export did not close"

measure_export <<'PY'
import sys
import numpy as np
sys.path.insert(0, sys.argv[2])
from wav_files import read_wav
from check_poly import note_hz

samples, rate = read_wav(sys.argv[1])[:2]
x = samples[:, 0]
seg = lambda a, b: x[int(a * rate):int(b * rate)]  # noqa: E731
rms = lambda y: float(np.sqrt(np.mean(np.square(y))))  # noqa: E731

def peaks(y, count):
    """The strongest spectral peaks, at least 4 bins apart, in Hz."""
    spectrum = np.abs(np.fft.rfft(y * np.hanning(len(y))))
    freqs = np.fft.rfftfreq(len(y), 1.0 / rate)
    bins = []
    for i in np.argsort(spectrum)[::-1]:
        if all(abs(int(i) - j) > 3 for j in bins):
            bins.append(int(i))
        if len(bins) == count:
            break
    return sorted(float(freqs[i]) for i in bins)

levels = {"before": rms(seg(0.0, 0.45)), "single": rms(seg(0.7, 1.0)), "chord": rms(seg(1.45, 1.75))}
tail = [rms(seg(t, t + 0.05)) for t in (1.8, 1.85, 1.9, 1.95)]
end = float(np.max(np.abs(seg(2.6, 3.0))))
print("RESULT: rate=%d levels %s tail %s end_peak=%.6f" % (
    rate, " ".join("%s=%.4f" % kv for kv in levels.items()), " ".join("%.4f" % t for t in tail), end))
single_peak = peaks(seg(0.7, 1.0), 1)
chord_peaks = peaks(seg(1.45, 1.75), 3)
print("RESULT: single_peak=%s chord_peaks=%s" % (["%.1f" % p for p in single_peak], ["%.1f" % p for p in chord_peaks]))
bad = []
if rate != 48000:
    bad.append("the export's rate is %d" % rate)
if levels["before"] > 1e-3:
    bad.append("sound before the first note")
if levels["single"] < 0.02:
    bad.append("the note is not heard")
ratio = levels["chord"] / max(levels["single"], 1e-9)
if abs(ratio - np.sqrt(3.0)) > 0.15 * np.sqrt(3.0):
    bad.append("the chord is %.2f times the single note, not about %.2f" % (ratio, np.sqrt(3.0)))
if abs(single_peak[0] - note_hz(69)) > 4.0:
    bad.append("the note sounds at %.1f Hz, not %.1f" % (single_peak[0], note_hz(69)))
for got, want in zip(chord_peaks, sorted(float(note_hz(n)) for n in (60, 64, 67))):
    if abs(got - want) > 4.0:
        bad.append("a chord note sounds at %.1f Hz, not %.1f" % (got, want))
if not all(b < a for a, b in zip(tail, tail[1:])) or tail[0] > levels["chord"]:
    bad.append("the level does not fall after the notes end")
if end > 1e-3:
    bad.append("still sounding at the end (peak %.5f)" % end)
for b in bad:
    print("FAILED: " + b)
sys.exit(1 if bad else 0)
PY

finish_check "instrument check" scanner "$scan" 20 "session host" "$process" 30 \
  "session host without an export" "$played" 30
