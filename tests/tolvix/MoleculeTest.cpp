/*
 * Checks that Molecule loads XYZ text exactly as written, and that malformed text stops with the
 * exact fatal message. Each case is written to a scratch file first, and EXPECT_FATAL checks the
 * stop and its message. Other tests cover reloading, which must replace every per-atom list, and
 * Print, which must respect its atom limit.
 */
#include "Molecule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"

using miravel::Molecule;

namespace {

// Binary mode keeps "\r\n" bytes unchanged. The temporary stream is closed at the end of its
// statement, so the file is complete before the path is returned. ScratchDir's result is joined to
// the name with no separator added.
std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = tolvix_test::ScratchDir() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

const char* const Water = "3\nwater\nO 0.0 0.0 0.1173\nH 0.0 0.7572 -0.4692\nH 0.0 -0.7572 -0.4692\n";
const char* const WaterCRLF = "3\r\nwater\r\nO 0.0 0.0 0.1173\r\nH 0.0 0.7572 -0.4692\r\nH 0.0 -0.7572 -0.4692\r\n";

TEST(MoleculeTest, ReadsWaterExactlyAsWritten) {
    // The CRLF text must give the same symbols and coordinates, so carriage returns cannot leak
    // into symbols or numbers.
    for (const char* text : {Water, WaterCRLF}) {
        Molecule molecule;
        const std::string path = WriteFile("water.xyz", text);
        molecule.LoadFromXYZFile(path);
        EXPECT_EQ(molecule.GetFilename(), path);
        ASSERT_EQ(molecule.GetNumAtoms(), 3);
        EXPECT_EQ(molecule.GetSymbols(), (std::vector<std::string>{"O", "H", "H"}));
        EXPECT_EQ(molecule.GetCharges(), (std::vector<int>{8, 1, 1}));
        ASSERT_EQ(molecule.GetElementInformation().size(), 3u);
        EXPECT_EQ(molecule.GetElementInformation()[0].symbol, "O");
        const pravex::Vec3D& h = molecule.GetCRTcoordsAngstrom()[1];
        EXPECT_EQ(h.x, 0.0);
        // An exact comparison holds because the parsed text and the literal name the same double.
        EXPECT_EQ(h.y, 0.7572);
        EXPECT_EQ(h.z, -0.4692);
    }
}

// An XYZ text and the number of atoms it gives, or the message it stops with (%s standing
// for the path of the file).
struct XYZCase {
    std::string text;
    // Read only when message is empty, which marks a case that must load.
    int numAtoms;
    std::string message;
};

// Only the first "%s" is replaced; each message holds at most one.
std::string Fill(const std::string& message, const std::string& path) {
    std::string out = message;
    const std::string::size_type at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, path);
    return out;
}

