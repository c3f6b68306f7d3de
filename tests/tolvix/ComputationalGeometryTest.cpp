/*
 * Checks ComputationalGeometry's lengths, angles, dihedrals and centres against hand-worked
 * values, and checks its analytic first derivatives against central differences. NumericalGradient
 * nudges each coordinate of a copy of the points and re-evaluates the plain function.
 * ExpectGradientsAgree then compares that result with the analytic gradient point by point. Each
 * test builds its own const geometry object, so no state carries between tests. The edge tests pin
 * down exactly where the angle forms snap to 0 or pi, and show that degenerate input yields NaN.
 */
#include "ComputationalGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using miravel::ComputationalGeometry;
using pravex::Vec3D;

namespace {

const double Pi = 3.141592653589793;

// Central differences of value(points) with respect to every coordinate of every point.
std::vector<Vec3D> NumericalGradient(const std::function<double(const std::vector<Vec3D>&)>& value,
                                     std::vector<Vec3D> points) {
    // The step gives a truncation error near h squared (about 1e-12) and a rounding error near
    // machine epsilon over h (about 1e-10), both far inside the 1e-6 tolerance used in the
    // comparison.
    const double h = 1e-6;
    std::vector<Vec3D> gradient(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        // Pointers to members let one loop body handle x, y and z in turn.
        for (double Vec3D::*axis : {&Vec3D::x, &Vec3D::y, &Vec3D::z}) {
            const double saved = points[k].*axis;
            points[k].*axis = saved + h;
            const double plus = value(points);
            points[k].*axis = saved - h;
            const double minus = value(points);
            // The coordinate is restored before the next one is nudged, so each partial derivative
            // sees every other coordinate unchanged; points is a by-value copy, so the caller's
            // vector is never touched.
            points[k].*axis = saved;
            gradient[k].*axis = (plus - minus) / (2.0 * h);
        }
    }
    return gradient;
}

// Besides matching the numbers to 1e-6, the analytic gradients must sum to zero within 1e-12:
// moving every point together leaves a length, angle or dihedral unchanged.
void ExpectGradientsAgree(const std::vector<Vec3D>& analytic, const std::vector<Vec3D>& numeric) {
    Vec3D sum;
    for (std::size_t k = 0; k < analytic.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "point " << k);
        EXPECT_NEAR(analytic[k].x, numeric[k].x, 1e-6);
        EXPECT_NEAR(analytic[k].y, numeric[k].y, 1e-6);
        EXPECT_NEAR(analytic[k].z, numeric[k].z, 1e-6);
        sum += analytic[k];
    }
    EXPECT_NEAR(sum.x, 0.0, 1e-12);
    EXPECT_NEAR(sum.y, 0.0, 1e-12);
    EXPECT_NEAR(sum.z, 0.0, 1e-12);
}

// Points in general position: no three collinear, bond lengths and angles far from the limits.
const std::vector<std::vector<Vec3D>> GeneralPositions = {
    {Vec3D(0.1, 0.2, -0.3), Vec3D(1.3, 0.4, 0.1), Vec3D(1.9, 1.7, -0.2), Vec3D(3.1, 1.8, 0.9)},
    {Vec3D(-1.2, 0.7, 0.5), Vec3D(0.0, 0.0, 0.0), Vec3D(0.4, -1.1, 0.8), Vec3D(-0.6, -1.9, 0.1)},
    {Vec3D(2.0, -1.0, 1.0), Vec3D(1.1, 0.3, 0.2), Vec3D(0.2, 0.1, 1.5), Vec3D(0.9, 0.6, 2.6)},
};

}  // namespace

