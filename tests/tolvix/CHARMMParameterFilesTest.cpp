/*
 * Exercises CHARMMParameterFiles, which parses parameter text into bond, angle, dihedral, improper
 * and Lennard-Jones tables keyed by arrays of atom-type names, and answers lookups on those
 * tables. Each test fills a library through Parse or Initialize, then reads the tables directly or
 * through the Get...Param methods. Those methods try the key as given, then reversed, then stored
 * entries that hold "X". Parse adds to whatever is already stored: a repeated bond, angle,
 * improper or nonbonded key overwrites its record, while a repeated dihedral key appends another
 * term. The death tests run Parse in a child process and match its whole printed error against an
 * anchored regex.
 */
#include "CHARMMParameterFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using miravel::CHARMMParameterFiles;
// Dihedral entries hold a vector of these per-term records, one per matching text line.
typedef CHARMMParameterFiles::DihedralParam DihedralParam;

namespace {

// Every section of a parameter text, with the clutter a real file carries around it.
const char* const EverySection = R"(* A small parameter text
*
ATOMS
MASS  -1  CG331     12.01100 ! would be a bond line, but no section is open yet
BONDS ! comment after the keyword
CG331  HGA3    301.50     1.0950 ! methyl
CG2O1  CG331   240.0      1.5000
CG331  HGA3    399.00     1.9990  1.0
CG331  CG331   212.50
ANGLES
HGA3   CG331  HGA3     36.25    107.60    4.80   1.79500 ! with Urey-Bradley
CG2O1  CG331  HGA3     31.00    109.25
CG2O1  CG331  HGA3     39.00    119.50  1.0
CG2O1  CG331      212.50  1.0
DIHEDRALS
HGA3   CG331  CG2O1  OG2D1      0.0700  3     0.00
CG331  CG2O1  NG2S1  HGP1       2.2500  2   180.00
CG331  CG2O1  NG2S1  HGP1       0.3000  1     0.00
CG331  CG2O1  NG2S1  HGP1       0.1000  +2   90.00
CG331  CG2O1  NG2S1  HGP1       0.1000  2
IMPROPERS
CG2O1  CG331  NG2S1  OG2D1     65.0000  0     0.00
CG2O1  CG331  NG2S1  OG2D1     66.0000  zero  1.00 ! the multiplicity is not read
CMAP
CG331  HGA3    398.00     1.9980
NONBONDED nbxmod  5 atom cdiel fshift vatom vdistance vfswitch -
cutnb 14.0 ctofnb 12.0 ctonnb 10.0 eps 1.0 e14fac 1.0 wmin 1.5
HGA3     0.0       -0.0280     1.3200
CG331    0.0       -0.0750     2.0300   0.0 -0.02 1.8
CG2O1    x         -0.1300     2.0200 ! word 2 is not read
NG2S1    0.0       -0.2200     1.8300   x   -0.22 1.57
OG2D1    0.0       -0.1400
HBOND CUTHB 0.5
END
BONDS
HGA3   HGA3    999.00     9.9999
)";

// Gives each test a library built from one text alone, so no earlier Parse can leave entries in
// its tables.
CHARMMParameterFiles Parsed(const std::string& text) {
    CHARMMParameterFiles library;
    library.Parse(text);
    return library;
}

}  // namespace

// The getters must work on a library that has parsed nothing, each returning an empty container.
TEST(CHARMMParameterFilesTest, EmptyLibrary) {
    const CHARMMParameterFiles library;
    EXPECT_TRUE(library.GetFilenames().empty());
    EXPECT_TRUE(library.GetBondTable().empty());
    EXPECT_TRUE(library.GetAngleTable().empty());
    EXPECT_TRUE(library.GetDihedralTable().empty());
    EXPECT_TRUE(library.GetImproperTable().empty());
    EXPECT_TRUE(library.GetLennardJonesTable().empty());
}

