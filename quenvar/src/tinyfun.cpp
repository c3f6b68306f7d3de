#include "tinyfun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <boost/random/lagged_fibonacci.hpp>
#include <boost/random/uniform_01.hpp>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace quenvar {

namespace {
// One generator for the whole process, seeded from the clock at load time: runs are not repeatable.
boost::lagged_fibonacci19937 rng(static_cast<uint32_t>(std::time(nullptr)));
boost::uniform_01<boost::lagged_fibonacci19937&> u01(rng);
// The optimiser draws from several threads at once; the engine's state must not race.
std::mutex rng_mutex;

const char* const Blanks = " \n\r\t";
}  // namespace

double rand01() {
    std::lock_guard<std::mutex> lock(rng_mutex);
    return u01();
}

int randnotn(int lo, int hi, int n) {
    const int width = hi - lo;
    int v = n;
    for (int draw = 0; draw < 100; ++draw) {
        v = static_cast<int>(lo + rand01() * width);
        if (v != n) break;
    }
    return v;
}

void srand() { std::srand(static_cast<unsigned>(std::time(nullptr))); }

std::string triminput(const std::string& line) {
    std::string s = line.substr(0, line.find('#'));
    const std::size_t last = s.find_last_not_of(Blanks);
    if (last == std::string::npos) return "";
    s.erase(last + 1);
    return s.substr(s.find_first_not_of(Blanks));
}

std::string ToLowerCase(const std::string& text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string ToUpperCase(const std::string& text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Replaces the first occurrence again and again, from the start each time; an empty `from`, or a
// `to` that contains `from`, would never finish and leaves the text unchanged.
std::string replaceall(const std::string& text, const std::string& from, const std::string& to) {
    if (from.empty() || to.find(from) != std::string::npos) return text;
    std::string s(text);
    for (std::size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from))
        s.replace(pos, from.size(), to);
    return s;
}

bool ReadWholeFile(const std::string& path, std::string& text) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A directory opens, then reads as an empty text; any file that is not a regular file, or
    // that fails while it is read, counts as one that cannot be opened.
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    text.clear();
    char buffer[65536];
    while (ok) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0) break;
        else ok = errno == EINTR;
    }
    close(fd);
    return ok;
}

bool FitsInMemory(double bytes) {
    return bytes <= static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

bool InInputRange(double value) { return std::fabs(value) <= MaxInputMagnitude; }

std::string LineReader::Next() {
    if (pos >= text.size()) return std::string();
    const std::size_t end = text.find('\n', pos);
    const std::size_t stop = (end == std::string::npos) ? text.size() : end;
    std::string line = text.substr(pos, stop - pos);
    pos = (end == std::string::npos) ? text.size() : end + 1;
    return line;
}

bool makedir(const std::string& path) { return mkdir(path.c_str(), 0775) == 0; }

}  // namespace quenvar
