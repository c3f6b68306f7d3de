#include "InputFile.h"

#include <algorithm>
#include <boost/spirit/include/classic_core.hpp>
#include <climits>
#include <cmath>
#include <sstream>

#include "RunStatus.h"
#include "tinyfun.h"

namespace quenvar {

namespace {

namespace sp = boost::spirit::classic;

const char* const MessageHead = "Error input in [ %s ] near \n    %s\n";

// Each grammar must consume the whole trimmed line; no blanks are skipped.
bool ParseToken(const std::string& s) { return FullMatch(s, +sp::graph_p); }

bool ParseInt(const std::string& s, int& value) { return FullMatch(s, sp::int_p[sp::assign_a(value)]); }

bool ParseReal(const std::string& s, double& value) { return FullMatch(s, sp::real_p[sp::assign_a(value)]); }

// Bytes of a population of crystals before any molecule is known: the population reserves room
// for twice its size and every phase copies it once, so three crystals per member.
double PopulationBytes(int population) { return 3.0 * population * sizeof(Crystal); }

// Neighbour cells of a cutoff K: (2K + 1)^3 cells. The run's list holds three ints per cell and
// every crystal of the population a half block of three ints and six doubles per pair of cells.
// The flattened lists are indexed by int.
bool CellsFit(int cutoff, int population) {
    const double side = 2.0 * cutoff + 1.0;
    const double cells = side * side * side;
    const double perCrystal = 0.5 * cells * (3 * sizeof(int) + 6 * sizeof(double));
    return 3.0 * cells <= INT_MAX &&
           FitsInMemory(3.0 * cells * sizeof(int) + 3.0 * population * perCrystal);
}

}  // namespace

InputFile::InputFile(const std::string& fileName) : file_name(fileName), dimension(3) {
    std::string text;
    if (!ReadWholeFile(file_name, text))
        RunStatus::ErrorTermination("Cannot open input file [ %s ].", file_name.c_str());
    LineReader reader(text);
    std::vector<std::string> raw(11), line(11);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        raw[i] = reader.Next();
        line[i] = triminput(raw[i]);
    }

    // Reports line i (from 0) with its sentence; the sentence's %s, if any, is the trimmed line.
    auto fail = [&](std::size_t i, const char* sentence) {
        const std::string format = std::string(MessageHead) + sentence;
        RunStatus::ErrorTermination(format.c_str(), file_name.c_str(), raw[i].c_str(), line[i].c_str());
    };
    auto positiveInt = [&](std::size_t i, int& value, const char* sentence) {
        if (!ParseInt(line[i], value) || value < 1) fail(i, sentence);
    };
    auto positiveReal = [&](std::size_t i, double& value, const char* sentence) {
        if (!ParseReal(line[i], value)) fail(i, sentence);
        // Digits beyond the range of a double read as infinite, or as not a number for 0e400.
        if (!std::isfinite(value)) fail(i, "The number \"%s\" is out of range.");
        if (!(value > 0.0)) fail(i, sentence);
    };

    if (!ParseToken(line[0])) fail(0, "Cannot read the result file name.");
    result_name = line[0];
    if (!ParseToken(line[1])) fail(1, "Cannot read the crystal components file name.");
    components_file_name = line[1];

    const char* familySentence = "The crystal family must be given as a positive integer but not \"%s\".";
    std::vector<std::string> words;
    SplitSentence(line[2], words);
    for (const std::string& word : words) {
        int code = 0;
        if (!ParseInt(word, code)) fail(2, familySentence);
        crystal_families.push_back(code);
    }
    // A run needs a family to build its reference crystal from.
    if (crystal_families.empty())
        fail(2, "At least one crystal family code from 31 to 37 is required.");
    std::sort(crystal_families.begin(), crystal_families.end());
    crystal_families.erase(std::unique(crystal_families.begin(), crystal_families.end()),
                           crystal_families.end());

    positiveInt(3, abc_args.population_size,
                "The population must be given as a positive integer but not \"%s\".");
    if (!FitsInMemory(PopulationBytes(abc_args.population_size)))
        fail(3, "A population of %s crystals cannot be held in memory.");
    positiveInt(4, abc_args.max_generations,
                "The max generation number must be given as a positive integer but not \"%s\".");
    positiveInt(5, abc_args.scout_limit,
                "The scout number must be given as a positive integer but not \"%s\".");
    positiveInt(6, abc_args.num_saved_minima,
                "The number of local minima to be saved must be given as a positive integer but not \"%s\".");
    positiveInt(7, cutoff, "The cutfoff must be given as a positive integer but not \"%s\".");
    if (!CellsFit(cutoff, abc_args.population_size))
        fail(7, "The neighbour cells of a cutoff of %s cannot be held in memory.");
    positiveReal(8, abc_args.min_distance,
                 "The minimum discance must be given as a positive real number but not \"%s\".");
    positiveReal(9, abc_args.min_density,
                 "The minimum density must be given as a positive real number but not \"%s\".");
    positiveReal(10, energy_tolerance,
                 "The minimum energy must be given as a positive real number but not \"%s\".");
}

void InputFile::SplitSentence(const std::string& line, std::vector<std::string>& words) const {
    words.clear();
    std::istringstream stream(line);
    std::string word;
    while (stream >> word) words.push_back(word);
}

}  // namespace quenvar
