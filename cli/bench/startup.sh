#!/usr/bin/env bash
# Start-up cost of `vorn`, timed with hyperfine side by side with /bin/true:
#   vorn --version                     parse the command line and print (goal: within 1.5x of /bin/true)
#   vorn --help                        the root's help, every top-level command listed (goal: within 1.5x)
#   vorn session stop a1 (no app)      a session command parsed up to its request, which finds no app
#                                      listening and fails at once
#   vorn session ls --project /tmp     one request to the fake desktop app, rows printed
#   vorn session ls                    the same, with the project found by running git
# The commands are interleaved: many short hyperfine rounds, each timing all of them, so that a change in the
# machine's load touches every command alike. The goals are in CPU time (user + system), which the machine's
# other work disturbs less than the wall clock: each pair's ratio is taken within a round, of the round's
# mean CPU time, and the median over the rounds is reported. Not run by the tests. Build first, preferably a
# Release build:
#   BUILD_DIR=build-release scripts/build -DCMAKE_BUILD_TYPE=Release && cli/bench/startup.sh build-release
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-${BUILD_DIR:-build}}")
vorn="$build/cli/vorn"
fake="$build/cli/testing/fake_vorn_app"
rounds=${ROUNDS:-30}
runs=${RUNS:-10}  # a round
warmup=2

folder=$(mktemp -d /tmp/vorn-bench.XXXXXX)
server=""
cleanup() {
    if [[ -n "$server" ]]; then kill "$server" 2>/dev/null || true; fi
    rm -rf "$folder"
}
trap cleanup EXIT

session() {
    printf '{"sessionId":"%s","title":"%s","cwd":"/src/app","projectPath":"/src/app","branch":"%s",' "$1" "$2" "$3"
    printf '"worktreeName":null,"status":"running","modified":"2026-01-02T03:04:05Z"}'
}
reply="{\"status\":\"listed\",\"sessions\":[$(session a1 'Fix the login form' fix-login),$(session b2 'Speed up the session list' faster-list),$(session c3 'Write the release notes' notes)]}"
exchanges=()
for ((i = 0; i < 2 * rounds * (runs + warmup) + 10; i++)); do exchanges+=(--reply "$reply"); done
server=$("$fake" --socket "$folder/vorn.sock" "${exchanges[@]}")

# Outside any git repository, so that `session ls` asks git and finds none, as in a plain folder.
cd "$folder"
for ((round = 0; round < rounds; round++)); do
    VORN_ENDPOINT="$folder/vorn.sock" hyperfine --shell=none --style=none --warmup "$warmup" --runs "$runs" \
        --export-json "$folder/round-$round.json" \
        /bin/true \
        "$vorn --version" \
        "$vorn --help" \
        "$vorn session ls --project /tmp" \
        "$vorn session ls" >/dev/null 2>>"$folder/hyperfine-warnings"
    # No app listens here: the command fails once its request is built, which is the point.
    VORN_ENDPOINT="$folder/nobody.sock" hyperfine --shell=none --style=none --warmup "$warmup" --runs "$runs" \
        --ignore-failure --export-json "$folder/round-$round-no-app.json" \
        /bin/true \
        "$vorn session stop a1" >/dev/null 2>>"$folder/hyperfine-warnings"
done
python3 - "$folder" "$rounds" <<'PY'
import json, statistics, sys
folder, rounds = sys.argv[1], int(sys.argv[2])
names = ["/bin/true", "vorn --version", "vorn --help", "vorn session ls --project /tmp", "vorn session ls",
         "/bin/true (no app)", "vorn session stop a1 (no app)"]
times = {name: [] for name in names}
cpu = []  # per round, per command: mean user + system seconds
for r in range(rounds):
    results = json.load(open(f"{folder}/round-{r}.json"))["results"]
    results += json.load(open(f"{folder}/round-{r}-no-app.json"))["results"]
    for name, result in zip(names, results):
        times[name] += result["times"]
    cpu.append([result["user"] + result["system"] for result in results])
print(f"{rounds} interleaved rounds of {len(times[names[0]]) // rounds} runs each")
for i, name in enumerate(names):
    all_times = times[name]
    cpu_times = [c[i] for c in cpu]
    print(f"  cpu {statistics.median(cpu_times) * 1000:7.3f} ms  wall median {statistics.median(all_times) * 1000:7.3f} ms  (min {min(all_times) * 1000:6.3f})  {name}")
def ratio(a, b):
    per_round = [c[a] / c[b] for c in cpu]
    q = statistics.quantiles(per_round, n=4)
    return f"{statistics.median(per_round):5.2f}x  (quartiles {q[0]:.2f}-{q[2]:.2f})"
print("CPU time ratios of the rounds, median over the rounds:")
print(f"  vorn --version / /bin/true:                     {ratio(1, 0)}   goal: within 1.5x")
print(f"  vorn --help / /bin/true:                        {ratio(2, 0)}   goal: within 1.5x")
print(f"  session stop, no app / /bin/true:               {ratio(6, 5)}")
print(f"  session ls --project / /bin/true:               {ratio(3, 0)}")
print(f"  session ls (git asked) / session ls --project:  {ratio(4, 3)}")
PY
