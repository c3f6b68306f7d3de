// Lattice of each crystal family and the Cartesian/fractional atom coordinates.
#include "Crystal.h"

#include <algorithm>
#include <cmath>

namespace quenvar {

namespace {

// Degrees per radian, used to report the cell angles.
const double RadToDeg = 57.29577951308232;
// sqrt(3)/2, the sine of the 120 degree angle between a and b in the hexagonal cell.
const double HalfSqrt3 = 0.8660254037844386;
// d/da of (sqrt(3)/2) a^2 c is sqrt(3) a c.
const double Sqrt3 = 1.7320508075688772;

// Entries of a dlattice row, by lattice entry (row i, column j) at 3i + j.
enum { AX = 0, BX = 3, BY = 4, CX = 6, CY = 7, CZ = 8 };

}  // namespace

// Slots: a, b, c, alpha, beta, gamma (radians). a lies along x, b in the xy plane at gamma; m and
// o place c so that its length is c and its angles to b and a are alpha and beta. Example: all
// angles at 90 degrees give m = 0, o = 1, r = 1 and a box of volume abc.
void Crystal::CalcLatticeVars_triclinic() {
    const double* v = &vars[num_molecules6];
    const double a = v[0], b = v[1], c = v[2];
    const double ca = std::cos(v[3]), sa = std::sin(v[3]);
    const double cb = std::cos(v[4]), sb = std::sin(v[4]);
    const double cg = std::cos(v[5]), sg = std::sin(v[5]);
    const double m = (ca - cb * cg) / sg;
    // For angles that cannot close a cell, the square roots give NaN, so the volume is NaN and
    // HasValidCell rejects the cell.
    const double o = std::sqrt(sb * sb - m * m);
    const double r = std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);

    lattice[0][0] = a;       lattice[0][1] = 0;       lattice[0][2] = 0;
    lattice[1][0] = b * cg;  lattice[1][1] = b * sg;  lattice[1][2] = 0;
    lattice[2][0] = c * cb;  lattice[2][1] = c * m;   lattice[2][2] = c * o;
    cell_volume = a * b * c * r;

    // Only the non-zero derivatives are written; every other dlattice entry must stay zero, and it
    // does, because the family and so the entries written are fixed for a crystal.
    dlattice[0][AX] = 1;
    dlattice[1][BX] = cg;
    dlattice[1][BY] = sg;
    dlattice[2][CX] = cb;
    dlattice[2][CY] = m;
    dlattice[2][CZ] = o;
    dlattice[3][CY] = -c * sa / sg;
    // Since o^2 = sin^2 beta - m^2, do = -(m / o) dm, and c times dm is the CY entry above.
    dlattice[3][CZ] = -(m / o) * dlattice[3][CY];
    dlattice[4][CX] = -c * sb;
    dlattice[4][CY] = c * sb * cg / sg;
    dlattice[4][CZ] = (c * sb / o) * (cb - m * cg / sg);
    dlattice[5][BX] = -b * sg;
    dlattice[5][BY] = b * cg;
    dlattice[5][CY] = c * (cb - ca * cg) / (sg * sg);
    dlattice[5][CZ] = -(m / o) * dlattice[5][CY];

    // With r^2 = 1 - ca^2 - cb^2 - cg^2 + 2 ca cb cg, dr/dalpha = sa (ca - cb cg) / r, and
    // likewise for beta and gamma.
    const double abcr = a * b * c / r;
    dcell_volume[0] = b * c * r;
    dcell_volume[1] = a * c * r;
    dcell_volume[2] = a * b * r;
    dcell_volume[3] = abcr * sa * (ca - cb * cg);
    dcell_volume[4] = abcr * sb * (cb - ca * cg);
    dcell_volume[5] = abcr * sg * (cg - ca * cb);

