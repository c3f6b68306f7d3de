// One candidate crystal: rigid molecules in a periodic cell of one crystal family.
#ifndef QUENVAR_CRYSTAL_H
#define QUENVAR_CRYSTAL_H

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include <lbfgs.h>

#include "LatticePoint.h"
#include "Molecule.h"

namespace quenvar {

// Help for the relaxations of a parallel loop: every thread of the team calls LeaveLoop on one
// shared object once it has no iteration left (the loop is `nowait`). Until every thread has
// left, the waiting ones take chunks of the pair sums of the relaxations still running, which
// add the chunks in a fixed order: the results do not depend on who helped.
class PairSumHelp {
public:
    void LeaveLoop();

private:
    std::atomic<int> left{0};
};

// Variable vector: per molecule i, vars[6i..6i+2] are the Euler angles phi, theta, psi
// (radians) and vars[6i+3..6i+5] the fractional centre; then six lattice slots from 6M, of
// which the family uses the first num_lattice_vars. lattice holds the cell vectors a, b, c as
// rows (Angstrom), a along x and b in the xy plane.
class Crystal {
public:
    static const int MaxOperations = 192;
    // Atomic weights (g/mol) by atomic number; index 0, the dummy element, weighs 0.
    static const double Weights[119];

    Crystal();
    // Reads the components file and the rigid-molecule files it names, for one family (31-37).
    Crystal(const std::string& componentsFile, const LatticePoint& latticePoint, int dimension,
            int family);
    Crystal(const Crystal&) = default;
    Crystal& operator=(const Crystal&) = default;
    // Sorting, de-duplicating and growing vectors of crystals move them instead of copying.
    Crystal(Crystal&&) noexcept = default;
    Crystal& operator=(Crystal&&) noexcept = default;
    ~Crystal() = default;

    void SetSymmetry(int dimension, int family);
    void SetComponents(const std::string& componentsFile);

    int GetNumMolecules() const { return num_molecules; }
    // Bytes this crystal holds for its molecules and atoms.
    double GetMemoryBytes() const;
    const std::vector<std::pair<std::string, int> >& GetComponents() const { return components; }
    const std::vector<Molecule>& GetMolecules() const { return molecules; }
    double GetPressure() const { return pressure; }
    double GetEnergy() const { return energy; }
    const std::vector<double>& GetdEnergy() const { return denergy; }
    double GetCellVolume() const { return cell_volume; }
    double GetDensity() const;
    const std::string& GetLatticeFamily() const { return lattice_family; }
    int GetDimension() const { return dimension; }
    const std::vector<double>& GetVars() const { return vars; }
    int GetNumVars() const { return num_vars; }
    int GetNumLatticeVars() const { return num_lattice_vars; }
    int GetNumOperations() const { return num_operations; }
    const std::string& GetSpaceGroup() const { return space_group; }
    int GetSpaceGroupID() const { return space_group_id; }
    std::string GetLatticeType() const;

    // Fractional part of x, with values above 0.9999 wrapped to 0.
    static double regularize(double x);

    // Cartesian path: lattice, crt_vars and atom_crt_coords from vars.
    void CalcAtomicCRTCoordinates();
    // Fractional coordinates of all atoms (3 per atom) from atom_crt_coords and lattice.
    void CalcAtomicFRCCoordinates(double* out) const;

    // Lattice-sum energy, fast path. PreComputeQuantities builds the flat per-atom caches and
    // must run before any other fast-path call; CalcEnergyGradFast then sets energy (kJ/mol per
    // cell) and denergy for the current vars. A cell that cannot be built, or whose volume is
    // not positive, and an energy that is not finite give energy +inf and a zero gradient: no
    // such crystal is valid, and a relaxation must not cross into it (where pV would fall
    // without bound).
    void PreComputeQuantities();
    void CalcEnergyGradFast();
    // Lattice, crt_vars, atom positions and their Jacobians from vars (fast caches).
    void CalcAtomicCRTCoordinatesFast();
    // Vector variants of the pair sums, widest first. The pair sums run the widest variant this
    // CPU supports; tests and benchmarks may select any other variant it supports.
    enum PairKernel { PairKernelAVX512, PairKernelAVX2, PairKernelBaseline };
    static bool PairKernelSupported(PairKernel kernel);
    static PairKernel GetPairKernel();
    static void SetPairKernel(PairKernel kernel);
    static const char* PairKernelName(PairKernel kernel);
    // Evaluate callback of L-BFGS for the energy stage; instance is the crystal, whose vars are x.
    static double evaluateFast(void* instance, const double* x, double* g, const int n,
                               const double step);