TEST(ComputationalGeometryTest, LengthsAnglesAndCentres) {
    const ComputationalGeometry geometry;
    // A 3-4-5 triangle gives exactly 5, so an exact comparison is used.
    EXPECT_EQ(geometry.CalcLength(Vec3D(0, 0, 0), Vec3D(3, 4, 0)), 5.0);
    EXPECT_EQ(geometry.CalcLength(Vec3D(1, 2, 3), Vec3D(1, 2, 3)), 0.0);
    EXPECT_DOUBLE_EQ(geometry.CalcAngle(Vec3D(1, 0, 0), Vec3D(0, 0, 0), Vec3D(0, 1, 0)), Pi / 2);
    // Both arms from (1,0,0) are unit vectors, and the second leans 60 degrees towards y: cos =
    // 0.5, sin = sqrt(0.75).
    EXPECT_DOUBLE_EQ(geometry.CalcAngle(Vec3D(2, 0, 0), Vec3D(1, 0, 0), Vec3D(1.5, std::sqrt(0.75), 0)),
                     Pi / 3);

    const Vec3D points[] = {Vec3D(0, 0, 0), Vec3D(2, 0, 0)};
    // With weights 1 and 3 the x value is (1*0 + 3*2) / 2 = 3, where dividing by the weight sum
    // would give 6 / 4 = 1.5.
    const double weights[] = {1.0, 3.0};
    const Vec3D plain = geometry.CalcCenter(2, points, nullptr);
    EXPECT_EQ(plain.x, 1.0);
    EXPECT_EQ(plain.y, 0.0);
    EXPECT_EQ(plain.z, 0.0);
    // The weighted sum is divided by the count, not by the sum of the weights.
    EXPECT_EQ(geometry.CalcCenter(2, points, weights).x, 3.0);
    // With a count of zero there is no centre, and the test requires NaN rather than a zero
    // vector.
    EXPECT_TRUE(std::isnan(geometry.CalcCenter(0, points, nullptr).x));
}

TEST(ComputationalGeometryTest, AngleEnds) {
    const ComputationalGeometry geometry;
    Vec3D gradient[3];
    // Linear angles are exactly pi, also where rounding takes the cosine below -1
    // (-1.0000000000000002 for the last two).
    const std::vector<std::vector<Vec3D>> linear = {
        {Vec3D(1, 0, 0), Vec3D(0, 0, 0), Vec3D(-1, 0, 0)},
        {Vec3D(1, 0, 5), Vec3D(0, 0, 0), Vec3D(-2, 0, -10)},
        {Vec3D(1, 0, 8), Vec3D(0, 0, 0), Vec3D(-3, 0, -24)},
    };
    for (const auto& p : linear) {
        EXPECT_EQ(geometry.CalcAngle(p[0], p[1], p[2]), Pi);
        // Filling the buffer with 7s first shows that CalcAngleD1 writes zero gradients at the
        // linear end rather than leaving the buffer as it was.
        gradient[0] = gradient[1] = gradient[2] = Vec3D(7, 7, 7);
        EXPECT_EQ(geometry.CalcAngleD1(p[0], p[1], p[2], gradient), Pi);
        for (const Vec3D& g : gradient) EXPECT_EQ(g.norm(), 0.0);
    }
    // Nearly linear: the derivative form stops at a cosine of -0.999999, the plain one does not.
    const double nearly = 179.95 * Pi / 180.0;
    const Vec3D a(1, 0, 0), b(0, 0, 0), c(std::cos(nearly), std::sin(nearly), 0);
    EXPECT_NEAR(geometry.CalcAngle(a, b, c), nearly, 1e-9);
    // At 179.95 degrees the cosine is about -0.99999962, past -0.999999, so the derivative form
    // reports exactly pi while the plain form still measures the true angle.
    EXPECT_EQ(geometry.CalcAngleD1(a, b, c, gradient), Pi);
    // A cosine of at least 0.999999 (below about 0.081 degrees) is exactly zero in both forms.
    const double tiny = 0.05 * Pi / 180.0;
    const Vec3D d(std::cos(tiny), std::sin(tiny), 0);
    EXPECT_EQ(geometry.CalcAngle(a, b, d), 0.0);
    // At 0.05 degrees the cosine is about 0.99999962, which is not below 0.999999, so both forms
    // give exactly 0 and all gradients are zero.
    EXPECT_EQ(geometry.CalcAngleD1(a, b, d, gradient), 0.0);
    for (const Vec3D& g : gradient) EXPECT_EQ(g.norm(), 0.0);
    // At 0.1 degrees the cosine is about 0.99999848, below the cut-off, so the angle is measured.
    const double small = 0.1 * Pi / 180.0;
    EXPECT_NEAR(geometry.CalcAngle(a, b, Vec3D(std::cos(small), std::sin(small), 0)), small, 1e-9);
}

