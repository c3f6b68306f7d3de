#!/usr/bin/env bash
# Rewrites the golden files in expected/ with the output of a built tolvix, for every run of
# golden-runs.txt. Use it after a deliberate change of the output, such as a new weight table
# of the atom typer:
#
#     tests/data/tolvix/regenerate.sh BUILD_DIR
#     git diff tests/data/tolvix/expected
#
# and check that only what the change should touch differs (for new weights: the atom types,
# charges, epsilon and sigma columns of -rigid.xyz, .psf and -sprevin.xyz, and the total
# charge of the reports).
set -euo pipefail
if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
tolvix=$(cd "$1" && pwd)/tolvix
data=$(cd "$(dirname "$0")" && pwd)
expected=$data/expected
suffixes=(.gjf -bonding.xyz -rigid.xyz -cycles.txt .psf -sprevin.xyz)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

while read -r input extra; do
    case "$input" in '' | '#'*) continue ;; esac
    read -r -a args <<< "$extra"
    name=${input%.*}
    mkdir "$scratch/$name"
    cp "$data/$input" "$scratch/$name/"
    (cd "$scratch/$name" && "$tolvix" "$input" "${args[@]}") > "$expected/$name.out"
    for suffix in "${suffixes[@]}"; do
        cp "$scratch/$name/$name$suffix" "$expected/$name$suffix"
    done
    echo "regenerated $name ($input $extra)"
done < "$data/golden-runs.txt"
