/*
 * Tests Molecule, which reads a rigid-molecule text and centres the atoms on their plain mean. The
 * text holds a count line, a title line, one line per atom (symbol and x y z), a free line, and
 * one "q epsilon sigma" line per atom; epsilon is stored as its square root. Faulty files are read
 * in a child process, which must exit with status 1 and print the quoted bad line with its
 * sentence. Placement tests check the positions and per-atom 3 x 6 Jacobians that
 * CalcGlobalCoordinates makes from six variables, three angles then three translations, and check
 * that CalcRigidFit recovers such a placement. Symbol2ZCharges is checked on its own.
 */
#include "Molecule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "CrystalTestSupport.h"
#include "ForkCapture.h"

using quenvar::Molecule;
using quenvar::Symbol2ZCharges;

namespace {

// The free line may hold any text; the cases here also use "x", "f", "free" and an empty line.
const std::string FreeLine = "par_all36_prot   q   epsilon (kJ/mol) sigma (AA)\n";

// Reads the text as a rigid-molecule file in a child process; returns the child's result.
ChildResult ReadInChild(const std::string& path) {
    // A refused file ends the process, so it is read in a child whose status and output can be
    // checked.
    return RunInChild([&path] { Molecule m(path); });
}

// The quoted line appears without its line feed, so a "\r" it carries stays visible.
std::string Head(const std::string& path, const std::string& line) {
    return "Error input in [ " + path + " ] near \n    " + line + "\n";
}

const std::string CountSentence = "A positive integer is required.";
const std::string AtomSentence =
    "Correct example: \" C   1.64475900  -0.06560200  -0.43743600\".";
const std::string ParameterSentence =
    "Correct example: \"+2.4 1.0455 3.55 # S in SO4(2-)\" (q, epsilon, sigma).";
// Refuses finite values whose later use would overflow; the bound is a magnitude of 1e15.
const std::string RangeSentence =
    "A number on this line is out of range: magnitudes up to 1e15 are accepted.";

// Positions and 3 x 6 blocks of the molecule placed at x6.
void Place(const Molecule& m, const double* x6, std::vector<double>& xyz, std::vector<double>& jac) {
    // Three positions per atom and 18 Jacobian entries per atom, stored row by row: entry 18 i + 6
    // r + c is d xyz_r / d x6_c.
    xyz.assign(3 * m.GetNumAtoms(), 0.0);
    jac.assign(18 * m.GetNumAtoms(), 0.0);
    m.CalcGlobalCoordinates(x6, xyz.data(), jac.data());
}

}  // namespace

TEST(Symbol2ZCharges, HoldsEveryElementOnceWithTheDummy) {
    // 119 entries: the dummy "x" with 0 and the elements 1 to 118, each number once.
    ASSERT_EQ(Symbol2ZCharges.size(), 119u);
    std::set<int> numbers;
    for (const auto& entry : Symbol2ZCharges) {
        numbers.insert(entry.second);
        // Keys are lower case only, so "Cl", "CL" and "cl" all find 17 after lowering.
        for (char c : entry.first) EXPECT_TRUE(c >= 'a' && c <= 'z') << entry.first;
    }
    EXPECT_EQ(numbers.size(), 119u);
    EXPECT_EQ(*numbers.begin(), 0);
    EXPECT_EQ(*numbers.rbegin(), 118);
    const std::vector<std::pair<std::string, int> > known = {
        {"x", 0},   {"h", 1},   {"he", 2},  {"li", 3},  {"c", 6},   {"n", 7},   {"o", 8},
        {"f", 9},   {"na", 11}, {"p", 15},  {"s", 16},  {"cl", 17}, {"k", 19},  {"fe", 26},
        {"br", 35}, {"i", 53},  {"xe", 54}, {"w", 74},  {"au", 79}, {"u", 92},  {"lr", 103},
        {"nh", 113}, {"fl", 114}, {"mc", 115}, {"lv", 116}, {"ts", 117}, {"og", 118}};
    for (const auto& k : known) EXPECT_EQ(Symbol2ZCharges.at(k.first), k.second) << k.first;
}

TEST(Molecule, EmptyMolecule) {
    const Molecule m;
    EXPECT_EQ(m.GetNumAtoms(), 0);
    EXPECT_TRUE(m.GetICoords().empty());
    EXPECT_TRUE(m.GetSymbols().empty());
    EXPECT_TRUE(m.GetComments().empty());
    EXPECT_EQ(m.GetTotalQ(), 0.0);
}

