"""Shared pieces of the atom-typer tools: name tables, ring sizes, data, split,
weight-table layout and the type choice. Pure Python and NumPy, no torch, so the
check script can use it without the trainer's dependencies."""

import json
import os
import re

import numpy as np

# Networks in the order their blocks follow one another in the weight table.
ELEMENTS = [(1, "H"), (35, "Br"), (5, "B"), (6, "C"), (7, "N"), (8, "O"),
            (9, "F"), (15, "P"), (16, "S"), (17, "Cl"), (53, "I")]

# Type names in network output order; must equal the typer's C++ arrays.
TYPES = {
    1: ["HGA1", "HGA2", "HGA3", "HGA4", "HGA5", "HGA6", "HGA7", "HGAAM0", "HGAAM1",
        "HGAAM2", "HGP1", "HGP2", "HGP3", "HGP4", "HGP5", "HGPAM1", "HGPAM2", "HGPAM3",
        "HGR51", "HGR52", "HGR53", "HGR61", "HGR62", "HGR63", "HGR71"],
    35: ["BRGA1", "BRGA2", "BRGA3", "BRGR1"],
    5: ["BG201"],
    6: ["CG1T1", "CG1T2", "CG1N1", "CG2D1", "CG2D2", "CG2D1O", "CG2D2O", "CG2DC1",
        "CG2DC2", "CG2DC3", "CG2N1", "CG2N2", "CG2O1", "CG2O2", "CG2O3", "CG2O4",
        "CG2O5", "CG2O6", "CG2O7", "CG2R51", "CG2R52", "CG2R53", "CG2R57", "CG25C1",
        "CG25C2", "CG251O", "CG252O", "CG2R61", "CG2R62", "CG2R63", "CG2R64", "CG2R66",
        "CG2R67", "CG2RC0", "CG2R71", "CG2RC7", "CG301", "CG302", "CG311", "CG312",
        "CG314", "CG321", "CG322", "CG323", "CG324", "CG331", "CG334", "CG3AM0",
        "CG3AM1", "CG3AM2", "CG3C31", "CG3C41", "CG3C50", "CG3C51", "CG3C52", "CG3C53",
        "CG3C54", "CG3RC1"],
    7: ["NG1T1", "NG2D1", "NG2S0", "NG2S1", "NG2S2", "NG2S3", "NG2O1", "NG2P1",
        "NG2R43", "NG2R50", "NG2R51", "NG2R52", "NG2R53", "NG2R57", "NG2R60", "NG2R61",
        "NG2R62", "NG2R67", "NG2RC0", "NG301", "NG311", "NG321", "NG331", "NG3C51",
        "NG3N1", "NG3P0", "NG3P1", "NG3P2", "NG3P3"],
    8: ["OG2D1", "OG2D2", "OG2D3", "OG2D4", "OG2D5", "OG2N1", "OG2P1", "OG2R50",
        "OG3R60", "OG301", "OG302", "OG303", "OG304", "OG311", "OG312", "OG3C31",
        "OG3C51", "OG3C61", "OG2S1"],
    9: ["FGA1", "FGA2", "FGA3", "FGP1", "FGR1"],
    15: ["PG0", "PG1", "PG2"],
    16: ["SG2D1", "SG2R50", "SG311", "SG301", "SG302", "SG3O1", "SG3O2", "SG3O3",
         "SG2P1", "SG2P2"],
    17: ["CLGA1", "CLGA3", "CLGR1"],
    53: ["IGR1"],
}

# Ring size each carbon, nitrogen and oxygen name requires, indexed like TYPES.
RING_SIZES = {
    6: [0] * 19 + [5] * 8 + [6] * 8 + [0] * 17 + [5] * 6,
    7: [0] * 9 + [5] * 5 + [6] * 5 + [0] * 4 + [5] + [0] * 5,
    8: [0, 0, 0, 6, 0, 0, 0, 5, 6, 0, 0, 0, 0, 0, 0, 0, 5, 6, 0],
}
# The ring size of an atom in both a five- and a six-membered ring (a fusion atom).
FIVE_AND_SIX = 56

