#!/usr/bin/env bash
# End-to-end checks of what tolvix reads and leaves: non-finite coordinates, an output that
# would replace the input, a disk that fills up while the files are written, a report that
# cannot be written, and white space in the input's name.
# Usage: tolvix_io.sh BUILD_DIR TESTS_SRC_DIR WORK_DIR
set -u
. "$(dirname "$0")/../support/tolvix_e2e.sh" "$@"
suffixes=(.gjf -bonding.xyz -rigid.xyz -cycles.txt .psf -naive.prm -sprevin.xyz)

# listing DIR: every entry of DIR with its type and link target, then the checksum of every file.
listing() { (cd "$1" && find . -mindepth 1 -printf '%p %y %l\n' | sort && find . -type f -exec md5sum {} + | sort); }

rm -rf "$work"
mkdir -p "$work"

# ---- coordinates beyond the range of a double stop the run before anything is written ----
# Each row: atom line of a one-atom file
mkdir "$work/nonfinite"
row=0
while read -r line; do
    name=case$((++row)).xyz
    printf '1\nt\n%s\n' "$line" > "$work/nonfinite/$name"
    run "$work/nonfinite" "$name"
    expect_error "Incorrect XYZ format in \"$name\" at \"$line\": 3 real numbers are expected." src/Molecule
done <<'TABLE'
O 1e400 0 0
O 0 -1e400 0
O 0 0 0e400
C 1.5 2.5e999 -0.25
TABLE
[ -z "$(ls "$work/nonfinite" | grep -v '^case[0-9]*\.xyz$')" ] || fail "non-finite coordinates left output files"

# ---- an output file that is the input file: refused before anything is written ----
# Each row: input path|how the directory is set up|the output file named in the message
# Setups: "copy" puts water at the input path; "hard X" and "symlink X" also make X a hard or
# symbolic link to it; "points-to X" makes the input a symbolic link to the file X.
row=0
while IFS='|' read -r input setup output; do
    dir=$work/same/$((++row))
    mkdir -p "$dir/sub"
    read -r how target <<< "$setup"
    case "$how" in
        points-to) cp "$data/water.xyz" "$dir/$target"; ln -s "$target" "$dir/$input" ;;
        *) cp "$data/water.xyz" "$dir/$input" ;;
    esac
    case "$how" in
        hard) ln "$dir/$input" "$dir/$target" ;;
        symlink) ln -s "$(basename "$input")" "$dir/$target" ;;
    esac
    before=$(listing "$dir")
    run "$dir" "$input"
    expect_error "The output file \"$output\" would overwrite the input file \"$input\". Please rename the input file." src/main
    [ "$(listing "$dir")" = "$before" ] || fail "tolvix $input ($setup) changed its directory"
done <<'TABLE'
mol.gjf|copy|mol.gjf
mol.psf|copy|mol.psf
./mol.gjf|copy|./mol.gjf
sub/../mol.psf|copy|sub/../mol.psf
mol.xyz|hard mol-rigid.xyz|mol-rigid.xyz
mol.xyz|hard mol-naive.prm|mol-naive.prm
mol.xyz|symlink mol-cycles.txt|mol-cycles.txt
mol.xyz|symlink mol-sprevin.xyz|mol-sprevin.xyz
link.gjf|points-to data.xyz|link.gjf
TABLE
# An input that only resembles an output runs: "mol-rigid.xyz" gives "mol-rigid-rigid.xyz".
mkdir "$work/resembles"
cp "$data/water.xyz" "$work/resembles/water-rigid.xyz"
run "$work/resembles" water-rigid.xyz
[ "$rc" -eq 0 ] && cmp -s "$work/resembles/water-rigid.xyz" "$data/water.xyz" \
    && cmp -s "$work/resembles/water-rigid-rigid.xyz" "$expected/water-rigid.xyz" \
    || fail "water-rigid.xyz as input: status $rc"

# ---- a disk that fills up while the files are written (a small tmpfs, when mounting is allowed) ----
# A zigzag chain of 300 carbon atoms: every file but the ring list is well over the 4 KiB of
# a stdio buffer. Older versions of the seven files lie on the disk beforehand. Afterwards each
# of the seven must be either complete or still the older version, and nothing else may be
# left: no cut, empty or temporary file.
mkdir -p "$work/disk/reference" "$work/disk/mnt" "$work/disk/after"
awk 'BEGIN { n = 300; print n; print "zigzag"; for (i = 0; i < n; i++) printf "C %.3f %.3f 0\n", 1.25 * i, 0.85 * (i % 2) }' \
    > "$work/disk/reference/chain.xyz"
