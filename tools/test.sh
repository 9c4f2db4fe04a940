#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: unit tests and the
# editor's window tests under a private Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh --test
tools/run-ctest.sh build