HIDDEN = 16
HOPS = 3
TABLE_SIZE = 17070

SYMBOL_TO_Z = {"H": 1, "B": 5, "C": 6, "N": 7, "O": 8, "F": 9, "P": 15, "S": 16,
               "Cl": 17, "Br": 35, "I": 53}

# Rule names: "mended" = FIVE_AND_SIX if the atom is in a five- and a six-membered
# ring, else 6 if in a six-membered ring, else 5 if in a five-membered one, else 0;
# chain names (ring size 0) stay open to six-ring atoms and a fused atom may take the
# names of all three sizes. "smallest" = smallest ring holding the atom, strict equality.
RING_RULES = ("mended", "smallest")

# Mends of the type choice that can be switched on and off for a comparison:
# "coordination" (a name only for the neighbour counts it shows in the data), "og2d4"
# (OG2D4, the exocyclic carbonyl oxygen of a six-membered ring, for ring-size-0
# oxygens) and "fused" (five/six-fused atoms take both sizes). The typer's choice has
# CHOICE_MENDS; "og2d4" cost held-out series accuracy there, but training keeps the
# OG2D4 atoms as targets (TRAIN_MENDS) rather than leaving them out of the loss.
MENDS = ("coordination", "og2d4", "fused")
CHOICE_MENDS = ("coordination", "fused")
TRAIN_MENDS = MENDS


def block_size(t):
    return 848 + 49 * t


def check_tables():
    assert sum(len(v) for v in TYPES.values()) == 158
    for z, sizes in RING_SIZES.items():
        assert len(sizes) == len(TYPES[z])
    assert sum(block_size(len(TYPES[z])) for z, _ in ELEMENTS) == TABLE_SIZE


def layer_shapes(t):
    return [(1, HIDDEN), (HIDDEN, HIDDEN), (HIDDEN, t)]


# ---------------------------------------------------------------- weight table

def pack(nets):
    """nets: {z: [(W0, W1, W2, b) per layer]} as NumPy arrays -> flat table."""
    out = []
    for z, _ in ELEMENTS:
        for layer in nets[z]:
            for w in layer[:HOPS]:
                out.append(np.asarray(w, dtype=np.float64).reshape(-1))  # row by row
            out.append(np.asarray(layer[HOPS], dtype=np.float64).reshape(-1))
    flat = np.concatenate(out)
    assert flat.size == TABLE_SIZE
    return flat


def unpack(flat):
    flat = np.asarray(flat, dtype=np.float64)
    assert flat.size == TABLE_SIZE
    nets, pos = {}, 0
    for z, _ in ELEMENTS:
        layers = []
        for rows, cols in layer_shapes(len(TYPES[z])):
            ws = []
            for _ in range(HOPS):
                ws.append(flat[pos:pos + rows * cols].reshape(rows, cols))
                pos += rows * cols
            b = flat[pos:pos + cols]
            pos += cols
            layers.append((*ws, b))
        nets[z] = layers
    return nets


def format_table(flat, coordination, command):
    lines = ["// Trained weights of the graph-network atom typer: 17,070 numbers, per",
             "// element (H, Br, B, C, N, O, F, P, S, Cl, I) layers 1-3, each the hop-0,",
             "// hop-1 and hop-2 matrices row by row, then the bias; and the neighbour",
             "// counts each type name shows in the data, which the type choice keeps to.",
             "// Generated by tools/typer/train; do not edit by hand. Command:",
             "//   " + command,
             '#include "AtomTyper.h"',
             "",
             "namespace miravel {",
             "",
             "const double AtomTyperWeights[17070] = {"]
    per_line = 6
    for i in range(0, flat.size, per_line):
        chunk = flat[i:i + per_line]
        text = ", ".join("%.8f" % v for v in chunk)
        lines.append("    " + text + ("," if i + per_line < flat.size else ""))
    lines += ["};", "",
              "// Per type name, in the element order above, the neighbour counts its atoms show",
              "// in the CGenFF-typed data: bit k set for k bonded neighbours.",
              "const unsigned char AtomTyperNeighbourCounts[%d] = {" % len(coordination)]
    for i, (name, mask) in enumerate(coordination):
        lines.append("    0x%02x%s  // %s" % (mask, "," if i + 1 < len(coordination) else " ", name))
    lines += ["};", "", "}  // namespace miravel", ""]
    text = "\n".join(lines)
    return text.replace("-0.00000000", "0.00000000")


