// The four structure files of a crystal: its own crystal file, Gaussian input, XYZ and CIF.
#include <cassert>
#include <cstdio>
#include <string>
#include <vector>

#include "CodeInfo.h"
#include "Crystal.h"
#include "RunStatus.h"

namespace quenvar {

namespace {

// An atom whose symbol begins with a lower-case "q" is a charge site: no atom of the structure.
bool IsChargeSite(const std::string& symbol) { return !symbol.empty() && symbol[0] == 'q'; }

FILE* OpenForSaving(const std::string& fileName) {
    FILE* file = std::fopen(fileName.c_str(), "w");
    if (!file)
        RunStatus::ErrorTermination("Cannot open file [ %s ] for saving the crystal.",
                                    fileName.c_str());
    return file;
}

const char* const AtomFormat = "%4s %20.8f %20.8f %20.8f\n";

// The atom lines of the Gaussian and XYZ files (charge sites left out), then the cell vectors.
void WriteAtomsAndCell(FILE* file, const std::vector<Molecule>& molecules,
                       const std::vector<double>& positions, const double (*lattice)[3]) {
    int atom = 0;
    for (const Molecule& molecule : molecules)
        for (const std::string& symbol : molecule.GetSymbols()) {
            const double* p = &positions[3 * atom++];
            if (!IsChargeSite(symbol)) std::fprintf(file, AtomFormat, symbol.c_str(), p[0], p[1], p[2]);
        }
    for (int i = 0; i < 3; ++i)
        std::fprintf(file, AtomFormat, "TV", lattice[i][0], lattice[i][1], lattice[i][2]);
    std::fprintf(file, "\n");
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
    FILE* file = OpenForSaving(fileName);
    const char* const six = "%15.8f %15.8f %15.8f %15.8f %15.8f %15.8f\n";
    std::fprintf(file, "%d %15.8f\n", static_cast<int>(components.size()), pressure);
    for (const std::pair<std::string, int>& component : components)
        std::fprintf(file, "%-30s%15d\n", component.first.c_str(), component.second);
    const double* lv = &vars[num_molecules6];
    std::fprintf(file, six, lv[0], lv[1], lv[2], lv[3], lv[4], lv[5]);
    std::fprintf(file, "Energy: %15.8f\n", energy);
    for (int i = 0; i < num_molecules; ++i) {
        const double* v = &vars[6 * i];
        std::fprintf(file, six, v[0], v[1], v[2], v[3], v[4], v[5]);
    }
    std::fclose(file);
}

void Crystal::SaveAsGJF(const std::string& fileName) const {
    FILE* file = OpenForSaving(fileName);
    std::fprintf(file, "#PBEPBE/6-31g(d)\n\nEnergy = %.8f; Pressure = %.8f\n\n0 1\n", energy,
                 pressure);
    WriteAtomsAndCell(file, molecules, atom_crt_coords, lattice);
    std::fclose(file);
}

void Crystal::SaveAsXYZ(const std::string& fileName) const {
    FILE* file = OpenForSaving(fileName);
    // The count is that of the atom lines written: charge sites and cell vectors excluded.
    int written = 0;
    for (const Molecule& molecule : molecules)
        for (const std::string& symbol : molecule.GetSymbols())
            if (!IsChargeSite(symbol)) ++written;
    std::fprintf(file, "%d\n", written);
    std::fprintf(file, "Energy = %.8f; Pressure = %.8f\n", energy, pressure);
    WriteAtomsAndCell(file, molecules, atom_crt_coords, lattice);
    std::fclose(file);
}

void Crystal::SaveAsCIF(const std::string& fileName) const {
    assert(dimension == 3 && "CIF can only be saved for 3D crystals.");
    FILE* file = OpenForSaving(fileName);
    const double* p = cell_parameters;
    std::fprintf(file, "data_generated_by_%s_%s_%s\n", CodeInfo::GetName().c_str(),
                 CodeInfo::GetMajorVersion().c_str(), CodeInfo::GetMinorVersion().c_str());
    std::fprintf(file, "_energy       %.8f\n", energy);
    std::fprintf(file, "_pressure     %.8f\n", pressure);
    std::fprintf(file, "_space_group_name                '%s'\n", space_group.c_str());
    std::fprintf(file, "_cell_volume                     %.8f\n", cell_volume);
    std::fprintf(file, "_exptl_crystal_density_meas      %.8f\n", GetDensity());
    std::fprintf(file, "_cell_formula_units_Z            %d\n", num_molecules);
    std::fprintf(file, "_cell_length_a                   %.8f\n", p[0]);
    std::fprintf(file, "_cell_length_b                   %.8f\n", p[1]);
    std::fprintf(file, "_cell_length_c                   %.8f\n", p[2]);
    std::fprintf(file, "_cell_angle_alpha                %.8f\n", p[3]);
    std::fprintf(file, "_cell_angle_beta                 %.8f\n", p[4]);
    std::fprintf(file, "_cell_angle_gamma                %.8f\n", p[5]);
    std::fprintf(file, "\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
                       "_atom_site_fract_z\n");
    std::vector<double> fractional(3 * num_atoms);
    CalcAtomicFRCCoordinates(fractional.data());
    int atom = 0, label = 0;
    for (const Molecule& molecule : molecules)
        for (const std::string& symbol : molecule.GetSymbols()) {
            const double* f = &fractional[3 * atom++];
            if (IsChargeSite(symbol)) continue;
            const std::string name = symbol + std::to_string(++label);
            std::fprintf(file, "%7s %20.8f %20.8f %20.8f\n", name.c_str(), f[0], f[1], f[2]);
        }
    std::fclose(file);
}

}  // namespace quenvar