TEST(Molecule, ReadsAcceptedTexts) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> symbols;
        std::vector<int> z;
        std::vector<double> coords;      // after centring
        // Three per atom: q, sqrt(epsilon) and sigma, so epsilon 0.04 is stored as 0.2.
        std::vector<double> parameters;  // q, sqrt(epsilon), sigma
    };
    // First case: x values 1, 2 and 3 have mean 2 and centre to -1, 0 and 1. The third case's 1,
    // 3, 1, 3 centre to ±1. Any symbol missing from the table, or no symbol at all, gets Z 0.
    const std::vector<Case> cases = {
        {"blanks and tabs around the count, tabs between fields, symbols in any case",
         " +3\t\ntitle\nCl\t1\t0\t0\nCL 2 0 0\n\tcl 3 0 0 \t\n" + FreeLine +
             "0.1 0.04 3\n0.2 0.09 3\n-0.3 0 3\n",
         {"Cl", "CL", "cl"}, {17, 17, 17}, {-1, 0, 0, 0, 0, 0, 1, 0, 0},
         {0.1, 0.2, 3, 0.2, 0.3, 3, -0.3, 0, 3}},
        {"no symbol; numbers written without blanks",
         "2\n\n 1.5 2.5 0\nC-1.5-2.5 0\nfree\n0 0 0\n0 0 0\n",
         {"", "C"}, {0, 6}, {1.5, 2.5, 0, -1.5, -2.5, 0}, {0, 0, 0, 0, 0, 0}},
        {"dummy, unknown and charge-site symbols",
         "4\nt\nX 1 0 0\nx 3 0 0\nZz 1 0 0\nqM 3 0 0\n\n1 1 1\n1 1 1\n1 1 1\n1 1 1\n",
         {"X", "x", "Zz", "qM"}, {0, 0, 0, 0}, {-1, 0, 0, 1, 0, 0, -1, 0, 0, 1, 0, 0},
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"parameter line with comment, carriage return and blanks; lines after the end ignored",
         "1\nt\nO 5 6 7\nx\n  -0.5 0.25 3.0 # comment  \r\nanything\n",
         {"O"}, {8}, {0, 0, 0}, {-0.5, 0.5, 3.0}},
        {"no final line feed; number forms", "1\nt\nH 1. .5 -2.5e-3\nx\n+1 3E2 1.", {"H"}, {1},
         {0, 0, 0}, {1, std::sqrt(300.0), 1}},
        {"magnitudes up to 1e15", "2\nt\nC 1e15 0 -1e15\nC -1e15 0 1e15\nf\n1e15 1e15 -1e15\n-1e15 0 1e15\n",
         {"C", "C"}, {6, 6}, {1e15, 0, -1e15, -1e15, 0, 1e15}, {1e15, std::sqrt(1e15), -1e15, -1e15, 0, 1e15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Molecule m(WriteScratchFile(c.text));
        ASSERT_EQ(m.GetNumAtoms(), static_cast<int>(c.symbols.size()));
        EXPECT_EQ(m.GetSymbols(), c.symbols);
        EXPECT_EQ(m.GetZCharges(), c.z);
        ASSERT_EQ(m.GetICoords().size(), c.coords.size());
        for (std::size_t k = 0; k < c.coords.size(); ++k)
            EXPECT_NEAR(m.GetICoords()[k], c.coords[k], 1e-12) << k;
        ASSERT_EQ(m.GetParameters().size(), c.parameters.size());
        double q = 0.0;
        for (std::size_t k = 0; k < c.parameters.size(); ++k) {
            EXPECT_DOUBLE_EQ(m.GetParameters()[k], c.parameters[k]) << k;
            if (k % 3 == 0) q += c.parameters[k];
        }
        // The total charge is the sum of the q entries, every third one starting at 0.
        EXPECT_NEAR(m.GetTotalQ(), q, 1e-12);
    }
}

TEST(Molecule, KeepsTitleAndFreeLineAsRead) {
    // The title and free line are stored verbatim, blanks, "#" text and "\r" included; only the
    // line feed is dropped.
    const Molecule m(WriteScratchFile("1\n  My title # not a comment\r\nC 0 0 0\n free text\t\n0 0 0\n"));
    EXPECT_EQ(m.GetComments(), "  My title # not a comment\r");
    EXPECT_EQ(m.GetForceComments(), " free text\t");
}

TEST(Molecule, ReadsFixtureWithChargeSite) {
    const Molecule m(Fixture("water-tip4p.xyz"));
    ASSERT_EQ(m.GetNumAtoms(), 4);
    EXPECT_EQ(m.GetSymbols(), (std::vector<std::string>{"O", "H", "H", "q"}));
    EXPECT_EQ(m.GetZCharges(), (std::vector<int>{8, 1, 1, 0}));
    EXPECT_NEAR(m.GetTotalQ(), 0.0, 1e-12);
    // Parameter 1 is the O atom's epsilon, stored as its square root.
    EXPECT_DOUBLE_EQ(m.GetParameters()[1], std::sqrt(0.6485));
    for (int d = 0; d < 3; ++d) {
        double sum = 0.0;
        // After centring, each axis sums to zero over all four sites, the charge site included.
        for (int i = 0; i < 4; ++i) sum += m.GetICoords()[3 * i + d];
        EXPECT_NEAR(sum, 0.0, 1e-12);
    }
}

TEST(Molecule, RejectsFaultyTexts) {
    struct Case {
        const char* what;
        std::string text;
        std::string badLine;  // the line the message quotes
        std::string sentence;
    };
    const std::string atom = "C 0 0 0\n";
    // A "\r" is refused on the count and atom lines but accepted on the title, free and parameter
    // lines. A missing line is quoted as "", and a count that fails the memory check is refused
    // before any atom line is read.
    const std::vector<Case> cases = {
        {"carriage-return line ends", "1\r\nt\r\nC 0 0 0\r\n", "1\r", CountSentence},
        {"count 0", "0\nt\n", "0", CountSentence},
        {"count -3", "-3\nt\n", "-3", CountSentence},
        {"count as a word", "three\n", "three", CountSentence},
        {"count followed by a word", "3 atoms\n", "3 atoms", CountSentence},
        {"empty count line", "\nt\n", "", CountSentence},
        {"empty file", "", "", CountSentence},
        {"count beyond int", "2147483648\n", "2147483648", CountSentence},
        {"comment on an atom line", "1\nt\nC 0 0 0 # carbon\n", "C 0 0 0 # carbon", AtomSentence},
        {"carriage return on an atom line", "1\nt\nC 0 0 0\r\n", "C 0 0 0\r", AtomSentence},
        {"digit right after the symbol", "1\nt\nC1 2 3 4\n", "C1 2 3 4", AtomSentence},
        {"two coordinates", "1\nt\nC 1 2\n", "C 1 2", AtomSentence},
        {"infinity is no number", "1\nt\nC inf 0 0\n", "C inf 0 0", AtomSentence},
        {"exponent without digits", "1\nt\nC 1e 0 0\n", "C 1e 0 0", AtomSentence},
        {"file ends in the atom block", "2\nt\nC 0 0 0\n", "", AtomSentence},
        {"two parameters", "1\nt\n" + atom + "f\n 0.1 0.2 # x\n", " 0.1 0.2 # x", ParameterSentence},
        {"four parameters", "1\nt\n" + atom + "f\n0.1 0.2 0.3 0.4\n", "0.1 0.2 0.3 0.4",
         ParameterSentence},
        {"file ends before the parameters", "1\nt\n" + atom + "f\n", "", ParameterSentence},
        {"file ends before the parameters, no line feed", "1\nt\n" + atom + "f", "",
         ParameterSentence},
        {"file ends before the free line", "1\nt\n" + atom, "", ParameterSentence},
        // Values a double cannot hold, and a negative epsilon, would make every energy NaN.
        {"coordinate beyond double", "1\nt\nC 1e400 0 0\nf\n0 0 0\n", "C 1e400 0 0",
         "The coordinates must be finite numbers."},
        {"negative epsilon", "1\nt\n" + atom + "f\n0.0 -0.1 3.0 # bad\n", "0.0 -0.1 3.0 # bad",
         "Epsilon must be a finite number, zero or positive."},
        {"infinite epsilon", "1\nt\n" + atom + "f\n0 1e999 3\n", "0 1e999 3",
         "Epsilon must be a finite number, zero or positive."},
        {"infinite charge", "1\nt\n" + atom + "f\n-1e999 0 3\n", "-1e999 0 3",
         "The charge and sigma must be finite numbers."},
        {"infinite sigma", "1\nt\n" + atom + "f\n0 0 2e308\n", "0 0 2e308",
         "The charge and sigma must be finite numbers."},
        {"coordinate of zero digits and a huge exponent", "1\nt\nC 0 0e400 0\nf\n0 0 0\n", "C 0 0e400 0",
         "The coordinates must be finite numbers."},
        // Finite values whose use overflows: the centring, sigma^12, products of charges.
        {"coordinate beyond the range", "2\nt\nC 1e308 0 0\nC 1e308 0 0\n", "C 1e308 0 0", RangeSentence},
        {"negative coordinate beyond the range", "1\nt\nC 0 0 -2e15\n", "C 0 0 -2e15", RangeSentence},
        {"sigma beyond the range", "1\nt\n" + atom + "f\n0 0 1e300\n", "0 0 1e300", RangeSentence},
        {"charge beyond the range", "1\nt\n" + atom + "f\n-1e300 0 3 # q\n", "-1e300 0 3 # q", RangeSentence},
        {"epsilon beyond the range", "1\nt\n" + atom + "f\n0 1e16 3\n", "0 1e16 3", RangeSentence},
        // Refused at the count line, before the atom lines are looked for.
        {"more atoms than memory holds", "2147483647\nt\n", "2147483647",
         "The 2147483647 atoms of this file cannot be held in memory."},
        {"atoms whose Jacobians are beyond an int", "200000000\n", "200000000",
         "The 200000000 atoms of this file cannot be held in memory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WriteScratchFile(c.text);
        const ChildResult r = ReadInChild(path);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find(ErrorLine(Head(path, c.badLine) + c.sentence)), std::string::npos)
            << r.output;
    }
}

TEST(Molecule, ReportsAFileThatCannotBeOpened) {
    // A directory opens but holds no lines.
    for (const std::string& path : {::testing::TempDir() + "no_such_dir/none.xyz", ::testing::TempDir()}) {
        const ChildResult r = ReadInChild(path);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find(ErrorLine("Cannot open file [ " + path + " ].")), std::string::npos)
            << r.output;
    }
}

