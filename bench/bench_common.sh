# What the benchmark scripts share, sourced by them after they set $runs: the tools they
# need, a scratch folder $work removed at the end, and the median of $runs numbers.
command -v ffmpeg >/dev/null || { echo "the ffmpeg tool is not installed" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time (Debian: time) is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The middle of the numbers on stdin, one per line.
median() { sort -g | sed -n "$(( (runs + 1) / 2 ))p"; }
