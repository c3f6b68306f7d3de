/*
 * Tests miravel's small numeric helpers against tables of exact values. binomial returns an int
 * that saturates at INT_MAX and is 0 for negative arguments or k above n. The factorial functions
 * return doubles: 0 or 1 for negative input, and infinity past the double range. Further tests
 * cover the check for prime factors 2, 3 and 5 only, byte counts split into units, copying between
 * Vec3D and flat arrays, and the range of random draws.
 */
#include "tinyfuns.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

const double Inf = std::numeric_limits<double>::infinity();

struct BinomialCase {
    int n, k, value;
};

TEST(TinyfunsTest, BinomialTable) {
    // Saturation by example: 65536 over 2 is 65536 × 65535 / 2 = 2147450880, still below INT_MAX =
    // 2147483647, while 65537 over 2 = 2147516416 exceeds it and gives INT_MAX. INT_MAX over
    // INT_MAX still comes out as 1.
    const std::vector<BinomialCase> cases = {
        {5, 2, 10},
        {0, 0, 1},
        {3, 5, 0},
        {-1, 0, 0},
        {4, -1, 0},
        {7, 7, 1},
        {10, 0, 1},
        {30, 15, 155117520},
        {33, 16, 1166803110},
        {34, 17, INT_MAX},  // 2333606220 does not fit: the largest int stands for it
        {67, 33, INT_MAX},  // beyond 64 bits as well
        {INT_MAX, 1, INT_MAX},
        {INT_MAX, INT_MAX - 1, INT_MAX},
        {INT_MAX, INT_MAX, 1},
        {65536, 2, 2147450880},
        {65537, 2, INT_MAX},  // 2147516416
        {65537, 65535, INT_MAX},
        {INT_MIN, 0, 0},
        {-3, -5, 0},
    };
    for (const BinomialCase& c : cases)
        EXPECT_EQ(miravel::binomial(c.n, c.k), c.value) << c.n << " over " << c.k;
}

struct FactorialCase {
    const char* name;
    double (*function)(int);
    int n;
    double value;
};

TEST(TinyfunsTest, FactorialTable) {
    // 170! is the largest factorial a double holds, so 171 already gives infinity. doublefactorial
    // gives 1 for 0, -3 and INT_MIN. sqrtfactorial(4) is sqrt(24), written as √2 · √3 · 2.
    const std::vector<FactorialCase> cases = {
        {"factorial", miravel::factorial, -1, 0.0},
        {"factorial", miravel::factorial, INT_MIN, 0.0},
        {"factorial", miravel::factorial, 0, 1.0},
        {"factorial", miravel::factorial, 1, 1.0},
        {"factorial", miravel::factorial, 5, 120.0},
        {"factorial", miravel::factorial, 20, 2432902008176640000.0},
        {"factorial", miravel::factorial, 171, Inf},
        {"factorial", miravel::factorial, INT_MAX, Inf},
        {"sqrtfactorial", miravel::sqrtfactorial, -2, 0.0},
        {"sqrtfactorial", miravel::sqrtfactorial, 0, 1.0},
        {"sqrtfactorial", miravel::sqrtfactorial, 1, 1.0},
        {"sqrtfactorial", miravel::sqrtfactorial, 4, std::sqrt(2.0) * std::sqrt(3.0) * 2.0},
        {"sqrtfactorial", miravel::sqrtfactorial, INT_MAX, Inf},
        {"doublefactorial", miravel::doublefactorial, 7, 105.0},
        {"doublefactorial", miravel::doublefactorial, 8, 384.0},
        {"doublefactorial", miravel::doublefactorial, 1, 1.0},
        {"doublefactorial", miravel::doublefactorial, 2, 2.0},
        {"doublefactorial", miravel::doublefactorial, 0, 1.0},
        {"doublefactorial", miravel::doublefactorial, -3, 1.0},
        {"doublefactorial", miravel::doublefactorial, INT_MIN, 1.0},
        {"doublefactorial", miravel::doublefactorial, INT_MAX, Inf},
        {"doublefactorial", miravel::doublefactorial, INT_MAX - 1, Inf},
    };
    // Exact comparison, so sqrtfactorial(4) must equal the table's product of square roots bit for
    // bit.
    for (const FactorialCase& c : cases)
        EXPECT_EQ(c.function(c.n), c.value) << c.name << "(" << c.n << ")";
    // sqrt(n!) stays finite where n! itself has already left the double range.
    EXPECT_NEAR(miravel::sqrtfactorial(200), std::exp(0.5 * std::lgamma(201.0)),
                1e-10 * std::exp(0.5 * std::lgamma(201.0)));
    // sqrt(24) to sixteen significant digits, within 1e-15.
    EXPECT_NEAR(miravel::sqrtfactorial(4), 4.898979485566356, 1e-15);
}

