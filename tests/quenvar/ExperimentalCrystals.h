// Experimental molecular crystals as components files for the tests: published cells, every
// molecule on a symmetry position, so on or next to a cell face.
#ifndef TESTS_QUENVAR_EXPERIMENTALCRYSTALS_H
#define TESTS_QUENVAR_EXPERIMENTALCRYSTALS_H

#include <string>

#include "CrystalTestSupport.h"

// A components file at 1.01325 bar: `count` molecules of the fixture `rigid`, then the lattice
// line, a separator line and one line per molecule.
inline std::string ExperimentalCrystal(const std::string& rigid, int count,
                                       const std::string& cell) {
    return WriteScratchFile("1 1.01325\n" + ScratchCopy(rigid) + " " + std::to_string(count) +
                            "\n" + cell);
}

// The four molecules sit at the inversion centres; their orientations are related by the
// two-fold axes of Pbca. Lattice a, b, c = 7.39, 9.42, 6.81 Angstrom.
inline std::string BenzenePbca() {
    return ExperimentalCrystal(
        "benzene-rigid.xyz", 4,
        "7.39 9.42 6.81 1.5707963267948966 1.5707963267948966 1.5707963267948966\n"
        "experimental cell\n"
        "     4.74872003      0.82914036      5.94727349      0.00000000      0.00000000      0.00000000\n"
        "     4.74872003      0.82914036      2.80568084      0.50000000      0.00000000      0.50000000\n"
        "     1.60712737      2.31245229      3.47750447      0.00000000      0.50000000      0.50000000\n"
        "     1.60712737      2.31245229      0.33591182      0.50000000      0.50000000      0.00000000\n");
}

// Carbon dioxide, Pa-3, a = 5.624 Angstrom, Z = 4: the molecules sit at the face centres and
// the origin, along the four body diagonals (two-fold rotations about x, y and z relate them).
inline std::string CarbonDioxidePa3() {
    return ExperimentalCrystal("co2-rigid.xyz", 4,
                               "5.624 5.624 5.624 1.5707963267948966 1.5707963267948966 1.5707963267948966\n"
                               "experimental cell\n"
                               "0 0 0 0 0 0\n"
                               "3.14159265 0 0 0.5 0 0.5\n"
                               "0 3.14159265 0 0 0.5 0.5\n"
                               "3.14159265 3.14159265 0 0.5 0.5 0\n");
}

// Urea, P-421m, a = 5.565, c = 4.684 Angstrom, Z = 2: the molecules lie on the mirror planes
// through (0, 1/2, z) and (1/2, 0, -z), the second turned by the two-fold rotation about x.
// Lattice line of the tetragonal family: a, c.
inline std::string UreaP421m() {
    return ExperimentalCrystal("urea-rigid.xyz", 2,
                               "5.565 4.684 5.565 1.5707963267948966 1.5707963267948966 1.5707963267948966\n"
                               "experimental cell\n"
                               "0 0 0 0 0.5 0.2204875\n"
                               "3.14159265 3.14159265 0 0.5 0 -0.2204875\n");
}

#endif
