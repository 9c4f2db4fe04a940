# Sourced by the shell tests: check DESCRIPTION CONDITION... evaluates the condition, prints
# "ok" or "FAIL" with the description and counts failures; finish_checks ends the script with
# status 1 when any check failed.
failures=0

check() {
    local what=$1
    shift
    if eval "$@"; then
        echo "ok   $what"
    else
        echo "FAIL $what"
        failures=$((failures + 1))
        return 1
    fi
}

finish_checks() {
    if ((failures > 0)); then
        echo "$failures failed"
        exit 1
    fi
    exit 0
}
