#!/usr/bin/env bash
# Installs what is missing, builds, and opens the editor with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
exec build/lumagrid "$@"
