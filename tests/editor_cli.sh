#!/usr/bin/env bash
# The editor's named options as a user meets them in a terminal: they answer without a
# display and without opening a window.
# Usage: editor_cli.sh PATH/TO/lumagrid VERSION
set -uo pipefail
editor=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/support/check.sh"
run() {  # arguments; no display to open, and a window that opened anyway is killed
    env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$editor" "$@" >"$work/out" 2>"$work/err"
    rc=$?
}

run --help
check "--help exits 0" '[[ $rc -eq 0 ]]'
check "--help prints the usage on stdout" 'grep -q "^Usage: lumagrid \[OPTIONS\] \[x y c b s\]" "$work/out"'
check "--help lists every option" '(for o in --fit --open --output --panel-fit --panel-brightness --help --version; do grep -q "^  $o" "$work/out" || exit 1; done)'
check "--help says nothing on stderr" '[[ ! -s "$work/err" ]]'

run 64 16 4 20 2 --help
check "--help with the positional arguments still only prints" '[[ $rc -eq 0 && $(head -1 "$work/out") == Usage:* ]]'

run --version
check "--version exits 0" '[[ $rc -eq 0 ]]'
check "--version prints the project's version" '[[ $(cat "$work/out") == "lumagrid $version" && ! -s "$work/err" ]]'

for args in "--frobnicate" "--fit=zoom" "--open" "64 --help=1" "--output=wled:x" "--panel-fit center" \
            "--output ddp:h --panel-brightness 3"; do
    run $args
    check "$args exits 2" '[[ $rc -eq 2 ]]'
    check "$args: the reason, then the usage on stderr, nothing on stdout" \
        '[[ $(head -1 "$work/err") == lumagrid:* && $(sed -n 2p "$work/err") == Usage:* && ! -s "$work/out" ]]'
done

finish_checks
