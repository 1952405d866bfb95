#!/usr/bin/env bash
# Two Wirebench products in one Ardour process, each loaded first in turn: the README's knob gain
# (its knob at 0.5: 6 dB down) with the preset gain product (tests/plugin/fixtures/
# preset_gain.json, its parameter at 0.5), and the knob gain exported under two names. Every
# product runs its own Ruby scripts whichever library the process loaded first, so on a -18 dBFS
# sine each takes its 6 dB: -30.04 dBFS after both, -24.02 after either alone. And RbHalf with
# RbQuarter (tests/plugin/fixtures/rb_half.json, rb_quarter.json), whose scripts define the same
# top-level class and global with values of their own: each keeps its own, 0.5 (-24.02 alone) and
# 0.25 (-30.04 alone), -36.06 after both.
#
#   two_products.sh PLAIN_BUILD PRESET_MODULE
#
# Exit status 77 means Ardour or the plain build is missing (the test is skipped).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 preset_module=$2
source "$here/common.sh" "$build"

/usr/bin/python3 "$here/../../vst3host/readme_knob_gain.py" "$build" "$work/knob.hom" || { echo "FAILED: knob gain"; exit 1; }
# The knob gain exported as the README's step 7 does it, under each name.
for pair in KnobGain:57425643484B0000000000000000B001 KnobGainTwo:57425643484B0000000000000000B002; do
  name=${pair%%:*} id=${pair#*:}
  guid="${id:0:8}-${id:8:4}-${id:12:4}-${id:16:4}-${id:20:12}"
  "$build/bin/wirebench" export plugin "$work/knob.hom" --answer 8801=1 --answer 9007=0 --answer 9008=1 \
    --answer "9009=$name" --answer 9010=5 --answer "9020=$guid" --answer "9015=$work/vst3" --answer 9025=0 \
    >/dev/null || { echo "FAILED: export of $name"; exit 1; }
done
bundle_and_scan WirebenchPresets 57425643484B000000000000000000AB "$preset_module" "$build"
fixtures=$(dirname "$preset_module")
bundle_and_scan RbHalf 57425643484B0000000000000000B0A1 "$fixtures/rb_half.json" "$build"
bundle_and_scan RbQuarter 57425643484B0000000000000000B0A2 "$fixtures/rb_quarter.json" "$build"
for bundle in "$work"/vst3/*.vst3; do
  file=$(basename "$bundle" .vst3)
  touch -d "@$(($(date +%s) - 2))" "$bundle/Contents/x86_64-linux/$file.so"
  scan=$(LD_LIBRARY_PATH=/usr/lib/ardour7 timeout -k 10 120 "$scanner" -v -f "$bundle" 2>&1)
  grep -q "Found Plugin:" <<<"$scan" || fail "the scanner did not find $file"
done

near() {  # near VALUE EXPECTED: within 0.5 dB
  awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; exit !(a != "" && d < 0.5 && d > -0.5) }'
}
# Each order with the levels after both, after the second alone and after the first alone.
for order in "KnobGain WirebenchPresets -30.04 -24.02 -24.02" "WirebenchPresets KnobGain -30.04 -24.02 -24.02" \
  "KnobGain KnobGainTwo -30.04 -24.02 -24.02" "KnobGainTwo KnobGain -30.04 -24.02 -24.02" \
  "RbHalf RbQuarter -36.06 -30.04 -24.02" "RbQuarter RbHalf -36.06 -24.02 -30.04"; do
  read -r first second both second_alone first_alone <<<"$order"
  process=$(VST3_PATH="$work/vst3" timeout -k 10 180 ardour7-lua "$here/two_products.lua" "$work/session-$first-$second" \
    "$first" "$second" 2>&1)
  status=$?
  sed -n "s/^RESULT: /RESULT: $first then $second: /p" <<<"$process"
  [ $status -eq 0 ] || fail "$first then $second: the session host exited with $status"
  for expected in "both $both" "first $first_alone" "second $second_alone"; do
    read -r which db <<<"$expected"
    got=$(sed -n "s/^RESULT: $which peak_out=\([^ ]*\)$/\1/p" <<<"$process")
      near "$got" "$db" || fail "$first then $second: $which gives ${got:-no level}, not $db dBFS"
  done
  [ $failed -eq 0 ] || { echo "--- $first then $second"; tail -20 <<<"$process"; }
done

finish_check "two products" scanner "$scan" 20
