/*
 * Builds a molecular topology from a Molecule and writes it out in several file formats. Bond
 * orders are guessed from atom distances against scaled covalent radii. Bonds, angles and proper
 * dihedrals are then listed from that matrix, rings are optionally found, atoms are typed with
 * AtomTyper, and per-type charges and Lennard-Jones values are looked up. Build runs these steps
 * in a fixed order, and each step reads the members the earlier ones filled: bondingMatrix,
 * cycles, atoms and bonds. Export writes seven files from one base name; each is composed in
 * memory and then renamed into place. The naive parameter file takes bonded terms from CHARMM
 * parameter files and guesses the missing ones from the current geometry.
 */
#include "Topology.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <boost/graph/adjacency_list.hpp>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>

#include "AtomTyper.h"
#include "CHARMMParameterFiles.h"
#include "ComputationalGeometry.h"
#include "FatalError.h"
#include "Parser.h"
#include "udgcd.h"

namespace miravel {

namespace {

// Tag passed to every MIRAVEL_FATAL in this file, naming where the error came from.
const char* const Source = "src/Topology";

// Writes size bytes of data to fd; returns 0, or the error number of the call that failed.
int WriteAll(int fd, const char* data, std::size_t size) {
    // A short write is not an error: the loop keeps going until every byte is out or a call fails.
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            // A call interrupted by a signal before writing anything is simply retried.
            if (errno == EINTR) continue;
            return errno;
        }
        // After a partial write the pointer and count advance, so the next call sends only the
        // rest.
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

// Puts size bytes of data into the file fileName; what names the content in the message of a
// file that cannot be opened. The data go to a new file beside the target, renamed onto it only
// when complete, so a failure (a full disk) never leaves a cut or empty file, nor harms an older
// file of that name. The new file takes the permissions of the file it replaces, or those a new
// file gets; a symbolic link stays and the file it names is replaced. A target that exists but
// is no regular file (a device, a pipe) is written in place: it can neither be cut nor be
// replaced.
void PlaceFile(const std::string& fileName, const char* what, const char* data, std::size_t size) {
    struct stat target;
    // stat follows symbolic links, so the type and mode of the file a link names decide everything
    // below.
    const bool exists = stat(fileName.c_str(), &target) == 0;
    // A device or pipe cannot take a renamed file, so it is opened and written directly.
    const bool inPlace = exists && !S_ISREG(target.st_mode);
    std::string place = fileName;
    if (exists && !inPlace) {
        // realpath resolves links and relative parts, so the rename replaces the linked file and
        // leaves the link itself in place; if it fails, the name is used as given.
        const std::unique_ptr<char, void (*)(void*)> resolved(realpath(fileName.c_str(), nullptr), std::free);
        if (resolved != nullptr) place = resolved.get();
    }
    // The temporary file sits beside the resolved target, so the later rename stays within one
    // directory and one file system; mkstemp replaces the six X characters.
    std::string temporary = place + ".XXXXXX";
    int fd = -1;
    if (inPlace) {
        fd = open(fileName.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    } else if (!exists || access(fileName.c_str(), W_OK) == 0) {
        fd = mkstemp(&temporary[0]);
    }
    if (fd < 0) MIRAVEL_FATAL(Source, "Cannot open \"%s\" to export %s.", fileName.c_str(), what);

    int error = 0;
    if (!inPlace) {
        // umask can only be read by setting it, so it is set to 0 and restored at once.
        const mode_t mask = umask(0);
        umask(mask);
        // mkstemp creates the file with mode 0600. The old file's permission bits, including
        // setuid, setgid and sticky, are copied; a new file gets 0666 less the umask, as open
        // would give it.
        if (fchmod(fd, exists ? target.st_mode & 07777 : 0666 & ~mask) != 0) error = errno;
    }
    if (error == 0) error = WriteAll(fd, data, size);
    // close can report a write error that was delayed; only the first error is kept, but the
    // descriptor is closed in every case.
    if (close(fd) != 0 && error == 0) error = errno;
    // The rename runs only when every earlier step succeeded, so the target is never replaced by
    // partial content.
    if (!inPlace && error == 0 && std::rename(temporary.c_str(), place.c_str()) != 0) error = errno;
    if (error != 0) {
        // On failure the temporary file is removed, so no stray file is left beside the target.
        if (!inPlace) unlink(temporary.c_str());
        MIRAVEL_FATAL(Source, "Cannot write \"%s\": %s.", fileName.c_str(), std::strerror(error));
    }
}

// Writes one output file: writeContent(FILE*) composes its text in memory, PlaceFile puts it
// into place.
template <typename WriteContent>
void ExportFile(const std::string& fileName, const char* what, WriteContent writeContent) {
    char* data = nullptr;
    std::size_t size = 0;
    // open_memstream grows its buffer as text is written; data and size become valid once the
    // stream is flushed or closed.
    std::FILE* memory = open_memstream(&data, &size);
    if (memory == nullptr) MIRAVEL_FATAL(Source, "Not enough memory to export \"%s\".", fileName.c_str());
    writeContent(memory);
    // The error flag is read before fclose, because the stream cannot be queried once it is
    // closed.
    const bool composed = std::ferror(memory) == 0;
    if (std::fclose(memory) != 0 || !composed) {
        MIRAVEL_FATAL(Source, "Not enough memory to export \"%s\".", fileName.c_str());
    }
    // Ownership of the composed buffer passes here; it is freed with std::free when this function
    // returns.
    const std::unique_ptr<char, void (*)(void*)> owner(data, std::free);
    PlaceFile(fileName, what, data, size);
}

// Writes count items with writeItem, perLine to a line, then the empty line closing the section.
template <typename WriteItem>
void WriteWrapped(std::FILE* file, std::size_t count, std::size_t perLine, WriteItem writeItem) {
    // With count 5 and perLine 4, newlines follow items 4 and 5, and one empty line ends the
    // section; a count of 0 writes only that empty line.
    for (std::size_t i = 0; i < count; ++i) {
        writeItem(i);
        if ((i + 1) % perLine == 0 || i + 1 == count) std::fputc('\n', file);
    }
    std::fputc('\n', file);
}

// Per CGenFF type: partial charge (e), CHARMM well depth epsilon (kcal/mol, negative) and
// Rmin/2 (Angstrom). Three rows (ALG1, LPH, SEGD1) name no type the typer gives, and the
// typer's CG2D2O has no row.
const std::map<std::string, std::array<double, 3>> params = {
    {"HGA1", {0.09, -0.045, 1.34}},
    {"HGA2", {0.09, -0.035, 1.34}},
    {"HGA3", {0.09, -0.024, 1.34}},
    {"HGA4", {0.15, -0.031, 1.25}},
    {"HGA5", {0.21, -0.026, 1.26}},
    {"HGA6", {0.11, -0.028, 1.32}},
    {"HGA7", {0.1, -0.03, 1.3}},
    {"HGAAM0", {0.09, -0.028, 1.28}},
    {"HGAAM1", {0.09, -0.028, 1.28}},
    {"HGAAM2", {0.09, -0.04, 1.26}},
    {"HGP1", {0.43, -0.046, 0.2245}},
    {"HGP2", {0.33, -0.046, 0.2245}},
    {"HGP3", {0.16, -0.1, 0.45}},
    {"HGP4", {0.32, -0.046, 0.2245}},
    {"HGP5", {0.25, -0.046, 0.7}},
    {"HGPAM1", {0.42, -0.009, 0.875}},
    {"HGPAM2", {0.34, -0.01, 0.875}},
    {"HGPAM3", {0.375, -0.012, 0.87}},
    {"HGR51", {0.14, -0.03, 1.3582}},
    {"HGR52", {0.08, -0.046, 0.9}},
    {"HGR53", {0.18, -0.046, 0.7}},
    {"HGR61", {0.115, -0.03, 1.3582}},
    {"HGR62", {0.12, -0.046, 1.1}},
    {"HGR63", {0.19, -0.046, 0.9}},
    {"HGR71", {0.23, -0.03, 1.3582}},
    {"CG1T1", {-0.08, -0.167, 1.84}},
    {"CG1T2", {-0.41, -0.1032, 1.9925}},
    {"CG1N1", {0.36, -0.18, 1.87}},
    {"CG2D1", {0.0, -0.068, 2.09}},
    {"CG2D2", {-0.42, -0.064, 2.08}},
    {"CG2D1O", {-0.06, -0.068, 2.09}},
    {"CG2DC1", {0.36, -0.068, 2.09}},
    {"CG2DC2", {-0.15, -0.068, 2.09}},
    {"CG2DC3", {-0.42, -0.064, 2.08}},
    {"CG2N1", {0.64, -0.11, 2.0}},
    {"CG2N2", {0.66, -0.11, 2.0}},
    {"CG2O1", {0.42, -0.11, 2.0}},
    {"CG2O2", {0.75, -0.098, 1.7}},
    {"CG2O3", {0.62, -0.07, 2.0}},
    {"CG2O4", {0.2, -0.06, 1.8}},
    {"CG2O5", {0.36, -0.09, 2.0}},
    {"CG2O6", {1.42, -0.07, 2.0}},
    {"CG2O7", {0.6, -0.058, 1.563}},
    {"CG2R51", {-0.05, -0.05, 2.1}},
    {"CG2R52", {0.35, -0.02, 2.2}},
    {"CG2R53", {0.25, -0.02, 2.2}},
    {"CG2R57", {0.25, -0.05, 2.1}},
    {"CG25C1", {-0.1, -0.068, 2.09}},
    {"CG25C2", {-0.09, -0.068, 2.09}},
    {"CG251O", {0.1, -0.068, 2.09}},
    {"CG252O", {0.18, -0.068, 2.09}},
    {"CG2R61", {-0.115, -0.07, 1.9924}},
    {"CG2R62", {0.17, -0.09, 1.9}},
    {"CG2R63", {0.54, -0.1, 1.9}},
    {"CG2R64", {0.5, -0.04, 2.1}},
    {"CG2R66", {0.17, -0.07, 1.9}},
    {"CG2R67", {0.0, -0.07, 1.9924}},
    {"CG2RC0", {0.28, -0.099, 1.86}},
    {"CG2R71", {-0.24, -0.067, 1.9948}},
    {"CG2RC7", {0.07, -0.099, 1.86}},
    {"CG301", {0.0, -0.032, 2.0}},
    {"CG302", {0.38, -0.02, 2.3}},
    {"CG311", {0.14, -0.032, 2.0}},
    {"CG312", {0.24, -0.042, 2.05}},
    {"CG314", {0.22, -0.031, 2.165}},
    {"CG321", {-0.28, -0.056, 2.01}},
    {"CG322", {-0.06, -0.06, 1.9}},
    {"CG323", {-0.47, -0.11, 2.2}},
    {"CG324", {0.13, -0.055, 2.175}},
    {"CG331", {-0.37, -0.078, 2.05}},
    {"CG334", {0.11, -0.077, 2.215}},
    {"CG3C50", {0.028, -0.036, 2.01}},
    {"CG3C51", {0.02, -0.036, 2.01}},
    {"CG3C52", {-0.18, -0.06, 2.02}},
    {"CG3C53", {0.12, -0.035, 2.175}},
    {"CG3C54", {-0.35, -0.059, 2.185}},
    {"CG3C31", {-0.18, -0.056, 2.01}},
    {"CG3C41", {-0.18, -0.065, 2.02}},
    {"CG3RC1", {-0.09, -0.032, 2.0}},
    {"CG3AM0", {-0.06, -0.07, 1.97}},
    {"CG3AM1", {-0.06, -0.078, 1.98}},
    {"CG3AM2", {-0.06, -0.08, 1.99}},
    {"NG1T1", {-0.46, -0.18, 1.79}},
    {"NG2D1", {-0.6, -0.2, 1.85}},
    {"NG2S0", {-0.29, -0.2, 1.85}},
    {"NG2S1", {-0.47, -0.2, 1.85}},
    {"NG2S2", {-0.69, -0.2, 1.85}},
    {"NG2S3", {-0.85, -0.2, 1.85}},
    {"NG2O1", {0.4, -0.2, 1.85}},
    {"NG2P1", {-0.8, -0.2, 1.85}},
    {"NG2R43", {-0.54, -0.2, 1.85}},
    {"NG2R50", {-0.7, -0.2, 1.85}},
    {"NG2R51", {-0.36, -0.2, 1.85}},
    {"NG2R52", {-0.51, -0.2, 1.85}},
    {"NG2R53", {-0.58, -0.2, 1.85}},
    {"NG2R57", {-0.35, -0.2, 1.85}},
    {"NG2R60", {-0.6, -0.06, 1.89}},
    {"NG2R61", {-0.34, -0.2, 1.85}},
    {"NG2R62", {-0.74, -0.05, 2.06}},
    {"NG2R67", {-0.11, -0.2, 1.85}},
    {"NG2RC0", {-0.28, -0.2, 1.85}},
    {"NG301", {-0.27, -0.035, 2.0}},
    {"NG311", {-0.69, -0.045, 2.0}},
    {"NG321", {-0.96, -0.06, 1.99}},
    {"NG331", {-1.125, -0.07, 1.98}},
    {"NG3C51", {-0.6, -0.2, 1.85}},
    {"NG3N1", {-0.78, -0.06, 2.05}},
    {"NG3P0", {-0.6, -0.2, 1.85}},
    {"NG3P1", {-0.4, -0.2, 1.85}},
    {"NG3P2", {-0.22, -0.2, 1.85}},
    {"NG3P3", {-0.3, -0.2, 1.85}},
    {"OG2D1", {-0.55, -0.12, 1.7}},
    {"OG2D2", {-0.76, -0.12, 1.7}},
    {"OG2D3", {-0.47, -0.05, 1.7}},
    {"OG2D4", {-0.51, -0.12, 1.7}},
    {"OG2D5", {-0.3, -0.165, 1.692}},
    {"OG2N1", {-0.34, -0.12, 1.7}},
    {"OG2P1", {-0.65, -0.12, 1.7}},
    {"OG2R50", {-0.28, -0.12, 1.7}},
    {"OG3R60", {-0.32, -0.1, 1.65}},
    {"OG301", {-0.43, -0.1, 1.65}},
    {"OG302", {-0.49, -0.1, 1.65}},
    {"OG303", {-0.28, -0.1, 1.65}},
    {"OG304", {-0.74, -0.1, 1.65}},
    {"OG311", {-0.63, -0.1921, 1.765}},
    {"OG312", {-0.92, -0.12, 1.75}},
    {"OG3C31", {-0.4, -0.1, 1.65}},
    {"OG3C51", {-0.4, -0.1, 1.65}},
    {"OG3C61", {-0.4, -0.1, 1.65}},
    {"SG2D1", {-0.24, -0.565, 2.05}},
    {"SG2R50", {-0.1, -0.45, 2.0}},
    {"SG311", {-0.23, -0.45, 2.0}},
    {"SG301", {-0.08, -0.38, 1.975}},
    {"SG302", {-0.8, -0.47, 2.2}},
    {"SG3O1", {1.33, -0.47, 2.1}},
    {"SG3O2", {0.61, -0.35, 2.0}},
    {"SG3O3", {0.31, -0.35, 2.0}},
    {"FGA1", {-0.22, -0.135, 1.63}},
    {"FGA2", {-0.19, -0.105, 1.63}},
    {"FGA3", {-0.15, -0.097, 1.6}},
    {"FGP1", {-0.54, -0.097, 1.6}},
    {"FGR1", {-0.21, -0.12, 1.7}},
    {"CLGA1", {-0.04, -0.343, 1.91}},
    {"CLGA3", {0.14, -0.31, 1.91}},
    {"BRGA1", {-0.1, -0.48, 1.97}},
    {"BRGA2", {-0.04, -0.53, 2.05}},
    {"BRGA3", {-0.01, -0.54, 2.0}},
    {"PG0", {1.5, -0.585, 2.15}},
    {"PG1", {1.5, -0.585, 2.15}},
    {"PG2", {1.1, -0.585, 2.15}},
    {"ALG1", {1.16, -0.65, 2.0}},
    {"LPH", {0.05, -0.0, 0.0}},
    {"CLGR1", {-0.21, -0.23, 1.86}},
    {"BRGR1", {-0.01, -0.32, 1.98}},
    {"IGR1", {-0.17, -0.52, 2.24}},
    {"SG2P1", {-0.9, -0.6308, 2.0937}},
    {"OG2S1", {-0.9, -0.1423, 1.6796}},
    {"SG2P2", {-0.9, -0.6199, 2.0546}},
    {"SEGD1", {-0.16, -0.623, 2.175}},
    {"BG201", {-0.13, -0.038, 2.55}},
};

}  // namespace

// Drops only the last extension and keeps any directories. For example, "dir/mol.xyz" gives
// "dir/mol", while "dir.v/mol" and ".hidden" come back unchanged because their dot is not inside
// the last name.
std::string Topology::NameStem(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    const std::string::size_type start = slash == std::string::npos ? 0 : slash + 1;
    const std::string::size_type dot = path.rfind('.');
    if (dot == std::string::npos || dot <= start) return path;
    return path.substr(0, dot);
}

// The order matters: bonds, angles and types read the bond matrix, dihedrals read bonds, typing
// reads cycles, and parameters read types.
void Topology::Build(const Molecule& source, bool searchCycles) {
    Initialize(source);
    IdentifyAtoms();
    BuildBondingMatrix();
    // Skipping the ring search avoids the fatal error BuildCycles raises when its budget is
    // exceeded.
    if (searchCycles) {
        BuildCycles();
    } else {
        std::printf(" (skip cycle searching) ");
    }
    BuildBonds();
    BuildAngles();
    BuildDihedrals();
    // No improper terms are generated, so the PSF always reports zero impropers.
    impropers.clear();
    IdentifyTypes();
    AssignParams();
}

void Topology::Initialize(const Molecule& source) {
    // Every later step reads this copy, so the caller's molecule may change or go away after
    // Build.
    molecule = source;
    numAtoms = molecule.GetNumAtoms();
}

void Topology::IdentifyAtoms() {
    // The residue name comes from the file name alone, so that directories do not leak into it.
    const std::string stem = NameStem(molecule.GetFilename());
    // NameStem keeps directories, so everything up to the last slash is cut here. For example,
    // "data/benzene.xyz" becomes "benzene" and then "BENZ"; a name shorter than four characters is
    // kept whole.
    const std::string::size_type slash = stem.rfind('/');
    const std::string name = slash == std::string::npos ? stem : stem.substr(slash + 1);
    std::string residueName = Parser::ToUpperCase(name).substr(0, 4);
    // The PSF's columns are separated by blanks: a blank inside the name would split it.
    std::replace_if(residueName.begin(), residueName.end(), [](unsigned char c) { return std::isspace(c) != 0; },
                    '_');

    // Both vectors are indexed by atom number and must hold numAtoms entries.
    const std::vector<std::string>& symbols = molecule.GetSymbols();
    const std::vector<PeriodicTable::ElementInformation>& elements = molecule.GetElementInformation();
    atoms.clear();
    // Every atom lands in segment U, residue 1, named by its element symbol; the type stays
    // unknown until IdentifyTypes runs.
    for (int i = 0; i < numAtoms; ++i) {
        Atom atom;
        atom.segmentName = "U";
        atom.residueId = 1;
        atom.residueName = residueName;
        atom.atomName = symbols[i];
        atom.atomType = AtomTyper::UnknownType;
        atom.mass = elements[i].weight;
        atom.atomicNumber = elements[i].atomicNumber;
        atoms.push_back(atom);
    }
}

void Topology::BuildBondingMatrix() {
    const std::size_t n = static_cast<std::size_t>(numAtoms);
    // Rejects n*n overflowing size_t before it is computed; dividing the maximum by n keeps the
    // test itself from overflowing.
    if (n != 0 && n > bondingMatrix.max_size() / n) {
        MIRAVEL_FATAL(Source, "%d atoms are too many: their bond-order matrix cannot be addressed.", numAtoms);
    }
    try {
        // The diagonal stays NoBond, because the loops below fill only pairs i < j and mirror
        // them.
        bondingMatrix.assign(n * n, NoBond);
    } catch (const std::bad_alloc&) {
        MIRAVEL_FATAL(Source, "Not enough memory for the bond-order matrix of %d atoms.", numAtoms);
    }
    const std::vector<pravex::Vec3D>& r = molecule.GetCRTcoordsAngstrom();
    const std::vector<PeriodicTable::ElementInformation>& e = molecule.GetElementInformation();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            // d, from Vec3D::norm of the pair, is compared as a distance in Angstrom against the
            // scaled radius sums.
            const double d = r[i].norm(r[j]);
            double order = NoBond;
            // The tests run from triple to single, so the first threshold passed wins. With
            // thresholds of 1.10, 1.25 and 1.40 Angstrom, a distance of 1.20 fails the first and
            // passes the second, giving DoubleBond.
            if (d < (e[i].covalentRadiusIII + e[j].covalentRadiusIII) * ScalingFactorT) {
                order = TripleBond;
            } else if (d < (e[i].covalentRadiusII + e[j].covalentRadiusII) * ScalingFactorD) {
                order = DoubleBond;
            } else if (d < (e[i].covalentRadiusI + e[j].covalentRadiusI) * ScalingFactorS) {
                order = SingleBond;
            }
            // Both halves of the matrix are written, so a lookup by (i, j) or by (j, i) gives the
            // same order.
            bondingMatrix[i * n + j] = bondingMatrix[j * n + i] = static_cast<std::uint8_t>(order);
        }
    }
}

