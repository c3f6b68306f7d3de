/*
 * Builds Topology objects from small molecules and checks what they derive and write. Molecules
 * come from XYZ lines made by AtomLine and loaded through LoadFromXYZStrings. Build finds bonds
 * and their orders from distances and covalent radii, derives angles and dihedrals from the bonds,
 * and names residues after the molecule's file; the Export functions then write the output files.
 * The tests cover bond orders at and around each radius threshold, the order of the bond, angle
 * and dihedral lists, name stems, PSF line wrapping, single-atom and water output, how Export
 * replaces files, and each writer's fatal message when it cannot open or write.
 */
#include "Topology.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "TestSupport.h"

using miravel::Molecule;
using miravel::Topology;

namespace {

struct Atom {
    std::string symbol;
    double x, y, z;
};

// %.17g gives enough significant digits for every double to read back unchanged, which the cases
// placed exactly on a threshold need.
std::string AtomLine(const Atom& a) {
    char line[256];
    std::snprintf(line, sizeof line, "%s %.17g %.17g %.17g", a.symbol.c_str(), a.x, a.y, a.z);
    return line;
}

Molecule MakeMolecule(const std::vector<Atom>& atoms) {
    std::vector<std::string> lines;
    for (const Atom& a : atoms) lines.push_back(AtomLine(a));
    Molecule molecule;
    molecule.LoadFromXYZStrings(lines);
    return molecule;
}

// Passes true so rings are searched; false would print a skip notice on standard output.
Topology BuildQuietly(const std::vector<Atom>& atoms) {
    Topology topology;
    topology.Build(MakeMolecule(atoms), true);
    return topology;
}

// Reads the whole file as bytes, so line endings are compared as written.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One atom pair at a given distance, with the order expected in both off-diagonal matrix entries.
struct BondCase {
    std::string a, b;
    double distance;
    double order;
    bool atThreshold = false;  // the distance must then reach the topology unchanged
};

// The rows show the rule, using the sums of the two atoms' radii. The order is 3 below 1.04 × the
// triple-bond sum, else 2 below 1.04 × the double-bond sum, else 1 below 1.1 × the single-bond
// sum, else 0, and each bound is strict. For C–C the bounds are 1.248, 1.3936 and 1.65 Å. A zero
// radius still adds, so C–H is triple below 0.60 × 1.04 = 0.624, H–H bonds only below 0.704, and
// X–C only below 0.825.
TEST(TopologyTest, BondOrderFollowsCovalentRadii) {
    const std::vector<BondCase> cases = {
        {"C", "C", 1.20, 3.0},
        {"C", "C", (0.60 + 0.60) * 1.04, 2.0, true},  // exactly the triple-bond threshold
        {"C", "C", 1.34, 2.0},
        {"C", "C", 1.39, 2.0},
        {"C", "C", (0.67 + 0.67) * 1.04, 1.0, true},  // exactly the double-bond threshold
        {"C", "C", 1.40, 1.0},
        {"C", "C", 1.54, 1.0},
        {"C", "C", (0.75 + 0.75) * 1.1, 0.0, true},   // exactly the single-bond threshold
        {"C", "C", 1.70, 0.0},
        {"H", "H", 0.74, 0.0},
        {"H", "H", 0.70, 1.0},
        {"C", "H", 0.62, 3.0},
        {"C", "H", 0.60 * 1.04, 2.0, true},
        {"C", "H", 0.69, 2.0},
        {"C", "H", 1.09, 1.0},
        {"X", "C", 0.82, 1.0},
        {"X", "C", 0.75 * 1.1, 0.0, true},
        {"X", "X", 0.10, 0.0},
        {"N", "N", 1.10, 3.0},
        {"C", "O", 1.21, 2.0},
        {"Cl", "C", 1.77, 1.0},
    };
    for (const BondCase& c : cases) {
        // The first atom sits at the origin and the second on the x axis, so the distance is
        // exactly the x value.
        const Topology t = BuildQuietly({{c.a, 0, 0, 0}, {c.b, c.distance, 0, 0}});
        // Two atoms give a 2 × 2 bonding matrix stored flat; entries 1 and 2 hold the pair and
        // entry 0 the first atom's diagonal.
        ASSERT_EQ(t.GetBondingMatrix().size(), 4u);
        const std::string label = c.a + "-" + c.b + " at " + std::to_string(c.distance);
        if (c.atThreshold) {
            // The boundary distance must survive printing and loading unchanged, or the row would
            // test a neighbouring value.
            ASSERT_EQ(MakeMolecule({{c.b, c.distance, 0, 0}}).GetCRTcoordsAngstrom()[0].x, c.distance) << label;
        }
        EXPECT_EQ(t.GetBondingMatrix()[1], c.order) << label;
        EXPECT_EQ(t.GetBondingMatrix()[2], c.order) << label;
        EXPECT_EQ(t.GetBondingMatrix()[0], 0.0);
        // A pair with a nonzero order is listed once as a bond; order 0 lists none.
        EXPECT_EQ(t.GetBonds().size(), c.order > 0.0 ? 1u : 0u) << label;
    }
}

using Bonds = std::vector<std::tuple<int, int>>;
using Angles = std::vector<std::tuple<int, int, int>>;
using Dihedrals = std::vector<std::tuple<int, int, int, int>>;

// Atoms, and the exact lists expected from them in the order Topology returns them.
struct GraphCase {
    std::string name;
    std::vector<Atom> atoms;
    Bonds bonds;
    Angles angles;
    Dihedrals dihedrals;
};

TEST(TopologyTest, BondsAnglesAndDihedralsOfSmallGraphs) {
    // Tetrahedral directions from atom 1, 1.5 Angstrom long: neighbours stay 2.45 apart.
    const double t = 1.5 / std::sqrt(3.0);
    // Bonds are (lower, higher) index pairs in sorted order. Angles are grouped by their middle
    // atom in index order, with the ends ascending. Dihedrals follow their middle bond in
    // bond-list order, with that bond's lower atom second, as chain 3-1-2-0 shows with (3, 1, 2,
    // 0). A triangle has no dihedral, because both ends would be the same atom, while the square
    // has one around each edge. H–H at 0.74 Å is above the 0.704 limit and stays unbonded.
    const std::vector<GraphCase> cases = {
        {"single atom", {{"C", 0, 0, 0}}, {}, {}, {}},
        {"hydrogen molecule", {{"H", 0, 0, 0}, {"H", 0.74, 0, 0}}, {}, {}, {}},
        {"branched tree",
         {{"C", t, t, t}, {"C", 0, 0, 0}, {"C", t, -t, -t}, {"C", -t, t, -t}, {"C", -2 * t, 2 * t, -2 * t}},
         {{0, 1}, {1, 2}, {1, 3}, {3, 4}},
         {{0, 1, 2}, {0, 1, 3}, {2, 1, 3}, {1, 3, 4}},
         {{0, 1, 3, 4}, {2, 1, 3, 4}}},
        {"triangle",
         {{"C", 0, 0, 0}, {"C", 1.5, 0, 0}, {"C", 0.75, 1.299, 0}},
         {{0, 1}, {0, 2}, {1, 2}},
         {{1, 0, 2}, {0, 1, 2}, {0, 2, 1}},
         {}},
        {"square",
         {{"C", 0, 0, 0}, {"C", 1.5, 0, 0}, {"C", 1.5, 1.5, 0}, {"C", 0, 1.5, 0}},
         {{0, 1}, {0, 3}, {1, 2}, {2, 3}},
         {{1, 0, 3}, {0, 1, 2}, {1, 2, 3}, {0, 3, 2}},
         {{3, 0, 1, 2}, {1, 0, 3, 2}, {0, 1, 2, 3}, {1, 2, 3, 0}}},
        {"chain 0-1-2-3",
         {{"C", 0, 0, 0}, {"C", 1.5, 0, 0}, {"C", 2.25, 1.3, 0}, {"C", 3.75, 1.3, 0}},
         {{0, 1}, {1, 2}, {2, 3}},
         {{0, 1, 2}, {1, 2, 3}},
         {{0, 1, 2, 3}}},
        {"chain 3-1-2-0",
         {{"C", 3.75, 1.3, 0}, {"C", 1.5, 0, 0}, {"C", 2.25, 1.3, 0}, {"C", 0, 0, 0}},
         {{0, 2}, {1, 2}, {1, 3}},
         {{2, 1, 3}, {0, 2, 1}},
         {{3, 1, 2, 0}}},
    };
    for (const GraphCase& c : cases) {
        const Topology topology = BuildQuietly(c.atoms);
        EXPECT_EQ(topology.GetBonds(), c.bonds) << c.name;
        EXPECT_EQ(topology.GetAngles(), c.angles) << c.name;
        EXPECT_EQ(topology.GetDihedrals(), c.dihedrals) << c.name;
        // No case produces an improper torsion.
        EXPECT_TRUE(topology.GetImpropers().empty()) << c.name;
    }
}

// The last extension is dropped only when its dot lies in the final path component and is not that
// component's first character. So "data/run.1/mol" and ".hidden" stay whole, and "mol." loses just
// the dot.
TEST(TopologyTest, NameStemKeepsDirectoriesAndHiddenNames) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"mol.xyz", "mol"},
        {"data/mol.xyz", "data/mol"},
        {"mol", "mol"},
        {"./mol", "./mol"},
        {"../mol", "../mol"},
        {"./mol.xyz", "./mol"},
        {"data/run.1/mol", "data/run.1/mol"},
        {"data/run.1/mol.xyz", "data/run.1/mol"},
        {"x.y.z", "x.y"},
        {".hidden", ".hidden"},
        {"dir/.hidden.xyz", "dir/.hidden"},
        {"mol.", "mol"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Topology::NameStem(c.first), c.second) << c.first;
}

