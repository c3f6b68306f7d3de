// The Artificial Bee Colony optimiser of crystal structures.
#ifndef QUENVAR_ARTIFICIALBEECOLONYOPTIMIZER_H
#define QUENVAR_ARTIFICIALBEECOLONYOPTIMIZER_H

#include <string>

namespace quenvar {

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
};

}  // namespace quenvar

#endif
