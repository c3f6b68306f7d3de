#!/usr/bin/env bash
# quenvar run set-up and single mode: the components report, the charge warning, the family
# list and its errors, and the single-point report on the experimental benzene crystal, whose
# relaxed structure keeps the space group Pbca, or an error for a crystal without a finite energy.
set -u
build=$1; src=$2; work=$3
fail() { echo "FAIL: $*"; exit 1; }
rm -rf "$work"; mkdir -p "$work/examples"; cd "$work"
cp -r "$src/../examples/benzene" examples/

out=$("$build/quenvar" examples/benzene/input.txt single); rc=$?
[ $rc -eq 0 ] || fail "single mode: exit status $rc: $out"
[ -d benzene-results ] && [ -z "$(ls -A benzene-results)" ] || fail "result directory missing or not empty"
expected=$(cat <<'TXT'
 -- Crystal Components --
Crystal components file name: examples/benzene/components.txt
 --------------------------------------------------------------
   Source                                  #   #Atoms   Charge
 --------------------------------------------------------------
   examples/benzene/benzene-rigid.xyz      4       12   -0.000
 --------------------------------------------------------------
   Total                                   4       48   -0.000
 --------------------------------------------------------------
External pressure:            1.01325000 bar
Cutoff for neighboring cells: 2
Minimum tolerated distance:   1.50000000 Angstrom
Minimum tolerated density:    0.50000000 g/cm^3
 --------------------------------------------------------------

Below, the following crystal systems will be considered one by one:
 * orthorhombic

Do single energy calculation and optimization.
Initial energy:
TXT
)
got=$(sed -n '/^ -- Crystal Components --$/,/^Initial energy:$/p' <<<"$out")
[ "$got" = "$expected" ] || fail "set-up report differs:
$(diff <(echo "$expected") <(echo "$got"))"
grep -q '^E = \s*-[0-9]*\.[0-9]\{8\} kJ/mol$' <<<"$out" || fail "initial energy line"
grep -q '^Reasonable? Y$' <<<"$out" || fail "reasonable line"
grep -qx '' <<<"$(sed -n '/^Reasonable? Y$/{n;p}' <<<"$out")" || fail "no empty line before the optimisation"
grep -q '^Optimization starts:$' <<<"$out" || fail "optimisation header"
grep -q '^step:     1 energy: \s*-[0-9.]* gradient: \s*[0-9.]* change: \s*[0-9.]*$' <<<"$out" || fail "first step line"
[ "$(grep -c '^Return: -\?[0-9]*$' <<<"$out")" -eq 1 ] || fail "one status line"
grep -q '^Energy:         -[0-9]*\.[0-9]\{8\} kJ/mol$' <<<"$out" || fail "energy line"
grep -q '^Cell volume:    [0-9]*\.[0-9]\{8\} Angstrom^3$' <<<"$out" || fail "volume line"
grep -q '^Density:        [0-9]*\.[0-9]\{8\} g/cm^3$' <<<"$out" || fail "density line"
grep -q '^Space group:    Pbca (61)$' <<<"$out" || fail "space group: $(grep '^Space group' <<<"$out")"
grep -q '^Lattice system: orthorhombic $' <<<"$out" || fail "lattice system line"
grep -q '^===== (^ _ ^) =====$' <<<"$out" || fail "no normal termination"

