/*
 * Checks how quenvar's Crystal constructor reads a components file. The file gives a component
 * count and a pressure, then one rigid-molecule file and molecule count per component, a
 * six-number lattice line, and a separator line. After the separator come six values per molecule,
 * or random placement when the separator starts with a star. Readable texts are checked through
 * the stored pressure, components and the variable vector, which holds each molecule's six values
 * in file order followed by the six lattice numbers. Faulty texts are read inside RunInChild, so
 * an exit status of 1 and the printed message can be checked without ending this test binary.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Crystal.h"
#include "CrystalTestSupport.h"
#include "ForkCapture.h"

using quenvar::Crystal;
using quenvar::CrystalTestPeer;
using quenvar::LatticePoint;

namespace {

// The copy is made once, on the first call, and later calls return the same path, so cases can
// embed it both in texts and in expected messages.
const std::string& Water() {
    static const std::string path = ScratchCopy("water-tip4p.xyz");
    return path;
}

// Its twelve atoms give the third molecule its count in FillsMoleculesAndAtomArrays.
const std::string& Benzene() {
    static const std::string path = ScratchCopy("benzene-rigid.xyz");
    return path;
}

// A rigid molecule of 1000 atoms in a row.
const std::string& ThousandAtoms() {
    // Built once: 1000 carbon atoms two units apart along x, then a "free" line and three numbers
    // per atom. In "atoms beyond the arrays" it makes 2 × 4 + 200000 × 1000 = 200000008 atoms.
    static const std::string path = [] {
        std::string text = "1000\nrow\n";
        for (int i = 0; i < 1000; ++i) text += "C " + std::to_string(2 * i) + " 0 0\n";
        text += "free\n";
        for (int i = 0; i < 1000; ++i) text += "0 0.1 3\n";
        return WriteScratchFile(text, ".xyz");
    }();
    return path;
}

// Error messages name the file in brackets, then "near", a line feed and the offending line
// indented by four blanks; a missing line shows as an empty one.
std::string Head(const std::string& path, const std::string& line) {
    return "Error input in [ " + path + " ] near\n    " + line + "\n";
}

// Each kind of fault ends its message with one of these fixed sentences, appended after Head.
const std::string CountSentence = "Correct example: \"3 1.01325\".";
const std::string ComponentSentence =
    "Correct example: \"tip4p.xyz 12\" (a file name and a positive number).";
const std::string SixSentence = "Six real numbers are required.";
const std::string RangeSentence =
    "A number on this line is out of range: magnitudes up to 1e15 are accepted.";

// Checks every molecular variable: angles in [0, 2 pi), centres in [0, 1).
void ExpectRandomPlacement(const Crystal& c) {
    // Values 0–2 of each molecule are checked against [0, 2π) and values 3–5 against [0, 1); the
    // lattice values past the last molecule are not checked.
    for (int i = 0; i < c.GetNumMolecules(); ++i)
        for (int k = 0; k < 6; ++k) {
            const double v = c.GetVars()[6 * i + k];
            EXPECT_GE(v, 0.0);
            EXPECT_LT(v, k < 3 ? 6.283185307179586 : 1.0);
        }
}

}  // namespace

TEST(ComponentsFile, ReadsExplicitMolecules) {
    struct Case {
        const char* what;
        std::string text;
        double pressure;
        std::vector<std::pair<std::string, int> > components;
        std::vector<double> vars;
    };
    const std::string w = Water();
    const std::vector<Case> cases = {
        {"blanks, tab and sign around the component; packed numbers; lines after ignored",
         "1 1.01325\n  " + w + "\t+2  \n10 11 12 1.57 1.58 1.59\nenergy line\n"
         "0.1 0.2 0.3 0.4 0.5 0.6\n\t1.5-2.0 3E2 .5 1. -2.5e-3 \nanything\n",
         1.01325, {{w, 2}},
         {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 1.5, -2.0, 300, 0.5, 1.0, -2.5e-3, 10, 11, 12, 1.57, 1.58, 1.59}},
        {"zero pressure; values outside their ranges kept; columns without blanks",
         "1 0\n" + w + " 1\n1 2 3 4 5 6\n     -123.45678901\n   12.00000000-7.50000000 2.5 -0.25 1.75 9\n", 0.0,
         {{w, 1}}, {12, -7.5, 2.5, -0.25, 1.75, 9, 1, 2, 3, 4, 5, 6}},
        {"negative pressure; empty separator; no final line feed",
         " 1 -5.0 \n" + w + " 1\n1 2 3 4 5 6\n\n6 5 4 3 2 1", -5.0, {{w, 1}},
         {6, 5, 4, 3, 2, 1, 1, 2, 3, 4, 5, 6}},
        {"separators that only begin with a star are skipped",
         "1 1\n" + w + " 1\n1 2 3 4 5 6\n**\n0 0 0 0 0 0\n", 1.0, {{w, 1}},
         {0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6}},
        {"star and a letter", "1 1\n" + w + " 1\n1 2 3 4 5 6\n* a\n0 0 0 0 0 1\n", 1.0, {{w, 1}},
         {0, 0, 0, 0, 0, 1, 1, 2, 3, 4, 5, 6}},
        {"star and a digit", "1 1\n" + w + " 1\n1 2 3 4 5 6\n*1\n0 0 0 0 0 2\n", 1.0, {{w, 1}},
         {0, 0, 0, 0, 0, 2, 1, 2, 3, 4, 5, 6}},
        {"magnitudes up to 1e15; two negative edges still make a cell",
         "1 -1e15\n" + w + " 1\n-1 -2 3 4 5 1e15\nx\n1e15 -1e15 0 1e15 -1e15 0\n", -1e15, {{w, 1}},
         {1e15, -1e15, 0, 1e15, -1e15, 0, -1, -2, 3, 4, 5, 1e15}},
        {"one line per molecule, not per component; same file twice",
         "2 1\n" + w + " 2\n" + w + " 1\n1 2 3 4 5 6\nx\n1 1 1 1 1 1\n2 2 2 2 2 2\n3 3 3 3 3 3\n", 1.0,
         {{w, 2}, {w, 1}}, {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Family code 33 reads the lattice line as orthorhombic, the same code the lattice-volume
        // table uses for that family.
        const Crystal x(WriteScratchFile(c.text), Cells1(), 3, 33);
        EXPECT_EQ(x.GetPressure(), c.pressure);
        EXPECT_EQ(x.GetComponents(), c.components);
        ASSERT_EQ(x.GetVars().size(), c.vars.size());
        // Expected values come from decimal literals such as 1.57, so the comparison allows a few
        // units in the last place.
        for (std::size_t k = 0; k < c.vars.size(); ++k) EXPECT_DOUBLE_EQ(x.GetVars()[k], c.vars[k]) << k;
    }
}

// Two waters of 4 atoms and one benzene of 12 give 20 atoms starting at 0, 4 and 8. That makes 3 ×
// 6 = 18 molecular values and 20 × 3 = 60 atom coordinates, and 24 stored values once the six
// lattice numbers are added.
TEST(ComponentsFile, FillsMoleculesAndAtomArrays) {
    const Crystal c(WriteScratchFile("2 1\n" + Water() + " 2\n" + Benzene() + " 1\n1 2 3 4 5 6\n*\n"),
                    Cells1(), 3, 33);
    EXPECT_EQ(c.GetNumMolecules(), 3);
    ASSERT_EQ(c.GetMolecules().size(), 3u);
    EXPECT_EQ(c.GetMolecules()[0].GetNumAtoms(), 4);
    EXPECT_EQ(c.GetMolecules()[2].GetNumAtoms(), 12);
    EXPECT_EQ(CrystalTestPeer::NumAtoms(c), 20);
    EXPECT_EQ(CrystalTestPeer::MoleculeNumAtoms(c), (std::vector<int>{4, 4, 12}));
    EXPECT_EQ(CrystalTestPeer::MoleculeFirstAtom(c), (std::vector<int>{0, 4, 8}));
    EXPECT_EQ(CrystalTestPeer::NumMolecules6(c), 18);
    EXPECT_EQ(CrystalTestPeer::AtomCRTSize(c), 60u);
    EXPECT_EQ(CrystalTestPeer::JacobianSize(c), 360u);
    EXPECT_EQ(CrystalTestPeer::CRTVarsSize(c), 18u);
    EXPECT_EQ(c.GetNumVars(), 21);
    EXPECT_EQ(c.GetVars().size(), 24u);
}

TEST(ComponentsFile, StarDrawsEveryMoleculeAndKeepsTheLattice) {
    // No blank is needed after the count: "31.01325" reads as 31 components and a pressure of
    // 0.01325, since the integer stops at the dot.
    std::string text = "31.01325\n";
    for (int k = 0; k < 31; ++k) text += Water() + " 1\n";
    // The separator may carry blanks around its star, and the line after it is never read because
    // every molecule is placed at random.
    text += "10 10 10 1.57 1.57 1.57\n * \nnot a molecule line\n";
    const Crystal c(WriteScratchFile(text), Cells1(), 3, 37);
    EXPECT_DOUBLE_EQ(c.GetPressure(), 0.01325);
    EXPECT_EQ(c.GetComponents().size(), 31u);
    EXPECT_EQ(c.GetNumMolecules(), 31);
    ExpectRandomPlacement(c);
    // Values 186 onwards follow the 31 × 6 = 186 molecular values, and the star leaves this
    // lattice line as written.
    EXPECT_EQ(std::vector<double>(c.GetVars().begin() + 186, c.GetVars().end()),
              (std::vector<double>{10, 10, 10, 1.57, 1.57, 1.57}));
    // Each construction draws afresh.
    const Crystal d(WriteScratchFile(text), Cells1(), 3, 37);
    // A second read of the same file must draw other positions; identical draws would make this
    // check fail.
    EXPECT_NE(std::vector<double>(c.GetVars().begin(), c.GetVars().begin() + 186),
              std::vector<double>(d.GetVars().begin(), d.GetVars().begin() + 186));
}

TEST(ComponentsFile, RejectsFaultyTexts) {
    struct Case {
        const char* what;
        std::string text;
        std::string badLine;
        std::string sentence;
    };
    const std::string w = Water();
    const std::string good = "1 1\n" + w + " 2\n";
    // Notable edges: a name written straight against its digits swallows the count; "0e400" is
    // refused even though its value is zero; and counts are summed in 64 bits, so 1 + 2147483647
    // is reported as 2147483648. A second component line is refused before the first, missing
    // molecule file is opened, which shows that all component lines are parsed first.
    const std::vector<Case> cases = {
        {"carriage-return line ends", "1 1\r\n" + w + " 1\r\n", "1 1\r", CountSentence},
        {"no component line asked for", "0 1.0\n", "0 1.0", CountSentence},
        {"negative component count", "-1 1.0\n", "-1 1.0", CountSentence},
        {"count without pressure", "1\n", "1", CountSentence},
        {"comment line first", "# components\n1 1\n", "# components", CountSentence},
        {"empty file", "", "", CountSentence},
        {"count beyond int", "2147483648 1\n", "2147483648 1", CountSentence},
        {"name swallows the digits", "1 1\n" + w + "12\n", w + "12", ComponentSentence},
        {"zero molecules", "1 1\n" + w + " 0\n", w + " 0", ComponentSentence},
        {"fractional count", "1 1\n" + w + " 1.5\n", w + " 1.5", ComponentSentence},
        {"missing component line", "2 1\n" + w + " 1\n", "", ComponentSentence},
        {"every component line before any molecule file", "2 1\n/no/such.xyz 1\nbad\n", "bad",
         ComponentSentence},
        {"five lattice numbers", good + "1 2 3 4 5\n", "1 2 3 4 5", SixSentence},
        {"seven lattice numbers", good + "1 2 3 4 5 6 7\n", "1 2 3 4 5 6 7", SixSentence},
        {"missing lattice line", good, "", SixSentence},
        {"missing separator needs molecule lines", good + "1 2 3 4 5 6\n", "", SixSentence},
        {"molecule line with a comment", good + "1 2 3 4 5 6\nx\n1 2 3 4 5 6 # m\n",
         "1 2 3 4 5 6 # m", SixSentence},
        {"one molecule line short", good + "1 2 3 4 5 6\nx\n1 2 3 4 5 6", "", SixSentence},
        // Numbers beyond a double, or so large that their use overflows.
        {"infinite pressure", "1 1e400\n", "1 1e400", RangeSentence},
        {"pressure of zero digits and a huge exponent", "1 0e400\n", "1 0e400", RangeSentence},
        {"pressure beyond the range", "1 -2e15\n", "1 -2e15", RangeSentence},
        {"infinite cell edge", good + "1e400 1 1 1 1 1\n", "1e400 1 1 1 1 1", RangeSentence},
        {"unused lattice slot beyond the range", good + "10 10 10 1.5 1.5 1e16\n", "10 10 10 1.5 1.5 1e16",
         RangeSentence},
        {"infinite angle", good + "10 10 10 1.5 1.5 1.5\nx\n0 0 0 0 0 0\n-1e999 0 0 0 0 0\n",
         "-1e999 0 0 0 0 0", RangeSentence},
        {"fraction beyond the range", good + "10 10 10 1.5 1.5 1.5\nx\n0 0 0 0 1.5e15 0\n",
         "0 0 0 0 1.5e15 0", RangeSentence},
        // Counts are added in 64 bits and refused before anything is allocated for them.
        {"largest count", "1 1\n" + w + " 2147483647\n", w + " 2147483647",
         "The 2147483647 molecules up to this line cannot be held in memory."},
        {"counts whose sum is beyond an int", "2 1\n" + w + " 1\n" + w + " 2147483647\n", w + " 2147483647",
         "The 2147483648 molecules up to this line cannot be held in memory."},
        {"a billion molecules", "1 1\n" + w + " 1000000000\n", w + " 1000000000",
         "The 1000000000 molecules up to this line cannot be held in memory."},
        {"atoms beyond the arrays", "2 1\n" + w + " 2\n" + ThousandAtoms() + " 200000\n",
         ThousandAtoms() + " 200000", "The 200000008 atoms up to this line cannot be held in memory."},
    };
    // Each text is read as a triclinic cell (code 31), so every lattice line with positive edges
    // reaches the later checks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WriteScratchFile(c.text);
        const ChildResult r = RunInChild([&] { Crystal x(path, Cells1(), 3, 31); });
        // The reader exits with status 1 and prints the message; ErrorLine wraps the expected text
        // the way it appears in that output.
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find(ErrorLine(Head(path, c.badLine) + c.sentence)), std::string::npos)
            << r.output;
    }
}

// Each family reads the lattice line its own way; a line that gives its cell no positive volume
// is refused for that family.
TEST(ComponentsFile, RefusesALatticeLineWithoutPositiveVolume) {
    struct Case {
        int code;
        std::string lattice;
        std::string family;
    };
    // Each line is refused for its own family only. For example, "8 9 10 1 1 1" fails as trigonal
    // and is accepted as tetragonal below.
    const std::vector<Case> cases = {
        {31, "-10 10 10 1.5 1.5 1.5", "triclinic"},
        {31, "10 10 10 3 0.5 0.5", "triclinic"},  // the angles cannot close a cell
        {32, "10 10 10 -1 1 1", "monoclinic"},
        {33, "10 -10 10 1 1 1", "orthorhombic"},
        {34, "10 0 10 1 1 1", "tetragonal"},
        {35, "8 9 10 1 1 1", "trigonal"},  // cos 9 < -1/2: the volume is not a number
        {36, "10 -1 1 1 1 1", "hexagonal"},
        {37, "-4 1 1 1 1 1", "cubic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lattice);
        // The star separator means no molecule lines follow, so the lattice line is the only thing
        // that can fail.
        const std::string path = WriteScratchFile("1 1\n" + Water() + " 1\n" + c.lattice + "\n*\n");
        const ChildResult r = RunInChild([&] { Crystal x(path, Cells1(), 3, c.code); });
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find(ErrorLine(Head(path, c.lattice) + "These numbers give the " + c.family +
                                          " cell a volume that is not positive.")),
                  std::string::npos)
            << r.output;
    }
    // The same line serves a family that reads it into a proper cell.
    const Crystal tetragonal(WriteScratchFile("1 1\n" + Water() + " 1\n8 9 10 1 1 1\n*\n"), Cells1(), 3, 34);
    // The test checks only the family name here, which is enough to show that the line which
    // failed as trigonal is accepted.
    EXPECT_EQ(tetragonal.GetLatticeFamily(), "tetragonal");
}

TEST(ComponentsFile, ReportsFilesThatCannotBeRead) {
    const std::string missing = ::testing::TempDir() + "no_such_dir/components.txt";
    const std::string bad = WriteScratchFile("0\n", ".xyz");
    const std::string directory = ::testing::TempDir();
    struct Case {
        const char* what;
        std::string path;
        std::string message;
    };
    // A directory given as the components file gets the same message as a missing file. Because
    // every rigid-molecule file is opened before the lattice line, "bad lattice" is never
    // reported. The faulty-molecule message has a blank after "near", unlike the components
    // reader, so it is spelled out instead of built with Head.
    const std::vector<Case> cases = {
        {"components file", missing, "Fail to open file [ " + missing + " ] to load crystal components."},
        {"components file that is a directory", directory,
         "Fail to open file [ " + directory + " ] to load crystal components."},
        {"rigid-molecule file that is a directory", WriteScratchFile("1 1\n" + directory + " 1\nbad lattice\n"),
         "Cannot open file [ " + directory + " ]."},
        // Every rigid-molecule file is read before the lattice line is looked at.
        {"rigid-molecule file", WriteScratchFile("1 1\n/no/such/mol.xyz 1\nbad lattice\n"),
         "Cannot open file [ /no/such/mol.xyz ]."},
        {"rigid-molecule file with a fault", WriteScratchFile("1 1\n" + bad + " 1\nbad lattice\n"),
         "Error input in [ " + bad + " ] near \n    0\nA positive integer is required."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Code 31 is the same triclinic read used for the faulty texts.
        const ChildResult r = RunInChild([&] { Crystal x(c.path, Cells1(), 3, 31); });
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find(ErrorLine(c.message)), std::string::npos) << r.output;
    }
}

// The bundled examples name their rigid-molecule files relative to where they are run from:
// the benzene example from the repository root, the water example from its own directory.
TEST(ComponentsFile, ReadsTheBundledExamples) {
    // The examples' molecule paths are relative, so the working directory is changed for each read
    // and restored before any expectation runs.
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(TEST_DATA_DIR "/../.."), 0);
    const Crystal benzene("examples/benzene/components.txt", Cells1(), 3, 33);
    ASSERT_EQ(chdir("examples/water"), 0);
    const Crystal water("components.txt", Cells1(), 3, 37);
    ASSERT_EQ(chdir(previous), 0);

    EXPECT_EQ(benzene.GetNumMolecules(), 4);
    EXPECT_EQ(benzene.GetMolecules()[0].GetNumAtoms(), 12);
    EXPECT_NEAR(benzene.GetMolecules()[0].GetTotalQ(), 0.0, 1e-12);
    // Value 6 × 1 + 3 is the first centre coordinate of the second molecule, and value 6 × 3 + 4
    // below is the second centre coordinate of the fourth.
    EXPECT_DOUBLE_EQ(benzene.GetVars()[6 * 1 + 3], 0.5);
    EXPECT_EQ(water.GetNumMolecules(), 4);
    // The water molecule's symbol list ends with "q", and its charges sum to zero within 1e-12, as
    // benzene's do.
    EXPECT_EQ(water.GetMolecules()[0].GetSymbols().back(), "q");
    EXPECT_NEAR(water.GetMolecules()[0].GetTotalQ(), 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(water.GetVars()[6 * 3 + 4], 0.5);
}