TEST(MoleculeTest, XYZTextsGiveAtomCountsOrTheirMessage) {
    // Error messages are built as this prefix, then the offending line, then one of the suffixes
    // below.
    const std::string count = "Incorrect XYZ format in \"%s\" at \"";
    const std::string positive = "\": A positive integer is needed.";
    const std::string words = "\": 4 words are expected.";
    const std::string numbers = "\": 3 real numbers are expected.";
    const std::string unknown = "\". Please provide standard element symbol, for example, \"Co\" (cobalt) cannot be "
                                "written as \"co\" or \"CO'.";
    // Accepted cases show that blanks around the count, a "+" sign, an empty title line and
    // trailing frames are all allowed. Rejected cases show that 2147483648 (one past the largest
    // int) is refused. With "3\r\r\n" only one carriage return is stripped, so "3\r" is quoted. A
    // missing title line makes the first atom the title, so only 2 atom lines are counted. A blank
    // atom line counts as a line with the wrong number of words.
    const std::vector<XYZCase> cases = {
        {" 2\t\nt\nC 0 0 0\nO 0 0 1.2\n", 2, ""},
        {"+2\nt\nC 0 0 0\nO 0 0 1.2", 2, ""},
        {"1\n\nX 0 0 0\nthis second frame is never read\n", 1, ""},
        {"1\nt\n  Og\t1e0 -.5 5.  \r\r\n", 1, ""},
        {"2\nt\nCo 0 0 0\nCl 2 0 0\n2\nt\nbad\n", 2, ""},
        {"", 0, count + positive},
        {"3 4\n", 0, count + "3 4" + positive},
        {"3.0\n", 0, count + "3.0" + positive},
        {"0\nt\n", 0, count + "0" + positive},
        {"-2\nt\n", 0, count + "-2" + positive},
        {"2147483648\nt\n", 0, count + "2147483648" + positive},
        {"3\r\r\n", 0, count + "3\r" + positive},
        {"3\nt\nO 0 0 0\nH 0 0 1\n", 0, "Incorrect XYZ format in \"%s\": 3 lines are expected but only 2 lines are read."},
        {"3\n", 0, "Incorrect XYZ format in \"%s\": 3 lines are expected but only 0 lines are read."},
        {"3\nO 0 0 0\nH 0 0 1\nH 0 1 0\n", 0,
         "Incorrect XYZ format in \"%s\": 3 lines are expected but only 2 lines are read."},
        {"2\nt\nO 0 0 0\n\nH 0 0 1\n", 0, count + words},
        {"1\nt\nO 0 0 0 -0.8\n", 0, count + "O 0 0 0 -0.8" + words},
        {"1\nt\n O 0 0 \r\n", 0, count + " O 0 0 " + words},
        {"1\nt\nO 0 0 z\n", 0, count + "O 0 0 z" + numbers},
        {"1\nt\nO 0,5 0 0\n", 0, count + "O 0,5 0 0" + numbers},
        {"1\nt\nQq 0 0 z\n", 0, count + "Qq 0 0 z" + numbers},
        // Coordinates beyond the range of a double (infinite, or NaN as 0 times infinity).
        {"1\nt\nO 1e400 0 0\n", 0, count + "O 1e400 0 0" + numbers},
        {"1\nt\nO 0 -1e400 0\n", 0, count + "O 0 -1e400 0" + numbers},
        {"1\nt\nO 0 0 0e400\n", 0, count + "O 0 0 0e400" + numbers},
        {"1\nt\nO inf nan 0\n", 0, count + "O inf nan 0" + numbers},
        {"1\nt\nO 1e308 -1e308 1e-400\n", 1, ""},
        {"1\nt\nco 0 0 0\n", 0, "Unknown element: \"co" + unknown},
        {"1\nt\nCO 0 0 0\n", 0, "Unknown element: \"CO" + unknown},
        {"2\nt\nH 0 0 0\nD 0 0 1\n", 0, "Unknown element: \"D" + unknown},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const XYZCase& c = cases[i];
        // A separate file per case gives each message its own path.
        const std::string path = WriteFile("case" + std::to_string(i) + ".xyz", c.text);
        Molecule molecule;
        if (c.message.empty()) {
            molecule.LoadFromXYZFile(path);
            EXPECT_EQ(molecule.GetNumAtoms(), c.numAtoms) << c.text;
            // Successful loads must also leave no carriage return in any symbol.
            for (const std::string& symbol : molecule.GetSymbols()) EXPECT_EQ(symbol.find('\r'), std::string::npos);
        } else {
            EXPECT_FATAL(molecule.LoadFromXYZFile(path), "src/Molecule", Fill(c.message, path)) << c.text;
        }
    }
}

TEST(MoleculeTest, UnreadablePathsGiveTheOpenMessage) {
    Molecule molecule;
    // The scratch directory exists but is not a readable file, and it must give the same open
    // message as a missing path.
    for (const std::string& path : {tolvix_test::ScratchDir() + "no-such-file.xyz", tolvix_test::ScratchDir()}) {
        EXPECT_FATAL(molecule.LoadFromXYZFile(path), "src/Molecule", "Cannot open XYZ file \"" + path + "\".");
    }
}

TEST(MoleculeTest, LoadingAgainReplacesEverything) {
    Molecule molecule;
    molecule.LoadFromXYZFile(WriteFile("water.xyz", Water));
    // LoadFromXYZStrings takes atom lines only, with no count or title line.
    molecule.LoadFromXYZStrings({"N 1 2 3"});
    EXPECT_EQ(molecule.GetNumAtoms(), 1);
    EXPECT_EQ(molecule.GetSymbols(), std::vector<std::string>{"N"});
    EXPECT_EQ(molecule.GetCharges(), std::vector<int>{7});
    EXPECT_EQ(molecule.GetCRTcoordsAngstrom().size(), 1u);
    EXPECT_EQ(molecule.GetElementInformation().size(), 1u);
    // An empty list loads zero atoms without stopping, unlike a file whose count is 0.
    molecule.LoadFromXYZStrings({});
    EXPECT_EQ(molecule.GetNumAtoms(), 0);
    EXPECT_TRUE(molecule.GetSymbols().empty());
}

TEST(MoleculeTest, PrintHonoursTheLimit) {
    Molecule molecule;
    molecule.LoadFromXYZFile(WriteFile("water.xyz", Water));
    const std::string rule = std::string(67, '-') + "\n";
    testing::internal::CaptureStdout();
    // A limit of 2 is below the 3 atoms, so only the notice is printed between rules.
    molecule.Print(2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              rule + " The number of atoms is 3, being greater than print limit 2.\n" + rule);
    testing::internal::CaptureStdout();
    // A limit equal to the atom count prints the table, with coordinates in fields 16 wide with 8
    // decimals.
    molecule.Print(3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              rule + "    # Symbol Charge      X/Angstrom      Y/Angstrom      Z/Angstrom\n" + rule +
                  "    1      O      8      0.00000000      0.00000000      0.11730000\n"
                  "    2      H      1      0.00000000      0.75720000     -0.46920000\n"
                  "    3      H      1      0.00000000     -0.75720000     -0.46920000\n" +
                  rule);
}

}  // namespace
