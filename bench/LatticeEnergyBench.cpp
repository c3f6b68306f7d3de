// Times Crystal::CalcEnergyGradFast on fixed benzene crystals (Z = 4, 48 atoms; a 2 x 2 x 1
// supercell, 192 atoms) for neighbour-cell cutoffs 1 and 2, with every vector variant of the
// pair sums the CPU supports, against a straightforward loop written here from the energy
// formulas, on the same crystal in the same run, and checks that all give the same energy and
// gradient.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Crystal.h"
#include "LatticePoint.h"

using quenvar::Crystal;
using quenvar::LatticePoint;
using quenvar::Molecule;

namespace {

const double CoulombFactor = 1389.5064000000002;
const double PVFactor = 6.02214076e-05;

// Energy and gradient of an orthorhombic crystal computed term by term: every cell of the
// block in list order, the home cell for pairs k > l of different molecules with weight 1, the
// others for all ordered pairs with weight 0.5, then the pressure-volume term. (Adding the
// intramolecular home pairs and subtracting them again would carry terms of 1e5 kJ/mol through
// the running sums and lose about 1e-9 of the result.)
double ReferenceEnergy(const Crystal& crystal, const LatticePoint& cells, std::vector<double>& grad) {
    const std::vector<double>& vars = crystal.GetVars();
    const std::vector<Molecule>& molecules = crystal.GetMolecules();
    const int M = crystal.GetNumMolecules();
    const double* lv = &vars[6 * M];
    const double L[3][3] = {{lv[0], 0, 0}, {0, lv[1], 0}, {0, 0, lv[2]}};
    // d lattice / d (a, b, c) at the entries (0, 0), (1, 1), (2, 2); the volume a b c.
    const double dV[3] = {lv[1] * lv[2], lv[0] * lv[2], lv[0] * lv[1]};
    const double volume = lv[0] * lv[1] * lv[2];

    std::vector<double> x, jac, par;
    std::vector<int> mol;
    for (int i = 0; i < M; ++i) {
        const Molecule& m = molecules[i];
        const int n = m.GetNumAtoms();
        double x6[6] = {vars[6 * i], vars[6 * i + 1], vars[6 * i + 2], 0, 0, 0};
        for (int j = 0; j < 3; ++j)
            for (int f = 0; f < 3; ++f) x6[3 + j] += vars[6 * i + 3 + f] * L[f][j];
        const std::size_t at = x.size();
        x.resize(at + 3 * n);
        jac.resize(6 * at + 18 * n);
        m.CalcGlobalCoordinates(x6, &x[at], &jac[6 * at]);
        par.insert(par.end(), m.GetParameters().begin(), m.GetParameters().end());
        mol.insert(mol.end(), n, i);
    }
    const int N = static_cast<int>(mol.size());
    std::vector<double> g(3 * N, 0.0);
    double D[9] = {};
    double energy = 0.0;
    const std::vector<int>& cell = cells.GetCells();
    for (int k = 0; k < N; ++k) {
        for (int l = 0; l < N; ++l) {
            const double d0[3] = {x[3 * k] - x[3 * l], x[3 * k + 1] - x[3 * l + 1],
                                  x[3 * k + 2] - x[3 * l + 2]};
            const double qq = CoulombFactor * par[3 * k] * par[3 * l];
            const double ee = 4.0 * par[3 * k + 1] * par[3 * l + 1];
            const double s = (par[3 * k + 2] + par[3 * l + 2]) * 0.5;
            const double s6 = s * s * s * s * s * s;
            double df[3];
            for (int i = 0; i < 3; ++i) df[i] = vars[6 * mol[k] + 3 + i] - vars[6 * mol[l] + 3 + i];
            for (int c = 0; c < cells.GetNumCells(); ++c) {
                if (c == 0 && (k <= l || mol[k] == mol[l])) continue;
                const double w = c == 0 ? 1.0 : 0.5;
                const int* n = &cell[3 * c];
                double d[3];
                for (int j = 0; j < 3; ++j) d[j] = d0[j] + n[0] * L[0][j] + n[1] * L[1][j] + n[2] * L[2][j];
                const double rho = 1.0 / (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                const double coul = qq * std::sqrt(rho);
                const double Z = s6 * rho * rho * rho;
                energy += w * (coul + ee * (Z * Z - Z));
                const double gr = -w * rho * (coul + ee * (12 * Z * Z - 6 * Z));
                for (int j = 0; j < 3; ++j) {
                    g[3 * k + j] += gr * d[j];
                    g[3 * l + j] -= gr * d[j];
                }
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) D[3 * i + j] += gr * d[j] * (df[i] + n[i]);
            }
        }
    }
    grad.assign(6 * M + 3, 0.0);
    for (int a = 0; a < N; ++a)
        for (int c = 0; c < 6; ++c) {
            // Jacobian columns 3 to 5 are for the Cartesian centre; the fractional centre
            // moves it along the cell vectors.
            double dxc[3];
            for (int r = 0; r < 3; ++r) dxc[r] = jac[18 * a + 6 * r + c];
            if (c >= 3)
                for (int r = 0; r < 3; ++r) dxc[r] = L[c - 3][r];
            grad[6 * mol[a] + c] += g[3 * a] * dxc[0] + g[3 * a + 1] * dxc[1] + g[3 * a + 2] * dxc[2];
        }
    const double pressure = crystal.GetPressure();
    for (int t = 0; t < 3; ++t) grad[6 * M + t] = D[4 * t] + PVFactor * pressure * dV[t];
    return energy + PVFactor * pressure * volume;
}

// A components file of the benzene cell repeated na x nb x 1 times, every molecule nudged off
// its symmetric place so that no gradient entry vanishes by symmetry.
std::string WriteSupercell(int na, int nb, const std::string& dir) {
    const std::string examples = BENCH_EXAMPLES_DIR;
    std::ifstream in(examples + "/benzene/components.txt");
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    const double cell[3] = {7.39, 9.42, 6.81};
    const std::string path = dir + "/bench-" + std::to_string(na) + "x" + std::to_string(nb) + ".txt";
    FILE* out = std::fopen(path.c_str(), "w");
    std::fprintf(out, "1 1.01325\n%s/benzene/benzene-rigid.xyz %d\n", examples.c_str(), 4 * na * nb);
    std::fprintf(out, "%.6f %.6f %.6f 1.5707963 1.5707963 1.5707963\nmolecules\n", cell[0] * na,
                 cell[1] * nb, cell[2]);
    int count = 0;
    for (int ia = 0; ia < na; ++ia)
        for (int ib = 0; ib < nb; ++ib)
            for (int m = 0; m < 4; ++m) {
                double v[6];
                std::sscanf(lines[4 + m].c_str(), "%lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2],
                            &v[3], &v[4], &v[5]);
                const double nudge = 0.01 * std::sin(1.0 + count++);
                std::fprintf(out, "%.8f %.8f %.8f %.8f %.8f %.8f\n", v[0] + nudge, v[1] - nudge,
                             v[2] + 2 * nudge, (v[3] + ia) / na + 0.3 * nudge,
                             (v[4] + ib) / nb - 0.2 * nudge, v[5] + 0.1 * nudge);
            }
    std::fclose(out);
    return path;
}

// Seconds per call of each of two functions: both are timed in alternating rounds of about
// 0.1 s and the fastest round of each counts, so that load from other processes on the machine
// disturbs the ratio as little as possible.
template <typename F, typename G>
void SecondsPerCall(F first, G second, double& firstSeconds, double& secondSeconds) {
    using Clock = std::chrono::steady_clock;
    auto Round = [](auto call, int reps) {
        const Clock::time_point start = Clock::now();
        for (int r = 0; r < reps; ++r) call();
        return std::chrono::duration<double>(Clock::now() - start).count() / reps;
    };
    const int firstReps = std::max(1, static_cast<int>(0.1 / Round(first, 1)));
    const int secondReps = std::max(1, static_cast<int>(0.1 / Round(second, 1)));
    firstSeconds = secondSeconds = 1e300;
    for (int round = 0; round < 7; ++round) {
        firstSeconds = std::min(firstSeconds, Round(first, firstReps));
        secondSeconds = std::min(secondSeconds, Round(second, secondReps));
    }
}

}  // namespace

