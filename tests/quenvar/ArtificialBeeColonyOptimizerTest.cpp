// The bee-colony optimiser on small argon crystals (one Lennard-Jones atom per molecule, so
// relaxations take microseconds), and the ordering, archive and result-list rules it relies on.
#include "ArtificialBeeColonyOptimizer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CrystalTestSupport.h"
#include "LatticePoint.h"

using quenvar::ArtificialBeeColonyOptimizer;
using quenvar::Crystal;
using quenvar::CrystalTestPeer;
using quenvar::LatticePoint;
using ABCArgs = ArtificialBeeColonyOptimizer::ABCArgs;

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// Runs body with standard output sent to a scratch file and returns what it printed.
std::string CaptureStdout(const std::function<void()>& body) {
    const std::string path = WriteScratchFile("", ".out");
    std::fflush(stdout);
    const int saved = dup(fileno(stdout));
    if (!std::freopen(path.c_str(), "w", stdout)) return "";
    body();
    std::fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

Crystal WithEnergy(double energy, const std::string& symbol = "") {
    Crystal c;
    CrystalTestPeer::SetEnergy(c, energy);
    CrystalTestPeer::SetSpaceGroup(c, symbol, 0);
    return c;
}

std::vector<double> Energies(const std::vector<Crystal>& crystals) {
    std::vector<double> energies;
    for (const Crystal& c : crystals) energies.push_back(c.GetEnergy());
    return energies;
}

ABCArgs Args(int population, int cycles) {
    ABCArgs args;
    args.population_size = population;
    args.max_generations = cycles;
    args.scout_limit = 2;
    args.num_saved_minima = 5;
    args.temp_name = WriteScratchFile("", "-abc");
    args.min_distance = 1.0;
    args.min_density = 0.1;
    return args;
}

// Argon crystals: `count` atoms in a cell of the given family and lattice line, random
// positions.
class ArgonTest : public ::testing::Test {
protected:
    LatticePoint cells{3, 1};

    Crystal Argon(int count, int family, const std::string& latticeLine) {
        const std::string text = "1 1.0\n" + std::string(TEST_DATA_DIR) + "/abc/argon.xyz " +
                                 std::to_string(count) + "\n" + latticeLine + "\n*\n";
        return Crystal(WriteScratchFile(text), cells, 3, family);
    }
    Crystal CubicArgon(int count, double a) {
        char line[128];
        std::snprintf(line, sizeof line, "%.4f 0 0 0 0 0", a);
        return Argon(count, 37, line);
    }
    Crystal OrthorhombicArgon(int count) { return Argon(count, 33, "5.5 6.0 6.5 0 0 0"); }
};

}  // namespace

TEST(SortByEnergyTest, AscendingRawEnergyWithNonFiniteLast) {
    // Energies within 1e-5 of each other still sort by their raw values.
    std::vector<Crystal> crystals;
    for (double e : {-3.0, NaN, 2.0, -Inf, -3.000004, Inf, -3.000008, 0.0, NaN, 1.0})
        crystals.push_back(WithEnergy(e));
    ArtificialBeeColonyOptimizer::SortByEnergy(crystals);
    const std::vector<double> energies = Energies(crystals);
    const std::vector<double> finite = {-3.000008, -3.000004, -3.0, 0.0, 1.0, 2.0};
    ASSERT_EQ(energies.size(), 10u);
    for (std::size_t k = 0; k < finite.size(); ++k) EXPECT_EQ(energies[k], finite[k]) << k;
    for (std::size_t k = finite.size(); k < energies.size(); ++k)
        EXPECT_FALSE(std::isfinite(energies[k])) << k;
}

