// Numeric and random utilities of the tolvix library: draws from one global generator seeded
// at program load, a byte-count formatter, combinatorial functions and conversions between
// vector arrays and flat coordinate arrays.
#ifndef MIRAVEL_TINYFUNS_H
#define MIRAVEL_TINYFUNS_H

#include <cstdint>
#include <string>

#include "Vec3D.h"

namespace miravel {

// Seeds the standard library generator with the current time; the global generator is left alone.
void srand();
// The next uniform value in [0, 1) of the global generator. Draws must not run concurrently.
double rand01();
// A standard-normal value drawn from the same stream as rand01.
double Gaussian();

// "G GB M MB K KB B B" in powers of 1024; the GB count is not reduced.
std::string ByteToHuman(std::uint64_t bytes);

// n over k, 0 when k < 0 or k > n. A coefficient above the int range gives the largest int.
int binomial(int n, int k);
// n!, 0 for negative n; +infinity once the product leaves the double range (n > 170).
double factorial(int n);
// The square root of n!, formed without n! itself; 0 for negative n, +infinity beyond the range.
double sqrtfactorial(int n);
// n!!, 1 for n <= 0; +infinity once the product leaves the double range.
double doublefactorial(int n);
// True for 2 <= n <= 200 when n has no prime factor other than 2, 3 and 5.
bool IsOnlyMultipleOf235(int n);

// xyz[3i..3i+2] = vectors[i] for i < n; nothing for n <= 0.
void TransformVec3DToXYZ(int n, const pravex::Vec3D* vectors, double* xyz);
// vectors[i] = xyz[3i..3i+2] for i < n; nothing for n <= 0.
void TransformXYZToVec3D(int n, const double* xyz, pravex::Vec3D* vectors);

}  // namespace miravel

#endif