TEST(TinyfunsTest, IsOnlyMultipleOf235MatchesTheFactorisation) {
    // 0, 1, negative numbers and every listed number with a prime factor of 7 or more must fail; 1
    // fails although it has no prime factor at all.
    for (int n : {1, 7, 49, 199, 201, 0, -30, 14, 22, 121, 169, 187})
        EXPECT_FALSE(miravel::IsOnlyMultipleOf235(n)) << n;
    for (int n : {2, 3, 5, 6, 30, 128, 200, 45, 75, 180, 192})
        EXPECT_TRUE(miravel::IsOnlyMultipleOf235(n)) << n;
    int count = 0;
    // Counting starts at 2, so 1 is left out of the 45.
    for (int n = 2; n <= 200; ++n) count += miravel::IsOnlyMultipleOf235(n) ? 1 : 0;
    EXPECT_EQ(count, 45);  // the numbers 2..200 without a prime factor above 5
}

TEST(TinyfunsTest, ByteToHumanTable) {
    // GB is the top unit and grows without bound, while each lower unit runs from 0 to 1023. So
    // 1536 is 1 KB and 512 B, and 2^64 − 1 gives 2^34 − 1 = 17179869183 GB with 1023 in every
    // lower unit.
    const std::vector<std::pair<std::uint64_t, std::string>> cases = {
        {1536, "0 GB 0 MB 1 KB 512 B"},
        {0, "0 GB 0 MB 0 KB 0 B"},
        {std::uint64_t(1) << 40, "1024 GB 0 MB 0 KB 0 B"},
        {(std::uint64_t(3) << 30) + (std::uint64_t(1023) << 20) + (std::uint64_t(5) << 10) + 1,
         "3 GB 1023 MB 5 KB 1 B"},
        {UINT64_MAX, "17179869183 GB 1023 MB 1023 KB 1023 B"},
    };
    for (const auto& c : cases) EXPECT_EQ(miravel::ByteToHuman(c.first), c.second) << c.first;
}

TEST(TinyfunsTest, VectorAndFlatArraysRoundTrip) {
    const pravex::Vec3D vectors[] = {{1.0, -2.0, 3.5}, {0.0, 1e-300, -7.25}};
    double xyz[7] = {9, 9, 9, 9, 9, 9, 9};
    // Exactly 3 × 2 doubles are written; the seventh slot keeps its 9.
    miravel::TransformVec3DToXYZ(2, vectors, xyz);
    EXPECT_EQ(std::vector<double>(xyz, xyz + 7),
              (std::vector<double>{1.0, -2.0, 3.5, 0.0, 1e-300, -7.25, 9}));
    pravex::Vec3D back[3] = {{8, 8, 8}, {8, 8, 8}, {8, 8, 8}};
    // Three Vec3D are given but only two are filled; the third keeps its 8.
    miravel::TransformXYZToVec3D(2, xyz, back);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(back[i].x, vectors[i].x);
        EXPECT_EQ(back[i].y, vectors[i].y);
        EXPECT_EQ(back[i].z, vectors[i].z);
    }
    EXPECT_EQ(back[2].x, 8.0);
    // Counts of 0 and -1 write nothing, so the values written before stay in place.
    miravel::TransformVec3DToXYZ(0, vectors, xyz);
    miravel::TransformVec3DToXYZ(-1, vectors, xyz);
    miravel::TransformXYZToVec3D(-1, xyz, back);
    EXPECT_EQ(xyz[0], 1.0);
    EXPECT_EQ(back[0].x, 1.0);
}

TEST(TinyfunsTest, DrawsStayInRange) {
    double sum = 0.0;
    const int draws = 20000;
    for (int i = 0; i < draws; ++i) {
        const double u = miravel::rand01();
        // rand01 may return 0 but never 1; ASSERT ends the loop at the first draw out of range or
        // not finite.
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        const double z = miravel::Gaussian();
        ASSERT_TRUE(std::isfinite(z));
        sum += z;
    }
    // The mean of 20000 standard-normal draws has a deviation of about 0.007.
    EXPECT_NEAR(sum / draws, 0.0, 0.1);
}

}  // namespace
