#!/usr/bin/env bash
# Property of the atom typer over every labelled molecule of the data directory beside the
# checkout: no atom receives a name whose atoms, in the reference types of the data, never
# show its number of bonded neighbours (no nitrile nitrogen on an amine, no four-coordinate
# carbon type on a ring carbon). Skipped, with a note, where the data directory is missing.
# Usage: typer_coordination.sh BUILD_DIR TESTS_SRC_DIR WORK_DIR
set -u
build=$(cd "$1" && pwd)
tests=$(cd "$2" && pwd)
root=$(cd "$tests/.." && pwd)
data=$root/../shared/data/typing
driver=$build/tests/typer_driver

inputs=("$data"/*.jsonl)
if [ ! -f "${inputs[0]}" ]; then
    echo "note: no labelled molecules in $data, typer coordination check skipped"
    exit 0
fi
out=$("$driver" "${inputs[@]}"); rc=$?
echo "$out"
[ "$rc" -eq 0 ] || { echo "FAIL: typer_driver exits with $rc"; exit 1; }
molecules=$(cat "${inputs[@]}" | grep -c .)
[ "$(sed -n 's/^molecules: \([0-9]*\),.*/\1/p' <<< "$out")" = "$molecules" ] \
    || { echo "FAIL: typer_driver did not type all $molecules molecules"; exit 1; }
[ "$(sed -n 's/^contradictions: //p' <<< "$out")" = 0 ] \
    || { echo "FAIL: names that contradict their atom's neighbour count"; exit 1; }
echo "no chosen name contradicts its atom's neighbour count in $molecules molecules"
