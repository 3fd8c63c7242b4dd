#!/usr/bin/env bash
# Start-up in CPU: the island from exec to its card shown against a bare Qt program from exec to its window
# shown, and against the same program showing a panel-sized window with a line of text (the font database
# read, the floor of any first frame with text), in interleaved rounds. Each figure is the process's CPU
# (its threads' run time from schedstat, in ms) at the moment its window turns viewable; the island's is also
# read once it has connected, before it is asked to show. Run inside the desktop, against the stand-in:
#   scripts/desktop scripts/stand-in island/testing/scenes/sample.json island/shell/startup_cpu.sh [ROUNDS]
set -euo pipefail
build=${BUILD_DIR:-build}
island="$build/island/vorn-island"
bare="$build/island/shell/island_startup_bare_window"
rounds=${1:-10}
[[ -n "${VORN_HOME:-}" ]] || { echo "startup_cpu: run under scripts/stand-in" >&2; exit 2; }

cpu_ms() { cat /proc/"$1"/task/*/schedstat | awk '{ns += $1} END {printf "%.1f", ns / 1e6}'; }
wait_viewable() {
    for _ in $(seq 2000); do
        xdotool search --onlyvisible --pid "$1" >/dev/null 2>&1 && return 0
        sleep 0.005
    done
    echo "startup_cpu: no window of $1 was shown" >&2
    return 1
}
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

results=$(mktemp)
trap 'rm -f "$results"' EXIT
for round in $(seq "$rounds"); do
    "$bare" &
    pid=$!
    wait_viewable $pid
    bareMs=$(cpu_ms $pid)
    kill $pid && wait $pid 2>/dev/null || true
    "$bare" --text &
    pid=$!
    wait_viewable $pid
    textMs=$(cpu_ms $pid)
    kill $pid && wait $pid 2>/dev/null || true

    : >"$VORN_HOME/calls.jsonl"
    "$island" 2>/dev/null &
    pid=$!
    for _ in $(seq 1000); do
        grep -q list_session_index_items "$VORN_HOME/calls.jsonl" 2>/dev/null && break
        sleep 0.01
    done
    sleep 0.3  # the loads that follow the index settle
    connectedMs=$(cpu_ms $pid)
    dbus-send --session --type=signal /com/tessik/vorn/island com.tessik.vorn.island.show
    wait_viewable $pid
    shownMs=$(cpu_ms $pid)
    kill $pid && wait $pid 2>/dev/null || true
    echo "$bareMs $connectedMs $shownMs $textMs" | tee -a "$results" |
        awk -v r="$round" '{printf "round %2d: bare %6.1f ms  with text %6.1f ms  island connected %6.1f ms  shown %6.1f ms  (%.2fx, %.2fx of text)\n", r, $1, $4, $2, $3, $3 / $1, $3 / $4}'
done
bareMedian=$(cut -d' ' -f1 "$results" | median)
connectedMedian=$(cut -d' ' -f2 "$results" | median)
shownMedian=$(cut -d' ' -f3 "$results" | median)
textMedian=$(cut -d' ' -f4 "$results" | median)
awk -v b="$bareMedian" -v t="$textMedian" -v c="$connectedMedian" -v s="$shownMedian" 'BEGIN {
    printf "medians: bare window %.1f ms, with text %.1f ms (%.2fx), island connected %.1f ms (%.2fx), card shown %.1f ms (%.2fx; %.2fx of the window with text)\n", b, t, t / b, c, c / b, s, s / b, s / t }'
