// tolvix's PDB reader.
#include "FuzzSupport.h"
#include "tolvix/src/Molecule.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteScratchFile("molecule.pdb", data, size);
    // A default-built molecule loads the scratch file as PDB; fatal errors of either program are
    // caught as refusals.
    fuzz::Accepted([&] { miravel::Molecule().LoadFromPDBFile(path); });
    return 0;
}
