# Shared start of the tolvix end-to-end scripts, sourced with their three arguments
# BUILD_DIR TESTS_SRC_DIR WORK_DIR: paths, a failure counter and the helpers below.
build=$(cd "$1" && pwd)
tests=$(cd "$2" && pwd)
work=$3
tolvix=$build/tolvix
data=$tests/data/tolvix
expected=$data/expected
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run DIR ARGS...: runs tolvix in DIR; leaves its output in $out and its exit status in $rc.
run() {
    local dir=$1; shift
    out=$(cd "$dir" && "$tolvix" "$@"); rc=$?
}

# expect_error TEXT SOURCE: the whole output is the fatal message TEXT raised in SOURCE, status 1.
expect_error() {
    local text=$1 source=$2
    [ "$rc" -eq 1 ] || fail "status $rc instead of 1 for: $text"
    case "$out" in
        "Error occurs: $text (in $source at line "*", "*")") ;;
        *) fail "expected message \"$text\", got: $out" ;;
    esac
}

# finish WHAT: the script's last step; exits 1 when any check failed.
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "all $* passed"
}
