/*
 * Checks the population operators of Crystal: random draws of molecular variables, the
 * energy-weighted three-parent crossover cross3p, the five-parent difference move cross5p, deform,
 * and the energy comparisons with their tolerance. TwoWaters reads a two-water monoclinic crystal
 * from a scratch components file. CrystalTestPeer then overwrites its variables and energy, so
 * exact values reach the operators. Most tests check that only the 12 molecular variables change,
 * while the six lattice slots and the energy come through untouched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Crystal.h"
#include "CrystalTestSupport.h"

using quenvar::Crystal;
using quenvar::CrystalTestPeer;
using quenvar::LatticePoint;

namespace {

// A monoclinic crystal of two water molecules with the given molecular variables.
Crystal TwoWaters(const std::vector<double>& molecular, double energy) {
    // Copied once per run, so every crystal in this file reads the same scratch water fixture.
    static const std::string water = ScratchCopy("water-tip4p.xyz");
    // Header, the water fixture with a count of 2, the lattice line, a separator line, then one
    // six-value line per molecule appended below.
    std::string text = "1 1\n" + water + " 2\n7 8 9 1.8 -1 -2\nx\n";
    for (int i = 0; i < 2; ++i) {
        for (int k = 0; k < 6; ++k) text += std::to_string(molecular[6 * i + k]) + " ";
        text += "\n";
    }
    // Dimension 3 and family code 32 (monoclinic), so four of the six lattice slots are variables.
    Crystal c(WriteScratchFile(text), Cells1(), 3, 32);
    // std::to_string keeps six decimals, so the file holds rounded values; assigning directly puts
    // the exact ones in place, and assign drops the lattice slots, which are appended again next.
    CrystalTestPeer::Vars(c).assign(molecular.begin(), molecular.end());
    CrystalTestPeer::Vars(c).insert(CrystalTestPeer::Vars(c).end(), {7, 8, 9, 1.8, -1, -2});
    CrystalTestPeer::SetEnergy(c, energy);
    return c;
}

// Flattens the lattice row by row: entry e is row e / 3, column e % 3, so e = 5 is row 1, column
// 2.
std::vector<double> Lattice(const Crystal& c) {
    std::vector<double> l;
    for (int e = 0; e < 9; ++e) l.push_back(CrystalTestPeer::Lattice(c, e / 3, e % 3));
    return l;
}

const std::vector<double> LatticeSlots = {7, 8, 9, 1.8, -1, -2};

// The last six variables are the lattice slots, whether or not the family uses them.
std::vector<double> Slots(const Crystal& c) {
    return std::vector<double>(c.GetVars().end() - 6, c.GetVars().end());
}

}  // namespace

TEST(CrystalRandom, DrawsOnlyMolecularVariables) {
    Crystal c = TwoWaters({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, -42.5);
    // The lattice is computed first so it can be compared after random.
    CrystalTestPeer::CalcLattice(c);
    const std::vector<double> lattice = Lattice(c);
    const double volume = c.GetCellVolume();
    Crystal::random(c);
    EXPECT_EQ(Slots(c), LatticeSlots);
    EXPECT_EQ(Lattice(c), lattice);
    EXPECT_EQ(c.GetCellVolume(), volume);
    EXPECT_EQ(c.GetEnergy(), -42.5);
    // Each molecule's first three variables must land in [0, 2 pi) and the last three in [0, 1).
    for (int k = 0; k < 12; ++k) {
        const double v = c.GetVars()[k];
        EXPECT_GE(v, 0.0);
        EXPECT_LT(v, k % 6 < 3 ? 6.283185307179586 : 1.0);
    }
}

TEST(CrystalRandom, EmptyCrystalIsLeftAlone) {
    Crystal c;
    Crystal::random(c);
    EXPECT_TRUE(c.GetVars().empty());
}

TEST(CrystalCross3p, SignedEnergyWeights) {
    const Crystal p1 = TwoWaters({1, 2, 3, 0.9, 0.1, 0.2, 4, 5, 6, 0.3, 0.4, 0.5}, -100);
    const Crystal p2 = TwoWaters({2, 0, 1, 0.1, 0.2, 0.3, 6, 5, 4, 0.5, 0.6, 0.7}, -101);
    const Crystal p3 = TwoWaters({0, 1, 5, 0.5, 0.9, 0.0, 1, 1, 1, 0.0, 0.0, 0.9}, -99);
    Crystal out;
    Crystal::cross3p(p1, p2, p3, -100, -101, -99, out);
    // S = -300: w12 = 1/300, w23 = -2/300, w31 = 1/300.
    const double w12 = (-101.0 - -100.0) / -300.0, w23 = (-99.0 - -101.0) / -300.0, w31 = (-100.0 - -99.0) / -300.0;
    EXPECT_DOUBLE_EQ(w12, 1.0 / 300);
    EXPECT_DOUBLE_EQ(w23, -2.0 / 300);
    EXPECT_DOUBLE_EQ(w31, 1.0 / 300);
    // For k = 0, x = 1, 2, 0: mean 1, plus -1/300, -4/300 and -1/300, giving 0.98.
    for (int k = 0; k < 12; ++k) {
        const double x1 = p1.GetVars()[k], x2 = p2.GetVars()[k], x3 = p3.GetVars()[k];
        EXPECT_DOUBLE_EQ(out.GetVars()[k],
                         (x1 + x2 + x3) / 3 + w12 * (x1 - x2) + w23 * (x2 - x3) + w31 * (x3 - x1)) << k;
    }
    // Lattice slots are not mixed, and the energy equals the first parent's.
    EXPECT_EQ(Slots(out), LatticeSlots);
    EXPECT_EQ(out.GetEnergy(), -100);
    EXPECT_EQ(out.GetNumVars(), p1.GetNumVars());
}

TEST(CrystalCross3p, IdenticalParentsGiveTheParent) {
    const std::vector<double> v = {0.1, 2.2, 5.9, 0.9, 0.05, 0.33, 1.7, 0.4, 3.3, 0.25, 0.75, 0.5};
    const Crystal p = TwoWaters(v, -57.25);
    Crystal out;
    // Every difference is zero, so only the mean of three equal values remains; DOUBLE_EQ absorbs
    // its rounding.
    Crystal::cross3p(p, p, p, -57.25, -57.25, -57.25, out);
    for (int k = 0; k < 12; ++k) EXPECT_DOUBLE_EQ(out.GetVars()[k], v[k]);
}

// Energies summing to zero, or not finite, give no usable weights: the plain mean is taken.
TEST(CrystalCross3p, UnusableWeightsGiveThePlainMean) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Crystal p1 = TwoWaters({3, 0, 0, 0.3, 0, 0, 0, 0, 0, 0, 0, 0}, 0);
    const Crystal p2 = TwoWaters({0, 3, 0, 0, 0.6, 0, 0, 0, 0, 0, 0, 0}, 0);
    const Crystal p3 = TwoWaters({0, 0, 3, 0, 0, 0.9, 0, 0, 0, 0, 0, 0}, 0);
    // The first three rows sum to zero, the next three hold NaN or infinities, and in the last a
    // difference such as 1e308 - -1e308 overflows.
    const std::vector<std::vector<double> > energies = {
        {1, -1, 0}, {0, 0, 0}, {-5, 2.5, 2.5}, {nan, 1, 2}, {inf, 1, 2}, {1, -inf, 2}, {1e308, 1e308, -1e308}};
    // The parents' plain mean: 3 / 3 = 1 in the first three variables, 0.3 / 3 = 0.1 and likewise
    // 0.2 and 0.3, and zero for the second molecule.
    const std::vector<double> mean = {1, 1, 1, 0.1, 0.2, 0.3, 0, 0, 0, 0, 0, 0};
    for (const std::vector<double>& e : energies) {
        Crystal out;
        Crystal::cross3p(p1, p2, p3, e[0], e[1], e[2], out);
        for (int k = 0; k < 12; ++k) {
            EXPECT_DOUBLE_EQ(out.GetVars()[k], mean[k]) << e[0] << " " << e[1] << " " << e[2] << " at " << k;
        }
        for (int k = 0; k < 12; ++k) EXPECT_TRUE(std::isfinite(out.GetVars()[k]));
    }
}

TEST(CrystalCross5p, DifferenceMoveAroundTheBase) {
    const Crystal p1 = TwoWaters({0.9, 1, 1, 0.9, 0.5, 0.5, 2, 2, 2, 0.1, 0.1, 0.1}, -3);
    const Crystal p2 = TwoWaters({0.4, 2, 0, 0.4, 0.5, 0.5, 1, 1, 1, 0.2, 0.2, 0.2}, -4);
    const Crystal p3 = TwoWaters({0.0, 0, 1, 0.0, 0.5, 0.5, 0, 0, 0, 0.3, 0.3, 0.3}, -5);
    const Crystal p4 = TwoWaters({0.0, 1, 0, 0.0, 0.5, 0.5, 3, 3, 3, 0.4, 0.4, 0.4}, -6);
    Crystal base = TwoWaters({0.0, 0, 0, 0.0, 0.0, 0.0, 1, 1, 1, 0.5, 0.5, 0.5}, -7);
    CrystalTestPeer::Vars(base).back() = 99;  // a lattice slot of the base is not used
    Crystal out;
    Crystal::cross5p(p1, p2, p3, p4, base, 1.0, out);
    EXPECT_DOUBLE_EQ(out.GetVars()[3], 1.3);  // not wrapped into [0, 1)
    for (int k = 0; k < 12; ++k) {
        // Same grouping as the operator is expected to use, ((p1 + p2) - p3) - p4, scaled by F and
        // added to the base.
        const double want = 1.0 * (((p1.GetVars()[k] + p2.GetVars()[k]) - p3.GetVars()[k]) - p4.GetVars()[k]) +
                            base.GetVars()[k];
        EXPECT_DOUBLE_EQ(out.GetVars()[k], want) << k;
    }
    // The slots match the parents', not the base, whose last slot was set to 99.
    EXPECT_EQ(Slots(out), LatticeSlots);
    EXPECT_EQ(out.GetEnergy(), -3);

    // Four equal parents leave exactly the base's molecular variables, whatever F is.
    for (double F : {0.0, 0.5, -1.7, 1e6}) {
        Crystal same;
        // Differences of equal values are exactly zero, so even F = 1e6 adds nothing and EXPECT_EQ
        // can hold.
        Crystal::cross5p(p1, p1, p1, p1, base, F, same);
        for (int k = 0; k < 12; ++k) EXPECT_EQ(same.GetVars()[k], base.GetVars()[k]) << F;
        EXPECT_EQ(Slots(same), LatticeSlots);
    }
}

// With no variables, both operators only copy the first parent into out, replacing its two waters:
// out ends empty, with a's energy 4.5.
TEST(CrystalOperators, EmptyCrystalsOnlyCopyTheFirstParent) {
    Crystal a, b, c;
    CrystalTestPeer::SetEnergy(a, 4.5);
    Crystal out3 = TwoWaters({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0), out5 = out3;
    Crystal::cross3p(a, b, c, 1, 2, 3, out3);
    Crystal::cross5p(a, b, c, a, b, 0.5, out5);
    for (const Crystal* out : {&out3, &out5}) {
        EXPECT_TRUE(out->GetVars().empty());
        EXPECT_EQ(out->GetEnergy(), 4.5);
        EXPECT_EQ(out->GetNumMolecules(), 0);
    }
}

TEST(CrystalDeform, AddsToOneVariable) {
    Crystal c = TwoWaters({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0);
    // deform adds the amount to one variable: slot 12, the first lattice slot, goes from 7 to 7.5,
    // and variable 4 goes from 5 to 4.
    Crystal::deform(c, 12, 0.5);
    Crystal::deform(c, 4, -1.0);
    EXPECT_EQ(c.GetVars()[12], 7.5);
    EXPECT_EQ(c.GetVars()[4], 4.0);
}

TEST(CrystalEnergyOrder, ToleranceOfOneHundredThousandth) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double a, b;
        bool aLower, bLower, equal;
    };
    // a < b needs b to exceed a by more than 1e-5, and a == b needs them closer than 1e-5, so
    // exactly 1e-5 apart is neither; NaN is never lower or equal, even to itself.
    const std::vector<Case> cases = {
        {0, 1e-5, false, false, false},        // exactly the tolerance apart
        {0, 6e-6, false, false, true},
        {-100, -100, false, false, true},
        {-100.00002, -100, true, false, false},
        {-50, 50, true, false, false},
        {nan, 0, false, false, false},
        {nan, nan, false, false, false},
    };
    Crystal a, b;
    for (const Case& c : cases) {
        CrystalTestPeer::SetEnergy(a, c.a);
        CrystalTestPeer::SetEnergy(b, c.b);
        EXPECT_EQ(a < b, c.aLower) << c.a << " < " << c.b;
        EXPECT_EQ(b < a, c.bLower) << c.b << " < " << c.a;
        EXPECT_EQ(a == b, c.equal) << c.a << " == " << c.b;
        EXPECT_EQ(b == a, c.equal) << c.b << " == " << c.a;
    }
}