TEST(Molecule, MoveToCenterUsesThePlainMean) {
    // C at x = 1 and q at x = 3 centre on 2, giving -1 and 1; the weighting ignores element and
    // charge.
    const Molecule m(WriteScratchFile("2\nt\nC 1 0 0\nq 3 0 0\nf\n0 0 0\n1 0 0\n"));
    EXPECT_EQ(m.GetICoords(), (std::vector<double>{-1, 0, 0, 1, 0, 0}));
}

TEST(Molecule, CopiesAreDeepAndAssignmentReplacesTheKind) {
    Molecule water(Fixture("water-tip4p.xyz"));
    const Molecule benzene(Fixture("benzene-rigid.xyz"));
    // The copy is made before the assignment and must keep the water's four atoms afterwards.
    Molecule copy(water);
    water = benzene;
    EXPECT_EQ(water.GetNumAtoms(), 12);
    EXPECT_EQ(water.GetZCharges(), benzene.GetZCharges());
    EXPECT_EQ(water.GetComments(), "Generated by Moltaric");
    EXPECT_EQ(copy.GetNumAtoms(), 4);
    EXPECT_EQ(copy.GetZCharges(), (std::vector<int>{8, 1, 1, 0}));
}

TEST(MoleculePlacement, ZeroAnglesTranslateOnly) {
    const Molecule m(Fixture("benzene-rigid.xyz"));
    // Zero angles, translation (1.5, -2, 3).
    const double x6[6] = {0, 0, 0, 1.5, -2, 3};
    std::vector<double> xyz, jac;
    Place(m, x6, xyz, jac);
    for (int i = 0; i < m.GetNumAtoms(); ++i) {
        const double* u = &m.GetICoords()[3 * i];
        for (int d = 0; d < 3; ++d) EXPECT_DOUBLE_EQ(xyz[3 * i + d], u[d] + x6[3 + d]);
        // At zero angles the first and third angle columns coincide, a turn about z with dx = u_y
        // and dy = -u_x. The second gives dx = u_z and dz = -u_x, and the translation columns form
        // the identity.
        const std::vector<double> expected = {u[1], u[2], u[1], 1, 0, 0,   -u[0], 0, -u[0],
                                              0,    1,    0,    0, -u[0], 0, 0,     0, 1};
        for (int e = 0; e < 18; ++e) EXPECT_NEAR(jac[18 * i + e], expected[e], 1e-15) << i << " " << e;
    }
}