def read_coordination(path):
    """The neighbour-count table of a generated source, as [(name, mask)]."""
    text = open(path).read()
    body = text[text.index("{", text.index("AtomTyperNeighbourCounts")) + 1:]
    return [(name, int(mask, 16)) for mask, name in re.findall(r"0x([0-9a-f]{2}),?\s*// (\S+)", body)]


def read_table(path):
    text = open(path).read()
    start = text.index("{", text.index("AtomTyperWeights[")) + 1
    body = text[start:text.index("};", start)]
    nums = re.findall(r"-?\d+\.\d{8}(?![\d])", body)
    flat = np.array([float(x) for x in nums])
    if flat.size != TABLE_SIZE:
        raise SystemExit("%s: %d numbers, expected %d" % (path, flat.size, TABLE_SIZE))
    return flat


# ---------------------------------------------------------------- data

def default_data_dir():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(here))
    for cand in (os.path.join(root, "..", "shared", "data", "typing"),
                 "/work/shared/data/typing"):
        if os.path.isdir(cand):
            return os.path.normpath(cand)
    return os.path.normpath(os.path.join(root, "..", "shared", "data", "typing"))


FRAGMENTS = "fragments"

# Validation holds out whole series: the model compounds always train, and the ligands
# fall into four folds of whole series or whole origins, each fold held out once. A
# fold pairs one benchmark series with other ligand sets of about the same size;
# series of one lab or workflow stay together.
FOLDS = {
    "cdk8": 1, "deGrootLab/pmx": 1,
    "eg5": 2, "BrooksResearchGroup-UM/MSLD-Workshop": 2,
    "BrooksResearchGroup-UM/pyCHARMM-Workshop": 2, "BrooksResearchGroup-UM/ALF_CpHMD": 2,
    "pfkfb3": 3, "Zheyao-Hu/NRAS-Research": 3,
    "shp2": 4,
}
OTHER_FOLD = 4  # the remaining, smaller ligand sets
FOLD_COUNT = 4
BENCHMARK_SERIES = ("cdk8", "eg5", "pfkfb3", "shp2")


def series_of(rec):
    """The series a molecule belongs to: the model compounds form one, a benchmark
    ligand its series (from its id), any other ligand the repository it came from."""
    if not is_drug_like(rec):
        return FRAGMENTS
    if rec["source"].startswith("small_mol_FF_toppar_JCIM"):
        return rec["id"].rsplit("/", 1)[-1].split("_")[0]
    return rec["origin"]["repo"]


def data_files(data_dir):
    return sorted(f for f in os.listdir(data_dir) if f.endswith(".jsonl"))


def is_drug_like(mol):
    # The model compounds of the CGenFF topology and stream files are fragments;
    # the ligands from CGenFF-program stream files and pmx are drug-like.
    return not mol["source"].startswith("toppar_c36")


def small_rings(n, bonds, max_size=6):
    """All chordless rings of at most max_size atoms, as sorted tuples."""
    nbr = [set() for _ in range(n)]
    for i, j in bonds:
        nbr[i].add(j)
        nbr[j].add(i)
    rings = set()

    def walk(start, path, onpath):
        last = path[-1]
        for w in nbr[last]:
            if w == start and len(path) >= 3:
                rings.add(tuple(path))
            elif w > start and w not in onpath and len(path) < max_size:
                path.append(w)
                onpath.add(w)
                walk(start, path, onpath)
                path.pop()
                onpath.discard(w)

    for s in range(n):
        walk(s, [s], {s})
    out = set()
    for cyc in rings:
        k = len(cyc)
        chord = any(cyc[b] in nbr[cyc[a]]
                    for a in range(k) for b in range(a + 2, k)
                    if not (a == 0 and b == k - 1))
        if not chord:
            out.add(tuple(sorted(cyc)))
    return out