// Traced through the text: the 5-word line "CG331 HGA3 399.00 1.9990 1.0" is skipped, so the bond
// keeps Kb 301.5. The 6-word angle line is skipped, so the plain angle keeps 31.0. The 6-word
// dihedral line with no phase adds no fourth term. In NONBONDED, the 12-word continuation line and
// the 3-word OG2D1 and HBOND lines are skipped.
TEST(CHARMMParameterFilesTest, ParsesEverySection) {
    const CHARMMParameterFiles library = Parsed(EverySection);

    // Lines of other word counts, the line before BONDS, the CMAP section and everything
    // after END are ignored.
    ASSERT_EQ(library.GetBondTable().size(), 2u);
    const auto& bond = library.GetBondTable().at({{"CG331", "HGA3"}});
    EXPECT_EQ(bond.Kb, 301.5);
    EXPECT_EQ(bond.b0, 1.095);

    ASSERT_EQ(library.GetAngleTable().size(), 2u);
    const auto& withUreyBradley = library.GetAngleTable().at({{"HGA3", "CG331", "HGA3"}});
    EXPECT_EQ(withUreyBradley.Ktheta, 36.25);
    EXPECT_EQ(withUreyBradley.theta0, 107.6);
    EXPECT_EQ(withUreyBradley.Kub, 4.8);
    EXPECT_EQ(withUreyBradley.S0, 1.795);
    const auto& plain = library.GetAngleTable().at({{"CG2O1", "CG331", "HGA3"}});
    EXPECT_EQ(plain.Ktheta, 31.0);
    EXPECT_EQ(plain.theta0, 109.25);
    EXPECT_EQ(plain.Kub, 0.0);
    EXPECT_EQ(plain.S0, 0.0);

    ASSERT_EQ(library.GetDihedralTable().size(), 2u);
    const auto& terms = library.GetDihedralTable().at({{"CG331", "CG2O1", "NG2S1", "HGP1"}});
    ASSERT_EQ(terms.size(), 3u);  // in text order; "+2" is multiplicity 2, a repeat appends
    EXPECT_EQ(terms[0].Kchi, 2.25);
    EXPECT_EQ(terms[0].n, 2);
    EXPECT_EQ(terms[0].delta, 180.0);
    EXPECT_EQ(terms[1].n, 1);
    EXPECT_EQ(terms[2].Kchi, 0.1);
    EXPECT_EQ(terms[2].n, 2);
    EXPECT_EQ(terms[2].delta, 90.0);

    ASSERT_EQ(library.GetImproperTable().size(), 1u);
    const auto& improper = library.GetImproperTable().at({{"CG2O1", "CG331", "NG2S1", "OG2D1"}});
    EXPECT_EQ(improper.Kpsi, 66.0);  // the later line replaced the earlier one
    EXPECT_EQ(improper.psi0, 1.0);

    const auto& nonbonded = library.GetLennardJonesTable();
    ASSERT_EQ(nonbonded.size(), 4u);
    // A 4-word nonbonded line copies epsilon and RminHalf into the 1-4 pair. A 7-word line takes
    // the 1-4 pair from words 5 and 6, so word 4 may hold "x".
    EXPECT_EQ(nonbonded.at("HGA3").epsilon, -0.028);
    EXPECT_EQ(nonbonded.at("HGA3").RminHalf, 1.32);
    EXPECT_EQ(nonbonded.at("HGA3").epsilon14, -0.028);
    EXPECT_EQ(nonbonded.at("HGA3").RminHalf14, 1.32);
    EXPECT_EQ(nonbonded.at("CG331").epsilon, -0.075);
    EXPECT_EQ(nonbonded.at("CG331").RminHalf, 2.03);
    EXPECT_EQ(nonbonded.at("CG331").epsilon14, -0.02);
    EXPECT_EQ(nonbonded.at("CG331").RminHalf14, 1.8);
    EXPECT_EQ(nonbonded.at("CG2O1").epsilon, -0.13);
    EXPECT_EQ(nonbonded.at("NG2S1").RminHalf14, 1.57);
    EXPECT_TRUE(library.GetFilenames().empty());
}