void Topology::BuildBonds() {
    bonds.clear();
    for (int i = 0; i < numAtoms; ++i) {
        for (int j = i + 1; j < numAtoms; ++j) {
            // Each bond appears once, lower index first, in increasing order; the writers add 1
            // for one-based files.
            if (Bonded(i, j)) bonds.emplace_back(i, j);
        }
    }
}

void Topology::BuildAngles() {
    angles.clear();
    for (int i = 0; i < numAtoms; ++i) {
        for (int j = 0; j < numAtoms; ++j) {
            // Atom i is the vertex. Each pair of its neighbours with j < k gives one angle (j, i,
            // k); a vertex bonded to 2, 5 and 7 yields (2,i,5), (2,i,7) and (5,i,7).
            if (!Bonded(i, j)) continue;
            for (int k = j + 1; k < numAtoms; ++k) {
                if (Bonded(i, k)) angles.emplace_back(j, i, k);
            }
        }
    }
}

void Topology::BuildDihedrals() {
    dihedrals.clear();
    // This reads the bonds list, so BuildBonds must have run first.
    for (const std::tuple<int, int>& bond : bonds) {
        const int a = std::get<0>(bond);
        const int b = std::get<1>(bond);
        for (int x = 0; x < numAtoms; ++x) {
            // x is any neighbour of a other than b, which gives the first arm of x-a-b-k.
            if (x == b || !Bonded(x, a)) continue;
            for (int k = 0; k < numAtoms; ++k) {
                // k must be a neighbour of b and differ from both a and x; this keeps a
                // three-membered ring from folding back onto x. Each central bond is used in one
                // direction only, so a dihedral appears once.
                if (k != a && k != x && Bonded(k, b)) dihedrals.emplace_back(x, a, b, k);
            }
        }
    }
}

