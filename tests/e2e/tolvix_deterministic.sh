#!/usr/bin/env bash
# Two tolvix runs on the same input, started in different seconds (so the random generator set up
# at program load gets different seeds), give byte-identical reports and output files.
# Usage: tolvix_deterministic.sh BUILD_DIR TESTS_SRC_DIR WORK_DIR
set -u
build=$(cd "$1" && pwd)
tests=$(cd "$2" && pwd)
work=$3
tolvix=$build/tolvix
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work"
mkdir -p "$work"

# A molecule with a ring, so the ring search and ring-dependent typing take part.
benzene='12
benzene
C    1.3915   0.0000   0.0000
C    0.6958   1.2051   0.0000
C   -0.6958   1.2051   0.0000
C   -1.3915   0.0000   0.0000
C   -0.6958  -1.2051   0.0000
C    0.6958  -1.2051   0.0000
H    2.4715   0.0000   0.0000
H    1.2358   2.1404   0.0000
H   -1.2358   2.1404   0.0000
H   -2.4715   0.0000   0.0000
H   -1.2358  -2.1404   0.0000
H    1.2358  -2.1404   0.0000'

for run in first second; do
    mkdir "$work/$run"
    printf '%s\n' "$benzene" > "$work/$run/benzene.xyz"
    cp "$tests/data/tolvix/water.xyz" "$work/$run/"
    for name in benzene water; do
        (cd "$work/$run" && "$tolvix" "$name.xyz" > "$name.out"); rc=$?
        [ "$rc" -eq 0 ] || fail "$run run of $name exits with $rc"
    done
    [ "$run" = first ] && sleep 1.1
done

count=$(ls "$work/first" | wc -l)
[ "$count" -ge 16 ] || fail "only $count files in the first run's directory"
[ "$(ls "$work/first")" = "$(ls "$work/second")" ] || fail "the runs wrote different file names"
for file in "$work"/first/*; do
    name=$(basename "$file")
    cmp -s "$file" "$work/second/$name" || fail "$name differs between the two runs"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "tolvix_deterministic: all checks passed"