TEST(CHARMMParameterFilesTest, KeywordsEndAndLineForms) {
    // Keywords in any case, type names kept as written, a comment-only keyword line, CR-LF
    // line ends, a mid-section "end", and a last line without a line feed.
    const CHARMMParameterFiles library = Parsed(
        "bonds\r\n"
        "cg331 hga3 1.0 2.0\r\n"
        "CG331 HGA3 3.0 4.0 ! upper case is another key\r\n"
        "BOND\r\n"
        "A B 5.0 6.0\r\n"
        "Angles extra words\n"
        "A B C 1.0 2.0\n"
        "improper\n"
        "A B C D 1.0 0 2.0\n"
        "NonBonded\n"
        "A 0.0 -0.1 1.0\n"
        "DiHeDrAlS\n"
        "A B C D 1.0 3 0.0");
    // "BOND" has one word, so it opens nothing and is dropped as a malformed line. The section
    // keeps reading, so "A B 5.0 6.0" still lands in the bond table.
    EXPECT_EQ(library.GetBondTable().size(), 3u);  // "BOND" is no keyword: a 1-word bond line
    // Type names are case-sensitive keys, so "cg331 hga3" and "CG331 HGA3" are two entries, for
    // three bonds in all.
    EXPECT_EQ(library.GetBondTable().at({{"cg331", "hga3"}}).Kb, 1.0);
    EXPECT_EQ(library.GetBondTable().at({{"CG331", "HGA3"}}).Kb, 3.0);
    EXPECT_EQ(library.GetBondTable().at({{"A", "B"}}).b0, 6.0);
    EXPECT_EQ(library.GetAngleTable().size(), 1u);
    EXPECT_EQ(library.GetImproperTable().size(), 1u);
    EXPECT_EQ(library.GetLennardJonesTable().size(), 1u);
    ASSERT_EQ(library.GetDihedralTable().size(), 1u);
    // The text ends without a line feed, and its last line is still parsed as a term with
    // multiplicity 3.
    EXPECT_EQ(library.GetDihedralTable().begin()->second.at(0).n, 3);

    // A line whose first word is "end" in any case stops parsing, even with leading spaces and
    // trailing words. Neither the later bond nor the ANGLES section is read.
    const CHARMMParameterFiles stopped = Parsed(
        "BONDS\nA B 1.0 2.0\n  eNd of the text\nC D 3.0 4.0\nANGLES\nA B C 1.0 2.0\n");
    EXPECT_EQ(stopped.GetBondTable().size(), 1u);
    EXPECT_TRUE(stopped.GetAngleTable().empty());
}

TEST(CHARMMParameterFilesTest, SecondParseAddsToTheTables) {
    CHARMMParameterFiles library;
    const std::string text = "BONDS\nA B 1.0 2.0\nDIHEDRALS\nA B C D 1.0 2 0.0\n";
    library.Parse(text);
    // The second text repeats the dihedral line once, so that key ends with two terms. The bond
    // key keeps only the last values read, 7.0.
    library.Parse(text + "BONDS\nA B 7.0 8.0\n");
    EXPECT_EQ(library.GetBondTable().size(), 1u);
    EXPECT_EQ(library.GetBondTable().at({{"A", "B"}}).Kb, 7.0);
    EXPECT_EQ(library.GetDihedralTable().at({{"A", "B", "C", "D"}}).size(), 2u);
}

