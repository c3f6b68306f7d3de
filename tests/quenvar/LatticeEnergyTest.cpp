// Lattice-sum energy and gradient, and the overlap penalty of the relaxation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Crystal.h"
#include "CrystalTestSupport.h"
#include "ExperimentalCrystals.h"

using quenvar::Crystal;
using quenvar::CrystalTestPeer;
using quenvar::LatticePoint;

namespace {

const double Coulomb = 1389.5064000000002;
const double PV = 6.02214076e-05;

// A crystal ready for the fast path.
Crystal Build(const std::string& components, int family, const LatticePoint& cells = Cells1()) {
    Crystal crystal(components, cells, 3, family);
    crystal.PreComputeQuantities();
    return crystal;
}

// One single-atom molecule per entry of `lines` ("fa fb fc"), each from a rigid file with the
// given atom and parameter lines.
std::string Atoms(const std::string& atomLine, const std::string& parameterLine,
                  const std::string& latticeLine, const std::vector<std::string>& lines) {
    const std::string atom = WriteScratchFile("1\natom\n" + atomLine + "\nfree\n" + parameterLine + "\n", ".xyz");
    std::string text = "1 1.0\n" + atom + " " + std::to_string(lines.size()) + "\n" + latticeLine + "\nfixed\n";
    for (const std::string& line : lines) text += "0 0 0 " + line + "\n";
    return WriteScratchFile(text);
}

// Two TIP4P waters (with their charge sites) and one benzene, at fixed places.
std::string Mixture(const std::string& latticeLine) {
    static const std::string water = ScratchCopy("water-tip4p.xyz");
    static const std::string benzene = ScratchCopy("benzene-rigid.xyz");
    return WriteScratchFile("2 15.0\n" + water + " 2\n" + benzene + " 1\n" + latticeLine +
                            "\nfixed\n"
                            "0.3 1.2 -0.7 0.1 0.2 0.3\n"
                            "2.0 0.4 1.1 0.6 0.15 0.75\n"
                            "1.1 2.2 0.5 0.45 0.6 0.1\n");
}

struct FamilyCase {
    int code;
    std::string latticeLine;   // a cell large enough for the mixture
    std::string touchingLine;  // a cell in which atoms of neighbours and images touch
};

// Every family; the slots a family does not use hold junk.
const std::vector<FamilyCase>& Families() {
    static const std::vector<FamilyCase> cases = {
        {31, "9.1 9.8 10.4 1.45 1.62 1.75", "5.5 5.9 6.2 1.45 1.62 1.75"},
        {32, "9.1 9.8 10.4 1.75 -3 -4", "5.5 5.9 6.2 1.75 -3 -4"},
        {33, "9.1 9.8 10.4 -2 -3 -4", "5.5 5.9 6.2 -2 -3 -4"},
        {34, "9.5 10.4 -1 -2 -3 -4", "5.7 6.2 -1 -2 -3 -4"},
        {35, "10.0 1.35 -1 -2 -3 -4", "6.0 1.35 -1 -2 -3 -4"},
        {36, "9.8 10.4 -1 -2 -3 -4", "5.9 6.2 -1 -2 -3 -4"},
        {37, "10.0 -1 -2 -3 -4 -5", "6.0 -1 -2 -3 -4 -5"},
    };
    return cases;
}

double EnergyAt(Crystal crystal, int slot, double value) {
    CrystalTestPeer::Vars(crystal)[slot] = value;
    crystal.CalcEnergyGradFast();
    return crystal.GetEnergy();
}

void ExpectCentralDifferences(const Crystal& base) {
    Crystal crystal = base;
    crystal.CalcEnergyGradFast();
    const double h = 1e-5;
    for (int v = 0; v < base.GetNumVars(); ++v) {
        const double x = base.GetVars()[v];
        const double fd = (EnergyAt(base, v, x + h) - EnergyAt(base, v, x - h)) / (2 * h);
        EXPECT_NEAR(crystal.GetdEnergy()[v], fd, 1e-5 * std::fmax(1.0, std::fabs(fd))) << "slot " << v;
    }
}

double OverlapAt(Crystal crystal, int slot, double value) {
    CrystalTestPeer::Vars(crystal)[slot] = value;
    CrystalTestPeer::CalcOverlap(crystal);
    return crystal.GetEnergy();
}

}  // namespace

