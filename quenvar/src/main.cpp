// quenvar: crystal structure search for rigid molecules.
#include <cstdio>
#include <string>

#include "InputFile.h"
#include "LatticePoint.h"
#include "RunStatus.h"
#include "tinyfun.h"

using namespace quenvar;

int main(int argc, char** argv) {
    RunStatus::Start(argc, argv);
    const int first = std::rand();
    const int second = std::rand();
    std::printf("Random number testing (integers): %d...%d\n", first, second);
    const double r1 = rand01();
    const double r2 = rand01();
    std::printf("Random number testing (fractals): %.8f...%.8f\n", r1, r2);
    std::printf("\n");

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
    const std::string best_name = input.result_name + "-OPT";
    (void)best_name;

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

    const LatticePoint lattice_point(input.dimension, input.cutoff);
    (void)lattice_point;

    return RunStatus::NormalTermination();
}
