// The run's one block of neighbouring cells over which every lattice sum runs.
#ifndef QUENVAR_LATTICEPOINT_H
#define QUENVAR_LATTICEPOINT_H

#include <vector>

namespace quenvar {

class LatticePoint {
public:
    LatticePoint(int dimension, int cutoff);

    // Index triples flattened as na, nb, nc, ...; the home cell (0, 0, 0) first.
    const std::vector<int>& GetCells() const { return cells; }
    int GetNumCells() const { return num_cells; }

private:
    int dimension;
    int cutoff;
    std::vector<int> cells;
    int num_cells;

    void Append(int na, int nb, int nc);
};

}  // namespace quenvar

#endif
