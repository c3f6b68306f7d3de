#!/usr/bin/env bash
# quenvar on a full disk: the result directory on a 16 KiB tmpfs holds fewer files than the
# run saves. The run must end with the error block naming the file and the reason, status 1,
# leaving only complete files and no temporary. Skipped where mounting is not permitted.
set -u
build=$1; src=$2; work=$3
rm -rf "$work"; mkdir -p "$work/disk"; cd "$work"
cp "$src"/data/abc/argon.xyz "$src"/data/abc/search-components.txt .
fail() { echo "FAIL: $*"; exit 1; }

mount -t tmpfs -o size=16k quenvar-full-disk disk 2>/dev/null \
  || { echo "SKIP: cannot mount a tmpfs here"; exit 77; }
trap 'umount disk' EXIT

sed "1s/^[^#]*#/disk\/results #/; 3s/^[^#]*#/33 #/" "$src"/data/abc/search-input.txt > input.txt
out=$(OMP_NUM_THREADS=2 "$build/quenvar" input.txt); rc=$?
[ $rc -eq 1 ] || fail "exit status $rc on a full disk: $out"
grep -qE '^Error occurs: Cannot write file \[ disk/results(/[0-9]+|-OPT)\.(crystal|gjf|xyz|cif) \] for saving the crystal\. No space left on device\.$' <<<"$out" \
  || fail "no write-failure message: $out"
grep -q 'Normal termination' <<<"$out" && fail "normal termination after a failed write"
grep -q 'Final Global Minimal Energy' <<<"$out" && fail "final energy printed after a failed write"

# What is on the disk is whole: no temporary, no empty file, each file ends its last line.
leftover=$(find disk -name '*.tmp')
[ -z "$leftover" ] || fail "temporary left behind: $leftover"
empty=$(find disk -type f -empty)
[ -z "$empty" ] || fail "empty files: $empty"
for f in $(find disk -type f); do
  [ "$(tail -c 1 "$f" | od -An -c | tr -d ' ')" = '\n' ] || fail "$f is cut"
done
echo "quenvar full disk: all checks passed"
