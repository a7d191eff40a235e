#!/bin/sh
# keyloom-at write --all on N simulated Keyloom ATs (keyloom_sim, each on a
# pseudo-terminal entered as COM1..COMn of a private port map) against the
# same on one: prints the wall time of each, best of a few runs.
#   bench/bench_write_all.sh [BUILD_DIR] [N]
set -eu
build=${1:-build}
n=${2:-8}
runs=${RUNS:-3}
bin=$(cd "$build/bin" && pwd)
work=$(mktemp -d)
trap 'kill $(cat "$work"/pids 2>/dev/null) 2>/dev/null; rm -rf "$work"' EXIT
export VELMORA_SERIAL_MAP="$work/map" VELMORA_SERIAL_SYSFS="$work/sys" XDG_CONFIG_HOME="$work/config" HOME="$work"
mkdir -p "$work/map" "$work/sys"

start_sims() {
    : > "$work/pids"
    i=1
    while [ "$i" -le "$1" ]; do
        "$bin/keyloom_sim" --com "$i" > /dev/null 2>&1 &
        echo $! >> "$work/pids"
        i=$((i + 1))
    done
    while [ "$(ls "$work/map" | wc -l)" -lt "$1" ]; do sleep 0.05; done
}
stop_sims() {
    kill $(cat "$work/pids") 2>/dev/null || true
    wait 2>/dev/null || true
    rm -f "$work/map"/*
}
best() {
    b=
    r=0
    while [ "$r" -lt "$runs" ]; do
        t0=$(date +%s%N)
        "$bin/keyloom-at" write "$work/site.KLom_AT" --all > "$work/out" 2>&1
        t1=$(date +%s%N)
        ms=$(( (t1 - t0) / 1000000 ))
        if [ -z "$b" ] || [ "$ms" -lt "$b" ]; then b=$ms; fi
        r=$((r + 1))
    done
    echo "$b"
}

start_sims 1
"$bin/keyloom-at" read "$work/site.KLom_AT" --port 1 > /dev/null
one=$(best)
stop_sims
start_sims "$n"
many=$(best)
tail -1 "$work/out"
stop_sims
echo "write --all, 1 device: $one ms"
echo "write --all, $n devices: $many ms (ratio $(echo "scale=2; $many / $one" | bc))"
