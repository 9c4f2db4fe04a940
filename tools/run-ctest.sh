#!/usr/bin/env bash
# Runs the test suite of a build folder with ctest. A test that cannot run here reports
# itself as skipped; with LUMAGRID_FAIL_ON_SKIP=1 (as .ci/run sets it) a skipped or not-run
# test fails the run, so a green run means every check ran.
# Usage: tools/run-ctest.sh BUILD_DIR [CTEST_OPTIONS...]
set -euo pipefail
build=$1
shift
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
ctest --test-dir "$build" --output-on-failure -j2 "$@" 2>&1 | tee "$log" || status=$?
if [[ ${LUMAGRID_FAIL_ON_SKIP:-0} == 1 ]] && grep -q "^The following tests did not run:" "$log"; then
    echo "tests were skipped or not run (listed above): every check must run here" >&2
    status=1
fi
exit "$status"
