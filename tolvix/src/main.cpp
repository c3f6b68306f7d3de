// tolvix: reads one molecule from an XYZ file and writes its typed, parameterised topology.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "AtomTyper.h"
#include "FatalError.h"
#include "Molecule.h"
#include "Topology.h"

namespace {

// Stops the run before anything is written when an output file is the input file, under the
// same name ("mol.gjf") or another one (a hard or symbolic link): the outputs would replace it.
void RefuseToOverwriteInput(const std::string& path, const std::string& baseName) {
    struct stat input;
    if (stat(path.c_str(), &input) != 0) return;  // the reader reports an input it cannot open
    for (const std::string& name : miravel::Topology::OutputNames(baseName)) {
        struct stat output;
        if (stat(name.c_str(), &output) == 0 && output.st_dev == input.st_dev && output.st_ino == input.st_ino) {
            MIRAVEL_FATAL("src/main", "The output file \"%s\" would overwrite the input file \"%s\". Please rename "
                          "the input file.", name.c_str(), path.c_str());
        }
    }
}

// The exit status once the report is printed: 1 when it did not reach standard output whole
// (a full disk, a closed pipe), which is then said on standard error.
int ReportStatus() {
    errno = 0;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
    std::fprintf(stderr, "tolvix: cannot write the report: %s\n", std::strerror(errno != 0 ? errno : EIO));
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::printf("tolvix xyz_filename [-q]\n");
        std::printf("  -q: skip cycle searching\n");
        return ReportStatus();
    }
    const std::string path = argv[1];
    const std::string baseName = miravel::Topology::NameStem(path);
    const bool searchCycles = !(argc == 3 && std::strcmp(argv[2], "-q") == 0);
    RefuseToOverwriteInput(path, baseName);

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
    return ReportStatus();
}
