# The build trees of the main job (scripts/demo), the test command (scripts/test) and the fuzzing
# command (scripts/fuzz), sourced by them so that each tree is configured the same way whichever
# command makes it (either order builds nothing twice):
#
#   build/       plain and optimised (RelWithDebInfo, gcc): the plug-in template, wirebench,
#                wbvst3host and the benchmarks; a product bundled here loads in any host. Its
#                tests (label hosts) load such a product into our test host and into Ardour.
#   build-asan/  AddressSanitizer and UndefinedBehaviorSanitizer (clang-14): every test suite, and
#                the libFuzzer harnesses linked against the same libraries (instrumented for
#                coverage as well).
#   build-tsan/  ThreadSanitizer (gcc): only the test sources that hold the suites of threads that
#                meet (*Threads), with the libraries, the plug-in and wirebench they need.
#   build32/     32-bit x86, plain and optimised like build/: gcc -m32 against the i386 system of
#                scripts/chroot32 (scripts/toolchain32.cmake), whose programs run inside that
#                system (wb_in32): the plug-in template and the program template (x86/), wirebench, wbvst3host and the suites whose code differs by code target
#                or pointer size. The 64-bit trees find its templates there (util/Folders.h). Its
#                host checks are labelled hosts32.
#   build32-asan/ 32-bit x86 with AddressSanitizer and UndefinedBehaviorSanitizer (gcc -m32, the
#                same i386 system): only the suites of the code object, the assembler and the DSP
#                translator, which build from their own layers alone (wb_targets32asan).
#
# WB_JOBS caps the jobs of builds and tests (default: the processors there are). Each tree compiles
# its targets' sources in batches (unity builds, docs/testing.md); WB_UNITY=0 configures them to
# compile each source alone.

wb_jobs=${WB_JOBS:-$(nproc)}
wb_unity=ON
[ "${WB_UNITY:-1}" = 0 ] && wb_unity=OFF

# Every option is given each time, so that a tree configured earlier with others follows.
wb_configure_plain() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWB_SANITIZE=OFF -DWB_TSAN=OFF -DWB_FUZZ=OFF \
    -DWB_BUILD_TESTS=OFF -DWB_BUILD_BENCH=ON -DWB_UNITY=$wb_unity >/dev/null
}
wb_configure_asan() {
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
    -DCMAKE_CXX_COMPILER=clang++-14 -DWB_SANITIZE=ON -DWB_TSAN=OFF -DWB_FUZZ=ON -DWB_BUILD_TESTS=ON \
    -DWB_BUILD_BENCH=OFF -DWB_UNITY=$wb_unity >/dev/null
}
wb_configure_tsan() {
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWB_SANITIZE=OFF -DWB_TSAN=ON -DWB_FUZZ=OFF \
    -DWB_BUILD_TESTS=ON -DWB_BUILD_BENCH=OFF -DWB_UNITY=$wb_unity >/dev/null
}

wb_configure_32() {
  cmake -S . -B build32 -G Ninja --toolchain scripts/toolchain32.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DWB_SANITIZE=OFF -DWB_TSAN=OFF -DWB_FUZZ=OFF -DWB_BUILD_TESTS=ON -DWB_BUILD_BENCH=OFF -DWB_UNITY=$wb_unity >/dev/null
}

wb_configure_32asan() {
  cmake -S . -B build32-asan -G Ninja --toolchain scripts/toolchain32.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DWB_SANITIZE=ON -DWB_TSAN=OFF -DWB_FUZZ=OFF -DWB_BUILD_TESTS=ON -DWB_BUILD_BENCH=OFF -DWB_UNITY=$wb_unity >/dev/null
}

# What the test command builds of the 32-bit tree: its products, the 32-bit test host, whose
# checks it runs (label hosts32), the toolbox's module files (a check places its knob), and the test programs of the suites whose code differs by code
# target or pointer size (labels code, compiler, engine, components, plugin, tools) and of the
# device kinds that only this build drives (x86only), which it runs as 32-bit processes
# (wb_test32).
wb_targets32=(wirebench wbvst3host wbplugin32 wbprogram wbtoolboxmodules test_code test_compiler test_engine test_components test_plugin
              test_tools test_x86only)

# The 32-bit suites that the test command leaves out, as a ctest -E pattern (each with its reason
# in docs/testing.md); empty when all of them run.
wb_pending32=''

# wb_test32 [CTEST ARG...]: the 32-bit tree's suites, inside its i386 system.
wb_test32() {
  wb_in32 ctest --test-dir build32 -L '^(code|compiler|engine|components|plugin|tools|x86only)$' ${wb_pending32:+-E "$wb_pending32"} \
    -j "$wb_jobs" --output-on-failure --timeout 900 "$@"
}

# What it builds of the 32-bit sanitized tree, and those suites run as 32-bit processes. The
# programs look for no leaks there (tests/CMakeLists.txt says why; the listing of their suites
# runs with the options given here).
wb_targets32asan=(test_code test_compiler)
wb_test32asan() {
  ASAN_OPTIONS=use_sigaltstack=0:detect_leaks=0 wb_in32 ctest --test-dir build32-asan -L '^(code|compiler)$' \
    -j "$wb_jobs" --output-on-failure --timeout 900 "$@"
}

# wb_in32 COMMAND...: runs a command inside the i386 system (a 32-bit process), in this folder.
wb_in32() { bash scripts/chroot32 run "$@"; }

# wb_build TREE [TARGET...]: builds a tree (all of it without targets).
wb_build() {
  local tree=$1
  shift
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$tree" -j "$wb_jobs" "${targets[@]}"
}
