#!/usr/bin/env bash
# The peer comparison (measure.sh of the peer-cpu harness) with Lorvex run
# twice per round, without and with the timestamp margin shown, beside
# CuteCom on the same stream at 11 520 B/s (115200 baud); RUNS rounds,
# interleaved, then the medians.
#   bench/peer_cpu_stamps.sh PEER_CPU_DIR LORVEX_EXE [RUNS] [SECONDS] [RATE]
set -u
peer=$(cd "$1" && pwd) exe=$(readlink -f "$2") runs=${3:-3} secs=${4:-30} rate=${5:-11520}
out=${OUT_DIR:-${TMPDIR:-/tmp}/peer-cpu-stamps}
mkdir -p "$out"
: > "$out/results.txt"
# Lorvex with the margin shown: the profile says so before it starts.
cat > "$out/lorvex-stamps-run.sh" <<WRAP
#!/bin/sh
mkdir -p "\$HOME/.config/Velmora Systems"
printf '[Settings]\nShowTimestamps=true\n' > "\$HOME/.config/Velmora Systems/Lorvex.conf"
exec "$peer/lorvex-run.sh" "\$@"
WRAP
chmod +x "$out/lorvex-stamps-run.sh"
for i in $(seq "$runs"); do
    "$peer/measure.sh" lorvex "$rate" "$secs" -- "$peer/lorvex-run.sh" "$exe" '{PORT}' 2>>"$out/details" | tee -a "$out/results.txt"
    "$peer/measure.sh" lorvex+stamps "$rate" "$secs" -- "$out/lorvex-stamps-run.sh" "$exe" '{PORT}' 2>>"$out/details" | tee -a "$out/results.txt"
    WIN_SIZE=${CUTECOM_SIZE:-1216x972} OPEN_HOOK=$peer/cutecom-open.sh "$peer/measure.sh" cutecom "$rate" "$secs" -- "$peer/cutecom-run.sh" '{PORT}' 2>>"$out/details" | tee -a "$out/results.txt"
done
python3 - "$out/results.txt" <<'PY'
import sys, statistics as st
rows = [l.split() for l in open(sys.argv[1]) if l.strip() and not l.startswith("#")]
med = {app: st.median(float(r[4]) for r in rows if r[0] == app) for app in {r[0] for r in rows}}
for app in sorted(med):
    cpu = [float(r[4]) for r in rows if r[0] == app]
    print("%-14s %5.2f%% (%s)" % (app, med[app], " ".join("%.1f" % c for c in cpu)))
if "cutecom" in med:
    for app in ("lorvex", "lorvex+stamps"):
        if app in med:
            print("%s / cutecom = %.2f" % (app, med[app] / med["cutecom"]))
PY
