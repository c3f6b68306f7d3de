#!/usr/bin/env bash
# End-to-end checks of tolvix: usage, golden output files of two small molecules, the command
# line rules, error messages with their exit status, and (when the tools are installed) that
# Open Babel and ParmEd read what tolvix writes.
# Usage: tolvix_basic.sh BUILD_DIR TESTS_SRC_DIR WORK_DIR
set -u
. "$(dirname "$0")/../support/tolvix_e2e.sh" "$@"

rm -rf "$work"
mkdir -p "$work"

# ---- usage ----
run "$work"
[ "$rc" -eq 0 ] || fail "usage exits with $rc"
[ "$out" = $'tolvix xyz_filename [-q]\n  -q: skip cycle searching' ] || fail "usage text: $out"
[ -z "$(ls -A "$work")" ] || fail "usage touched files"

# ---- golden outputs ----
# The runs of golden-runs.txt against expected/. Types, charges and Lennard-Jones columns
# follow the typer's weight table; after a new table, tests/data/tolvix/regenerate.sh
# BUILD_DIR rewrites the golden files (see there).
# The naive parameter file holds values looked up in the CGenFF text, which is checked apart
# (below) rather than kept in golden files.
suffixes=(.gjf -bonding.xyz -rigid.xyz -cycles.txt .psf -naive.prm -sprevin.xyz)
golden_suffixes=(.gjf -bonding.xyz -rigid.xyz -cycles.txt .psf -sprevin.xyz)
regenerate="tests/data/tolvix/regenerate.sh after a deliberate change of the output"
mkdir "$work/golden"
golden_names=()
while read -r input extra; do
    case "$input" in '' | '#'*) continue ;; esac
    read -r -a args <<< "$extra"
    name=${input%.*}
    golden_names+=("$name")
    cp "$data/$input" "$work/golden/"
    run "$work/golden" "$input" "${args[@]}"
    [ "$rc" -eq 0 ] || fail "$name run exits with $rc"
    diff <(printf '%s\n' "$out") "$expected/$name.out" >/dev/null || fail "$name report differs from $name.out ($regenerate)"
    for suffix in "${golden_suffixes[@]}"; do
        cmp -s "$work/golden/$name$suffix" "$expected/$name$suffix" \
            || fail "$name$suffix differs from the golden file ($regenerate)"
    done
done < "$data/golden-runs.txt"

# ---- typed and parameterised files, whatever the weights ----
# typed STEM FILE: "symbol type charge" per atom from -rigid.xyz, .psf or -sprevin.xyz.
typed() {
    local stem=$1
    case "$2" in
        rigid) awk 'NR == 1 { n = $1 } NR > 2 && NR <= n + 2 { s[NR - 2] = $1 }
                    NR > n + 3 && NR <= 2 * n + 3 { printf "%s %s %.4f\n", s[NR - n - 3], $5, $1 }' "$stem-rigid.xyz" ;;
        psf) awk '/!NATOM/ { on = 1; next } on && NF == 0 { exit } on { printf "%s %s %.4f\n", $5, $6, $7 }' "$stem.psf" ;;
        sprevin) awk 'NR == 1 { n = $1 } NR > 2 && NR <= n + 2 { s[NR - 2] = $1 }
                      /<< Add Reactive Sites by User >>/ { on = NR + 1; k = 0; next }
                      on && NR > on { printf "%s %s %.4f\n", s[++k], $1, $2 }' "$stem-sprevin.xyz" ;;
    esac
}
# The three files agree on every atom's type and charge, and the report's total charge is
# their sum.
for name in "${golden_names[@]}"; do
    stem=$work/golden/$name
    rigid=$(typed "$stem" rigid)
    [ "$rigid" = "$(typed "$stem" psf)" ] || fail "$name: types or charges differ between -rigid.xyz and .psf"
    [ "$rigid" = "$(typed "$stem" sprevin)" ] || fail "$name: types or charges differ between -rigid.xyz and -sprevin.xyz"
    total=$(sed -n 's/^ Total charge: //p' "$expected/$name.out")
    awk -v total="$total" '{ s += $3 } END { d = s - total; exit !(d < 0.0005 && d > -0.0005) }' <<< "$rigid" \
        || fail "$name: total charge $total is not the sum of the atom charges"