TEST(ComputationalGeometryTest, DihedralSignConvention) {
    const ComputationalGeometry geometry;
    // With a on +x and the b-c axis along +z, d on +y gives +pi/2, d on -y gives -pi/2, d on a's
    // side gives 0 and d on the opposite side gives pi.
    const Vec3D a(1, 0, 0), b(0, 0, 0), c(0, 0, 1);
    const struct {
        Vec3D d;
        double expected;
    } cases[] = {
        {Vec3D(0, 1, 1), Pi / 2},
        {Vec3D(0, -1, 1), -Pi / 2},
        {Vec3D(1, 0, 1), 0.0},
        {Vec3D(-1, 0, 1), Pi},
    };
    for (const auto& test : cases) {
        Vec3D gradient[4];
        EXPECT_NEAR(geometry.CalcDihedral(a, b, c, test.d), test.expected, 1e-15);
        EXPECT_NEAR(geometry.CalcDihedralD1(a, b, c, test.d, gradient), test.expected, 1e-15);
    }
}

TEST(ComputationalGeometryTest, DerivativesMatchCentralDifferences) {
    const ComputationalGeometry geometry;
    for (const auto& p : GeneralPositions) {
        // One four-slot buffer serves all three forms; the length uses two slots and the angle
        // three, and only those slots are compared.
        std::vector<Vec3D> gradient(4);

        const double length = geometry.CalcLengthD1(p[0], p[1], gradient.data());
        EXPECT_EQ(length, geometry.CalcLength(p[0], p[1]));
        ExpectGradientsAgree({gradient[0], gradient[1]},
                             NumericalGradient([&](const std::vector<Vec3D>& q) {
                                 return geometry.CalcLength(q[0], q[1]);
                             }, {p[0], p[1]}));

        const double angle = geometry.CalcAngleD1(p[0], p[1], p[2], gradient.data());
        EXPECT_NEAR(angle, geometry.CalcAngle(p[0], p[1], p[2]), 1e-15);
        ExpectGradientsAgree({gradient[0], gradient[1], gradient[2]},
                             NumericalGradient([&](const std::vector<Vec3D>& q) {
                                 return geometry.CalcAngle(q[0], q[1], q[2]);
                             }, {p[0], p[1], p[2]}));

        const double dihedral = geometry.CalcDihedralD1(p[0], p[1], p[2], p[3], gradient.data());
        EXPECT_NEAR(dihedral, geometry.CalcDihedral(p[0], p[1], p[2], p[3]), 1e-15);
        // The dihedral fills all four slots, so the whole vector is compared.
        ExpectGradientsAgree(gradient, NumericalGradient([&](const std::vector<Vec3D>& q) {
                                 return geometry.CalcDihedral(q[0], q[1], q[2], q[3]);
                             }, p));
    }
}

// Degenerate input is not guarded: the values are NaN and the caller must handle them.
TEST(ComputationalGeometryTest, DegenerateInputGivesNaN) {
    const ComputationalGeometry geometry;
    const Vec3D a(1, 0, 0), b(0, 0, 0), c(0, 0, 1), d(0, 1, 1);
    Vec3D gradient[4];
    // A zero-length arm (a equal to b) leaves the angle without a direction.
    EXPECT_TRUE(std::isnan(geometry.CalcAngle(b, b, c)));
    EXPECT_TRUE(std::isnan(geometry.CalcAngleD1(b, b, c, gradient)));
    EXPECT_TRUE(std::isnan(geometry.CalcDihedral(a, a, c, d)));
    // When b equals c the central axis has zero length.
    EXPECT_TRUE(std::isnan(geometry.CalcDihedral(a, b, b, d)));
    // A dihedral across an exactly linear angle has no defined plane.
    EXPECT_TRUE(std::isnan(geometry.CalcDihedral(Vec3D(0, 0, -1), b, c, d)));
    // Here d lies on the b-c axis, so the second plane is undefined.
    EXPECT_TRUE(std::isnan(geometry.CalcDihedral(a, b, c, Vec3D(0, 0, 2))));
    // The length of coincident points is exactly 0, but the gradient is a unit direction of a zero
    // vector, so the test requires NaN there.
    EXPECT_EQ(geometry.CalcLengthD1(a, a, gradient), 0.0);
    EXPECT_TRUE(std::isnan(gradient[0].x));
}