// Only empties the list; no improper terms are produced anywhere in this file.
void Topology::BuildImpropers() { impropers.clear(); }

// ---- Rings, atom types and nonbonded parameters ----

void Topology::BuildCycles() {
    // With vecS storage, vertex descriptors are the indices 0 to n-1, so add_edge can address
    // atoms by their numbers.
    typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS> Graph;
    Graph graph;
    for (int i = 0; i < numAtoms; ++i) boost::add_vertex(graph);
    for (int i = 0; i < numAtoms; ++i) {
        for (int j = i + 1; j < numAtoms; ++j) {
            if (Bonded(i, j)) boost::add_edge(i, j, graph);
        }
    }
    std::vector<std::vector<std::uint64_t>> rings;
    // The default budget limits both the ring atoms listed and the search steps; exceeding either
    // one ends the program with a hint to use -q.
    const udgcd::Budget budget;
    switch (udgcd::FindCycles<std::uint64_t>(graph, rings, budget)) {
    case udgcd::Status::Complete:
        break;
    case udgcd::Status::TooManyRingAtoms:
        MIRAVEL_FATAL(Source,
                      "Too many rings to list: together they would hold more than %llu atoms. "
                      "Use -q to skip cycle searching.",
                      static_cast<unsigned long long>(budget.maxRingAtoms));
    case udgcd::Status::TooManySteps:
        MIRAVEL_FATAL(Source,
                      "Too many rings to search: the ring search would take more than %llu steps. "
                      "Use -q to skip cycle searching.",
                      static_cast<unsigned long long>(budget.maxSteps));
    }
    cycles.clear();
    cycles.reserve(rings.size());
    // Each ring's 64-bit vertex ids become int atom indices in cycles.
    for (std::vector<std::uint64_t>& ring : rings) {
        cycles.emplace_back(ring.begin(), ring.end());
        std::vector<std::uint64_t>().swap(ring);  // a cage lists millions of ring atoms: hold them once
    }
}

