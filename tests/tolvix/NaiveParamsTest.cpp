// The naive parameter file: parameters looked up in the built-in CGenFF text for atoms typed
// by hand, guesses from the molecule's own geometry, and never a non-finite number.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AtomTyper.h"
#include "CHARMMParameterFiles.h"
#include "Molecule.h"
#include "TestSupport.h"
#include "Topology.h"
#include "TopologyTestAccess.h"

using miravel::Molecule;
using miravel::Topology;

namespace {

struct Atom {
    std::string symbol;
    double x, y, z;
};

// A CGenFF type with a charge and its Lennard-Jones values as the CGenFF text gives them.
struct HandType {
    std::string type;
    double charge;
    double charmmEpsilon;  // kcal/mol, negative
    double rminHalf;       // Angstrom
};

Molecule MakeMolecule(const std::vector<Atom>& atoms) {
    std::vector<std::string> lines;
    for (const Atom& a : atoms) {
        char line[256];
        std::snprintf(line, sizeof line, "%s %.17g %.17g %.17g", a.symbol.c_str(), a.x, a.y, a.z);
        lines.push_back(line);
    }
    Molecule molecule;
    molecule.LoadFromXYZStrings(lines);
    return molecule;
}

// Types the atoms in order, converting the Lennard-Jones values as the parameter table does.
void TypeByHand(Topology& topology, const std::vector<HandType>& types) {
    std::vector<Topology::Atom>& atoms = miravel::TopologyTestAccess::Atoms(topology);
    ASSERT_EQ(atoms.size(), types.size());
    for (std::size_t i = 0; i < types.size(); ++i) {
        atoms[i].atomType = types[i].type;
        atoms[i].charge = types[i].charge;
        atoms[i].epsilon = types[i].charmmEpsilon * -4.184;
        atoms[i].sigma = types[i].rminHalf * 1.781797;
    }
}

// Gives every atom the untyped record a run gives an atom the typer cannot name.
void Untype(Topology& topology) {
    for (Topology::Atom& atom : miravel::TopologyTestAccess::Atoms(topology)) {
        const Topology::Atom fresh;
        atom.atomType = miravel::AtomTyper::UnknownType;
        atom.charge = fresh.charge;
        atom.epsilon = fresh.epsilon;
        atom.sigma = fresh.sigma;
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string NaiveFile(const Topology& topology, const std::string& name) {
    const std::string path = tolvix_test::ScratchDir() + name + "-naive.prm";
    topology.ExportNaiveParams(path);
    return ReadFile(path);
}

const std::string Header =
    "! Naive Force Field Parameters for a Molecule\n"
    "! Please cite:\n"
    "! K. Vanommeslaeghe et al., CHARMM General Force Field: A force field for drug-like molecules, "
    "J. Comput. Chem. 31, 671 (2010).\n"
    "\n"
    "ATOMS\n"
    "! Nothing to write.\n"
    "\n";

const HandType CG331 = {"CG331", -0.27, -0.0780, 2.0500};
const HandType CG321 = {"CG321", 0.05, -0.0560, 2.0100};
const HandType OG311 = {"OG311", -0.65, -0.1921, 1.7650};
const HandType HGP1 = {"HGP1", 0.42, -0.0460, 0.2245};
const HandType HGA2 = {"HGA2", 0.09, -0.0350, 1.3400};
const HandType HGA3 = {"HGA3", 0.09, -0.0240, 1.3400};
const HandType CG1T1 = {"CG1T1", 0.0, -0.1670, 1.8400};
const HandType CG1T2 = {"CG1T2", -0.24, -0.1032, 1.9925};
const HandType HGPAM1 = {"HGPAM1", 0.24, -0.0090, 0.8750};

// The golden files hold every line that does not come from the CGenFF text byte for byte. The
// text is third-party data kept out of the repository, so a line looked up there is written as
// its type columns followed by this marker; the test puts in what the library built from the
// text answers for those types, in the writer's number format.
const std::string LookupMarker = " <CGenFF>";

template <typename... Values>
std::string Formatted(const char* format, Values... values) {
    const int size = std::snprintf(nullptr, 0, format, values...);
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size > 0) std::snprintf(&text[0], text.size() + 1, format, values...);
    return text;
}

// What the looked-up lines of one golden file asked of the library.
struct LookupSummary {
    int reversedKeys = 0;       // found only with the types in reversed order
    std::size_t mostTerms = 0;  // the most terms of one dihedral
};

template <std::size_t N>
std::array<std::string, N> Reversed(std::array<std::string, N> key) {
    std::reverse(key.begin(), key.end());
    return key;
}

template <typename Table, typename Key>
void CountReversed(const Table& table, const Key& key, LookupSummary& summary) {
    if (table.count(key) == 0 && table.count(Reversed(key)) != 0) ++summary.reversedKeys;
}

// The lines a marked golden line stands for: the type columns as written, then the values.
std::vector<std::string> LookedUpLines(const std::string& section, const std::string& columns,
                                       const miravel::CHARMMParameterFiles& library, LookupSummary& summary) {
    typedef miravel::CHARMMParameterFiles Library;
    std::istringstream words(columns);
    std::vector<std::string> t;
    for (std::string word; words >> word;) t.push_back(word);
    const std::vector<std::string> notFound = {columns + " <not in the CGenFF text>"};
    if (section == "BONDS" && t.size() == 2) {
        Library::BondParam p;
        if (!library.GetBondParam(t[0], t[1], p)) return notFound;
        CountReversed(library.GetBondTable(), Library::BondKey{{t[0], t[1]}}, summary);
        return {columns + Formatted(" %15.8f %15.8f ", p.Kb, p.b0)};
    }
    if (section == "ANGLES" && t.size() == 3) {
        Library::AngleParam p;
        if (!library.GetAngleParam(t[0], t[1], t[2], p)) return notFound;
        CountReversed(library.GetAngleTable(), Library::AngleKey{{t[0], t[1], t[2]}}, summary);
        return {columns + Formatted(" %15.8f %15.8f %15.8f %15.8f ", p.Ktheta, p.theta0, p.Kub, p.S0)};
    }
    if (section == "DIHEDRALS" && t.size() == 4) {
        std::vector<Library::DihedralParam> terms;
        if (!library.GetDihedralParam(t[0], t[1], t[2], t[3], terms)) return notFound;
        CountReversed(library.GetDihedralTable(), Library::DihedralKey{{t[0], t[1], t[2], t[3]}}, summary);
        summary.mostTerms = std::max(summary.mostTerms, terms.size());
        // A line for each term; lines of one section are distinct and in byte order.
        std::vector<std::string> lines;
        for (const Library::DihedralParam& p : terms) {
            lines.push_back(columns + Formatted(" %15.8f %4d %15.8f ", p.Kchi, p.n, p.delta));
        }
        std::sort(lines.begin(), lines.end());
        lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
        return lines;
    }
    return {columns + " <marker outside a bonded section or with the wrong number of types>"};
}

// The golden text with every marked line replaced by the lines it stands for.
std::string WithLookedUpLines(const std::string& golden, LookupSummary& summary) {
    miravel::CHARMMParameterFiles library;
    library.Initialize();
    std::istringstream in(golden);
    std::string text, section;
    for (std::string line; std::getline(in, line);) {
        const std::size_t columns = line.size() - std::min(line.size(), LookupMarker.size());
        if (line.size() > LookupMarker.size() && line.compare(columns, std::string::npos, LookupMarker) == 0) {
            for (const std::string& filled : LookedUpLines(section, line.substr(0, columns), library, summary)) {
                text += filled + "\n";
            }
            continue;
        }
        if (!line.empty() && line.find(' ') == std::string::npos) section = line;
        text += line + "\n";
    }
    return text;
}

// Where the hand-typed files go: the end-to-end test names a directory to get them for ParmEd.
std::string HandTypedDir() {
    const char* dir = std::getenv("TOLVIX_HANDTYPED_DIR");
    return dir != nullptr && *dir != '\0' ? std::string(dir) + "/" : tolvix_test::ScratchDir();
}

struct GoldenCase {
    std::string name;  // of the XYZ file and of the golden files
    std::vector<HandType> types;
    int reversedKeys;  // looked-up lines that find their key only reversed
    std::size_t mostTerms;
};

// Ethanol finds every term in the CGenFF text, in stored and in reversed order, one dihedral
// with three terms; propyne finds its bonds and angles but no dihedral, and the guesses across
// its exactly straight C-C#C-H chain carry no barrier. The PSF beside each file gives the
// types to ParmEd in the end-to-end test.
TEST(NaiveParamsTest, HandTypedMoleculesMatchGoldenFiles) {
    const std::vector<GoldenCase> cases = {
        {"ethanol", {CG331, CG321, OG311, HGP1, HGA2, HGA2, HGA3, HGA3, HGA3}, 3, 3},
        {"propyne", {CG331, CG1T1, CG1T2, HGPAM1, HGA3, HGA3, HGA3}, 2, 0},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.name);
        Molecule molecule;
        molecule.LoadFromXYZFile(std::string(TEST_DATA_DIR "/tolvix/") + c.name + ".xyz");
        Topology topology;
        topology.Build(molecule, true);
        TypeByHand(topology, c.types);
        const std::string stem = HandTypedDir() + c.name + "-handtyped";
        topology.ExportNaiveParams(stem + "-naive.prm");
        topology.ExportPSF(stem + ".psf");
        const std::string expected = std::string(TEST_DATA_DIR "/tolvix/expected/") + c.name + "-handtyped";
        LookupSummary summary;
        EXPECT_EQ(ReadFile(stem + "-naive.prm"), WithLookedUpLines(ReadFile(expected + "-naive.prm"), summary));
        EXPECT_EQ(summary.reversedKeys, c.reversedKeys);
        EXPECT_EQ(summary.mostTerms, c.mostTerms);
        EXPECT_EQ(ReadFile(stem + ".psf"), ReadFile(expected + ".psf"));
    }
}

struct GuessCase {
    std::string name;
    std::vector<Atom> atoms;
    std::vector<std::string> lines;  // each must appear as a whole line
};

TEST(NaiveParamsTest, GuessesAreMeasuredAndAlwaysFinite) {
    const std::vector<GuessCase> cases = {
        {"untyped bond",
         {{"C", 0, 0, 0}, {"C", 1.5, 0, 0}},
         {"      X       X    300.00000000      1.50000000 ! Guess", "      X 0.0     -0.04780115      2.13267841"}},
        {"right angle",
         {{"C", 1.5, 0, 0}, {"C", 0, 0, 0}, {"C", 0, 1.5, 0}},
         {"      X       X       X     50.00000000     90.00000000      0.00000000      0.00000000 ! Guess"}},
        // Straight: the angle is 180 degrees (pi turned into degrees with the file's 3.1415926535,
        // hence the last digit), and the dihedral across it is undefined.
        {"acetylene",
         {{"H", -1.66, 0, 0}, {"C", -0.6, 0, 0}, {"C", 0.6, 0, 0}, {"H", 1.66, 0, 0}},
         {"      X       X       X     50.00000000    180.00000001      0.00000000      0.00000000 ! Guess",
          "      X       X       X       X      0.00000000    2      0.00000000 ! Guess"}},
        // Atoms 0 and 1 coincide: a zero bond, angles at them undefined, and so is the dihedral.
        {"coincident atoms",
         {{"C", 0, 0, 0}, {"C", 0, 0, 0}, {"C", 1.5, 0, 0}, {"C", 2.25, 1.3, 0}},
         {"      X       X    300.00000000      0.00000000 ! Guess",
          "      X       X       X     50.00000000      0.00000000      0.00000000      0.00000000 ! Guess",
          "      X       X       X       X      0.00000000    2      0.00000000 ! Guess"}},
        {"trans chain",
         {{"C", 0, 0, 0}, {"C", 1.5, 0, 0}, {"C", 2.25, 1.3, 0}, {"C", 3.75, 1.3, 0}},
         {"      X       X       X       X      1.00000000    2    180.00000001 ! Guess"}},
    };
    for (const GuessCase& c : cases) {
        Topology topology;
        topology.Build(MakeMolecule(c.atoms), true);
        Untype(topology);
        const std::string text = NaiveFile(topology, "guess");
        for (const std::string& line : c.lines) {
            EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << c.name << ": " << line << "\n" << text;
        }
        EXPECT_EQ(text.find("nan"), std::string::npos) << c.name << "\n" << text;
        EXPECT_EQ(text.find("inf"), std::string::npos) << c.name << "\n" << text;
    }
}

// Both O-H bonds of water measure the same, so their guesses are one line; so are the two
// atoms of one type in the nonbonded section.
TEST(NaiveParamsTest, IdenticalLinesAppearOnce) {
    Topology topology;
    topology.Build(MakeMolecule({{"O", 0, 0, 0.1173}, {"H", 0, 0.7572, -0.4692}, {"H", 0, -0.7572, -0.4692}}), true);
    Untype(topology);
    EXPECT_EQ(NaiveFile(topology, "water"),
              Header +
                  "BONDS\n"
                  "      X       X    300.00000000      0.95777559 ! Guess\n"
                  "\n"
                  "ANGLES\n"
                  "      X       X       X     50.00000000    104.47983882      0.00000000      0.00000000 ! Guess\n"
                  "\n"
                  "DIHEDRALS\n"
                  "\n"
                  "NONBONDED\n"
                  "      X 0.0     -0.04780115      2.13267841\n"
                  "\n"
                  "END\n"
                  "\n");
}

TEST(NaiveParamsTest, SingleAtomWritesEmptyBondedSections) {
    Topology topology;
    topology.Build(MakeMolecule({{"Na", 1, 2, 3}}), true);
    TypeByHand(topology, {{"SOD", 1.0, -0.0469, 1.41075}});
    EXPECT_EQ(NaiveFile(topology, "sodium"), Header +
                                                 "BONDS\n\n"
                                                 "ANGLES\n\n"
                                                 "DIHEDRALS\n\n"
                                                 "NONBONDED\n"
                                                 "    SOD 0.0     -0.04690000      1.41075000\n"
                                                 "\n"
                                                 "END\n"
                                                 "\n");
}

TEST(NaiveParamsTest, ReportsFilesItCannotOpenOrWrite) {
    Topology topology;
    topology.Build(MakeMolecule({{"C", 0, 0, 0}}), true);
    const std::string missing = tolvix_test::ScratchDir() + "no-such-dir/out-naive.prm";
    EXPECT_FATAL(topology.ExportNaiveParams(missing), "src/Topology",
                 "Cannot open \"" + missing + "\" to export parameter file.");
    // /dev/full accepts the open but fails every write, as a full disk does.
    EXPECT_FATAL(topology.ExportNaiveParams("/dev/full"), "src/Topology",
                 "Cannot write \"/dev/full\": No space left on device.");
}

}  // namespace
