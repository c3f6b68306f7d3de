/*
 * Runs an artificial bee colony search over Crystal structures. Initialize fills the population
 * with the seed plus randomised copies and relaxes every member. Each cycle of Optimize then runs
 * the employed, onlooker, scout and repair phases in that order, keeps the lowest crystal found as
 * best, and merges the sorted population into a deduplicated list of local minima. The phases
 * share population and success_counts. success_counts goes up by one on each improvement and is
 * set to the cycle number when a scout replaces a member, so Initialize must run first to size it.
 * The static helpers sort, filter and deduplicate a finished list of crystals.
 */
#include "ArtificialBeeColonyOptimizer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "tinyfun.h"

namespace quenvar {

const double ArtificialBeeColonyOptimizer::Pabcbest2 = 0.5;
const int ArtificialBeeColonyOptimizer::Nplayers = 5;
const int ArtificialBeeColonyOptimizer::MaxStagnation = 100;

namespace {

// Attempts per unreasonable member in the repair phase.
const int RepairAttempts = 5;

void PrintRule() {
    std::printf("--------------------------------------------------------------------------------"
                "------------\n");
}

void PrintBanner(const ArtificialBeeColonyOptimizer::ABCArgs& args) {
    PrintRule();
    std::printf(" * Population: %d; Maximal cycles: %d\n", args.population_size,
                args.max_generations);
    std::printf(" * EM = Employed Bee; Trigonometric mutation\n");
    std::printf(" * OL = Onlooker Bee; ABC/best/2(%3.1f)+ABC/current/2(%3.1f);\n",
                ArtificialBeeColonyOptimizer::Pabcbest2,
                1.0 - ArtificialBeeColonyOptimizer::Pabcbest2);
    std::printf("        Tournament selection from %d nectars.\n",
                ArtificialBeeColonyOptimizer::Nplayers);
    std::printf(" * SC = Scout Bee; Random nectar; Limit = %d\n", args.scout_limit);
    PrintRule();
    std::printf("%5s %15s %15s %15s %7s %7s %7s %7s\n", "#", "Diversity", "maxE", "minE", "byEM",
                "byOL", "bySC", "mvBr");
    PrintRule();
}

// Finite energies sort ascending and every NaN or infinite energy goes after them. Non-finite
// energies compare equal to each other, which keeps this a strict weak order for std::sort and
// std::min_element.
bool LowerRawEnergy(const Crystal& a, const Crystal& b) {
    const double ea = a.GetEnergy();
    const double eb = b.GetEnergy();
    return std::isfinite(ea) && (!std::isfinite(eb) || ea < eb);
}

}  // namespace

void ArtificialBeeColonyOptimizer::Optimize(const ABCArgs& args, const Crystal& seed,
                                            Crystal& best, std::vector<Crystal>& minima) {
    PrintBanner(args);
    std::printf("    * Initializing ... ");
    Initialize(args, seed);
    std::printf("done.\n");

    // The relaxed seed is the starting best, even when a random member is lower, unless its
    // energy is not finite and some member's is.
    best = population[0];
    // With LowerRawEnergy, min_element returns the first member with a finite energy, or
    // population[0] if no member has one.
    if (!std::isfinite(best.GetEnergy()))
        best = *std::min_element(population.begin(), population.end(), LowerRawEnergy);
    int stagnation = 0;
    for (int cycle = 0; cycle < args.max_generations; ++cycle) {
        const int nEM = EmployedBeeSearch(args, best);
        const int nOL = OnlookBeeSearch(args, best);
        const int nSC = ScoutBeeSearch(args, cycle);
        const int nBr = RemoveBrokenStructures(args, best);
        const double diversity = CalcDiversity();

        std::vector<Crystal> sorted(population);
        SortByEnergy(sorted);
        ++stagnation;
        // Improves requires a finite energy and uses Crystal's own <, not the raw energy order
        // used for sorting.
        if (Improves(sorted.front(), best)) {
            best = sorted.front();
            stagnation = 0;
        }
        ExtractLocalMinima(args, sorted);
        std::printf("%5d %15.8f %15.8f %15.8f %7d %7d %7d %7d\n", cycle + 1, diversity,
                    sorted.back().GetEnergy(), sorted.front().GetEnergy(), nEM, nOL, nSC, nBr);
        best.Save(args.temp_name + "-OPT");

        // After more than MaxStagnation (100) cycles without a new best, the population is rebuilt
        // around best, which becomes member 0.
        if (stagnation > MaxStagnation) {
            std::printf("    * Global minimum has not been updated for %d steps. Updating the "
                        "whole population ... ",
                        stagnation);
            stagnation = 0;
            Initialize(args, best);
            std::printf(" done.\n");
        }
    }
    minima = local_minima;
    PrintRule();
}

void ArtificialBeeColonyOptimizer::Initialize(const ABCArgs& args, const Crystal& seed) {
    population.clear();
    population.reserve(2 * static_cast<std::size_t>(args.population_size));
    // Member 0 is the seed itself, not randomised, so Optimize can take population[0] as the
    // relaxed seed.
    population.push_back(seed);
    // Drawn here, on the calling thread, member by member, before any relaxation.
    for (int k = 1; k < args.population_size; ++k) {
        population.push_back(seed);
        Crystal::random(population.back());
    }
    // success_counts starts at 0, so a member that never improves is scouted first in cycle
    // scout_limit + 1.
    LocalOptimize();
    success_counts.assign(population.size(), 0);
    local_minima.clear();
}

int ArtificialBeeColonyOptimizer::EmployedBeeSearch(const ABCArgs&, const Crystal&) {
    // The snapshot fixes the parents and the comparison to the population as it stood before the
    // phase, whatever other threads have already written.
    const std::vector<Crystal> snapshot(population);
    const int n = static_cast<int>(population.size());
    int count = 0;
#pragma omp parallel for schedule(dynamic, 1) reduction(+ : count)
    for (int i = 0; i < n; ++i) {
        const int r1 = randnotn(0, n, i);
        const int r2 = randnotn(0, n, i);
        const int r3 = randnotn(0, n, i);
        Crystal candidate;
        Crystal::cross3p(snapshot[r1], snapshot[r2], snapshot[r3], snapshot[r1].GetEnergy(),
                         snapshot[r2].GetEnergy(), snapshot[r3].GetEnergy(), candidate);
        candidate.LocalOptimize(false);
        // Trial i writes only population[i] and success_counts[i], so this loop needs no lock,
        // unlike the onlooker phase.
        if (candidate < snapshot[i]) {
            population[i] = candidate;
            ++success_counts[i];
            ++count;
        }
    }
    return count;
}

int ArtificialBeeColonyOptimizer::OnlookBeeSearch(const ABCArgs&, const Crystal& best) {
    const std::vector<Crystal> snapshot(population);
    const int n = static_cast<int>(population.size());
    int count = 0;
#pragma omp parallel for schedule(dynamic, 1) reduction(+ : count)
    for (int trial = 0; trial < n; ++trial) {
        // This is a tournament of Nplayers = 5 members: the first is drawn uniformly, then each of
        // the 4 challengers replaces the holder unless the holder is lower by Crystal's <.
        int e = static_cast<int>(rand01() * n);
        for (int round = 1; round < Nplayers; ++round) {
            // A challenger also wins a tie within 1e-5 kJ/mol.
            const int j = randnotn(0, n, e);
            if (!(snapshot[e] < snapshot[j])) e = j;
        }
        const int r1 = randnotn(0, n, e);
        const int r2 = randnotn(0, n, e);
        const int r3 = randnotn(0, n, e);
        const int r4 = randnotn(0, n, e);
        // With Pabcbest2 = 0.5, half the trials on average mutate around best and half around the
        // tournament winner, the shares the banner prints.
        const Crystal& base = rand01() < Pabcbest2 ? best : snapshot[e];
        const double F = rand01();
        Crystal candidate;
        Crystal::cross5p(snapshot[r1], snapshot[r2], snapshot[r3], snapshot[r4], base, F,
                         candidate);
        candidate.LocalOptimize(false);
        // Any trial may pick any member: compare with its copy from the start of the phase
        // and replace the live member under the one lock.
#pragma omp critical
        {
            if (candidate < snapshot[e]) {
                population[e] = candidate;
                ++success_counts[e];
                ++count;
            }
        }
    }
    return count;
}

int ArtificialBeeColonyOptimizer::ScoutBeeSearch(const ABCArgs& args, int cycle) {
    const int n = static_cast<int>(population.size());
    int count = 0;
#pragma omp parallel for schedule(dynamic, 1) reduction(+ : count)
    for (int i = 0; i < n; ++i) {
        // For example, with scout_limit 10 and 3 successes, a member is scouted at cycle 14. A
        // scout replaces the member even when its energy is higher.
        if (cycle - success_counts[i] > args.scout_limit) {
            Crystal scout(population[i]);
            Crystal::random(scout);
            scout.LocalOptimize(false);
            population[i] = scout;
            success_counts[i] = cycle;
            ++count;
        }
    }
    return count;
}

int ArtificialBeeColonyOptimizer::RemoveBrokenStructures(const ABCArgs& args,
                                                         const Crystal& best) {
    const int n = static_cast<int>(population.size());
    int count = 0;
#pragma omp parallel for schedule(dynamic, 1) reduction(+ : count)
    for (int i = 0; i < n; ++i) {
        // Only members failing isReasonable are touched, and each repair trial is a fresh
        // randomisation of best.
        if (population[i].isReasonable(args.min_distance, args.min_density)) continue;
        // Always all attempts: the last reasonable one stays.
        for (int attempt = 0; attempt < RepairAttempts; ++attempt) {
            Crystal trial(best);
            Crystal::random(trial);
            trial.LocalOptimize(false);
            // If none of the five trials is reasonable, the member stays as it was.
            if (trial.isReasonable(args.min_distance, args.min_density)) population[i] = trial;
            // count counts attempts, not repaired members, so each unreasonable member adds
            // RepairAttempts (5) to the result.
            ++count;
        }
    }
    return count;
}

void ArtificialBeeColonyOptimizer::LocalOptimize() {
    const int n = static_cast<int>(population.size());
#pragma omp parallel for schedule(dynamic, 1)
    for (int i = 0; i < n; ++i) population[i].LocalOptimize(false);
}

void ArtificialBeeColonyOptimizer::ExtractLocalMinima(const ABCArgs& args,
                                                      const std::vector<Crystal>& sorted) {
    // Only finite energies are merged. The previous list is already inside local_minima, so the
    // sort, collapse and truncation keep the running lowest num_saved_minima distinct crystals.
    for (const Crystal& c : sorted)
        if (std::isfinite(c.GetEnergy())) local_minima.push_back(c);
    SortByEnergy(local_minima);
    std::size_t kept = 0;
    for (std::size_t k = 0; k < local_minima.size(); ++k) {
        // Each crystal is compared with the last one kept, so a run of crystals equal by Crystal's
        // == collapses to its first, lowest member.
        if (kept > 0 && local_minima[k] == local_minima[kept - 1]) continue;
        // Moving happens only once a gap exists, which avoids moving an element onto itself.
        if (k != kept) local_minima[kept] = std::move(local_minima[k]);
        ++kept;
    }
    local_minima.resize(std::min(kept, static_cast<std::size_t>(args.num_saved_minima)));
}

double ArtificialBeeColonyOptimizer::CalcDiversity() const {
    const double n = static_cast<double>(population.size());
    double sum = 0.0;
    for (const Crystal& c : population) sum += c.GetEnergy();
    // This is the population standard deviation of the energies, dividing by n rather than n - 1.
    // One non-finite energy makes the result non-finite.
    const double mean = sum / n;
    double squares = 0.0;
    for (const Crystal& c : population) {
        const double d = c.GetEnergy() - mean;
        squares += d * d;
    }
    return std::sqrt(squares / n);
}

bool ArtificialBeeColonyOptimizer::Improves(const Crystal& candidate, const Crystal& best) {
    if (!std::isfinite(candidate.GetEnergy())) return false;
    return !std::isfinite(best.GetEnergy()) || candidate < best;
}

void ArtificialBeeColonyOptimizer::DetectSpaceGroups(std::vector<Crystal>& crystals) {
    for (Crystal& c : crystals) {
        std::string symbol;
        int number = 0;
        // The detected symbol and number are local and are discarded after each call.
        c.DetectSpaceGroup(symbol, number);
    }
}

void ArtificialBeeColonyOptimizer::SelectResults(std::vector<Crystal>& crystals,
                                                 double energy_tolerance, double min_distance,
                                                 double min_density) {
    // The order matters: RemoveDuplicates compares only neighbours, so sorting first brings close
    // energies together. Dropping unreasonable crystals before deduplication keeps them from
    // absorbing a reasonable neighbour.
    SortByEnergy(crystals);
    RemoveUnreasonable(crystals, min_distance, min_density);
    RemoveDuplicates(crystals, energy_tolerance);
}

void ArtificialBeeColonyOptimizer::SortByEnergy(std::vector<Crystal>& crystals) {
    std::sort(crystals.begin(), crystals.end(), LowerRawEnergy);
}

void ArtificialBeeColonyOptimizer::RemoveDuplicates(std::vector<Crystal>& crystals,
                                                    double tolerance) {
    std::size_t kept = 0;
    for (std::size_t k = 0; k < crystals.size(); ++k) {
        if (kept > 0) {
            const Crystal& last = crystals[kept - 1];
            // A duplicate must be within tolerance of the last kept crystal and have the same
            // space group. With tolerance 0.1 and energies -10.00, -9.95, -9.88, the second is
            // dropped and the third is kept, since it is 0.12 from -10.00.
            if (std::fabs(crystals[k].GetEnergy() - last.GetEnergy()) < tolerance &&
                crystals[k].GetSpaceGroup() == last.GetSpaceGroup())
                continue;
        }
        if (k != kept) crystals[kept] = std::move(crystals[k]);
        ++kept;
    }
    crystals.resize(kept);
}

void ArtificialBeeColonyOptimizer::RemoveUnreasonable(std::vector<Crystal>& crystals,
                                                      double min_distance, double min_density) {
    std::vector<Crystal> reasonable;
    reasonable.reserve(crystals.size());
    // Reasonable crystals are copied in their existing order and then swapped in, so sorted input
    // stays sorted.
    for (Crystal& c : crystals)
        if (c.isReasonable(min_distance, min_density)) reasonable.push_back(c);
    crystals.swap(reasonable);
}

}  // namespace quenvar