TEST(LatticeEnergy, OneIonInACubicCellMatchesTheClosedForm) {
    const Crystal base = Build(WriteScratchFile("1 1.0\n" + Fixture("ion.xyz") +
                                                " 1\n10 10 10 1.57 1.57 1.57\nfixed\n0.4 1.3 2.2 0.25 0.5 0.75\n"),
                               37);
    Crystal crystal = base;
    crystal.CalcEnergyGradFast();
    // The ion meets only its own 26 images: 6 at a, 12 at a sqrt(2), 8 at a sqrt(3).
    const double coulomb = 0.5 * Coulomb / 10 * (6 + 12 / std::sqrt(2.0) + 8 / std::sqrt(3.0));
    EXPECT_NEAR(crystal.GetEnergy(), coulomb + PV * 1000, 1e-10);
    EXPECT_NEAR(crystal.GetEnergy(), 1327.3225378, 1e-7);
    const std::vector<double>& g = crystal.GetdEnergy();
    ASSERT_EQ(g.size(), 12u);
    EXPECT_NEAR(g[6], -coulomb / 10 + PV * 3 * 100, 1e-10);
    EXPECT_NEAR(g[6], -132.7081652, 1e-7);
    for (int v = 0; v < 6; ++v) EXPECT_NEAR(g[v], 0.0, 1e-10) << "slot " << v;
    for (int v = 7; v < 12; ++v) EXPECT_EQ(g[v], 0.0) << "slot " << v;
}

// Two kinds of Lennard-Jones atoms, sigma 2 and 4 Angstrom, in a cubic cell of 4 Angstrom
// where the mixed pairs are the nearest, against an independent pair loop over the block of
// cells: epsilon mixes by the geometric mean, sigma by the arithmetic mean.
TEST(LatticeEnergy, MixedLennardJonesPairsMatchAnIndependentSum) {
    struct Kind { double epsilon, sigma, f[3]; };
    const std::vector<Kind> kinds = {{0.8, 2.0, {0.0, 0.0, 0.0}}, {1.2, 4.0, {0.45, 0.3, 0.6}}};
    const double a = 4.0;
    std::string text = "2 0.0\n";
    for (const Kind& k : kinds) {
        char line[128];
        std::snprintf(line, sizeof line, "0 %.6f %.6f", k.epsilon, k.sigma);
        text += WriteScratchFile("1\natom\nAr 0 0 0\nfree\n" + std::string(line) + "\n", ".xyz") + " 1\n";
    }
    text += "4.0 -1 -2 -3 -4 -5\nfixed\n";
    for (const Kind& k : kinds) {
        char line[128];
        std::snprintf(line, sizeof line, "0 0 0 %.6f %.6f %.6f\n", k.f[0], k.f[1], k.f[2]);
        text += line;
    }
    Crystal crystal = Build(WriteScratchFile(text), 37);
    crystal.CalcEnergyGradFast();

    // Half of every ordered pair of atoms over all cells of the block, an atom with itself in
    // the home cell left out.
    double expected = 0.0;
    for (int na = -1; na <= 1; ++na)
        for (int nb = -1; nb <= 1; ++nb)
            for (int nc = -1; nc <= 1; ++nc)
                for (std::size_t k = 0; k < kinds.size(); ++k)
                    for (std::size_t l = 0; l < kinds.size(); ++l) {
                        if (na == 0 && nb == 0 && nc == 0 && k == l) continue;
                        const double d[3] = {a * (kinds[l].f[0] + na - kinds[k].f[0]),
                                             a * (kinds[l].f[1] + nb - kinds[k].f[1]),
                                             a * (kinds[l].f[2] + nc - kinds[k].f[2])};
                        const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                        const double epsilon = std::sqrt(kinds[k].epsilon * kinds[l].epsilon);
                        const double sigma = (kinds[k].sigma + kinds[l].sigma) / 2;
                        const double x6 = std::pow(sigma / r, 6);
                        expected += 0.5 * 4 * epsilon * (x6 * x6 - x6);
                    }
    EXPECT_NEAR(crystal.GetEnergy(), expected, 1e-9 * std::fabs(expected));
}

TEST(LatticeEnergy, WithoutChargesAndEpsilonOnlyThePressureVolumeTermRemains) {
    Crystal crystal = Build(Atoms("Ar 0 0 0", "0 0 3.4", "10 10 10 1 1 1", {"0.1 0.2 0.3", "0.6 0.5 0.4"}), 37);
    crystal.CalcEnergyGradFast();
    EXPECT_DOUBLE_EQ(crystal.GetEnergy(), 0.0602214076);
}