// Six-membered rings win over five-membered ones: saturated and fused six-ring atoms then
// reach both the six-ring and the chain types. An atom in both a five- and a six-membered
// ring (indole, purine, a saturated fusion) is marked as such, so that it reaches the
// names of both sizes.
std::vector<int> Topology::RingSizes(int numAtoms, const std::vector<std::vector<int>>& rings) {
    // A value of 0 means the atom is in no five- or six-membered ring; rings of any other size are
    // ignored.
    std::vector<int> sizes(numAtoms, 0);
    for (const std::vector<int>& ring : rings) {
        if (ring.size() != 5 && ring.size() != 6) continue;
        for (const int atom : ring) {
            const int other = ring.size() == 5 ? 6 : 5;
            // An atom in a six-ring that then appears in a five-ring becomes FiveAndSixRing, and
            // keeps that value afterwards. An atom in two six-rings stays 6.
            const bool inBoth = sizes[atom] == other || sizes[atom] == AtomTyper::FiveAndSixRing;
            sizes[atom] = inBoth ? AtomTyper::FiveAndSixRing : int(ring.size());
        }
    }
    return sizes;
}

void Topology::BuildTyperInputs(std::vector<int>& atomicNumbers, std::vector<int>& ringSizes,
                                Eigen::SparseMatrix<double>& adjacency) const {
    // The typer gets three parallel views of the molecule: atomic numbers, ring sizes from
    // RingSizes, and a symmetric 0/1 adjacency matrix.
    atomicNumbers.assign(numAtoms, 0);
    for (int i = 0; i < numAtoms; ++i) atomicNumbers[i] = atoms[i].atomicNumber;
    ringSizes = RingSizes(numAtoms, cycles);
    std::vector<Eigen::Triplet<double>> bonded;
    for (int i = 0; i < numAtoms; ++i) {
        for (int j = i + 1; j < numAtoms; ++j) {
            if (!Bonded(i, j)) continue;
            // Each bonded pair is added once in each direction, so setFromTriplets, which sums
            // duplicates, leaves every entry at exactly 1.
            bonded.emplace_back(i, j, 1.0);
            bonded.emplace_back(j, i, 1.0);
        }
    }
    adjacency.resize(numAtoms, numAtoms);
    adjacency.setFromTriplets(bonded.begin(), bonded.end());
}

