#!/usr/bin/env bash
# Regression of the atom typer per series: the labelled molecules of the data directory beside
# the checkout, typed through the C++ typer series by series (the series of tools/typer: each
# benchmark series, each larger ligand set, the model compounds), keep the accuracy that
# tools/typer/check measures for the committed table, less two points. The committed table
# learnt from every series; how it does on series it has never seen is measured by
# tools/typer/train --cv (tools/typer/README.md). Skipped, with a note, where the data
# directory is missing.
# Usage: typer_series.sh BUILD_DIR TESTS_SRC_DIR WORK_DIR
set -u
build=$(cd "$1" && pwd)
tests=$(cd "$2" && pwd)
work=$3
root=$(cd "$tests/.." && pwd)
data=$root/../shared/data/typing
driver=$build/tests/typer_driver
# Series and id of every molecule, from tools/typer's series; after a change of the data or the
# series, rewrite it with
#   /usr/bin/python3 -B tests/typer/typer_reference.py . ../shared/data/typing series > tests/data/typer/series-ids.txt
series_ids=$tests/data/typer/series-ids.txt
# Series | lowest accuracy in percent (the committed table's, in tools/typer/README.md, less two).
floors="cdk8|94.48
eg5|97.62
pfkfb3|94.65
shp2|95.37
BrooksResearchGroup-UM/ALF_CpHMD|64.67
BrooksResearchGroup-UM/MSLD-Workshop|95.91
BrooksResearchGroup-UM/pyCHARMM-Workshop|91.51
Zheyao-Hu/NRAS-Research|94.07
deGrootLab/pmx|96.28
fragments|91.08
other ligand sets|94.37"
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

inputs=("$data"/*.jsonl)
if [ ! -f "${inputs[0]}" ]; then
    echo "note: no labelled molecules in $data, typer regression check skipped"
    exit 0
fi
rm -rf "$work"
mkdir -p "$work"

# The list is the tools' series (checked where /usr/bin/python3 has NumPy).
if /usr/bin/python3 -c 'import numpy' 2>/dev/null; then
    /usr/bin/python3 -B "$tests/typer/typer_reference.py" "$root" "$data" series > "$work/series-ids.txt" \
        || fail "the tools could not compute their series"
    diff <(sort "$series_ids") <(sort "$work/series-ids.txt") > /dev/null \
        || fail "$series_ids is not the series list of tools/typer"
else
    echo "note: /usr/bin/python3 lacks NumPy, the series list is not compared with the tools'"
fi

while IFS='|' read -r series min_percent; do
    awk -F'\t' -v s="$series" '$1 == s { print $2 }' "$series_ids" > "$work/ids.txt"
    out=$("$driver" --ids "$work/ids.txt" "${inputs[@]}"); rc=$?
    [ "$rc" -eq 0 ] || { fail "$series: typer_driver exits with $rc"; continue; }
    [ "$(sed -n 's/^molecules: \([0-9]*\),.*/\1/p' <<< "$out")" = "$(grep -c . "$work/ids.txt")" ] \
        || fail "$series: typer_driver did not type every listed molecule"
    counts=$(sed -n 's/^overall: [0-9.]*% (\([0-9]*\)\/\([0-9]*\))$/\1 \2/p' <<< "$out")
    echo "$series: $(sed -n 's/^overall: //p' <<< "$out"), at least $min_percent% expected"
    awk -v min="$min_percent" '{ exit !($2 > 0 && 100 * $1 >= min * $2) }' <<< "$counts" \
        || fail "$series: accuracy below $min_percent%"
done <<< "$floors"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "every series at or above its floor"
