// Search benchmark: a fixed small bee-colony search of the benzene example (orthorhombic,
// population 16) with one thread and with all cores; prints relaxations per second and seconds
// per cycle for each, and the parallel efficiency. The two searches draw different random
// structures, so their work differs; the benchmark then relaxes one fixed set of random crystals
// (16 and 64 of them) with one thread and with all cores, the same work both times, to separate
// the scaling of the code from the imbalance of a small population (relaxation times spread over
// two orders of magnitude; the threads without a member left help the slowest ones with their
// pair sums).
//
//   search_bench [cycles [threads]]     (defaults: 3 cycles, all cores)
#include <omp.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ArtificialBeeColonyOptimizer.h"
#include "Crystal.h"
#include "InputFile.h"
#include "LatticePoint.h"

using namespace quenvar;

namespace {

const int Population = 16;
const int Family = 33;  // orthorhombic

struct SearchFigures {
    double relaxations_per_second;
    double seconds_per_cycle;  // the four phases of one cycle, after the seeding
};

// Runs the seeding and `cycles` cycles of the four phases.
SearchFigures Search(const ArtificialBeeColonyOptimizer::ABCArgs& args, const Crystal& seed) {
    ArtificialBeeColonyOptimizer abc;
    const auto start = std::chrono::steady_clock::now();
    abc.Initialize(args, seed);
    const auto seeded = std::chrono::steady_clock::now();
    long relaxations = args.population_size;
    Crystal best = abc.GetPopulation().front();
    for (int cycle = 0; cycle < args.max_generations; ++cycle) {
        abc.EmployedBeeSearch(args, best);
        abc.OnlookBeeSearch(args, best);
        relaxations += 2L * args.population_size;
        relaxations += abc.ScoutBeeSearch(args, cycle);
        relaxations += abc.RemoveBrokenStructures(args, best);
    }
    const auto end = std::chrono::steady_clock::now();
    const std::chrono::duration<double> elapsed = end - start, cycles = end - seeded;
    return {relaxations / elapsed.count(), cycles.count() / args.max_generations};
}

double ProcessorSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + 1e-9 * t.tv_nsec;
}

// Seconds to relax every crystal of `pool` (a copy of it) in one parallel loop, as the
// optimiser relaxes its population: threads without a crystal left help the others. `busy`
// receives the processor time the process got over the wall time: on a machine shared with
// other jobs it tells how many processors the run had at all.
double RelaxAll(const std::vector<Crystal>& pool, double& busy) {
    std::vector<Crystal> work(pool);
    const int n = static_cast<int>(work.size());
    const double cpuStart = ProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    PairSumHelp help;
#pragma omp parallel
    {
#pragma omp for schedule(dynamic, 1) nowait
        for (int i = 0; i < n; ++i) work[i].LocalOptimize(false);
        help.LeaveLoop();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    busy = (ProcessorSeconds() - cpuStart) / elapsed.count();
    return elapsed.count();
}

void FixedWork(const Crystal& seed, int size, int cores) {
    std::vector<Crystal> pool(static_cast<std::size_t>(size), seed);
    for (Crystal& c : pool) Crystal::random(c);
    double serialBusy, parallelBusy;
    omp_set_num_threads(1);
    const double serial = RelaxAll(pool, serialBusy);
    omp_set_num_threads(cores);
    const double parallel = RelaxAll(pool, parallelBusy);
    std::printf("  fixed set of %d crystals: 1 thread %.2f s, %d threads %.2f s, speed-up %.2f, "
                "efficiency %.0f%% (processors busy: %.2f and %.2f)\n",
                size, serial, cores, parallel, serial / parallel, 100.0 * serial / parallel / cores,
                serialBusy, parallelBusy);
}

}  // namespace

int main(int argc, char** argv) {
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 3;
    const int cores = argc > 2 ? std::atoi(argv[2]) : omp_get_num_procs();
    if (cycles < 1 || cores < 1) {
        std::fprintf(stderr, "usage: search_bench [cycles >= 1 [threads >= 1]]\n");
        return 2;
    }
    // The example names its files relative to the project root.
    if (chdir(BENCH_ROOT_DIR) != 0) {
        std::fprintf(stderr, "cannot enter %s\n", BENCH_ROOT_DIR);
        return 2;
    }
    InputFile input("examples/benzene/input.txt");
    ArtificialBeeColonyOptimizer::ABCArgs args = input.abc_args;
    args.population_size = Population;
    args.max_generations = cycles;
    const LatticePoint cells(input.dimension, input.cutoff);
    const Crystal seed(input.components_file_name, cells, input.dimension, Family);

    std::printf("Search benchmark: benzene, orthorhombic, population %d, %d cycles\n", Population,
                cycles);
    omp_set_num_threads(1);
    const SearchFigures serial = Search(args, seed);
    std::printf("  1 thread:   %8.2f relaxations/s, %7.3f s per cycle\n",
                serial.relaxations_per_second, serial.seconds_per_cycle);
    omp_set_num_threads(cores);
    const SearchFigures parallel = Search(args, seed);
    std::printf("  %d threads: %8.2f relaxations/s, %7.3f s per cycle\n", cores,
                parallel.relaxations_per_second, parallel.seconds_per_cycle);
    const double speedup = parallel.relaxations_per_second / serial.relaxations_per_second;
    std::printf("  speed-up %.2f, parallel efficiency %.0f%%\n", speedup, 100.0 * speedup / cores);
    for (int size : {Population, 4 * Population}) FixedWork(seed, size, cores);
    return 0;
}