def ring_sizes(n, bonds, rule):
    rings = small_rings(n, bonds)
    sizes = [0] * n
    if rule == "mended":
        member = [set() for _ in range(n)]
        for r in rings:
            if len(r) in (5, 6):
                for a in r:
                    member[a].add(len(r))
        sizes = [FIVE_AND_SIX if m == {5, 6} else max(m, default=0) for m in member]
    else:
        smallest = [99] * n
        for r in rings:
            for a in r:
                smallest[a] = min(smallest[a], len(r))
        sizes = [m if m in (5, 6) else 0 for m in smallest]
    return sizes


def ring_fits(z, ring, rule, mends=CHOICE_MENDS):
    """Boolean mask over the element's names that the atom's ring size allows."""
    t = len(TYPES[z])
    if z not in RING_SIZES:
        return np.ones(t, dtype=bool)
    req = np.array(RING_SIZES[z])
    if "og2d4" in mends and z == 8:
        req[TYPES[8].index("OG2D4")] = 0
    if ring == FIVE_AND_SIX and "fused" not in mends:
        ring = 6
    if ring == FIVE_AND_SIX:
        return np.ones(t, dtype=bool)
    mask = req == ring
    if rule == "mended" and ring == 6:
        mask |= req == 0
    return mask


def eligible(z, ring, degree, rule, coordination, mends=CHOICE_MENDS):
    """Boolean mask over the element's names that the type choice may pick: the ring
    size fits and the name shows the atom's neighbour count in the data. Where no name
    passes both, the neighbour count alone decides (it is the firmer of the two), and
    where no name shows the count (a bonding the data never has), the ring size."""
    mask = ring_fits(z, ring, rule, mends)
    if "coordination" in mends and coordination is not None:
        seen = np.array([degree in coordination.get(name, ()) for name in TYPES[z]])
        if (mask & seen).any():
            mask = mask & seen
        elif seen.any():
            mask = seen
    return mask


def coordination_table(mols):
    """{name: set of the neighbour counts its atoms show in the data}."""
    seen = {name: set() for z in TYPES for name in TYPES[z]}
    for m in mols:
        for label, d in zip(m.labels, m.degrees):
            seen.setdefault(label, set()).add(int(d))
    return seen


def coordination_masks(coordination):
    """The table in the typer's name order: per name a bit mask, bit k for k neighbours."""
    out = []
    for z, _ in ELEMENTS:
        for name in TYPES[z]:
            out.append((name, sum(1 << d for d in coordination[name] if d < 8)))
    return out


class Molecule:
    def __init__(self, rec, rule):
        self.id = rec["id"]
        self.source = rec["source"]
        self.ff_version = rec["ff_version"]
        self.drug_like = is_drug_like(rec)
        self.z = np.array([SYMBOL_TO_Z[a["element"]] for a in rec["atoms"]], dtype=np.int64)
        self.labels = [a["type"] for a in rec["atoms"]]
        self.bonds = [tuple(b) for b in rec["bonds"]]
        self.n = len(self.z)
        self.rings = ring_sizes(self.n, self.bonds, rule)
        self.degrees = np.zeros(self.n, dtype=np.int64)
        for i, j in self.bonds:
            self.degrees[i] += 1
            self.degrees[j] += 1
        self.series = series_of(rec)
        self.fold = FOLDS.get(self.series, OTHER_FOLD) if self.series != FRAGMENTS else 0

    def adjacency(self):
        a = np.zeros((self.n, self.n))
        for i, j in self.bonds:
            a[i, j] = a[j, i] = 1.0
        return a


def load(data_dir, rule):
    mols = []
    for name in data_files(data_dir):
        with open(os.path.join(data_dir, name)) as f:
            for line in f:
                if line.strip():
                    mols.append(Molecule(json.loads(line), rule))
    return mols


def split(mols, fold):
    """Training and held-out molecules of one fold (fold 0: everything trains)."""
    if not fold:
        return list(mols), []
    return [m for m in mols if m.fold != fold], [m for m in mols if m.fold == fold]


