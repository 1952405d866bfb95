#!/usr/bin/env bash
# Ardour 7 on a product whose script never returns (tests/plugin/fixtures/knob_hang.json: the
# README's knob gain, its knob feeding a Ruby component whose event loops for ever): when the host
# sets the knob, the engine's process call comes back within the product's script time-out (8000
# ms) and a second, the component is switched off with the time-out message on standard error,
# the sound goes on at the knob's level, and the saved session opens again in a second process
# (whose restore of the knob fires the event once more) with the knob as it was set.
#
#   hang.sh PLAIN_BUILD MODULE
#
# Exit status 77 means Ardour or the plain build is missing (the test is skipped).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 module=$2
source "$here/common.sh" "$build"
name=KnobHang timeout_ms=8000

bundle_and_scan "$name" 57425643484B0000000000000000B0A3 "$module" "$build"
grep -q "Found Plugin: $name" <<<"$scan" || { echo "$scan"; echo "FAILED: the scanner did not find the plug-in"; exit 1; }

near() {  # near VALUE EXPECTED: within 0.5 dB
  awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; exit !(a != "" && d < 0.5 && d > -0.5) }'
}
level() {  # level OUTPUT STEP
  sed -n "s/^RESULT: $2 peak_out=\([^ ]*\)$/\1/p" <<<"$1"
}
process=$(VST3_PATH="$work/vst3" timeout -k 10 120 ardour7-lua "$here/hang.lua" "$work/session" "$name" 0.25 2>&1)
status=$?
grep "^RESULT:" <<<"$process"
[ $status -eq 0 ] || fail "the session host exited with $status (a hang ends in 124)"
near "$(level "$process" default)" -24.02 || fail "the knob at 0.5 does not give -24.02 dBFS"
held=$(sed -n 's/^RESULT: held_ms=//p' <<<"$process")
[ -n "$held" ] && [ "$held" -ge $((timeout_ms - 1000)) ] && [ "$held" -le $((timeout_ms + 1000)) ] ||
  fail "the process call was held ${held:-?} ms, not the time-out (${timeout_ms} ms) within a second"
grep -q "^Wirebench: Ruby component.*: .*The script ran longer than its time-out" <<<"$process" ||
  fail "no time-out message on standard error"
near "$(level "$process" set)" -30.04 || fail "the knob set to 0.25 does not give -30.04 dBFS"
grep -q "^RESULT: saved$" <<<"$process" || fail "the session was not saved"

reload=$(VST3_PATH="$work/vst3" timeout -k 10 120 ardour7-lua "$here/reload.lua" "$work/session" 2>&1)
status=$?
grep "^RESULT:" <<<"$reload"
[ $status -eq 0 ] || fail "the reload exited with $status (a hang ends in 124)"
grep -q "^RESULT: reloaded=$name$" <<<"$reload" || fail "the reloaded session lost the plug-in"
grep -q "^RESULT: reloaded_value Knob=0.25$" <<<"$reload" || fail "the reloaded knob is not at 0.25"
near "$(level "$reload" reloaded)" -30.04 || fail "the reloaded session does not give -30.04 dBFS"

finish_check hang scanner "$scan" 20 "session host" "$process" 30 reload "$reload" 30
