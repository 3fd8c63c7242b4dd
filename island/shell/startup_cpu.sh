#!/usr/bin/env bash
# Start-up in CPU: the island from exec to its card shown against a bare Qt program from exec to its window
# shown, and against the same program showing a panel-sized window with a line of text (the font database
# read, the floor of any first frame with text), in interleaved rounds. Each figure is the process's CPU
# (its threads' run time from schedstat, in ms) at the moment its window turns viewable; the island's is also
# read once it has connected, before it is asked to show. A window is mapped before its first frame is drawn,
# the island's card fades in over frames that follow a first clear one, and the poll for a viewable window
# lands anywhere from before the first frame to after the card shows, so each program is also measured at its
# first frame seen: island_startup_frames reads the CPU as the X server reports the first drawing after the
# map that leaves a pixel neither clear nor black in the window. Run inside the desktop, against the stand-in:
#   scripts/desktop scripts/stand-in island/testing/scenes/sample.json island/shell/startup_cpu.sh [ROUNDS]
# BEFORE=<another vorn-island> runs that program too in each round, for a change measured side by side.
set -euo pipefail
build=${BUILD_DIR:-build}
island="$build/island/vorn-island"
bare="$build/island/shell/island_startup_bare_window"
rounds=${1:-10}
[[ -n "${VORN_HOME:-}" ]] || { echo "startup_cpu: run under scripts/stand-in" >&2; exit 2; }

coproc frames { "$build/island/shell/island_startup_frames"; }
read -r -t 10 ready <&"${frames[0]}" && [[ "$ready" == ready ]] || { echo "startup_cpu: no frame watcher" >&2; exit 1; }
# Forgets what the watcher saw so far (another window of the same process before this measure).
forget_frames() { while read -r -t 0.05 _ <&"${frames[0]}"; do :; done; }
# "<cpu ms> <faults>" of process $1 when its window first showed something.
first_frame() {
    local pid what cpu faults
    while read -r -t 10 pid what cpu faults <&"${frames[0]}"; do
        [[ "$pid" == "$1" && "$what" == visible ]] && { echo "$cpu $faults"; return 0; }
    done
    echo "startup_cpu: no frame of $1 showed anything (counted as 0)" >&2
    echo "0 0"
}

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

# The island from exec to connected and to its card shown: "<connected ms> <shown ms> <faults when shown>
# <first frame seen ms> <faults then>".
run_island() {
    : >"$VORN_HOME/calls.jsonl"
    "$1" 2>/dev/null &
    local pid=$!
    for _ in $(seq 1000); do
        grep -q list_session_index_items "$VORN_HOME/calls.jsonl" 2>/dev/null && break
        sleep 0.01
    done
    sleep 0.3  # the loads that follow the index settle
    local connected shown shownFaults
    connected=$(cpu_ms $pid)
    forget_frames
    dbus-send --session --type=signal /com/tessik/vorn/island com.tessik.vorn.island.show
    wait_viewable $pid
    shown=$(cpu_ms $pid)
    shownFaults=$(faults $pid)
    echo "$connected $shown $shownFaults $(first_frame $pid)"
    kill $pid && wait $pid 2>/dev/null || true
}
# A baseline window: "<viewable ms> <faults when viewable> <first frame seen ms> <faults then>".
run_window() {
    forget_frames
    "$bare" "$@" &
    local pid=$!
    wait_viewable $pid
    local viewable viewableFaults
    viewable=$(cpu_ms $pid)
    viewableFaults=$(faults $pid)
    echo "$viewable $viewableFaults $(first_frame $pid)"
    kill $pid && wait $pid 2>/dev/null || true
}

