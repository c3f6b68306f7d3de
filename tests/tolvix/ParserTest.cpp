/*
 * Tests Parser's static text helpers against tables. The parsers of integers, reals and number
 * ranges return whether the whole text was read. Each row starts the output from a sentinel (99 or
 * 9), so the row also shows whether a failed parse wrote nothing or stored the number read before
 * the first bad character. The remaining tests cover comment trimming, regularizing multi-line
 * text, splitting into words and ASCII case conversion.
 */
#include "Parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using miravel::Parser;

namespace {

struct IntCase {
    std::string text;
    bool ok;
    int value;  // expected output; the start value 99 when nothing could be read
};

// Surrounding spaces and tabs and a leading sign are accepted. Values outside int leave the output
// untouched. Trailing text such as "12x", "1.0", "0x10" or "7\r" fails after the leading number
// has been stored.
TEST(ParserTest, ParseIntegerTable) {
    // INT_MIN is written as -2147483647 - 1 because 2147483648 is not an int. The last row holds a
    // NUL byte: the parse succeeds with 12, so nothing after the NUL is read.
    const std::vector<IntCase> cases = {
        {" -42\t", true, -42},
        {"+7", true, 7},
        {"007", true, 7},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 99},
        {"-2147483649", false, 99},
        {"- 7", false, 99},
        {"+", false, 99},
        {"", false, 99},
        {"   ", false, 99},
        {"abc", false, 99},
        {"0x10", false, 0},
        {"1 2", false, 1},
        {"1.0", false, 1},
        {"1e3", false, 1},
        {"7\r", false, 7},
        {"12x", false, 12},
        {std::string("12\0x", 4), true, 12},
    };
    for (const IntCase& c : cases) {
        int value = 99;
        EXPECT_EQ(Parser::ParseInteger(c.text, value), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
}

struct RealCase {
    std::string text;
    bool ok;
    double value;  // expected output; the start value 99 when nothing could be read
};

TEST(ParserTest, ParseRealNumberTable) {
    // Reals may lack an integer or fraction part ("5.", ".5") and may carry a signed E exponent.
    // An exponent without digits, "inf", "nan" and a lone dot are rejected. "1,5", "1d5" and "3.5
    // kcal" fail with the number before the bad character stored.
    const std::vector<RealCase> cases = {
        {"1.5e3", true, 1500.0},
        {" .5 ", true, 0.5},
        {"-.5", true, -0.5},
        {"5.", true, 5.0},
        {"12", true, 12.0},
        {"\t-3.25\t ", true, -3.25},
        {"1E+05", true, 100000.0},
        {"1.5E-03", true, 1.5e-3},
        {"2.e+1", true, 20.0},
        {"1.23", true, 1.23},
        {"1e", false, 99.0},
        {"1e+", false, 99.0},
        {"1.5E", false, 99.0},
        {".", false, 99.0},
        {"e5", false, 99.0},
        {"inf", false, 99.0},
        {"nan", false, 99.0},
        {"- 1", false, 99.0},
        {"", false, 99.0},
        {"1,5", false, 1.0},
        {"1d5", false, 1.0},
        {"0x10", false, 0.0},
        {"1.5\r", false, 1.5},
        {"3.5 kcal", false, 3.5},
        {std::string("2.5\0x", 5), true, 2.5},
    };
    for (const RealCase& c : cases) {
        double value = 99.0;
        EXPECT_EQ(Parser::ParseRealNumber(c.text, value), c.ok) << '"' << c.text << '"';
        // EXPECT_DOUBLE_EQ allows a few units in the last place, so rows such as 1.23 need not
        // round exactly as the compiler's literal does.
        EXPECT_DOUBLE_EQ(value, c.value) << '"' << c.text << '"';
    }
}

TEST(ParserTest, ParseRealNumberKeepsTheSignOfZero) {
    for (const char* text : {"-0", "-0.000"}) {
        double value = 1.0;
        ASSERT_TRUE(Parser::ParseRealNumber(text, value)) << text;
        EXPECT_EQ(value, 0.0) << text;
        // -0.0 equals 0.0 under ==, so only signbit shows that the minus sign was kept.
        EXPECT_TRUE(std::signbit(value)) << text;
    }
}

struct RangeCase {
    std::string text;
    bool ok;
    std::pair<int, int> range;  // expected output; start value (9, 9)
};

TEST(ParserTest, ParseNumberRangeTable) {
    // A range is one integer or two integers joined by a dash, and the first dash after the first
    // number separates them, so "-3--1" reads -3 and -1. Unlike ParseInteger, a leading space
    // fails before anything is stored, while "3 - 5", "3-" and "3-5-7" fail after storing the
    // parts already read.
    const std::vector<RangeCase> cases = {
        {"3", true, {3, 3}},
        {"3-5", true, {3, 5}},
        {"5-3", true, {5, 3}},
        {"-3--1", true, {-3, -1}},
        {"-3-5", true, {-3, 5}},
        {"3--5", true, {3, -5}},
        {"3 - 5", false, {3, 9}},
        {" 3", false, {9, 9}},
        {"3-", false, {3, 9}},
        {"3-5-7", false, {3, 5}},
        {"", false, {9, 9}},
    };
    for (const RangeCase& c : cases) {
        std::pair<int, int> range(9, 9);
        EXPECT_EQ(Parser::ParseNumberRange(c.text, range), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(range, c.range) << '"' << c.text << '"';
    }
}

// The first word is a name. Values are appended after the vector's existing contents. The first
// word that is no number stops the parse and prints a message, with no line feed, on standard
// output. The values read before it stay, so 7.0 is kept and 1 and 2.5 are added.
TEST(ParserTest, ParseRealVectorStopsAtTheFirstBadWord) {
    std::vector<double> values = {7.0};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Parser::ParseRealVector({"cell", "1", "2.5", "x", "4"}, values));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid argument \"x\" for \"cell\"!");
    EXPECT_EQ(values, (std::vector<double>{7.0, 1.0, 2.5}));

    values.clear();
    // A name alone is a valid empty list and adds nothing.
    EXPECT_TRUE(Parser::ParseRealVector({"cell"}, values));
    EXPECT_TRUE(values.empty());
    EXPECT_TRUE(Parser::ParseRealVector({"cell", " 1 ", "-2e1"}, values));
    EXPECT_EQ(values, (std::vector<double>{1.0, -20.0}));
    EXPECT_FALSE(Parser::ParseRealVector({}, values));
}

TEST(ParserTest, TrimTable) {
    // Trim cuts the text at the first comment character, then strips spaces, tabs, carriage
    // returns and line feeds from both ends; vertical tabs and form feeds stay, as the last row
    // shows.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  BONDS  ! comment\r", "BONDS"},
        {"! only a comment", ""},
        {" \t\r\n", ""},
        {"", ""},
        {"a ! b ! c", "a"},
        {"\r\n  x y  \t", "x y"},
        {"\vword\f", "\vword\f"},
    };
    for (const auto& c : cases) EXPECT_EQ(Parser::Trim('!', c.first), c.second) << c.first;
}

