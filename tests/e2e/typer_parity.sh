#!/usr/bin/env bash
# The C++ typer and the training tools' PyTorch forward pass give the same probabilities (to
# 1e-9), ring sizes and types on a sample of the labelled molecules, with the committed
# (rounded) weight table. Skipped, with a note, where /usr/bin/python3 lacks torch or NumPy or
# the data directory beside the checkout is missing.
# Usage: typer_parity.sh BUILD_DIR TESTS_SRC_DIR WORK_DIR
set -u
build=$(cd "$1" && pwd)
tests=$(cd "$2" && pwd)
work=$3
root=$(cd "$tests/.." && pwd)
data=$root/../shared/data/typing
driver=$build/tests/typer_driver
reference=(/usr/bin/python3 -B "$tests/typer/typer_reference.py" "$root" "$data")

inputs=("$data"/*.jsonl)
if [ ! -f "${inputs[0]}" ]; then
    echo "note: no labelled molecules in $data, typer parity check skipped"
    exit 0
fi
if ! /usr/bin/python3 -c 'import numpy, torch' 2>/dev/null; then
    echo "note: /usr/bin/python3 lacks torch or NumPy, typer parity check skipped"
    exit 0
fi

rm -rf "$work"
mkdir -p "$work"
"${reference[@]}" sample > "$work/sample-ids.txt" || { echo "FAIL: the tools could not pick the sample"; exit 1; }
"$driver" --ids "$work/sample-ids.txt" --dump "$work/cpp.dump" \
    "${inputs[@]}" > "$work/driver.out" \
    || { echo "FAIL: typer_driver exits with $?"; exit 1; }
"${reference[@]}" compare "$work/cpp.dump" "$work/sample-ids.txt" || { echo "FAIL: C++ and PyTorch typers differ"; exit 1; }
echo "C++ and PyTorch typers agree"
