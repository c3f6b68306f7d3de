// tolvix's XYZ reader.
#include "FuzzSupport.h"
#include "tolvix/src/Molecule.h"

// The result of fuzz::Accepted is dropped, so a refused file and a read file both end the run with
// 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteScratchFile("molecule.xyz", data, size);
    fuzz::Accepted([&] { miravel::Molecule().LoadFromXYZFile(path); });
    return 0;
}
