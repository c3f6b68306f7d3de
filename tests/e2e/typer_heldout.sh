#!/usr/bin/env bash
# Regression of the atom typer: the held-out molecules of the training tools' split, read from
# the data directory beside the checkout and typed through the C++ typer, keep their accuracy.
# Skipped, with a note, where the data directory is missing.
# Usage: typer_heldout.sh BUILD_DIR TESTS_SRC_DIR WORK_DIR
set -u
build=$(cd "$1" && pwd)
tests=$(cd "$2" && pwd)
work=$3
root=$(cd "$tests/.." && pwd)
data=$root/../shared/data/typing
driver=$build/tests/typer_driver
# The held-out ids of tools/typer's split (tools/typer/typerlib.py, split); after a change of
# the data or the split, rewrite them with
#   /usr/bin/python3 -B tests/typer/typer_reference.py . ../shared/data/typing heldout > tests/data/typer/held-out-ids.txt
ids=$tests/data/typer/held-out-ids.txt
# Held-out accuracy of the committed weight table as tools/typer/check measures it (94.52%, in
# tools/typer/README.md), less two points. A new table brings its own measurement.
min_percent=92.52
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if [ ! -f "$data/molecules.jsonl" ] || [ ! -f "$data/molecules-lone-pairs-removed.jsonl" ]; then
    echo "note: no labelled molecules in $data, typer regression check skipped"
    exit 0
fi
rm -rf "$work"
mkdir -p "$work"

# The id list is the tools' split (checked where /usr/bin/python3 has NumPy).
if /usr/bin/python3 -c 'import numpy' 2>/dev/null; then
    /usr/bin/python3 -B "$tests/typer/typer_reference.py" "$root" "$data" heldout > "$work/split-ids.txt" \
        || fail "the tools could not compute their split"
    diff <(sort "$ids") <(sort "$work/split-ids.txt") > /dev/null \
        || fail "$ids is not the held-out set of tools/typer's split"
else
    echo "note: /usr/bin/python3 lacks NumPy, the id list is not compared with the tools' split"
fi

out=$("$driver" --ids "$ids" "$data/molecules.jsonl" "$data/molecules-lone-pairs-removed.jsonl"); rc=$?
echo "$out"
[ "$rc" -eq 0 ] || fail "typer_driver exits with $rc"
[ "$(sed -n 's/^molecules: \([0-9]*\),.*/\1/p' <<< "$out")" = "$(grep -c . "$ids")" ] \
    || fail "typer_driver did not type every listed molecule"
counts=$(sed -n 's/^overall: [0-9.]*% (\([0-9]*\)\/\([0-9]*\))$/\1 \2/p' <<< "$out")
[ -n "$counts" ] || fail "no overall accuracy in the driver's output"
awk -v min="$min_percent" '{ exit !($2 > 0 && 100 * $1 >= min * $2) }' <<< "$counts" \
    || fail "held-out accuracy below $min_percent%"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "held-out accuracy at least $min_percent%"
