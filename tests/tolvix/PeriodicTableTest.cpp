/*
 * Checks PeriodicTable lookups against a few full element records. Failed lookups must return
 * UnknownElement and leave the record untouched. Lookup by number and lookup by symbol must agree
 * for every entry from 0 to NumElements. The printed table must have its header, one line per
 * element and a closing rule.
 */
#include "PeriodicTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using miravel::PeriodicTable;

namespace {

// The expected record of one element; every field is compared exactly with these literals.
struct ElementCase {
    std::string symbol;
    int z;
    double weight, r1, r2, r3;
    int core, valence;
    double spin2p1;
};

// The lookup returns the atomic number, so the dummy symbol X returns 0 and still counts as found.
TEST(PeriodicTableTest, LookupBySymbolFillsTheWholeRecord) {
    const std::vector<ElementCase> cases = {
        {"X", 0, 0.0, 0.0, 0.0, 0.0, 0, 0, 1.0},
        {"H", 1, 1.00784, 0.32, 0.0, 0.0, 0, 1, 2.0},
        {"C", 6, 12.0096, 0.75, 0.67, 0.60, 2, 4, 3.0},
        {"Ne", 10, 20.1797, 0.67, 0.96, 0.0, 2, 8, 1.0},
        {"Cl", 17, 35.446, 0.99, 0.95, 0.93, 10, 7, 2.0},
        {"Ga", 31, 69.723, 1.24, 1.17, 1.21, 18, 13, 2.0},
        {"Co", 27, 58.933194, 1.11, 1.03, 0.96, 18, 9, 4.0},
        {"Fm", 100, 257.0, 1.67, 0.0, 0.0, 86, 14, 3.0},
        {"Og", 118, 294.0, 0.0, 0.0, 0.0, 86, 32, 1.0},
    };
    for (const ElementCase& c : cases) {
        PeriodicTable::ElementInformation info;
        ASSERT_EQ(PeriodicTable::GetElementInformation(c.symbol, info), c.z) << c.symbol;
        EXPECT_EQ(info.symbol, c.symbol);
        EXPECT_EQ(info.atomicNumber, c.z);
        EXPECT_EQ(info.weight, c.weight) << c.symbol;
        EXPECT_EQ(info.covalentRadiusI, c.r1) << c.symbol;
        EXPECT_EQ(info.covalentRadiusII, c.r2) << c.symbol;
        EXPECT_EQ(info.covalentRadiusIII, c.r3) << c.symbol;
        EXPECT_EQ(info.numCoreElectrons, c.core) << c.symbol;
        EXPECT_EQ(info.numValenceElectrons, c.valence) << c.symbol;
        EXPECT_EQ(info.spin2p1, c.spin2p1) << c.symbol;
    }
}

TEST(PeriodicTableTest, FailedLookupsLeaveTheRecordAlone) {
    // The record is filled with nitrogen first, so any failed lookup that wrote to it would show
    // in the checks at the end.
    PeriodicTable::ElementInformation info;
    ASSERT_EQ(PeriodicTable::GetElementInformation("N", info), 7);
    // Symbols must match in case and carry no spaces; the empty string, "D" and "Uue" match no
    // entry.
    for (const std::string symbol : {"co", "CO", "C ", " C", "", "D", "Uue"}) {
        EXPECT_EQ(PeriodicTable::GetElementInformation(symbol, info), PeriodicTable::UnknownElement) << symbol;
    }
    // Numbers below 0 or above the last element fail both for reading and for writing.
    for (const int z : {-1, 119, 1000}) {
        EXPECT_EQ(PeriodicTable::GetElementInformation(z, info), PeriodicTable::UnknownElement) << z;
        EXPECT_EQ(PeriodicTable::WriteElementInformation(z, info), PeriodicTable::UnknownElement) << z;
    }
    EXPECT_EQ(info.symbol, "N");
    EXPECT_EQ(info.atomicNumber, 7);
    EXPECT_EQ(info.covalentRadiusI, 0.71);
}

TEST(PeriodicTableTest, EverySymbolFindsItsOwnAtomicNumber) {
    // The bound is inclusive, so NumElements is itself a valid atomic number, and X at 0 is
    // checked too.
    for (int z = 0; z <= PeriodicTable::NumElements; ++z) {
        PeriodicTable::ElementInformation byNumber, bySymbol;
        ASSERT_EQ(PeriodicTable::GetElementInformation(z, byNumber), z);
        EXPECT_EQ(PeriodicTable::GetElementInformation(byNumber.symbol, bySymbol), z);
        // Core electrons follow the noble-gas shells 0, 2, 10, 18, 36, 54, 86.
        const int core = z <= 2 ? 0 : z <= 10 ? 2 : z <= 18 ? 10 : z <= 36 ? 18 : z <= 54 ? 36 : z <= 86 ? 54 : 86;
        EXPECT_EQ(bySymbol.numCoreElectrons, core) << z;
        // Only the dummy and the heaviest elements lack a single-bond radius.
        EXPECT_EQ(bySymbol.covalentRadiusI == 0.0, z == 0 || z >= 110) << z;
    }
}

TEST(PeriodicTableTest, ListingHasOneLinePerRealElement) {
    testing::internal::CaptureStdout();
    PeriodicTable::List();
    const std::string text = testing::internal::GetCapturedStdout();
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    for (std::string::size_type end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    // Every line must end in a line feed, so no text is left after the last one.
    ASSERT_EQ(start, text.size());
    // Seven lines of sources, rule and header, one line per element, then the closing rule;
    // element Z thus sits at index Z + 6, which puts H at 7 and Og at 124.
    ASSERT_EQ(lines.size(), 7u + 118u + 1u);
    EXPECT_EQ(lines[0], "Data sources:");
    EXPECT_EQ(lines[4], std::string(65, '-'));
    EXPECT_EQ(lines[5], "  Charge Symbol     CovRI    CovRII   CovRIII    Weight  Spin*2+1");
    EXPECT_EQ(lines[7], "       1      H     0.320     0.000     0.000     1.008         2");
    EXPECT_EQ(lines[124], "     118     Og     0.000     0.000     0.000   294.000         1");
    EXPECT_EQ(lines[125], std::string(65, '-'));
}

}  // namespace