    // Relaxes overlaps, then the energy, by L-BFGS; recentres on molecule 0 and re-evaluates.
    // With verbose set, prints one line per iteration of the energy stage and its status.
    void LocalOptimize(bool verbose);

    // Space group by spglib (tolerance 0.1); symbol "" and number 0 when none is found.
    void DetectSpaceGroup(std::string& symbol, int& number);
    // Finite energy, positive cell volume, density of at least minDensity (g/cm^3), and no two
    // atoms of different molecules (or of a molecule and its own periodic images) closer than
    // minDistance (Angstrom).
    bool isReasonable(double minDistance, double minDensity);

    // Writes base + ".crystal", ".gjf", ".xyz" and ".cif"; a file that cannot be written ends
    // the run.
    void Save(const std::string& base);
    void SaveAsCrystal(const std::string& fileName) const;
    void SaveAsGJF(const std::string& fileName) const;
    void SaveAsXYZ(const std::string& fileName) const;
    void SaveAsCIF(const std::string& fileName) const;

    // Variation operators: only the molecular block of vars changes.
    static void random(Crystal& ctal);
    static void cross3p(const Crystal& ctal1, const Crystal& ctal2, const Crystal& ctal3,
                        double e1, double e2, double e3, Crystal& out);
    static void cross5p(const Crystal& ctal1, const Crystal& ctal2, const Crystal& ctal3,
                        const Crystal& ctal4, const Crystal& base, double F, Crystal& out);
    static void deform(Crystal& ctal, int idx, double x);
    // Energy order with a tolerance of 1e-5 kJ/mol.
    bool operator<(const Crystal& other) const;
    bool operator==(const Crystal& other) const;

private:
    // Unit tests read and set the members directly.
    friend struct CrystalTestPeer;

    // Reads the components file into the crystal; returns its lattice line as read.
    std::string ReadComponents(const std::string& componentsFile);

    int num_molecules = 0;
    std::vector<std::pair<std::string, int> > components;
    std::vector<Molecule> molecules;
    int dimension = 0;
    int num_operations = 0;
    int rotations[MaxOperations][3][3] = {};
    double translations[MaxOperations][3] = {};
    const LatticePoint* lattice_point = nullptr;
    std::vector<double> vars;
    int num_vars = 0;
    double energy = 0.0;            // kJ/mol per cell
    std::vector<double> denergy;    // d energy / d vars
    double pressure = 0.0;          // bar
    int num_molecules6 = 0;
    std::vector<double> crt_vars;   // molecular variables with Cartesian centres
    int num_atoms = 0;
    std::vector<int> molecule_num_atoms;
    std::vector<int> molecule_first_atom;
    std::vector<double> atom_crt_coords;
    std::vector<double> atom_jacobians;
    int num_lattice_vars = 0;
    std::string lattice_family;
    double lattice[3][3] = {};
    double dlattice[6][9] = {};     // row k: d lattice(i, j) / d lattice variable k at 3i + j
    double cell_volume = 0.0;       // cubic Angstrom
    double dcell_volume[6] = {};
    void (Crystal::*calc_lattice_vars)() = nullptr;
    double cell_parameters[6] = {}; // a, b, c (Angstrom), alpha, beta, gamma (degrees)
    std::string space_group;
    int space_group_id = 0;
    // Flat per-atom caches of the energy's fast path.
    int fast_grad_bytes = 0;
    std::vector<int> fast_mol_num_atoms;
    std::vector<int> fast_atom_start;
    std::vector<int> fast_coord_start;
    std::vector<int> fast_jacobian_start;
    std::vector<int> fast_atom_molecule;
    int fast_num_atoms = 0;
    std::vector<double> fast_atom_params;
    std::vector<double> fast_atom_icoords;
    std::vector<double> fast_atom_crt;
    std::vector<double> fast_atom_grad;
    std::vector<double> fast_atom_jacobians;
    // Index triples of the image cells the pair sums visit: one cell of each pair n, -n.
    std::vector<int> fast_half_cells;
    // The pair sums run in chunks of fast_pair_rows rows of atoms k (the last may be shorter).
    int fast_pair_chunks = 0;
    int fast_pair_rows = 0;
    // Work area of the pair sums, 6N + (9N + 10)C + 6H doubles for N atoms, C chunks and H
    // half-block cells: in blocks of N, positions x, y, z and charge, square root of epsilon,
    // sigma; per chunk, in blocks of N, its atom gradients x, y, z and the per-pair factors of
    // one row (dx, dy, dz, charge product, 4 e_k e_l, sigma^6); per chunk, its energy and nine
    // lattice-entry sums; then the half-block cell indices and their Cartesian shifts, 3H each.
    std::vector<double> fast_pair_work;

