#!/usr/bin/env bash
# Builds everything and starts Lorvex (arguments are passed on).
#
# A first start without arguments on a machine with no serial adapter
# plugged in (nothing under /dev/serial/by-id; a built-in UART does not count,
# since nothing may be connected to it) starts a simulated gauge on a free
# COM number and opens Lorvex on it, so there is data to see at once. The
# simulator ends with Lorvex.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_packages
build "$top/build"
bin="$top/build/bin"
if [ ! -x "$bin/Lorvex" ]; then
    exec "$bin/list_ports"
fi
if [ $# -gt 0 ] || compgen -G "/dev/serial/by-id/*" >/dev/null || [ ! -x "$bin/gauge_sim" ]; then
    exec "$bin/Lorvex" "$@"
fi

coproc GAUGE { exec "$bin/gauge_sim" --com free --rate 2 --channels 2 --style label; }
gauge_pid=$GAUGE_PID
trap 'kill "$gauge_pid" 2>/dev/null || true; wait "$gauge_pid" 2>/dev/null || true' EXIT
announced=""
read -r -t 10 announced <&"${GAUGE[0]}" || true
sim_com=${announced##* COM}
if [ -z "$announced" ] || [ "$sim_com" = "$announced" ]; then
    echo "The simulated gauge did not start; starting Lorvex as it is." >&2
    "$bin/Lorvex"
    exit $?
fi
# The machine's own ports (a virtual machine's ttyS0), named for the user.
builtin=$("$bin/list_ports" 2>/dev/null | awk -v sim="COM$sim_com" '$1 ~ /^COM[0-9]+$/ && $1 != sim { print substr($1, 4); exit }')
message="No serial adapter found: a simulated gauge runs on COM$sim_com"
if [ -n "$builtin" ]; then
    message+="; Lorvex -C$builtin opens the built-in port"
fi
echo "$message"
"$bin/Lorvex" "-C$sim_com"
