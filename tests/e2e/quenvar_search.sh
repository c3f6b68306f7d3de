#!/usr/bin/env bash
# quenvar search run on argon (one Lennard-Jones atom per molecule, so it takes a second or
# two): progress lines, results table, the four files per saved minimum, the best crystal and
# the checkpoint; then a saved crystal fed back as a components file in the single mode.
set -u
build=$1; src=$2; work=$3
rm -rf "$work"; mkdir -p "$work"; cd "$work"
cp "$src"/data/abc/argon.xyz "$src"/data/abc/search-components.txt .
fail() { echo "FAIL: $*"; exit 1; }

# Line 3 of the input file: the families; the rest as in the fixture.
input() { sed "3s/^[^#]*#/$1 #/" "$src"/data/abc/search-input.txt; }
input "37 33" > input.txt
out=$(OMP_NUM_THREADS=2 "$build/quenvar" input.txt); rc=$?
[ $rc -eq 0 ] || fail "search: exit status $rc: $out"

cycle_line='^ +[0-9]+ +[0-9]+\.[0-9]{8} +-?[0-9]+\.[0-9]{8} +-?[0-9]+\.[0-9]{8}( +[0-9]+){4}$'
[ "$(grep -cE "$cycle_line" <<<"$out")" -eq 24 ] || fail "expected 12 cycle lines per family"
[ "$(grep -c '^ -- Artificial Bee Colony Optimization Accomplished --$' <<<"$out")" -eq 2 ] \
  || fail "expected two optimiser runs"
grep -q '^Crystal family: cubic$' <<<"$out" || fail "no cubic family block"
grep -q '^Crystal family: orthorhombic$' <<<"$out" || fail "no orthorhombic family block"
[ "$(grep -n '^Crystal family:' <<<"$out" | head -1 | cut -d: -f3)" = " orthorhombic" ] \
  || fail "families not searched in ascending code order"
grep -qF '* |deltaE| < 1.000E-02 kJ/mol of the same space group will be considered identical.' <<<"$out" \
  || fail "no tolerance line"

# Table rows: numbered from 0, ascending energies, all passed the filter; one file set each.
rows=$(grep -E '^    +[0-9]+ +-?[0-9]+\.[0-9]{4} .* Y$' <<<"$out")
n=$(grep -c . <<<"$rows")
grep -q "^\* $n LMs will be saved in \[ results \]\.$" <<<"$out" || fail "count line does not show $n"
[ "$n" -ge 1 ] && [ "$n" -le 5 ] || fail "$n rows for at most 5 minima"
awk '{ if ($1 != NR - 1) bad = 1; if (NR > 1 && $2 < last) bad = 1; last = $2 } END { exit bad }' \
  <<<"$rows" || fail "rows not numbered from 0 in ascending energy: $rows"
[ "$(ls results | wc -l)" -eq $((4 * n)) ] || fail "result directory does not hold 4 files per row"
for i in $(seq 0 $((n - 1))); do
  for s in crystal gjf xyz cif; do [ -s "results/$i.$s" ] || fail "missing results/$i.$s"; done
done

for s in crystal gjf xyz cif; do
  [ -s "results-OPT.$s" ] || fail "missing results-OPT.$s"
  ls quenvar*-OPT."$s" >/dev/null 2>&1 || fail "missing checkpoint file *.$s"
done
final=$(sed -n 's/^ \* Final Global Minimal Energy: *//p' <<<"$out")
saved=$(sed -n 's/^Energy: *//p' results-OPT.crystal)
[ "$final" = "$saved" ] || fail "final energy $final, best crystal file $saved"
grep -q '^ \* The Global Minimum is saved as: \[ results-OPT.(crystal/cif/gjf) \]$' <<<"$out" \
  || fail "no best-crystal line"
best_row=$(head -1 <<<"$rows" | awk '{print $2}')
awk -v a="$final" -v b="$best_row" 'BEGIN { d = a - b; exit !(d < 1e-4 && d > -1e-4) }' \
  || fail "best crystal $final is not the lowest row $best_row"

# A saved minimum of a one-family search, read back in the single mode, has its saved energy.
input "33" | sed "1s/^[^#]*#/again #/" > again.txt
OMP_NUM_THREADS=2 "$build/quenvar" again.txt >/dev/null || fail "orthorhombic search failed"
input "33" | sed "1s/^[^#]*#/single #/; 2s/^[^#]*#/again\/0.crystal #/" > single.txt
out=$("$build/quenvar" single.txt single); rc=$?
[ $rc -eq 0 ] || fail "single mode on a saved crystal: exit status $rc: $out"
initial=$(grep -A1 '^Initial energy:$' <<<"$out" | sed -n 's/^E = *\([^ ]*\) kJ\/mol$/\1/p')
saved=$(sed -n 's/^Energy: *//p' again/0.crystal)
awk -v a="$initial" -v b="$saved" 'BEGIN { d = a - b; exit !(a != "" && d < 1e-5 && d > -1e-5) }' \
  || fail "saved energy $saved, recomputed $initial"
echo "quenvar search: all checks passed"
