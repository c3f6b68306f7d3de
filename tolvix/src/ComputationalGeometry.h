// Internal coordinates of a molecule from Cartesian positions: distances, angles, dihedrals
// (with first derivatives) and the (weighted) centre of a set of points.
#ifndef MIRAVEL_COMPUTATIONALGEOMETRY_H
#define MIRAVEL_COMPUTATIONALGEOMETRY_H

#include "Vec3D.h"

namespace miravel {

// Stateless; lengths come out in the unit of the positions, angles in radians. Nothing checks
// its input: coincident points and collinear dihedral axes give NaN values (see each
// operation), which the caller must handle before printing.
//
// A derivative form writes gradient[k], the gradient of the value with respect to point k,
// into the caller's array (two, three or four vectors in argument order); the gradients of
// one form sum to the zero vector.
class ComputationalGeometry {
public:
    ComputationalGeometry() {}
    ~ComputationalGeometry() {}

    // |a - b|; 0.0 for coincident points.
    double CalcLength(const pravex::Vec3D& a, const pravex::Vec3D& b) const;
    // As CalcLength; coincident points give NaN gradients.
    double CalcLengthD1(const pravex::Vec3D& a, const pravex::Vec3D& b,
                        pravex::Vec3D* gradient) const;

    // The angle a-b-c at b. A cosine of at least 0.999999 gives exactly 0.0, a linear angle
    // exactly pi; a point coinciding with b gives NaN.
    double CalcAngle(const pravex::Vec3D& a, const pravex::Vec3D& b, const pravex::Vec3D& c) const;
    // As CalcAngle, but a cosine of at most -0.999999 already gives pi; at both ends the
    // three gradients are zero.
    double CalcAngleD1(const pravex::Vec3D& a, const pravex::Vec3D& b, const pravex::Vec3D& c,
                       pravex::Vec3D* gradient) const;

    // The dihedral a-b-c-d about b-c in [-pi, pi]; cis is 0, trans pi. Coincident points or
    // an exactly linear a-b-c or b-c-d give NaN.
    double CalcDihedral(const pravex::Vec3D& a, const pravex::Vec3D& b, const pravex::Vec3D& c,
                        const pravex::Vec3D& d) const;
    double CalcDihedralD1(const pravex::Vec3D& a, const pravex::Vec3D& b, const pravex::Vec3D& c,
                          const pravex::Vec3D& d, pravex::Vec3D* gradient) const;

    // The sum of the first n points, each multiplied by its weight when weights is not null,
    // divided by n (not by the sum of the weights). n = 0 gives NaN components.
    pravex::Vec3D CalcCenter(int n, const pravex::Vec3D* points, const double* weights) const;
};

}  // namespace miravel

#endif
