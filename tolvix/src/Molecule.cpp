#include "Molecule.h"

#include <cmath>
#include <cstdio>

#include "FatalError.h"
#include "Parser.h"

namespace miravel {

namespace {

const char* const Source = "src/Molecule";

// Removes one trailing carriage return, so CR-LF files read like LF files.
void DeleteCR(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

// Hands out the lines of a text one by one; a final line feed starts no further line.
class LineReader {
public:
    explicit LineReader(const std::string& text) : text(text) {}
    bool Next(std::string& line) {
        if (position >= text.size()) return false;
        const std::string::size_type feed = text.find('\n', position);
        const std::string::size_type end = feed == std::string::npos ? text.size() : feed;
        line = text.substr(position, end - position);
        position = end + 1;
        DeleteCR(line);
        return true;
    }

private:
    const std::string& text;
    std::string::size_type position = 0;
};

// Reads the whole file into text; false when it cannot be opened or read (a directory opens
// like a file on Linux but fails on reading).
bool ReadWholeFile(const std::string& path, std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

// A coordinate: a real number that a double holds ("1e400" overflows to infinity, "0e400" gives
// NaN), for no later step can place, measure or write such an atom.
bool ParseCoordinate(const std::string& text, double& value) {
    return Parser::ParseRealNumber(text, value) && std::isfinite(value);
}

// Columns first .. first + width - 1 (counted from 1) of a record, or as many of them as it has.
std::string Field(const std::string& record, std::string::size_type first, std::string::size_type width) {
    return first - 1 < record.size() ? record.substr(first - 1, width) : std::string();
}

// Element columns hold symbols in capitals ("CL", "FE") as often as in their standard form:
// the first letter becomes upper case and the rest lower case before the lookup.
std::string NormalizeElement(const std::string& field) {
    std::string::size_type first = 0;
    while (first < field.size() && (field[first] == ' ' || field[first] == '\t')) ++first;
    if (first == field.size()) return field;
    return field.substr(0, first) + Parser::ToUpperCase(field.substr(first, 1)) +
           Parser::ToLowerCase(field.substr(first + 1));
}

}  // namespace

void Molecule::LoadFromPDBFile(const std::string& path) {
    filename = path;
    std::string text;
    if (!ReadWholeFile(path, text)) MIRAVEL_FATAL(Source, "Cannot open PDB file \"%s\".", path.c_str());

    LineReader reader(text);
    std::vector<std::string> lines;
    std::string record;
    while (reader.Next(record)) {
        if (record.compare(0, 4, "ATOM") != 0 && record.compare(0, 6, "HETATM") != 0) continue;
        const std::string x = Field(record, 31, 8), y = Field(record, 39, 8), z = Field(record, 47, 8);
        double value = 0.0;
        if (!ParseCoordinate(x, value) || !ParseCoordinate(y, value) || !ParseCoordinate(z, value)) {
            MIRAVEL_FATAL(Source, "Incorrect PDB format in \"%s\" at \"%s\".", path.c_str(), record.c_str());
        }
        lines.push_back(NormalizeElement(Field(record, 77, 2)) + " " + x + " " + y + " " + z);
    }
    LoadFromXYZStrings(lines);
}

void Molecule::LoadFromXYZFile(const std::string& path) {
    filename = path;
    std::string text;
    if (!ReadWholeFile(path, text)) MIRAVEL_FATAL(Source, "Cannot open XYZ file \"%s\".", path.c_str());

    LineReader reader(text);
    std::string countLine;
    reader.Next(countLine);
    int count = 0;
    if (!Parser::ParseInteger(countLine, count) || count <= 0) {
        MIRAVEL_FATAL(Source, "Incorrect XYZ format in \"%s\" at \"%s\": A positive integer is needed.",
                      path.c_str(), countLine.c_str());
    }
    std::string title;
    reader.Next(title);
    // Nothing is reserved from the count: only lines really present cost memory.
    std::vector<std::string> lines;
    std::string line;
    while (static_cast<int>(lines.size()) < count) {
        if (!reader.Next(line)) {
            MIRAVEL_FATAL(Source, "Incorrect XYZ format in \"%s\": %d lines are expected but only %d lines are read.",
                          path.c_str(), count, static_cast<int>(lines.size()));
        }
        lines.push_back(line);
    }
    LoadFromXYZStrings(lines);
}

void Molecule::LoadFromXYZStrings(const std::vector<std::string>& lines) {
    numAtoms = static_cast<int>(lines.size());
    symbols.clear();
    coordinates.clear();
    charges.clear();
    elementInformation.clear();
    std::vector<std::string> words;
    for (const std::string& line : lines) {
        Parser::SplitSentence(line, words);
        if (words.size() != 4) {
            MIRAVEL_FATAL(Source, "Incorrect XYZ format in \"%s\" at \"%s\": 4 words are expected.",
                          filename.c_str(), line.c_str());
        }
        pravex::Vec3D position;
        if (!ParseCoordinate(words[1], position.x) || !ParseCoordinate(words[2], position.y) ||
            !ParseCoordinate(words[3], position.z)) {
            MIRAVEL_FATAL(Source, "Incorrect XYZ format in \"%s\" at \"%s\": 3 real numbers are expected.",
                          filename.c_str(), line.c_str());
        }
        symbols.push_back(words[0]);
        coordinates.push_back(position);
        PeriodicTable::ElementInformation info;
        if (PeriodicTable::GetElementInformation(words[0], info) == PeriodicTable::UnknownElement) {
            MIRAVEL_FATAL(Source,
                          "Unknown element: \"%s\". Please provide standard element symbol, for example, "
                          "\"Co\" (cobalt) cannot be written as \"co\" or \"CO'.",
                          words[0].c_str());
        }
        charges.push_back(info.atomicNumber);
        elementInformation.push_back(info);
    }
}

void Molecule::Print(int limit) const {
    const char* const rule = "-------------------------------------------------------------------";
    std::printf("%s\n", rule);
    if (numAtoms > limit) {
        std::printf(" The number of atoms is %d, being greater than print limit %d.\n", numAtoms, limit);
        std::printf("%s\n", rule);
        return;
    }
    std::printf("%5s %6s %6s %15s %15s %15s\n", "#", "Symbol", "Charge", "X/Angstrom", "Y/Angstrom",
                "Z/Angstrom");
    std::printf("%s\n", rule);
    for (int i = 0; i < numAtoms; ++i) {
        const pravex::Vec3D& r = coordinates[i];
        std::printf("%5d %6s %6d %15.8f %15.8f %15.8f\n", i + 1, symbols[i].c_str(), charges[i], r.x, r.y, r.z);
    }
    std::printf("%s\n", rule);
}

}  // namespace miravel
