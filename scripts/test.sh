#!/usr/bin/env bash
# Builds and runs every test headless, then the serial engine's tests under
# the thread sanitizer.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_packages
export QT_QPA_PLATFORM=offscreen
build "$top/build"
dbus-run-session -- ctest --test-dir "$top/build" --output-on-failure -j2 --timeout 600

build "$top/build-tsan" -DVELMORA_SERIAL_ONLY=ON -DVELMORA_SANITIZE=thread -DVELMORA_BENCH=OFF
# setarch -R: TSan's shadow memory needs the classic address-space layout.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    setarch "$(uname -m)" -R ctest --test-dir "$top/build-tsan" --output-on-failure --timeout 600
