// Random numbers and small text and file utilities of quenvar.
#ifndef QUENVAR_TINYFUN_H
#define QUENVAR_TINYFUN_H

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
// Creates one directory (mode 0775); true only when it did not exist before.
bool makedir(const std::string& path);

}  // namespace quenvar

#endif
