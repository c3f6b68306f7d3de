// The Artificial Bee Colony optimiser of crystal structures.
#ifndef QUENVAR_ARTIFICIALBEECOLONYOPTIMIZER_H
#define QUENVAR_ARTIFICIALBEECOLONYOPTIMIZER_H

#include <string>
#include <vector>

#include "Crystal.h"

namespace quenvar {

// Global search of one crystal family: a population of relaxed crystals improved cycle by
// cycle by employed, onlooker and scout bees, with an archive of the lowest local minima.
class ArtificialBeeColonyOptimizer {
public:
    // Run parameters, read from the input file.
    struct ABCArgs {
        int population_size;
        int max_generations;
        int scout_limit;
        int num_saved_minima;
        std::string temp_name;   // base name of the checkpoint files
        double min_distance;     // Angstrom
        double min_density;      // g/cm^3
    };

    // Chance that an onlooker move is built around the best crystal instead of its own member.
    static const double Pabcbest2;
    // Tournament size of the onlooker choice: one pick and four challengers.
    static const int Nplayers;
    // Cycles without improvement after which the population is seeded again.
    static const int MaxStagnation;

    // Searches from `seed` for args.max_generations cycles. `best` receives the best crystal
    // of this call (what it held on entry is never read); `minima` receives the archive.
    void Optimize(const ABCArgs& args, const Crystal& seed, Crystal& best,
                  std::vector<Crystal>& minima);

    // The steps of a cycle; each parallel one returns its count for the progress line.
    void Initialize(const ABCArgs& args, const Crystal& seed);
    int EmployedBeeSearch(const ABCArgs& args, const Crystal& best);
    int OnlookBeeSearch(const ABCArgs& args, const Crystal& best);
    int ScoutBeeSearch(const ABCArgs& args, int cycle);
    int RemoveBrokenStructures(const ABCArgs& args, const Crystal& best);
    void LocalOptimize();
    void ExtractLocalMinima(const ABCArgs& args, const std::vector<Crystal>& sorted);
    // Population standard deviation of the members' energies.
    double CalcDiversity() const;

    const std::vector<Crystal>& GetPopulation() const { return population; }
    const std::vector<Crystal>& GetLocalMinima() const { return local_minima; }
    const std::vector<int>& GetSuccessCounts() const { return success_counts; }

    // Whether `candidate` replaces `best`: a crystal whose energy is not finite (a collapsed or
    // broken cell, Crystal::CalcEnergyGradFast) never does, and one whose energy is finite always
    // replaces such a best; otherwise it must be lower by more than 1e-5 kJ/mol.
    static bool Improves(const Crystal& candidate, const Crystal& best);
    // Space groups of finished minima, in list order. A crystal whose energy or variables are
    // not finite is skipped and keeps the symbol "" and number 0 of an undetected crystal.
    static void DetectSpaceGroups(std::vector<Crystal>& crystals);
    // The result list of a search: sorted by energy, unreasonable crystals dropped, then
    // duplicates of the same space group within `energy_tolerance` kJ/mol removed. Filtering
    // first keeps a valid minimum from being dropped as the twin of a broken one.
    static void SelectResults(std::vector<Crystal>& crystals, double energy_tolerance,
                              double min_distance, double min_density);
    // Ascending raw energy, non-finite energies last. The 1e-5 tolerance order of Crystal is
    // not a strict weak order and must never drive a sort.
    static void SortByEnergy(std::vector<Crystal>& crystals);
    // Keeps, of a sorted list, the crystals that differ from the last one kept in space-group
    // symbol or by at least `tolerance` kJ/mol in energy.
    static void RemoveDuplicates(std::vector<Crystal>& crystals, double tolerance);
    // Drops the crystals that fail the distance or density test.
    static void RemoveUnreasonable(std::vector<Crystal>& crystals, double min_distance,
                                   double min_density);

private:
    std::vector<Crystal> population;
    // Sorted, finite energies only, no two within 1e-5 kJ/mol, capped in size.
    std::vector<Crystal> local_minima;
    std::vector<int> success_counts;    // per member; a member's staleness is cycle - count
};

}  // namespace quenvar

#endif
