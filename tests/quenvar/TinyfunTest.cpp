/*
 * Tests the tinyfun helpers: uniform draws in [0, 1), a random index that avoids one value,
 * trimming input at comments and blanks, case change, repeated replacement, and directory
 * creation.
 */
#include "tinyfun.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

using namespace quenvar;

TEST(Random, Rand01StaysInUnitInterval) {
    for (int i = 0; i < 100000; ++i) {
        const double r = rand01();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
}

TEST(Random, RandNotNCorners) {
    // Width one: every draw gives the excluded index; the hundredth is returned all the same.
    EXPECT_EQ(randnotn(0, 1, 0), 0);
    // An excluded index outside the range never interferes.
    for (int i = 0; i < 1000; ++i) {
        const int v = randnotn(3, 7, 42);
        EXPECT_GE(v, 3);
        EXPECT_LT(v, 7);
    }
    // Width two with 1 excluded leaves only 0, so every draw must be 0.
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(randnotn(0, 2, 1), 0);
    std::vector<int> seen(5, 0);
    // 5000 draws over five values: about 1250 each are expected, so each allowed index surely
    // appears and index 2 never does.
    for (int i = 0; i < 5000; ++i) ++seen[randnotn(0, 5, 2)];
    EXPECT_EQ(seen[2], 0);
    for (int k : {0, 1, 3, 4}) EXPECT_GT(seen[k], 0);
}

TEST(Text, TrimInput) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {" \t word \t# comment # more", "word"}, {"# only a comment", ""}, {" \t  \t", ""},
        {"", ""}, {"a b\r", "a b"}, {"\vx\f", "\vx\f"}, {"x#", "x"},
    };
    // Only spaces, tabs and carriage returns are trimmed; vertical tab and form feed stay.
    for (const auto& c : cases) EXPECT_EQ(triminput(c.first), c.second) << c.first;
}

TEST(Text, CaseAndReplace) {
    EXPECT_EQ(ToLowerCase("Cl Br-1\xc3\x84"), "cl br-1\xc3\x84");
    EXPECT_EQ(ToUpperCase("cl q1"), "CL Q1");
    // "aaa" goes to "aa", then "a": replacement repeats until no match remains.
    EXPECT_EQ(replaceall("aaa", "aa", "a"), "a");
    EXPECT_EQ(replaceall("x-y-z", "-", "+"), "x+y+z");
    // Replacements that would never end leave the text as it was.
    EXPECT_EQ(replaceall("abc", "", "x"), "abc");
    EXPECT_EQ(replaceall("abc", "b", "bb"), "abc");
}

TEST(Files, MakeDirCreatesOnlyOnce) {
    const std::string path = ::testing::TempDir() + "makedir_test_dir";
    // Removed first so a directory left by an earlier run cannot make the first call fail.
    rmdir(path.c_str());
    EXPECT_TRUE(makedir(path));
    EXPECT_FALSE(makedir(path));
    EXPECT_FALSE(makedir(::testing::TempDir() + "no/such/parent"));
    rmdir(path.c_str());
}
