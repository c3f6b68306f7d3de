#!/usr/bin/env bash
# tolvix on fused carbon frameworks with a cap on its memory: the fullerene and the smaller
# graphene flakes get every chordless ring in their cycle files, the 100-atom flake (3.3 million
# rings) ends with the ring-search message and status 1 before writing anything, and with -q
# it is typed all the same; a long graphene ribbon meets the limit on the search's steps. Skipped under the address sanitizer, which needs the address space.
# Usage: tolvix_rings.sh BUILD_DIR TESTS_SRC_DIR WORK_DIR
set -u
build=$(cd "$1" && pwd)
tests=$(cd "$2" && pwd)
work=$3
tolvix=$build/tolvix
data=$tests/data/tolvix
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ldd "$tolvix" | grep -q libasan; then
    echo "note: address sanitizer build, ring search under a memory cap skipped"
    exit 0
fi
rm -rf "$work"
mkdir -p "$work"

# run NAME ARGS...: runs tolvix on NAME.xyz within 500 MB of address space; leaves its output
# in $out and its exit status in $rc.
run() {
    local name=$1; shift
    [ -e "$work/$name.xyz" ] || cp "$data/$name.xyz" "$work/"
    out=$(cd "$work" && ulimit -v 500000 && "$tolvix" "$name.xyz" "$@"); rc=$?
}

# rings NAME: "size count" per ring size of NAME-cycles.txt.
rings() {
    awk '{ n[NF]++ } END { for (s in n) print s, n[s] }' "$work/$1-cycles.txt" | sort -n | tr '\n' ' '
}

# Each row: molecule|rings listed|ring sizes 5 and 6 among them
while IFS='|' read -r name count small; do
    run "$name"
    [ "$rc" -eq 0 ] || fail "$name exits with $rc: $(tail -c 300 <<< "$out")"
    [ "$(wc -l < "$work/$name-cycles.txt")" -eq "$count" ] || fail "$name: not $count rings"
    [[ "$(rings "$name")" == "$small"* ]] || fail "$name: rings by size $(rings "$name" | cut -c 1-60)"
    grep -qF ' Total charge: ' <<< "$out" || fail "$name: no closing report"
done <<'TABLE'
c60|255242|5 12 6 20 11 60 
graphene-48|1435|6 16 12 18 
graphene-64|12118|6 22 12 26 
TABLE

run graphene-100
[ "$rc" -eq 1 ] || fail "graphene-100 exits with $rc"
message='Error occurs: Too many rings to list: together they would hold more than 10000000 atoms. Use -q to skip cycle searching.'
case "$out" in
    'Analyze topology for the molecule from "graphene-100.xyz" ... '"$message"' (in src/Topology at line '*', '*'BuildCycles'*')') ;;
    *) fail "graphene-100 message: $(tail -c 300 <<< "$out")" ;;
esac
[ ! -e "$work/graphene-100.gjf" ] && [ ! -e "$work/graphene-100-cycles.txt" ] || fail "graphene-100 wrote output files"
run graphene-100 -q
[ "$rc" -eq 0 ] && [ ! -s "$work/graphene-100-cycles.txt" ] || fail "graphene-100 -q exits with $rc"

# A ribbon two hexagons wide and 200 long (1204 atoms): few rings per atom, but a search that
# would run long, which the step limit stops.
awk 'BEGIN {
    d = 1.42; pi = atan2(0, -1)
    for (j = 0; j < 2; j++) for (i = 0; i < 200; i++) {
        cx = sqrt(3) * d * (i + j / 2); cy = 1.5 * d * j
        for (k = 0; k < 6; k++) {
            x = cx + d * cos(pi * (90 + 60 * k) / 180); y = cy + d * sin(pi * (90 + 60 * k) / 180)
            key = sprintf("%.2f %.2f", x, y)
            if (!(key in seen)) { seen[key] = 1; line[++n] = sprintf("C %.6f %.6f 0", x, y) }
        }
    }
    print n; print "graphene ribbon"; for (a = 1; a <= n; a++) print line[a]
}' > "$work/ribbon.xyz"
run ribbon
[ "$rc" -eq 1 ] || fail "ribbon exits with $rc"
message='Error occurs: Too many rings to search: the ring search would take more than 1000000000 steps. Use -q to skip cycle searching.'
grep -qF "$message (in src/Topology at line " <<< "$out" || fail "ribbon message: $(tail -c 300 <<< "$out")"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all ring-search end-to-end checks passed"
