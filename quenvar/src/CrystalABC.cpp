// Variation operators of the bee colony and the energy order of crystals.
#include "Crystal.h"

#include <cassert>
#include <cmath>

#include "tinyfun.h"

namespace quenvar {

namespace {

// 2 pi, the range random() scales rand01() to for each Euler angle.
const double TwoPi = 6.283185307179586;
// Shared by operator< and operator==, so within 1e-5 kJ/mol two crystals are neither less nor
// greater than each other.
const double EnergyTolerance = 1e-5;  // kJ/mol

}  // namespace

// Overwrites only the molecular block, three Euler angles from rand01() times 2 pi and three
// fractional centre coordinates from rand01(); the lattice slots and the energy keep their old
// values.
void Crystal::random(Crystal& ctal) {
    for (int i = 0; i < ctal.num_molecules; ++i) {
        double* v = &ctal.vars[6 * i];
        v[0] = rand01() * TwoPi;
        v[1] = rand01() * TwoPi;
        v[2] = rand01() * TwoPi;
        v[3] = rand01();
        v[4] = rand01();
        v[5] = rand01();
    }
}

// Result = mean of the three molecular vectors plus differences weighted by energy gaps over the
// energy sum. Example: e1 = -10, e2 = -20, e3 = -30 give a sum of -60, w12 = 1/6, w23 = 1/6, w31 =
// -1/3, so out = mean + (x1 - x3) / 2.
void Crystal::cross3p(const Crystal& ctal1, const Crystal& ctal2, const Crystal& ctal3,
                      double e1, double e2, double e3, Crystal& out) {
    assert(ctal2.num_molecules6 == ctal1.num_molecules6 &&
           ctal3.num_molecules6 == ctal1.num_molecules6 && "Invalid cross3p operation.");
    // Starts from a copy of ctal1, so the lattice slots and all other state of out come from
    // ctal1.
    out = ctal1;
    const double sum = e1 + e2 + e3;
    double w12 = 0.0, w23 = 0.0, w31 = 0.0;
    if (sum != 0.0) {
        w12 = (e2 - e1) / sum;
        w23 = (e3 - e2) / sum;
        w31 = (e1 - e3) / sum;
    }
    // Energies that sum to zero or are not finite give no usable weights: take the plain mean.
    if (!std::isfinite(w12) || !std::isfinite(w23) || !std::isfinite(w31)) w12 = w23 = w31 = 0.0;
    const std::vector<double>& x1 = ctal1.vars;
    const std::vector<double>& x2 = ctal2.vars;
    const std::vector<double>& x3 = ctal3.vars;
    for (int k = 0; k < ctal1.num_molecules6; ++k)
        out.vars[k] = (x1[k] + x2[k] + x3[k]) / 3 + w12 * (x1[k] - x2[k]) +
                      w23 * (x2[k] - x3[k]) + w31 * (x3[k] - x1[k]);
}

// Differential move on the molecular block: out = base + F * (x1 + x2 - x3 - x4); the lattice
// slots and all other state of out are copied from ctal1.
void Crystal::cross5p(const Crystal& ctal1, const Crystal& ctal2, const Crystal& ctal3,
                      const Crystal& ctal4, const Crystal& base, double F, Crystal& out) {
    assert(ctal2.num_molecules6 == ctal1.num_molecules6 &&
           ctal3.num_molecules6 == ctal1.num_molecules6 &&
           ctal4.num_molecules6 == ctal1.num_molecules6 &&
           base.num_molecules6 == ctal1.num_molecules6 && "Invalid cross5p operation.");
    out = ctal1;
    for (int k = 0; k < ctal1.num_molecules6; ++k)
        out.vars[k] =
            F * (((ctal1.vars[k] + ctal2.vars[k]) - ctal3.vars[k]) - ctal4.vars[k]) + base.vars[k];
}

// Any slot of vars may be shifted, lattice slots included; the energy is not recomputed here.
void Crystal::deform(Crystal& ctal, int idx, double x) {
    assert(idx >= 0 && idx < ctal.num_vars);
    ctal.vars[idx] += x;
}

// True only when this energy is lower by more than the tolerance; a NaN energy compares false both
// ways.
bool Crystal::operator<(const Crystal& other) const {
    return (energy - other.energy) < -EnergyTolerance;
}

// Equality within the tolerance does not carry over: if A equals B and B equals C, A can still
// differ from C by nearly twice the tolerance.
bool Crystal::operator==(const Crystal& other) const {
    return std::fabs(energy - other.energy) < EnergyTolerance;
}

}  // namespace quenvar
