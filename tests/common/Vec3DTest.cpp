/*
 * Unit tests of Vec3D's arithmetic, norms, comparisons and text output. Normalisation and division
 * are checked down to the last bit, including what a zero vector and a zero divisor produce. Here
 * * is the cross product and & the dot product. Equality is tolerant while ordering is strict, so
 * two vectors can be both equal and ordered.
 */
#include "Vec3D.h"

#include <cmath>
#include <gtest/gtest.h>

using pravex::Vec3D;

TEST(Vec3D, UnitVectorAndDivisionByReciprocal) {
    const Vec3D u = Vec3D(3, 4, 0).normI();
    EXPECT_EQ(u.x, 3.0 / 5.0);
    EXPECT_EQ(u.y, 4.0 / 5.0);
    EXPECT_EQ(u.z, 0.0);
    const Vec3D zero = Vec3D().normI();
    EXPECT_TRUE(std::isnan(zero.x) && std::isnan(zero.y) && std::isnan(zero.z));

    // Multiplication by the reciprocal lands one ulp above the nearest double to 0.6.
    const Vec3D d = Vec3D(3, 0, 0) / 5.0;
    EXPECT_EQ(d.x, 3.0 * (1.0 / 5.0));
    EXPECT_EQ(d.x, std::nextafter(0.6, 1.0));

    const Vec3D inf = Vec3D(2, 0, -1) / 0.0;
    EXPECT_TRUE(std::isinf(inf.x) && inf.x > 0);
    // Division goes through the reciprocal, so y is 0 times infinity, which gives NaN rather than
    // an infinity.
    EXPECT_TRUE(std::isnan(inf.y));
    EXPECT_TRUE(std::isinf(inf.z) && inf.z < 0);
}

TEST(Vec3D, ProductsAndNorms) {
    const Vec3D c = Vec3D(1, 0, 0) * Vec3D(0, 1, 0);
    EXPECT_EQ(c.x, 0.0);
    EXPECT_EQ(c.y, 0.0);
    EXPECT_EQ(c.z, 1.0);
    EXPECT_EQ((Vec3D(0, 1, 0) * Vec3D(1, 0, 0)).z, -1.0);
    EXPECT_EQ(Vec3D(1, 2, 3) & Vec3D(4, 5, 6), 32.0);
    EXPECT_EQ(Vec3D(1, 2, 2).norm(), 3.0);
    EXPECT_EQ(Vec3D(1, 1, 1).norm2(Vec3D(0, 0, 1)), 2.0);
    EXPECT_EQ(Vec3D(3, 4, 0).norm(Vec3D()), 5.0);
    Vec3D a(1, 0, 0);
    a *= Vec3D(0, 1, 0);
    EXPECT_EQ(a.z, 1.0);
    EXPECT_EQ(a.x, 0.0);
}

TEST(Vec3D, TolerantComparisons) {
    EXPECT_TRUE(Vec3D(1, 0, 0) == Vec3D(1 + 5e-11, 0, 0));
    EXPECT_FALSE(Vec3D(1, 0, 0) == Vec3D(1 + 2e-10, 0, 0));
    const Vec3D n(NAN, 0, 0);
    EXPECT_FALSE(n == n);
    EXPECT_TRUE(n != n);

    const Vec3D a(1, 5, 0), b(1 + 5e-11, 2, 0);
    // Ordering decides on x first, and an x gap of 5e-11 already counts even though y points the
    // other way. Equality fails here because the y values differ.
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(a == b);

    const Vec3D p(1, 0, 0), q(1 + 1e-12, 0, 0);
    EXPECT_TRUE(p < q);
    // With a 1e-12 gap, p is both below and equal to q, and >= is false even though == is true.
    EXPECT_TRUE(p == q);
    EXPECT_TRUE(p <= q);
    EXPECT_FALSE(p >= q);
    EXPECT_FALSE(p > q);
    EXPECT_FALSE(q < p);
}

TEST(Vec3D, TextAndFiniteness) {
    EXPECT_EQ(Vec3D(1, -2.5, 1234.123456).tostr(), "   1.00000   -2.50000 1234.12346");
    EXPECT_FALSE(Vec3D().isFinite());
    EXPECT_TRUE(Vec3D(1, 2, 3).isFinite());
    EXPECT_FALSE(Vec3D(INFINITY, 0, 0).isFinite());
    EXPECT_FALSE(Vec3D(NAN, 1, 0).isFinite());
    EXPECT_TRUE(Vec3D(1e200, 0, 0).isFinite());
}
