/*
 * Vec3D's norms are built on norm2. Equality and ordering use the absolute per-component tolerance
 * threshold, 1e-10. tostr gives fixed-width text, and isFinite tests the direction.
 */
#include "Vec3D.h"

#include <cmath>
#include <cstdio>

namespace pravex {

double Vec3D::norm() const { return std::sqrt(norm2()); }

double Vec3D::norm(const Vec3D& b) const { return std::sqrt(norm2(b)); }

Vec3D Vec3D::normI() const {
    const double n = norm();
    return Vec3D(x / n, y / n, z / n);
}

// Equality is per component and is not transitive: 0 equals 0.6e-10 and 0.6e-10 equals 1.2e-10,
// yet 0 does not equal 1.2e-10.
bool Vec3D::operator==(const Vec3D& b) const {
    return std::fabs(x - b.x) < threshold && std::fabs(y - b.y) < threshold &&
           std::fabs(z - b.z) < threshold;
}

// Lexicographic with a tolerant "equal" deciding whether the next component counts;
// the "less" tests themselves are plain.
bool Vec3D::operator<(const Vec3D& b) const {
    if (x < b.x) return true;
    if (!(std::fabs(x - b.x) < threshold)) return false;
    if (y < b.y) return true;
    if (!(std::fabs(y - b.y) < threshold)) return false;
    return z < b.z;
}

std::string Vec3D::tostr() const {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%10.5f %10.5f %10.5f", x, y, z);
    return buffer;
}

// Dividing by norm2 makes the zero vector, or one whose norm2 underflows to 0, give 0/0 = NaN and
// count as not finite. An infinite or NaN component makes its quotient NaN as well.
bool Vec3D::isFinite() const {
    const double n = norm2();
    return std::isfinite(x / n) && std::isfinite(y / n) && std::isfinite(z / n);
}

}  // namespace pravex