def series_label(m):
    """How a molecule's series is reported: the model compounds, the benchmark series
    and the sets that have a fold of their own by name, the smaller sets together."""
    if m.series == FRAGMENTS or m.series in FOLDS:
        return m.series
    return "other ligand sets"


# ---------------------------------------------------------------- choice

def choose(z, ring, degree, probs, rule, coordination, mends=CHOICE_MENDS):
    """Index of the name the typer picks: the first strict maximum among the
    eligible names, 0 when none is eligible."""
    mask = eligible(z, ring, degree, rule, coordination, mends)
    best, best_val = -1, -1.0
    for j, p in enumerate(probs):
        if j < mask.size and mask[j] and p > best_val:
            best, best_val = j, p
    return best if best >= 0 else 0


class Tally:
    """Per-element and per-type counts of correct choices."""

    def __init__(self):
        self.by_elem = {}
        self.by_type = {}

    def add(self, z, ref, got):
        ok = ref == got
        e = self.by_elem.setdefault(z, [0, 0])
        e[0] += ok
        e[1] += 1
        t = self.by_type.setdefault(ref, [0, 0])
        t[0] += ok
        t[1] += 1

    def total(self):
        c = sum(v[0] for v in self.by_elem.values())
        n = sum(v[1] for v in self.by_elem.values())
        return c, n

    def accuracy(self):
        c, n = self.total()
        return c / n if n else float("nan")


def report(title, tally, top=0):
    c, n = tally.total()
    lines = ["%s: %.2f%% (%d/%d)" % (title, 100.0 * c / max(n, 1), c, n)]
    parts = []
    for z, sym in ELEMENTS:
        if z in tally.by_elem:
            cz, nz = tally.by_elem[z]
            parts.append("%s %.1f%% (%d/%d)" % (sym, 100.0 * cz / nz, cz, nz))
    lines.append("  " + ", ".join(parts))
    if top:
        common = sorted(tally.by_type.items(), key=lambda kv: (-kv[1][1], kv[0]))[:top]
        lines.append("  " + ", ".join("%s %.1f%% (%d)" % (t, 100.0 * v[0] / v[1], v[1])
                                      for t, v in common))
    return "\n".join(lines)


def typed_atoms(mols, probs, rule, coordination, mends=CHOICE_MENDS):
    """(molecule, atom index, atomic number, chosen name) of every atom that has a
    network, typed from probs ({id: {z: per-atom probabilities}})."""
    for m in mols:
        for a in range(m.n):
            z = int(m.z[a])
            if z in TYPES:
                yield m, a, z, TYPES[z][choose(z, m.rings[a], int(m.degrees[a]), probs[m.id][z][a],
                                               rule, coordination, mends)]


def contradicts(name, degree, coordination):
    return degree not in coordination.get(name, ())


def series_report(title, mols, probs, rule, coordination, mends=CHOICE_MENDS):
    """Accuracy per series, per element and overall of molecules typed from probs
    ({id: {z: per-atom probabilities}}), and the atoms whose chosen name contradicts
    their neighbour count."""
    tallies = {}
    overall, bench = Tally(), Tally()
    contradictions = []
    for m, a, z, got in typed_atoms(mols, probs, rule, coordination, mends):
        t = tallies.setdefault(series_label(m), Tally())
        for tally in (t, overall) + ((bench,) if m.series in BENCHMARK_SERIES else ()):
            tally.add(z, m.labels[a], got)
        if contradicts(got, int(m.degrees[a]), coordination):
            contradictions.append("%s atom %d %s with %d neighbours" % (m.id, a, got, m.degrees[a]))
    lines = ["== " + title, report("overall", overall, top=20)]
    if bench.total()[1]:
        lines.append(report("benchmark series", bench).split("\n")[0])
    for name in sorted(tallies, key=lambda k: (k not in BENCHMARK_SERIES, k)):
        c, n = tallies[name].total()
        lines.append("  %-40s %6.2f%% (%d/%d)" % (name, 100.0 * c / max(n, 1), c, n))
    lines.append("chosen names contradicting the neighbour count: %d%s"
                 % (len(contradictions), "".join("\n  " + x for x in contradictions[:10])))
    return "\n".join(lines)
