#!/usr/bin/env bash
# Ardour 7 plays a product's sequencer clip at its host time: a module whose audio track
# component holds a clip (a 1000 Hz sine of 0.5 s at 0.5 of full scale, placed at beat 2: 1 s at
# 120 beats a minute) is bundled with --sequencer, scanned, and inserted on a silent mono track of
# Ardour's headless session host (sequencer.lua), whose export starts later, at 0.5 s. The
# sequencer follows the host's transport, so the clip must start 0.5 s into the exported file:
# numpy finds its onset within a millisecond, silence before it and after its end, and its
# frequency.
#
#   sequencer.sh PLAIN_BUILD
#
# Exit status 77 means Ardour or the plain build is missing (the test is skipped).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
source "$here/common.sh" "$build"
tools=$(cd "$here/../../tools" && pwd)

/usr/bin/python3 - "$tools" "$work/module.json" <<'PY' || { echo "FAILED: the module did not build"; exit 1; }
import json, math, sys
sys.path.insert(0, sys.argv[1])
import seq_records as R
import wbrun
sine = [[0.5 * math.sin(2 * math.pi * 1000 * i / 48000)] for i in range(24000)]
clip = R.clip(0, 2.0, 24000.0, R.SAMPLES, 0.0, R.wave(sine, 1, 48000), name="sine")
module = wbrun.module("seq", [wbrun.io("In", "Mono", 2, 4, "in"),
                              {"type": 804, "label": "Audio", "x": 10, "y": 2, "data": R.data(R.track([clip]))},
                              wbrun.io("Out", "Mono", 40, 4, "out")], [((0, 0), (1, 0)), ((1, 0), (2, 0))])
json.dump(module, open(sys.argv[2], "w"))
PY

name=WirebenchSequencer
# The tracks travel in the bundle's own entry: always bundled.
WB_PRODUCT_BY_EXPORT=0 bundle_and_scan "$name" 57425643484B000000000000000000AD "$work/module.json" "$build" 5 --sequencer
echo "$scan" | grep -E "Found Plugin|ERROR" | sed 's/^[[:space:]]*/SCAN: /'
grep -q "Found Plugin: $name" <<<"$scan" || fail "the scanner did not find the plug-in"

export_session "$work/session" "$work/export" "$here/sequencer.lua" "$work/session" "$name" 0.5 2.5 "$work/export"
expect_export "$name"

measure_export <<'PY'
import sys
import numpy as np
sys.path.insert(0, sys.argv[2])
from wav_files import read_wav

samples, rate = read_wav(sys.argv[1])[:2]
x = samples[:, 0]
loud = np.flatnonzero(np.abs(x) > 1e-3)
onset = int(loud[0]) if len(loud) else -1
end = int(loud[-1]) + 1 if len(loud) else -1
seg = x[int(0.6 * rate):int(0.9 * rate)]
spectrum = np.abs(np.fft.rfft(seg * np.hanning(len(seg))))
peak = float(np.fft.rfftfreq(len(seg), 1.0 / rate)[int(np.argmax(spectrum))])
print("RESULT: rate=%d onset=%d end=%d peak_hz=%.1f level=%.4f" % (rate, onset, end, peak, float(np.max(np.abs(x)))))
bad = []
if rate != 48000:
    bad.append("the export's rate is %d" % rate)
if abs(onset - 24000) > 48:
    bad.append("the clip starts at sample %d of the export, not 24000 (its host time, 1 s, less the export's start)" % onset)
if abs(end - 48000) > 48:
    bad.append("the clip ends at sample %d of the export, not 48000" % end)
if abs(peak - 1000.0) > 5.0:
    bad.append("the clip sounds at %.1f Hz" % peak)
for b in bad:
    print("FAILED: " + b)
sys.exit(1 if bad else 0)
PY

finish_check "sequencer check" scanner "$scan" 20 "session host" "$process" 30