done
# Carbon types that ask for a ring of five, and of five or six atoms.
five_ring_carbon='CG2R51 CG2R52 CG2R53 CG2R57 CG25C1 CG25C2 CG251O CG252O CG3C50 CG3C51 CG3C52 CG3C53 CG3C54 CG3RC1'
ring_carbon="$five_ring_carbon CG2R61 CG2R62 CG2R63 CG2R64 CG2R66 CG2R67 CG2RC0 CG2R71"
# carbon_types_outside STEM LIST: true when no carbon of STEM has a type of LIST.
carbon_types_outside() {
    typed "$1" rigid | awk -v list="$2" 'BEGIN { split(list, l, " "); for (i in l) bad[l[i]] = 1 }
                                         $1 == "C" && ($2 in bad) { found = 1 } END { exit found }'
}
# Naphthalene: both rings, numbered as in the input; six-ring carbons; every atom typed.
printf '1 2 3 4 5 6 \n5 6 10 9 8 7 \n' | cmp -s - "$work/golden/naphthalene-cycles.txt" || fail "naphthalene rings"
carbon_types_outside "$work/golden/naphthalene" "$five_ring_carbon" || fail "naphthalene carbon with a five-ring type"
typed "$work/golden/naphthalene" rigid | awk '$2 == "X" || ($1 == "H") != ($2 ~ /^HG/) { exit 1 }' \
    || fail "naphthalene atoms without a type of their element"
# Benzene with -q: no rings, so ring size 0 and no ring type for any carbon.
[ ! -s "$work/golden/benzene-cycles.txt" ] || fail "benzene -q lists rings"
carbon_types_outside "$work/golden/benzene" "$ring_carbon" || fail "benzene -q carbon with a ring type"

# ---- command lines: arguments -> output name stem and whether ring search runs ----
# Each row: input path|arguments after it|stem|skip ("yes" when ring search is skipped)
row=0
while IFS='|' read -r input extra stem skip; do
    dir=$work/cli/$((++row))
    mkdir -p "$dir/$(dirname "$input")"
    cp "$data/water.xyz" "$dir/$input"
    read -r -a args <<< "$extra"
    run "$dir" "$input" "${args[@]}"
    label="tolvix $input $extra"
    [ "$rc" -eq 0 ] || fail "$label exits with $rc"
    grep -qxF "Exporting results to \"$stem\" + " <<< "$out" || fail "$label: stem is not \"$stem\""
    for suffix in "${suffixes[@]}"; do
        [ -f "$dir/$stem$suffix" ] || fail "$label did not write $stem$suffix"
    done
    if [ "$skip" = yes ]; then
        grep -qF '...  (skip cycle searching) done.' <<< "$out" || fail "$label: no skip note"
        grep -qxF ' (cycle searching skipped)' <<< "$out" || fail "$label: no skipped line"
    else
        grep -qF 'skip' <<< "$out" && fail "$label: ring search was skipped"
    fi
done <<'TABLE'
mol.xyz|-q|mol|yes
mol.xyz||mol|no
mol.xyz|-Q|mol|no
mol.xyz|--q|mol|no
mol.xyz|-q extra|mol|no
mol.xyz|extra|mol|no
data/mol.xyz|-q|data/mol|yes
run.1/mol||run.1/mol|no
./mol||./mol|no
x.y.z||x.y|no
.hidden||.hidden|no
TABLE
# Runs in sibling directories whose names hold a dot keep their outputs apart.
mkdir -p "$work/siblings/run.1" "$work/siblings/run.2"
cp "$data/water.xyz" "$work/siblings/run.1/mol"
cp "$data/ethene.xyz" "$work/siblings/run.2/mol"
run "$work/siblings" run.1/mol
run "$work/siblings" run.2/mol
cmp -s "$work/siblings/run.1/mol.gjf" "$expected/water.gjf" && cmp -s "$work/siblings/run.2/mol.gjf" "$expected/ethene.gjf" \
    && [ ! -e "$work/siblings/run.gjf" ] || fail "runs in run.1/ and run.2/ mixed their outputs"

# ---- errors in the input ----
mkdir "$work/bad"
run "$work/bad" missing.xyz
expect_error 'Cannot open XYZ file "missing.xyz".' src/Molecule
printf 'three\nt\n' > "$work/bad/count.xyz"
run "$work/bad" count.xyz
expect_error 'Incorrect XYZ format in "count.xyz" at "three": A positive integer is needed.' src/Molecule
printf '2\nt\nO 0 0 0\n' > "$work/bad/short.xyz"
run "$work/bad" short.xyz
expect_error 'Incorrect XYZ format in "short.xyz": 2 lines are expected but only 1 lines are read.' src/Molecule
printf '1\nt\nO 0 0\n' > "$work/bad/words.xyz"
run "$work/bad" words.xyz
expect_error 'Incorrect XYZ format in "words.xyz" at "O 0 0": 4 words are expected.' src/Molecule
printf '1\nt\nO 0 0 zero\n' > "$work/bad/number.xyz"
run "$work/bad" number.xyz
expect_error 'Incorrect XYZ format in "number.xyz" at "O 0 0 zero": 3 real numbers are expected.' src/Molecule
printf '1\nt\nCL 0 0 0\n' > "$work/bad/element.xyz"
run "$work/bad" element.xyz
expect_error "Unknown element: \"CL\". Please provide standard element symbol, for example, \"Co\" (cobalt) cannot be written as \"co\" or \"CO'." src/Molecule
[ "$(ls "$work/bad" | grep -vc '\.xyz$')" -eq 0 ] || fail "a failed read wrote output files"

