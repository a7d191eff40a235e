#!/usr/bin/env bash
# Builds everything and starts Lorvex (arguments are passed on).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_packages
build "$top/build"
if [ -x "$top/build/bin/Lorvex" ]; then
    exec "$top/build/bin/Lorvex" "$@"
else
    exec "$top/build/bin/list_ports"
fi