TEST(ArchiveTest, StaysSortedCappedAndFreeOfNearTwinsOverManyMerges) {
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> level(0, 30);
    std::uniform_int_distribution<int> jitter(-4, 4);
    ArtificialBeeColonyOptimizer abc;
    ABCArgs args = Args(8, 1);
    double lowest = Inf;
    for (int round = 0; round < 200; ++round) {
        // Coarse levels with jitter below and above 1e-5 make exact, near and distinct twins.
        std::vector<Crystal> population;
        for (int k = 0; k < 8; ++k) {
            const double e = -level(gen) * 1e-5 + jitter(gen) * 3e-6;
            lowest = std::min(lowest, e);
            population.push_back(WithEnergy(round % 17 == 0 && k == 3 ? NaN : e));
        }
        ArtificialBeeColonyOptimizer::SortByEnergy(population);
        abc.ExtractLocalMinima(args, population);

        const std::vector<double> archive = Energies(abc.GetLocalMinima());
        ASSERT_FALSE(archive.empty());
        ASSERT_LE(archive.size(), 5u);
        EXPECT_EQ(archive.front(), lowest);
        for (std::size_t i = 0; i < archive.size(); ++i) {
            ASSERT_TRUE(std::isfinite(archive[i]));
            for (std::size_t j = i + 1; j < archive.size(); ++j) {
                EXPECT_LT(archive[i], archive[j]);
                EXPECT_GE(std::fabs(archive[j] - archive[i]), 1e-5);
            }
        }
    }
}

TEST(ArchiveTest, OneSavedMinimumHoldsTheLowestSeen) {
    ArtificialBeeColonyOptimizer abc;
    ABCArgs args = Args(3, 1);
    args.num_saved_minima = 1;
    for (const std::vector<double>& population :
         {std::vector<double>{-1.0, -2.0, 0.5}, {-1.5, 3.0, 4.0}, {-2.5, NaN, -2.5}}) {
        std::vector<Crystal> sorted;
        for (double e : population) sorted.push_back(WithEnergy(e));
        ArtificialBeeColonyOptimizer::SortByEnergy(sorted);
        abc.ExtractLocalMinima(args, sorted);
    }
    EXPECT_EQ(Energies(abc.GetLocalMinima()), std::vector<double>{-2.5});
}

TEST(ArchiveTest, HoldsOnlyCrystalsWithAFiniteEnergy) {
    // Collapsed or broken cells carry +inf (or NaN from elsewhere); room for five is no reason
    // to keep them.
    ArtificialBeeColonyOptimizer abc;
    const ABCArgs args = Args(4, 1);
    std::vector<Crystal> sorted = {WithEnergy(-1.0), WithEnergy(Inf), WithEnergy(NaN),
                                   WithEnergy(-Inf)};
    ArtificialBeeColonyOptimizer::SortByEnergy(sorted);
    abc.ExtractLocalMinima(args, sorted);
    EXPECT_EQ(Energies(abc.GetLocalMinima()), std::vector<double>{-1.0});
}