void Topology::SetTypes(const std::vector<std::string>& types) {
    // types must hold at least numAtoms names, one per atom in atom order.
    for (int i = 0; i < numAtoms; ++i) atoms[i].atomType = types[i];
}

void Topology::IdentifyTypes() {
    std::vector<int> atomicNumbers;
    std::vector<int> ringSizes;
    Eigen::SparseMatrix<double> adjacency;
    std::vector<std::string> types;
    // A bad_alloc from building the inputs or from typing becomes a fatal message naming the atom
    // count.
    try {
        BuildTyperInputs(atomicNumbers, ringSizes, adjacency);
        const AtomTyper typer;
        typer.Type(atomicNumbers, ringSizes, adjacency, types);
    } catch (const std::bad_alloc&) {
        MIRAVEL_FATAL(Source, "Not enough memory to type %d atoms.", numAtoms);
    }
    // Types are stored only after typing has finished completely.
    SetTypes(types);
}

// An atom whose type has no row (X, CG2D2O) keeps its defaults and adds nothing to the total.
void Topology::AssignParams() {
    // The total is the plain sum of the looked-up charges; it is not rounded or scaled to a whole
    // number.
    totalCharge = 0.0;
    for (Atom& atom : atoms) {
        const auto row = params.find(atom.atomType);
        if (row == params.end()) continue;
        atom.charge = row->second[0];
        // The table values are scaled by EpsilonFactor and SigmaFactor; NaiveNonbondedLines
        // divides by the same factors to get the table values back.
        atom.epsilon = EpsilonFactor * row->second[1];
        atom.sigma = SigmaFactor * row->second[2];
        totalCharge += atom.charge;
    }
}

// ---- Output files ----

