// Random numbers and small text and file utilities of quenvar.
#ifndef QUENVAR_TINYFUN_H
#define QUENVAR_TINYFUN_H

#include <boost/spirit/include/classic_core.hpp>
#include <string>

namespace quenvar {

// Uniform double in [0, 1); safe to call from several threads at once.
double rand01();
// Uniform integer in [lo, hi) other than n, when 100 draws can find one.
int randnotn(int lo, int hi, int n);
// Seeds the C library generator from the clock.
void srand();

// Cuts the line at its first '#' and trims blanks, tabs, CR and LF at both ends.
std::string triminput(const std::string& line);
std::string ToLowerCase(const std::string& text);
std::string ToUpperCase(const std::string& text);
std::string replaceall(const std::string& text, const std::string& from, const std::string& to);
// Reads the whole file into `text`; false when it cannot be opened, is not a regular file or
// cannot be read to its end.
bool ReadWholeFile(const std::string& path, std::string& text);

// Whether an estimate of the bytes a request needs fits in the machine's physical memory.
// Estimates are doubles so that no product of counts can overflow.
bool FitsInMemory(double bytes);

// The largest magnitude a number of a components or rigid-molecule file may have. It is far
// beyond any physical length, angle, charge, Lennard-Jones parameter or pressure, and low
// enough that every use stays finite: sigma^12 is at most 1e180, so 4 epsilon sigma^12 / r^12
// and its gradient stay finite for atoms down to 1e-6 Angstrom apart; products of two charges
// or of a fraction and a cell edge, sums of coordinates over any molecule, cell volumes and the
// pressure-volume term stay far below the range of a double.
const double MaxInputMagnitude = 1e15;
const char* const InputRangeSentence =
    "A number on this line is out of range: magnitudes up to 1e15 are accepted.";
// Finite and of magnitude at most MaxInputMagnitude.
bool InInputRange(double value);

// The whole text of a file, handed out line by line without the line feeds; past its end every
// line reads as empty.
class LineReader {
public:
    explicit LineReader(const std::string& text) : text(text), pos(0) {}
    std::string Next();

private:
    const std::string& text;
    std::size_t pos;
};

// True when the parser takes the whole line (a NUL byte inside the line does not end it).
template <typename Parser>
bool FullMatch(const std::string& line, const Parser& parser) {
    return boost::spirit::classic::parse(line.data(), line.data() + line.size(), parser).full;
}

// Creates one directory (mode 0775); true only when it did not exist before.
bool makedir(const std::string& path);

}  // namespace quenvar

#endif