TEST(BestUpdateTest, AFiniteEnergyAlwaysBeatsANonFiniteBest) {
    struct Case {
        double candidate, best;
        bool improves;
    } cases[] = {
        {-1.0, NaN, true},      {-1.0, Inf, true},    {1e300, -Inf, true},
        {NaN, -1.0, false},     {Inf, -1.0, false},   {-Inf, -1.0, false},
        {NaN, NaN, false},      {Inf, NaN, false},    {-2.0, -1.0, true},
        {-1.0, -2.0, false},    {-1.0 - 5e-6, -1.0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ArtificialBeeColonyOptimizer::Improves(WithEnergy(c.candidate), WithEnergy(c.best)),
                  c.improves)
            << c.candidate << " over " << c.best;
}

TEST(RemoveDuplicatesTest, SymbolAndEnergyTable) {
    // A tolerance of 0.5 and energies a binary fraction apart keep the differences exact.
    const double t = 0.5;
    struct Case {
        const char* name;
        std::string symbol1, symbol2;
        double delta;
        std::size_t kept;
    } cases[] = {
        {"same symbol, within the tolerance", "Pbca", "Pbca", 0.25, 1},
        {"same symbol, exactly at the tolerance", "Pbca", "Pbca", 0.5, 2},
        {"same symbol, beyond the tolerance", "Pbca", "Pbca", 0.75, 2},
        {"same energy, other symbol", "Pbca", "P2_1/c", 0.0, 2},
        {"within, symbols differing in length", "P1", "P1 ", 0.25, 2},
        {"within, both symbols empty", "", "", 0.25, 1},
    };
    for (const Case& c : cases) {
        std::vector<Crystal> crystals = {WithEnergy(-100.0, c.symbol1),
                                         WithEnergy(-100.0 + c.delta, c.symbol2)};
        ArtificialBeeColonyOptimizer::RemoveDuplicates(crystals, t);
        EXPECT_EQ(crystals.size(), c.kept) << c.name;
        EXPECT_EQ(crystals.front().GetEnergy(), -100.0) << c.name;
    }
}

TEST(RemoveDuplicatesTest, ComparesWithTheLastKeptCrystal) {
    // 0, 0.6 t and 1.2 t above the lowest: the second goes, the third is 1.2 t from the first.
    const double t = 0.5;
    std::vector<Crystal> crystals = {WithEnergy(-10.0, "P-1"), WithEnergy(-10.0 + 0.3, "P-1"),
                                     WithEnergy(-10.0 + 0.6, "P-1"), WithEnergy(-9.0, "P1")};
    ArtificialBeeColonyOptimizer::RemoveDuplicates(crystals, t);
    EXPECT_EQ(Energies(crystals), (std::vector<double>{-10.0, -10.0 + 0.6, -9.0}));
}

TEST_F(ArgonTest, UnreasonableTwinIsFilteredBeforeItCanHideAValidMinimum) {
    // One atom per cell: the compressed cell is dense and reasonable, the expanded one is too
    // thin; both are cubic with the same space group, and the thin one is lower.
    Crystal dense = CubicArgon(1, 3.0);
    Crystal thin = CubicArgon(1, 9.0);
    for (Crystal* c : {&dense, &thin}) c->PreComputeQuantities();
    CrystalTestPeer::SetEnergy(dense, -5.0);
    CrystalTestPeer::SetEnergy(thin, -5.2);
    std::vector<Crystal> results = {dense, thin};
    ArtificialBeeColonyOptimizer::DetectSpaceGroups(results);
    ASSERT_EQ(results[0].GetSpaceGroup(), results[1].GetSpaceGroup());
    ArtificialBeeColonyOptimizer::SelectResults(results, 1.0, 1.0, 1.0);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].GetEnergy(), -5.0);
}

TEST_F(ArgonTest, SpaceGroupIsNotDetectedForNonFiniteCrystals) {
    Crystal good = CubicArgon(1, 4.0);
    Crystal nanEnergy = good;
    CrystalTestPeer::SetEnergy(nanEnergy, NaN);
    Crystal nanLattice = good;
    CrystalTestPeer::Vars(nanLattice)[6] = NaN;
    Crystal infLattice = good;
    CrystalTestPeer::Vars(infLattice)[6] = Inf;
    std::vector<Crystal> crystals = {good, nanEnergy, nanLattice, infLattice};
    ArtificialBeeColonyOptimizer::DetectSpaceGroups(crystals);
    EXPECT_EQ(crystals[0].GetSpaceGroupID(), 221);
    for (std::size_t k = 1; k < crystals.size(); ++k) {
        EXPECT_EQ(crystals[k].GetSpaceGroupID(), 0) << k;
        EXPECT_EQ(crystals[k].GetSpaceGroup(), "") << k;
    }
}

TEST_F(ArgonTest, ScoutsOnlyMembersPastTheLimit) {
    ArtificialBeeColonyOptimizer abc;
    const ABCArgs args = Args(3, 1);
    abc.Initialize(args, OrthorhombicArgon(2));
    EXPECT_EQ(abc.GetSuccessCounts(), std::vector<int>(3, 0));
    EXPECT_EQ(abc.ScoutBeeSearch(args, args.scout_limit), 0);
    EXPECT_EQ(abc.ScoutBeeSearch(args, args.scout_limit + 1), 3);
    EXPECT_EQ(abc.GetSuccessCounts(), std::vector<int>(3, args.scout_limit + 1));
    EXPECT_EQ(abc.ScoutBeeSearch(args, 2 * args.scout_limit + 1), 0);
}

