// The run's one block of neighbouring cells over which every lattice sum runs.
#ifndef QUENVAR_LATTICEPOINT_H
#define QUENVAR_LATTICEPOINT_H

#include <vector>

#include "Vec3D.h"

namespace quenvar {

class LatticePoint {
public:
    LatticePoint(int dimension, int cutoff);

    // Index triples flattened as na, nb, nc, ...; the home cell (0, 0, 0) first.
    const std::vector<int>& GetCells() const { return cells; }
    int GetNumCells() const { return num_cells; }

    // The hooks of a long-range multipole correction beyond the block: its highest order, and
    // its energy for the given atom parameters and lattice vectors. The lattice sums stop at
    // the block, so the correction is zero.
    int GetMaxL() const { return 8; }
    double CalcLongRangedMultipoleEnergy(const std::vector<double>& params, const pravex::Vec3D& a,
                                         const pravex::Vec3D& b, const pravex::Vec3D& c) const;

private:
    int dimension;
    int cutoff;
    std::vector<int> cells;
    int num_cells;

    void Append(int na, int nb, int nc);
};

}  // namespace quenvar

#endif
