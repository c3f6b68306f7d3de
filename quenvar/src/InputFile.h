// The eleven-line input file of quenvar.
#ifndef QUENVAR_INPUTFILE_H
#define QUENVAR_INPUTFILE_H

#include <string>
#include <vector>

#include "ArtificialBeeColonyOptimizer.h"

namespace quenvar {

class InputFile {
public:
    // Reads and checks the whole file; any fault ends the run with its message.
    explicit InputFile(const std::string& fileName);

    void SplitSentence(const std::string& line, std::vector<std::string>& words) const;

    std::string file_name;
    std::string result_name;
    std::string components_file_name;
    int dimension;
    std::vector<int> crystal_families;
    ArtificialBeeColonyOptimizer::ABCArgs abc_args;
    int cutoff;
    double energy_tolerance;  // kJ/mol
};

}  // namespace quenvar

#endif