    cell_parameters[0] = a;
    cell_parameters[1] = b;
    cell_parameters[2] = c;
    cell_parameters[3] = v[3] * RadToDeg;
    cell_parameters[4] = v[4] * RadToDeg;
    cell_parameters[5] = v[5] * RadToDeg;
}

// Slots: a, b, c, beta. b is the unique axis along y, and c lies in the xz plane at beta to a.
void Crystal::CalcLatticeVars_monoclinic() {
    const double* v = &vars[num_molecules6];
    const double a = v[0], b = v[1], c = v[2];
    const double cb = std::cos(v[3]), sb = std::sin(v[3]);

    lattice[0][0] = a;       lattice[0][1] = 0;  lattice[0][2] = 0;
    lattice[1][0] = 0;       lattice[1][1] = b;  lattice[1][2] = 0;
    lattice[2][0] = c * cb;  lattice[2][1] = 0;  lattice[2][2] = c * sb;
    cell_volume = a * b * c * sb;

    dlattice[0][AX] = 1;
    dlattice[1][BY] = 1;
    dlattice[2][CX] = cb;
    dlattice[2][CZ] = sb;
    dlattice[3][CX] = -c * sb;
    dlattice[3][CZ] = c * cb;

    dcell_volume[0] = b * c * sb;
    dcell_volume[1] = a * c * sb;
    dcell_volume[2] = a * b * sb;
    dcell_volume[3] = a * b * c * cb;

    cell_parameters[0] = a;
    cell_parameters[1] = b;
    cell_parameters[2] = c;
    cell_parameters[3] = 90;
    cell_parameters[4] = v[3] * RadToDeg;
    cell_parameters[5] = 90;
}

// Slots a, b, c: a diagonal box whose derivatives are all 1.
void Crystal::CalcLatticeVars_orthorhombic() {
    const double* v = &vars[num_molecules6];
    const double a = v[0], b = v[1], c = v[2];

    lattice[0][0] = a;  lattice[0][1] = 0;  lattice[0][2] = 0;
    lattice[1][0] = 0;  lattice[1][1] = b;  lattice[1][2] = 0;
    lattice[2][0] = 0;  lattice[2][1] = 0;  lattice[2][2] = c;
    cell_volume = a * b * c;

    dlattice[0][AX] = 1;
    dlattice[1][BY] = 1;
    dlattice[2][CZ] = 1;

    dcell_volume[0] = b * c;
    dcell_volume[1] = a * c;
    dcell_volume[2] = a * b;

    cell_parameters[0] = a;
    cell_parameters[1] = b;
    cell_parameters[2] = c;
    cell_parameters[3] = 90;
    cell_parameters[4] = 90;
    cell_parameters[5] = 90;
}

// Slots a and c. a sets two lattice entries, so row 0 of dlattice has two entries and dV/da = 2ac.
void Crystal::CalcLatticeVars_tetragonal() {
    const double* v = &vars[num_molecules6];
    const double a = v[0], c = v[1];

    lattice[0][0] = a;  lattice[0][1] = 0;  lattice[0][2] = 0;
    lattice[1][0] = 0;  lattice[1][1] = a;  lattice[1][2] = 0;
    lattice[2][0] = 0;  lattice[2][1] = 0;  lattice[2][2] = c;
    cell_volume = a * a * c;

    dlattice[0][AX] = 1;
    dlattice[0][BY] = 1;
    dlattice[1][CZ] = 1;

    dcell_volume[0] = 2 * a * c;
    dcell_volume[1] = a * a;

    cell_parameters[0] = a;
    cell_parameters[1] = a;
    cell_parameters[2] = c;
    cell_parameters[3] = 90;
    cell_parameters[4] = 90;
    cell_parameters[5] = 90;
}

