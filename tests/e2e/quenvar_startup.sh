#!/usr/bin/env bash
# quenvar start-up: the report, the missing-argument error, the parameter block and the
# result directory that must not exist before the run.
set -u
build=$1; src=$2; work=$3
rm -rf "$work"; mkdir -p "$work"; cd "$work"
fail() { echo "FAIL: $*"; exit 1; }

out=$("$build/quenvar"); rc=$?
[ $rc -eq 1 ] || fail "no argument: exit status $rc"
grep -q '^Quenvar 1.0$' <<<"$out" || fail "no version line"
grep -q '^Random number testing (integers): -\?[0-9]*\.\.\.-\?[0-9]*$' <<<"$out" || fail "no integer test line"
grep -q '^Random number testing (fractals): 0\.[0-9]\{8\}\.\.\.0\.[0-9]\{8\}$' <<<"$out" || fail "no fractal test line"
grep -q '^Error occurs: Need one input file name\.$' <<<"$out" || fail "no missing-input message"

# The version block's last lines, values from column 17: the compiler, and the options of the
# compile lines of quenvar's own sources (all of CodeInfo.cpp's, but definitions, include
# paths and file names).
grep -q '^Compiler:       [^ ]' <<<"$out" || fail "no compiler line"
options=$(sed -n 's/^Options:        //p' <<<"$out")
compiled=$(/usr/bin/python3 - "$build/compile_commands.json" <<'PY'
import json, shlex, sys
for entry in json.load(open(sys.argv[1])):
    if entry["file"].endswith("quenvar/src/CodeInfo.cpp"):
        words, kept = shlex.split(entry["command"])[1:], []
        while words:
            word = words.pop(0)
            if word in ("-o", "-c", "-isystem"):
                words.pop(0)
            elif not word.startswith(("-D", "-I")):
                kept.append(word)
        print(" ".join(kept))
PY
)
[ -n "$compiled" ] || fail "no compile line of CodeInfo.cpp"
for word in $compiled -fopenmp -fno-math-errno; do
  grep -qwe "$word" <<<" $options " || fail "Options line lacks $word: $options"
done
grep -qe ' -std=' <<<" $options" || fail "Options line lacks the standard: $options"

cat > comp.txt <<'IN'
1 1.0
atom.xyz 1
10 10 10 1.5707963 1.5707963 1.5707963
*
IN
printf '1\none neutral atom\nAr 0 0 0\n\n0.0 0.99 3.4\n' > atom.xyz
cat > input.txt <<'IN'
results   # result directory
comp.txt
33 31 33
4
3
2
5
1
1.0
0.5
0.01
IN
out=$("$build/quenvar" ./input.txt); rc=$?
[ $rc -eq 0 ] || fail "first run: exit status $rc: $out"
[ -d results ] || fail "result directory not created"
grep -q '^ -- Input/Output Parameters --$' <<<"$out" || fail "no parameter block"
grep -q '^Input file name:                       \./input\.txt$' <<<"$out" || fail "input name not as typed"
grep -q '^Predicted crystals are stored in:      results$' <<<"$out" || fail "result directory line"
grep -q '^Maximum # of local minima to be saved: 5$' <<<"$out" || fail "minima line"
grep -q '^Temporary file name:                   quenvar' <<<"$out" || fail "temporary name line"
grep -q '^===== (^ _ ^) =====$' <<<"$out" || fail "no normal termination"

out=$("$build/quenvar" ./input.txt); rc=$?
[ $rc -eq 1 ] || fail "second run: exit status $rc"
grep -qF 'Error occurs: Cannot create the directory " results " to store the local minima. If this directory already exists, please delete it.' <<<"$out" \
  || fail "no directory message: $out"
# Refused at start-up, before any search: a lattice line that only a later family cannot build,
# and a population whose crystals cannot be held in memory.
cat > later.txt <<'IN'
1 1.0
atom.xyz 1
8 9 10 1 1 1
*
IN
awk 'BEGIN { print 1000; print "a large molecule";
             for (i = 0; i < 1000; ++i) printf "Ar %d %d %d\n", i % 10 * 4, int(i / 10) % 10 * 4, int(i / 100) * 4;
             print ""; for (i = 0; i < 1000; ++i) print "0.0 0.99 3.4" }' > big.xyz
printf '1 1.0\nbig.xyz 1\n60 60 60 1.5707963 1.5707963 1.5707963\n*\n' > big.txt
while IFS='|' read -r components families population expected; do
  rm -rf refused
  sed -e "1s/.*/refused/" -e "2s/.*/$components/" -e "3s/.*/$families/" -e "4s/.*/$population/" input.txt > refused.in
  out=$("$build/quenvar" refused.in); rc=$?
  [ $rc -eq 1 ] || fail "$components $families $population: exit status $rc"
  grep -qF "$expected" <<<"$out" || fail "$components $families $population: no message: $out"
  grep -q 'Artificial Bee Colony Optimization Begun' <<<"$out" && fail "$components $families $population: refused only after a search"
done <<'CASES'
later.txt|31 35|4|These numbers give the trigonal cell a volume that is not positive.
big.txt|31|100000|Error occurs: A population of 100000 crystals of 1 molecules cannot be held in memory.
CASES
echo "quenvar start-up: all checks passed"