TEST(MoleculePlacement, PhiQuarterTurnMapsXOntoMinusY) {
    const Molecule m(WriteScratchFile("2\nt\nC 1 0 0\nC -1 0 0\nf\n0 0 0\n0 0 0\n"));
    // A quarter turn of the first angle sends (1, 0, 0) to (0, -1, 0), matching the zero-angle
    // column's dy = -u_x.
    const double x6[6] = {M_PI / 2, 0, 0, 0, 0, 0};
    std::vector<double> xyz, jac;
    Place(m, x6, xyz, jac);
    EXPECT_NEAR(xyz[0], 0.0, 1e-15);
    EXPECT_NEAR(xyz[1], -1.0, 1e-15);
    EXPECT_NEAR(xyz[2], 0.0, 1e-15);
}

TEST(MoleculePlacement, DerivativeBlocksMatchCentralDifferences) {
    const Molecule m(Fixture("water-tip4p.xyz"));
    const Molecule b(Fixture("benzene-rigid.xyz"));
    // The points include angles beyond 2 pi and the values pi / 2 and pi.
    const std::vector<std::vector<double> > points = {
        {0.3, 1.1, -2.0, 0.5, 1.0, -1.5}, {4.0, 2.9, 0.7, 0, 0, 0}, {-1.2, 0.0, 5.5, 3, 2, 1},
        {M_PI / 2, M_PI, M_PI / 3, -1, 0, 2}};
    const double h = 1e-6;
    for (const Molecule* mol : {&m, &b}) {
        for (const std::vector<double>& x : points) {
            std::vector<double> xyz, jac, plus, minus, unused;
            Place(*mol, x.data(), xyz, jac);
            for (int c = 0; c < 6; ++c) {
                std::vector<double> xp = x, xm = x;
                xp[c] += h;
                xm[c] -= h;
                Place(*mol, xp.data(), plus, unused);
                Place(*mol, xm.data(), minus, unused);
                for (int i = 0; i < mol->GetNumAtoms(); ++i)
                    for (int r = 0; r < 3; ++r)
                        EXPECT_NEAR(jac[18 * i + 6 * r + c],
                                    (plus[3 * i + r] - minus[3 * i + r]) / (2 * h), 1e-8)
                            << "atom " << i << " row " << r << " column " << c;
            }
        }
    }
}

