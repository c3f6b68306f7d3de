// Space-group detection with spglib and the reasonableness test of a crystal.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Crystal.h"
#include "CrystalTestSupport.h"
#include "ExperimentalCrystals.h"

using quenvar::Crystal;
using quenvar::CrystalTestPeer;
using quenvar::LatticePoint;

namespace {

// A crystal of molecules from one rigid file, at the given centres ("fa fb fc"), its fast
// caches and lattice computed, with energy 0.
Crystal Molecules(const std::string& rigid, const std::string& latticeLine, int family,
                  const std::vector<std::string>& centres) {
    const std::string file = WriteScratchFile(rigid, ".xyz");
    std::string text = "1 1.0\n" + file + " " + std::to_string(centres.size()) + "\n" + latticeLine + "\nfixed\n";
    for (const std::string& centre : centres) text += "0 0 0 " + centre + "\n";
    Crystal crystal(WriteScratchFile(text), Cells1(), 3, family);
    crystal.PreComputeQuantities();
    crystal.CalcAtomicCRTCoordinatesFast();
    CrystalTestPeer::SetEnergy(crystal, 0.0);
    return crystal;
}

const std::string Argon = "1\nargon\nAr 0 0 0\nfree\n0 1 3.4\n";

}  // namespace

TEST(SpaceGroup, ExperimentalBenzeneIsPbca) {
    Crystal crystal(BenzenePbca(), Cells1(), 3, 33);
    std::string symbol = "old";
    int number = -1;
    crystal.DetectSpaceGroup(symbol, number);
    EXPECT_EQ(symbol, "Pbca");
    EXPECT_EQ(number, 61);
    EXPECT_EQ(crystal.GetSpaceGroup(), "Pbca");
    EXPECT_EQ(crystal.GetSpaceGroupID(), 61);
    EXPECT_EQ(crystal.GetNumOperations(), 8);
    EXPECT_EQ(crystal.GetLatticeType(), "oP");
}