# ---- errors while writing ----
mkdir "$work/full"
cp "$data/water.xyz" "$work/full/mol.xyz"
ln -s /dev/full "$work/full/mol-rigid.xyz"      # a disk that is full
run "$work/full" mol.xyz
[ "$rc" -eq 1 ] || fail "full disk exits with $rc"
grep -qE '^Error occurs: Cannot write "mol-rigid.xyz": No space left on device. \(in src/Topology at line [0-9]+, .*\)$' <<< "$out" \
    || fail "full disk message: $(tail -n 1 <<< "$out")"
[ -s "$work/full/mol-bonding.xyz" ] && [ ! -e "$work/full/mol-cycles.txt" ] || fail "files around the failed one"
grep -qF 'Total charge' <<< "$out" && fail "report went on after a failed write"
mkdir "$work/unopenable"
cp "$data/water.xyz" "$work/unopenable/mol.xyz"
mkdir "$work/unopenable/mol.gjf"
run "$work/unopenable" mol.xyz
[ "$rc" -eq 1 ] || fail "unopenable output exits with $rc"
grep -qE '^Error occurs: Cannot open "mol.gjf" to export GJF file. \(in src/Topology at line [0-9]+, .*\)$' <<< "$out" \
    || fail "unopenable output message: $(tail -n 1 <<< "$out")"
[ ! -e "$work/unopenable/mol-bonding.xyz" ] || fail "later files written after a failed open"
# The parameter file comes sixth: the PSF before it is complete, "-sprevin.xyz" is not written.
mkdir "$work/noparams"
cp "$data/water.xyz" "$work/noparams/"
mkdir "$work/noparams/water-naive.prm"
run "$work/noparams" water.xyz
[ "$rc" -eq 1 ] || fail "unopenable parameter file exits with $rc"
grep -qE '^Error occurs: Cannot open "water-naive.prm" to export parameter file. \(in src/Topology at line [0-9]+, .*\)$' <<< "$out" \
    || fail "unopenable parameter file message: $(tail -n 1 <<< "$out")"
cmp -s "$work/noparams/water.psf" "$expected/water.psf" && [ ! -e "$work/noparams/water-sprevin.xyz" ] \
    || fail "files around the unopenable parameter file"

# ---- a molecule too large for memory (not under the address sanitizer, which needs the space) ----
if ! ldd "$tolvix" | grep -q libasan; then
    mkdir "$work/huge"
    awk 'BEGIN { n = 100000; print n; print "a line of carbon atoms"; for (i = 0; i < n; i++) printf "C %d 0 0\n", 2 * i }' \
        > "$work/huge/huge.xyz"
    out=$(cd "$work/huge" && ulimit -v 2000000 && "$tolvix" huge.xyz); rc=$?
    [ "$rc" -eq 1 ] || fail "huge molecule exits with $rc"
    grep -qF 'Error occurs: Not enough memory for the bond-order matrix of 100000 atoms.' <<< "$out" \
        || fail "huge molecule message: $(tail -c 300 <<< "$out")"
    # 2000 atoms: the bond orders (4 MB) and the typer's sparse propagation fit in 100 MB.
    awk 'BEGIN { n = 2000; print n; print "a line of carbon atoms"; for (i = 0; i < n; i++) printf "C %d 0 0\n", 2 * i }' \
        > "$work/huge/large.xyz"
    out=$(cd "$work/huge" && ulimit -v 100000 && "$tolvix" large.xyz); rc=$?
    [ "$rc" -eq 0 ] || fail "large molecule exits with $rc: $(tail -c 300 <<< "$out")"
    grep -qF ' Total charge: ' <<< "$out" || fail "large molecule: no closing report"
fi

# ---- the bundled example: acetic acid ----
mkdir "$work/example"
cp "$tests/../examples/molecule.xyz" "$work/example/"
run "$work/example" molecule.xyz
[ "$rc" -eq 0 ] || fail "example exits with $rc"
for count in '       7 !NBOND: bonds' '      10 !NTHETA: angles' '       8 !NPHI: dihedrals'; do
    grep -qxF "$count" "$work/example/molecule.psf" || fail "example PSF lacks \"$count\""
done
grep -qx '2 3 2.0 4 1.0 ' "$work/example/molecule.gjf" || fail "example carboxyl bonds"

