#!/usr/bin/env bash
# The CIF of the relaxed experimental benzene crystal is read by gemmi, and spglib finds in it
# the space group that quenvar wrote there (Pbca). Skips only when /usr/bin/python3 lacks gemmi or
# spglib (Debian packages python3-gemmi and python3-spglib).
set -u
build=$1; src=$2; work=$3
fail() { echo "FAIL: $*"; exit 1; }
if ! /usr/bin/python3 -c 'import gemmi, spglib' 2>/dev/null; then
  echo "SKIPPED: /usr/bin/python3 lacks gemmi or spglib (install python3-gemmi and python3-spglib)"
  exit 0
fi
rm -rf "$work"; mkdir -p "$work"
# The unit test relaxes the crystal, detects its space group and saves it into TEST_TMPDIR.
TEST_TMPDIR="$work/" "$build/tests/quenvar_tests" --gtest_filter=Relaxation.ExperimentalBenzeneKeepsPbca \
  > "$work/gtest.log" 2>&1 || fail "relaxation test: $(cat "$work/gtest.log")"
cif="$work/quenvar_benzene_pbca.cif"
[ -f "$cif" ] || fail "no CIF written"
/usr/bin/python3 - "$cif" <<'PY' || fail "CIF check"
import sys
import gemmi
import numpy as np
import spglib

path = sys.argv[1]
block = gemmi.cif.read(path).sole_block()
written = gemmi.cif.as_string(block.find_value('_space_group_name'))
structure = gemmi.read_small_structure(path)
assert len(structure.sites) == 48, len(structure.sites)
lattice = np.array(structure.cell.orth.mat).T  # rows a, b, c
positions = [list(site.fract.tolist()) for site in structure.sites]
numbers = [site.element.atomic_number for site in structure.sites]
dataset = spglib.get_symmetry_dataset((lattice, positions, numbers), symprec=0.1)
found = dataset['international'] if dataset else ''
number = dataset['number'] if dataset else 0
print(f"quenvar wrote '{written}', spglib finds '{found}' ({number})")
sys.exit(0 if found == written == 'Pbca' and number == 61 else 1)
PY
echo "CIF read by gemmi, space group confirmed by spglib"
