// Overlap stage of the relaxation: a soft penalty on atoms closer than 2 Angstrom, summed over
// the same pairs and cells as the lattice energy.
#include <cmath>
#include <cstring>

#include "Crystal.h"

namespace quenvar {

namespace {

const double ContactDistance = 2.0;  // Angstrom
const double ContactDistance2 = ContactDistance * ContactDistance;
const double Stiffness = 500.0;  // kJ/mol per Angstrom^2

// Adds the penalty of one pair, its atom gradients, and returns g, the derivative of the
// penalty with respect to r divided by r (0 when the pair does not touch, or sits at r = 0,
// where the direction of the push is undefined).
inline double Contact(double dx, double dy, double dz, double& energy) {
    const double r2 = dx * dx + dy * dy + dz * dz;
    if (r2 > ContactDistance2) return 0.0;
    const double r = std::sqrt(r2);
    const double t = r - ContactDistance;
    energy += Stiffness * t * t;
    return r > 0.0 ? 2.0 * Stiffness * t / r : 0.0;
}

}  // namespace

void Crystal::CalcInternalRelax() {
    energy = 0.0;
    std::memset(denergy.data(), 0, sizeof(double) * denergy.size());
    CalcAtomicCRTCoordinatesFast();
    if (!HasValidCell()) return SetInvalidEnergy();
    std::memset(fast_atom_grad.data(), 0, fast_grad_bytes);
    CalcInternalRelaxAllPairs();
    TransGradient();
}

// Home cell: pairs k > l of different molecules once; image cells: the half block with weight 1
// (pair (k, l) in cell n is pair (l, k) in cell -n), an atom with its own images included.
void Crystal::CalcInternalRelaxAllPairs() {
    PreparePairWork();
    const int N = fast_num_atoms;
    const int H = static_cast<int>(fast_half_cells.size()) / 3;
    const double* x = fast_pair_work.data();
    const double* y = x + N;
    const double* z = x + 2 * N;
    const double* shift = x + 15 * N + 3 * H;
    double* gx = fast_pair_work.data() + 12 * N;
    double* gy = gx + N;
    double* gz = gx + 2 * N;
    for (int a = 0; a < 3 * N; ++a) gx[a] = 0.0;
    double D[9] = {};
    for (int k = 0; k < N; ++k) {
        for (int c = -1; c < H; ++c) {
            const double sx = c < 0 ? 0.0 : shift[3 * c];
            const double sy = c < 0 ? 0.0 : shift[3 * c + 1];
            const double sz = c < 0 ? 0.0 : shift[3 * c + 2];
            const int count = c < 0 ? fast_atom_start[fast_atom_molecule[k]] : N;
            double Gx = 0.0, Gy = 0.0, Gz = 0.0;
            for (int l = 0; l < count; ++l) {
                const double dx = x[k] - x[l] + sx, dy = y[k] - y[l] + sy, dz = z[k] - z[l] + sz;
                const double g = Contact(dx, dy, dz, energy);
                if (g == 0.0) continue;
                Gx += g * dx;
                Gy += g * dy;
                Gz += g * dz;
                gx[l] -= g * dx;
                gy[l] -= g * dy;
                gz[l] -= g * dz;
            }
            gx[k] += Gx;
            gy[k] += Gy;
            gz[k] += Gz;
            if (c < 0) continue;
            const int* n = &fast_half_cells[3 * c];
            for (int i = 0; i < 3; ++i) {
                D[3 * i] += n[i] * Gx;
                D[3 * i + 1] += n[i] * Gy;
                D[3 * i + 2] += n[i] * Gz;
            }
        }
    }
    AddAtomAndLatticeGradient(gx, gy, gz, D);
}

}  // namespace quenvar