TEST(ParserTest, RegularizeTable) {
    // Regularize removes comments, trims every line, drops lines left empty and turns "\r\n" into
    // "\n". The result ends in a line feed only when the last kept line was followed by one: "a\n
    // " keeps it and "a\nb" gets none.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a # c\n   \n b", "a\nb"},
        {"a\nb\n", "a\nb\n"},
        {"a\nb", "a\nb"},
        {"a\n  ", "a\n"},
        {"a\n", "a\n"},
        {"", ""},
        {"# only\n\n  \t\n", ""},
        {"x\r\n y \r\n", "x\ny\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Parser::Regularize('#', c.first), c.second) << c.first;
}

TEST(ParserTest, SplitSentenceTable) {
    // Words are split at all six C white-space characters, quotes do not group words, and bytes
    // above 127 stay inside their word.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"  CG2R61\tCG2R61 \t 1.5\r\n", {"CG2R61", "CG2R61", "1.5"}},
        {"", {}},
        {" \t\r\n\v\f", {}},
        {"a\vb\fc", {"a", "b", "c"}},
        {"\"a b\"", {"\"a", "b\""}},
        {"\xC3\xA9t\xC3\xA9 x", {"\xC3\xA9t\xC3\xA9", "x"}},
    };
    for (const auto& c : cases) {
        // The stale word must be gone afterwards, so the output is replaced, not appended to.
        std::vector<std::string> words = {"stale"};
        Parser::SplitSentence(c.first, words);
        EXPECT_EQ(words, c.second) << c.first;
    }
}

// Bytes above 127, such as 0xE9 and 0xC9, pass through unchanged next to letters that are
// converted.
TEST(ParserTest, CaseConversionChangesOnlyAsciiLetters) {
    EXPECT_EQ(Parser::ToUpperCase("cg2r61"), "CG2R61");
    EXPECT_EQ(Parser::ToLowerCase("END"), "end");
    EXPECT_EQ(Parser::ToUpperCase("a-1_\xE9z"), "A-1_\xE9Z");
    EXPECT_EQ(Parser::ToLowerCase("A-1_\xC9Z"), "a-1_\xC9z");
}

}  // namespace
