#!/usr/bin/env bash
# The render corpus of the two builds: the schematics of the stream kinds', render and polyphony
# checks (tests/tools/check_stream_kinds.py, check_render.py, check_poly.py, every case) rendered
# by the 64-bit wirebench and by the 32-bit one inside the i386 system, each WAV kept under
# WB_RENDER_CORPUS (tests/tools/wbrun.py), then compared sample for sample by
# tests/tools/compare_render_corpus.py, which names every allowed difference and its tolerance.
# The checks themselves run on the machine for both builds; their 32-bit commands go through a
# wrapper named wirebench that runs the 32-bit program inside the i386 system, so that each check
# is one `wirebench batch` process per build and only wirebench runs under the i386 system's
# emulation.
# Prints each check's result and the comparison; exits 1 when the corpora differ beyond what is
# stated, 77 (skipped) without a 32-bit tree.
#
#   render_corpus.sh BUILD64 BUILD32
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_tree=$(cd "$here/../.." && pwd)
build64=$(cd "$1" && pwd)
build32=$2
if [ ! -x "$build32/bin/wirebench" ]; then
  echo "no 32-bit wirebench in $build32: build the 32-bit tree first (scripts/test does)"
  exit 77
fi
build32=$(cd "$build32" && pwd)
stream_cases=(oscillators ramp biquad maths lanes generators smoothers delays midi-transport arrays-positions capture)
render_cases=(passthrough odd-block pcm-input split short silence narrow-input gain midi)
poly_cases=(instrument frequencies mixers sampler bus routed)
# In the 64-bit tree, inside the source tree, so that the i386 system sees the same folder.
work=$build64/render-corpus
rm -rf "$work"
mkdir -p "$work"/work{64,32}/{stream,render,poly} "$work/bin32"
# The check reads the wave tables that the render writes under XDG_DATA_HOME.
cat > "$work/bin32/wirebench" <<WRAPPER
#!/bin/sh
cd "$source_tree" && exec bash scripts/chroot32 run env \${XDG_DATA_HOME:+XDG_DATA_HOME=\$XDG_DATA_HOME} \
  "$build32/bin/wirebench" "\$@"
WRAPPER
chmod +x "$work/bin32/wirebench"
# render BITS WIREBENCH: every check's cases with that build's wirebench (a failed check still
# leaves its other renders to compare).
render() {
  local bits=$1 tool=$2 work_dir=$work/work$1
  echo "== $bits-bit renders"
  export WB_RENDER_CORPUS=$work/$bits
  /usr/bin/python3 "$here/check_stream_kinds.py" "$tool" "$work_dir/stream" "${stream_cases[@]}" || true
  /usr/bin/python3 "$here/check_render.py" "$tool" "$here/fixtures" "$work_dir/render" "${render_cases[@]}" || true
  /usr/bin/python3 "$here/check_poly.py" "$tool" "$work_dir/poly" "${poly_cases[@]}" || true
}
render 64 "$build64/bin/wirebench"
render 32 "$work/bin32/wirebench"
echo "== comparison"
/usr/bin/python3 "$here/compare_render_corpus.py" "$work/64" "$work/32"
