#!/bin/sh
# keyloom-at write --all on N simulated Keyloom ATs (keyloom_sim, each on a
# pseudo-terminal entered as COM1..COMn of a private port map) against the
# same on one: prints the wall time of each, best of a few runs. Then a
# search (keyloom-at find, nothing remembered) over N-1 lines that never
# answer and the device on COMn, against find on the device's port alone.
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
        mode=normal
        [ "$i" -le "${silent:-0}" ] && mode=silent
        "$bin/keyloom_sim" --com "$i" --identify "$mode" > /dev/null 2>&1 &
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
        rm -rf "$work/config"  # no port remembered
        t0=$(date +%s%N)
        "$bin/keyloom-at" "$@" > "$work/out" 2>&1
        t1=$(date +%s%N)
        ms=$(( (t1 - t0) / 1000000 ))
        if [ -z "$b" ] || [ "$ms" -lt "$b" ]; then b=$ms; fi
        r=$((r + 1))
    done
    echo "$b"
}

start_sims 1
"$bin/keyloom-at" read "$work/site.KLom_AT" --port 1 > /dev/null
one=$(best write "$work/site.KLom_AT" --all)
stop_sims
start_sims "$n"
many=$(best write "$work/site.KLom_AT" --all)
tail -1 "$work/out"
stop_sims
silent=$((n - 1)) start_sims "$n"
alone=$(best find --port "$n")
search=$(best find)
head -1 "$work/out"
stop_sims
echo "write --all, 1 device: $one ms"
echo "write --all, $n devices: $many ms (ratio $(echo "scale=2; $many / $one" | bc))"
echo "find on COM$n alone: $alone ms"
echo "find, $((n - 1)) silent ports before the device: $search ms (ratio $(echo "scale=2; $search / $alone" | bc))"