namespace {

// The output files in the order Export writes them: the suffix of the name and the writer.
const std::array<std::pair<const char*, void (Topology::*)(const std::string&) const>, 7> Outputs = {{
    {".gjf", &Topology::ExportGJF},
    {"-bonding.xyz", &Topology::ExportBondingXYZ},
    {"-rigid.xyz", &Topology::ExportRigidXYZ},
    {"-cycles.txt", &Topology::ExportCycles},
    {".psf", &Topology::ExportPSF},
    {"-naive.prm", &Topology::ExportNaiveParams},
    {"-sprevin.xyz", &Topology::ExportSprevin},
}};

}  // namespace

// Uses the same suffixes, in the same order, as Export, so callers can know every file name before
// anything is written.
std::vector<std::string> Topology::OutputNames(const std::string& baseName) {
    std::vector<std::string> names;
    for (const auto& output : Outputs) names.push_back(baseName + output.first);
    return names;
}

void Topology::Export(const std::string& baseName) const {
    // Each writer is called through its member pointer with the base name plus its suffix, in
    // table order; ExportDL is not in the table.
    for (const auto& output : Outputs) (this->*output.second)(baseName + output.first);
}

void Topology::WriteAtomLines(std::FILE* file) const {
    const std::vector<std::string>& symbols = molecule.GetSymbols();
    const std::vector<pravex::Vec3D>& r = molecule.GetCRTcoordsAngstrom();
    for (int i = 0; i < numAtoms; ++i) {
        // Coordinates are written in Angstrom with eight decimals; the symbol is right-aligned in
        // four columns.
        std::fprintf(file, "%4s %15.8f %15.8f %15.8f\n", symbols[i].c_str(), r[i].x, r[i].y, r[i].z);
    }
}

// The connectivity section of Gaussian input: each bond once, on its lower-numbered atom's line.
void Topology::WriteConnectivity(std::FILE* file) const {
    const std::size_t n = static_cast<std::size_t>(numAtoms);
    // The section starts after an empty line. Every atom gets a line, even one with no bond to a
    // higher-numbered atom.
    std::fputc('\n', file);
    for (std::size_t i = 0; i < n; ++i) {
        std::fprintf(file, "%zu ", i + 1);
        for (std::size_t j = i + 1; j < n; ++j) {
            // The stored order is printed as the bond order: atoms 1 and 2 joined by a double bond
            // give "1 2 2.0 " on atom 1's line.
            if (Bonded(i, j)) std::fprintf(file, "%zu %.1f ", j + 1, double(bondingMatrix[i * n + j]));
        }
        std::fputc('\n', file);
    }
}

void Topology::ExportGJF(const std::string& fileName) const {
    ExportFile(fileName, "GJF file", [&](std::FILE* file) {
        // Charge 0 and multiplicity 1 are fixed here, whatever totalCharge holds; the
        // Geom(Connectivity) keyword makes Gaussian read the bond section that follows the atoms.
        std::fprintf(file, "#N Geom(Connectivity)\n\nGenerated by Moltaric\n\n0 1\n");
        WriteAtomLines(file);
        WriteConnectivity(file);
    });
}

void Topology::ExportBondingXYZ(const std::string& fileName) const {
    ExportFile(fileName, "XYZ file", [&](std::FILE* file) {
        // The standard XYZ header, the atom count and then a comment line, followed by the
        // coordinates and the same connectivity block as the GJF file.
        std::fprintf(file, "%d\nGenerated by Moltaric\n", numAtoms);
        WriteAtomLines(file);
        WriteConnectivity(file);
    });
}

void Topology::ExportRigidXYZ(const std::string& fileName) const {
    ExportFile(fileName, "XYZ file", [&](std::FILE* file) {
        std::fprintf(file, "%d\nGenerated by Moltaric\n", numAtoms);
        WriteAtomLines(file);
        // After the header comes one line per atom, in atom order, with the charge, epsilon and
        // sigma that AssignParams set and the type name as a trailing comment.
        std::fprintf(file, "par_all36_prot   q   epsilon (kJ/mol) sigma (AA)\n");
        for (const Atom& atom : atoms) {
            std::fprintf(file, "%8.4f %8.4f %8.4f # %s\n", atom.charge, atom.epsilon, atom.sigma, atom.atomType.c_str());
        }
    });
}

void Topology::ExportCycles(const std::string& fileName) const {
    ExportFile(fileName, "cycles", [&](std::FILE* file) {
        // One ring per line, as one-based atom numbers in the order the ring search returned them.
        for (const std::vector<int>& ring : cycles) {
            for (const int atom : ring) std::fprintf(file, "%d ", atom + 1);
            std::fputc('\n', file);
        }
    });
}

