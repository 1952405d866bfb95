#!/usr/bin/env bash
# The render corpus of the two builds: the stream kinds' schematics (tests/tools/check_stream_kinds.py,
# every case) rendered by the 64-bit wirebench and by the 32-bit one inside the i386 system, each
# WAV kept under WB_RENDER_CORPUS (tests/tools/wbrun.py), then compared sample for sample by
# tests/tools/compare_render_corpus.py, which names every allowed difference and its tolerance.
# The check itself runs on the machine for both builds; its 32-bit commands go through a wrapper
# named wirebench that runs the 32-bit program inside the i386 system, so that each build is one
# `wirebench batch` process and only the renders run under the i386 system's emulation.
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
cases=(oscillators ramp biquad maths lanes generators smoothers delays midi-transport arrays-positions capture)
# In the 64-bit tree, inside the source tree, so that the i386 system sees the same folder.
work=$build64/render-corpus
rm -rf "$work"
mkdir -p "$work/work64" "$work/work32" "$work/bin32"
# The check reads the wave tables that the render writes under XDG_DATA_HOME.
cat > "$work/bin32/wirebench" <<WRAPPER
#!/bin/sh
cd "$source_tree" && exec bash scripts/chroot32 run env \${XDG_DATA_HOME:+XDG_DATA_HOME=\$XDG_DATA_HOME} \
  "$build32/bin/wirebench" "\$@"
WRAPPER
chmod +x "$work/bin32/wirebench"
echo "== 64-bit renders"
WB_RENDER_CORPUS=$work/64 /usr/bin/python3 "$here/check_stream_kinds.py" "$build64/bin/wirebench" "$work/work64" \
  "${cases[@]}" || true
echo "== 32-bit renders"
WB_RENDER_CORPUS=$work/32 /usr/bin/python3 "$here/check_stream_kinds.py" "$work/bin32/wirebench" "$work/work32" \
  "${cases[@]}" || true
echo "== comparison"
/usr/bin/python3 "$here/compare_render_corpus.py" "$work/64" "$work/32"
