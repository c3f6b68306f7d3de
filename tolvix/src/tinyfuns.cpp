#include "tinyfuns.h"

#include <boost/random/lagged_fibonacci.hpp>
#include <boost/random/normal_distribution.hpp>
#include <boost/random/uniform_01.hpp>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace miravel {

namespace {

// Created in this order at program load; a run that never draws leaves its output unaffected.
boost::lagged_fibonacci19937 rng(static_cast<std::uint32_t>(std::time(nullptr)));
boost::uniform_01<boost::lagged_fibonacci19937&> u01(rng);
boost::normal_distribution<double> g(0.0, 1.0);

const int PrimesFrom7[] = {7,   11,  13,  17,  19,  23,  29,  31,  37,  41,  43,
                           47,  53,  59,  61,  67,  71,  73,  79,  83,  89,  97,
                           101, 103, 107, 109, 113, 127, 131, 137, 139, 149, 151,
                           157, 163, 167, 173, 179, 181, 191, 193, 197, 199};

}  // namespace

void srand() { std::srand(static_cast<unsigned>(std::time(nullptr))); }

double rand01() { return u01(); }

double Gaussian() { return g(u01); }

std::string ByteToHuman(std::uint64_t bytes) {
    return std::to_string(bytes >> 30) + " GB " + std::to_string((bytes >> 20) & 1023) + " MB " +
           std::to_string((bytes >> 10) & 1023) + " KB " + std::to_string(bytes & 1023) + " B";
}

int binomial(int n, int k) {
    if (k < 0 || k > n) return 0;
    const std::int64_t steps = std::min<std::int64_t>(k, static_cast<std::int64_t>(n) - k);
    // C(n, i) = C(n, i - 1) (n - i + 1) / i is exact, and with i <= n / 2 it only grows: once it
    // passes INT_MAX so does the result, and until then the product stays far below 2^63.
    std::int64_t value = 1;
    for (std::int64_t i = 1; i <= steps; ++i) {
        value = value * (n - i + 1) / i;
        if (value > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(value);
}

namespace {

// first * (first + step) * ... up to last, in doubles, in ascending order. The loop counter is
// 64 bits wide so that last = INT_MAX ends, and an infinite product ends the loop at once.
double ProductUpTo(std::int64_t first, std::int64_t last, std::int64_t step, bool squareRoots) {
    double product = 1.0;
    for (std::int64_t i = first; i <= last && std::isfinite(product); i += step)
        product *= squareRoots ? std::sqrt(static_cast<double>(i)) : static_cast<double>(i);
    return product;
}

}  // namespace

double factorial(int n) { return n < 0 ? 0.0 : ProductUpTo(2, n, 1, false); }

double sqrtfactorial(int n) { return n < 0 ? 0.0 : ProductUpTo(2, n, 1, true); }

double doublefactorial(int n) { return n <= 0 ? 1.0 : ProductUpTo(n % 2 == 0 ? 2 : 1, n, 2, false); }

bool IsOnlyMultipleOf235(int n) {
    if (n < 2 || n > 200) return false;
    for (const int prime : PrimesFrom7) {
        if (prime > n) return true;
        if (n % prime == 0) return false;
    }
    return true;
}

void TransformVec3DToXYZ(int n, const pravex::Vec3D* vectors, double* xyz) {
    // 64-bit indices: 3 i must not overflow for any count the arrays can hold.
    for (std::int64_t i = 0; i < n; ++i) {
        xyz[3 * i] = vectors[i].x;
        xyz[3 * i + 1] = vectors[i].y;
        xyz[3 * i + 2] = vectors[i].z;
    }
}

void TransformXYZToVec3D(int n, const double* xyz, pravex::Vec3D* vectors) {
    for (std::int64_t i = 0; i < n; ++i)
        vectors[i] = pravex::Vec3D(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
}

}  // namespace miravel
