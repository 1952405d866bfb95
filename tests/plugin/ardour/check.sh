#!/usr/bin/env bash
# Ardour 7 as a second opinion on the plug-in (its VST 3 host is its own implementation): the
# VST 3 scanner must accept a product made by `wirebench bundle`, and the headless session host
# (ardour7-lua, dummy audio backend) must insert it on a track fed by a sine, process audio at the
# expected level, save the session and, in a second process, reload it with the plug-in in place.
#
#   check.sh PLAIN_BUILD MODULE EXPECTED_OUT_DB
#
# MODULE is a module blob, or the JSON shape that `wirebench module build` turns into one.
# PLAIN_BUILD is a build without sanitizers (Ardour cannot run with AddressSanitizer preloaded),
# holding bin/wirebench and the plug-in library it bundles. EXPECTED_OUT_DB is the track's peak
# after the plug-in in dBFS ("-inf" for silence). Findings are printed as RESULT lines; the
# scanner is judged by its output ("Found Plugin:" and no "[ERROR]"), not by its exit status.
# Exit status 77 means Ardour or the plain build is missing (the test is skipped).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 module=$2 expected_out=$3
source "$here/common.sh" "$build"

name=WirebenchCheck
bundle_and_scan "$name" 57425643484B000000000000000000AA "$module" "$build"
echo "$scan" | grep -E "Found Plugin|ERROR|<VST3Info" | sed 's/^[[:space:]]*/SCAN: /'
grep -q "Found Plugin: $name" <<<"$scan" || fail "the scanner did not find the plug-in"
if grep -q "\[ERROR\]" <<<"$scan"; then fail "the scanner reported an error"; fi

process=$(VST3_PATH="$work/vst3" timeout -k 10 180 ardour7-lua "$here/process.lua" "$work/session" "$name" 2>&1)
grep "^RESULT:" <<<"$process"
grep -q "^RESULT: plugin=$name$" <<<"$process" || fail "the session host did not insert the plug-in"
grep -q "^RESULT: saved$" <<<"$process" || fail "the session was not saved"
levels=$(grep -o "peak_in=[^ ]* peak_out=[^ ]*" <<<"$process")
peak_in=$(sed -n 's/peak_in=\([^ ]*\).*/\1/p' <<<"$levels")
peak_out=$(sed -n 's/.*peak_out=\([^ ]*\)/\1/p' <<<"$levels")
near() {  # near VALUE EXPECTED: within 0.5 dB, or both -inf
  [ "$1" = "$2" ] && return 0
  [ "$2" = "-inf" ] || [ "$1" = "-inf" ] && return 1
  awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; exit !(d < 0.5 && d > -0.5) }'
}
near "$peak_in" -18 || fail "the sine came in at $peak_in dBFS, not -18"
near "$peak_out" "$expected_out" || fail "the plug-in put out $peak_out dBFS, not $expected_out"

# What the session file keeps of the plug-in's state (getState's chunk, saved by Ardour as text
# inside the plug-in's vst3 node).
saved_state=$(/usr/bin/python3 - "$work/session/check.ardour" "$name" <<'PY'
import sys
import xml.etree.ElementTree as ET
for processor in ET.parse(sys.argv[1]).iter("Processor"):
    if processor.get("type") == "vst3" and processor.get("name") == sys.argv[2]:
        node = processor.find("vst3")
        parts = [] if node is None else [f"{c.tag}:{len((c.text or '').strip())}" for c in node]
        print(" ".join(parts) if parts else "none")
        break
else:
    print("missing")
PY
)
echo "RESULT: saved_state=$saved_state"
[ "$saved_state" != missing ] || fail "the saved session holds no plug-in"

reload=$(VST3_PATH="$work/vst3" timeout -k 10 180 ardour7-lua "$here/reload.lua" "$work/session" 2>&1)
grep "^RESULT:" <<<"$reload"
grep -q "^RESULT: reloaded=$name$" <<<"$reload" || fail "the reloaded session lost the plug-in"
reloaded_out=$(sed -n 's/^RESULT: reloaded peak_out=//p' <<<"$reload")
near "$reloaded_out" "$expected_out" || fail "after the reload the plug-in put out $reloaded_out dBFS"

finish_check check scanner "$scan" 20 "session host" "$process" 30 reload "$reload" 30