TEST(LatticeEnergy, GradientMatchesCentralDifferencesInEveryFamily) {
    for (const FamilyCase& family : Families()) {
        SCOPED_TRACE("family " + std::to_string(family.code));
        const Crystal base = Build(Mixture(family.latticeLine), family.code);
        Crystal crystal = base;
        crystal.CalcEnergyGradFast();
        ASSERT_TRUE(std::isfinite(crystal.GetEnergy()));
        const std::vector<double> g = crystal.GetdEnergy();
        const double h = 1e-5;
        for (int v = 0; v < base.GetNumVars(); ++v) {
            const double x = base.GetVars()[v];
            const double fd = (EnergyAt(base, v, x + h) - EnergyAt(base, v, x - h)) / (2 * h);
            EXPECT_NEAR(g[v], fd, 1e-5 * std::fmax(1.0, std::fabs(fd))) << "slot " << v;
        }
        for (std::size_t v = base.GetNumVars(); v < g.size(); ++v) EXPECT_EQ(g[v], 0.0) << "slot " << v;
    }
}

TEST(LatticeEnergy, ShiftingAllMoleculesTogetherChangesNothing) {
    const Crystal base = Build(Mixture(Families()[0].latticeLine), 31);
    Crystal crystal = base, shifted = base;
    for (int i = 0; i < 3; ++i)
        for (int d = 0; d < 3; ++d) CrystalTestPeer::Vars(shifted)[6 * i + 3 + d] += 0.137 * (d + 1);
    crystal.CalcEnergyGradFast();
    shifted.CalcEnergyGradFast();
    EXPECT_NEAR(shifted.GetEnergy(), crystal.GetEnergy(), 1e-10 * std::fabs(crystal.GetEnergy()));
    for (int v = 0; v < base.GetNumVars(); ++v)
        EXPECT_NEAR(shifted.GetdEnergy()[v], crystal.GetdEnergy()[v], 1e-8) << "slot " << v;

    // A whole cell vector moves the molecule within the finite block of cells.
    Crystal moved = base;
    CrystalTestPeer::Vars(moved)[3] += 1.0;
    moved.CalcEnergyGradFast();
    EXPECT_GT(std::fabs(moved.GetEnergy() - crystal.GetEnergy()), 1e-6);
}

// Experimental benzene has molecules exactly on cell faces (fractional offsets 0 and 1/2 from
// molecule 0). The energy is that of the structure as it stands, so moving one molecule across
// a face changes it continuously, and on either side the gradient agrees with central
// differences.
TEST(LatticeEnergy, MovingAMoleculeAcrossACellFaceIsContinuous) {
    const Crystal base = Build(BenzenePbca(), 33);
    struct Move {
        int molecule, axis;
    };
    // Molecule 1 sits at b = 0, molecule 2 at a = 0, and molecule 0 at c = 0.
    for (const Move move : {Move{1, 1}, Move{2, 0}, Move{0, 2}}) {
        const int slot = 6 * move.molecule + 3 + move.axis;
        SCOPED_TRACE("slot " + std::to_string(slot));
        ASSERT_EQ(base.GetVars()[slot], 0.0);
        Crystal crystal = base;
        crystal.CalcEnergyGradFast();
        const double h = 1e-7;
        const double across = EnergyAt(base, slot, h) - EnergyAt(base, slot, -h);
        EXPECT_NEAR(across, 2 * h * crystal.GetdEnergy()[slot], 1e-9);
        for (const double side : {-1e-3, 1e-3}) {
            Crystal moved = base;
            CrystalTestPeer::Vars(moved)[slot] = side;
            ExpectCentralDifferences(moved);
        }
    }
}

TEST(LatticeEnergy, FastAndCartesianPathsPlaceTheAtomsAlike) {
    for (const FamilyCase& family : Families()) {
        SCOPED_TRACE("family " + std::to_string(family.code));
        Crystal crystal = Build(Mixture(family.latticeLine), family.code);
        crystal.CalcAtomicCRTCoordinatesFast();
        crystal.CalcAtomicCRTCoordinates();
        const std::vector<double>& fast = CrystalTestPeer::FastAtomCRT(crystal);
        const std::vector<double>& cartesian = CrystalTestPeer::AtomCRT(crystal);
        ASSERT_EQ(fast.size(), cartesian.size());
        for (std::size_t k = 0; k < fast.size(); ++k) EXPECT_NEAR(fast[k], cartesian[k], 1e-12) << k;
    }
}

