/*
 * Tests that InputFile reads an eleven-line input file, each line stripped of blanks and of any
 * "#" comment, into its fields. They also check that any faulty, missing or out-of-range line
 * stops the process with status 1 and a message quoting that line. Each test writes a temporary
 * file from GoodLines, with one line changed where needed. Refusals are run through RunInChild so
 * that the exit status and the printed output can be checked.
 */
#include "InputFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "ForkCapture.h"

using quenvar::InputFile;

namespace {

// Index 0 holds the result name, 1 the components file, 2 the family codes, then population, max
// generations, scout limit, saved minima, cutoff, minimum distance, minimum density and energy
// tolerance.
const std::vector<std::string> GoodLines = {
    "results", "comp.txt", "31", "10", "20", "5", "8", "2", "1.5", "0.8", "0.01"};

std::string WriteFile(const std::string& text) {
    // Static, so every call in this process gets a new path; the process id keeps test processes
    // running at the same time from sharing files.
    static int counter = 0;
    const std::string path = ::testing::TempDir() + "input" + std::to_string(getpid()) + "_" + std::to_string(counter++) + ".txt";
    // Binary mode writes the text byte for byte, so the "\r\n" endings of CrlfLinesReadLikeLf
    // reach the reader unchanged.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    // Every line, the last included, ends with a line feed.
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

// The message of the error block for a fault on `raw` with `sentence`.
std::string Message(const std::string& path, const std::string& raw, const std::string& sentence) {
    // For example, path "/t/a.txt", raw "0" and a sentence S give "Error occurs: Error input in [
    // /t/a.txt ] near \n    0\nS\n".
    return "Error occurs: Error input in [ " + path + " ] near \n    " + raw + "\n" + sentence + "\n";
}

// Reads the good file with line `line` (from 0) replaced by `raw`; expects the run to stop with
// the message of that line and `sentence`.
void ExpectRefused(int line, const std::string& raw, const std::string& sentence) {
    std::vector<std::string> lines = GoodLines;
    lines[line] = raw;
    const std::string path = WriteFile(Join(lines));
    // The refusal ends the process, so the constructor runs in a child whose exit status and
    // output are captured.
    const ChildResult r = RunInChild([&] { InputFile in(path); });
    EXPECT_EQ(r.status, 1) << raw;
    // A substring search, so any output printed around the error block does not matter.
    EXPECT_NE(r.output.find(Message(path, raw, sentence)), std::string::npos)
        << "line " << line + 1 << " '" << raw << "' gave:\n" << r.output;
}

}  // namespace

TEST(InputFile, ReadsEveryField) {
    std::vector<std::string> lines = GoodLines;
    // Leading blanks, a tab and a trailing comment are all stripped from a name.
    lines[0] = "  results\t # where the minima go";
    // Codes may come in any order, repeat and carry a "+"; the field holds each code once, sorted
    // ascending.
    lines[2] = "37 31\t33 31 +32";
    lines[3] = " 12 # population";
    lines[7] = "+1";
    // Only the first eleven lines are read, so even "#" characters here cause no error.
    lines.push_back("anything after line eleven is ignored ###");
    const InputFile in(WriteFile(Join(lines)));
    EXPECT_EQ(in.result_name, "results");
    EXPECT_EQ(in.components_file_name, "comp.txt");
    EXPECT_EQ(in.dimension, 3);
    EXPECT_EQ(in.crystal_families, (std::vector<int>{31, 32, 33, 37}));
    EXPECT_EQ(in.abc_args.population_size, 12);
    EXPECT_EQ(in.abc_args.max_generations, 20);
    EXPECT_EQ(in.abc_args.scout_limit, 5);
    EXPECT_EQ(in.abc_args.num_saved_minima, 8);
    EXPECT_EQ(in.cutoff, 1);
    EXPECT_DOUBLE_EQ(in.abc_args.min_distance, 1.5);
    EXPECT_DOUBLE_EQ(in.abc_args.min_density, 0.8);
    EXPECT_DOUBLE_EQ(in.energy_tolerance, 0.01);
}

TEST(InputFile, AcceptedNumberForms) {
    struct Case { int line; std::string text; double value; };
    const std::vector<Case> cases = {
        {4, "2147483647", 2147483647.0}, {3, "+12", 12},  {8, "1", 1},     {8, "0.5", 0.5},
        {8, ".5", 0.5},                  {8, "5.", 5.0},  {8, "+0.5", 0.5}, {8, "5e-1", 0.5},
        {10, "5E-1", 0.5},               {9, "2.5e+1", 25.0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = GoodLines;
        lines[c.line] = c.text;
        const InputFile in(WriteFile(Join(lines)));
        // Integer fields are widened to double so that one exact comparison serves every case;
        // each expected value is exactly representable.
        const double got = c.line == 3 ? in.abc_args.population_size
                           : c.line == 4 ? in.abc_args.max_generations
                           : c.line == 8 ? in.abc_args.min_distance
                           : c.line == 9 ? in.abc_args.min_density
                                         : in.energy_tolerance;
        EXPECT_EQ(got, c.value) << "line " << c.line + 1 << ": " << c.text;
    }
}

// With CRLF endings the "\r" must not stay in the name or break the number on the last line.
TEST(InputFile, CrlfLinesReadLikeLf) {
    std::string text;
    for (const std::string& l : GoodLines) text += l + "\r\n";
    const InputFile in(WriteFile(text));
    EXPECT_EQ(in.result_name, "results");
    EXPECT_DOUBLE_EQ(in.energy_tolerance, 0.01);
}

TEST(InputFile, RejectsEachBadLineWithItsMessage) {
    // Indexed by line number; the wording must match the program's output character for character,
    // and "%s" marks where the offending text is quoted.
    const std::vector<std::string> sentence = {
        "Cannot read the result file name.",
        "Cannot read the crystal components file name.",
        "The crystal family must be given as a positive integer but not \"%s\".",
        "The population must be given as a positive integer but not \"%s\".",
        "The max generation number must be given as a positive integer but not \"%s\".",
        "The scout number must be given as a positive integer but not \"%s\".",
        "The number of local minima to be saved must be given as a positive integer but not \"%s\".",
        "The cutfoff must be given as a positive integer but not \"%s\".",
        "The minimum discance must be given as a positive real number but not \"%s\".",
        "The minimum density must be given as a positive real number but not \"%s\".",
        "The minimum energy must be given as a positive real number but not \"%s\".",
    };
    // raw is written to the file and quoted in the message head; trimmed is the text the sentence
    // quotes, with blanks and comment removed, so "0 # none" gives "0".
    struct Case { int line; std::string raw; std::string trimmed; };
    const std::vector<Case> cases = {
        {0, "two words", "two words"},    {0, "", ""},
        {1, "# only a comment", ""},      {2, "31,32", "31,32"},
        {2, "31 cubic 33", "31 cubic 33"}, {3, "-12", "-12"},
        {3, "0", "0"},                     {3, "12.0", "12.0"},
        {3, "1e3", "1e3"},                 {3, "12 13", "12 13"},
        {3, "", ""},                       {3, "  # comment only", ""},
        {3, "2147483648", "2147483648"},   {4, "x", "x"},
        {5, "0", "0"},                     {6, "-1", "-1"},
        {7, "0 # none", "0"},              {8, "0", "0"},
        {8, "0.0", "0.0"},                 {8, "-0.5", "-0.5"},
        {8, ".", "."},                     {8, "1e", "1e"},
        {8, "1e-400", "1e-400"},  // below the smallest double: zero
        {9, "0.8 g/cm3", "0.8 g/cm3"},     {9, "1,5", "1,5"},
        {10, "inf", "inf"},                {10, "nan", "nan"},
    };
    for (const Case& c : cases) {
        std::string expected = sentence[c.line];
        const std::size_t hole = expected.find("%s");
        if (hole != std::string::npos) expected.replace(hole, 2, c.trimmed);
        ExpectRefused(c.line, c.raw, expected);
    }
}

TEST(InputFile, EmptyFamilyLineAndShortFilesAreRejected) {
    // A family line without codes would leave the run without a reference crystal.
    std::vector<std::string> lines = GoodLines;
    // A line holding only a comment strips to nothing.
    lines[2] = "   # no codes";
    std::string path = WriteFile(Join(lines));
    ChildResult r = RunInChild([&] { InputFile in(path); });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(Message(path, lines[2],
                                    "At least one crystal family code from 31 to 37 is required.")),
              std::string::npos)
        << r.output;

    // Missing lines read as empty lines, with or without a final line feed.
    for (const std::string& text : {std::string("results\ncomp.txt\n31\n10\n20"),
                                    std::string("results\ncomp.txt\n31\n10\n20\n")}) {
        // The file stops after the max generation line, so the scout line, the first missing one,
        // is read as "" and refused.
        path = WriteFile(text);
        r = RunInChild([&] { InputFile in(path); });
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find(Message(path, "",
                                        "The scout number must be given as a positive integer but not \"\".")),
                  std::string::npos)
            << r.output;
    }

