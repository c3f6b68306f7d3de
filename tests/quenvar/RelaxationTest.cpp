// Relaxation by L-BFGS: overlap stage, energy stage, recentring and the state it leaves.
#include <gtest/gtest.h>
#include <lbfgs.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Crystal.h"
#include "CrystalTestSupport.h"
#include "ExperimentalCrystals.h"
#include "ForkCapture.h"

using quenvar::Crystal;
using quenvar::CrystalTestPeer;
using quenvar::LatticePoint;

namespace {

// Two waters and a benzene packed loosely in a triclinic cell, far from any minimum.
std::string LooseMixture() {
    static const std::string water = ScratchCopy("water-tip4p.xyz");
    static const std::string benzene = ScratchCopy("benzene-rigid.xyz");
    return WriteScratchFile("2 1.0\n" + water + " 2\n" + benzene +
                            " 1\n8.0 8.5 9.0 1.45 1.62 1.75\nfixed\n"
                            "0.3 1.2 -0.7 0.31 0.92 0.7\n"
                            "2.0 0.4 1.1 0.6 0.15 0.75\n"
                            "1.1 2.2 0.5 0.45 0.6 0.1\n");
}

// One argon atom in a cell of the given family, pressure and lattice line.
std::string ArgonCell(const std::string& pressure, const std::string& latticeLine) {
    static const std::string argon = WriteScratchFile("1\nargon\nAr 0 0 0\nfree\n0 0.996 3.4\n", ".xyz");
    return WriteScratchFile("1 " + pressure + "\n" + argon + " 1\n" + latticeLine + "\nfixed\n0 0 0 0 0 0\n");
}

// Four benzenes in the experimental cell at a random start: the first step of the energy stage,
// of length 1 in the mixed units of the variables, lands at so huge an energy that the line
// search gives up where it began.
std::string BenzeneStiffStart() {
    static const std::string benzene = ScratchCopy("benzene-rigid.xyz");
    return WriteScratchFile("1 1.01325\n" + benzene + " 4\n"
                            "7.39 9.42 6.81 1.5707963267948966 1.5707963267948966 1.5707963267948966\n"
                            "fixed\n"
                            "3.0667618399 4.3558980188 0.0228742525 0.4027802177 0.1235422908 0.4028103541\n"
                            "2.8535509348 0.9008718128 6.1631824459 0.0936853024 0.3511408443 0.2867277532\n"
                            "0.2162214427 1.5219709246 2.6951822306 0.9896782880 0.6004750865 0.9965596544\n"
                            "1.8123526362 1.8682801739 4.8639110194 0.5800986112 0.4281094738 0.9650514045\n");
}

void ExpectRecentred(const Crystal& crystal) {
    const std::vector<double>& vars = crystal.GetVars();
    for (int d = 0; d < 3; ++d) EXPECT_EQ(vars[3 + d], 0.0);
    for (int m = 0; m < crystal.GetNumMolecules(); ++m)
        for (int d = 0; d < 3; ++d) {
            EXPECT_GE(vars[6 * m + 3 + d], 0.0);
            EXPECT_LE(vars[6 * m + 3 + d], 0.9999);
        }
}

}  // namespace

TEST(Relaxation, LeavesARecentredCrystalWhoseStoredStateIsFresh) {
    Crystal crystal(LooseMixture(), Cells2(), 3, 31);
    crystal.PreComputeQuantities();
    crystal.CalcEnergyGradFast();
    const double start = crystal.GetEnergy();
    crystal.LocalOptimize(false);
    ExpectRecentred(crystal);
    EXPECT_LT(crystal.GetEnergy(), start);

    // Energy and gradient belong to the stored variables (the wrap moved molecules by whole
    // cell vectors after the minimiser's last evaluation).
    Crystal fresh = crystal;
    fresh.PreComputeQuantities();
    fresh.CalcEnergyGradFast();
    EXPECT_EQ(fresh.GetEnergy(), crystal.GetEnergy());
    EXPECT_EQ(fresh.GetdEnergy(), crystal.GetdEnergy());
    EXPECT_TRUE(crystal.isReasonable(1.5, 0.2));
}