TEST(MoleculePlacement, RotationKeepsInternalDistances) {
    const Molecule m(Fixture("benzene-rigid.xyz"));
    const double x6[6] = {2.2, 0.9, -4.1, 10, -3, 7};
    std::vector<double> xyz, jac;
    Place(m, x6, xyz, jac);
    const std::vector<double>& u = m.GetICoords();
    double centre[3] = {0, 0, 0};
    for (int i = 0; i < m.GetNumAtoms(); ++i) {
        // Because the stored coordinates are centred, the placed atoms' mean must equal the
        // translation part of x6.
        for (int d = 0; d < 3; ++d) centre[d] += xyz[3 * i + d] / m.GetNumAtoms();
        for (int k = 0; k < i; ++k) {
            double before = 0, after = 0;
            for (int d = 0; d < 3; ++d) {
                before += std::pow(u[3 * i + d] - u[3 * k + d], 2);
                after += std::pow(xyz[3 * i + d] - xyz[3 * k + d], 2);
            }
            EXPECT_NEAR(std::sqrt(after), std::sqrt(before), 1e-12);
        }
    }
    for (int d = 0; d < 3; ++d) EXPECT_NEAR(centre[d], x6[3 + d], 1e-12);
}

TEST(MoleculePlacement, RigidFitRecoversAPlacement) {
    const Molecule m(Fixture("water-tip4p.xyz"));
    const double x6[6] = {0.4, 0.8, -0.3, 1.0, -0.5, 0.25};
    std::vector<double> target, jac, fitted;
    Place(m, x6, target, jac);
    double fit[6];
    testing::internal::CaptureStdout();
    // The fit prints the six fitted values; stdout is captured so the printing can be checked.
    m.CalcRigidCoordinates(target.data(), fit);
    const std::string printed = testing::internal::GetCapturedStdout();
    Place(m, fit, fitted, jac);
    // Positions are compared rather than angles, since different angle sets can give the same
    // placement.
    for (std::size_t k = 0; k < target.size(); ++k) EXPECT_NEAR(fitted[k], target[k], 1e-4);
    char expected[256];
    // Each fitted value is printed on its own line in "%15.8f" form.
    std::snprintf(expected, sizeof expected, "%15.8f\n%15.8f\n%15.8f\n%15.8f\n%15.8f\n%15.8f\n",
                  fit[0], fit[1], fit[2], fit[3], fit[4], fit[5]);
    EXPECT_EQ(printed, expected);
}
