// The experimental benzene crystal (Pbca, Z = 4) as a components file for the tests.
#ifndef TESTS_QUENVAR_BENZENECRYSTAL_H
#define TESTS_QUENVAR_BENZENECRYSTAL_H

#include <string>

#include "CrystalTestSupport.h"

// The four molecules sit at the inversion centres; their orientations are related by the
// two-fold axes of Pbca. Lattice a, b, c = 7.39, 9.42, 6.81 Angstrom.
inline std::string BenzenePbca() {
    static const std::string benzene = ScratchCopy("benzene-rigid.xyz");
    return WriteScratchFile(
        "1 1.01325\n" + benzene +
        " 4\n7.39 9.42 6.81 1.5707963267948966 1.5707963267948966 1.5707963267948966\n"
        "experimental cell\n"
        "     4.74872003      0.82914036      5.94727349      0.00000000      0.00000000      0.00000000\n"
        "     4.74872003      0.82914036      2.80568084      0.50000000      0.00000000      0.50000000\n"
        "     1.60712737      2.31245229      3.47750447      0.00000000      0.50000000      0.50000000\n"
        "     1.60712737      2.31245229      0.33591182      0.50000000      0.50000000      0.00000000\n");
}

#endif
