#!/usr/bin/env bash
# Builds the readers' libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# into build-fuzz/ and runs each for SECONDS on a copy of its seed corpus fuzz/corpus/NAME/.
# Fails when any target reports a crash, a sanitizer finding, a timeout or runs out of memory;
# the input that did it is kept in build-fuzz/findings/NAME/ (replay: build-fuzz/fuzz/NAME_fuzz FILE).
# Usage: tools/fuzz.sh [SECONDS]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
tools/setup.sh --test --no-build

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMAGRID_FUZZ=ON \
    -DLUMAGRID_TESTS=OFF -DLUMAGRID_BENCH=OFF -DLUMAGRID_EDITOR=OFF >/dev/null
names=()
for source in fuzz/*_fuzz.cpp; do
    name=$(basename "$source" _fuzz.cpp)
    names+=("$name")
done
cmake --build build-fuzz -j"$(nproc)" --target "${names[@]/%/_fuzz}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=()
for name in "${names[@]}"; do
    cp -r "fuzz/corpus/$name" "$work/$name"
    findings=build-fuzz/findings/$name
    mkdir -p "$findings"
    # One input may take 10 s at most; more is a hang, as is more than 2 GB of memory.
    if build-fuzz/fuzz/${name}_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
           -print_final_stats=1 -artifact_prefix="$findings/" "$work/$name" >"$work/$name.log" 2>&1; then
        echo "$name: $(grep -o 'Done [0-9]* runs' "$work/$name.log"), no finding"
    else
        echo "$name: FINDING"
        grep -v '^#' "$work/$name.log" | tail -n 60
        failed+=("$name")
    fi
done
if ((${#failed[@]})); then
    echo "findings in: ${failed[*]} (inputs in build-fuzz/findings/)" >&2
    exit 1
fi
