#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test;
# then builds and runs the tests again under AddressSanitizer with
# UndefinedBehaviorSanitizer, and under ThreadSanitizer.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
tavelin_install_packages
tavelin_build -DTAVELIN_WERROR=ON
cd "$TAVELIN_BUILD"
ctest --output-on-failure -j "$(nproc)" "$@"

# The sanitizer passes, each in a build folder of its own with only the test
# executables it runs; any report fails the command. Arguments for ctest
# (such as -R NAME) apply to them too. TAVELIN_SKIP_SANITIZERS=1 leaves them
# out of a quick local run.
[ "${TAVELIN_SKIP_SANITIZERS:-0}" = 1 ] && exit 0

# Configures `folder` with TAVELIN_SANITIZE=`sanitizers` and builds the given
# targets.
tavelin_sanitizer_build() {
  local folder="$1" sanitizers="$2"
  shift 2
  cmake -S "$TAVELIN_ROOT" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTAVELIN_WERROR=ON -DTAVELIN_BUILD_BENCH=OFF -DTAVELIN_SANITIZE="$sanitizers"
  cmake --build "$folder" -j "$(nproc)" --target "$@"
}

# AddressSanitizer and UndefinedBehaviorSanitizer (with leak checks): the core
# tests, the fuzz corpus replays and the window tests.
asan_build="$TAVELIN_ROOT/build-asan"
tavelin_sanitizer_build "$asan_build" address,undefined \
  tavelin_core_tests tavelin_replay_tests tavelin_gui_tests
asan_options="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1"
asan_options+=":check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
cd "$asan_build"
ASAN_OPTIONS="$asan_options" \
  ctest --output-on-failure -j "$(nproc)" -L '^(core|replay)$' "$@"
# The window tests run Qt WebEngine in the test process. Its own code deletes
# objects through a pointer to a smaller type (new-delete-type-mismatch,
# inside libQt6WebEngineCore only), so that check is off for these tests;
# leaks of third-party libraries are suppressed by name in the file below.
# The WebEngine renderer is a separate, uninstrumented process and needs
# nothing. The tests keep their own QT_QPA_PLATFORM and
# QTWEBENGINE_CHROMIUM_FLAGS (tests/gui/CMakeLists.txt).
ASAN_OPTIONS="$asan_options:new_delete_type_mismatch=0" \
  LSAN_OPTIONS="suppressions=$TAVELIN_ROOT/scripts/sanitizers/lsan-window-tests.supp:print_suppressions=0" \
  ctest --output-on-failure -j "$(nproc)" -L '^gui$' "$@"

# ThreadSanitizer: the core tests, where the request engine, the jobs, the
# cookie store and the sample site's server run on several threads.
tsan_build="$TAVELIN_ROOT/build-tsan"
tavelin_sanitizer_build "$tsan_build" thread tavelin_core_tests
cd "$tsan_build"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$TAVELIN_ROOT/scripts/sanitizers/tsan.supp" \
  ctest --output-on-failure -j "$(nproc)" -L '^core$' "$@"