// Rhombohedral axes: three edges of length a, every pair at the angle alpha.
void Crystal::CalcLatticeVars_trigonal() {
    const double* v = &vars[num_molecules6];
    const double a = v[0];
    const double ca = std::cos(v[1]), sa = std::sin(v[1]);
    const double t = std::tan(v[1] / 2);
    // For alpha above 120 degrees, 1 + 2 ca is negative, so s and the lattice are NaN and
    // HasValidCell rejects the cell.
    const double s = std::sqrt(1 + 2 * ca);
    const double w = std::sqrt(1 - 3 * ca * ca + 2 * ca * ca * ca);

    lattice[0][0] = a;       lattice[0][1] = 0;           lattice[0][2] = 0;
    lattice[1][0] = a * ca;  lattice[1][1] = a * sa;      lattice[1][2] = 0;
    lattice[2][0] = a * ca;  lattice[2][1] = a * ca * t;  lattice[2][2] = a * t * s;
    cell_volume = a * a * a * w;

    dlattice[0][AX] = 1;
    dlattice[0][BX] = ca;
    dlattice[0][BY] = sa;
    dlattice[0][CX] = ca;
    dlattice[0][CY] = ca * t;
    dlattice[0][CZ] = t * s;
    dlattice[1][BX] = -a * sa;
    dlattice[1][BY] = a * ca;
    dlattice[1][CX] = -a * sa;
    // Derivative of a ca t with respect to alpha, using dt/dalpha = 1 / (1 + ca).
    dlattice[1][CY] = a * (ca - 1 / (1 + ca));
    dlattice[1][CZ] = a * ca * (ca + 2) / ((1 + ca) * s);

    dcell_volume[0] = 3 * a * a * w;
    // w^2 = 1 - 3 ca^2 + 2 ca^3 gives dw/dalpha = 3 ca sa (1 - ca) / w.
    dcell_volume[1] = 3 * a * a * a * ca * sa * (1 - ca) / w;

    const double alpha = v[1] * RadToDeg;
    cell_parameters[0] = a;
    cell_parameters[1] = a;
    cell_parameters[2] = a;
    cell_parameters[3] = alpha;
    cell_parameters[4] = alpha;
    cell_parameters[5] = alpha;
}

// Slots a and c, with gamma fixed at 120 degrees: b = (-a/2, sqrt(3) a / 2, 0) and c along z.
void Crystal::CalcLatticeVars_hexagonal() {
    const double* v = &vars[num_molecules6];
    const double a = v[0], c = v[1];

    lattice[0][0] = a;         lattice[0][1] = 0;              lattice[0][2] = 0;
    lattice[1][0] = -0.5 * a;  lattice[1][1] = HalfSqrt3 * a;  lattice[1][2] = 0;
    lattice[2][0] = 0;         lattice[2][1] = 0;              lattice[2][2] = c;
    cell_volume = HalfSqrt3 * a * a * c;

    dlattice[0][AX] = 1;
    dlattice[0][BX] = -0.5;
    dlattice[0][BY] = HalfSqrt3;
    dlattice[1][CZ] = 1;

    dcell_volume[0] = Sqrt3 * a * c;
    dcell_volume[1] = HalfSqrt3 * a * a;

    cell_parameters[0] = a;
    cell_parameters[1] = a;
    cell_parameters[2] = c;
    cell_parameters[3] = 90;
    cell_parameters[4] = 90;
    cell_parameters[5] = 120;
}

// One slot a; it sets all three diagonal entries, so dV/da = 3a^2.
void Crystal::CalcLatticeVars_cubic() {
    const double a = vars[num_molecules6];

    lattice[0][0] = a;  lattice[0][1] = 0;  lattice[0][2] = 0;
    lattice[1][0] = 0;  lattice[1][1] = a;  lattice[1][2] = 0;
    lattice[2][0] = 0;  lattice[2][1] = 0;  lattice[2][2] = a;
    cell_volume = a * a * a;

    dlattice[0][AX] = 1;
    dlattice[0][BY] = 1;
    dlattice[0][CZ] = 1;

    dcell_volume[0] = 3 * a * a;

    cell_parameters[0] = a;
    cell_parameters[1] = a;
    cell_parameters[2] = a;
    cell_parameters[3] = 90;
    cell_parameters[4] = 90;
    cell_parameters[5] = 90;
}

