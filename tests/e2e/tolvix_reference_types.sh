#!/usr/bin/env bash
# tolvix gives five real molecules (benzene, ethanol, acetamide, pyridine, chlorobenzene, from
# XYZ files with realistic 3-D geometry) exactly their reference CGenFF types, except the atoms
# listed below where the trained typer is known to differ.
# Usage: tolvix_reference_types.sh BUILD_DIR TESTS_SRC_DIR WORK_DIR
set -u
build=$(cd "$1" && pwd)
tests=$(cd "$2" && pwd)
work=$3
tolvix=$build/tolvix
data=$tests/data/tolvix/reference
failures=0

# Atoms whose type from the committed weight table differs from the reference: "FILE ATOM"
# with the atom numbered from 1, and what the typer gives instead. A new table may mend them;
# the test then says so and the entry should go.
# The current table types every atom of these molecules as the reference does.
known_differences=()

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
known() {
    local entry
    for entry in "${known_differences[@]}"; do [ "$entry" = "$1 $2" ] && return 0; done
    return 1
}

rm -rf "$work"
mkdir -p "$work"
molecules=0
while read -r input reference; do
    case "$input" in '' | '#'*) continue ;; esac
    molecules=$((molecules + 1))
    cp "$data/$input" "$work/"
    (cd "$work" && "$tolvix" "$input" > "${input%.*}.out") || { fail "$input: tolvix exits with $?"; continue; }
    read -r -a want <<< "$reference"
    # The types column of the PSF's atom section, in atom order.
    mapfile -t got < <(awk '/!NATOM/ { on = 1; next } on && NF == 0 { exit } on { print $6 }' "$work/${input%.*}.psf")
    [ "${#got[@]}" -eq "${#want[@]}" ] || { fail "$input: ${#got[@]} atoms typed, ${#want[@]} reference types"; continue; }
    for i in "${!want[@]}"; do
        atom=$((i + 1))
        if [ "${got[i]}" = "${want[i]}" ]; then
            known "$input" "$atom" && echo "note: $input atom $atom now gets its reference type ${want[i]}; drop it from the known differences"
        elif known "$input" "$atom"; then
            echo "known difference: $input atom $atom is ${got[i]}, reference ${want[i]}"
        else
            fail "$input atom $atom is ${got[i]}, reference ${want[i]}"
        fi
    done
done < "$data/types.txt"
[ "$molecules" -eq 5 ] || fail "$molecules molecules in types.txt instead of 5"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "reference types given"
