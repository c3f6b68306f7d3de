// A 3-vector of doubles shared by quenvar and tolvix.
#ifndef PRAVEX_VEC3D_H
#define PRAVEX_VEC3D_H

#include <string>

namespace pravex {

class Vec3D {
public:
    // The tolerance is absolute, so it does not scale with the magnitude of the components: at 1e6
    // it is far below the spacing of neighbouring doubles' differences that matter.
    static constexpr double threshold = 1e-10;

    double x, y, z;

    Vec3D() : x(0.0), y(0.0), z(0.0) {}
    Vec3D(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

    Vec3D operator+(const Vec3D& b) const { return Vec3D(x + b.x, y + b.y, z + b.z); }
    Vec3D operator-(const Vec3D& b) const { return Vec3D(x - b.x, y - b.y, z - b.z); }
    Vec3D& operator+=(const Vec3D& b) { x += b.x; y += b.y; z += b.z; return *this; }
    Vec3D& operator-=(const Vec3D& b) { x -= b.x; y -= b.y; z -= b.z; return *this; }
    Vec3D operator*(double s) const { return Vec3D(s * x, s * y, s * z); }
    Vec3D& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
    // Division multiplies by the reciprocal, formed once.
    Vec3D operator/(double s) const { const double r = 1.0 / s; return Vec3D(r * x, r * y, r * z); }
    Vec3D& operator/=(double s) { const double r = 1.0 / s; x *= r; y *= r; z *= r; return *this; }

    // Dot product.
    double operator&(const Vec3D& b) const { return (x * b.x + y * b.y) + z * b.z; }
    // Cross product.
    Vec3D operator*(const Vec3D& b) const {
        // The components follow the right-handed rule: (1,0,0) * (0,1,0) gives (0,0,1).
        return Vec3D(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x);
    }
    // This assigns through a temporary, because each new component needs the old values of the
    // other two.
    Vec3D& operator*=(const Vec3D& b) { *this = *this * b; return *this; }

    // The parentheses fix the summation order as (x² + y²) + z², the same order the dot product
    // uses, so v & v equals v.norm2() exactly.
    double norm2() const { return (x * x + y * y) + z * z; }
    double norm() const;
    double norm2(const Vec3D& b) const { return (*this - b).norm2(); }
    double norm(const Vec3D& b) const;
    // Unit vector; no guard against the zero vector.
    Vec3D normI() const;

    bool operator==(const Vec3D& b) const;
    bool operator!=(const Vec3D& b) const { return !(*this == b); }
    bool operator<(const Vec3D& b) const;
    bool operator<=(const Vec3D& b) const { return *this < b || *this == b; }
    // Greater-than is the complement of <=, so it fails both when a is less than b and when the
    // two are equal within threshold.
    bool operator>(const Vec3D& b) const { return !(*this <= b); }
    bool operator>=(const Vec3D& b) const { return !(*this < b); }

    std::string tostr() const;
    bool isFinite() const;
};

}  // namespace pravex

#endif