# ---- the parameter file never holds a non-finite number ----
# Propyne's C-C#C-H chain is exactly straight, so the dihedrals across it are undefined.
mkdir "$work/straight"
cp "$data/ethanol.xyz" "$data/propyne.xyz" "$work/straight/"
for name in ethanol propyne; do
    run "$work/straight" "$name.xyz"
    [ "$rc" -eq 0 ] || fail "$name run exits with $rc"
    grep -qiE 'nan|inf' "$work/straight/$name-naive.prm" && fail "$name-naive.prm holds a non-finite number"
done
grep -qE '^ +[^ ]+ +[^ ]+ +[^ ]+ +[^ ]+ +0\.00000000 +2 +0\.00000000 ! Guess$' "$work/straight/propyne-naive.prm" \
    || fail "propyne-naive.prm lacks the flat guess across its straight chain"

# ---- other programs read the files (checked where the tools are installed) ----
if command -v obabel >/dev/null; then
    read_back=$(obabel -ixyz "$work/golden/ethene-bonding.xyz" -oxyz 2>/dev/null | tail -n +3 \
        | awk '{ printf "%s %.4f %.4f %.4f\n", $1, $2, $3, $4 }')
    given=$(tail -n +3 "$data/ethene.xyz" | tr -d '\r' | awk '{ printf "%s %.4f %.4f %.4f\n", $1, $2, $3, $4 }')
    [ "$read_back" = "$given" ] || fail "Open Babel reads other atoms from ethene-bonding.xyz: $read_back"
else
    echo "note: obabel not installed, Open Babel check skipped"
fi
if /usr/bin/python3 -c 'import parmed' 2>/dev/null; then
    counts=$(/usr/bin/python3 -c '
import sys, parmed
s = parmed.load_file(sys.argv[1])
print(len(s.atoms), len(s.bonds), len(s.angles), len(s.dihedrals))' "$work/golden/ethene.psf" 2>&1)
    [ "$counts" = "6 5 6 4" ] || fail "ParmEd reads ethene.psf as: $counts"
    # The parameter file declares no atom types (its ATOMS section is empty): they come from the
    # PSF, with its masses, before the parameters are read. Prints the numbers of bonds, angles
    # and dihedrals, how many of them found no parameter, and the types without Lennard-Jones values.
    check_params='
import sys, warnings
from parmed.charmm import CharmmParameterSet, CharmmPsfFile
from parmed.topologyobjects import AtomType
warnings.simplefilter("ignore")
psf = CharmmPsfFile(sys.argv[1])
params = CharmmParameterSet()
for atom in psf.atoms:
    if atom.type not in params.atom_types_str:
        params.atom_types_str[atom.type] = AtomType(atom.type, -1, atom.mass)
params.read_parameter_file(sys.argv[2])
psf.load_parameters(params)
terms = list(psf.bonds) + list(psf.angles) + list(psf.dihedrals)
unset = sorted({a.type for a in psf.atoms if a.atom_type.epsilon is None or a.atom_type.rmin is None})
print(len(psf.bonds), len(psf.angles), len(psf.dihedrals), sum(t.type is None for t in terms), *unset)'
    # Hand-typed ethanol and propyne find their terms in the CGenFF text, which the tests' data
    # does not carry: the unit test that checks those files against the library leaves them here.
    handtyped=$(cd "$work" && pwd)/handtyped
    mkdir "$handtyped"
    TOLVIX_HANDTYPED_DIR=$handtyped "$build/tests/tolvix_tests" \
        --gtest_filter=NaiveParamsTest.HandTypedMoleculesMatchGoldenFiles >"$work/handtyped.log" 2>&1 \
        || fail "hand-typed files: $(tail -n 5 "$work/handtyped.log")"
    # Each row: PSF|parameter file|expected output
    while IFS='|' read -r psf prm want; do
        got=$(/usr/bin/python3 -c "$check_params" "$psf" "$prm" 2>"$work/parmed.err")
        [ "$got" = "$want" ] || fail "ParmEd with $(basename "$prm"): $got $(tail -n 3 "$work/parmed.err")"
    done <<TABLE
$handtyped/ethanol-handtyped.psf|$handtyped/ethanol-handtyped-naive.prm|8 13 12 0
$handtyped/propyne-handtyped.psf|$handtyped/propyne-handtyped-naive.prm|6 8 4 0
$work/straight/ethanol.psf|$work/straight/ethanol-naive.prm|8 13 12 0
$work/straight/propyne.psf|$work/straight/propyne-naive.prm|6 8 4 0
$work/golden/ethene.psf|$work/golden/ethene-naive.prm|5 6 4 0
TABLE
else
    echo "note: ParmEd not installed, PSF and parameter file checks skipped"
fi

finish tolvix end-to-end checks
