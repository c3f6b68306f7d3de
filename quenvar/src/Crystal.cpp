/*
 * Derived properties of a crystal: its density from the atomic weights of its atoms and its cell
 * volume, a short lattice-type label from the space-group number and symbol, and the wrapping of
 * fractional coordinates. The weight table is indexed by the atomic number that Symbol2ZCharges
 * gives for a lower-cased element symbol. GetDensity relies on cell_volume from the last
 * coordinate computation, and GetLatticeType relies on a space group set by detection.
 */
#include "Crystal.h"

#include <cmath>

#include "tinyfun.h"

namespace quenvar {

// Indexed by atomic number, so the 119 entries cover index 0, the dummy element, and numbers 1
// through 118.
const double Crystal::Weights[119] = {
    0,          1.00784,    4.002602,   6.938,        9.0121831,  10.806,     12.0096,
    14.00643,   15.99903,   18.998403163, 20.1797,    22.98976928, 24.304,    26.9815385,
    28.084,     30.973761998, 32.059,   35.446,       39.948,     39.0983,    40.078,
    44.955908,  47.867,     50.9415,    51.9961,      54.938044,  55.845,     58.933194,
    58.6934,    63.546,     65.38,      69.723,       72.63,      74.921595,  78.971,
    79.901,     83.798,     85.4678,    87.62,        88.90584,   91.224,     92.90637,
    95.95,      98,         101.07,     102.9055,     106.42,     107.8682,   112.414,
    114.818,    118.71,     121.76,     127.6,        126.90447,  131.293,    132.90545196,
    137.327,    138.90547,  140.116,    140.907,      144.242,    145,        150.36,
    151.964,    157.25,     158.925,    162.5,        164.93033,  167.259,    168.93422,
    173.045,    174.9668,   178.49,     180.94788,    183.84,     186.207,    190.23,
    192.217,    195.084,    196.966569, 200.592,      204.382,    207.2,      208.9804,
    209,        210,        222,        223,          226,        227,        232.0377,
    231.03588,  238.02891,  237,        244,          243,        247,        247,
    251,        252,        257,        258,          259,        262,        261,
    262,        263,        264,        265,          268,        269,        272,
    282,        284,        286,        288,          290,        294,        294};

Crystal::Crystal() {}

// cell_volume must come from a coordinate computation of the current vars; a zero volume gives an
// infinite or NaN density.
double Crystal::GetDensity() const {
    double mass = 0.0;
    for (int i = 0; i < num_molecules; ++i) {
        const std::vector<std::string>& symbols = molecules[i].GetSymbols();
        // Visits the first molecule_num_atoms[i] symbols of each molecule, so every symbol list
        // must be at least that long.
        for (int k = 0; k < molecule_num_atoms[i]; ++k) {
            const std::string& symbol = symbols[k];
            if (!symbol.empty() && symbol[0] == 'q') continue;  // charge site, no mass
            // The lookup is case-insensitive through lower-casing; a symbol missing from the map
            // adds no mass.
            const auto found = Symbol2ZCharges.find(ToLowerCase(symbol));
            if (found != Symbol2ZCharges.end()) mass += Weights[found->second];
        }
    }
    // g/mol over cubic Angstrom per cell, with Avogadro's number in units of 1e23.
    return (mass / cell_volume) / 6.022140857 * 10;
}

// Ranges of the space-group number: 1-2 a, 3-15 m, 16-74 o, 75-142 t, 143-194 h, above 194 c. An
// undetected crystal, number 0, falls into "a". Example: number 14 with symbol "P2_1/c" gives
// "mP".
std::string Crystal::GetLatticeType() const {
    std::string type;
    if (space_group_id <= 2)
        type = "a";
    else if (space_group_id <= 15)
        type = "m";
    else if (space_group_id <= 74)
        type = "o";
    else if (space_group_id <= 142)
        type = "t";
    else if (space_group_id <= 194)
        type = "h";
    else
        type = "c";
    // An empty symbol leaves the family letter alone.
    if (!space_group.empty()) type += space_group[0];
    return type;
}

// Wraps x into [0, 1): -0.25 gives 0.75. A result above 0.9999, such as 1.99995 giving 0.99995,
// becomes 0 so that it matches its periodic image at 0.
double Crystal::regularize(double x) {
    const double y = x - std::floor(x);
    return (y > 0.9999) ? 0.0 : y;
}

}  // namespace quenvar