void Topology::ExportPSF(const std::string& fileName) const {
    ExportFile(fileName, "PSF file", [&](std::FILE* file) {
        std::fprintf(file, "PSF EXT\n\n       1 !NTITLE\n REMARKS Generated by Moltaric\n\n");
        std::fprintf(file, "%8d !NATOM\n", numAtoms);
        for (int i = 0; i < numAtoms; ++i) {
            const Atom& a = atoms[i];
            // Atoms are numbered from 1; the segment, residue and type columns are padded to fixed
            // widths, followed by the charge and the mass from the periodic table.
            std::fprintf(file, "  %8d %-2s       %-4d     %-8s %-4s     %-6s %10.6f %13.4f           0\n", i + 1,
                         a.segmentName.c_str(), a.residueId, a.residueName.c_str(), a.atomName.c_str(),
                         a.atomType.c_str(), a.charge, a.mass);
        }
        std::fputc('\n', file);

        // Each section is a count line and then the list, wrapped by WriteWrapped: four bond
        // pairs, three angle triples or two quadruples per line, eight or nine numbers in all.
        std::fprintf(file, "%8zu !NBOND: bonds\n", bonds.size());
        WriteWrapped(file, bonds.size(), 4, [&](std::size_t n) {
            std::fprintf(file, "%10d%10d", std::get<0>(bonds[n]) + 1, std::get<1>(bonds[n]) + 1);
        });
        std::fprintf(file, "%8zu !NTHETA: angles\n", angles.size());
        WriteWrapped(file, angles.size(), 3, [&](std::size_t n) {
            const std::tuple<int, int, int>& t = angles[n];
            std::fprintf(file, "%10d%10d%10d", std::get<0>(t) + 1, std::get<1>(t) + 1, std::get<2>(t) + 1);
        });
        const auto writeQuadruples = [&](const std::vector<std::tuple<int, int, int, int>>& list) {
            WriteWrapped(file, list.size(), 2, [&](std::size_t n) {
                const std::tuple<int, int, int, int>& t = list[n];
                std::fprintf(file, "%10d%10d%10d%10d", std::get<0>(t) + 1, std::get<1>(t) + 1, std::get<2>(t) + 1,
                             std::get<3>(t) + 1);
            });
        };
        std::fprintf(file, "%8zu !NPHI: dihedrals\n", dihedrals.size());
        writeQuadruples(dihedrals);
        std::fprintf(file, "%8zu !NIMPHI: impropers\n", impropers.size());
        writeQuadruples(impropers);

        // Donors, acceptors and the nonbonded exclusion list are all written as empty, each with
        // the blank lines its section needs.
        std::fprintf(file, "       0 !NDON: donors\n\n\n");
        std::fprintf(file, "       0 !NACC: acceptors\n\n\n");
        std::fprintf(file, "       0 !NNB\n\n");
        // The exclusion pointer list still carries one zero per atom, eight to a line.
        WriteWrapped(file, static_cast<std::size_t>(numAtoms), 8, [&](std::size_t) { std::fprintf(file, "%8d", 0); });
        std::fputc('\n', file);
        // All atoms form one group starting at atom 0 with type and move flag 0.
        std::fprintf(file, "       1       0 !NGRP\n       0       0       0\n\n");
    });
}

void Topology::ExportSprevin(const std::string& fileName) const {
    ExportFile(fileName, "XYZ file", [&](std::FILE* file) {
        std::fprintf(file, "%d\nGenerated by Moltaric\n", numAtoms);
        WriteAtomLines(file);
        WriteConnectivity(file);
        std::fprintf(file, "\n<< Add Reactive Sites by User >>\n\n");
        // After the user placeholder comes one line per atom with its type and its charge.
        for (const Atom& atom : atoms) std::fprintf(file, "%-8s %10.4f\n", atom.atomType.c_str(), atom.charge);
    });
}

void Topology::ExportDL(const std::string& fileName) const {
    // Writes atomic numbers on one line, then bond pairs on the next as zero-based indices, unlike
    // every other writer here.
    ExportFile(fileName, "cycles", [&](std::FILE* file) {
        for (const Atom& atom : atoms) std::fprintf(file, "%d ", atom.atomicNumber);
        std::fputc('\n', file);
        for (const std::tuple<int, int>& bond : bonds) std::fprintf(file, "%d %d ", std::get<0>(bond), std::get<1>(bond));
        std::fputc('\n', file);
    });
}

// ---- Naive parameter file ----

namespace {

// printf-style formatting into a string as long as the text needs.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    // A first call with no buffer measures the length. It uses a copy of the argument list,
    // because a va_list is consumed by a vsnprintf call.
    const int size = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A negative size, from an encoding error, gives an empty string.
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    // The size passed includes room for the terminator, which std::string keeps past its last
    // character.
    if (size > 0) std::vsnprintf(&text[0], text.size() + 1, format, args);
    va_end(args);
    return text;
}

// The file gives angles in degrees, converted with this value of pi.
double Degrees(double radians) { return radians * 180.0 / 3.1415926535; }

// Coincident atoms or a straight chain leave a measurement undefined; the file never carries
// such a value.
double FiniteOrZero(double value) { return std::isfinite(value) ? value : 0.0; }

// Marks every parameter line whose values were guessed rather than found in the library.
const char* const GuessComment = "! Guess";

// Force constants of guessed terms, around the geometry the molecule has.
const double GuessKb = 300.0;     // kcal/mol/A^2
// Used only when the library has no entry; the equilibrium values always come from the current
// geometry.
const double GuessKtheta = 50.0;  // kcal/mol/rad^2
const double GuessKchi = 1.0;     // kcal/mol
const int GuessMultiplicity = 2;

// The parameter library read from CHARMM files, used by the lookups below.
typedef CHARMMParameterFiles Library;

std::vector<std::string> NaiveBondLines(const std::vector<Topology::Atom>& atoms, const std::vector<pravex::Vec3D>& r,
                                        const std::vector<std::tuple<int, int>>& bonds, const Library& library) {
    // Each bond yields one line, in the order of the bonds list; sorting and removing duplicates
    // happen later.
    const ComputationalGeometry geometry;
    std::vector<std::string> lines;
    for (const std::tuple<int, int>& bond : bonds) {
        const int i = std::get<0>(bond), j = std::get<1>(bond);
        const std::string& ti = atoms[i].atomType;
        const std::string& tj = atoms[j].atomType;
        Library::BondParam p;
        const char* comment = "";
        // On a miss, the guess is Kb 300 and b0 the current length: two atoms 1.53 Angstrom apart
        // give b0 1.53 and the Guess comment.
        if (!library.GetBondParam(ti, tj, p)) {
            p.Kb = GuessKb;
            p.b0 = FiniteOrZero(geometry.CalcLength(r[i], r[j]));
            comment = GuessComment;
        }
        lines.push_back(Format("%7s %7s %15.8f %15.8f %s", ti.c_str(), tj.c_str(), p.Kb, p.b0, comment));
    }
    return lines;
}

