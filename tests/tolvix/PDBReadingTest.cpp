/*
 * Reads PDB text through Molecule::LoadFromPDBFile and checks each outcome against a table. Every
 * case's text is written to its own scratch file and loaded into a molecule that already holds one
 * helium atom. A case without a message must yield exactly the listed symbols, coordinates,
 * element records and charges. A case with a message must end the process with that fatal message,
 * with the file's path put in for %s. Record lays out fields by column so the reader finds them
 * where a PDB file puts them, and a second test checks the message for paths that cannot be
 * opened.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Molecule.h"
#include "TestSupport.h"

using miravel::Molecule;

namespace {

// Binary mode keeps "\r\n" endings, and a missing final line feed, exactly as the case wrote them;
// a file of the same name is overwritten.
std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = tolvix_test::ScratchDir() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// A record with the given record name, coordinate fields (columns 31-54) and element field
// (columns 77-78); the columns between hold what a PDB writer puts there.
std::string Record(const std::string& kind, const std::string& x, const std::string& y, const std::string& z,
                   const std::string& element) {
    // The 24 or 26 characters of record name and atom fields are padded to 30, so x always begins
    // in column 31; for "ATOM" six spaces are added.
    std::string head = kind + "    1  C1  LIG A   1";
    head.resize(30, ' ');
    // Right-justifies a value in eight columns, so "1.5" becomes five spaces then "1.5"; a longer
    // value is kept whole and pushes every later column to the right.
    auto field = [](std::string text) {
        text.insert(0, text.size() < 8 ? 8 - text.size() : 0, ' ');
        return text;
    };
    // 30 + 3 × 8 + 22 columns put the element in columns 77-78; an empty element ends the record
    // after column 76.
    return head + field(x) + field(y) + field(z) + "  1.00  0.00          " + element;
}

// One row of the table; an empty message means the load must succeed.
struct PDBCase {
    std::string name;
    std::string text;
    std::vector<std::string> symbols;  // the atoms read, when no message is expected
    std::vector<double> coordinates;   // x, y, z of every atom read
    std::string message;               // the fatal message, %s standing for the path
};

TEST(PDBReadingTest, RecordsGiveAtomsOrTheirMessage) {
    const std::string ethanol = Record("ATOM", "11.104", "6.134", "-6.504", " C") + "\n" +
                                Record("HETATM", "-0.5", "12.25", "100.000", " O") + "\n";
    // Start of the messages about the element columns. The expected quoted text is the element
    // columns and the x, y and z fields joined by single spaces, so a blank element "  ", a space
    // and "       1" give ten spaces before the "1".
    const std::string words = "Incorrect XYZ format in \"%s\" at \"";
    // Tail of the unknown-element message; its case expects the symbol "XX" to be reported as
    // "Xx".
    const std::string unknown = "\". Please provide standard element symbol, for example, \"Co\" (cobalt) cannot be "
                                "written as \"co\" or \"CO'.";
    const std::string badY = Record("ATOM", "1.0", "abc", "2.0", " C");
    // Cut after column 54, so the record ends with the z field and has no element columns at all.
    const std::string shortAtom = Record("ATOM", "1.000", "2.000", "3.000", "").substr(0, 54);
    // The rows show the reader's rules. A record counts when its name is HETATM or starts with
    // upper-case ATOM, so "ATOMS" counts and "atom" does not; other records are skipped, and the
    // atoms of both MODEL blocks are kept in order. Symbols become one upper-case letter and one
    // lower-case letter. The coordinates of every record are checked before any symbol is looked
    // up, so the bad y of the second record is reported although the first record has an unknown
    // symbol.
    const std::vector<PDBCase> cases = {
        {"atom and hetatm", ethanol, {"C", "O"}, {11.104, 6.134, -6.504, -0.5, 12.25, 100.0}, ""},
        {"other records",
         "HEADER    test\nREMARK   1 ATOM 1\n" + Record("ATOM", "1", "2", "3", " N") +
             "\nTER\nANISOU    1\n" + Record("HETATM", "4", "5", "6", " H") +
             "\nCONECT    1    2\nMASTER\nEND\n",
         {"N", "H"}, {1, 2, 3, 4, 5, 6}, ""},
        {"two models",
         "MODEL        1\n" + Record("ATOM", "1", "0", "0", " N") + "\nENDMDL\nMODEL        2\n" +
             Record("ATOM", "2", "0", "0", " O") + "\nENDMDL\n",
         {"N", "O"}, {1, 0, 0, 2, 0, 0}, ""},
        {"carriage returns", Record("ATOM", "1.5", "-2", "3e1", " C") + "\r\n" +
             Record("ATOM", "0", "0", "0", "Fe") + "\r\n",
         {"C", "Fe"}, {1.5, -2, 30, 0, 0, 0}, ""},
        {"no final line feed", Record("ATOM", "1", "2", "3", "S"), {"S"}, {1, 2, 3}, ""},
        {"a record name that only begins with ATOM", Record("ATOMS", "1", "2", "3", " P"), {"P"}, {1, 2, 3}, ""},
        {"a lower-case record name is no atom record", Record("atom", "x", "2", "3", " P"), {}, {}, ""},
        {"no atom records", "REMARK nothing\nEND\n", {}, {}, ""},
        {"empty file", "", {}, {}, ""},
        {"capital two-letter symbols",
         Record("HETATM", "1", "0", "0", "CL") + "\n" + Record("HETATM", "2", "0", "0", "BR") + "\n" +
             Record("HETATM", "3", "0", "0", "FE") + "\n" + Record("HETATM", "4", "0", "0", "Cl") + "\n" +
             Record("HETATM", "5", "0", "0", "cl") + "\n" + Record("HETATM", "6", "0", "0", " c") + "\n",
         {"Cl", "Br", "Fe", "Cl", "Cl", "C"}, {1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0, 5, 0, 0, 6, 0, 0}, ""},
        {"columns after the element are ignored", Record("ATOM", "1", "2", "3", " N") + "1+ extra",
         {"N"}, {1, 2, 3}, ""},
        {"no element columns", shortAtom + "\n", {}, {},
         words + "    1.000    2.000    3.000\": 4 words are expected."},
        {"blank element columns", Record("ATOM", "1", "2", "3", "  "), {}, {},
         words + "          1        2        3\": 4 words are expected."},
        {"a symbol that is none", Record("ATOM", "1", "2", "3", "XX"), {}, {}, "Unknown element: \"Xx" + unknown},
        {"only ATOM", "ATOM\n", {}, {}, "Incorrect PDB format in \"%s\" at \"ATOM\"."},
        {"letters in y", badY + "\n", {}, {}, "Incorrect PDB format in \"%s\" at \"" + badY + "\"."},
        {"the record is quoted without its carriage return", badY + "\r\n", {}, {},
         "Incorrect PDB format in \"%s\" at \"" + badY + "\"."},
        {"a short z field", Record("ATOM", "1", "2", "3", " C").substr(0, 50), {}, {},
         "Incorrect PDB format in \"%s\" at \"" + Record("ATOM", "1", "2", "3", " C").substr(0, 50) + "\"."},
        {"an infinite x", Record("ATOM", "1e400", "2", "3", " C"), {}, {},
         "Incorrect PDB format in \"%s\" at \"" + Record("ATOM", "1e400", "2", "3", " C") + "\"."},
        {"an infinite y", Record("ATOM", "1", "-1e400", "3", " C"), {}, {},
         "Incorrect PDB format in \"%s\" at \"" + Record("ATOM", "1", "-1e400", "3", " C") + "\"."},
        {"a NaN z", Record("ATOM", "1", "2", "0e400", " C"), {}, {},
         "Incorrect PDB format in \"%s\" at \"" + Record("ATOM", "1", "2", "0e400", " C") + "\"."},
        {"coordinates are tested before any symbol",
         Record("ATOM", "1", "2", "3", "Qq") + "\n" + badY + "\n", {}, {},
         "Incorrect PDB format in \"%s\" at \"" + badY + "\"."},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const PDBCase& c = cases[i];
        const std::string path = WriteFile("case" + std::to_string(i) + ".pdb", c.text);
        Molecule molecule;
        // The helium atom must be gone after a successful load, so the expected counts show that
        // LoadFromPDBFile replaces earlier atoms rather than appending; an empty file leaves zero
        // atoms.
        molecule.LoadFromXYZStrings({"He 9 9 9"});
        if (c.message.empty()) {
            molecule.LoadFromPDBFile(path);
            // The molecule records the path exactly as it was passed.
            EXPECT_EQ(molecule.GetFilename(), path) << c.name;
            EXPECT_EQ(molecule.GetNumAtoms(), static_cast<int>(c.symbols.size())) << c.name;
            EXPECT_EQ(molecule.GetSymbols(), c.symbols) << c.name;
            std::vector<double> coordinates;
            // Flattens each position to x, y, z so the whole geometry compares as one vector.
            for (const pravex::Vec3D& r : molecule.GetCRTcoordsAngstrom()) {
                coordinates.insert(coordinates.end(), {r.x, r.y, r.z});
            }
            // Exact equality: each field must parse to the same double as the literal in the
            // table, e.g. "3e1" to 30.
            EXPECT_EQ(coordinates, c.coordinates) << c.name;
            // ASSERT rather than EXPECT, so the indexing below never runs past the element
            // records.
            ASSERT_EQ(molecule.GetElementInformation().size(), c.symbols.size()) << c.name;
            for (std::size_t a = 0; a < c.symbols.size(); ++a) {
                EXPECT_EQ(molecule.GetElementInformation()[a].symbol, c.symbols[a]) << c.name;
                // Every atom's charge must equal the atomic number of its element.
                EXPECT_EQ(molecule.GetCharges()[a], molecule.GetElementInformation()[a].atomicNumber) << c.name;
            }
        } else {
            // Only the first %s is replaced by the case's path; a message without one is compared
            // unchanged.
            std::string message = c.message;
            const std::string::size_type at = message.find("%s");
            if (at != std::string::npos) message.replace(at, 2, path);
            // The load runs in a death-test child, so the parent's molecule keeps the state it had
            // before the call.
            EXPECT_FATAL(molecule.LoadFromPDBFile(path), "src/Molecule", message) << c.name;
        }
    }
}

// Both a missing file and an existing directory must fail with the same open message.
TEST(PDBReadingTest, UnreadablePathsGiveTheOpenMessage) {
    Molecule molecule;
    for (const std::string& path : {tolvix_test::ScratchDir() + "no-such-file.pdb", tolvix_test::ScratchDir()}) {
        EXPECT_FATAL(molecule.LoadFromPDBFile(path), "src/Molecule", "Cannot open PDB file \"" + path + "\".");
    }
}

}  // namespace
