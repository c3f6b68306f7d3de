// quenvar: crystal structure search for rigid molecules.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ArtificialBeeColonyOptimizer.h"
#include "Crystal.h"
#include "InputFile.h"
#include "LatticePoint.h"
#include "RunStatus.h"
#include "tinyfun.h"

using namespace quenvar;

namespace {

// Crystal-family code to family name.
const std::map<int, std::string> Integer2CrystalFamily = {
    {31, "triclinic"}, {32, "monoclinic"}, {33, "orthorhombic"}, {34, "tetragonal"},
    {35, "trigonal"},  {36, "hexagonal"},  {37, "cubic"}};

// Separator printed around the components table's header and totals.
const char* const Rule = " --------------------------------------------------------------\n";

// The components table, the run's fixed parameters and, for a charged cell, a warning.
void PrintComponents(const InputFile& input, const Crystal& reference) {
    std::printf(" -- Crystal Components --\n");
    std::printf("Crystal components file name: %s\n", input.components_file_name.c_str());
    std::printf("%s", Rule);
    std::printf("   %-35s %5s %8s %8s\n", "Source", "#", "#Atoms", "Charge");
    std::printf("%s", Rule);
    // Components come as (source, count) pairs in file order. The molecule list holds every copy
    // of them one after another, so the running index `first` lands on the first copy of each
    // component.
    const std::vector<std::pair<std::string, int> >& components = reference.GetComponents();
    const std::vector<Molecule>& molecules = reference.GetMolecules();
    int first = 0, totalAtoms = 0;
    double totalCharge = 0.0;
    for (const std::pair<std::string, int>& component : components) {
        // One copy stands for its whole component. With components (A, 2) and (B, 3), molecules 0
        // and 2 are read, and their atom counts and charges are multiplied by 2 and 3 below.
        const Molecule& molecule = molecules[first];
        std::printf("   %-35s %5d %8d %8.3f\n", component.first.c_str(), component.second,
                    molecule.GetNumAtoms(), molecule.GetTotalQ());
        totalAtoms += component.second * molecule.GetNumAtoms();
        totalCharge += component.second * molecule.GetTotalQ();
        first += component.second;
    }
    std::printf("%s", Rule);
    // The total row takes the molecule count from the reference crystal itself, while atoms and
    // charge are the count-weighted sums from the loop.
    std::printf("   %-35s %5d %8d %8.3f\n", "Total", reference.GetNumMolecules(), totalAtoms,
                totalCharge);
    std::printf("%s", Rule);
    std::printf("External pressure:            %.8f bar\n", reference.GetPressure());
    std::printf("Cutoff for neighboring cells: %d\n", input.cutoff);
    std::printf("Minimum tolerated distance:   %.8f Angstrom\n", input.abc_args.min_distance);
    std::printf("Minimum tolerated density:    %.8f g/cm^3\n", input.abc_args.min_density);
    std::printf("%s", Rule);
    // Charges are summed in floating point, so a neutral cell can end a little off zero. Only a
    // magnitude above 1e-5 prints the warning, and the run carries on either way.
    if (std::fabs(totalCharge) > 1e-5) {
        std::printf("WARNING: Nonzero total CHARMM charge %.3f!\n", totalCharge);
        std::printf("The crystal may exhibit a Coulombic explosion!\n");
    }
    std::printf("\n");
}

void PrintFamilies(const std::vector<int>& families) {
    std::printf("Below, the following crystal systems will be considered one by one:\n");
    for (int code : families) {
        // Codes outside 31 to 37 end the run here, before either the single run or the search
        // starts.
        const auto found = Integer2CrystalFamily.find(code);
        if (found == Integer2CrystalFamily.end())
            RunStatus::ErrorTermination("Unknown crystal system: %d.", code);
        std::printf(" * %s\n", found->second.c_str());
    }
    std::printf("\n");
}

// One crystal from the components file: its energy, then one relaxation with progress output.
int RunSingle(const InputFile& input, const LatticePoint& cells) {
    std::printf("Do single energy calculation and optimization.\n");
    // Only the first listed family is used here; any further families in the input play no part in
    // the single run.
    Crystal crystal(input.components_file_name, cells, input.dimension, input.crystal_families[0]);
    // Precomputation is done once, before any energy evaluation or relaxation of this crystal.
    crystal.PreComputeQuantities();
    crystal.CalcEnergyGradFast();
    std::printf("Initial energy:\n");
    std::printf("E = %15.8f kJ/mol\n", crystal.GetEnergy());
    // The same minimum distance and density thresholds as the search apply. The verdict is only
    // printed and does not stop the relaxation.
    const bool reasonable =
        crystal.isReasonable(input.abc_args.min_distance, input.abc_args.min_density);
    std::printf("Reasonable? %s\n", reasonable ? "Y" : "N");
    std::printf("\nOptimization starts:\n");
    crystal.LocalOptimize(true);
    std::printf("\n");
    // A crystal without a finite energy is no crystal: no energy, cell or space group to report.
    if (!std::isfinite(crystal.GetEnergy()))
        RunStatus::ErrorTermination(
            "The crystal of [ %s ] has no finite energy, and the relaxation could not give it one. "
            "Are atoms of different molecules on one spot?",
            input.components_file_name.c_str());
    std::string symbol;
    int number = 0;
    // Space-group detection runs on the relaxed geometry, after the finiteness check, so the
    // reported group and lattice belong to the final crystal.
    crystal.DetectSpaceGroup(symbol, number);
    std::printf("Energy:         %.8f kJ/mol\n", crystal.GetEnergy());
    std::printf("Cell volume:    %.8f Angstrom^3\n", crystal.GetCellVolume());
    std::printf("Density:        %.8f g/cm^3\n", crystal.GetDensity());
    std::printf("Space group:    %s (%d)\n", crystal.GetSpaceGroup().c_str(),
                crystal.GetSpaceGroupID());
    std::printf("Lattice system: %s \n", crystal.GetLatticeFamily().c_str());
    return RunStatus::NormalTermination();
}

// The results table of the first `count` crystals of the final list.
void PrintResults(const InputFile& input, const Crystal& reference,
                  const std::vector<Crystal>& results, int count) {
    std::printf(" -- Optimization Results --\n");
    std::printf("* |deltaE| < %.3E kJ/mol of the same space group will be considered identical.\n",
                input.energy_tolerance);
    std::printf("* %d LMs will be saved in [ %s ].\n", count, input.result_name.c_str());
    std::printf("* External pressure: %.8f bar\n", reference.GetPressure());
    std::printf("   %5s %14s %14s %14s %10s %4s %10s %6s\n", "#", "Energy", "Vcell", "Density",
                "Space", "ID", "Bravais", "Good?");
    std::printf("   %5s %14s %14s %14s %10s %4s %10s %6s\n", "", "(kJ/mol)", "(AA^3)", "(g/cm^3)",
                "Group", "", "Lattice", "");
    // The caller must keep count at most results.size(); RunSearch passes the smaller of the list
    // size and the requested number.
    for (int i = 0; i < count; ++i) {
        const Crystal& c = results[i];
        std::printf("   %5d %14.4f %14.4f %14.4f %10s %4d %10s %6s\n", i, c.GetEnergy(),
                    c.GetCellVolume(), c.GetDensity(), c.GetSpaceGroup().c_str(),
                    c.GetSpaceGroupID(), c.GetLatticeType().c_str(), "Y");
    }
}

// The search run: every family in ascending order, then the merged minima as the results table
// and files, and the run's best crystal beside the result directory.
int RunSearch(InputFile& input, const LatticePoint& cells, const Crystal& reference,
              const std::string& temp_name, const std::string& best_name) {
    std::printf("\n");
    // merged gathers the minima of every family. best is only meaningful once searched is true,
    // because the first family's best is taken without comparing it to the default-built
    // placeholder.
    std::vector<Crystal> merged;
    Crystal best;
    bool searched = false;
    for (int family : input.crystal_families) {
        // Each family gets its own starting crystal from the same components file and cell list;
        // only the family code differs between iterations.
        const Crystal crystal(input.components_file_name, cells, input.dimension, family);
        std::printf(" -- Crystallography Information --\n");
        std::printf("Dimension:      %d\n", input.dimension);
        std::printf("Crystal family: %s\n", crystal.GetLatticeFamily().c_str());
        std::printf("\n");
        ArtificialBeeColonyOptimizer abc;
        std::printf(" -- Artificial Bee Colony Optimization Begun --\n");
        input.abc_args.temp_name = temp_name;
        Crystal family_best;
        std::vector<Crystal> family_minima;
        abc.Optimize(input.abc_args, crystal, family_best, family_minima);
        std::printf(" -- Artificial Bee Colony Optimization Accomplished --\n");
        std::printf("\n");
        // Minima are only gathered here; selection happens once, after the loop, across every
        // family together.
        merged.insert(merged.end(), family_minima.begin(), family_minima.end());
        // Of two families within 1e-5 kJ/mol, the earlier one's crystal stays.
        if (!searched || ArtificialBeeColonyOptimizer::Improves(family_best, best))
            best = family_best;
        searched = true;
    }

    // Space groups are assigned before selection, because selection treats minima within the
    // energy tolerance as identical only when they share a space group.
    ArtificialBeeColonyOptimizer::DetectSpaceGroups(merged);
    ArtificialBeeColonyOptimizer::SelectResults(merged, input.energy_tolerance,
                                                input.abc_args.min_distance,
                                                input.abc_args.min_density);
    // For example, 7 merged minima with num_saved_minima = 10 give 7 files, and 25 minima with 10
    // requested give 10.
    const int saved =
        std::min(static_cast<int>(merged.size()), input.abc_args.num_saved_minima);
    PrintResults(input, reference, merged, saved);
    // Files are named by rank index inside the result directory, e.g. result/0 and result/1; main
    // created this directory fresh.
    for (int i = 0; i < saved; ++i) merged[i].Save(input.result_name + "/" + std::to_string(i));
    std::printf("\n");

    // The run's best crystal is saved under the result name plus -OPT, not inside the directory
    // with the ranked minima.
    best.Save(best_name);
    std::printf(" * Final Global Minimal Energy: %15.8f\n", best.GetEnergy());
    std::printf(" * The Global Minimum is saved as: [ %s.(crystal/cif/gjf) ]\n", best_name.c_str());
    return RunStatus::NormalTermination();
}

}  // namespace

