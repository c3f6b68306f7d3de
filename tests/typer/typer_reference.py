"""The training tools' side of the typer's end-to-end tests: their split, a sample of
molecules, and the PyTorch forward pass to hold the C++ typer's probabilities against.

    typer_reference.py ROOT DATA series             every molecule's series and id, tab-separated
    typer_reference.py ROOT DATA sample             the parity sample's ids, one per line
    typer_reference.py ROOT DATA compare DUMP IDS   checks the driver's dump of those ids

ROOT is the checkout (tools/typer and tolvix/src/AtomTyperWeights.cpp are read from it),
DATA the directory of the JSON-lines molecules. Run with /usr/bin/python3 -B."""

import sys

sys.dont_write_bytecode = True

import importlib.machinery
import importlib.util
import os

# Largest difference allowed between a C++ and a PyTorch probability.
TOLERANCE = 1e-9


def load_tools(root):
    sys.path.insert(0, os.path.join(root, "tools", "typer"))
    import typerlib
    return typerlib


def load_trainer(root):
    path = os.path.join(root, "tools", "typer", "train")
    loader = importlib.machinery.SourceFileLoader("typer_train", path)
    spec = importlib.util.spec_from_loader("typer_train", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


def sample(T, mols):
    """Every twentieth molecule, the first molecule holding each element and the
    largest molecule: all eleven networks, fragments, drug-like ligands, a big graph."""
    picked = list(mols[::20])
    for z, _ in T.ELEMENTS:
        first = next(m for m in mols if z in m.z)
        if first not in picked:
            picked.append(first)
    largest = max(mols, key=lambda m: m.n)
    if largest not in picked:
        picked.append(largest)
    return picked


def read_dump(path):
    rows = {}
    with open(path) as f:
        for line in f:
            mol_id, atom, element, ring, reference, given, probs = line.rstrip("\n").split("\t")
            rows[(mol_id, int(atom))] = (element, int(ring), reference, given,
                                         [float(p) for p in probs.split(" ")])
    return rows


def compare(T, root, mols, dump_path, ids_path):
    train = load_trainer(root)
    import torch
    torch.set_num_threads(1)
    nets = T.unpack(T.read_table(os.path.join(root, "tolvix", "src", "AtomTyperWeights.cpp")))
    coordination = T.coordination_table(mols)
    wanted = set(line.strip() for line in open(ids_path) if line.strip())
    picked = [m for m in mols if m.id in wanted]
    rows = read_dump(dump_path)
    symbol = dict(T.ELEMENTS)
    failures, worst, atoms = [], 0.0, 0
    full = train.FullGraph(picked)
    for i, m in enumerate(picked):
        # The trainer's exact forward pass of the shipped table, last rectifier in place.
        probs = {}
        for z in sorted(set(int(v) for v in m.z)):
            probs[z] = torch.softmax(torch.relu(full.logits(nets[z], i)), dim=1).numpy()
        for a in range(m.n):
            atoms += 1
            z = int(m.z[a])
            row = rows.pop((m.id, a), None)
            if row is None:
                failures.append("%s atom %d: not in the dump" % (m.id, a))
                continue
            element, ring, reference, given, cpp = row
            want = list(probs[z][a])
            expected_type = T.TYPES[z][T.choose(z, m.rings[a], int(m.degrees[a]), want, "mended", coordination)]
            if element != symbol[z] or reference != m.labels[a]:
                failures.append("%s atom %d: read as %s %s, not %s %s"
                                % (m.id, a, element, reference, symbol[z], m.labels[a]))
            if ring != m.rings[a]:
                failures.append("%s atom %d: ring size %d, the tools give %d" % (m.id, a, ring, m.rings[a]))
            if len(cpp) != len(want):
                failures.append("%s atom %d: %d probabilities, the tools give %d"
                                % (m.id, a, len(cpp), len(want)))
                continue
            diff = max(abs(p - q) for p, q in zip(cpp, want))
            worst = max(worst, diff)
            if not diff <= TOLERANCE:
                failures.append("%s atom %d: probabilities differ by %.3g" % (m.id, a, diff))
            if given != expected_type:
                failures.append("%s atom %d: typed %s, the tools choose %s" % (m.id, a, given, expected_type))
    failures += ["%s atom %d: in the dump but not in the sample" % key for key in sorted(rows)]
    print("%d molecules, %d atoms; largest probability difference %.3g (allowed %g)"
          % (len(picked), atoms, worst, TOLERANCE))
    for line in failures[:20]:
        print("FAIL: " + line)
    return 1 if failures or len(picked) != len(wanted) else 0


def main():
    root, data, command = sys.argv[1:4]
    T = load_tools(root)
    mols = T.load(data, "mended")
    if command == "series":
        print("\n".join("%s\t%s" % (T.series_label(m), m.id) for m in mols))
    elif command == "sample":
        print("\n".join(m.id for m in sample(T, mols)))
    elif command == "compare":
        return compare(T, root, mols, sys.argv[4], sys.argv[5])
    else:
        sys.exit(__doc__)
    return 0


if __name__ == "__main__":
    sys.exit(main())
