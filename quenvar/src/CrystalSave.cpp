// The four structure files of a crystal: its own crystal file, Gaussian input, XYZ and CIF.
#include <cassert>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CodeInfo.h"
#include "Crystal.h"
#include "RunStatus.h"

namespace quenvar {

namespace {

// An atom whose symbol begins with a lower-case "q" is a charge site: no atom of the structure.
bool IsChargeSite(const std::string& symbol) { return !symbol.empty() && symbol[0] == 'q'; }

// A structure file written whole or not at all. The text goes to a temporary beside the
// target, which replaces the target only once every print, the flush and the close have
// succeeded: a full disk, an interrupt or a crash leaves the previous complete file. Any
// failure ends the run, naming the file and the reason; the temporary is then removed.
class WholeFile {
public:
    explicit WholeFile(const std::string& path_) : path(path_), temporary(path_ + ".tmp") {
        RunStatus::SetUnfinishedFile(temporary.c_str());
        file = std::fopen(temporary.c_str(), "w");
        if (!file) Fail("open", errno);
    }

    void Print(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        const int written = std::vfprintf(file, format, args);
        const int error = errno;
        va_end(args);
        if (written < 0) Fail("write", error);
    }

    void Commit() {
        if (std::fflush(file) != 0) Fail("write", errno);
        if (std::ferror(file)) Fail("write", EIO);
        FILE* closing = file;
        file = nullptr;
        if (std::fclose(closing) != 0) Fail("write", errno);
        if (std::rename(temporary.c_str(), path.c_str()) != 0) Fail("write", errno);
        RunStatus::SetUnfinishedFile(nullptr);
    }

private:
    std::string path;
    std::string temporary;
    FILE* file = nullptr;

    [[noreturn]] void Fail(const char* action, int error) {
        if (file) std::fclose(file);
        RunStatus::ErrorTermination("Cannot %s file [ %s ] for saving the crystal. %s.", action,
                                    path.c_str(), std::strerror(error));
    }
};

const char* const AtomFormat = "%4s %20.8f %20.8f %20.8f\n";

// The atom lines of the Gaussian and XYZ files (charge sites left out), then the cell vectors.
void WriteAtomsAndCell(WholeFile& file, const std::vector<Molecule>& molecules,
                       const std::vector<double>& positions, const double (*lattice)[3]) {
    int atom = 0;
    for (const Molecule& molecule : molecules)
        for (const std::string& symbol : molecule.GetSymbols()) {
            const double* p = &positions[3 * atom++];
            if (!IsChargeSite(symbol)) file.Print(AtomFormat, symbol.c_str(), p[0], p[1], p[2]);
        }
    for (int i = 0; i < 3; ++i)
        file.Print(AtomFormat, "TV", lattice[i][0], lattice[i][1], lattice[i][2]);
    file.Print("\n");
}

}  // namespace

void Crystal::Save(const std::string& base) {
    CalcAtomicCRTCoordinates();
    SaveAsCrystal(base + ".crystal");
    SaveAsGJF(base + ".gjf");
    SaveAsXYZ(base + ".xyz");
    SaveAsCIF(base + ".cif");
}

void Crystal::SaveAsCrystal(const std::string& fileName) const {
    WholeFile file(fileName);
    const char* const six = "%15.8f %15.8f %15.8f %15.8f %15.8f %15.8f\n";
    file.Print("%d %15.8f\n", static_cast<int>(components.size()), pressure);
    for (const std::pair<std::string, int>& component : components)
        file.Print("%-30s%15d\n", component.first.c_str(), component.second);
    const double* lv = &vars[num_molecules6];
    file.Print(six, lv[0], lv[1], lv[2], lv[3], lv[4], lv[5]);
    file.Print("Energy: %15.8f\n", energy);
    for (int i = 0; i < num_molecules; ++i) {
        const double* v = &vars[6 * i];
        file.Print(six, v[0], v[1], v[2], v[3], v[4], v[5]);
    }
    file.Commit();
}

void Crystal::SaveAsGJF(const std::string& fileName) const {
    WholeFile file(fileName);
    file.Print("#PBEPBE/6-31g(d)\n\nEnergy = %.8f; Pressure = %.8f\n\n0 1\n", energy,
                 pressure);
    WriteAtomsAndCell(file, molecules, atom_crt_coords, lattice);
    file.Commit();
}

void Crystal::SaveAsXYZ(const std::string& fileName) const {
    WholeFile file(fileName);
    // The count is that of the atom lines written: charge sites and cell vectors excluded.
    int written = 0;
    for (const Molecule& molecule : molecules)
        for (const std::string& symbol : molecule.GetSymbols())
            if (!IsChargeSite(symbol)) ++written;
    file.Print("%d\n", written);
    file.Print("Energy = %.8f; Pressure = %.8f\n", energy, pressure);
    WriteAtomsAndCell(file, molecules, atom_crt_coords, lattice);
    file.Commit();
}

void Crystal::SaveAsCIF(const std::string& fileName) const {
    assert(dimension == 3 && "CIF can only be saved for 3D crystals.");
    WholeFile file(fileName);
    const double* p = cell_parameters;
    file.Print("data_generated_by_%s_%s_%s\n", CodeInfo::GetName().c_str(),
                 CodeInfo::GetMajorVersion().c_str(), CodeInfo::GetMinorVersion().c_str());
    file.Print("_energy       %.8f\n", energy);
    file.Print("_pressure     %.8f\n", pressure);
    file.Print("_space_group_name                '%s'\n", space_group.c_str());
    file.Print("_cell_volume                     %.8f\n", cell_volume);
    file.Print("_exptl_crystal_density_meas      %.8f\n", GetDensity());
    file.Print("_cell_formula_units_Z            %d\n", num_molecules);
    file.Print("_cell_length_a                   %.8f\n", p[0]);
    file.Print("_cell_length_b                   %.8f\n", p[1]);
    file.Print("_cell_length_c                   %.8f\n", p[2]);
    file.Print("_cell_angle_alpha                %.8f\n", p[3]);
    file.Print("_cell_angle_beta                 %.8f\n", p[4]);
    file.Print("_cell_angle_gamma                %.8f\n", p[5]);
    file.Print("\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
                       "_atom_site_fract_z\n");
    std::vector<double> fractional(3 * num_atoms);
    CalcAtomicFRCCoordinates(fractional.data());
    int atom = 0, label = 0;
    for (const Molecule& molecule : molecules)
        for (const std::string& symbol : molecule.GetSymbols()) {
            const double* f = &fractional[3 * atom++];
            if (IsChargeSite(symbol)) continue;
            const std::string name = symbol + std::to_string(++label);
            file.Print("%7s %20.8f %20.8f %20.8f\n", name.c_str(), f[0], f[1], f[2]);
        }
    file.Commit();
}

}  // namespace quenvar
