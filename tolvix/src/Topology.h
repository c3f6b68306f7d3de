// The topology of one molecule: atom records, bond orders, bonds, angles, dihedrals and rings,
// and the writers of the output files.
#ifndef MIRAVEL_TOPOLOGY_H
#define MIRAVEL_TOPOLOGY_H

#include <Eigen/Sparse>
#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "Molecule.h"

namespace miravel {

class Topology {
public:
    struct Atom {
        std::string segmentName;
        int residueId = 1;
        std::string residueName;
        std::string atomName;
        std::string atomType;
        double mass = 0.0;     // atomic mass units
        int atomicNumber = 0;
        double charge = 0.0;   // elementary charges
        double epsilon = 0.2;  // kJ/mol, positive
        double sigma = 3.8;    // Angstrom
    };

    static constexpr double TripleBond = 3.0;
    static constexpr double DoubleBond = 2.0;
    static constexpr double SingleBond = 1.0;
    static constexpr double NoBond = 0.0;
    static constexpr double ScalingFactorT = 1.04;
    static constexpr double ScalingFactorD = 1.04;
    static constexpr double ScalingFactorS = 1.1;
    // From the CHARMM well depth (kcal/mol, negative) to a positive epsilon in kJ/mol.
    static constexpr double EpsilonFactor = -4.184;
    // From Rmin/2 to sigma: 2^(5/6), rounded to six decimals.
    static constexpr double SigmaFactor = 1.781797;

    // The name stem of the output files for an input path: the path without the extension of
    // its last component. A "." that starts the component (a hidden file) or stands in a
    // directory name is no extension: "data/run.1/mol" stays whole, "./mol.xyz" gives "./mol".
    static std::string NameStem(const std::string& path);

    // The whole pipeline: atoms, bond orders, rings (unless searchCycles is false), bonds,
    // angles, dihedrals, types and charges.
    void Build(const Molecule& source, bool searchCycles);
    void Initialize(const Molecule& source);
    void IdentifyAtoms();
    void BuildBondingMatrix();
    void BuildCycles();
    void BuildBonds();
    void BuildAngles();
    void BuildDihedrals();
    void BuildImpropers();
    void IdentifyTypes();
    void AssignParams();

    // What the typer is given: per atom its atomic number and ring size, and the N x N
    // adjacency (1.0 for every bonded pair, 0.0 elsewhere and on the diagonal), sparse so that
    // it grows with the bonds.
    void BuildTyperInputs(std::vector<int>& atomicNumbers, std::vector<int>& ringSizes,
                          Eigen::SparseMatrix<double>& adjacency) const;
    // Per atom of 0 .. numAtoms - 1: 6 when a ring of six atoms holds it, else 5 when a ring
    // of five does, else 0. Every ring lists atoms below numAtoms.
    static std::vector<int> RingSizes(int numAtoms, const std::vector<std::vector<int>>& rings);
    // Gives atom i the type types[i]; types holds one name per atom.
    void SetTypes(const std::vector<std::string>& types);

    double GetTotalCharge() const { return totalCharge; }
    int GetNumAtoms() const { return numAtoms; }
    const std::vector<Atom>& GetAtoms() const { return atoms; }
    // Bond order of atoms i and j at i * N + j.
    const std::vector<std::uint8_t>& GetBondingMatrix() const { return bondingMatrix; }
    const std::vector<std::tuple<int, int>>& GetBonds() const { return bonds; }
    const std::vector<std::tuple<int, int, int>>& GetAngles() const { return angles; }
    const std::vector<std::tuple<int, int, int, int>>& GetDihedrals() const { return dihedrals; }
    const std::vector<std::tuple<int, int, int, int>>& GetImpropers() const { return impropers; }
    const std::vector<std::vector<int>>& GetCycles() const { return cycles; }

    // The names of the seven output files for baseName, in the order Export writes them.
    static std::vector<std::string> OutputNames(const std::string& baseName);
    // Writes the seven output files named baseName + suffix, one after the other.
    void Export(const std::string& baseName) const;
    void ExportGJF(const std::string& fileName) const;
    void ExportBondingXYZ(const std::string& fileName) const;
    void ExportRigidXYZ(const std::string& fileName) const;
    void ExportCycles(const std::string& fileName) const;
    void ExportPSF(const std::string& fileName) const;
    void ExportNaiveParams(const std::string& fileName) const;
    void ExportSprevin(const std::string& fileName) const;
    // The molecular graph: atomic numbers, then bonded pairs with 0-based indices.
    void ExportDL(const std::string& fileName) const;

private:
    // Lets the tests type atoms by hand.
    friend struct TopologyTestAccess;

    bool Bonded(std::size_t i, std::size_t j) const { return bondingMatrix[i * numAtoms + j] > NoBond; }
    void WriteAtomLines(std::FILE* file) const;
    void WriteConnectivity(std::FILE* file) const;

    Molecule molecule;
    int numAtoms = 0;
    std::vector<Atom> atoms;
    // N x N, row-major, symmetric, zero diagonal; one byte per order (0 to 3), so that ten
    // thousand atoms take 100 MB.
    std::vector<std::uint8_t> bondingMatrix;
    std::vector<std::tuple<int, int>> bonds;                  // (i, j), i < j
    std::vector<std::tuple<int, int, int>> angles;            // (j, centre, k), j < k
    std::vector<std::tuple<int, int, int, int>> dihedrals;    // (x, a, b, k) about a < b
    std::vector<std::tuple<int, int, int, int>> impropers;    // never generated
    std::vector<std::vector<int>> cycles;
    double totalCharge = 0.0;
};

}  // namespace miravel

#endif