# Set-up on small inputs: one neutral or charged atom per molecule.
printf '1\natom\nAr 0 0 0\n\n0.0 0.99 3.4\n' > neutral.xyz
printf '1\nion\nNa 0 0 0\n\n1.0 0.5 2.6\n' > ion.xyz
printf '1\nslightly charged atom\nAr 0 0 0\n\n0.00002 0.99 3.4\n' > tiny.xyz
run() {  # run NAME FAMILIES COMPONENT-LINES [MODE]: prints the output, sets rc
  printf '%s\n' "$(grep -c . <<<"$3") 1.0" "$3" "8 9 10 1.5 1.6 1.7" "*" > "$1.txt"
  printf '%s\n' "$1-results" "$1.txt" "$2" 4 3 2 5 1 1.0 0.1 0.01 > "$1.in"
  out=$("$build/quenvar" "$1.in" ${4:-}); rc=$?
}
run unknown "31 40" "neutral.xyz 2"
[ $rc -eq 1 ] || fail "unknown family: exit status $rc"
grep -q '^ -- Crystal Components --$' <<<"$out" || fail "unknown family: no components report"
grep -q '^ \* triclinic$' <<<"$out" || fail "unknown family: lower code not listed"
grep -q '^Error occurs: Unknown crystal system: 40\.$' <<<"$out" || fail "unknown family message: $out"

run low "30 31" "neutral.xyz 2"
[ $rc -eq 1 ] || fail "family 30: exit status $rc"
grep -q 'Crystal Components' <<<"$out" && fail "family 30: components report printed"
grep -q '^Error occurs: For 3D crystals, the crystal family ID can only be 31-37 but not 30\.$' <<<"$out" \
  || fail "family 30 message: $out"

run order "37 31 33" "neutral.xyz 2"
[ $rc -eq 0 ] || fail "family order: exit status $rc"
families=$(sed -n '/^Below, the following crystal systems/,/^$/p' <<<"$out" | grep '^ \* ')
[ "$(tr '\n' ' ' <<<"$families")" = " * triclinic  * orthorhombic  * cubic " ] || fail "family order: $out"
grep -q 'WARNING' <<<"$out" && fail "neutral cell warned"
grep -q 'Do single' <<<"$out" && fail "single mode without its argument"

run charged 31 "$(printf 'neutral.xyz 4\nion.xyz 2')" single
[ $rc -eq 0 ] || fail "charged cell: exit status $rc"
grep -q '^   neutral.xyz                             4        1    0.000$' <<<"$out" || fail "component row: $out"
grep -q '^   ion.xyz                                 2        1    1.000$' <<<"$out" || fail "ion row"
grep -q '^   Total                                   6        6    2.000$' <<<"$out" || fail "total row"
grep -q '^WARNING: Nonzero total CHARMM charge 2.000!$' <<<"$out" || fail "charge warning"
grep -q '^The crystal may exhibit a Coulombic explosion!$' <<<"$out" || fail "explosion warning"
grep -q '^Do single energy calculation and optimization\.$' <<<"$out" || fail "single mode after the warning"

run tiny 31 "tiny.xyz 1" Single
[ $rc -eq 0 ] || fail "tiny charge: exit status $rc"
grep -q '^WARNING: Nonzero total CHARMM charge 0.000!$' <<<"$out" || fail "warning for 2e-5"
grep -q 'Do single' <<<"$out" && fail "\"Single\" selected the single mode"
# Four atoms on one spot: no finite energy, which no relaxation can mend; an error, not a report.
printf '%s\n' "1 1.0" "neutral.xyz 4" "8 9 10 1.5 1.6 1.7" "fixed" "0 0 0 0.3 0.3 0.3" "0 0 0 0.3 0.3 0.3" \
  "0 0 0 0.3 0.3 0.3" "0 0 0 0.3 0.3 0.3" > spot.txt
printf '%s\n' spot-results spot.txt 31 4 3 2 5 1 1.0 0.1 0.01 > spot.in
out=$("$build/quenvar" spot.in single); rc=$?
[ $rc -eq 1 ] || fail "one spot: exit status $rc: $out"
grep -q '^Error occurs: The crystal of \[ spot.txt \] has no finite energy, and the relaxation could not give it one\. Are atoms of different molecules on one spot?$' <<<"$out" \
  || fail "one spot message: $out"
grep -q '^Space group:' <<<"$out" && fail "one spot: a space group was reported"
echo "quenvar set-up and single mode: all checks passed"
