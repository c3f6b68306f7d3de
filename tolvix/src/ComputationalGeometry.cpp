#include "ComputationalGeometry.h"

#include <algorithm>
#include <cmath>

namespace miravel {

using pravex::Vec3D;

namespace {

// Vec3D's own division multiplies by the reciprocal; the geometry divides each component,
// so that values do not depend on the last bit of a reciprocal.
Vec3D Divide(const Vec3D& v, double s) { return Vec3D(v.x / s, v.y / s, v.z / s); }

// The dihedral value shared by both forms, from the unit normals of the two planes and the
// unit axis.
double DihedralFromNormals(const Vec3D& p1, const Vec3D& p2, const Vec3D& e2) {
    const double x = p1 & p2;
    const Vec3D m = (p2 * e2).normI();
    const double y = p1 & m;
    return std::atan2(y, x);
}

const double CosineOfZeroAngle = 0.999999;
const double Pi = 3.141592653589793;

}  // namespace

double ComputationalGeometry::CalcLength(const Vec3D& a, const Vec3D& b) const {
    return a.norm(b);
}

double ComputationalGeometry::CalcLengthD1(const Vec3D& a, const Vec3D& b, Vec3D* gradient) const {
    const Vec3D u = a - b;
    const double length = u.norm();
    gradient[0] = Divide(u, length);
    gradient[1] = Vec3D() - gradient[0];
    return length;
}

double ComputationalGeometry::CalcAngle(const Vec3D& a, const Vec3D& b, const Vec3D& c) const {
    const Vec3D e1 = (a - b).normI();
    const Vec3D e2 = (c - b).normI();
    const double k = e1 & e2;
    if (k >= CosineOfZeroAngle) return 0.0;
    // Rounding can push the cosine of a linear angle below -1; such an angle is pi. A NaN
    // cosine stays NaN.
    return std::acos(std::max(k, -1.0));
}

double ComputationalGeometry::CalcAngleD1(const Vec3D& a, const Vec3D& b, const Vec3D& c,
                                          Vec3D* gradient) const {
    const Vec3D u = a - b;
    const double lu = u.norm();
    const Vec3D e1 = Divide(u, lu);
    const Vec3D v = c - b;
    const double lv = v.norm();
    const Vec3D e2 = Divide(v, lv);
    const double k = e1 & e2;
    if (k >= CosineOfZeroAngle || k <= -CosineOfZeroAngle) {
        // The gradient is undefined at 0 and pi; zero keeps callers finite.
        gradient[0] = gradient[1] = gradient[2] = Vec3D();
        return k >= CosineOfZeroAngle ? 0.0 : Pi;
    }
    const Vec3D n = (e1 * e2).normI();
    gradient[0] = Divide(e1 * n, lu);
    gradient[2] = Divide(n * e2, lv);
    gradient[1] = Vec3D() - gradient[0] - gradient[2];
    return std::acos(k);
}

double ComputationalGeometry::CalcDihedral(const Vec3D& a, const Vec3D& b, const Vec3D& c,
                                           const Vec3D& d) const {
    const Vec3D e1 = (b - a).normI();
    const Vec3D e2 = (c - b).normI();
    const Vec3D e3 = (d - c).normI();
    return DihedralFromNormals((e1 * e2).normI(), (e2 * e3).normI(), e2);
}

double ComputationalGeometry::CalcDihedralD1(const Vec3D& a, const Vec3D& b, const Vec3D& c,
                                             const Vec3D& d, Vec3D* gradient) const {
    const Vec3D u1 = b - a;
    const double l1 = u1.norm();
    const Vec3D e1 = Divide(u1, l1);
    const Vec3D u2 = c - b;
    const double l2 = u2.norm();
    const Vec3D e2 = Divide(u2, l2);
    const Vec3D u3 = d - c;
    const double l3 = u3.norm();
    const Vec3D e3 = Divide(u3, l3);

    const Vec3D c12 = e1 * e2;
    const Vec3D c23 = e2 * e3;
    const double k1 = e1 & e2;
    const double s1 = 1.0 - k1 * k1;
    const double k2 = e2 & e3;
    const double s2 = 1.0 - k2 * k2;

    gradient[0] = Divide(c12, s1 * (-l1));
    gradient[3] = Divide(c23, s2 * l3);
    gradient[1] = Divide(gradient[3] * (l3 * k2) - gradient[0] * (l1 * k1), l2) - gradient[0];
    gradient[2] = Vec3D() - gradient[0] - gradient[1] - gradient[3];
    return DihedralFromNormals(c12.normI(), c23.normI(), e2);
}

Vec3D ComputationalGeometry::CalcCenter(int n, const Vec3D* points, const double* weights) const {
    Vec3D sum;
    for (int i = 0; i < n; ++i) sum += weights ? points[i] * weights[i] : points[i];
    return Divide(sum, static_cast<double>(n));
}

}  // namespace miravel