TEST(SpaceGroup, CellsReachSpglibWithTheirVectorsAsColumns) {
    struct Case {
        int family;
        std::string latticeLine;
        std::string symbol;
        int number;
    };
    // One atom per cell: the full symmetry of each lattice shows only with the right metric.
    const std::vector<Case> cases = {
        {36, "5.0 7.0 0 0 0 0", "P6/mmm", 191},
        {37, "5.0 0 0 0 0 0", "Pm-3m", 221},
        {35, "5.0 1.2 0 0 0 0", "R-3m", 166},
        {32, "5.0 6.0 7.0 1.9 0 0", "P2/m", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        Crystal crystal = Molecules(Argon, c.latticeLine, c.family, {"0.3 0.6 0.2"});
        std::string symbol;
        int number = 0;
        crystal.DetectSpaceGroup(symbol, number);
        EXPECT_EQ(symbol, c.symbol);
        EXPECT_EQ(number, c.number);
    }
}

TEST(SpaceGroup, NoSpaceGroupGivesAnEmptySymbolAndNumberZero) {
    // Two like atoms closer than the tolerance: spglib finds no space group.
    Crystal crystal = Molecules("2\npair\nAr 0 0 0\nAr 0.01 0 0\nfree\n0 1 3\n0 1 3\n", "6 7 8 0 0 0", 33,
                                {"0.1 0.2 0.3"});
    CrystalTestPeer::SetSpaceGroup(crystal, "P1", 1);
    std::string symbol = "old";
    int number = -1;
    crystal.DetectSpaceGroup(symbol, number);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(symbol, "");
    EXPECT_EQ(crystal.GetSpaceGroup(), "");
    EXPECT_EQ(crystal.GetLatticeType(), "a");
}

TEST(SpaceGroup, ChargeSitesAreOneSpeciesWithUnknownSymbols) {
    // Two molecules of one charge site each, one labelled "q" and one unknown symbol: both
    // type 0, so the cell holds two like atoms, a body-centred arrangement.
    const std::string q = WriteScratchFile("1\nsite\nq 0 0 0\nfree\n-1 0 0\n", ".xyz");
    const std::string z = WriteScratchFile("1\nsite\nZz 0 0 0\nfree\n1 0 0\n", ".xyz");
    Crystal crystal(WriteScratchFile("2 1.0\n" + q + " 1\n" + z + " 1\n5 0 0 0 0 0\nfixed\n"
                                     "0 0 0 0 0 0\n0 0 0 0.5 0.5 0.5\n"),
                    Cells1(), 3, 37);
    std::string symbol;
    int number = 0;
    crystal.DetectSpaceGroup(symbol, number);
    EXPECT_EQ(symbol, "Im-3m");
    EXPECT_EQ(number, 229);
}

TEST(Reasonable, EnergyDensityAndDistances) {
    const std::string pair = "2\npair\nAr 0 0 0\nAr 1.2 0 0\nfree\n0 1 3\n0 1 3\n";
    const std::string water = "2\nwater and site\nO 0 0 0\nq 0.9 0 0\nfree\n0 1 3\n-1 0 0\n";
    struct Case {
        std::string name;
        std::string rigid;
        int family;
        std::string latticeLine;
        std::vector<std::string> centres;
        double minDistance;
        bool reasonable;
    };
    const std::vector<Case> cases = {
        {"far apart", Argon, 33, "10 10 10 0 0 0", {"0.1 0.1 0.1", "0.5 0.5 0.5"}, 1.5, true},
        {"exactly at the minimum", Argon, 33, "10 10 10 0 0 0", {"0.1 0.5 0.5", "0.25 0.5 0.5"}, 1.5, true},
        {"closer than the minimum", Argon, 33, "10 10 10 0 0 0", {"0.1 0.5 0.5", "0.249 0.5 0.5"}, 1.5, false},
        // Minimum images: close across a face of the cell.
        {"across a face", Argon, 33, "10 10 10 0 0 0", {"0.02 0.5 0.5", "0.98 0.5 0.5"}, 1.5, false},
        {"across a corner", Argon, 33, "10 10 10 0 0 0", {"0.02 0.02 0.99", "0.99 0.98 0.02"}, 1.5, false},
        // Atoms of one molecule never count against each other in the home cell...
        {"own molecule", pair, 33, "10 10 10 0 0 0", {"0.5 0.5 0.5"}, 1.5, true},
        // ...but a molecule that touches its own image does.
        {"own image", pair, 33, "2.0 10 10 0 0 0", {"0.5 0.5 0.5"}, 1.5, false},
        {"own atom's image", Argon, 37, "1.4 0 0 0 0 0", {"0.5 0.5 0.5"}, 1.5, false},
        // A charge site is an atom for the distance test.
        // The oxygens are 1.9 apart, the first site and the second oxygen 1.0.
        {"charge site", water, 33, "10 10 10 0 0 0", {"0.1 0.5 0.5", "0.29 0.5 0.5"}, 1.5, false},
        // A strongly skewed cell (gamma 17 degrees).
        {"skewed cell", Argon, 31, "10 10 10 1.5707963 1.5707963 0.3", {"0.0 0.0 0.5", "0.05 0.88 0.5"}, 1.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Crystal crystal = Molecules(c.rigid, c.latticeLine, c.family, c.centres);
        EXPECT_EQ(crystal.isReasonable(c.minDistance, 0.0), c.reasonable);
    }
}

TEST(Reasonable, EnergyThatIsNotFiniteOrTooLowADensity) {
    Crystal crystal = Molecules(Argon, "10 10 10 0 0 0", 33, {"0.1 0.1 0.1", "0.5 0.5 0.5"});
    const double density = crystal.GetDensity();
    EXPECT_TRUE(crystal.isReasonable(1.0, density));
    EXPECT_FALSE(crystal.isReasonable(1.0, std::nextafter(density, 1.0)));
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        CrystalTestPeer::SetEnergy(crystal, bad);
        EXPECT_FALSE(crystal.isReasonable(1.0, 0.0)) << bad;
    }
    // A cell turned inside out is no crystal, whatever density is allowed.
    Crystal inverted = Molecules(Argon, "10 0 0 0 0 0", 37, {"0.1 0.1 0.1", "0.5 0.5 0.5"});
    CrystalTestPeer::Vars(inverted)[12] = -10.0;
    inverted.CalcAtomicCRTCoordinatesFast();
    CrystalTestPeer::SetEnergy(inverted, -1.0);
    EXPECT_FALSE(inverted.isReasonable(1.0, -1e9));
}