TEST(Relaxation, OneMoleculeEndsAtTheOrigin) {
    static const std::string benzene = ScratchCopy("benzene-rigid.xyz");
    Crystal crystal(WriteScratchFile("1 1.0\n" + benzene + " 1\n7 8 6 1 1 1\nfixed\n0.5 1 1.5 0.7 -1.3 2.6\n"),
                    Cells1(), 3, 33);
    crystal.LocalOptimize(false);
    ExpectRecentred(crystal);
}

TEST(Relaxation, VerboseModeShowsTheEnergyStageOnly) {
    const ChildResult r = RunInChild([] {
        Crystal crystal(LooseMixture(), Cells1(), 3, 33);
        crystal.LocalOptimize(true);
        std::printf("final %.8f\n", crystal.GetEnergy());
    });
    ASSERT_EQ(r.status, 0);
    std::istringstream lines(r.output);
    std::string line;
    int steps = 0, returns = 0;
    while (std::getline(lines, line)) {
        int k;
        double e, g, c;
        char tail;
        if (std::sscanf(line.c_str(), "step: %5d energy: %15lf gradient: %15lf change: %15lf%c", &k,
                        &e, &g, &c, &tail) == 4) {
            EXPECT_EQ(k, steps + 1) << line;
            EXPECT_EQ(returns, 0) << "a step after the status line";
            ++steps;
        } else if (line.rfind("Return: ", 0) == 0) {
            ++returns;
        } else {
            EXPECT_EQ(line.rfind("final ", 0), 0u) << "unexpected line: " << line;
        }
    }
    EXPECT_GT(steps, 1);
    EXPECT_EQ(returns, 1);
}

TEST(Relaxation, ExperimentalBenzeneKeepsPbca) {
    Crystal crystal(BenzenePbca(), Cells2(), 3, 33);
    crystal.LocalOptimize(false);
    std::string symbol;
    int number = 0;
    crystal.DetectSpaceGroup(symbol, number);
    EXPECT_EQ(symbol, "Pbca");
    EXPECT_EQ(number, 61);
    // The cell stays near the experimental one.
    const std::vector<double>& vars = crystal.GetVars();
    EXPECT_NEAR(vars[24], 7.39, 0.5);
    EXPECT_NEAR(vars[25], 9.42, 0.5);
    EXPECT_NEAR(vars[26], 6.81, 0.5);
    // Kept for the end-to-end check of the CIF with gemmi and spglib (tests/e2e).
    crystal.Save(::testing::TempDir() + "quenvar_benzene_pbca");
}

