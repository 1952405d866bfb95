#!/usr/bin/env bash
# Ardour's headless session host plays a product whose tickers and timer count into its output
# (tests/plugin/fixtures/ticker_counts.json: its first output is the sum of the counts of the 10,
# 25 and 40 ms tickers and of a 10 ms custom timer started by its After Load component, times
# 0.00025): the track's level after the plug-in grows from each one-second window to the next.
# The count after about two seconds is printed, read back from the level.
#
#   timers.sh PLAIN_BUILD MODULE
#
# Exit status 77 means Ardour or the plain build is missing (the test is skipped).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 module=$2
source "$here/common.sh" "$build"

name=WirebenchTimers
bundle_and_scan "$name" 57425643484B0000000000000000AA06 "$module" "$build"
grep -q "Found Plugin: $name" <<<"$scan" || fail "the scanner did not find the plug-in"

process=$(VST3_PATH="$work/vst3" timeout -k 10 180 ardour7-lua "$here/timers.lua" "$work/session" "$name" 2>&1)
grep "^RESULT:" <<<"$process"
grep -q "^RESULT: plugin=$name$" <<<"$process" || fail "the session host did not insert the plug-in"
peaks=$(sed -n 's/^RESULT: window [0-9] peak_out=//p' <<<"$process" | tr '\n' ' ')
/usr/bin/python3 - $peaks <<'PY' || failed=1
import sys
peaks = [float(p) for p in sys.argv[1:]]
if len(peaks) != 3:
    sys.exit("FAILED: %d one-second windows measured, not 3" % len(peaks))
print("RESULT: counts (sum of the four) after 1, 2 and 3 s: " +
      ", ".join("%d" % round(10 ** (p / 20) / 0.00025) if p > -200 else "0" for p in peaks))
if peaks[0] < -200 or any(b <= a for a, b in zip(peaks, peaks[1:])):
    sys.exit("FAILED: the level does not grow from one second to the next: %s dBFS" % peaks)
PY

finish_check timers scanner "$scan" 20 "session host" "$process" 30