TEST(CHARMMParameterFilesTest, Lookups) {
    // Every wildcard entry here puts "X" only in outer positions. The "X" nonbonded entry shows
    // that nonbonded lookups ignore wildcards.
    const CHARMMParameterFiles library = Parsed(R"(
BONDS
CG331  HGA3    303.00     1.1050
X      CG2O1   111.00     1.0000
ANGLES
HGA3   CG331  CG2O1    36.50    107.90    6.10   1.79000
X      CG331  X        11.00    111.00
DIHEDRALS
HGA1   CG2O1  CG311  X          1.0000  1     0.00
X      CG2O1  CG311  X          2.0000  2     0.00
X      CG2O1  CG311  X          2.5000  3    90.00
ZZ1    CG2O1  CG311  X          3.0000  3     0.00
X      CG331  CG321  X          4.0000  3     0.00
HGA2   CG321  CG331  HGA3       5.0000  3     0.00
IMPROPERS
CG2O1  CG331  NG2S1  OG2D1     65.0000  0     0.00
X      CG331  NG2S1  X         15.0000  0     0.00
NONBONDED
X        0.0       -0.0100     1.0000
HGA3     0.0       -0.0280     1.3200
)");

    // One row per lookup. The number of types picks the bond, angle or dihedral/improper table;
    // the expected value is checked only when found is true.
    const struct {
        const char* what;
        std::vector<std::string> types;
        bool found;
        double value;  // Kb, Ktheta, Kchi of the first term or Kpsi
    } cases[] = {
        {"exact bond", {"CG331", "HGA3"}, true, 303.0},
        {"reversed bond", {"HGA3", "CG331"}, true, 303.0},
        {"wildcard bond", {"HGA1", "CG2O1"}, true, 111.0},
        {"wildcard bond reversed", {"CG2O1", "OG2D1"}, true, 111.0},
        {"bond not covered", {"HGA1", "HGA1"}, false, 0.0},
        {"exact angle", {"HGA3", "CG331", "CG2O1"}, true, 36.5},
        {"reversed angle", {"CG2O1", "CG331", "HGA3"}, true, 36.5},
        {"wildcard angle", {"HGA1", "CG331", "NG2S1"}, true, 11.0},
        {"angle with another centre", {"HGA3", "CG321", "CG2O1"}, false, 0.0},
        // Of two matching entries the first in key order wins: "HGA1" sorts before "X".
        {"dihedral wildcard forward", {"HGA1", "CG2O1", "CG311", "NG2S1"}, true, 1.0},
        {"dihedral wildcard reversed", {"NG2S1", "CG311", "CG2O1", "HGA1"}, true, 1.0},
        {"dihedral only the general entry", {"HGA2", "CG2O1", "CG311", "NG2S1"}, true, 2.0},
        // "X" sorts before "ZZ1", so the general entry wins over the more specific one.
        {"dihedral not the most specific", {"ZZ1", "CG2O1", "CG311", "NG2S1"}, true, 2.0},
        // A key stored reversed is found before any wildcard entry.
        {"dihedral reversed before wildcard", {"HGA3", "CG331", "CG321", "HGA2"}, true, 5.0},
        {"dihedral wildcard, axis reversed", {"HGA1", "CG321", "CG331", "HGA1"}, true, 4.0},
        // The wildcard works on the stored side only.
        {"query X against a named entry", {"X", "CG2O1", "CG311", "HGA1"}, true, 2.0},
        {"query X without wildcard entry", {"X", "CG331"}, false, 0.0},
        {"dihedral not covered", {"HGA1", "CG2O1", "CG321", "NG2S1"}, false, 0.0},
        {"exact improper", {"CG2O1", "CG331", "NG2S1", "OG2D1"}, true, 65.0},
        {"reversed improper", {"OG2D1", "NG2S1", "CG331", "CG2O1"}, true, 65.0},
        {"wildcard improper", {"HGA1", "CG331", "NG2S1", "CG2O1"}, true, 15.0},
        {"wildcard improper reversed", {"CG2O1", "NG2S1", "CG331", "HGA1"}, true, 15.0},
        {"improper not covered", {"HGA1", "NG2S1", "CG2O1", "CG331"}, false, 0.0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const std::vector<std::string>& t = test.types;
        // The -1 sentinels are values no entry holds, so an unchanged output record can be told
        // apart from one the lookup wrote.
        double value = -1.0;
        bool found = false;
        if (t.size() == 2) {
            CHARMMParameterFiles::BondParam bond;
            bond.Kb = -1.0;
            found = library.GetBondParam(t[0], t[1], bond);
            value = bond.Kb;
        } else if (t.size() == 3) {
            CHARMMParameterFiles::AngleParam angle;
            angle.Ktheta = -1.0;
            found = library.GetAngleParam(t[0], t[1], t[2], angle);
            value = angle.Ktheta;
        } else {
            // Dihedral and improper tables are both asked; the case names which one answers.
            const bool improper = std::string(test.what).find("improper") != std::string::npos;
            if (improper) {
                CHARMMParameterFiles::ImproperParam param;
                param.Kpsi = -1.0;
                found = library.GetImproperParam(t[0], t[1], t[2], t[3], param);
                value = param.Kpsi;
            } else {
                // The vector starts with one term so that terms.at(0) can be read when nothing is
                // found. A found entry replaces the whole vector.
                std::vector<DihedralParam> terms(1);
                terms[0].Kchi = -1.0;
                found = library.GetDihedralParam(t[0], t[1], t[2], t[3], terms);
                value = terms.at(0).Kchi;
            }
        }
        EXPECT_EQ(found, test.found);
        // Not found leaves the caller's record as it was.
        EXPECT_EQ(value, test.found ? test.value : -1.0);
    }

    // A found dihedral replaces the caller's vector with all terms of the entry.
    std::vector<DihedralParam> terms(5);
    // The query matches only "X CG2O1 CG311 X", whose two terms (2.0, n 2) and (2.5, n 3, 90.0)
    // replace the five default terms.
    ASSERT_TRUE(library.GetDihedralParam("HGA2", "CG2O1", "CG311", "NG2S1", terms));
    ASSERT_EQ(terms.size(), 2u);
    EXPECT_EQ(terms[1].n, 3);
    EXPECT_EQ(terms[1].delta, 90.0);

    // Nonbonded lookups take the exact type only.
    CHARMMParameterFiles::LennardJonesParam nonbonded;
    ASSERT_TRUE(library.GetLennardJonesParam("HGA3", nonbonded));
    EXPECT_EQ(nonbonded.RminHalf, 1.32);
    // The sentinel shows that a failed nonbonded lookup leaves the output record untouched, even
    // though an "X" entry is stored.
    nonbonded.epsilon = 7.0;
    EXPECT_FALSE(library.GetLennardJonesParam("HGA1", nonbonded));
    EXPECT_EQ(nonbonded.epsilon, 7.0);
}

// The text built into the program: the published CGenFF 3.1 parameter file.
TEST(CHARMMParameterFilesTest, BuiltInCGenFFText) {
    // Initialize parses the built-in text without a file name, so the filename list stays empty.
    CHARMMParameterFiles library;
    library.Initialize();
    EXPECT_TRUE(library.GetFilenames().empty());
    EXPECT_EQ(library.GetBondTable().size(), 501u);

    EXPECT_EQ(library.GetAngleTable().size(), 1553u);
    // 1553 angles minus 1235 without a Urey-Bradley term leaves 318 that carry both Kub and S0.
    int withoutUreyBradley = 0;
    for (const auto& angle : library.GetAngleTable()) {
        if (angle.second.Kub == 0.0 && angle.second.S0 == 0.0) ++withoutUreyBradley;
    }
    EXPECT_EQ(withoutUreyBradley, 1235);

    EXPECT_EQ(library.GetDihedralTable().size(), 3218u);
    std::size_t terms = 0, multiTerm = 0, mostTerms = 0;
    for (const auto& dihedral : library.GetDihedralTable()) {
        terms += dihedral.second.size();
        if (dihedral.second.size() >= 2) ++multiTerm;
        mostTerms = std::max(mostTerms, dihedral.second.size());
        // A multiplicity of 0 would mean a term was read from an improper-style line or a bad
        // column.
        for (const DihedralParam& term : dihedral.second) EXPECT_NE(term.n, 0);
    }
    // 3921 terms spread over 3218 keys, with 433 keys holding two to five terms each.
    EXPECT_EQ(terms, 3921u);
    EXPECT_EQ(multiTerm, 433u);
    EXPECT_EQ(mostTerms, 5u);

    EXPECT_EQ(library.GetImproperTable().size(), 125u);
    EXPECT_EQ(library.GetLennardJonesTable().size(), 155u);
    int without14 = 0;
    for (const auto& entry : library.GetLennardJonesTable()) {
        const auto& p = entry.second;
        // Entries whose 1-4 pair equals the normal pair came from 4-word lines or from 7-word
        // lines that repeat the values. The other 19 of the 155 entries differ.
        if (p.epsilon14 == p.epsilon && p.RminHalf14 == p.RminHalf) ++without14;
    }
    EXPECT_EQ(without14, 136);

    // Entries at the start of the bond and angle sections, found by their reversed keys, and
    // the first dihedral entry, a single term.
    CHARMMParameterFiles::BondParam bond;
    EXPECT_TRUE(library.GetBondParam("NG1T1", "CG1N1", bond));
    CHARMMParameterFiles::AngleParam angle;
    EXPECT_TRUE(library.GetAngleParam("NG1T1", "CG1N1", "CG331", angle));
    std::vector<DihedralParam> dihedral;
    // A dihedral from the built-in text, looked up by its stored order, that holds exactly one
    // term.
    ASSERT_TRUE(library.GetDihedralParam("CG2R53", "CG251O", "CG25C1", "CG2R53", dihedral));
    EXPECT_EQ(dihedral.size(), 1u);
    // The commented-out line just before it is no term.
    EXPECT_FALSE(library.GetDihedralParam("HGA3", "CG1T1", "CG1T1", "HGA3", dihedral));
    // The text holds no wildcard entries, so an untyped atom finds nothing.
    EXPECT_FALSE(library.GetBondParam("X", "CG331", bond));
    EXPECT_FALSE(library.GetAngleParam("X", "CG331", "HGA3", angle));

    // A second Initialize replaces the records and doubles every term list.
    library.Initialize();
    EXPECT_EQ(library.GetBondTable().size(), 501u);
    EXPECT_EQ(library.GetImproperTable().size(), 125u);
    terms = 0;
    for (const auto& entry : library.GetDihedralTable()) terms += entry.second.size();
    EXPECT_EQ(terms, 2u * 3921u);
}

namespace {

// The array is taken by value, so the caller's key stays unchanged and the reversed copy is
// returned.
template <std::size_t N>
std::array<std::string, N> Reversed(std::array<std::string, N> key) {
    std::reverse(key.begin(), key.end());
    return key;
}

// What a lookup by key and by reversed key must answer for a stored key: the record stored
// under the key asked for, else the one under the other order.
template <typename Table, typename Lookup>
void CheckLookupsOfEveryKey(const Table& table, Lookup lookup, const char* what) {
    for (const auto& entry : table) {
        SCOPED_TRACE(std::string(what) + " " + testing::PrintToString(entry.first));
        const auto reversed = Reversed(entry.first);
        const auto found = table.find(reversed);
        EXPECT_TRUE(lookup(entry.first, entry.second));
        EXPECT_TRUE(lookup(reversed, found == table.end() ? entry.second : found->second));
    }
}

// The fields are compared with == because both sides should come from the same parsed words, with
// no arithmetic in between.
bool SameBond(const CHARMMParameterFiles::BondParam& a, const CHARMMParameterFiles::BondParam& b) {
    return a.Kb == b.Kb && a.b0 == b.b0;
}

bool SameAngle(const CHARMMParameterFiles::AngleParam& a, const CHARMMParameterFiles::AngleParam& b) {
    return a.Ktheta == b.Ktheta && a.theta0 == b.theta0 && a.Kub == b.Kub && a.S0 == b.S0;
}

// Terms must match in count and in order, so the lookup has to return the entry's terms as stored,
// not sorted or merged.
bool SameTerms(const std::vector<DihedralParam>& a, const std::vector<DihedralParam>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].Kchi != b[i].Kchi || a[i].n != b[i].n || a[i].delta != b[i].delta) return false;
    }
    return true;
}

}  // namespace

