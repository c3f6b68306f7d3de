/*
 * Holds per-element constant tables, each indexed by atomic number with the dummy element at index
 * 0, and turns one index into an ElementInformation record. Both GetElementInformation overloads
 * end in WriteElementInformation, which copies the entry of that index from every table and
 * returns the index, or returns UnknownElement without touching the record. The symbol overload
 * first finds the index by scanning ElementSymbols, so the tables must stay aligned index by
 * index: inserting or dropping a value in one array shifts every later element of it. List prints
 * the same tables for reading.
 */
#include "PeriodicTable.h"

#include <cstdio>

namespace miravel {

// Indexed by atomic number; index 0 is the dummy element "X".
const char* const PeriodicTable::ElementSymbols[NumElements + 1] = {
    "X", "H", "He", "Li", "Be", "B", "C", "N", "O", "F",
    "Ne", "Na", "Mg", "Al", "Si", "P", "S", "Cl", "Ar", "K",
    "Ca", "Sc", "Ti", "V", "Cr", "Mn", "Fe", "Co", "Ni", "Cu",
    "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",
    "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In",
    "Sn", "Sb", "Te", "I", "Xe", "Cs", "Ba", "La", "Ce", "Pr",
    "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm",
    "Yb", "Lu", "Hf", "Ta", "W", "Re", "Os", "Ir", "Pt", "Au",
    "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac",
    "Th", "Pa", "U", "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es",
    "Fm", "Md", "No", "Lr", "Rf", "Db", "Sg", "Bh", "Hs", "Mt",
    "Ds", "Rg", "Cn", "Nh", "Fl", "Mc", "Lv", "Ts", "Og",
};

// Standard atomic weights in atomic mass units.
const double PeriodicTable::Weights[NumElements + 1] = {
    0.0, 1.00784, 4.002602, 6.938, 9.0121831, 10.806,
    12.0096, 14.00643, 15.99903, 18.998403163, 20.1797, 22.98976928,
    24.304, 26.9815385, 28.084, 30.973761998, 32.059, 35.446,
    39.948, 39.0983, 40.078, 44.955908, 47.867, 50.9415,
    51.9961, 54.938044, 55.845, 58.933194, 58.6934, 63.546,
    65.38, 69.723, 72.63, 74.921595, 78.971, 79.901,
    83.798, 85.4678, 87.62, 88.90584, 91.224, 92.90637,
    95.95, 98.0, 101.07, 102.9055, 106.42, 107.8682,
    112.414, 114.818, 118.71, 121.76, 127.6, 126.90447,
    131.293, 132.90545196, 137.327, 138.90547, 140.116, 140.907,
    144.242, 145.0, 150.36, 151.964, 157.25, 158.925,
    162.5, 164.93033, 167.259, 168.93422, 173.045, 174.9668,
    178.49, 180.94788, 183.84, 186.207, 190.23, 192.217,
    195.084, 196.966569, 200.592, 204.382, 207.2, 208.9804,
    209.0, 210.0, 222.0, 223.0, 226.0, 227.0,
    232.0377, 231.03588, 238.02891, 237.0, 244.0, 243.0,
    247.0, 247.0, 251.0, 252.0, 257.0, 258.0,
    259.0, 262.0, 261.0, 262.0, 263.0, 264.0,
    265.0, 268.0, 269.0, 272.0, 282.0, 284.0,
    286.0, 288.0, 290.0, 294.0, 294.0,
};

// Covalent radii in Angstrom for single, double and triple bonds; 0.0 means none.
const double PeriodicTable::ElementCovalentRadii_I[NumElements + 1] = {
    0.00, 0.32, 0.46, 1.33, 1.02, 0.85, 0.75, 0.71, 0.63, 0.64,
    0.67, 1.55, 1.39, 1.26, 1.16, 1.11, 1.03, 0.99, 0.96, 1.96,
    1.71, 1.48, 1.36, 1.34, 1.22, 1.19, 1.16, 1.11, 1.10, 1.12,
    1.18, 1.24, 1.24, 1.21, 1.16, 1.14, 1.17, 2.10, 1.85, 1.63,
    1.54, 1.47, 1.38, 1.28, 1.25, 1.25, 1.20, 1.28, 1.36, 1.42,
    1.40, 1.40, 1.36, 1.33, 1.31, 2.32, 1.96, 1.80, 1.63, 1.76,
    1.74, 1.73, 1.72, 1.68, 1.69, 1.68, 1.67, 1.66, 1.65, 1.64,
    1.70, 1.62, 1.52, 1.46, 1.37, 1.31, 1.29, 1.22, 1.23, 1.24,
    1.33, 1.44, 1.44, 1.51, 1.45, 1.47, 1.42, 2.23, 2.01, 1.86,
    1.75, 1.69, 1.70, 1.71, 1.72, 1.66, 1.66, 1.66, 1.68, 1.65,
    1.67, 1.73, 1.76, 1.61, 1.57, 1.49, 1.43, 1.41, 1.34, 1.29,
    0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00,
};

// Same 0.0 convention as the single-bond radii: index 0, H and He carry 0.00 here, so a caller
// using this radius must treat 0.0 as no value rather than as a distance.
const double PeriodicTable::ElementCovalentRadii_II[NumElements + 1] = {
    0.00, 0.00, 0.00, 1.24, 0.90, 0.78, 0.67, 0.60, 0.57, 0.59,
    0.96, 1.60, 1.32, 1.13, 1.07, 1.02, 0.94, 0.95, 1.07, 1.93,
    1.47, 1.16, 1.17, 1.12, 1.11, 1.05, 1.09, 1.03, 1.01, 1.15,
    1.20, 1.17, 1.17, 1.14, 1.07, 1.09, 1.21, 2.02, 1.57, 1.30,
    1.27, 1.25, 1.21, 1.20, 1.14, 1.10, 1.17, 1.39, 1.44, 1.36,
    1.30, 1.33, 1.28, 1.29, 1.35, 2.09, 1.61, 1.39, 1.37, 1.38,
    1.37, 1.35, 1.34, 1.34, 1.35, 1.35, 1.33, 1.33, 1.33, 1.31,
    1.29, 1.31, 1.28, 1.26, 1.20, 1.19, 1.16, 1.15, 1.12, 1.21,
    1.42, 1.42, 1.35, 1.41, 1.35, 1.38, 1.45, 2.18, 1.73, 1.53,
    1.43, 1.38, 1.34, 1.36, 1.35, 1.35, 1.36, 1.39, 1.40, 1.40,
    0.00, 1.39, 1.59, 1.41, 1.40, 1.36, 1.28, 1.28, 1.25, 1.25,
    0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00,
};

// Zero entries are more frequent here than in either other set, for example H, He, Li and Ne all
// give 0.00, so a triple-bond radius must be checked before use.
const double PeriodicTable::ElementCovalentRadii_III[NumElements + 1] = {
    0.00, 0.00, 0.00, 0.00, 0.85, 0.73, 0.60, 0.54, 0.53, 0.53,
    0.00, 0.00, 1.27, 1.11, 1.02, 0.94, 0.95, 0.93, 0.96, 0.00,
    1.33, 1.14, 1.08, 1.06, 1.03, 1.03, 1.02, 0.96, 1.01, 1.20,
    0.00, 1.21, 1.21, 1.06, 1.07, 1.10, 1.08, 0.00, 1.39, 1.24,
    1.21, 1.16, 1.13, 1.10, 1.03, 1.06, 1.12, 1.37, 0.00, 1.46,
    1.32, 1.27, 1.21, 1.25, 1.22, 0.00, 1.49, 1.39, 1.31, 1.28,
    0.00, 0.00, 0.00, 0.00, 1.32, 0.00, 0.00, 0.00, 0.00, 0.00,
    0.00, 1.31, 1.21, 1.19, 1.15, 1.10, 1.09, 1.07, 1.10, 1.23,
    0.00, 1.50, 1.37, 1.35, 1.29, 1.28, 1.33, 0.00, 1.59, 1.40,
    1.36, 1.29, 1.18, 1.16, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00,
    0.00, 0.00, 0.00, 0.00, 1.31, 1.26, 1.21, 1.19, 1.18, 1.13,
    0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00,
};

// Electrons of the noble-gas shell of the preceding period.
const int PeriodicTable::NumCoreElectrons[NumElements + 1] = {
    0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 10, 10, 10, 10, 10, 10, 10, 10, 18,
    18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 36, 36, 36,
    36, 36, 36, 36, 36, 36, 36, 36, 36, 36, 36, 36, 36, 36, 36, 54, 54, 54, 54, 54,
    54, 54, 54, 54, 54, 54, 54, 54, 54, 54, 54, 54, 54, 54, 54, 54, 54, 54, 54, 54,
    54, 54, 54, 54, 54, 54, 54, 86, 86, 86, 86, 86, 86, 86, 86, 86, 86, 86, 86, 86,
    86, 86, 86, 86, 86, 86, 86, 86, 86, 86, 86, 86, 86, 86, 86, 86, 86, 86, 86,
};

// Ground-state spin multiplicity 2S+1.
const int PeriodicTable::Spin2p1[NumElements + 1] = {
    1, 2, 1, 2, 1, 2, 3, 4, 3, 2, 1, 2, 1, 2, 3, 4, 3, 2, 1, 2,
    1, 2, 3, 4, 7, 6, 5, 4, 3, 2, 1, 2, 3, 4, 3, 2, 1, 2, 1, 2,
    3, 6, 7, 6, 5, 4, 1, 2, 1, 2, 3, 4, 3, 2, 1, 2, 1, 2, 1, 4,
    5, 6, 7, 8, 9, 6, 5, 4, 3, 2, 1, 2, 3, 4, 5, 6, 5, 4, 3, 2,
    1, 2, 3, 4, 3, 2, 1, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 6, 5, 4,
    3, 2, 1, 2, 3, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1,
};

int PeriodicTable::WriteElementInformation(int index, ElementInformation& info) {
    // The range test comes before any table access, so an out-of-range index reads nothing and
    // leaves info as the caller passed it.
    if (index < 0 || index > NumElements) return UnknownElement;
    info.symbol = ElementSymbols[index];
    info.atomicNumber = index;
    info.numCoreElectrons = NumCoreElectrons[index];
    // The valence count is the atomic number minus the core shell: carbon gives 6 - 2 = 4 and iron
    // 26 - 18 = 8, so d electrons count as valence.
    info.numValenceElectrons = index - NumCoreElectrons[index];
    info.covalentRadiusI = ElementCovalentRadii_I[index];
    info.covalentRadiusII = ElementCovalentRadii_II[index];
    info.covalentRadiusIII = ElementCovalentRadii_III[index];
    info.weight = Weights[index];
    info.spin2p1 = Spin2p1[index];
    // For index 0 the record is the dummy: symbol "X", atomic number 0, no electrons, zero radii
    // and weight, and spin multiplicity 1.
    return index;
}

int PeriodicTable::GetElementInformation(int index, ElementInformation& info) {
    // This overload has no check of its own: the range test in WriteElementInformation decides,
    // and on success the return is the index itself.
    return WriteElementInformation(index, info);
}

int PeriodicTable::GetElementInformation(const std::string& symbol, ElementInformation& info) {
    // A linear scan with exact, case-sensitive comparison, so only the table spelling matches:
    // "Fe" is found, while "FE", "fe" and an empty string are not; "X" matches index 0 and is
    // accepted like a real element.
    for (int index = 0; index <= NumElements; ++index) {
        if (symbol == ElementSymbols[index]) return WriteElementInformation(index, info);
    }
    return UnknownElement;
}

void PeriodicTable::List() {
    const char* const rule = "-----------------------------------------------------------------";
    std::printf("Data sources:\n");
    std::printf(" Covalent radii I (Angstrom): P. Pyykko, M. Atsumi, Chem. Eur. J. 15, 186 (2009).\n");
    std::printf(" Covalent radii II, III (Angstrom): P. Pyykko, M. Atsumi, Chem. Eur. J. 15, 12770 "
                "(2009); P. Pyykko, S. Riedel, M. Patzschke, Chem. Eur. J. 11, 3511 (2005).\n");
    std::printf(" Atomic weights (a.u.): J. Meija et al., Pure Appl. Chem. 88, 265 (2016).\n");
    std::printf("%s\n", rule);
    // The header strings use the same widths as the row format below (6 for the first two columns,
    // 9 for the rest), which keeps the columns aligned; a change to one format needs the same
    // change in the other.
    std::printf("  %6s %6s %9s %9s %9s %9s %9s\n", "Charge", "Symbol", "CovRI", "CovRII", "CovRIII",
                "Weight", "Spin*2+1");
    std::printf("%s\n", rule);
    // The loop starts at 1, so the dummy at index 0 never appears in the listing.
    for (int z = 1; z <= NumElements; ++z) {
        // Each row reads straight from the tables, and three decimals round the values, so carbon
        // prints 0.750, 0.670 and 0.600, weight 12.010 and multiplicity 3.
        std::printf("  %6d %6s %9.3f %9.3f %9.3f %9.3f %9d\n", z, ElementSymbols[z],
                    ElementCovalentRadii_I[z], ElementCovalentRadii_II[z], ElementCovalentRadii_III[z],
                    Weights[z], Spin2p1[z]);
    }
    std::printf("%s\n", rule);
}

}  // namespace miravel