TEST(TopologyTest, AtomRecordsTakeTheResidueNameFromTheFileName) {
    // The directory name contains a dot, which must not reach the residue name.
    const std::string dir = tolvix_test::ScratchDir() + "run.1/";
    // create_directories returns false for a directory that already exists, so an existing
    // directory is accepted as well.
    ASSERT_TRUE(std::filesystem::create_directories(dir) || std::filesystem::is_directory(dir));
    // The residue name is the upper-cased name stem of the file alone, cut to four characters,
    // with each white-space character turned into '_'. For example, "a\nb c" is cut to "a\nb " and
    // becomes "A_B_".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"benzene.xyz", "BENZ"}, {"mol.xyz", "MOL"}, {"a.xyz", "A"}, {"ab", "AB"},
        {"x.y.z", "X.Y"},        {"mol", "MOL"},     {".hidden.xyz", ".HID"},
        // White space would split the PSF's residue column in two.
        {"sp ace.xyz", "SP_A"},  {"a\tb.xyz", "A_B"}, {" x.xyz", "_X"},     {"a\nb c", "A_B_"},
    };
    for (const auto& c : cases) {
        const std::string path = dir + c.first;
        // Cl and C are 1.77 Å apart and bonded; the dummy X lies 5 Å from Cl and 3.23 Å from C.
        std::ofstream(path) << "3\nt\nCl 0 0 0\nX 5 0 0\nC 1.77 0 0\n";
        Molecule molecule;
        molecule.LoadFromXYZFile(path);
        Topology topology;
        topology.Build(molecule, true);
        ASSERT_EQ(topology.GetAtoms().size(), 3u);
        for (const Topology::Atom& atom : topology.GetAtoms()) {
            EXPECT_EQ(atom.residueName, c.second) << path;
            // Every atom gets segment "U" and residue 1.
            EXPECT_EQ(atom.segmentName, "U");
            EXPECT_EQ(atom.residueId, 1);
        }
        const Topology::Atom& chlorine = topology.GetAtoms()[0];
        EXPECT_EQ(chlorine.atomName, "Cl");
        EXPECT_EQ(chlorine.atomicNumber, 17);
        // The mass is the periodic table's weight for chlorine, compared exactly.
        EXPECT_EQ(chlorine.mass, 35.446);
        // The dummy atom has no type and keeps the defaults; the other two are typed.
        const Topology::Atom& dummy = topology.GetAtoms()[1];
        EXPECT_EQ(dummy.atomName, "X");
        EXPECT_EQ(dummy.mass, 0.0);
        EXPECT_EQ(dummy.atomType, "X");
        EXPECT_EQ(dummy.charge, 0.0);
        EXPECT_EQ(dummy.epsilon, 0.2);
        EXPECT_EQ(dummy.sigma, 3.8);
        EXPECT_NE(chlorine.atomType, "X");
        EXPECT_NE(topology.GetAtoms()[2].atomType, "X");
        // The dummy's charge is 0, so the total must equal the two typed atoms' charges.
        EXPECT_EQ(topology.GetTotalCharge(), chlorine.charge + topology.GetAtoms()[2].charge);
    }
}

