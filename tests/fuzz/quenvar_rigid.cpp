// quenvar's rigid-molecule file.
#include "FuzzSupport.h"
#include "quenvar/src/Molecule.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteScratchFile("molecule.xyz", data, size);
    // The molecule is built straight from the scratch file; a refusal by the reader is an accepted
    // outcome.
    fuzz::Accepted([&] { quenvar::Molecule molecule(path); });
    return 0;
}
