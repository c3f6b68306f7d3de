// Space group by spglib, and the test of a physically acceptable crystal.
#include <spglib.h>

#include <cassert>
#include <cmath>
#include <cstring>

#include "Crystal.h"

namespace quenvar {

namespace {

const double SymmetryTolerance = 0.1;  // Angstrom

// Integer range of n with |(s + n) scale + offset| <= limit, widened by a hair so that rounding
// cannot drop a cell; false when it cannot be formed.
bool CellRange(double s, double scale, double offset, double limit, int& lo, int& hi) {
    limit += 1e-9;
    const double from = (-limit - offset) / scale - s, to = (limit - offset) / scale - s;
    const double first = std::ceil(std::fmin(from, to)), last = std::floor(std::fmax(from, to));
    // A cell so thin that the range spans a million cells is degenerate.
    if (!(std::fabs(first) < 1e6 && std::fabs(last) < 1e6)) return false;
    lo = static_cast<int>(first);
    hi = static_cast<int>(last);
    return true;
}

}  // namespace

void Crystal::DetectSpaceGroup(std::string& symbol, int& number) {
    assert(dimension == 3);
    // A crystal whose energy or variables are not finite has no cell to hand to spglib.
    bool finite = std::isfinite(energy);
    for (int k = 0; k < num_vars && finite; ++k) finite = std::isfinite(vars[k]);
    if (!finite) {
        space_group = "";
        space_group_id = 0;
        num_operations = 0;
        symbol = space_group;
        number = space_group_id;
        return;
    }
    std::vector<int> types;
    types.reserve(num_atoms);
    for (const Molecule& molecule : molecules)
        types.insert(types.end(), molecule.GetZCharges().begin(), molecule.GetZCharges().end());
    CalcAtomicCRTCoordinates();
    std::vector<double> fractional(3 * num_atoms);
    CalcAtomicFRCCoordinates(fractional.data());
    double(*positions)[3] = reinterpret_cast<double(*)[3]>(fractional.data());
    // spglib takes the cell vectors as columns.
    double cell[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) cell[i][j] = lattice[j][i];

    // spglib writes no symbol when it finds no space group.
    char text[11] = {};
    space_group_id =
        spg_get_international(text, cell, positions, types.data(), num_atoms, SymmetryTolerance);
    space_group = space_group_id > 0 ? std::string(text, strnlen(text, sizeof text)) : "";
    num_operations = spg_get_symmetry(rotations, translations, MaxOperations, cell, positions,
                                      types.data(), num_atoms, SymmetryTolerance);
    symbol = space_group;
    number = space_group_id;
}

bool Crystal::isReasonable(double minDistance, double minDensity) {
    if (!std::isfinite(energy)) return false;
    if (GetDensity() < minDensity) return false;

    CalcAtomicCRTCoordinatesFast();
    // The lattice is lower-triangular: a along x, b in the xy plane. A cell without a positive
    // volume is no crystal.
    const double(*L)[3] = lattice;
    const double det = L[0][0] * L[1][1] * L[2][2];
    if (!std::isfinite(det) || !(det > 0.0)) return false;
    const int N = fast_num_atoms;
    std::vector<double> fractional(3 * N);
    for (int k = 0; k < N; ++k) {
        const double* p = &fast_atom_crt[3 * k];
        const double fc = p[2] / L[2][2];
        const double fb = (p[1] - fc * L[2][1]) / L[1][1];
        fractional[3 * k] = (p[0] - fb * L[1][0] - fc * L[2][0]) / L[0][0];
        fractional[3 * k + 1] = fb;
        fractional[3 * k + 2] = fc;
    }

    // Minimum-image test: every atom against the atoms of other molecules in every cell, and
    // against its own molecule (itself included) in every cell but the home cell. The cells
    // within reach are enumerated axis by axis, c first, through the triangular lattice.
    const double limit2 = minDistance * minDistance;
    for (int k = 0; k < N; ++k) {
        for (int l = 0; l <= k; ++l) {
            const bool sameMolecule = fast_atom_molecule[k] == fast_atom_molecule[l];
            // Fractional displacement s + n, s reduced into [-0.5, 0.5], the home cell at
            // n = home.
            double s[3], home[3];
            for (int i = 0; i < 3; ++i) {
                const double full = fractional[3 * k + i] - fractional[3 * l + i];
                if (!std::isfinite(full)) return false;
                home[i] = std::nearbyint(full);
                s[i] = full - home[i];
            }
            int lo, hi;
            if (!CellRange(s[2], L[2][2], 0.0, minDistance, lo, hi)) return false;
            for (int nc = lo; nc <= hi; ++nc) {
                const double fc = s[2] + nc;
                const double dz = fc * L[2][2];
                const double restZ = std::sqrt(std::fmax(limit2 - dz * dz, 0.0));
                int blo, bhi;
                if (!CellRange(s[1], L[1][1], fc * L[2][1], restZ, blo, bhi)) return false;
                for (int nb = blo; nb <= bhi; ++nb) {
                    const double fb = s[1] + nb;
                    const double dy = fb * L[1][1] + fc * L[2][1];
                    const double restY = std::sqrt(std::fmax(limit2 - dz * dz - dy * dy, 0.0));
                    int alo, ahi;
                    if (!CellRange(s[0], L[0][0], fb * L[1][0] + fc * L[2][0], restY, alo, ahi))
                        return false;
                    for (int na = alo; na <= ahi; ++na) {
                        if (sameMolecule && na == home[0] && nb == home[1] && nc == home[2])
                            continue;
                        const double dx = (s[0] + na) * L[0][0] + fb * L[1][0] + fc * L[2][0];
                        if (limit2 > dx * dx + dy * dy + dz * dz) return false;
                    }
                }
            }
        }
    }
    return true;
}

}  // namespace quenvar