TEST(TopologyTest, SkippingRingSearchSaysSoAndLeavesNoRings) {
    Topology topology;
    testing::internal::CaptureStdout();
    // With false, Build prints the skip notice and leaves no cycle even for this three-atom ring.
    topology.Build(MakeMolecule({{"C", 0, 0, 0}, {"C", 1.5, 0, 0}, {"C", 0.75, 1.299, 0}}), false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " (skip cycle searching) ");
    EXPECT_TRUE(topology.GetCycles().empty());
    testing::internal::CaptureStdout();
    // The same object is built again, and with true nothing is printed for a single atom.
    topology.Build(MakeMolecule({{"C", 0, 0, 0}}), true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A chain of six carbon atoms and three distant dummy atoms: five bonds, four angles, three
// dihedrals and nine atoms, one more than fits a line of each PSF section.
TEST(TopologyTest, PSFSectionsWrapTheirItems) {
    std::vector<Atom> atoms;
    // A zig-zag of 1.25 Å in x and 0.85 Å in y puts neighbours about 1.51 Å apart, so they are
    // bonded; atoms two apart are 2.5 Å apart and not bonded.
    for (int i = 0; i < 6; ++i) atoms.push_back({"C", 1.25 * i, (i % 2) * 0.85, 0});
    // The dummy atoms at x = 20, 25 and 30 are far from the chain and from each other, so they
    // bond to nothing.
    for (int i = 0; i < 3; ++i) atoms.push_back({"X", 20.0 + 5 * i, 0, 0});
    const Topology topology = BuildQuietly(atoms);
    const std::string path = tolvix_test::ScratchDir() + "chain.psf";
    topology.ExportPSF(path);
    const std::string psf = ReadFile(path);
    // Indices are one-based and ten columns wide. A line holds four bond pairs, three angle
    // triples or two dihedral quadruples, so five bonds wrap after eight numbers. The NNB block
    // holds one zero per atom in eight-column fields, eight per line.
    EXPECT_NE(psf.find("       5 !NBOND: bonds\n"
                       "         1         2         2         3         3         4         4         5\n"
                       "         5         6\n\n"
                       "       4 !NTHETA: angles\n"
                       "         1         2         3         2         3         4         3         4         5\n"
                       "         4         5         6\n\n"
                       "       3 !NPHI: dihedrals\n"
                       "         1         2         3         4         2         3         4         5\n"
                       "         3         4         5         6\n\n"
                       "       0 !NIMPHI: impropers\n\n"
                       "       0 !NDON: donors\n\n\n"
                       "       0 !NACC: acceptors\n\n\n"
                       "       0 !NNB\n\n"
                       "       0       0       0       0       0       0       0       0\n"
                       "       0\n\n\n"
                       "       1       0 !NGRP\n"
                       "       0       0       0\n\n"),
              std::string::npos)
        << psf;
}

TEST(TopologyTest, SingleAtomFiles) {
    // A lone atom has no bonds. So the GJF connectivity line is just its one-based index, the
    // cycles file is empty, and the graph dump holds only its atomic number, 11, and an empty bond
    // line.
    const Topology topology = BuildQuietly({{"Na", 1, 2, 3}});
    const std::string dir = tolvix_test::ScratchDir();
    topology.ExportGJF(dir + "one.gjf");
    EXPECT_EQ(ReadFile(dir + "one.gjf"),
              "#N Geom(Connectivity)\n\nGenerated by Moltaric\n\n0 1\n"
              "  Na      1.00000000      2.00000000      3.00000000\n\n1 \n");
    topology.ExportCycles(dir + "one-cycles.txt");
    EXPECT_EQ(ReadFile(dir + "one-cycles.txt"), "");
    topology.ExportDL(dir + "one.dl");
    EXPECT_EQ(ReadFile(dir + "one.dl"), "11 \n\n");
}

TEST(TopologyTest, GraphDumpUsesZeroBasedIndices) {
    // The graph dump's first line lists each atom's atomic number, and its second lists each bond
    // as a pair of zero-based indices, giving "0 1 0 2" for the two O–H bonds.
    const Topology topology = BuildQuietly({{"O", 0, 0, 0.1173}, {"H", 0, 0.7572, -0.4692}, {"H", 0, -0.7572, -0.4692}});
    const std::string path = tolvix_test::ScratchDir() + "water.dl";
    topology.ExportDL(path);
    EXPECT_EQ(ReadFile(path), "8 1 1 \n0 1 0 2 \n");
}

// Export leaves exactly the seven files, each complete under its own name: an older file is
// replaced whole and keeps its permissions, a new one gets those the umask allows, a symbolic
// link stays and its file is replaced, and no temporary file stays behind.
TEST(TopologyTest, ExportLeavesTheSevenFilesAndNothingElse) {
    const Topology topology = BuildQuietly({{"O", 0, 0, 0.1173}, {"H", 0, 0.7572, -0.4692}, {"H", 0, -0.7572, -0.4692}});
    // Fixing the umask at 022 makes new files 0644; the old mask is restored right after Export.
    const mode_t mask = umask(022);
    const std::string dir = tolvix_test::ScratchDir() + "export/";
    const std::string elsewhere = tolvix_test::ScratchDir() + "elsewhere/";
    ASSERT_TRUE(std::filesystem::create_directories(dir));
    ASSERT_TRUE(std::filesystem::create_directories(elsewhere));
    // The older GJF is 10000 '#' characters, longer than the new one, so any byte left over would
    // show as "##".
    std::ofstream(dir + "w.gjf") << std::string(10000, '#');
    // Mode 0640 differs from what the umask gives, so the checks below show that the old
    // permissions were kept.
    ASSERT_EQ(chmod((dir + "w.gjf").c_str(), 0640), 0);
    std::ofstream(elsewhere + "linked.xyz") << "older\n";
    // A relative link into the other directory: Export must replace the link's target and leave
    // the link itself in place.
    std::filesystem::create_symlink("../elsewhere/linked.xyz", dir + "w-rigid.xyz");
    topology.Export(dir + "w");
    umask(mask);

    // OutputNames gives the seven names in the same order as the suffixes below.
    const std::vector<std::string> names = Topology::OutputNames(dir + "w");
    const std::vector<std::string> suffixes = {".gjf", "-bonding.xyz", "-rigid.xyz", "-cycles.txt",
                                               ".psf", "-naive.prm",   "-sprevin.xyz"};
    ASSERT_EQ(names.size(), suffixes.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], dir + "w" + suffixes[i]);
    std::vector<std::string> found;
    // Every entry in the directory must be one of the seven names, so no temporary file may
    // remain.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) found.push_back(entry.path().string());
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    for (const std::string& name : names) {
        struct stat status;
        ASSERT_EQ(stat(name.c_str(), &status), 0) << name;
        EXPECT_EQ(status.st_mode & 07777, name == dir + "w.gjf" ? 0640u : 0644u) << name;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "w-rigid.xyz"));
    // The linked XYZ file now begins with the atom count, 3.
    EXPECT_EQ(ReadFile(elsewhere + "linked.xyz").compare(0, 2, "3\n"), 0);
    // The target's directory still holds only that file, so no temporary file was left beside it
    // either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere), {}), 1);
    const std::string gjf = ReadFile(dir + "w.gjf");
    EXPECT_EQ(gjf.compare(0, 22, "#N Geom(Connectivity)\n"), 0) << gjf;
    EXPECT_EQ(gjf.find("##"), std::string::npos) << gjf;
    // Water has no ring, so its cycle file is empty.
    EXPECT_EQ(ReadFile(dir + "w-cycles.txt"), "");
}

