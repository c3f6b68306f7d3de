// Lets the tolvix tests set what the typing stages would, so that the writers can be checked
// on molecules typed by hand, and lets the typer's test driver hand over bonds it read rather
// than coordinates.
#ifndef TOLVIX_TESTS_TOPOLOGYTESTACCESS_H
#define TOLVIX_TESTS_TOPOLOGYTESTACCESS_H

#include <utility>
#include <vector>

#include "Topology.h"

namespace miravel {

struct TopologyTestAccess {
    static std::vector<Topology::Atom>& Atoms(Topology& topology) { return topology.atoms; }

    // Makes topology the graph of atomicNumbers.size() atoms joined by single bonds, as the
    // bond-order stage would leave it; every index of bonds lies below that number.
    static void SetGraph(Topology& topology, const std::vector<int>& atomicNumbers,
                         const std::vector<std::pair<int, int>>& bonds) {
        const int n = int(atomicNumbers.size());
        topology.numAtoms = n;
        topology.atoms.assign(n, Topology::Atom());
        for (int i = 0; i < n; ++i) topology.atoms[i].atomicNumber = atomicNumbers[i];
        topology.bondingMatrix.assign(std::size_t(n) * std::size_t(n), Topology::NoBond);
        for (const std::pair<int, int>& bond : bonds) {
            topology.bondingMatrix[std::size_t(bond.first) * n + bond.second] = Topology::SingleBond;
            topology.bondingMatrix[std::size_t(bond.second) * n + bond.first] = Topology::SingleBond;
        }
    }
};

}  // namespace miravel

#endif
