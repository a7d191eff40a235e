#!/usr/bin/env bash
# Builds and runs every test headless; then the fuzz targets (clang) for a
# few seconds each; then every test again under the address and
# undefined-behaviour sanitizers; then the serial engine's tests under the
# thread sanitizer.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_packages
export QT_QPA_PLATFORM=offscreen
build "$top/build"
dbus-run-session -- ctest --test-dir "$top/build" --output-on-failure -j2 --timeout 600

# The fuzz targets, built with clang (the reference machine's clang 14 must
# keep building them), each run for a few seconds from its seed corpus in
# tests/fuzz/corpus/<target>.
fuzz_start=$SECONDS
CXX=clang++ build "$top/build-fuzz" -DVELMORA_FUZZ=ON -DVELMORA_BENCH=OFF
ctest --test-dir "$top/build-fuzz" --output-on-failure -L fuzz -j2 --timeout 300
echo "Fuzz build and run: $((SECONDS - fuzz_start)) s"

asan_start=$SECONDS
build "$top/build-asan" -DVELMORA_SANITIZE=address,undefined -DVELMORA_BENCH=OFF
# Leaks inside the system's libraries (fontconfig, Qt's plugin and font
# caches, the D-Bus client) are theirs, listed in the suppressions file; a
# leak in our code still fails the test. halt_on_error makes undefined
# behaviour fail the test instead of printing and going on.
ASAN_OPTIONS="detect_leaks=1 detect_stack_use_after_return=1 check_initialization_order=1 strict_init_order=1" \
LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp print_suppressions=0" \
UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" \
    dbus-run-session -- ctest --test-dir "$top/build-asan" --output-on-failure -j2 --timeout 900
echo "Address and undefined-behaviour sanitizer run: $((SECONDS - asan_start)) s"

build "$top/build-tsan" -DVELMORA_SERIAL_ONLY=ON -DVELMORA_SANITIZE=thread -DVELMORA_BENCH=OFF
# setarch -R: TSan's shadow memory needs the classic address-space layout.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    setarch "$(uname -m)" -R ctest --test-dir "$top/build-tsan" --output-on-failure --timeout 600
