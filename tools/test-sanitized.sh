#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/ and runs it: unit, platform, converter and window tests. Any report fails
# the run (undefined behaviour aborts; leaks fail at exit, except in the editor's window
# tests, whose OpenGL libraries leak — see tests/e2e/harness.cpp).
# Usage: tools/test-sanitized.sh
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh --test --no-build

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMAGRID_SANITIZE=address,undefined \
      -DLUMAGRID_BENCH=OFF >/dev/null
cmake --build build-sanitize -j"$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_stack_use_after_return=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
tools/run-ctest.sh build-sanitize
