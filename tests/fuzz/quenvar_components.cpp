// quenvar's components file, read into a triclinic crystal. Its component lines name
// rigid-molecule files relative to the working directory: the harness reads from the scratch
// directory, which holds an argon atom and a water molecule under the names the seeds use.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "FuzzSupport.h"
#include "quenvar/src/Crystal.h"

namespace {

const char* const Argon =
    "1\nargon\nAr 0.0 0.0 0.0\nq epsilon sigma\n  0.0000   0.9960   3.4000 # AR\n";
const char* const Water =
    "4\nTIP4P water\n"
    "O 0.0 0.0 0.0\nH 0.0 0.75695 0.58588\nH 0.0 -0.75695 0.58588\nq 0.0 0.0 0.15\n"
    "q epsilon sigma\n0.0 0.6485 3.1536\n0.52 0.0 0.0\n0.52 0.0 0.0\n-1.04 0.0 0.0\n";

// Molecule counts are taken as given and every molecule is copied: a count in the millions
// exhausts the memory. Until the reader bounds the counts, larger ones are left out here.
const long MaxCount = 64;

// True when a word of the text is an integer above MaxCount.
bool HasLargeCount(const std::string& text) {
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        char* end = nullptr;
        const long value = std::strtol(word.c_str(), &end, 10);
        if (end == word.c_str() + word.size() && value > MaxCount) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // A name with a slash could reach any file of the machine, /dev/zero among them.
    if (text.find('/') != std::string::npos || HasLargeCount(text)) return 0;
    static const quenvar::LatticePoint cells(3, 1);
    static const int home = [] {
        fuzz::WriteScratchFile("argon.xyz", Argon);
        fuzz::WriteScratchFile("water-tip4p.xyz", Water);
        return open(".", O_RDONLY | O_DIRECTORY);
    }();
    fuzz::WriteScratchFile("components.txt", text);
    if (chdir(fuzz::ScratchDir().c_str()) != 0) std::abort();
    fuzz::Accepted([&] { quenvar::Crystal crystal("components.txt", cells, 3, 31); });
    if (fchdir(home) != 0) std::abort();
    return 0;
}
