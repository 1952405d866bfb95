# What the Ardour checks share (sourced): the skip when Ardour or the plain build is missing (exit
# status 77), a work folder that is also HOME (the scanner's cache and Ardour's settings stay in
# there), `fail`, the product bundled from a module and scanned, the exported WAV file measured,
# and the end of a check.
#
#   source common.sh PLAIN_BUILD
#   bundle_and_scan NAME CLASS_ID MODULE BUILD [CATEGORY [BUNDLE_OPTION...]]
#                                          # sets $scan (the scanner's output); the bundle is
#                                          # $work/vst3; CATEGORY 5 by default
# With WB_PRODUCT_BY_EXPORT=1 the product is written by `wirebench export plugin` (the 64-bit
# VST 3 record, its dialog answered) instead of `wirebench bundle`: the plug-in keeps NAME, its
# bundle is "NAME (64).vst3".
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [ ! -x "$scanner" ] || ! command -v ardour7-lua >/dev/null; then
  echo "SKIP: Ardour 7 is not installed"
  exit 77
fi
if [ ! -x "$1/bin/wirebench" ]; then
  echo "SKIP: no plain build at $1"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The settings too (ours and Ardour's): with XDG_CONFIG_HOME set they would be the caller's.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME"
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

bundle_and_scan() {
  local name=$1 class_id=$2 module=$3 build=$4 category=${5:-5}
  local extra=("${@:6}")
  if [[ "$module" == *.json ]]; then
    # The toolbox's modules that the JSON names are this build's files.
    if grep -q '"toolbox"' "$module"; then
      /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/../toolbox_modules.py" "$build" "$module" "$work/module.json" ||
        { echo "FAILED: the toolbox's modules"; exit 1; }
      module=$work/module.json
    fi
    "$build/bin/wirebench" module build "$module" "$work/module.bin" || { echo "FAILED: module build"; exit 1; }
    module=$work/module.bin
  fi
  local file=$name
  if [ "${WB_PRODUCT_BY_EXPORT:-0}" = 1 ]; then
    file="$name (64)"
    # The class id box takes the GUID's registry form, whose first three groups are the host's
    # bytes reversed (docs/cli.md, `product list`): the same host id as the bundle's.
    local c=$class_id
    local guid="${c:6:2}${c:4:2}${c:2:2}${c:0:2}-${c:10:2}${c:8:2}-${c:14:2}${c:12:2}-${c:16:4}-${c:20:12}"
    "$build/bin/wirebench" export plugin "$module" --answer 8801=1 --answer 9007=0 --answer 9008=1 \
      --answer "9009=$name" --answer "9010=$category" --answer "9020=$guid" --answer "9015=$work/vst3" \
      --answer 9025=0 >/dev/null || { echo "FAILED: export"; exit 1; }
  else
    "$build/bin/wirebench" bundle "$module" "$work/vst3" --name "$name" --category "$category" --class-id "$class_id" \
      "${extra[@]}" >/dev/null || { echo "FAILED: bundle"; exit 1; }
  fi
  # Ardour keeps the scan only while its cache file is not older than the library, and the
  # scanner stamps the cache with whole seconds: a library written within the current second
  # would count as changed since its scan. Its time is set to a whole second in the past.
  touch -d "@$(($(date +%s) - 2))" "$work/vst3/$file.vst3/Contents/x86_64-linux/$file.so"
  scan=$(LD_LIBRARY_PATH=/usr/lib/ardour7 timeout -k 10 120 "$scanner" -v -f "$work/vst3/$file.vst3" 2>&1)
}

# Ardour 7.3's headless host corrupts its heap in an export now and then, with or without a
# plug-in in the session ("double free or corruption" in its export graph or in its export
# channels): it aborts during the export or in the close after it. A run that dies of a signal
# before its export is done runs once more in a fresh session folder; an exit after a complete
# export is noted, not failed. Sets $process and $status.
#   export_session SESSION EXPORT_FOLDER SCRIPT ARGUMENT...
export_session() {
  local session=$1 folder=$2 attempt
  shift 2
  for attempt in 1 2; do
    rm -rf "$session" "$folder"
    mkdir -p "$folder"
    process=$(VST3_PATH="$work/vst3" timeout -k 10 240 ardour7-lua "$@" 2>&1)
    status=$?
    if grep -qx "RESULT: exported=true" <<<"$process"; then
      [ $status -eq 0 ] || echo "NOTE: the session host exited with $status after the export: $(tail -1 <<<"$process")"
      status=0
      return
    fi
    [ $status -ge 128 ] && [ $status -ne 137 ] || return
    echo "NOTE: the session host died with $status before its export was done: $(tail -1 <<<"$process")"
  done
}

# Judges the session host's export run (export_session) for the plug-in NAME: its RESULT lines
# shown, a clean exit, the plug-in inserted and the export done.
#   expect_export NAME
expect_export() {
  grep "^RESULT:" <<<"$process"
  [ $status -eq 0 ] || fail "the session host exited with $status"
  grep -qx "RESULT: plugin=$1" <<<"$process" || fail "the session host did not insert the plug-in"
  grep -qx "RESULT: exported=true" <<<"$process" || fail "the export failed"
}

# Runs a python measurement (the script on standard input) on the WAV file that the export wrote
# into $work/export, with the file and the folder of the tools checks ($tools) as its arguments;
# fails when there is no such file or the script exits otherwise than 0.
#   measure_export <<'PY' ... PY
measure_export() {
  local wav
  wav=$(ls "$work"/export/*.wav 2>/dev/null | head -1)
  if [ -z "$wav" ]; then
    fail "the export wrote no WAV file"
    return
  fi
  /usr/bin/python3 - "$wav" "$tools" || failed=1
}

# Ends a check: after a failure the last lines of each named output and exit status 1, else
# "RESULT: ardour NAME passed".
#   finish_check NAME [LABEL OUTPUT LINES]...
finish_check() {
  local name=$1
  shift
  if [ $failed -ne 0 ]; then
    while [ $# -ge 3 ]; do
      echo "--- $1"
      echo "$2" | tail -"$3"
      shift 3
    done
    exit 1
  fi
  echo "RESULT: ardour $name passed"
}