TEST(LatticeEnergy, EvaluateFastCopiesExactlyNGradientEntries) {
    Crystal crystal = Build(Mixture(Families()[1].latticeLine), 32);
    const int n = crystal.GetNumVars();
    std::vector<double> g(n + 3, 7.0);
    const double e = Crystal::evaluateFast(&crystal, nullptr, g.data(), n, 0.0);
    EXPECT_EQ(e, crystal.GetEnergy());
    for (int v = 0; v < n; ++v) EXPECT_EQ(g[v], crystal.GetdEnergy()[v]);
    for (int v = n; v < n + 3; ++v) EXPECT_EQ(g[v], 7.0);
}

TEST(LatticeEnergy, LargerBlocksOfCellsAgreeWithCentralDifferences) {
    const LatticePoint cells(3, 2);
    ExpectCentralDifferences(Build(Mixture(Families()[2].latticeLine), 33, cells));
}

TEST(OverlapPenalty, GradientMatchesCentralDifferencesInEveryFamily) {
    for (const FamilyCase& family : Families()) {
        SCOPED_TRACE("family " + std::to_string(family.code));
        const Crystal base = Build(Mixture(family.touchingLine), family.code);
        Crystal crystal = base;
        CrystalTestPeer::CalcOverlap(crystal);
        ASSERT_GT(crystal.GetEnergy(), 0.0);
        const std::vector<double> g = crystal.GetdEnergy();
        const double h = 1e-6;
        for (int v = 0; v < base.GetNumVars(); ++v) {
            const double x = base.GetVars()[v];
            const double fd = (OverlapAt(base, v, x + h) - OverlapAt(base, v, x - h)) / (2 * h);
            EXPECT_NEAR(g[v], fd, 1e-4 * std::fmax(1.0, std::fabs(fd))) << "slot " << v;
        }
    }
}

