// quenvar's eleven-line input file.
#include "FuzzSupport.h"
#include "quenvar/src/InputFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteScratchFile("input.txt", data, size);
    // Any fatal error of the reader counts as a refused input; only crashes and aborts are
    // findings.
    fuzz::Accepted([&] { quenvar::InputFile input(path); });
    return 0;
}
