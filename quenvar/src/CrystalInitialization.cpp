// Building a crystal: its family and the components file.
#include "Crystal.h"

#include <cassert>
#include <climits>
#include <cmath>

#include <boost/spirit/include/classic_core.hpp>

#include "RunStatus.h"
#include "tinyfun.h"

namespace quenvar {

namespace {

// One row of the family table in SetSymmetry: the family's name, how many lattice variables it
// has, and the member routine that turns those variables into the lattice.
struct Family {
    const char* name;
    int num_lattice_vars;
    void (Crystal::*routine)();
};

namespace sp = boost::spirit::classic;

// Reads an integer count, then a real pressure, with blanks allowed around both; "3 1.01325" gives
// count 3 and pressure 1.01325.
bool ParseCountLine(const std::string& line, int& count, double& pressure) {
    return FullMatch(line, *sp::blank_p >> sp::int_p[sp::assign_a(count)] >> *sp::blank_p >>
                               sp::real_p[sp::assign_a(pressure)] >> *sp::blank_p);
}

// The name is one or more printable non-blank ASCII characters ('!' to '~'), so a file name with
// spaces cannot be read. It is followed by an integer count.
bool ParseComponentLine(const std::string& line, std::string& name, int& count) {
    return FullMatch(line, *sp::blank_p >> (+sp::range_p('!', '~'))[sp::assign_a(name)] >>
                               *sp::blank_p >> sp::int_p[sp::assign_a(count)] >> *sp::blank_p);
}

// Writes six reals into six[0] to six[5] in order. The same grammar reads the lattice line and
// each molecule's line.
bool ParseSixReals(const std::string& line, double* six) {
    return FullMatch(line, *sp::blank_p >> sp::real_p[sp::assign_a(six[0])] >> *sp::blank_p >>
                               sp::real_p[sp::assign_a(six[1])] >> *sp::blank_p >>
                               sp::real_p[sp::assign_a(six[2])] >> *sp::blank_p >>
                               sp::real_p[sp::assign_a(six[3])] >> *sp::blank_p >>
                               sp::real_p[sp::assign_a(six[4])] >> *sp::blank_p >>
                               sp::real_p[sp::assign_a(six[5])] >> *sp::blank_p);
}

// A line holding only '*' makes ReadComponents place the molecules with random instead of reading
// one line per molecule.
bool IsRandomSeparator(const std::string& line) {
    return FullMatch(line, *sp::blank_p >> sp::ch_p('*') >> *sp::blank_p);
}

const char* const SixSentence = "Six real numbers are required.";

// What a crystal holds per molecule: the molecule, 18 doubles of variables, gradient and
// Cartesian variables, and 6 ints of atom counts and starts.
const double MoleculeBytes = sizeof(Molecule) + 18 * sizeof(double) + 6 * sizeof(int);
// Per atom: in its molecule 6 doubles, the atomic number and the symbol; in the crystal the
// positions and Jacobians (21 doubles), the energy's caches (30 doubles and the molecule index)
// and its pair work area (15 doubles).
const double AtomBytes = 72 * sizeof(double) + 2 * sizeof(int) + sizeof(std::string);

// Counts whose arrays can be held: in memory, and with the variables (6 per molecule and 6
// lattice slots) and Jacobian entries (18 per atom) indexed by int.
bool MoleculesFit(long long molecules) {
    // The bound is computed in double so it cannot overflow before the compare. 357913940
    // molecules gives 2147483646 and passes; 357913941 gives 2147483652 and fails.
    return 6.0 * molecules + 6.0 <= INT_MAX && FitsInMemory(molecules * MoleculeBytes);
}

bool AtomsFit(long long atoms, long long molecules) {
    // 18 Jacobian entries per atom must stay indexable by int. 119304647 atoms gives 2147483646
    // and passes; one more atom fails.
    return 18.0 * atoms <= INT_MAX && FitsInMemory(molecules * MoleculeBytes + atoms * AtomBytes);
}

std::string TooManySentence(long long total, const char* what) {
    return "The " + std::to_string(total) + " " + what + " up to this line cannot be held in memory.";
}

}  // namespace

Crystal::Crystal(const std::string& componentsFile, const LatticePoint& latticePoint,
                 int dimension, int family)
    : lattice_point(&latticePoint) {
    // Components are read before SetSymmetry, so the lattice slots of vars already hold the
    // lattice line when the family routine runs just below.
    const std::string latticeLine = ReadComponents(componentsFile);
    SetSymmetry(dimension, family);
    // Each family reads the lattice line its own way; a cell without a positive volume (negative
    // lengths, angles that cannot close a cell) would give negative densities and energies that
    // are not numbers.
    (this->*calc_lattice_vars)();
    if (!(std::isfinite(cell_volume) && cell_volume > 0.0))
        RunStatus::ErrorTermination(
            "Error input in [ %s ] near\n    %s\nThese numbers give the %s cell a volume that is not positive.",
            componentsFile.c_str(), latticeLine.c_str(), lattice_family.c_str());
    // num_vars counts only the family's lattice variables, while denergy always keeps all six
    // lattice slots after the molecule slots.
    num_vars = num_molecules6 + num_lattice_vars;
    denergy.assign(num_molecules6 + 6, 0.0);
}

double Crystal::GetMemoryBytes() const { return num_molecules * MoleculeBytes + num_atoms * AtomBytes; }

void Crystal::SetSymmetry(int dimension, int family) {
    static const Family families[] = {
        {"triclinic", 6, &Crystal::CalcLatticeVars_triclinic},
        {"monoclinic", 4, &Crystal::CalcLatticeVars_monoclinic},
        {"orthorhombic", 3, &Crystal::CalcLatticeVars_orthorhombic},
        {"tetragonal", 2, &Crystal::CalcLatticeVars_tetragonal},
        {"trigonal", 2, &Crystal::CalcLatticeVars_trigonal},
        {"hexagonal", 2, &Crystal::CalcLatticeVars_hexagonal},
        {"cubic", 1, &Crystal::CalcLatticeVars_cubic}};
    // All six lattice slots are cleared before a family is chosen, so a family with fewer
    // variables starts with zeros in the slots past its count.
    for (int k = 0; k < 6; ++k) {
        for (int e = 0; e < 9; ++e) dlattice[k][e] = 0.0;
        dcell_volume[k] = 0.0;
    }
    assert(dimension == 3);
    this->dimension = dimension;
    // IDs 31 to 37 map to table rows 0 to 6; for example, 33 selects orthorhombic with 3 lattice
    // variables.
    if (family < 31 || family > 37)
        RunStatus::ErrorTermination(
            "For 3D crystals, the crystal family ID can only be 31-37 but not %d.", family);
    const Family& chosen = families[family - 31];
    num_lattice_vars = chosen.num_lattice_vars;
    lattice_family = chosen.name;
    calc_lattice_vars = chosen.routine;
}

void Crystal::SetComponents(const std::string& componentsFile) { ReadComponents(componentsFile); }

// Reads, in order: the count and pressure line, one line per component, the lattice line, and then
// either '*' or one line of six reals per molecule. Returns the lattice line so the constructor
// can quote it in its volume error.
std::string Crystal::ReadComponents(const std::string& componentsFile) {
    std::string text;
    if (!ReadWholeFile(componentsFile, text))
        RunStatus::ErrorTermination("Fail to open file [ %s ] to load crystal components.",
                                    componentsFile.c_str());
    LineReader reader(text);
    const char* const file_name = componentsFile.c_str();
    // Reports the offending line and an explanation in the same form for every input error in the
    // file.
    auto fail = [file_name](const std::string& line, const char* sentence) {
        RunStatus::ErrorTermination("Error input in [ %s ] near\n    %s\n%s", file_name,
                                    line.c_str(), sentence);
    };
    auto requireInRange = [&fail](const std::string& line, const double* values, int count) {
        for (int k = 0; k < count; ++k)
            if (!InInputRange(values[k])) fail(line, InputRangeSentence);
    };

    std::string line = reader.Next();
    int numComponents = 0;
    if (!ParseCountLine(line, numComponents, pressure) || numComponents < 1)
        fail(line, "Correct example: \"3 1.01325\".");
    requireInRange(line, &pressure, 1);

    // Totals in 64 bits: every count may be as large as an int.
    long long totalMolecules = 0;
    components.clear();
    std::vector<std::string> componentLines;
    for (int k = 0; k < numComponents; ++k) {
        line = reader.Next();
        std::string name;
        int count = 0;
        if (!ParseComponentLine(line, name, count) || count < 1)
            fail(line, "Correct example: \"tip4p.xyz 12\" (a file name and a positive number).");
        // The check runs after each addition, so the error names the first component line at which
        // the total stops fitting.
        totalMolecules += count;
        if (!MoleculesFit(totalMolecules))
            fail(line, TooManySentence(totalMolecules, "molecules").c_str());
        components.push_back(std::make_pair(name, count));
        componentLines.push_back(line);
    }
    // MoleculesFit has already bounded the total, so six variables per molecule still index within
    // int.
    num_molecules = static_cast<int>(totalMolecules);

    molecules.clear();
    molecule_num_atoms.clear();
    molecule_first_atom.clear();
    molecules.reserve(num_molecules);
    molecule_num_atoms.reserve(num_molecules);
    molecule_first_atom.reserve(num_molecules);
    num_atoms = 0;
    long long totalAtoms = 0;
    for (std::size_t k = 0; k < components.size(); ++k) {
        // Each component's file is read once into a Molecule, which is then copied count times
        // below.
        const Molecule molecule(components[k].first);
        const int n = molecule.GetNumAtoms();
        // The product is formed in 64 bits because both the count and the atom number can be
        // large.
        totalAtoms += static_cast<long long>(components[k].second) * n;
        if (!AtomsFit(totalAtoms, num_molecules))
            fail(componentLines[k], TooManySentence(totalAtoms, "atoms").c_str());
        for (int c = 0; c < components[k].second; ++c) {
            molecules.push_back(molecule);
            molecule_num_atoms.push_back(n);
            // Starts are a running prefix of atom counts. Two 3-atom molecules followed by one
            // 4-atom molecule give starts 0, 3, 6 and num_atoms 10.
            molecule_first_atom.push_back(num_atoms);
            num_atoms += n;
        }
    }

    num_molecules6 = 6 * num_molecules;
    atom_crt_coords.assign(3 * num_atoms, 0.0);
    atom_jacobians.assign(18 * num_atoms, 0.0);
    crt_vars.assign(num_molecules6, 0.0);
    // Six extra slots follow the molecule variables; the lattice line is parsed straight into them
    // at num_molecules6.
    vars.assign(num_molecules6 + 6, 0.0);

    const std::string latticeLine = reader.Next();
    if (!ParseSixReals(latticeLine, &vars[num_molecules6])) fail(latticeLine, SixSentence);
    requireInRange(latticeLine, &vars[num_molecules6], 6);

    line = reader.Next();
    // With '*', random fills the molecule variables and the function returns early, so no
    // per-molecule lines are read.
    if (IsRandomSeparator(line)) {
        random(*this);
        return latticeLine;
    }
    for (int i = 0; i < num_molecules; ++i) {
        line = reader.Next();
        if (!ParseSixReals(line, &vars[6 * i])) fail(line, SixSentence);
        requireInRange(line, &vars[6 * i], 6);
    }
    return latticeLine;
}

}  // namespace quenvar
