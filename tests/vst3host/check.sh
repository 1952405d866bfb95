#!/usr/bin/env bash
# Our own test host on a product of the plain build, as a user makes it: `wirebench bundle` writes
# the product, which links no sanitizer runtime (so any host can load it), and `wbvst3host` runs it
# without any sanitizer option and prints its buses and the levels of a -18 dBFS sine in and of
# what comes out.
#
#   check.sh BUILD MODULE EXPECTED_OUT_DB [EXPECTED_LINE...]
#
# BUILD is a plain build (bin/wirebench, bin/wbvst3host and the plug-in library they bundle:
# build/, or build32/ inside its i386 system);
# MODULE a module blob or the JSON shape that `wirebench module build` turns into one (a component
# {"toolbox": FILE} in it is that module file of the build's toolbox, tests/plugin/toolbox_modules.py). Each
# EXPECTED_LINE must be a whole line of what wbvst3host prints.
set -uo pipefail
build=$1 module=$2 expected_out=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS TSAN_OPTIONS LD_PRELOAD
# The settings too: with XDG_CONFIG_HOME set they would be the caller's, not HOME's.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME"
# A JSON that names modules of the toolbox takes this build's files.
if [[ "$module" == *.json ]] && grep -q '"toolbox"' "$module"; then
  /usr/bin/python3 "$(dirname "$0")/../plugin/toolbox_modules.py" "$build" "$module" "$work/module.json" ||
    { echo "FAILED: the toolbox's modules"; exit 1; }
  module=$work/module.json
fi

# The export's line for its test host, which it does not start without a display (a start would
# only end at once): it names the reason, and the log it names says it in full. Sets `log`.
no_display() {
  log=$(sed -n "s/^test host not started: there is no X display to show the plug-in's editor on (DISPLAY is not set); \(.*\/Host Check\.vst3host\.log\) says why$/\1/p" \
    <<<"$exported")
  [ -n "$log" ] || { echo "FAILED: the export does not say that the test host was not started for want of a display"; exit 1; }
  grep -q "^The test host (.*wbvst3host) was not started: there is no X display" "$log" ||
    { echo "FAILED: the test host's log does not say why it was not started"; cat "$log"; exit 1; }
  ! grep -q '^test host started' <<<"$exported" || { echo "FAILED: a test host reported started without a display"; exit 1; }
}

