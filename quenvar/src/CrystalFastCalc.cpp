// Lattice-sum energy and its analytic gradient on flat per-atom arrays (the fast path).
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "Crystal.h"

namespace quenvar {

namespace {

const double CoulombFactor = 1389.5064000000002;  // kJ/mol Angstrom per e^2
const double PVFactor = 6.02214076e-05;           // bar Angstrom^3 per cell to kJ/mol

// Pair (k, l) in cell n and pair (l, k) in cell -n are the same term, so every image cell is
// taken once, from the half of the block whose first non-zero index is positive, with weight
// 1 instead of 0.5 for both.
bool InHalfBlock(const int* n) {
    return n[0] > 0 || (n[0] == 0 && (n[1] > 0 || (n[1] == 0 && n[2] > 0)));
}

// Rows of a pair sum go in chunks of their own row factors, gradients and sums, so that idle
// threads of the team can take chunks of a relaxation still running. The chunks are added in a
// fixed order: a result does not depend on which thread ran which chunk.
const int MaxPairChunks = 8;

// Pair sums open to idle threads: a relaxation that finds threads idle publishes its chunks in
// a free slot, takes chunks itself as the helpers do, and waits for the chunks taken by others.
struct alignas(64) OpenPairSums {
    std::atomic<bool> taken{false};            // a relaxation holds the slot
    std::atomic<Crystal*> crystal{nullptr};    // set while the chunks are open
    void (Crystal::*chunk)(int) = nullptr;     // both set before the crystal is published
    int chunks = 0;
    std::atomic<int> next{0};                  // next chunk nobody has taken
    std::atomic<int> done{0};                  // chunks finished
    std::atomic<int> visitors{0};              // helpers looking at the slot
};
OpenPairSums open_pair_sums[32];

// Threads that have left their loop and wait for chunks to take; those of them asleep, and the
// slots open now. A waiting thread that finds nothing for a while sleeps until a relaxation
// opens its chunks, so that it does not take the processor from the threads with work.
std::atomic<int> idle_threads{0};
std::atomic<int> sleeping_threads{0};
std::atomic<int> open_slots{0};
std::mutex sleep_mutex;
std::condition_variable wake_up;
const std::chrono::microseconds SpinTime(100);

void WakeSleepingThreads() {
    if (sleeping_threads.load() == 0) return;
    const std::lock_guard<std::mutex> lock(sleep_mutex);
    wake_up.notify_all();
}

// Runs the open chunks of one slot; tells whether there were any.
bool TakeChunks(OpenPairSums& open, Crystal& crystal) {
    bool any = false;
    for (int k; (k = open.next.fetch_add(1)) < open.chunks;) {
        (crystal.*open.chunk)(k);
        open.done.fetch_add(1);
        any = true;
    }
    return any;
}

// One pass of an idle thread over the slots; tells whether it found work. The visitor count
// keeps the owner from reusing a slot while a helper may still read it.
bool HelpOnce() {
    bool any = false;
    for (OpenPairSums& open : open_pair_sums) {
        if (!open.crystal.load(std::memory_order_relaxed)) continue;
        open.visitors.fetch_add(1);
        if (Crystal* crystal = open.crystal.load()) any = TakeChunks(open, *crystal) || any;
        open.visitors.fetch_sub(1);
    }
    return any;
}

// Structure-of-arrays views of one chunk into the crystal's pair work area, fast_pair_work.
struct PairArrays {
    int num_atoms;
    int num_half_cells;
    const int* molecule;  // molecule of each atom
    const int* start;     // first atom of each molecule
    const double* x;
    const double* y;
    const double* z;
    const double* q;      // charge
    const double* e;      // square root of epsilon
    const double* s;      // sigma
    const double* cells;  // half-block cell indices, 3 per cell
    const double* shift;  // their Cartesian shifts, 3 per cell
    double* gx;           // the chunk's atom gradients
    double* gy;
    double* gz;
    double* dx;           // its per-pair factors of one row k
    double* dy;
    double* dz;
    double* qq;
    double* ee;
    double* s6;
};

// One row of pair terms: atom k against atoms 0 .. count - 1, all shifted by (sx, sy, sz).
// Adds the energy, the row's summed force terms (G) and the gradients of the partner atoms.
// The loop is vectorised (the square root too, since the library is built without errno for
// math functions) at the width of the variant it is inlined into.
__attribute__((always_inline)) inline void PairRow(const PairArrays& a, int count, double sx,
                                                   double sy, double sz, double& energy,
                                                   double& Gx, double& Gy, double& Gz) {
    const double* __restrict dx0 = a.dx;
    const double* __restrict dy0 = a.dy;
    const double* __restrict dz0 = a.dz;
    const double* __restrict qq = a.qq;
    const double* __restrict ee = a.ee;
    const double* __restrict s6 = a.s6;
    double* __restrict gx = a.gx;
    double* __restrict gy = a.gy;
    double* __restrict gz = a.gz;
    double en = 0.0, Sx = 0.0, Sy = 0.0, Sz = 0.0;
#pragma omp simd reduction(+ : en, Sx, Sy, Sz)
    for (int l = 0; l < count; ++l) {
        const double dx = dx0[l] + sx, dy = dy0[l] + sy, dz = dz0[l] + sz;
        const double rho = 1.0 / (dx * dx + dy * dy + dz * dz);
        const double coul = qq[l] * std::sqrt(rho);
        const double Z = s6[l] * rho * rho * rho;
        en += coul + ee[l] * (Z * Z - Z);
        const double g = -rho * (coul + ee[l] * (12.0 * Z * Z - 6.0 * Z));
        const double fx = g * dx, fy = g * dy, fz = g * dz;
        Sx += fx;
        Sy += fy;
        Sz += fz;
        gx[l] -= fx;
        gy[l] -= fy;
        gz[l] -= fz;
    }
    energy += en;
    Gx += Sx;
    Gy += Sy;
    Gz += Sz;
}

// Rows k0 .. k1 - 1 of the pair sum over the home cell (pairs k > l of different molecules) and
// the half block of image cells (all ordered pairs, an atom with its own images included). Fills
// the chunk's atom gradients and sums: the energy, then H, the sum over image terms of n_i g d_j,
// the part of the lattice-entry derivative that comes from the cell shift.
__attribute__((always_inline)) inline void PairRows(const PairArrays& a, int k0, int k1,
                                                    double* sums) {
    const int N = a.num_atoms;
    double energy = 0.0;
    double* H = sums + 1;
    for (int m = 0; m < 9; ++m) H[m] = 0.0;
    for (int l = 0; l < N; ++l) a.gx[l] = a.gy[l] = a.gz[l] = 0.0;
    for (int k = k0; k < k1; ++k) {
        // Per-pair factors, formed once outside the loop over cells.
        const double xk = a.x[k], yk = a.y[k], zk = a.z[k];
        const double qk = CoulombFactor * a.q[k], ek = 4.0 * a.e[k], sk = a.s[k];
        for (int l = 0; l < N; ++l) {
            a.dx[l] = xk - a.x[l];
            a.dy[l] = yk - a.y[l];
            a.dz[l] = zk - a.z[l];
            a.qq[l] = qk * a.q[l];
            a.ee[l] = ek * a.e[l];
            const double skl = (sk + a.s[l]) * 0.5;
            const double s2 = skl * skl;
            a.s6[l] = s2 * s2 * s2;
        }
        double Gx = 0.0, Gy = 0.0, Gz = 0.0;
        // Home cell: the atoms before k's own molecule.
        PairRow(a, a.start[a.molecule[k]], 0.0, 0.0, 0.0, energy, Gx, Gy, Gz);
        for (int c = 0; c < a.num_half_cells; ++c) {
            const double* sh = a.shift + 3 * c;
            double Cx = 0.0, Cy = 0.0, Cz = 0.0;
            PairRow(a, N, sh[0], sh[1], sh[2], energy, Cx, Cy, Cz);
            const double* n = a.cells + 3 * c;
            for (int i = 0; i < 3; ++i) {
                H[3 * i] += n[i] * Cx;
                H[3 * i + 1] += n[i] * Cy;
                H[3 * i + 2] += n[i] * Cz;
            }
            Gx += Cx;
            Gy += Cy;
            Gz += Cz;
        }
        a.gx[k] += Gx;
        a.gy[k] += Gy;
        a.gz[k] += Gz;
    }
    sums[0] = energy;
}

// The same rows compiled for three vector widths; the widest the CPU runs is chosen at start.
__attribute__((target("avx512f,avx512dq,avx512vl,avx2,fma"))) void PairRowsAVX512(
    const PairArrays& a, int k0, int k1, double* sums) {
    PairRows(a, k0, k1, sums);
}

__attribute__((target("avx2,fma"))) void PairRowsAVX2(const PairArrays& a, int k0, int k1,
                                                      double* sums) {
    PairRows(a, k0, k1, sums);
}

void PairRowsBaseline(const PairArrays& a, int k0, int k1, double* sums) {
    PairRows(a, k0, k1, sums);
}

void (*const PairRowsVariants[])(const PairArrays&, int, int, double*) = {
    PairRowsAVX512, PairRowsAVX2, PairRowsBaseline};
const char* const PairKernelNames[] = {"AVX-512", "AVX2", "baseline"};

bool Supported(Crystal::PairKernel kernel) {
    __builtin_cpu_init();
    switch (kernel) {
        case Crystal::PairKernelAVX512:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                   __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx2") &&
                   __builtin_cpu_supports("fma");
        case Crystal::PairKernelAVX2:
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        default:
            return true;
    }
}

Crystal::PairKernel Widest() {
    return Supported(Crystal::PairKernelAVX512) ? Crystal::PairKernelAVX512
           : Supported(Crystal::PairKernelAVX2) ? Crystal::PairKernelAVX2
                                                : Crystal::PairKernelBaseline;
}

std::atomic<Crystal::PairKernel> pair_kernel{Widest()};

}  // namespace

void Crystal::PreComputeQuantities() {
    fast_mol_num_atoms.clear();
    fast_atom_start.assign(1, 0);
    fast_coord_start.assign(1, 0);
    fast_jacobian_start.assign(1, 0);
    fast_atom_molecule.clear();
    fast_num_atoms = 0;
    fast_atom_params.clear();
    fast_atom_icoords.clear();
    for (int i = 0; i < num_molecules; ++i) {
        const Molecule& molecule = molecules[i];
        const int n = molecule.GetNumAtoms();
        fast_num_atoms += n;
        fast_atom_params.insert(fast_atom_params.end(), molecule.GetParameters().begin(),
                                molecule.GetParameters().end());
        fast_atom_icoords.insert(fast_atom_icoords.end(), molecule.GetICoords().begin(),
                                 molecule.GetICoords().end());
        fast_mol_num_atoms.push_back(n);
        fast_atom_start.push_back(fast_atom_start.back() + n);
        fast_coord_start.push_back(fast_coord_start.back() + 3 * n);
        fast_jacobian_start.push_back(fast_jacobian_start.back() + 18 * n);
        fast_atom_molecule.insert(fast_atom_molecule.end(), n, i);
    }
    const int N = fast_num_atoms;
    fast_atom_crt.assign(3 * N, 0.0);
    fast_atom_grad.assign(3 * N, 0.0);
    fast_atom_jacobians.assign(18 * N, 0.0);
    fast_grad_bytes = static_cast<int>(sizeof(double)) * 3 * N;

    // The pair work area (its layout is told at fast_pair_work): the constant per-atom
    // parameters and the half-block cell indices now, the rest at every evaluation.
    const std::vector<int>& cells = lattice_point->GetCells();
    fast_half_cells.clear();
    for (int c = 1; c < lattice_point->GetNumCells(); ++c) {
        const int* n = &cells[3 * c];
        if (InHalfBlock(n)) fast_half_cells.insert(fast_half_cells.end(), n, n + 3);
    }
    const int H = static_cast<int>(fast_half_cells.size()) / 3;
    fast_pair_rows = (N + MaxPairChunks - 1) / MaxPairChunks;
    fast_pair_chunks = N == 0 ? 0 : (N + fast_pair_rows - 1) / fast_pair_rows;
    fast_pair_work.assign(6 * N + (9 * N + 10) * fast_pair_chunks + 6 * H, 0.0);
    double* q = &fast_pair_work[3 * N];
    for (int a = 0; a < N; ++a) {
        q[a] = fast_atom_params[3 * a];
        q[N + a] = fast_atom_params[3 * a + 1];
        q[2 * N + a] = fast_atom_params[3 * a + 2];
    }
    double* indices = PairCells();
    for (int c = 0; c < 3 * H; ++c) indices[c] = fast_half_cells[c];
}

void Crystal::CalcEnergyGradFast() {
    energy = 0.0;
    std::memset(denergy.data(), 0, sizeof(double) * denergy.size());
    CalcAtomicCRTCoordinatesFast();
    if (!HasValidCell()) return SetInvalidEnergy();
    CalcInternalEnergyGradFast();
    CalcPVEnergyGrad();
    if (!std::isfinite(energy)) SetInvalidEnergy();
}

double Crystal::evaluateFast(void* instance, const double*, double* g, const int n,
                             const double) {
    Crystal& crystal = *static_cast<Crystal*>(instance);
    crystal.CalcEnergyGradFast();
    std::memcpy(g, crystal.denergy.data(), sizeof(double) * n);
    return crystal.energy;
}

void Crystal::CalcAtomicCRTCoordinatesFast() {
    (this->*calc_lattice_vars)();
    const double(*L)[3] = lattice;
    for (int i = 0; i < num_molecules; ++i) {
        const double* v = &vars[6 * i];
        double* crt = &crt_vars[6 * i];
        crt[0] = v[0];
        crt[1] = v[1];
        crt[2] = v[2];
        for (int j = 0; j < 3; ++j) crt[3 + j] = v[3] * L[0][j] + v[4] * L[1][j] + v[5] * L[2][j];

        const double s1 = std::sin(v[0]), c1 = std::cos(v[0]);
        const double s2 = std::sin(v[1]), c2 = std::cos(v[1]);
        const double s3 = std::sin(v[2]), c3 = std::cos(v[2]);
        // R = Rz(-psi) Ry(theta) Rz(-phi), the placement of Molecule::CalcGlobalCoordinates.
        const double r11 = c1 * c2 * c3 - s1 * s3, r12 = s1 * c2 * c3 + c1 * s3, r13 = s2 * c3;
        const double r21 = -c1 * c2 * s3 - s1 * c3, r22 = -s1 * c2 * s3 + c1 * c3, r23 = -s2 * s3;
        const double r31 = -c1 * s2, r32 = -s1 * s2, r33 = c2;
        for (int a = fast_atom_start[i]; a < fast_atom_start[i + 1]; ++a) {
            const double* u = &fast_atom_icoords[3 * a];
            const double qx = r11 * u[0] + r12 * u[1] + r13 * u[2];
            const double qy = r21 * u[0] + r22 * u[1] + r23 * u[2];
            const double qz = r31 * u[0] + r32 * u[1] + r33 * u[2];
            double* p = &fast_atom_crt[3 * a];
            p[0] = qx + crt[3];
            p[1] = qy + crt[4];
            p[2] = qz + crt[5];
            // Columns phi, theta, psi, then fa, fb, fc: the position moves with the centre
            // along the cell vectors.
            double* J = &fast_atom_jacobians[18 * a];
            J[0] = r11 * u[1] - r12 * u[0];
            J[1] = c3 * qz;
            J[2] = qy;
            J[6] = r21 * u[1] - r22 * u[0];
            J[7] = -s3 * qz;
            J[8] = -qx;
            J[12] = r31 * u[1] - r32 * u[0];
            J[13] = -s2 * u[2] - c2 * (c1 * u[0] + s1 * u[1]);
            J[14] = 0.0;
            for (int r = 0; r < 3; ++r)
                for (int f = 0; f < 3; ++f) J[6 * r + 3 + f] = L[f][r];
        }
    }
}

void Crystal::CalcInternalEnergyGradFast() {
    std::memset(fast_atom_grad.data(), 0, fast_grad_bytes);
    CalcInternalEnergyGradFastAllPairs();
    TransGradient();
}

double* Crystal::PairChunkBlock(int chunk) {
    return &fast_pair_work[6 * fast_num_atoms + 9 * fast_num_atoms * chunk];
}

double* Crystal::PairChunkSums(int chunk) {
    return &fast_pair_work[6 * fast_num_atoms + 9 * fast_num_atoms * fast_pair_chunks + 10 * chunk];
}

double* Crystal::PairCells() {
    return &fast_pair_work[(6 + 9 * fast_pair_chunks) * fast_num_atoms + 10 * fast_pair_chunks];
}

void Crystal::PairChunkRows(int chunk, int& first, int& end) const {
    first = chunk * fast_pair_rows;
    end = std::min(fast_num_atoms, first + fast_pair_rows);
}

void Crystal::PreparePairWork() {
    const int N = fast_num_atoms;
    double* w = fast_pair_work.data();
    for (int a = 0; a < N; ++a) {
        w[a] = fast_atom_crt[3 * a];
        w[N + a] = fast_atom_crt[3 * a + 1];
        w[2 * N + a] = fast_atom_crt[3 * a + 2];
    }
    const int H = static_cast<int>(fast_half_cells.size()) / 3;
    double* shift = PairCells() + 3 * H;
    for (int c = 0; c < H; ++c) {
        const int* n = &fast_half_cells[3 * c];
        for (int j = 0; j < 3; ++j)
            shift[3 * c + j] = n[0] * lattice[0][j] + n[1] * lattice[1][j] + n[2] * lattice[2][j];
    }
}

void Crystal::RunPairChunks(void (Crystal::*chunk)(int)) {
    const int chunks = fast_pair_chunks;
    OpenPairSums* open = nullptr;
    if (chunks > 1 && idle_threads.load(std::memory_order_relaxed) > 0)
        for (OpenPairSums& slot : open_pair_sums)
            if (!slot.taken.exchange(true)) {
                open = &slot;
                break;
            }
    if (!open) {
        for (int c = 0; c < chunks; ++c) (this->*chunk)(c);
        return;
    }
    open->chunk = chunk;
    open->chunks = chunks;
    open->next.store(0);
    open->done.store(0);
    open->crystal.store(this);
    ++open_slots;
    WakeSleepingThreads();
    TakeChunks(*open, *this);
    while (open->done.load() < chunks) std::this_thread::yield();
    open->crystal.store(nullptr);
    --open_slots;
    while (open->visitors.load() > 0) std::this_thread::yield();
    open->taken.store(false);
}

double Crystal::AddPairChunks() {
    const int N = fast_num_atoms;
    double* g = PairChunkBlock(0);
    double D[9];
    const double* first = PairChunkSums(0);
    double sum = first[0];
    for (int m = 0; m < 9; ++m) D[m] = first[1 + m];
    for (int c = 1; c < fast_pair_chunks; ++c) {
        const double* gc = PairChunkBlock(c);
        for (int a = 0; a < 3 * N; ++a) g[a] += gc[a];
        const double* sums = PairChunkSums(c);
        sum += sums[0];
        for (int m = 0; m < 9; ++m) D[m] += sums[1 + m];
    }
    AddAtomAndLatticeGradient(g, g + N, g + 2 * N, D);
    return sum;
}

void Crystal::EnergyPairChunk(int chunk) {
    const int N = fast_num_atoms;
    const double* w = fast_pair_work.data();
    double* b = PairChunkBlock(chunk);
    const int H = static_cast<int>(fast_half_cells.size()) / 3;
    const double* cells = PairCells();
    const PairArrays arrays = {N,         H,         fast_atom_molecule.data(), fast_atom_start.data(),
                               w,         w + N,     w + 2 * N,
                               w + 3 * N, w + 4 * N, w + 5 * N, cells, cells + 3 * H,
                               b,         b + N,     b + 2 * N, b + 3 * N, b + 4 * N,
                               b + 5 * N, b + 6 * N, b + 7 * N, b + 8 * N};
    int first, end;
    PairChunkRows(chunk, first, end);
    PairRowsVariants[pair_kernel.load(std::memory_order_relaxed)](arrays, first, end,
                                                                  PairChunkSums(chunk));
}

void Crystal::CalcInternalEnergyGradFastAllPairs() {
    PreparePairWork();
    RunPairChunks(&Crystal::EnergyPairChunk);
    energy += AddPairChunks();
}

void PairSumHelp::LeaveLoop() {
    using Clock = std::chrono::steady_clock;
    const int team = omp_get_num_threads();
    if (++left >= team) {
        WakeSleepingThreads();
        return;
    }
    ++idle_threads;
    Clock::time_point lastWork = Clock::now();
    while (left.load() < team) {
        if (HelpOnce()) {
            lastWork = Clock::now();
        } else if (Clock::now() - lastWork < SpinTime) {
            std::this_thread::yield();
        } else {
            std::unique_lock<std::mutex> lock(sleep_mutex);
            ++sleeping_threads;
            wake_up.wait(lock, [&] { return open_slots.load() > 0 || left.load() >= team; });
            --sleeping_threads;
            lastWork = Clock::now();
        }
    }
    --idle_threads;
}

bool Crystal::PairKernelSupported(PairKernel kernel) { return Supported(kernel); }

Crystal::PairKernel Crystal::GetPairKernel() { return pair_kernel.load(); }

void Crystal::SetPairKernel(PairKernel kernel) { pair_kernel.store(kernel); }

const char* Crystal::PairKernelName(PairKernel kernel) { return PairKernelNames[kernel]; }

// Adds the pair sums' atom gradients to the atoms, and their lattice part to the lattice slots.
// D holds the derivative by the lattice entries that the cell shifts carry; the fractional
// centres add theirs here: the sum over the terms of g d_j (f_i(k) - f_i(l)) is the sum over
// atoms of f_i(atom) times its gradient.
void Crystal::AddAtomAndLatticeGradient(const double* gx, const double* gy, const double* gz, double D[9]) {
    for (int a = 0; a < fast_num_atoms; ++a) {
        const double* f = &vars[6 * fast_atom_molecule[a] + 3];
        const double G[3] = {gx[a], gy[a], gz[a]};
        for (int j = 0; j < 3; ++j) {
            fast_atom_grad[3 * a + j] += G[j];
            for (int i = 0; i < 3; ++i) D[3 * i + j] += f[i] * G[j];
        }
    }
    for (int t = 0; t < num_lattice_vars; ++t) {
        double sum = 0.0;
        for (int m = 0; m < 9; ++m) sum += D[m] * dlattice[t][m];
        denergy[num_molecules6 + t] += sum;
    }
}

void Crystal::TransGradient() {
    for (int i = 0; i < num_molecules; ++i) {
        double* dv = &denergy[6 * i];
        for (int a = fast_atom_start[i]; a < fast_atom_start[i + 1]; ++a) {
            const double* G = &fast_atom_grad[3 * a];
            const double* J = &fast_atom_jacobians[18 * a];
            for (int c = 0; c < 6; ++c) dv[c] += G[0] * J[c] + G[1] * J[6 + c] + G[2] * J[12 + c];
        }
    }
}

void Crystal::CalcPVEnergyGrad() {
    energy += PVFactor * pressure * cell_volume;
    for (int t = 0; t < num_lattice_vars; ++t)
        denergy[num_molecules6 + t] += PVFactor * pressure * dcell_volume[t];
}

}  // namespace quenvar