// A NaN volume fails both tests, and a negative or zero volume, such as from a collapsed trigonal
// angle, fails the second.
bool Crystal::HasValidCell() const {
    bool finite = std::isfinite(cell_volume);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) finite = finite && std::isfinite(lattice[i][j]);
    return finite && cell_volume > 0.0;
}

// +inf with a zero gradient, so the improvement test and the energy sort treat this crystal as
// worse than any finite one.
void Crystal::SetInvalidEnergy() {
    energy = HUGE_VAL;
    std::fill(denergy.begin(), denergy.end(), 0.0);
}

// Calls the family's lattice function through the member pointer, which must be set before any
// call. Each molecule's Euler angles are copied, and its fractional centre f becomes f_a A + f_b B
// + f_c C. Example: an orthorhombic cell with a = 10 and f = (0.5, 0, 0) gives the centre (5, 0,
// 0).
void Crystal::CalcAtomicCRTCoordinates() {
    (this->*calc_lattice_vars)();
    for (int i = 0; i < num_molecules; ++i) {
        const double* v = &vars[6 * i];
        double* crt = &crt_vars[6 * i];
        crt[0] = v[0];
        crt[1] = v[1];
        crt[2] = v[2];
        for (int j = 0; j < 3; ++j)
            crt[3 + j] = v[3] * lattice[0][j] + v[4] * lattice[1][j] + v[5] * lattice[2][j];
        // Atom blocks are laid out by molecule_first_atom: 3 doubles of coordinates and 18 of
        // Jacobian per atom, which CalcGlobalCoordinates fills.
        const int first = molecule_first_atom[i];
        molecules[i].CalcGlobalCoordinates(crt, &atom_crt_coords[3 * first],
                                           &atom_jacobians[18 * first]);
    }
}

// out must hold 3 * num_atoms doubles. The results are not wrapped into [0, 1). Example: a cubic
// cell with a = 10 gives the inverse I / 10, so an atom at (5, 0, 2) maps to (0.5, 0, 0.2).
void Crystal::CalcAtomicFRCCoordinates(double* out) const {
    const double(*L)[3] = lattice;
    // Inverse by cofactors over the determinant.
    double inv[3][3];
    // The adjugate, the transposed cofactors, so that L times inv equals det times the identity.
    inv[0][0] = L[1][1] * L[2][2] - L[1][2] * L[2][1];
    inv[0][1] = L[0][2] * L[2][1] - L[0][1] * L[2][2];
    inv[0][2] = L[0][1] * L[1][2] - L[0][2] * L[1][1];
    inv[1][0] = L[1][2] * L[2][0] - L[1][0] * L[2][2];
    inv[1][1] = L[0][0] * L[2][2] - L[0][2] * L[2][0];
    inv[1][2] = L[0][2] * L[1][0] - L[0][0] * L[1][2];
    inv[2][0] = L[1][0] * L[2][1] - L[1][1] * L[2][0];
    inv[2][1] = L[0][1] * L[2][0] - L[0][0] * L[2][1];
    inv[2][2] = L[0][0] * L[1][1] - L[0][1] * L[1][0];
    // Expansion along row 0; a singular lattice gives det 0 and infinite or NaN fractional
    // coordinates.
    const double det = L[0][0] * inv[0][0] + L[0][1] * inv[1][0] + L[0][2] * inv[2][0];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) inv[i][j] /= det;
    // Position = s_a A + s_b B + s_c C, i.e. the row vector of the position times the inverse.
    for (int k = 0; k < num_atoms; ++k) {
        const double* p = &atom_crt_coords[3 * k];
        for (int j = 0; j < 3; ++j)
            out[3 * k + j] = p[0] * inv[0][j] + p[1] * inv[1][j] + p[2] * inv[2][j];
    }
}

}  // namespace quenvar