results=$(mktemp)
before=$(mktemp)
trap 'rm -f "$results" "$before"' EXIT
for round in $(seq "$rounds"); do
    read -r bareMs bareFaults bareFrame bareFrameFaults < <(run_window)
    read -r textMs _ textFrame _ < <(run_window --text)

    # The two builds take turns at going first.
    if ((round % 2 == 0)); then read -r connectedMs shownMs shownFaults frameMs frameFaults < <(run_island "$island"); fi
    if [[ -n "${BEFORE:-}" ]]; then
        read -r beforeConnected beforeShown beforeFaults beforeFrame beforeFrameFaults < <(run_island "$BEFORE")
        echo "$beforeConnected $beforeShown $beforeFaults $beforeFrame $beforeFrameFaults" >>"$before"
    else
        beforeShown=0
    fi
    if ((round % 2 == 1)); then read -r connectedMs shownMs shownFaults frameMs frameFaults < <(run_island "$island"); fi
    echo "$bareMs $connectedMs $shownMs $textMs $bareFaults $shownFaults $bareFrame $textFrame $frameMs $bareFrameFaults $frameFaults" |
        tee -a "$results" |
        awk -v r="$round" -v b="$beforeShown" -v bf="${beforeFaults:-0}" -v bff="${beforeFrame:-0}" -v bfff="${beforeFrameFaults:-0}" '{printf "round %2d: bare %6.1f ms  with text %6.1f ms  island connected %6.1f ms  shown %6.1f ms  (%.2fx, %.2fx of text; faults %d against %d)\n          first frame seen: bare %6.1f ms  with text %6.1f ms  island %6.1f ms  (%.2fx, %.2fx of text; faults %d against %d)", r, $1, $4, $2, $3, $3 / $1, $3 / $4, $6, $5, $7, $8, $9, $9 / $7, $9 / $8, $11, $10}
            END {if (b > 0) printf "\n          before: shown %6.1f ms (%.2fx), faults %d; first frame seen %6.1f ms (%.2fx), faults %d", b, b / $1, bf, bff, bff / $7, bfff; printf "\n"}'
done
bareMedian=$(cut -d' ' -f1 "$results" | median)
connectedMedian=$(cut -d' ' -f2 "$results" | median)
shownMedian=$(cut -d' ' -f3 "$results" | median)
textMedian=$(cut -d' ' -f4 "$results" | median)
bareFaultsMedian=$(cut -d' ' -f5 "$results" | median)
shownFaultsMedian=$(cut -d' ' -f6 "$results" | median)
bareFrameMedian=$(cut -d' ' -f7 "$results" | median)
textFrameMedian=$(cut -d' ' -f8 "$results" | median)
frameMedian=$(cut -d' ' -f9 "$results" | median)
bareFrameFaultsMedian=$(cut -d' ' -f10 "$results" | median)
frameFaultsMedian=$(cut -d' ' -f11 "$results" | median)
awk -v b="$bareMedian" -v t="$textMedian" -v c="$connectedMedian" -v s="$shownMedian" -v bf="$bareFaultsMedian" -v sf="$shownFaultsMedian" 'BEGIN {
    printf "medians: bare window %.1f ms, with text %.1f ms (%.2fx), island connected %.1f ms (%.2fx), card shown %.1f ms (%.2fx; %.2fx of the window with text); page faults: bare window %d, card shown %d\n", b, t, t / b, c, c / b, s, s / b, s / t, bf, sf }'
awk -v b="$bareFrameMedian" -v t="$textFrameMedian" -v s="$frameMedian" -v bf="$bareFrameFaultsMedian" -v sf="$frameFaultsMedian" 'BEGIN {
    printf "medians at the first frame seen: bare window %.1f ms, with text %.1f ms (%.2fx), card %.1f ms (%.2fx; %.2fx of the window with text); page faults: bare window %d, card %d\n", b, t, t / b, s, s / b, s / t, bf, sf }'
if [[ -n "${BEFORE:-}" ]]; then
    beforeConnected=$(cut -d' ' -f1 "$before" | median)
    beforeShown=$(cut -d' ' -f2 "$before" | median)
    beforeFaults=$(cut -d' ' -f3 "$before" | median)
    beforeFrame=$(cut -d' ' -f4 "$before" | median)
    beforeFrameFaults=$(cut -d' ' -f5 "$before" | median)
    awk -v b="$bareMedian" -v c="$beforeConnected" -v s="$beforeShown" -v n="$shownMedian" -v f="$beforeFaults" 'BEGIN {
        printf "before: island connected %.1f ms (%.2fx), card shown %.1f ms (%.2fx), page faults %d; now %.2fx of before\n", c, c / b, s, s / b, f, n / s }'
    awk -v b="$bareFrameMedian" -v s="$beforeFrame" -v n="$frameMedian" -v f="$beforeFrameFaults" 'BEGIN {
        printf "before at the first frame seen: card %.1f ms (%.2fx), page faults %d; now %.2fx of before\n", s, s / b, f, n / s }'
fi