std::vector<std::string> NaiveAngleLines(const std::vector<Topology::Atom>& atoms, const std::vector<pravex::Vec3D>& r,
                                         const std::vector<std::tuple<int, int, int>>& angles, const Library& library) {
    const ComputationalGeometry geometry;
    std::vector<std::string> lines;
    for (const std::tuple<int, int, int>& angle : angles) {
        // The tuple is (end, vertex, end) as BuildAngles stores it, so i here is the middle atom.
        const int j = std::get<0>(angle), i = std::get<1>(angle), k = std::get<2>(angle);
        const std::string& tj = atoms[j].atomType;
        const std::string& ti = atoms[i].atomType;
        const std::string& tk = atoms[k].atomType;
        Library::AngleParam p;
        const char* comment = "";
        if (!library.GetAngleParam(tj, ti, tk, p)) {
            p.Ktheta = GuessKtheta;
            // The measured angle is converted to degrees: 1.9106 rad becomes about 109.47. Kub and
            // S0 are zero, so a guessed angle has no Urey-Bradley term.
            p.theta0 = FiniteOrZero(Degrees(geometry.CalcAngle(r[j], r[i], r[k])));
            p.Kub = 0.0;
            p.S0 = 0.0;
            comment = GuessComment;
        }
        lines.push_back(Format("%7s %7s %7s %15.8f %15.8f %15.8f %15.8f %s", tj.c_str(), ti.c_str(), tk.c_str(),
                               p.Ktheta, p.theta0, p.Kub, p.S0, comment));
    }
    return lines;
}

std::vector<std::string> NaiveDihedralLines(const std::vector<Topology::Atom>& atoms,
                                            const std::vector<pravex::Vec3D>& r,
                                            const std::vector<std::tuple<int, int, int, int>>& dihedrals,
                                            const Library& library) {
    const ComputationalGeometry geometry;
    std::vector<std::string> lines;
    for (const std::tuple<int, int, int, int>& dihedral : dihedrals) {
        // x-a-b-k follows BuildDihedrals, with a-b the central bond.
        const int x = std::get<0>(dihedral), a = std::get<1>(dihedral), b = std::get<2>(dihedral),
                  k = std::get<3>(dihedral);
        const std::string& tx = atoms[x].atomType;
        const std::string& ta = atoms[a].atomType;
        const std::string& tb = atoms[b].atomType;
        const std::string& tk = atoms[k].atomType;
        std::vector<Library::DihedralParam> terms;
        const char* comment = "";
        // The library may return several terms for one type quadruple, one for each multiplicity;
        // each of them becomes its own line.
        if (!library.GetDihedralParam(tx, ta, tb, tk, terms)) {
            const double delta = Degrees(geometry.CalcDihedral(r[x], r[a], r[b], r[k]));
            // Across a straight angle the dihedral is undefined: the guess then has no barrier.
            Library::DihedralParam guess;
            guess.Kchi = std::isfinite(delta) ? GuessKchi : 0.0;
            // A guessed term always has multiplicity 2, with its phase set to the measured
            // dihedral in degrees.
            guess.n = GuessMultiplicity;
            guess.delta = FiniteOrZero(delta);
            terms.push_back(guess);
            comment = GuessComment;
        }
        for (const Library::DihedralParam& p : terms) {
            lines.push_back(Format("%7s %7s %7s %7s %15.8f %4d %15.8f %s", tx.c_str(), ta.c_str(), tb.c_str(),
                                   tk.c_str(), p.Kchi, p.n, p.delta, comment));
        }
    }
    return lines;
}

// Each atom's Lennard-Jones values in CHARMM's form: epsilon in kcal/mol with a negative
// sign and Rmin/2.
std::vector<std::string> NaiveNonbondedLines(const std::vector<Topology::Atom>& atoms) {
    // Dividing by the factors undoes the scaling in AssignParams; the "0.0" fills CHARMM's ignored
    // first column.
    std::vector<std::string> lines;
    for (const Topology::Atom& atom : atoms) {
        lines.push_back(Format("%7s 0.0 %15.8f %15.8f", atom.atomType.c_str(), atom.epsilon / Topology::EpsilonFactor,
                               atom.sigma / Topology::SigmaFactor));
    }
    return lines;
}

// The keyword, the distinct lines in byte order and the empty line that closes the section.
void WriteNaiveSection(std::FILE* file, const char* keyword, std::vector<std::string> lines) {
    // The lines come by value, so sorting here leaves the caller's vectors untouched. Atoms that
    // share types give identical lines, and these collapse to one; guessed lines differ in their
    // measured values and stay separate.
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    // The keyword opens the section and one empty line closes it.
    std::fprintf(file, "%s\n", keyword);
    for (const std::string& line : lines) std::fprintf(file, "%s\n", line.c_str());
    std::fputc('\n', file);
}

}  // namespace

void Topology::ExportNaiveParams(const std::string& fileName) const {
    // Parsed anew for every file, so that nothing carries over from one export to the next.
    CHARMMParameterFiles library;
    // The library is read before the file is composed, so the lookups below all use one loaded set
    // of parameters.
    library.Initialize();

    ExportFile(fileName, "parameter file", [&](std::FILE* file) {
        std::fprintf(file, "! Naive Force Field Parameters for a Molecule\n");
        std::fprintf(file, "! Please cite:\n");
        std::fprintf(file, "! K. Vanommeslaeghe et al., CHARMM General Force Field: A force field for drug-like "
                           "molecules, J. Comput. Chem. 31, 671 (2010).\n\n");
        // The ATOMS section is written with no entries.
        std::fprintf(file, "ATOMS\n! Nothing to write.\n\n");

        // The sections come in CHARMM's order: bonds, angles, dihedrals, then nonbonded, each
        // built from the topology's current lists and types.
        const std::vector<pravex::Vec3D>& r = molecule.GetCRTcoordsAngstrom();
        WriteNaiveSection(file, "BONDS", NaiveBondLines(atoms, r, bonds, library));
        WriteNaiveSection(file, "ANGLES", NaiveAngleLines(atoms, r, angles, library));
        WriteNaiveSection(file, "DIHEDRALS", NaiveDihedralLines(atoms, r, dihedrals, library));
        WriteNaiveSection(file, "NONBONDED", NaiveNonbondedLines(atoms));
        std::fprintf(file, "END\n\n");
    });
}

}  // namespace miravel
