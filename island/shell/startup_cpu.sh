#!/usr/bin/env bash
# Start-up in CPU: the island from exec to its card shown against a bare Qt program from exec to its window
# shown, and against the same program showing a panel-sized window with a line of text (the font database
# read, the floor of any first frame with text), in interleaved rounds. Each figure is the process's CPU
# (its threads' run time from schedstat, in ms) at the moment its window turns viewable; the island's is also
# read once it has connected, before it is asked to show. Run inside the desktop, against the stand-in:
#   scripts/desktop scripts/stand-in island/testing/scenes/sample.json island/shell/startup_cpu.sh [ROUNDS]
# BEFORE=<another vorn-island> runs that program too in each round, for a change measured side by side.
set -euo pipefail
build=${BUILD_DIR:-build}
island="$build/island/vorn-island"
bare="$build/island/shell/island_startup_bare_window"
rounds=${1:-10}
[[ -n "${VORN_HOME:-}" ]] || { echo "startup_cpu: run under scripts/stand-in" >&2; exit 2; }

cpu_ms() { cat /proc/"$1"/task/*/schedstat | awk '{ns += $1} END {printf "%.1f", ns / 1e6}'; }
# Minor page faults of the whole process so far: steadier than CPU on a loaded machine.
faults() { awk '{print $10}' /proc/"$1"/stat; }
wait_viewable() {
    for _ in $(seq 2000); do
        xdotool search --onlyvisible --pid "$1" >/dev/null 2>&1 && return 0
        sleep 0.005
    done
    echo "startup_cpu: no window of $1 was shown" >&2
    return 1
}
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# The island from exec to connected and to its card shown: "<connected ms> <shown ms> <faults when shown>".
run_island() {
    : >"$VORN_HOME/calls.jsonl"
    "$1" 2>/dev/null &
    local pid=$!
    for _ in $(seq 1000); do
        grep -q list_session_index_items "$VORN_HOME/calls.jsonl" 2>/dev/null && break
        sleep 0.01
    done
    sleep 0.3  # the loads that follow the index settle
    local connected
    connected=$(cpu_ms $pid)
    dbus-send --session --type=signal /com/tessik/vorn/island com.tessik.vorn.island.show
    wait_viewable $pid
    echo "$connected $(cpu_ms $pid) $(faults $pid)"
    kill $pid && wait $pid 2>/dev/null || true
}

results=$(mktemp)
before=$(mktemp)
trap 'rm -f "$results" "$before"' EXIT
for round in $(seq "$rounds"); do
    "$bare" &
    pid=$!
    wait_viewable $pid
    bareMs=$(cpu_ms $pid)
    bareFaults=$(faults $pid)
    kill $pid && wait $pid 2>/dev/null || true
    "$bare" --text &
    pid=$!
    wait_viewable $pid
    textMs=$(cpu_ms $pid)
    kill $pid && wait $pid 2>/dev/null || true

    # The two builds take turns at going first.
    if ((round % 2 == 0)); then read -r connectedMs shownMs shownFaults < <(run_island "$island"); fi
    if [[ -n "${BEFORE:-}" ]]; then
        read -r beforeConnected beforeShown beforeFaults < <(run_island "$BEFORE")
        echo "$beforeConnected $beforeShown $beforeFaults" >>"$before"
    else
        beforeShown=0
    fi
    if ((round % 2 == 1)); then read -r connectedMs shownMs shownFaults < <(run_island "$island"); fi
    echo "$bareMs $connectedMs $shownMs $textMs $bareFaults $shownFaults" | tee -a "$results" |
        awk -v r="$round" -v b="$beforeShown" -v bf="${beforeFaults:-0}" '{printf "round %2d: bare %6.1f ms  with text %6.1f ms  island connected %6.1f ms  shown %6.1f ms  (%.2fx, %.2fx of text; faults %d against %d)", r, $1, $4, $2, $3, $3 / $1, $3 / $4, $6, $5}
            END {if (b > 0) printf "  before: shown %6.1f ms (%.2fx), faults %d", b, b / $1, bf; printf "\n"}'
done
bareMedian=$(cut -d' ' -f1 "$results" | median)
connectedMedian=$(cut -d' ' -f2 "$results" | median)
shownMedian=$(cut -d' ' -f3 "$results" | median)
textMedian=$(cut -d' ' -f4 "$results" | median)
bareFaultsMedian=$(cut -d' ' -f5 "$results" | median)
shownFaultsMedian=$(cut -d' ' -f6 "$results" | median)
awk -v b="$bareMedian" -v t="$textMedian" -v c="$connectedMedian" -v s="$shownMedian" -v bf="$bareFaultsMedian" -v sf="$shownFaultsMedian" 'BEGIN {
    printf "medians: bare window %.1f ms, with text %.1f ms (%.2fx), island connected %.1f ms (%.2fx), card shown %.1f ms (%.2fx; %.2fx of the window with text); page faults: bare window %d, card shown %d\n", b, t, t / b, c, c / b, s, s / b, s / t, bf, sf }'
if [[ -n "${BEFORE:-}" ]]; then
    beforeConnected=$(cut -d' ' -f1 "$before" | median)
    beforeShown=$(cut -d' ' -f2 "$before" | median)
    beforeFaults=$(cut -d' ' -f3 "$before" | median)
    awk -v b="$bareMedian" -v c="$beforeConnected" -v s="$beforeShown" -v n="$shownMedian" -v f="$beforeFaults" 'BEGIN {
        printf "before: island connected %.1f ms (%.2fx), card shown %.1f ms (%.2fx), page faults %d; now %.2fx of before\n", c, c / b, s, s / b, f, n / s }'
fi