int main() {
    char dirTemplate[] = "/tmp/quenvar-bench-XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (!dir) return 1;
    const Crystal::PairKernel widest = Crystal::GetPairKernel();
    std::printf("Lattice-sum energy and gradient, one core: Crystal::CalcEnergyGradFast against a\n"
                "straightforward loop over all cells and ordered pairs (the reference), for every\n"
                "vector variant of the pair sums this CPU supports. The program runs: %s.\n"
                "Pair terms per evaluation: N(N-1)/2 + N^2((2K+1)^3 - 1) + intramolecular pairs.\n\n",
                Crystal::PairKernelName(widest));
    std::printf("%-18s %4s %2s %10s %-9s %12s %12s %12s %12s %7s %9s %9s\n", "crystal", "N", "K",
                "terms", "variant", "fast (s)", "ref (s)", "fast (1/s)", "ref (1/s)", "ratio",
                "dE rel", "dG rel");
    bool agree = true;
    double worstRatio = 1e300;
    const int sizes[2][2] = {{1, 1}, {2, 2}};
    for (const auto& size : sizes) {
        const std::string components = WriteSupercell(size[0], size[1], dir);
        for (int K = 1; K <= 2; ++K) {
            const LatticePoint cells(3, K);
            Crystal crystal(components, cells, 3, 33);
            crystal.PreComputeQuantities();
            std::vector<double> reference;
            const double refEnergy = ReferenceEnergy(crystal, cells, reference);
            long N = 0, intra = 0;
            for (const Molecule& m : crystal.GetMolecules()) {
                N += m.GetNumAtoms();
                intra += m.GetNumAtoms() * (m.GetNumAtoms() - 1L) / 2;
            }
            const double terms = N * (N - 1) / 2.0 + N * N * (cells.GetNumCells() - 1.0) + intra;
            for (int v = widest; v <= Crystal::PairKernelBaseline; ++v) {
                const Crystal::PairKernel variant = static_cast<Crystal::PairKernel>(v);
                if (!Crystal::PairKernelSupported(variant)) continue;
                Crystal::SetPairKernel(variant);
                crystal.CalcEnergyGradFast();
                const std::vector<double>& fast = crystal.GetdEnergy();
                double gmax = 0.0, gdiff = 0.0;
                for (int i = 0; i < crystal.GetNumVars(); ++i) {
                    gmax = std::max(gmax, std::fabs(reference[i]));
                    gdiff = std::max(gdiff, std::fabs(fast[i] - reference[i]));
                }
                const double eRel = std::fabs(crystal.GetEnergy() - refEnergy) / std::fabs(refEnergy);
                const double gRel = gdiff / gmax;
                agree = agree && eRel <= 1e-12 && gRel <= 1e-12;

                double fastSeconds, refSeconds;
                SecondsPerCall([&] { crystal.CalcEnergyGradFast(); },
                               [&] { ReferenceEnergy(crystal, cells, reference); }, fastSeconds,
                               refSeconds);
                const double ratio = refSeconds / fastSeconds;
                if (variant == widest) worstRatio = std::min(worstRatio, ratio);
                char name[32];
                std::snprintf(name, sizeof name, "benzene %dx%dx1", size[0], size[1]);
                std::printf("%-18s %4ld %2d %10.0f %-9s %12.4e %12.4e %12.4e %12.4e %7.2f %9.1e "
                            "%9.1e\n",
                            name, N, K, terms, Crystal::PairKernelName(variant), fastSeconds,
                            refSeconds, terms / fastSeconds, terms / refSeconds, ratio, eRel, gRel);
            }
            Crystal::SetPairKernel(widest);
        }
        unlink(components.c_str());
    }
    rmdir(dir);
    std::printf("\nEvery variant's energy and gradient agree with the reference to 1e-12 relative "
                "(gradient relative to its largest entry): %s\nLowest speed ratio of the variant "
                "the program runs (%s): %.2f (target at least 15)\n",
                agree ? "yes" : "NO", Crystal::PairKernelName(widest), worstRatio);
    return agree ? 0 : 1;
}