run "$work/disk/reference" chain.xyz
[ "$rc" -eq 0 ] || fail "chain run exits with $rc"
if unshare -m true 2>/dev/null; then
    unshare -m bash -s "$tolvix" "$work/disk" "${suffixes[@]}" > "$work/disk/log" 2>&1 <<'INSIDE'
        tolvix=$1; disk=$2; shift 2
        mount -t tmpfs -o size=96k tmpfs "$disk/mnt" || exit 77
        cp "$disk/reference/chain.xyz" "$disk/mnt/"
        for suffix in "$@"; do echo "older $suffix" > "$disk/mnt/chain$suffix"; done
        (cd "$disk/mnt" && "$tolvix" chain.xyz > "$disk/out"; echo $? > "$disk/rc")
        cp -a "$disk/mnt/." "$disk/after/"
INSIDE
    status=$?
else
    status=77
fi
if [ "$status" -eq 77 ]; then
    echo "note: mounting a tmpfs is not permitted here, full-disk check skipped"
elif [ "$status" -ne 0 ]; then
    fail "full-disk run: $(cat "$work/disk/log")"
else
    out=$(cat "$work/disk/out")
    [ "$(cat "$work/disk/rc")" = 1 ] || fail "full disk exits with $(cat "$work/disk/rc")"
    failed=$(sed -nE 's/^Error occurs: Cannot write "(chain[^"]*)": No space left on device\. \(in src\/Topology at line [0-9]+, .*\)$/\1/p' <<< "$out")
    [ -n "$failed" ] || fail "full disk message: $(tail -n 1 <<< "$out")"
    [ -n "$failed" ] && [ "$(stat -c %s "$work/disk/reference/$failed")" -gt 4096 ] \
        || fail "the file that filled the disk ($failed) is not larger than a stdio buffer"
    left=$(cd "$work/disk/after" && ls -A | sort)
    want=$(printf '%s\n' chain.xyz "${suffixes[@]/#/chain}" | sort)
    [ "$left" = "$want" ] || fail "full disk left other files: $left"
    for suffix in "${suffixes[@]}"; do
        file=$work/disk/after/chain$suffix
        if [ "chain$suffix" = "$failed" ]; then
            [ "$(cat "$file")" = "older $suffix" ] || fail "chain$suffix, which filled the disk, is not its older version"
        else
            [ "$(cat "$file")" = "older $suffix" ] || cmp -s "$file" "$work/disk/reference/chain$suffix" \
                || fail "chain$suffix is neither complete nor its older version"
        fi
    done
fi

# ---- a report that cannot be written ends with status 1 ----
mkdir "$work/report"
cp "$data/water.xyz" "$work/report/"
(cd "$work/report" && "$tolvix" water.xyz > /dev/full 2> "$work/report/stderr"); rc=$?
[ "$rc" -eq 1 ] || fail "report to /dev/full exits with $rc"
grep -qF 'No space left on device' "$work/report/stderr" || fail "report to /dev/full says: $(cat "$work/report/stderr")"
for suffix in .gjf -rigid.xyz .psf; do
    cmp -s "$work/report/water$suffix" "$expected/water$suffix" || fail "report to /dev/full: water$suffix incomplete"
done
(cd "$work/report" && "$tolvix" > /dev/full 2>/dev/null); rc=$?
[ "$rc" -eq 1 ] || fail "usage to /dev/full exits with $rc"

# ---- white space in the input's name becomes "_" in the residue name ----
mkdir "$work/blank"
cp "$data/ethene.xyz" "$work/blank/sp ace.xyz"
run "$work/blank" "sp ace.xyz"
[ "$rc" -eq 0 ] || fail "\"sp ace.xyz\" run exits with $rc"
awk '/!NATOM/ { on = 1; next } on && NF == 0 { exit } on && (NF != 9 || $4 != "SP_A") { bad = 1 } END { exit bad }' \
    "$work/blank/sp ace.psf" || fail "\"sp ace.psf\" atom lines are not nine columns with residue SP_A"
if /usr/bin/python3 -c 'import parmed' 2>/dev/null; then
    read_back=$(/usr/bin/python3 -c '
import sys, parmed
s = parmed.load_file(sys.argv[1])
print(len(s.atoms), len(s.bonds), sorted({r.name for r in s.residues}))' "$work/blank/sp ace.psf" 2>&1)
    [ "$read_back" = "6 5 ['SP_A']" ] || fail "ParmEd reads \"sp ace.psf\" as: $read_back"
else
    echo "note: ParmEd not installed, PSF check skipped"
fi

finish tolvix input/output checks