TEST(TopologyTest, WritersReportFilesTheyCannotOpenOrWrite) {
    const Topology topology = BuildQuietly({{"C", 0, 0, 0}});
    // The parent directory does not exist, so the open fails. ExportDL shares the cycles wording
    // with ExportCycles, and three writers share the XYZ wording.
    const std::string missing = tolvix_test::ScratchDir() + "no-such-dir/out";
    EXPECT_FATAL(topology.ExportGJF(missing), "src/Topology",
                 "Cannot open \"" + missing + "\" to export GJF file.");
    EXPECT_FATAL(topology.ExportBondingXYZ(missing), "src/Topology",
                 "Cannot open \"" + missing + "\" to export XYZ file.");
    EXPECT_FATAL(topology.ExportRigidXYZ(missing), "src/Topology",
                 "Cannot open \"" + missing + "\" to export XYZ file.");
    EXPECT_FATAL(topology.ExportCycles(missing), "src/Topology",
                 "Cannot open \"" + missing + "\" to export cycles.");
    EXPECT_FATAL(topology.ExportPSF(missing), "src/Topology",
                 "Cannot open \"" + missing + "\" to export PSF file.");
    EXPECT_FATAL(topology.ExportSprevin(missing), "src/Topology",
                 "Cannot open \"" + missing + "\" to export XYZ file.");
    EXPECT_FATAL(topology.ExportDL(missing), "src/Topology",
                 "Cannot open \"" + missing + "\" to export cycles.");
    // A directory in the place of the file cannot be opened for writing.
    const std::string directory = tolvix_test::ScratchDir() + "a-directory.psf";
    ASSERT_TRUE(std::filesystem::create_directories(directory));
    EXPECT_FATAL(topology.ExportPSF(directory), "src/Topology",
                 "Cannot open \"" + directory + "\" to export PSF file.");
    // /dev/full accepts the open but fails every write, as a full disk does; a device is written
    // in place, never replaced.
    const std::string full = "Cannot write \"/dev/full\": No space left on device.";
    EXPECT_FATAL(topology.ExportGJF("/dev/full"), "src/Topology", full);
    EXPECT_FATAL(topology.ExportBondingXYZ("/dev/full"), "src/Topology", full);
    EXPECT_FATAL(topology.ExportRigidXYZ("/dev/full"), "src/Topology", full);
    EXPECT_FATAL(topology.ExportPSF("/dev/full"), "src/Topology", full);
    EXPECT_FATAL(topology.ExportSprevin("/dev/full"), "src/Topology", full);
    EXPECT_FATAL(topology.ExportDL("/dev/full"), "src/Topology", full);
}

}  // namespace