// Every key of the built-in text is found as written and reversed, with the record stored
// under it, and every number lies where its column's physical meaning puts it: a column read
// into the wrong field shows up here.
TEST(CHARMMParameterFilesTest, BuiltInTextLookupsAndRanges) {
    CHARMMParameterFiles library;
    library.Initialize();
    typedef CHARMMParameterFiles Library;

    // Each lambda fills a fresh record, so a lookup that returned true without writing would fail
    // the field comparison.
    CheckLookupsOfEveryKey(library.GetBondTable(), [&](const Library::BondKey& k, const Library::BondParam& want) {
        Library::BondParam got;
        return library.GetBondParam(k[0], k[1], got) && SameBond(got, want);
    }, "bond");
    CheckLookupsOfEveryKey(library.GetAngleTable(), [&](const Library::AngleKey& k, const Library::AngleParam& want) {
        Library::AngleParam got;
        return library.GetAngleParam(k[0], k[1], k[2], got) && SameAngle(got, want);
    }, "angle");
    CheckLookupsOfEveryKey(library.GetDihedralTable(),
                           [&](const Library::DihedralKey& k, const std::vector<DihedralParam>& want) {
        std::vector<DihedralParam> got;
        return library.GetDihedralParam(k[0], k[1], k[2], k[3], got) && SameTerms(got, want);
    }, "dihedral");
    CheckLookupsOfEveryKey(library.GetImproperTable(),
                           [&](const Library::ImproperKey& k, const Library::ImproperParam& want) {
        Library::ImproperParam got;
        return library.GetImproperParam(k[0], k[1], k[2], k[3], got) && got.Kpsi == want.Kpsi &&
               got.psi0 == want.psi0;
    }, "improper");

    for (const auto& entry : library.GetBondTable()) {
        const Library::BondParam& p = entry.second;
        // A b0 outside 0.5 to 3.0 would reveal Kb and b0 read in swapped columns, since force
        // constants here are far larger than bond lengths.
        EXPECT_TRUE(p.Kb > 0.0 && p.b0 > 0.5 && p.b0 < 3.0) << p.Kb << " " << p.b0;
    }
    for (const auto& entry : library.GetAngleTable()) {
        const Library::AngleParam& p = entry.second;
        EXPECT_TRUE(p.Ktheta > 0.0 && p.theta0 > 0.0 && p.theta0 <= 180.0) << p.Ktheta << " " << p.theta0;
        // A Urey-Bradley term has both its numbers, its 1-3 distance spanning two bonds.
        EXPECT_TRUE((p.Kub > 0.0 && p.S0 > 1.0 && p.S0 < 6.0) || (p.Kub == 0.0 && p.S0 == 0.0))
            << p.Kub << " " << p.S0;
    }
    for (const auto& entry : library.GetDihedralTable()) {
        for (const DihedralParam& p : entry.second) {
            // Multiplicity must be 1 to 6 and the phase within ±180. A swapped Kchi and delta
            // would usually break one of these bounds.
            EXPECT_TRUE(p.n >= 1 && p.n <= 6 && p.delta >= -180.0 && p.delta <= 180.0 && std::abs(p.Kchi) < 100.0)
                << p.Kchi << " " << p.n << " " << p.delta;
        }
    }
    for (const auto& entry : library.GetImproperTable()) {
        const Library::ImproperParam& p = entry.second;
        EXPECT_TRUE(std::abs(p.Kpsi) < 1000.0 && p.psi0 >= -180.0 && p.psi0 <= 180.0) << p.Kpsi << " " << p.psi0;
    }
    for (const auto& entry : library.GetLennardJonesTable()) {
        const Library::LennardJonesParam& p = entry.second;
        // Every entry must have a negative epsilon and a radius under 3 in both pairs, so a 1-4
        // pair read from the wrong words shows up as a positive or oversized value.
        EXPECT_TRUE(p.epsilon < 0.0 && p.RminHalf > 0.0 && p.RminHalf < 3.0 && p.epsilon14 < 0.0 &&
                    p.RminHalf14 > 0.0 && p.RminHalf14 < 3.0)
            << entry.first << " " << p.epsilon << " " << p.RminHalf << " " << p.epsilon14 << " " << p.RminHalf14;
    }
}

