#!/usr/bin/env bash
# soak.sh [BUILD_DIR] [SECONDS] [bench_soak options...]
#
# Runs the soak benchmark on a real X display: its own Xvfb (1280x1024x24,
# through xvfb-run) and Qt's xcb platform, so painting and flushing to the
# display are counted. Prints the benchmark's table (one row per interval,
# 60 s by default) and its summary, and keeps a copy in
# BUILD_DIR/soak-<time>.log. Needs xvfb (apt-get install xvfb).
#
#   bench/soak.sh build 60 --interval 10     # a one-minute try
#   bench/soak.sh build                      # the ten-minute soak
set -eu -o pipefail
build=${1:-build}
[ $# -gt 0 ] && shift
exe="$build/bin/bench_soak"
[ -x "$exe" ] || { echo "soak.sh: $exe not built (configure with -DVELMORA_BENCH=ON)" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "soak.sh: xvfb-run not found (apt-get install xvfb)" >&2; exit 2; }
log="$build/soak-$(date +%Y%m%d-%H%M%S).log"
echo "# soak.sh: $exe $*  (load average $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores)" | tee "$log"
status=0
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" env QT_QPA_PLATFORM=xcb "$exe" "$@" 2>>"$log.err" \
    | tee -a "$log" || status=$?
echo "# soak.sh: exit $status, load average $(cut -d' ' -f1-3 /proc/loadavg); log $log" | tee -a "$log"
exit $status