int main(int argc, char** argv) {
    RunStatus::Start(argc, argv);
    // Two draws from the C library generator and two from rand01 are printed at start, so the log
    // records which random streams this run used.
    const int first = std::rand();
    const int second = std::rand();
    std::printf("Random number testing (integers): %d...%d\n", first, second);
    const double r1 = rand01();
    const double r2 = rand01();
    std::printf("Random number testing (fractals): %.8f...%.8f\n", r1, r2);
    std::printf("\n");

    // The temporary name joins user, host name and process ID, so runs by different users, on
    // different hosts or as different processes get different names. snprintf cuts anything past
    // 4095 characters.
    char temp[4096];
    std::snprintf(temp, sizeof temp, "quenvar%s%s%u", RunStatus::GetUser().c_str(),
                  RunStatus::GetHostname().c_str(), RunStatus::GetPid());
    const std::string temp_name(temp);

    if (argc < 2) {
        std::printf("\n");
        RunStatus::ErrorTermination("Need one input file name.");
    }
    const std::string input_name(argv[1]);
    InputFile input(input_name);
    // Derived from the result directory name: a result name of run1 saves the global minimum as
    // run1-OPT.
    const std::string best_name = input.result_name + "-OPT";

    // makedir succeeds only for a directory that did not exist before. A leftover result directory
    // therefore stops this run before its files could be mixed with older ones.
    if (!makedir(input.result_name))
        RunStatus::ErrorTermination(
            "Cannot create the directory \" %s \" to store the local minima. If this directory already "
            "exists, please delete it.",
            input.result_name.c_str());

    std::printf(" -- Input/Output Parameters --\n");
    std::printf("Temporary file name:                   %s\n", temp_name.c_str());
    std::printf("Input file name:                       %s\n", input_name.c_str());
    std::printf("Predicted crystals are stored in:      %s\n", input.result_name.c_str());
    std::printf("Maximum # of local minima to be saved: %d\n", input.abc_args.num_saved_minima);
    std::printf("\n");

    // Run set-up: the neighbour-cell list and the reference crystal shared by the whole run.
    const LatticePoint lattice_point(input.dimension, input.cutoff);
    // The reference crystal is built with the first family. It supplies the component table,
    // pressure, molecule count and memory size for the whole run.
    const Crystal reference(input.components_file_name, lattice_point, input.dimension,
                            input.crystal_families[0]);
    PrintComponents(input, reference);
    PrintFamilies(input.crystal_families);

    // Only the literal second argument single selects the single run; any other second argument,
    // or none, leads to the search.
    if (argc >= 3 && std::strcmp(argv[2], "single") == 0) return RunSingle(input, lattice_point);

    // Every family reads the lattice line its own way: refuse a line that fails a later family
    // now, not after the earlier families' searches.
    for (int family : input.crystal_families)
        Crystal(input.components_file_name, lattice_point, input.dimension, family);
    // Three crystals per member, as the population's own reservation and phase copies hold them.
    if (!FitsInMemory(3.0 * input.abc_args.population_size * reference.GetMemoryBytes()))
        RunStatus::ErrorTermination(
            "A population of %d crystals of %d molecules cannot be held in memory. Please choose a "
            "smaller population.",
            input.abc_args.population_size, reference.GetNumMolecules());

    return RunSearch(input, lattice_point, reference, temp_name, best_name);
}
