// Lets the tolvix tests set what the typing stages would, so that the writers can be checked
// on molecules typed by hand.
#ifndef TOLVIX_TESTS_TOPOLOGYTESTACCESS_H
#define TOLVIX_TESTS_TOPOLOGYTESTACCESS_H

#include <vector>

#include "Topology.h"

namespace miravel {

struct TopologyTestAccess {
    static std::vector<Topology::Atom>& Atoms(Topology& topology) { return topology.atoms; }
};

}  // namespace miravel

#endif
