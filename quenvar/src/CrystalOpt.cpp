// Relaxation of a crystal by L-BFGS: the overlap stage, then the energy stage.
#include <lbfgs.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Crystal.h"

namespace quenvar {

namespace {

// Total length, across all variables, of the first step of the retries of a relaxation run
// that failed before it moved, in turn; each is small enough that a stiff direction cannot
// carry the structure far before the minimiser has measured the curvature.
const double RetryFirstSteps[] = {1e-2, 1e-4};

// How often a stage is restarted at most: after a run that a drifting molecule ended, or one
// that ended in a failed line search after it had lowered the objective.
const int MaxRestarts = 5;

// Status of a run that a molecule ended by leaving the cell spanned from molecule 0 (no code of
// liblbfgs).
const int DriftStop = 100;

// The fractional offsets from molecule 0 within which a centre stays where it is: the cell
// with a margin, so that centres on or near a cell face (symmetry positions) are never moved.
const double DriftLow = -0.25;
const double DriftHigh = 1.25;

// The lattice sums run over a fixed block of neighbour cells: a molecule carried cells away
// from the others would meet its close neighbours only through images outside the block, and
// overlap them unseen. So a run ends once a centre leaves the window, and before every run such
// centres go back by whole cells into [0, 1) of molecule 0. Inside a run the energy stays that
// of the structure as it stands, and so continuous.
bool OutsideWindow(double offset) { return offset < DriftLow || offset >= DriftHigh; }

// The fractional offset of molecule m's centre from molecule 0's along axis d.
double Offset(const double* vars, int m, int d) { return vars[6 * m + 3 + d] - vars[3 + d]; }

bool Drifted(const double* vars, int molecules) {
    for (int m = 1; m < molecules; ++m)
        for (int d = 0; d < 3; ++d)
            if (OutsideWindow(Offset(vars, m, d))) return true;
    return false;
}

void BoundDrift(double* vars, int molecules) {
    for (int m = 1; m < molecules; ++m)
        for (int d = 0; d < 3; ++d) {
            const double offset = Offset(vars, m, d);
            if (OutsideWindow(offset)) vars[6 * m + 3 + d] -= std::floor(offset);
        }
}

// The run stopped because no step along its direction could be found (these codes come only
// from the line search). Its L-BFGS memory, built where the curvature differed, can be what
// misleads it, so a run with fresh memory from the same point can go on.
bool LineSearchFailed(int status) {
    return status >= LBFGSERR_OUTOFINTERVAL && status < 0 && status != LBFGSERR_MAXIMUMITERATION;
}

// A run of the minimiser on a crystal's callbacks that, while `watch` is set, ends with
// DriftStop once a molecule has drifted out of the window.
struct WatchedRun {
    lbfgs_evaluate_t evaluate;
    lbfgs_progress_t progress;
    void* instance;
    const double* vars;
    int molecules;
    bool watch;
};

double EvaluateWatched(void* instance, const double* x, double* g, const int n,
                       const double step) {
    const WatchedRun& run = *static_cast<const WatchedRun*>(instance);
    return run.evaluate(run.instance, x, g, n, step);
}

int ProgressWatched(void* instance, const double* x, const double* g, const double fx,
                    const double xnorm, const double gnorm, const double step, int n, int k,
                    int ls) {
    const WatchedRun& run = *static_cast<const WatchedRun*>(instance);
    const int status = run.progress(run.instance, x, g, fx, xnorm, gnorm, step, n, k, ls);
    if (status == 0 && run.watch && Drifted(run.vars, run.molecules)) return DriftStop;
    return status;
}

// The objective of `evaluate` at x.
double Objective(lbfgs_evaluate_t evaluate, void* instance, double* x, int n) {
    std::vector<double> gradient(n);
    return evaluate(instance, x, gradient.data(), n, 0.0);
}

// A run of the minimiser on y with the crystal's variables x = scale * y: its first step, of
// length 1 in y, is of length `scale` in x, and its later steps are those of the plain run
// (L-BFGS scales its directions by the measured curvature).
struct ScaledRun {
    lbfgs_evaluate_t evaluate;
    lbfgs_progress_t progress;
    void* instance;
    double* x;
    double scale;
};

double EvaluateScaled(void* instance, const double* y, double* g, const int n,
                      const double step) {
    const ScaledRun& run = *static_cast<const ScaledRun*>(instance);
    for (int k = 0; k < n; ++k) run.x[k] = run.scale * y[k];
    const double f = run.evaluate(run.instance, run.x, g, n, step);
    for (int k = 0; k < n; ++k) g[k] *= run.scale;
    return f;
}

int ProgressScaled(void* instance, const double*, const double* g, const double fx,
                   const double ynorm, const double gnorm, const double step, int n, int k,
                   int ls) {
    const ScaledRun& run = *static_cast<const ScaledRun*>(instance);
    return run.progress(run.instance, run.x, g, fx, ynorm * run.scale, gnorm / run.scale, step,
                        n, k, ls);
}

// One relaxation stage on the n variables at x (the crystal's own vars). The first trial step
// of L-BFGS has length 1 across angles, fractions and Angstrom at once; it can land on a huge
// energy or on a cell that cannot be built (energy +inf), from which the line search does not
// recover, and the run ends where it began. Such a run is retried with a short first step.
// The status returned is that of the run that counts, the last one.
int Minimise(int n, double* x, double* fx, lbfgs_evaluate_t evaluate, lbfgs_progress_t progress,
             void* instance) {
    lbfgs_parameter_t param;
    lbfgs_parameter_init(&param);
    param.max_iterations = 3000;
    const std::vector<double> start(x, x + n);
    int status = lbfgs(n, x, fx, evaluate, progress, instance, &param);
    for (double scale : RetryFirstSteps) {
        if (status >= 0 || !std::equal(start.begin(), start.end(), x)) break;
        ScaledRun run = {evaluate, progress, instance, x, scale};
        // The convergence test |g| / max(1, |x|) <= epsilon, kept as it is in x.
        lbfgs_parameter_t scaled = param;
        scaled.epsilon = param.epsilon * scale * scale;
        std::vector<double> y(n);
        for (int k = 0; k < n; ++k) y[k] = start[k] / scale;
        const std::vector<double> y0 = y;
        status = lbfgs(n, y.data(), fx, EvaluateScaled, ProgressScaled, &run, &scaled);
        if (y == y0)
            std::copy(start.begin(), start.end(), x);
        else
            for (int k = 0; k < n; ++k) x[k] = scale * y[k];
    }
    return status;
}

}  // namespace

void Crystal::LocalOptimize(bool verbose) {
    PreComputeQuantities();
    RelaxStage(evaluateRelax, progress);
    const int status = RelaxStage(evaluateFast, verbose ? progressShow : progress);
    if (verbose) std::printf("Return: %d\n", status);

    // Recentre on molecule 0 and wrap every centre into the cell.
    const double x0[3] = {vars[3], vars[4], vars[5]};
    for (int m = 0; m < num_molecules; ++m)
        for (int d = 0; d < 3; ++d) vars[6 * m + 3 + d] = regularize(vars[6 * m + 3 + d] - x0[d]);
    // Wrapping moves molecules by whole cell vectors, which changes a finite-block sum, and a
    // failed line search leaves the last trial value behind: evaluate the stored variables.
    CalcEnergyGradFast();
}

int Crystal::RelaxStage(lbfgs_evaluate_t evaluate, lbfgs_progress_t progress) {
    // The minimiser works on vars itself: every trial point is at once the crystal's state.
    double* x = vars.data();
    WatchedRun run = {evaluate, progress, this, x, num_molecules, true};
    BoundDrift(x, num_molecules);
    double start = Objective(evaluate, this, x, num_vars);
    int status = Minimise(num_vars, x, &energy, EvaluateWatched, ProgressWatched, &run);
    for (int restart = 1; restart <= MaxRestarts; ++restart) {
        if (status != DriftStop) {
            if (!LineSearchFailed(status)) break;
            // A run that did not lower the objective would only be repeated.
            if (!(Objective(evaluate, this, x, num_vars) < start)) break;
        }
        BoundDrift(x, num_molecules);
        start = Objective(evaluate, this, x, num_vars);
        run.watch = restart < MaxRestarts;  // the last run goes to its end
        status = Minimise(num_vars, x, &energy, EvaluateWatched, ProgressWatched, &run);
    }
    return status;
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
