// Building a crystal: its family and the components file.
#include "Crystal.h"

#include <cassert>

#include <boost/spirit/include/classic_core.hpp>

#include "RunStatus.h"
#include "tinyfun.h"

namespace quenvar {

namespace {

struct Family {
    const char* name;
    int num_lattice_vars;
    void (Crystal::*routine)();
};

namespace sp = boost::spirit::classic;

bool ParseCountLine(const std::string& line, int& count, double& pressure) {
    return FullMatch(line, *sp::blank_p >> sp::int_p[sp::assign_a(count)] >> *sp::blank_p >>
                               sp::real_p[sp::assign_a(pressure)] >> *sp::blank_p);
}

bool ParseComponentLine(const std::string& line, std::string& name, int& count) {
    return FullMatch(line, *sp::blank_p >> (+sp::range_p('!', '~'))[sp::assign_a(name)] >>
                               *sp::blank_p >> sp::int_p[sp::assign_a(count)] >> *sp::blank_p);
}

bool ParseSixReals(const std::string& line, double* six) {
    return FullMatch(line, *sp::blank_p >> sp::real_p[sp::assign_a(six[0])] >> *sp::blank_p >>
                               sp::real_p[sp::assign_a(six[1])] >> *sp::blank_p >>
                               sp::real_p[sp::assign_a(six[2])] >> *sp::blank_p >>
                               sp::real_p[sp::assign_a(six[3])] >> *sp::blank_p >>
                               sp::real_p[sp::assign_a(six[4])] >> *sp::blank_p >>
                               sp::real_p[sp::assign_a(six[5])] >> *sp::blank_p);
}

bool IsRandomSeparator(const std::string& line) {
    return FullMatch(line, *sp::blank_p >> sp::ch_p('*') >> *sp::blank_p);
}

}  // namespace

Crystal::Crystal(const std::string& componentsFile, const LatticePoint& latticePoint,
                 int dimension, int family)
    : lattice_point(&latticePoint) {
    SetComponents(componentsFile);
    SetSymmetry(dimension, family);
    num_vars = num_molecules6 + num_lattice_vars;
    denergy.assign(num_molecules6 + 6, 0.0);
}

void Crystal::SetSymmetry(int dimension, int family) {
    static const Family families[] = {
        {"triclinic", 6, &Crystal::CalcLatticeVars_triclinic},
        {"monoclinic", 4, &Crystal::CalcLatticeVars_monoclinic},
        {"orthorhombic", 3, &Crystal::CalcLatticeVars_orthorhombic},
        {"tetragonal", 2, &Crystal::CalcLatticeVars_tetragonal},
        {"trigonal", 2, &Crystal::CalcLatticeVars_trigonal},
        {"hexagonal", 2, &Crystal::CalcLatticeVars_hexagonal},
        {"cubic", 1, &Crystal::CalcLatticeVars_cubic}};
    for (int k = 0; k < 6; ++k) {
        for (int e = 0; e < 9; ++e) dlattice[k][e] = 0.0;
        dcell_volume[k] = 0.0;
    }
    assert(dimension == 3);
    this->dimension = dimension;
    if (family < 31 || family > 37)
        RunStatus::ErrorTermination(
            "For 3D crystals, the crystal family ID can only be 31-37 but not %d.", family);
    const Family& chosen = families[family - 31];
    num_lattice_vars = chosen.num_lattice_vars;
    lattice_family = chosen.name;
    calc_lattice_vars = chosen.routine;
}

void Crystal::SetComponents(const std::string& componentsFile) {
    std::string text;
    if (!ReadWholeFile(componentsFile, text))
        RunStatus::ErrorTermination("Fail to open file [ %s ] to load crystal components.",
                                    componentsFile.c_str());
    LineReader reader(text);
    const char* const file_name = componentsFile.c_str();

    std::string line = reader.Next();
    int numComponents = 0;
    if (!ParseCountLine(line, numComponents, pressure) || numComponents < 1)
        RunStatus::ErrorTermination(
            "Error input in [ %s ] near\n    %s\nCorrect example: \"3 1.01325\".", file_name,
            line.c_str());

    num_molecules = 0;
    components.clear();
    for (int k = 0; k < numComponents; ++k) {
        line = reader.Next();
        std::string name;
        int count = 0;
        if (!ParseComponentLine(line, name, count) || count < 1)
            RunStatus::ErrorTermination(
                "Error input in [ %s ] near\n    %s\nCorrect example: \"tip4p.xyz 12\" (a file name and a positive number).",
                file_name, line.c_str());
        components.push_back(std::make_pair(name, count));
        num_molecules += count;
    }

    molecules.clear();
    molecule_num_atoms.clear();
    molecule_first_atom.clear();
    num_atoms = 0;
    for (const std::pair<std::string, int>& component : components) {
        const Molecule molecule(component.first);
        const int n = molecule.GetNumAtoms();
        for (int c = 0; c < component.second; ++c) {
            molecules.push_back(molecule);
            molecule_num_atoms.push_back(n);
            molecule_first_atom.push_back(num_atoms);
            num_atoms += n;
        }
    }

    num_molecules6 = 6 * num_molecules;
    atom_crt_coords.assign(3 * num_atoms, 0.0);
    atom_jacobians.assign(18 * num_atoms, 0.0);
    crt_vars.assign(num_molecules6, 0.0);
    vars.assign(num_molecules6 + 6, 0.0);

    line = reader.Next();
    if (!ParseSixReals(line, &vars[num_molecules6]))
        RunStatus::ErrorTermination(
            "Error input in [ %s ] near\n    %s\nSix real numbers are required.", file_name,
            line.c_str());

    line = reader.Next();
    if (IsRandomSeparator(line)) {
        random(*this);
        return;
    }
    for (int i = 0; i < num_molecules; ++i) {
        line = reader.Next();
        if (!ParseSixReals(line, &vars[6 * i]))
            RunStatus::ErrorTermination(
                "Error input in [ %s ] near\n    %s\nSix real numbers are required.", file_name,
                line.c_str());
    }
}

}  // namespace quenvar