// Experimental crystals with their molecules on cell faces: the energy along every run is that
// of the structure as it stands, so the relaxation goes to a minimum below the start and keeps
// the space group, with the smallest block of neighbour cells and a larger one. At a minimum the
// minimiser reports convergence, or a failed line search once the gradient is so small that no
// step lowers the energy by more than its rounding (about 1e-12 kJ/mol): then the gradient is
// within ten times the minimiser's own tolerance, 1e-5 |x|.
TEST(Relaxation, ExperimentalCrystalsOnCellFacesEndAtAMinimum) {
    struct Case {
        const char* name;
        std::string components;
        int family;
        const char* symbol;
    };
    const Case cases[] = {
        {"benzene", BenzenePbca(), 33, "Pbca"},
        {"carbon dioxide", CarbonDioxidePa3(), 37, "Pa-3"},
        {"urea", UreaP421m(), 34, "P-42_1m"},
    };
    for (const Case& c : cases)
        for (const LatticePoint* cells : {&Cells1(), &Cells2()}) {
            SCOPED_TRACE(std::string(c.name) + ", cutoff " + (cells == &Cells1() ? "1" : "2"));
            const ChildResult r = RunInChild([&] {
                Crystal crystal(c.components, *cells, 3, c.family);
                crystal.PreComputeQuantities();
                crystal.CalcEnergyGradFast();
                std::printf("start %.8f\n", crystal.GetEnergy());
                crystal.LocalOptimize(true);
                std::string symbol;
                int number = 0;
                crystal.DetectSpaceGroup(symbol, number);
                double g2 = 0, x2 = 0;
                for (int v = 0; v < crystal.GetNumVars(); ++v) {
                    g2 += crystal.GetdEnergy()[v] * crystal.GetdEnergy()[v];
                    x2 += crystal.GetVars()[v] * crystal.GetVars()[v];
                }
                std::printf("final %.8f %s %.3e\n", crystal.GetEnergy(), symbol.c_str(),
                            std::sqrt(g2) / std::fmax(1.0, std::sqrt(x2)));
            });
            ASSERT_EQ(r.status, 0);
            const std::size_t returned = r.output.find("Return: ");
            const std::size_t end = r.output.find("final ");
            ASSERT_NE(returned, std::string::npos);
            ASSERT_NE(end, std::string::npos);
            double start = 0, energy = 0, gradient = 0;
            char symbol[32] = {};
            ASSERT_EQ(std::sscanf(r.output.c_str(), "start %lf", &start), 1);
            ASSERT_EQ(std::sscanf(r.output.c_str() + end, "final %lf %31s %lf", &energy, symbol, &gradient), 3);
            const int status = std::atoi(r.output.c_str() + returned + 8);
            EXPECT_TRUE(status == LBFGS_SUCCESS || status == LBFGS_ALREADY_MINIMIZED ||
                        (status == LBFGSERR_ROUNDING_ERROR && gradient < 1e-4))
                << "status " << status << ", gradient " << gradient;
            EXPECT_LT(energy, start);
            EXPECT_STREQ(symbol, c.symbol);
        }
}

// A molecule carried three cells away is moved back before the relaxation runs: it then meets
// its neighbours in the block of cells, and the relaxation ends where the unmoved crystal's does.
TEST(Relaxation, AMoleculeCellsAwayIsBroughtBackBeforeItRelaxes) {
    Crystal home(BenzenePbca(), Cells1(), 3, 33);
    Crystal away = home;
    for (const int d : {0, 1, 2}) CrystalTestPeer::Vars(away)[6 * 2 + 3 + d] += d == 1 ? -3.0 : 3.0;
    home.LocalOptimize(false);
    away.LocalOptimize(false);
    EXPECT_NEAR(away.GetEnergy(), home.GetEnergy(), 1e-6 * std::fabs(home.GetEnergy()));
    EXPECT_LT(away.GetEnergy(), -190.0);
    ExpectRecentred(away);
}

// Four benzenes at a random start in the experimental cell, with the smallest block of
// neighbour cells: during the relaxation a molecule drifts more than a quarter cell out of the
// cell spanned from molecule 0, where its near images would leave the block. The run ends there,
// the molecule goes back by a whole cell, and the relaxation goes on (left to run, it ended
// overlapping unseen, at 2e25 kJ/mol once wrapped into the cell).
TEST(Relaxation, AMoleculeDriftingOutDuringARunIsBroughtBack) {
    static const std::string benzene = ScratchCopy("benzene-rigid.xyz");
    Crystal crystal(WriteScratchFile("1 1.01325\n" + benzene + " 4\n7.39 9.42 6.81 0 0 0\nfixed\n"
                                     "2.514806983819 0.244600074877 4.061628886809 0.415106317485 0.878975879683 0.320045598935\n"
                                     "4.024074558732 1.341913240155 2.253642241739 0.893302652729 0.702827031818 0.234361935612\n"
                                     "3.220515305296 4.614699298332 0.642789772777 0.766894759331 0.137199199835 0.617999203107\n"
                                     "5.950467384647 3.089754588994 5.659122012580 0.810251713267 0.824873648564 0.366543422834\n"),
                    Cells1(), 3, 33);
    crystal.LocalOptimize(false);
    EXPECT_LT(crystal.GetEnergy(), -150.0);
    EXPECT_TRUE(crystal.isReasonable(1.5, 0.5));
}