if [ "${WB_PRODUCT_BY_EXPORT:-0}" = 1 ]; then
  if [ "$(getconf LONG_BIT)" = 32 ]; then
    # In the 32-bit tree: the VST 3 record of the 32-bit processor, its dialog answered, with the
    # launch of the test host of its bitness: this build's own, which is not started without a
    # display, and the export says so and why (the host below then plays the product).
    records=(--answer 9007=1 --answer 9008=0)
    exported=$(env -u DISPLAY "$build/bin/wirebench" export plugin "$module" --answer 8801=1 "${records[@]}" \
      --answer "9009=Host Check" --answer 9012=Wirebench --answer "9015=$work/vst3" --answer 9024=1 --answer 9025=0) ||
      { echo "FAILED: export"; echo "$exported"; exit 1; }
    echo "$exported"
    product=$(grep '\.so$' <<<"$exported" | tail -n 1)
    no_display
    cat "$log"
  else
    # The product as a user writes it with the export command from the module as it is (JSON or
    # blob), answering only the name and the folders: the rest are the dialog's defaults. The
    # 32-bit record, which the 32-bit folder chooses (a 64-bit build chooses the 64-bit one alone
    # by default), is written when a 32-bit template is found (build32/ beside this tree), else
    # skipped, its message naming the file and why, and the export still succeeds. The test host that the export starts with the
    # product's editor is not started without a display: the export says so and why.
    exported=$(env -u DISPLAY "$build/bin/wirebench" export plugin "$module" --answer "9009=Host Check" \
      --answer "9015=$work/vst3" --answer "9014=$HOME/.vst3") || { echo "FAILED: export"; echo "$exported"; exit 1; }
    echo "$exported"
    # The libraries it wrote are its lines that name one; a line after them names the test host's log.
    product=$(grep '\.so$' <<<"$exported" | tail -n 1)
    [ "$product" = "$work/vst3/Host Check (64).vst3/Contents/x86_64-linux/Host Check (64).so" ] ||
      { echo "FAILED: the export wrote no 64-bit plug-in"; exit 1; }
    grep -q "^test host not started: there is no X display to show the plug-in's editor on (DISPLAY is not set); .*/Host Check (64)\.vst3host\.log says why$" \
      <<<"$exported" || { echo "FAILED: the export does not say why the 64-bit test host was not started"; exit 1; }
    x86="$HOME/.vst3/Host Check.vst3/Contents/i386-linux/Host Check.so"
    grep -qxF "$x86" <<<"$exported" || grep -qF "$x86: this build has no 32-bit VST 3 plug-in template (" \
      <<<"$exported" || { echo "FAILED: the 32-bit record is neither written nor named with its reason"; exit 1; }
    # The 32-bit plug-in's launch asks for the 32-bit test host (build32/'s): on a machine that
    # cannot run it outside its i386 system the log says so; where it runs, it plays the product.
    if grep -qxF "$x86" <<<"$exported" && [ -x "$build/../build32/bin/wbvst3host" ]; then
      log32=$(sed -n 's/^test host not started: this machine cannot run it; \(.*\/Host Check\.vst3host\.log\) says why$/\1/p' \
        <<<"$exported")
      started=$(sed -n 's/^test host started; its levels go to \(.*\/Host Check\.vst3host\.log\)$/\1/p' <<<"$exported")
      if [ -n "$log32" ]; then
        grep -q "^The 32-bit test host (.*build32/bin/wbvst3host) was not started: this machine cannot run 32-bit (i386) programs: " \
          "$log32" || { echo "FAILED: the 32-bit test host's log does not say why it was not started"; cat "$log32"; exit 1; }
      elif [ -n "$started" ]; then
        echo "FAILED: the export reported a test host started without a display"; exit 1
      else
        # A machine that runs it: the 32-bit host is not started for want of a display, and said so.
        no_display
      fi
    fi
  fi
else
  if [[ "$module" == *.json ]]; then
    "$build/bin/wirebench" module build "$module" "$work/module.bin" || { echo "FAILED: module build"; exit 1; }
    module=$work/module.bin
  fi
  product=$("$build/bin/wirebench" bundle "$module" "$work/vst3" --name "Host Check" --vendor Wirebench) ||
    { echo "FAILED: bundle"; exit 1; }
fi
echo "product: $product"

failed=0
needed=$(readelf -d "$product" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
echo "needs: $needed"
if grep -Eq 'lib(asan|ubsan|tsan|lsan)|clang_rt' <<<"$needed"; then
  echo "FAILED: the product links a sanitizer runtime"
  failed=1
fi

out=$(timeout 120 "$build/bin/wbvst3host" "$product" 2>&1)
status=$?
echo "$out"
if [ $status -ne 0 ]; then
  echo "FAILED: wbvst3host exited with $status"
  exit 1
fi
levels=$(grep -E '^level in: ' <<<"$out")
[ -n "$levels" ] || { echo "FAILED: no level line"; exit 1; }
level_in=$(sed -n 's/^level in: \([^ ]*\) dBFS.*/\1/p' <<<"$levels")
level_out=$(sed -n 's/.*level out: \([^ ]*\) dBFS.*/\1/p' <<<"$levels")
near() {  # near VALUE EXPECTED: within 0.05 dB
  awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; exit !(d < 0.05 && d > -0.05) }'
}
near "$level_in" -18 || { echo "FAILED: the sine came in at $level_in dBFS, not -18"; failed=1; }
near "$level_out" "$expected_out" || { echo "FAILED: the product put out $level_out dBFS, not $expected_out"; failed=1; }
for line in "$@"; do
  grep -qxF "$line" <<<"$out" || { echo "FAILED: no line \"$line\""; failed=1; }
done
[ $failed -eq 0 ] && echo "RESULT: test host check passed"
exit $failed