namespace {

// Prefixes each regex metacharacter with a backslash, so message text is matched literally. For
// example, "(in" becomes "\(in" and "." becomes "\.".
std::string RegexEscaped(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// The whole of standard output: the message, the reporting handler and one line feed.
std::string FatalMessage(const std::string& message, const std::string& handler) {
    // Only the line number ([0-9]+) and the handler's parameter list (.+) vary. The extra "\)"
    // closes the "(in ..." group, and the ^...\n$ anchors require one line feed with nothing
    // before or after. For "AddBondParams" the tail is
    // "CHARMMParameterFiles::AddBondParams\(.+\)\)\n$".
    return "^" + RegexEscaped("Error occurs: " + message + " (in src/CHARMMParameterFiles at line ") +
           "[0-9]+, void miravel::CHARMMParameterFiles::" + handler + "\\(.+\\)\\)\n$";
}

// Parses the text in a child process whose standard output goes to the captured stderr.
void ParseWithOutputCaptured(const std::string& text) {
    // stdout is flushed first, so text already buffered is written to the old descriptor. dup2
    // then points descriptor 1 at stderr, which EXPECT_EXIT captures. This runs only in the
    // death-test child, so the parent's stdout is untouched.
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    CHARMMParameterFiles library;
    library.Parse(text);
}

}  // namespace

// A failure must not look like success: status 1.
TEST(CHARMMParameterFilesDeathTest, NonNumericFieldsEndTheProcess) {
    // Text given straight to Parse is named in messages by this label, since it has no file name.
    const std::string label = CHARMMParameterFiles::BuiltInTextLabel;
    const struct {
        const char* text;
        const char* handler;
        std::string message;
    } cases[] = {
        {"BONDS\nA B x 1.0\n", "AddBondParams",
         "The bond parameters in \"" + label + "\" should be real numbers but not \"x\" and \"1.0\"."},
        {"BONDS\nA B 1.0 1.0e\n", "AddBondParams",
         "The bond parameters in \"" + label + "\" should be real numbers but not \"1.0\" and \"1.0e\"."},
        {"ANGLES\nA B C 1.0 y\n", "AddAngleParams",
         "The angle parameters in \"" + label + "\" should be real numbers but not \"1.0\" and \"y\"."},
        {"ANGLES\nA B C 1.0 2.0 3.0 z\n", "AddAngleParams",
         "The angle and Urey-Bradley parameters in \"" + label +
             "\" should be real numbers but not \"1.0\", \"2.0\", \"3.0\", and \"z\"."},
        {"DIHEDRALS\nA B C D k 2 0.0\n", "AddDihedralParams",
         "The dihedral parameters in \"" + label +
             "\" should be real numbers but not \"k\", \"2\" and \"0.0\"."},
        {"DIHEDRALS\nA B C D 1.0 2.0 0.0\n", "AddDihedralParams",
         "The dihedral parameters in \"" + label +
             "\" should be real numbers but not \"1.0\", \"2.0\" and \"0.0\"."},
        {"IMPROPER\nA B C D 1.0 0 p\n", "AddImproperParams",
         "The improper parameters in \"" + label + "\" should be real numbers but not \"1.0\" and \"p\"."},
        {"NONBONDED\nA 0.0 e 1.0\n", "AddLennardJonesParams",
         "The Lennard-Jones parameters in \"" + label +
             "\" should be real numbers but not \"e\" and \"1.0\"."},
        {"NONBONDED\nA 0.0 -0.1 1.0 0.0 -0.1 r\n", "AddLennardJonesParams",
         "The Lennard-Jones parameters in \"" + label +
             "\" should be real numbers but not \"-0.1\" and \"r\"."},
        // Lines before the bad one are stored silently; a format string in a word stays text.
        {"BONDS\nA B 1.0 2.0\nA %s%n 3.0 %d\n", "AddBondParams",
         "The bond parameters in \"" + label + "\" should be real numbers but not \"3.0\" and \"%d\"."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        // Each case forks, so the first bad line ends only the child. The child must exit with
        // status 1 and print exactly the pattern built by FatalMessage.
        EXPECT_EXIT(ParseWithOutputCaptured(test.text), testing::ExitedWithCode(1),
                    FatalMessage(test.message, test.handler));
    }
}
