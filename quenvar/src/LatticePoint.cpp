#include "LatticePoint.h"

namespace quenvar {

LatticePoint::LatticePoint(int dimension_, int cutoff_) : dimension(dimension_), cutoff(cutoff_) {
    Append(0, 0, 0);
    // Shell by shell: the two c faces, then the b faces and the a faces without the cells
    // already listed. Every cell's negative is in the block, which the half weight of image
    // cells relies on.
    for (int L = 1; L <= cutoff; ++L) {
        for (int na = L; na >= -L; --na)
            for (int nb = L; nb >= -L; --nb) {
                Append(na, nb, L);
                Append(na, nb, -L);
            }
        for (int nc = L - 1; nc >= -(L - 1); --nc)
            for (int na = L; na >= -L; --na) {
                Append(na, L, nc);
                Append(na, -L, nc);
            }
        for (int nb = L - 1; nb >= -(L - 1); --nb)
            for (int nc = L - 1; nc >= -(L - 1); --nc) {
                Append(L, nb, nc);
                Append(-L, nb, nc);
            }
    }
    num_cells = static_cast<int>(cells.size() / 3);
}

double LatticePoint::CalcLongRangedMultipoleEnergy(const std::vector<double>&, const pravex::Vec3D&,
                                                   const pravex::Vec3D&, const pravex::Vec3D&) const {
    return 0.0;
}

void LatticePoint::Append(int na, int nb, int nc) {
    cells.push_back(na);
    cells.push_back(nb);
    cells.push_back(nc);
}

}  // namespace quenvar
