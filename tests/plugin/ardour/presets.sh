#!/usr/bin/env bash
# Ardour 7 on a product whose gain is a preset parameter (the preset manager's host parameter and
# program list): Ardour's headless session host (ardour7-lua, dummy audio backend, a -18 dBFS sine
# in) lists the parameter with its name and range, sets it, switches the programs from the host
# and saves the session (presets_process.lua); the state chunk Ardour saved is decoded here; a
# second process reloads the session (reload.lua), and a third one reloads it with Ardour's own
# saved parameter values taken out of the session file, so that only the plug-in's state
# (getState / setState) can bring the value back. A hang (a restart of the component inside
# Ardour's program change would be one) ends in the time-out and fails.
#
#   presets.sh PLAIN_BUILD MODULE NAME TITLE CHUNK [PROGRAM=DB...]
#
# MODULE: the JSON shape (or blob) of the product: In -> in * gain -> Out, gain the preset
# parameter titled TITLE, 0.5 at first (tests/plugin/fixtures/preset_gain.json, whose programs are
# "Half" 0.5, "Quarter" 0.25 and "Full" 1.0; tests/plugin/fixtures/knob_gain.json, the README's
# knob). NAME: the plug-in's name. CHUNK: what the saved state holds after the steps ("programs=N
# current=C names=... values=..."). Each PROGRAM=DB is a program chosen from the host, in that
# order, and the level it gives. Exit status 77 means Ardour or the plain build is missing (the
# test is skipped).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 module=$2 name=$3 title=$4 chunk_line=$5
shift 5
programs=("$@")
source "$here/common.sh" "$build"
expect() {  # expect OUTPUT LINE: the output holds the line
  grep -qxF "$2" <<<"$1" || fail "expected \"$2\""
}
# expect_level OUTPUT STEP DB: the line "RESULT: STEP peak_out=X" with X within 0.5 dB of DB (the
# meter may catch the sine's peak a little low in a short measure; the steps lie 2.5 dB apart).
expect_level() {
  local got
  got=$(sed -n "s/^RESULT: $2 peak_out=\([^ ]*\)$/\1/p" <<<"$1")
  awk -v a="$got" -v b="$3" 'BEGIN { d = a - b; exit !(a != "" && d < 0.5 && d > -0.5) }' ||
    fail "$2: the level is ${got:-missing}, not $3 dBFS"
}

bundle_and_scan "$name" 57425643484B000000000000000000AB "$module" "$build"
grep -q "Found Plugin: $name" <<<"$scan" || { echo "$scan"; echo "FAILED: the scanner did not find the plug-in"; exit 1; }

# The levels: 20 log10(gain) below the -18 dBFS sine.
process=$(VST3_PATH="$work/vst3" timeout -k 10 180 ardour7-lua "$here/presets_process.lua" "$work/session" "$name" "$title" \
  "${programs[@]%%=*}" 2>&1)
status=$?
grep "^RESULT:" <<<"$process"
[ $status -eq 0 ] || fail "the session host exited with $status (a hang ends in 124)"
expect "$process" "RESULT: plugin=$name"
expect "$process" "RESULT: parameters=1"
expect "$process" "RESULT: parameter 0 name=$title lower=0 upper=1 value=0.5"
expect_level "$process" default -24.02
expect_level "$process" set -36.06
for program in "${programs[@]}"; do
  expect "$process" "RESULT: program ${program%%=*}"
  expect_level "$process" "program_${program%%=*}" "${program#*=}"
done
expect_level "$process" set_again -20.50
expect "$process" "RESULT: saved"

# The chunk Ardour saved: its preset container ("VST3", version, class id, list offset; the list
# names the "Comp" entry), whose bytes are getState's: i32 length, "/C/", i32 state version, then
# the preset file of all programs ("WbCa", version, count, current program, names, blocks).
decode() {
  /usr/bin/python3 - "$1" "$name" <<'PY'
import base64, struct, sys
import xml.etree.ElementTree as ET
for processor in ET.parse(sys.argv[1]).iter("Processor"):
    if processor.get("type") == "vst3" and processor.get("name") == sys.argv[2]:
        chunk = base64.b64decode(processor.find("vst3").find("chunk").text)
        break
else:
    sys.exit("RESULT: chunk=missing")
assert chunk[:4] == b"VST3", chunk[:4]
(list_at,) = struct.unpack_from("<q", chunk, 40)
assert chunk[list_at:list_at + 4] == b"List"
(entries,) = struct.unpack_from("<i", chunk, list_at + 4)
comp = None
for k in range(entries):
    ident, at, size = struct.unpack_from("<4sqq", chunk, list_at + 8 + 20 * k)
    if ident == b"Comp":
        comp = chunk[at:at + size]
(length,) = struct.unpack_from("<i", comp, 0)
state = comp[4:]
assert length == len(state), (length, len(state))
assert state[:3] == b"/C/"
(version,) = struct.unpack_from("<i", state, 3)
assert state[7:11] == b"WbCa"
fileversion, count, current = struct.unpack_from("<IIi", state, 11)
at = 23
names = []
for _ in range(count):
    n = state[at]
    names.append(state[at + 1:at + 1 + n].decode())
    at += 1 + n
(blocks,) = struct.unpack_from("<I", state, at)
at += 4
values = []
for _ in range(blocks):
    kind, n = struct.unpack_from("<II", state, at)
    assert kind == 0, kind
    values += ["%g" % v for v in struct.unpack_from("<%df" % n, state, at + 8)]
    at += 8 + 4 * n
assert at == len(state), (at, len(state))
print(f"RESULT: chunk version={version} file={fileversion} programs={count} current={current} "
      f"names={','.join(names)} values={','.join(values)}")
PY
}
chunk=$(decode "$work/session/check.ardour")
echo "$chunk"
expect "$chunk" "RESULT: chunk version=1 file=2 $chunk_line"

reload=$(VST3_PATH="$work/vst3" timeout -k 10 180 ardour7-lua "$here/reload.lua" "$work/session" 2>&1)
grep "^RESULT:" <<<"$reload" | sed 's/^RESULT: /RESULT: first /'
expect "$reload" "RESULT: reloaded=$name"
expect "$reload" "RESULT: reloaded_value $title=0.75"
expect_level "$reload" reloaded -20.50

# Ardour's own copy of the parameter values goes (the plug-in's ports and its controllables);
# what comes back is what setState restores.
/usr/bin/python3 - "$work/session/check.ardour" "$name" <<'PY'
import sys
import xml.etree.ElementTree as ET
tree = ET.parse(sys.argv[1])
removed = 0
for processor in tree.iter("Processor"):
    if processor.get("type") == "vst3" and processor.get("name") == sys.argv[2]:
        node = processor.find("vst3")
        for port in node.findall("Port"):
            node.remove(port)
            removed += 1
        for control in processor.findall("Controllable"):
            if control.get("parameter") is not None:
                processor.remove(control)
                removed += 1
tree.write(sys.argv[1])
print(f"RESULT: stripped {removed} saved values")
PY
stripped=$(VST3_PATH="$work/vst3" timeout -k 10 180 ardour7-lua "$here/reload.lua" "$work/session" 2>&1)
grep "^RESULT:" <<<"$stripped" | sed 's/^RESULT: /RESULT: stripped /'
expect "$stripped" "RESULT: reloaded=$name"
expect "$stripped" "RESULT: reloaded_value $title=0.75"
expect_level "$stripped" reloaded -20.50

finish_check "presets check" "session host" "$process" 30 reload "$reload" 20 "stripped reload" "$stripped" 20