    // Every line counts: a blank line after line 2 shifts the family codes to line 4.
    lines = GoodLines;
    // The blank line becomes the components file name and "comp.txt" falls to the family line,
    // which then yields no codes.
    lines.insert(lines.begin() + 2, "");
    path = WriteFile(Join(lines));
    r = RunInChild([&] { InputFile in(path); });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("At least one crystal family code"), std::string::npos) << r.output;
}

// Numbers a double cannot hold, and sizes whose arrays no machine could hold, are refused as
// soon as their line is read; a cutoff or population is refused before anything is allocated.
TEST(InputFile, RefusesNumbersOutOfRangeAndSizesBeyondMemory) {
    struct Case { int line; std::string raw; std::string sentence; };
    const std::vector<Case> cases = {
        {8, "1e400", "The number \"1e400\" is out of range."},
        {9, "0e400 # zero digits, huge exponent", "The number \"0e400\" is out of range."},
        {10, "-1e400", "The number \"-1e400\" is out of range."},
        {10, "1e99999999999", "The number \"1e99999999999\" is out of range."},
        {3, "2147483647", "A population of 2147483647 crystals cannot be held in memory."},
        {7, "2147483647", "The neighbour cells of a cutoff of 2147483647 cannot be held in memory."},
        {7, "1000", "The neighbour cells of a cutoff of 1000 cannot be held in memory."},
    };
    // "0e400" is refused for its exponent even though its value would be zero; 2147483647 passes
    // the integer check and is refused only for its size, and a cutoff of 1000 is refused as well.
    for (const Case& c : cases) ExpectRefused(c.line, c.raw, c.sentence);
}

TEST(InputFile, FileThatCannotBeReadIsReported) {
    // A directory opens but holds no lines.
    for (const std::string& path : {std::string("/nonexistent/input.txt"), ::testing::TempDir()}) {
        const ChildResult r = RunInChild([&] { InputFile in(path); });
        EXPECT_EQ(r.status, 1);
        // The nonexistent path and the directory both produce the same open error.
        EXPECT_NE(r.output.find("Error occurs: Cannot open input file [ " + path + " ]."), std::string::npos)
            << r.output;
    }
}
