// tolvix's whole run, from the XYZ file to the seven files written into the scratch directory,
// and the round trip: every rigid-molecule file that tolvix writes without an error must be
// read back by quenvar without an error; a refusal aborts as a finding.
#include <cstdio>

#include "FuzzSupport.h"
#include "quenvar/src/Molecule.h"
#include "tolvix/src/Molecule.h"
#include "tolvix/src/Topology.h"

namespace {

// Bonds, angles and dihedrals grow with the fourth power of the atom count when atoms crowd
// together, and the ring search explodes on dense graphs: small molecules keep every input
// fast, and only the smallest get their rings searched.
const int MaxAtoms = 32;
const int MaxAtomsForRings = 8;

void PrintFile(const std::string& path) {
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char chunk[4096];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) std::fwrite(chunk, 1, got, stderr);
        std::fclose(file);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteScratchFile("molecule.xyz", data, size);
    miravel::Molecule molecule;
    if (!fuzz::Accepted([&] { molecule.LoadFromXYZFile(path); })) return 0;
    if (molecule.GetNumAtoms() > MaxAtoms) return 0;

    const std::string base = miravel::Topology::NameStem(path);
    const bool written = fuzz::Accepted([&] {
        miravel::Topology topology;
        topology.Build(molecule, molecule.GetNumAtoms() <= MaxAtomsForRings);
        topology.Export(base);
    });
    if (!written) return 0;
    const std::string rigid = base + "-rigid.xyz";
    if (!fuzz::Accepted([&] { quenvar::Molecule readBack(rigid); })) {
        std::fprintf(stderr, "quenvar refuses the rigid-molecule file tolvix wrote:\n");
        PrintFile(rigid);
        std::abort();
    }
    return 0;
}
