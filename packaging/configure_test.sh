#!/usr/bin/env bash
# Configures the project as a package build does, without tests and benchmarks, with GoogleTest and Google
# Benchmark made unfindable: CMake refuses a package that is required but disabled, so the configure only
# succeeds when neither is asked for.
# Usage: packaging/configure_test.sh SOURCE_DIR CXX_COMPILER
set -euo pipefail
source_dir=${1:?"usage: configure_test.sh SOURCE_DIR CXX_COMPILER"}
compiler=${2:?"usage: configure_test.sh SOURCE_DIR CXX_COMPILER"}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake -S "$source_dir" -B "$scratch/build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" \
    -DVORN_TESTS=OFF -DVORN_BENCHMARKS=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$scratch/configure.log" 2>&1 ||
    { cat "$scratch/configure.log" >&2; echo "FAILED: the package configure failed" >&2; exit 1; }
# Nothing a test needs is among the targets: no test was declared.
if ctest --test-dir "$scratch/build" -N | grep -q 'Test *#'; then
    echo "FAILED: the package build declares tests" >&2
    exit 1
fi
echo "configure: a package build needs neither GoogleTest nor Google Benchmark"