TEST(OverlapPenalty, ContactsAtTwoAngstromAndAtZeroDistance) {
    struct Case {
        std::string name;
        std::vector<std::string> positions;
        double energy;
    };
    const std::vector<Case> cases = {
        {"apart", {"0.1 0.1 0.1", "0.5 0.5 0.5"}, 0.0},
        {"exactly 2 Angstrom", {"0.1 0.5 0.5", "0.3 0.5 0.5"}, 0.0},
        // Two atoms on one point: the energy counts, no direction is made up for the push.
        {"same point", {"0.25 0.5 0.5", "0.25 0.5 0.5"}, 500.0 * 4},
        {"1.5 Angstrom", {"0.1 0.5 0.5", "0.25 0.5 0.5"}, 500.0 * 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Crystal crystal = Build(Atoms("Ar 0 0 0", "0 1 3", "10 10 10 1 1 1", c.positions), 37);
        CrystalTestPeer::CalcOverlap(crystal);
        EXPECT_NEAR(crystal.GetEnergy(), c.energy, 1e-9);
        for (int v = 0; v < crystal.GetNumVars(); ++v) {
            EXPECT_TRUE(std::isfinite(crystal.GetdEnergy()[v])) << "slot " << v;
            if (c.energy == 0.0 || c.name == "same point") {
                EXPECT_EQ(crystal.GetdEnergy()[v], 0.0) << "slot " << v;
            }
        }
    }
}

TEST(OverlapPenalty, AnAtomTouchingItsOwnImageCountsOnceAndOwnMoleculeNotAtAll) {
    // One molecule of two atoms 1 Angstrom apart in a cubic cell of 1.5 Angstrom: within the
    // home cell the two atoms do not count; each atom meets its six face images at 1.5.
    const std::string pair = WriteScratchFile("2\npair\nAr 0 0 0\nAr 1 0 0\nfree\n0 1 3\n0 1 3\n", ".xyz");
    Crystal crystal = Build(WriteScratchFile("1 1.0\n" + pair + " 1\n1.5 1 1 1 1 1\nfixed\n0 0 0 0 0 0\n"), 37);
    CrystalTestPeer::CalcOverlap(crystal);
    // Each atom meets its 6 face images at 1.5 (ordered pairs, weight 0.5, so 6 full terms in
    // all). Atom 0 meets the images of atom 1 (d = (1.5 na - 1, 1.5 nb, 1.5 nc)) at 0.5 in cell
    // (1, 0, 0), at sqrt(2.5) in the four cells (1, +-1, 0), (1, 0, +-1) and at sqrt(3.25) in
    // (0, +-1, 0), (0, 0, +-1); the pair seen from atom 1 gives the same again, at weight 0.5.
    auto penalty = [](double r) { return 500 * (r - 2) * (r - 2); };
    EXPECT_NEAR(crystal.GetEnergy(),
                6 * penalty(1.5) + penalty(0.5) + 4 * penalty(std::sqrt(2.5)) + 4 * penalty(std::sqrt(3.25)),
                1e-9);
}

// The tests above run the widest vector variant of the pair sums this CPU supports; every other
// variant it supports gives the same energy and gradient up to the order of the additions.
TEST(LatticeEnergy, EveryVectorVariantAgreesWithTheWidest) {
    const Crystal::PairKernel widest = Crystal::GetPairKernel();
    const LatticePoint cells(3, 2);
    Crystal crystal = Build(Mixture(Families()[0].latticeLine), 31, cells);
    crystal.CalcEnergyGradFast();
    const double energy = crystal.GetEnergy();
    const std::vector<double> gradient = crystal.GetdEnergy();
    double largest = 0.0;
    for (double g : gradient) largest = std::fmax(largest, std::fabs(g));
    for (Crystal::PairKernel variant : {Crystal::PairKernelAVX2, Crystal::PairKernelBaseline}) {
        if (!Crystal::PairKernelSupported(variant)) continue;
        SCOPED_TRACE(Crystal::PairKernelName(variant));
        Crystal::SetPairKernel(variant);
        crystal.CalcEnergyGradFast();
        Crystal::SetPairKernel(widest);
        EXPECT_NEAR(crystal.GetEnergy(), energy, 1e-12 * std::fabs(energy));
        for (std::size_t v = 0; v < gradient.size(); ++v)
            EXPECT_NEAR(crystal.GetdEnergy()[v], gradient[v], 1e-12 * largest) << "slot " << v;
    }
}

TEST(LatticeEnergy, BaselineVariantAgreesWithCentralDifferences) {
    const Crystal::PairKernel widest = Crystal::GetPairKernel();
    Crystal::SetPairKernel(Crystal::PairKernelBaseline);
    ExpectCentralDifferences(Build(Mixture(Families()[0].latticeLine), 31));
    Crystal::SetPairKernel(widest);
}

TEST(LatticeEnergy, NoValidCellOrNoFiniteEnergyGivesInfinityAndNoGradient) {
    // The minimiser must see a wall here: pV falls without bound once the volume is negative,
    // and a cell that cannot be built has no energy at all. The lattice variables are set
    // directly, as a relaxation's trial step sets them.
    struct Case {
        const char* name;
        int family;
        std::vector<double> lattice;
        std::vector<std::string> centres;
    } cases[] = {
        {"negative cubic edge", 37, {-6}, {"0.1 0.2 0.3"}},
        {"zero cubic edge", 37, {0}, {"0.1 0.2 0.3"}},
        {"monoclinic beta past 180 degrees", 32, {6, 7, 8, 3.3}, {"0.1 0.2 0.3"}},
        {"one negative tetragonal edge", 34, {6, -7}, {"0.1 0.2 0.3"}},
        {"trigonal alpha past 120 degrees", 35, {6, 2.2}, {"0.1 0.2 0.3"}},
        {"triclinic angles that close no cell", 31, {6, 7, 8, 2.5, 2.5, 2.5}, {"0.1 0.2 0.3"}},
        {"volume beyond the doubles", 33, {6, 1e200, 1e200}, {"0.1 0.2 0.3"}},
        {"two atoms at one point", 33, {6, 7, 8}, {"0.1 0.2 0.3", "0.1 0.2 0.3"}},
    };
    for (const Case& c : cases) {
        for (bool overlapStage : {false, true}) {
            if (overlapStage && c.centres.size() > 1) continue;  // a valid cell
            SCOPED_TRACE(std::string(c.name) + (overlapStage ? ", overlap stage" : ""));
            Crystal crystal = Build(Atoms("Ar 0 0 0", "0 1 3.4", "6 7 8 1.5 1.5 1.5", c.centres), c.family);
            for (std::size_t k = 0; k < c.lattice.size(); ++k)
                CrystalTestPeer::Vars(crystal)[6 * c.centres.size() + k] = c.lattice[k];
            if (overlapStage)
                CrystalTestPeer::CalcOverlap(crystal);
            else
                crystal.CalcEnergyGradFast();
            EXPECT_EQ(crystal.GetEnergy(), HUGE_VAL);
            EXPECT_EQ(crystal.GetdEnergy(), std::vector<double>(crystal.GetdEnergy().size(), 0.0));
        }
    }
}
