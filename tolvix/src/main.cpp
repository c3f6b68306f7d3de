// tolvix: reads one molecule from an XYZ file and writes its typed, parameterised topology.
#include <cstdio>
#include <cstring>
#include <string>

#include "AtomTyper.h"
#include "Molecule.h"
#include "Topology.h"

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::printf("tolvix xyz_filename [-q]\n");
        std::printf("  -q: skip cycle searching\n");
        return 0;
    }
    const std::string path = argv[1];
    const std::string baseName = miravel::Topology::NameStem(path);
    const bool searchCycles = !(argc == 3 && std::strcmp(argv[2], "-q") == 0);

    miravel::Molecule molecule;
    molecule.LoadFromXYZFile(path);
    miravel::Topology topology;
    std::printf("Analyze topology for the molecule from \"%s\" ... ", molecule.GetFilename().c_str());
    topology.Build(molecule, searchCycles);
    std::printf("done.\n\n");

    std::printf("Exporting results to \"%s\" + \n", baseName.c_str());
    std::printf(" .gjf:         GJF file with bonding information.\n");
    std::printf(" -cycles.txt:  Containing cycle texts that can be used for Moltaric:geom calculation.\n");
    std::printf(" -bonding.xyz: XYZ file with bonding information for Moltaric:geom calculation.\n");
    std::printf(" -rigid.xyz:   XYZ file with bonding information for Moltaric:rigidmol calculation.\n");
    std::printf(" .psf:         PSF file with topology information for Moltaric:geom/NAMD calculations.\n");
    std::printf(" .-sprevin:     XYZ file with much information for Sprevin calculations.\n");
    if (!searchCycles) std::printf(" (cycle searching skipped)\n");
    std::printf("\n");

    topology.Export(baseName);

    const char* const base = baseName.c_str();
    std::printf("In \"%s-rigid.xyz\", \"%s-sprevin.xyz\", and \"%s.psf\":\n", base, base, base);
    std::printf(" \"%s\" means unknown atomic type.\n", miravel::AtomTyper::UnknownType);
    std::printf(" Total charge: %.4f\n", topology.GetTotalCharge());
    std::printf(" -----------------------------------------------------------\n");
    std::printf(" | You can adjust charges to meet the target total charge, |\n");
    std::printf(" | or re-fit RESP charges using, e.g., Multiwfn.           |\n");
    std::printf(" -----------------------------------------------------------\n");
    std::printf("\n");
    std::printf("Atoms are typed using graph representation learning. Please cite:\n");
    std::printf(" J. Du, S. Zhang, G. Wu, J. M. F. Moura, S. Kar, Topology adaptive graph convolutional "
                "networks, arXiv:1710.10370 (2017).\n");
    std::printf(" K. Vanommeslaeghe et al., CHARMM General Force Field: A force field for drug-like "
                "molecules, J. Comput. Chem. 31, 671 (2010).\n");
    return 0;
}
