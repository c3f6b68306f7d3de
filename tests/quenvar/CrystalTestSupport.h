// Helpers of the molecule and crystal tests: scratch files, fixture paths and direct access
// to a crystal's members.
#ifndef TESTS_QUENVAR_CRYSTALTESTSUPPORT_H
#define TESTS_QUENVAR_CRYSTALTESTSUPPORT_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Crystal.h"

// Writes text byte for byte into a fresh scratch file and returns its path.
inline std::string WriteScratchFile(const std::string& text, const std::string& suffix = ".txt") {
    static int counter = 0;
    const std::string path = ::testing::TempDir() + "quenvar_crystal_" + std::to_string(getpid()) +
                             "_" + std::to_string(counter++) + suffix;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

inline std::string Fixture(const std::string& name) {
    return std::string(TEST_DATA_DIR) + "/quenvar/" + name;
}

// A scratch copy of a fixture, at a path without blanks as component lines need.
inline std::string ScratchCopy(const std::string& fixtureName) {
    std::ifstream in(Fixture(fixtureName), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return WriteScratchFile(text, ".xyz");
}

// The run's block of neighbour cells for cutoff 1 (every crystal of a test refers to it).
inline const quenvar::LatticePoint& Cells1() {
    static const quenvar::LatticePoint cells(3, 1);
    return cells;
}

// A block wide enough that the near images of every molecule of a small cell are in the sums.
inline const quenvar::LatticePoint& Cells2() {
    static const quenvar::LatticePoint cells(3, 2);
    return cells;
}

// The line the error block prints for a message.
inline std::string ErrorLine(const std::string& message) {
    return "Error occurs: " + message + "\n";
}

namespace quenvar {

struct CrystalTestPeer {
    static std::vector<double>& Vars(Crystal& c) { return c.vars; }
    static void SetEnergy(Crystal& c, double e) { c.energy = e; }
    static int NumMolecules6(const Crystal& c) { return c.num_molecules6; }
    static int NumAtoms(const Crystal& c) { return c.num_atoms; }
    static const std::vector<int>& MoleculeNumAtoms(const Crystal& c) { return c.molecule_num_atoms; }
    static const std::vector<int>& MoleculeFirstAtom(const Crystal& c) { return c.molecule_first_atom; }
    static std::size_t AtomCRTSize(const Crystal& c) { return c.atom_crt_coords.size(); }
    static std::size_t JacobianSize(const Crystal& c) { return c.atom_jacobians.size(); }
    static std::size_t CRTVarsSize(const Crystal& c) { return c.crt_vars.size(); }
    static const std::vector<double>& AtomCRT(const Crystal& c) { return c.atom_crt_coords; }
    static const LatticePoint* Cells(const Crystal& c) { return c.lattice_point; }
    // The family's lattice routine alone.
    static void SetSpaceGroup(Crystal& c, const std::string& symbol, int id) {
        c.space_group = symbol;
        c.space_group_id = id;
    }
    static void CalcLattice(Crystal& c) { (c.*c.calc_lattice_vars)(); }
    static double Lattice(const Crystal& c, int i, int j) { return c.lattice[i][j]; }
    static double dLattice(const Crystal& c, int k, int e) { return c.dlattice[k][e]; }
    static double dVolume(const Crystal& c, int k) { return c.dcell_volume[k]; }
    static double CellParameter(const Crystal& c, int k) { return c.cell_parameters[k]; }
    // Energy and relaxation internals.
    static const std::vector<double>& FastAtomCRT(const Crystal& c) { return c.fast_atom_crt; }
    static void CalcOverlap(Crystal& c) { c.CalcInternalRelax(); }
};

}  // namespace quenvar

#endif