TEST(Relaxation, AStartWhoseFirstStepFailedStillRelaxes) {
    struct Case {
        const char* name;
        std::string components;
        int family;
        const LatticePoint& cells;
        double below;  // the relaxed energy must end below this (kJ/mol)
    };
    const Case cases[] = {
        {"benzene, first step at a huge energy", BenzeneStiffStart(), 32, Cells2(), -150.0},
        // 1e4 bar squeezes the cell: the first step carries alpha from 1.9 to 2.83 radians,
        // past 120 degrees, where no cell can be built. The start is at 24.78 kJ/mol.
        {"argon, first step past the trigonal limit", ArgonCell("10000", "4.0 1.9 0 0 0 0"), 35,
         Cells1(), 24.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildResult r = RunInChild([&] {
            Crystal crystal(c.components, c.cells, 3, c.family);
            crystal.LocalOptimize(true);
            std::printf("final %.8f %.8f\n", crystal.GetEnergy(), crystal.GetCellVolume());
        });
        ASSERT_EQ(r.status, 0);
        const std::size_t steps = r.output.find("step:");
        const std::size_t end = r.output.find("final ");
        ASSERT_NE(end, std::string::npos);
        EXPECT_LT(steps, end) << r.output;
        double energy = 0, volume = 0;
        ASSERT_EQ(std::sscanf(r.output.c_str() + end, "final %lf %lf", &energy, &volume), 2);
        EXPECT_LT(energy, c.below) << r.output.substr(end);
        EXPECT_GT(volume, 0.0);
    }
}

TEST(Relaxation, NeverCrossesIntoACellWithoutPositiveVolume) {
    // Sheared next to beta = 180 degrees, the cell's collapse brings no image into the block of
    // neighbour cells, so nothing but the wall at zero volume stops pV (1e4 bar) from pulling
    // the cell inside out and on without bound.
    Crystal crystal(ArgonCell("10000", "5 5 12 3.1 0 0"), Cells1(), 3, 32);
    crystal.LocalOptimize(false);
    EXPECT_GT(crystal.GetCellVolume(), 0.0);
    EXPECT_TRUE(std::isfinite(crystal.GetEnergy()));
    EXPECT_GT(crystal.GetEnergy(), -10.0);  // one argon atom binds by a few kJ/mol at most
}

// A relaxation that runs while other threads of the team are idle hands them chunks of its pair
// sums; the chunks are added in a fixed order, so the result is the one of a relaxation on one
// thread, to the last bit.
TEST(Relaxation, HelpFromIdleThreadsChangesNoBit) {
    Crystal base(BenzenePbca(), Cells2(), 3, 33);
    std::vector<double>& vars = CrystalTestPeer::Vars(base);
    for (int m = 0; m < base.GetNumMolecules(); ++m) {
        vars[6 * m] += 0.3 * (m + 1);
        vars[6 * m + 3] += 0.05 * (m + 1);
    }
    Crystal alone = base;
    alone.LocalOptimize(false);
    Crystal helped = base;
    quenvar::PairSumHelp help;
#pragma omp parallel num_threads(4)
    {
#pragma omp single nowait
        helped.LocalOptimize(false);
        help.LeaveLoop();
    }
    EXPECT_EQ(helped.GetEnergy(), alone.GetEnergy());
    EXPECT_EQ(helped.GetVars(), alone.GetVars());
    EXPECT_EQ(helped.GetdEnergy(), alone.GetdEnergy());
}
