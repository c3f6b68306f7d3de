// Relaxation of a crystal by L-BFGS: the overlap stage, then the energy stage.
#include <lbfgs.h>

#include <cstdio>
#include <cstring>

#include "Crystal.h"

namespace quenvar {

void Crystal::LocalOptimize(bool verbose) {
    PreComputeQuantities();
    lbfgs_parameter_t param;
    lbfgs_parameter_init(&param);
    param.max_iterations = 3000;

    // The minimiser works on vars itself: every trial point is at once the crystal's state.
    lbfgs(num_vars, vars.data(), &energy, evaluateRelax, progress, this, &param);
    const int status = lbfgs(num_vars, vars.data(), &energy, evaluateFast,
                             verbose ? progressShow : progress, this, &param);
    if (verbose) std::printf("Return: %d\n", status);

    // Recentre on molecule 0 and wrap every centre into the cell.
    const double x0[3] = {vars[3], vars[4], vars[5]};
    for (int m = 0; m < num_molecules; ++m)
        for (int d = 0; d < 3; ++d) vars[6 * m + 3 + d] = regularize(vars[6 * m + 3 + d] - x0[d]);
    // Wrapping moves molecules by whole cell vectors, which changes a finite-block sum, and a
    // failed line search leaves the last trial value behind: evaluate the stored variables.
    CalcEnergyGradFast();
}

double Crystal::evaluateRelax(void* instance, const double*, double* g, const int n,
                              const double) {
    Crystal& crystal = *static_cast<Crystal*>(instance);
    crystal.CalcInternalRelax();
    std::memcpy(g, crystal.denergy.data(), sizeof(double) * n);
    return crystal.energy;
}

int Crystal::progress(void*, const double*, const double*, const double, const double,
                      const double, const double, int, int, int) {
    return 0;
}

int Crystal::progressShow(void*, const double*, const double*, const double fx, const double,
                          const double gnorm, const double step, int, int k, int) {
    std::printf("step: %5d energy: %15.8f gradient: %15.8f change: %15.8f\n", k, fx, gnorm, step);
    return 0;
}

}  // namespace quenvar