// The employed phase keeps a candidate only when it is lower than its member, by more than
// the 1e-5 kJ/mol of the energy order.
TEST_F(ArgonTest, EmployedBeesKeepOnlyLowerCandidates) {
    // One atom per cell: every member and every candidate relaxes to the same cell, so no
    // candidate is lower and nothing may change.
    ArtificialBeeColonyOptimizer abc;
    const ABCArgs args = Args(6, 1);
    abc.Initialize(args, CubicArgon(1, 4.0));
    const std::vector<Crystal> before = abc.GetPopulation();
    EXPECT_EQ(abc.EmployedBeeSearch(args, before[0]), 0);
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(abc.GetPopulation()[i].GetVars(), before[i].GetVars()) << i;
        EXPECT_EQ(abc.GetSuccessCounts()[i], 0) << i;
    }
    // A member with an infinite energy: its finite candidate is lower and takes its place.
    std::vector<Crystal>& members = const_cast<std::vector<Crystal>&>(abc.GetPopulation());
    CrystalTestPeer::SetEnergy(members[1], Inf);
    EXPECT_EQ(abc.EmployedBeeSearch(args, before[0]), 1);
    EXPECT_TRUE(std::isfinite(members[1].GetEnergy()));
    EXPECT_EQ(abc.GetSuccessCounts()[1], 1);
}

TEST_F(ArgonTest, RepairMakesFiveAttemptsPerBrokenMemberAndKeepsItWhenAllFail) {
    ArtificialBeeColonyOptimizer abc;
    ABCArgs args = Args(3, 1);
    abc.Initialize(args, OrthorhombicArgon(2));
    const Crystal best = abc.GetPopulation().front();
    EXPECT_EQ(abc.RemoveBrokenStructures(args, best), 0);

    const std::vector<Crystal> before = abc.GetPopulation();
    args.min_density = 1e6;  // nothing can be that dense
    EXPECT_EQ(abc.RemoveBrokenStructures(args, best), 15);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(abc.GetPopulation()[i].GetVars(), before[i].GetVars()) << i;
}

TEST_F(ArgonTest, SearchPrintsOneLinePerCycleAndCheckpointsTheBestCrystal) {
    ArtificialBeeColonyOptimizer abc;
    const ABCArgs args = Args(6, 4);
    Crystal best;
    std::vector<Crystal> minima;
    const std::string out =
        CaptureStdout([&] { abc.Optimize(args, OrthorhombicArgon(2), best, minima); });
    const std::vector<std::string> lines = Lines(out);
    const std::string rule(92, '-');

    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[0], rule);
    EXPECT_EQ(lines[1], " * Population: 6; Maximal cycles: 4");
    EXPECT_EQ(lines[3], " * OL = Onlooker Bee; ABC/best/2(0.5)+ABC/current/2(0.5);");
    EXPECT_EQ(lines[4], "        Tournament selection from 5 nectars.");
    EXPECT_EQ(lines[5], " * SC = Scout Bee; Random nectar; Limit = 2");
    EXPECT_EQ(lines[9], "    * Initializing ... done.");
    for (int c = 1; c <= 4; ++c) {
        int index = 0, em = 0, ol = 0, sc = 0, br = 0;
        double diversity = 0, maxE = 0, minE = 0;
        ASSERT_EQ(std::sscanf(lines[9 + c].c_str(), "%d %lf %lf %lf %d %d %d %d", &index,
                              &diversity, &maxE, &minE, &em, &ol, &sc, &br),
                  8)
            << lines[9 + c];
        EXPECT_EQ(index, c);
        EXPECT_LE(minE, maxE);
        EXPECT_GE(diversity, 0.0);
        EXPECT_LE(em, 6);
        EXPECT_LE(ol, 6);
        if (c <= args.scout_limit + 1) {
            EXPECT_EQ(sc, 0) << c;
        }
    }
    EXPECT_EQ(lines.back(), rule);

    ASSERT_FALSE(minima.empty());
    EXPECT_LE(minima.size(), 5u);
    EXPECT_LE(best.GetEnergy(), minima.front().GetEnergy() + 1e-5);
    EXPECT_EQ(Energies(minima), Energies(abc.GetLocalMinima()));

    // The checkpoint holds the best crystal and reads back as a components file.
    for (const char* suffix : {".crystal", ".gjf", ".xyz", ".cif"})
        EXPECT_TRUE(std::ifstream(args.temp_name + "-OPT" + suffix).good()) << suffix;
    const Crystal reread(args.temp_name + "-OPT.crystal", cells, 3, 33);
    EXPECT_EQ(reread.GetVars().size(), best.GetVars().size());
    for (std::size_t k = 0; k < best.GetVars().size(); ++k)
        EXPECT_NEAR(reread.GetVars()[k], best.GetVars()[k], 1e-8) << k;
}

