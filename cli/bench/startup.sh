#!/usr/bin/env bash
# Start-up cost of `vorn`, timed with hyperfine side by side with /bin/true in one run:
#   vorn --version                     parse the command line and print (goal: within 3x of /bin/true)
#   vorn session ls --project /tmp     one request to the fake desktop app, rows printed
#   vorn session ls                    the same, with the project found by running git
# Not run by the tests. Build first, preferably a Release build:
#   BUILD_DIR=build-release scripts/build -DCMAKE_BUILD_TYPE=Release && cli/bench/startup.sh build-release
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-${BUILD_DIR:-build}}")
vorn="$build/cli/vorn"
fake="$build/cli/testing/fake_vorn_app"
runs=${RUNS:-300}
warmup=20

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
for ((i = 0; i < 2 * (runs + warmup) + 10; i++)); do exchanges+=(--reply "$reply"); done
server=$("$fake" --socket "$folder/vorn.sock" "${exchanges[@]}")

# Outside any git repository, so that `session ls` asks git and finds none, as in a plain folder.
cd "$folder"
VORN_ENDPOINT="$folder/vorn.sock" hyperfine --shell=none --warmup "$warmup" --runs "$runs" \
    --export-markdown "$folder/startup.md" --export-json "$folder/startup.json" \
    /bin/true \
    "$vorn --version" \
    "$vorn session ls --project /tmp" \
    "$vorn session ls"
cat "$folder/startup.md"
# The goal is stated on medians: `vorn --version` within 3x of /bin/true.
python3 - "$folder/startup.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
base = results[0]["median"]
for result in results:
    print(f"median {result['median'] * 1000:7.2f} ms  {result['median'] / base:5.2f}x  {result['command']}")
PY