    // Pieces of the fast-path energy: the pair sums, the atom gradients mapped to the
    // molecular variables, and the pressure-volume term. The pairs of atoms of one molecule in
    // the home cell are left out of the sums rather than added and subtracted again: their
    // terms reach 1e5 kJ/mol and would cost the running sums their last digits.
    void CalcInternalEnergyGradFast();
    void CalcInternalEnergyGradFastAllPairs();
    void TransGradient();
    void AddAtomAndLatticeGradient(const double* gx, const double* gy, const double* gz, double D[9]);
    void CalcPVEnergyGrad();
    // True when the lattice of the last coordinate computation is finite with a positive volume.
    bool HasValidCell() const;
    // The energy of no valid crystal: +inf, zero gradient.
    void SetInvalidEnergy();
    // Positions and half-block cell shifts into the pair work area.
    void PreparePairWork();
    // Pieces of the pair work area: a chunk's block and sums, the cell indices (shifts after).
    double* PairChunkBlock(int chunk);
    double* PairChunkSums(int chunk);
    double* PairCells();
    void PairChunkRows(int chunk, int& first, int& end) const;
    // Runs one chunk function for every chunk: on this thread, or, while threads wait in
    // PairSumHelp::LeaveLoop, shared with them. AddPairChunks then adds the chunks' atom gradients and
    // lattice-entry sums to the crystal's gradients and returns the summed energy.
    void RunPairChunks(void (Crystal::*chunk)(int));
    double AddPairChunks();
    void EnergyPairChunk(int chunk);
    void OverlapPairChunk(int chunk);

    // Overlap stage of the relaxation: a soft penalty on atoms closer than 2 Angstrom.
    void CalcInternalRelax();
    void CalcInternalRelaxAllPairs();
    static double evaluateRelax(void* instance, const double* x, double* g, const int n,
                                const double step);
    // One relaxation stage on the objective of `evaluate`: runs of L-BFGS, restarted with fresh
    // memory after a molecule drifted out of the cell spanned from molecule 0 (moved back first)
    // and while runs that end in a failed line search still lower the objective; returns the
    // status of the last run.
    int RelaxStage(lbfgs_evaluate_t evaluate, lbfgs_progress_t progress);
    static int progress(void* instance, const double* x, const double* g, const double fx,
                        const double xnorm, const double gnorm, const double step, int n, int k,
                        int ls);
    static int progressShow(void* instance, const double* x, const double* g, const double fx,
                            const double xnorm, const double gnorm, const double step, int n,
                            int k, int ls);

    void CalcLatticeVars_triclinic();
    void CalcLatticeVars_monoclinic();
    void CalcLatticeVars_orthorhombic();
    void CalcLatticeVars_tetragonal();
    void CalcLatticeVars_trigonal();
    void CalcLatticeVars_hexagonal();
    void CalcLatticeVars_cubic();
};

}  // namespace quenvar

#endif