TEST_F(ArgonTest, PopulationOfOnePairsTheMemberWithItself) {
    ArtificialBeeColonyOptimizer abc;
    const ABCArgs args = Args(1, 5);
    Crystal best;
    std::vector<Crystal> minima;
    const std::string out =
        CaptureStdout([&] { abc.Optimize(args, OrthorhombicArgon(2), best, minima); });
    ASSERT_EQ(abc.GetPopulation().size(), 1u);
    EXPECT_EQ(abc.CalcDiversity(), 0.0);
    ASSERT_FALSE(minima.empty());
    EXPECT_LE(minima.size(), 5u);
    EXPECT_TRUE(std::isfinite(best.GetEnergy()));
    EXPECT_LE(best.GetEnergy(), minima.front().GetEnergy() + 1e-5);
    EXPECT_NE(out.find("\n    5 "), std::string::npos) << out;
}

TEST_F(ArgonTest, RestartsAfterAHundredAndOneCyclesWithoutImprovement) {
    // One atom per cell: every member relaxes to the same cell, so the best never improves.
    ArtificialBeeColonyOptimizer abc;
    ABCArgs args = Args(2, 103);
    args.scout_limit = 1000;
    Crystal best;
    std::vector<Crystal> minima;
    const std::string out =
        CaptureStdout([&] { abc.Optimize(args, CubicArgon(1, 4.0), best, minima); });
    const std::string restart =
        "    * Global minimum has not been updated for 101 steps. Updating the whole population"
        " ...  done.";
    const std::vector<std::string> lines = Lines(out);
    int restarts = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (lines[k] != restart) continue;
        ++restarts;
        ASSERT_GT(k, 0u);
        EXPECT_EQ(lines[k - 1].substr(0, 6), "  101 ");
    }
    EXPECT_EQ(restarts, 1) << out;
    EXPECT_EQ(minima.size(), 1u);
}

TEST_F(ArgonTest, BestAndArchiveHoldOnlyValidCrystalsFromABrokenSeed) {
    // Two atoms at one point: the seed's energy is not finite, and the overlap stage cannot
    // push apart atoms that have no direction between them, so the relaxed first member stays
    // broken. A cell sheared next to beta = 180 degrees under 1e4 bar: every relaxation heads
    // for zero volume, which pV alone would carry on into negative volumes.
    const std::string argon = std::string(TEST_DATA_DIR) + "/abc/argon.xyz";
    const struct Case {
        const char* name;
        std::string components;
        int family;
    } cases[] = {
        {"overlapping seed",
         "1 1.0\n" + argon + " 2\n5.5 6.0 6.5 0 0 0\nfixed\n0 0 0 0.5 0.5 0.5\n0 0 0 0.5 0.5 0.5\n", 33},
        {"collapsing cell", "1 10000\n" + argon + " 1\n5 5 12 3.1 0 0\nfixed\n0 0 0 0 0 0\n", 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArtificialBeeColonyOptimizer abc;
        const ABCArgs args = Args(4, 3);
        Crystal best;
        std::vector<Crystal> minima;
        CaptureStdout([&] {
            abc.Optimize(args, Crystal(WriteScratchFile(c.components), cells, 3, c.family), best,
                         minima);
        });
        EXPECT_TRUE(std::isfinite(best.GetEnergy()));
        EXPECT_GT(best.GetCellVolume(), 0.0);
        ASSERT_FALSE(minima.empty());
        for (const Crystal& m : minima) {
            EXPECT_TRUE(std::isfinite(m.GetEnergy()));
            EXPECT_GT(m.GetCellVolume(), 0.0);
        }
    }
}
