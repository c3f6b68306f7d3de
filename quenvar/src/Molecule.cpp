/*
 * Reads one rigid-molecule file in this order: an atom count, a comment line, N lines of symbol
 * and x y z, a force-field comment line, and N lines of charge, epsilon and sigma. Each line is
 * checked as it is read, and the run ends on the first bad line. After the atom lines the
 * coordinates are shifted to their mean, so the molecule's own frame is centred on its atoms.
 * CalcGlobalCoordinates turns six placement variables into lab positions and their derivatives.
 * CalcRigidCoordinates finds those six variables for given positions with L-BFGS, and evaluate
 * scores each trial through CalcGlobalCoordinates.
 */
#include "Molecule.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include <boost/spirit/include/classic_core.hpp>
#include <lbfgs.h>

#include "RunStatus.h"
#include "tinyfun.h"

namespace quenvar {

namespace {

// The array index is the atomic number, so "x" is 0 and "og" is 118; the table is built once, when
// the program loads.
std::map<std::string, int> BuildSymbol2ZCharges() {
    static const char* const symbols[] = {
        "x",  "h",  "he", "li", "be", "b",  "c",  "n",  "o",  "f",  "ne", "na", "mg", "al", "si",
        "p",  "s",  "cl", "ar", "k",  "ca", "sc", "ti", "v",  "cr", "mn", "fe", "co", "ni", "cu",
        "zn", "ga", "ge", "as", "se", "br", "kr", "rb", "sr", "y",  "zr", "nb", "mo", "tc", "ru",
        "rh", "pd", "ag", "cd", "in", "sn", "sb", "te", "i",  "xe", "cs", "ba", "la", "ce", "pr",
        "nd", "pm", "sm", "eu", "gd", "tb", "dy", "ho", "er", "tm", "yb", "lu", "hf", "ta", "w",
        "re", "os", "ir", "pt", "au", "hg", "tl", "pb", "bi", "po", "at", "rn", "fr", "ra", "ac",
        "th", "pa", "u",  "np", "pu", "am", "cm", "bk", "cf", "es", "fm", "md", "no", "lr", "rf",
        "db", "sg", "bh", "hs", "mt", "ds", "rg", "cn", "nh", "fl", "mc", "lv", "ts", "og"};
    std::map<std::string, int> table;
    for (int z = 0; z < static_cast<int>(sizeof(symbols) / sizeof(symbols[0])); ++z)
        table[symbols[z]] = z;
    return table;
}

namespace sp = boost::spirit::classic;

// The grammar is one integer with optional blanks or tabs around it; a sign or a decimal point
// makes the parse fail.
bool ParseCountLine(const std::string& line, int& count) {
    return FullMatch(line, *sp::blank_p >> sp::int_p[sp::assign_a(count)] >> *sp::blank_p);
}

// `letters` is a Kleene star, so the symbol may be zero letters long; the three coordinates may be
// separated by blanks or follow each other directly.
bool ParseAtomLine(const std::string& line, std::string& symbol, double* xyz) {
    const auto letters = *(sp::range_p('a', 'z') | sp::range_p('A', 'Z'));
    return FullMatch(line, *sp::blank_p >> letters[sp::assign_a(symbol)] >> *sp::blank_p >>
                               sp::real_p[sp::assign_a(xyz[0])] >> *sp::blank_p >>
                               sp::real_p[sp::assign_a(xyz[1])] >> *sp::blank_p >>
                               sp::real_p[sp::assign_a(xyz[2])] >> *sp::blank_p);
}

bool ParseParameterLine(const std::string& line, double* qes) {
    return FullMatch(line, *sp::blank_p >> sp::real_p[sp::assign_a(qes[0])] >> *sp::blank_p >>
                               sp::real_p[sp::assign_a(qes[1])] >> *sp::blank_p >>
                               sp::real_p[sp::assign_a(qes[2])] >> *sp::blank_p);
}

// Bytes a molecule keeps per atom: coordinates and parameters, atomic number and symbol.
const double AtomBytes = 6 * sizeof(double) + sizeof(int) + sizeof(std::string);

// Whether N atoms can be held: in memory, and with their 18 Jacobian entries each indexed by int.
bool AtomsFit(int numAtoms) {
    // 18.0 keeps the product in double, so the test cannot overflow int itself. For example,
    // 119304647 atoms give 2147483646 entries and pass, while one atom more gives 2147483664 and
    // fails.
    return 18.0 * numAtoms <= INT_MAX && FitsInMemory(numAtoms * AtomBytes);
}

// Target of the rigid fit: the molecule and the positions it should reach.
struct RigidFit {
    const Molecule* molecule;
    const double* target;
    // Scratch of 3N positions and 18N Jacobian entries, sized once and overwritten at every
    // evaluation.
    std::vector<double> xyz;
    std::vector<double> jacobian;
};

}  // namespace

const std::map<std::string, int> Symbol2ZCharges = BuildSymbol2ZCharges();

Molecule::Molecule() : num_atoms(0), total_q(0.0) {}

Molecule::Molecule(const std::string& fileName) : num_atoms(0), total_q(0.0) {
    std::string text;
    if (!ReadWholeFile(fileName, text)) RunStatus::ErrorTermination("Cannot open file [ %s ].", fileName.c_str());
    LineReader reader(text);

    std::string line = reader.Next();
    if (!ParseCountLine(line, num_atoms) || num_atoms < 1)
        RunStatus::ErrorTermination(
            "Error input in [ %s ] near \n    %s\nA positive integer is required.",
            fileName.c_str(), line.c_str());
    // Checked before any atom line is read, so the int indexing 18 * i used later cannot overflow.
    if (!AtomsFit(num_atoms))
        RunStatus::ErrorTermination(
            "Error input in [ %s ] near \n    %s\nThe %d atoms of this file cannot be held in memory.",
            fileName.c_str(), line.c_str(), num_atoms);
    comments = reader.Next();
    // The arrays grow line by line, so a count far beyond the file's lines fails at the first
    // missing atom line instead of allocating for the count.
    for (int i = 0; i < num_atoms; ++i) ReadAtomLine(fileName, reader.Next());
    // Centring comes before the parameters are read and touches only icoords; rotations then turn
    // about the atoms' mean position.
    MoveToCenter();
    force_comments = reader.Next();
    for (int i = 0; i < num_atoms; ++i) ReadParameterLine(fileName, reader.Next());
}

void Molecule::ReadAtomLine(const std::string& fileName, const std::string& line) {
    std::string symbol;
    double xyz[3];
    if (!ParseAtomLine(line, symbol, xyz))
        RunStatus::ErrorTermination(
            "Error input in [ %s ] near \n    %s\nCorrect example: \" C   1.64475900  -0.06560200  -0.43743600\".",
            fileName.c_str(), line.c_str());
    // A coordinate beyond the range of a double would make every energy not a number.
    if (!std::isfinite(xyz[0]) || !std::isfinite(xyz[1]) || !std::isfinite(xyz[2]))
        RunStatus::ErrorTermination(
            "Error input in [ %s ] near \n    %s\nThe coordinates must be finite numbers.",
            fileName.c_str(), line.c_str());
    if (!InInputRange(xyz[0]) || !InInputRange(xyz[1]) || !InInputRange(xyz[2]))
        RunStatus::ErrorTermination("Error input in [ %s ] near \n    %s\n%s", fileName.c_str(),
                                    line.c_str(), InputRangeSentence);
    icoords.insert(icoords.end(), xyz, xyz + 3);
    symbols.push_back(symbol);
    const auto found = Symbol2ZCharges.find(ToLowerCase(symbol));
    // A symbol that is not in the table, in any letter case, gets atomic number 0, the same as the
    // dummy "x".
    zcharges.push_back(found == Symbol2ZCharges.end() ? 0 : found->second);
}

void Molecule::ReadParameterLine(const std::string& fileName, const std::string& line) {
    double qes[3];
    if (!ParseParameterLine(triminput(line), qes))
        RunStatus::ErrorTermination(
            "Error input in [ %s ] near \n    %s\nCorrect example: \"+2.4 1.0455 3.55 # S in SO4(2-)\" (q, epsilon, sigma).",
            fileName.c_str(), line.c_str());
    // The energy takes the square root of epsilon: a negative or infinite value would turn
    // every energy into NaN while the run still ends normally.
    if (!std::isfinite(qes[1]) || qes[1] < 0.0)
        RunStatus::ErrorTermination(
            "Error input in [ %s ] near \n    %s\nEpsilon must be a finite number, zero or positive.",
            fileName.c_str(), line.c_str());
    if (!std::isfinite(qes[0]) || !std::isfinite(qes[2]))
        RunStatus::ErrorTermination(
            "Error input in [ %s ] near \n    %s\nThe charge and sigma must be finite numbers.",
            fileName.c_str(), line.c_str());
    if (!InInputRange(qes[0]) || !InInputRange(qes[1]) || !InInputRange(qes[2]))
        RunStatus::ErrorTermination("Error input in [ %s ] near \n    %s\n%s", fileName.c_str(),
                                    line.c_str(), InputRangeSentence);
    parameters.push_back(qes[0]);
    // Only the root is kept; for example, epsilon 1.0455 is stored as about 1.0225.
    parameters.push_back(std::sqrt(qes[1]));
    parameters.push_back(qes[2]);
    // The sum of the raw charges as read, with no rounding to an integer.
    total_q += qes[0];
}

void Molecule::MoveToCenter() {
    // Guards the division by zero for a molecule with no atoms, such as a default-built one.
    if (num_atoms < 1) return;
    double mean[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < num_atoms; ++i)
        for (int d = 0; d < 3; ++d) mean[d] += icoords[3 * i + d];
    // An unweighted mean, not a mass centre. For example, atoms at x = 0 and x = 2 give a mean of
    // 1 and end up at -1 and +1.
    for (int d = 0; d < 3; ++d) mean[d] /= num_atoms;
    for (int i = 0; i < num_atoms; ++i)
        for (int d = 0; d < 3; ++d) icoords[3 * i + d] -= mean[d];
}

void Molecule::CalcGlobalCoordinates(const double* x6, double* xyz, double* jacobian) const {
    const double s1 = std::sin(x6[0]), c1 = std::cos(x6[0]);
    const double s2 = std::sin(x6[1]), c2 = std::cos(x6[1]);
    const double s3 = std::sin(x6[2]), c3 = std::cos(x6[2]);
    // R = Rz(-psi) Ry(theta) Rz(-phi)
    const double r11 = c1 * c2 * c3 - s1 * s3, r12 = s1 * c2 * c3 + c1 * s3, r13 = s2 * c3;
    const double r21 = -c1 * c2 * s3 - s1 * c3, r22 = -s1 * c2 * s3 + c1 * c3, r23 = -s2 * s3;
    const double r31 = -c1 * s2, r32 = -s1 * s2, r33 = c2;
    for (int i = 0; i < num_atoms; ++i) {
        const double u1 = icoords[3 * i], u2 = icoords[3 * i + 1], u3 = icoords[3 * i + 2];
        const double qx = r11 * u1 + r12 * u2 + r13 * u3;
        const double qy = r21 * u1 + r22 * u2 + r23 * u3;
        const double qz = r31 * u1 + r32 * u2 + r33 * u3;
        double* p = xyz + 3 * i;
        p[0] = qx + x6[3];
        p[1] = qy + x6[4];
        p[2] = qz + x6[5];
        // Row-major 3 x 6 block: J[6r + c] is the derivative of coordinate r by variable c, the
        // layout evaluate reads. Columns 0 to 2 are phi, theta and psi; columns 3 to 5 are the
        // translation, which enters with derivative 1.
        double* J = jacobian + 18 * i;
        // row x
        J[0] = r11 * u2 - r12 * u1;
        J[1] = c3 * qz;
        // For psi, the derivative of R u is (qy, -qx, 0), because Rz(-psi) is applied last. The
        // phi column is R applied to (u2, -u1, 0).
        J[2] = qy;
        J[3] = 1.0;
        J[4] = 0.0;
        J[5] = 0.0;
        // row y
        J[6] = r21 * u2 - r22 * u1;
        J[7] = -s3 * qz;
        J[8] = -qx;
        J[9] = 0.0;
        J[10] = 1.0;
        J[11] = 0.0;
        // row z
        J[12] = r31 * u2 - r32 * u1;
        J[13] = -s2 * u3 - c2 * (c1 * u1 + s1 * u2);
        J[14] = 0.0;
        J[15] = 0.0;
        J[16] = 0.0;
        J[17] = 1.0;
    }
}

// Returns the sum of squared distances to the target, with its gradient by the chain rule, 2 *
// diff * J. For example, one atom off by 0.1 in x adds 0.01 to the sum and 0.2 to g[3]. The step
// argument is not used.
double Molecule::evaluate(void* instance, const double* x, double* g, const int n, const double) {
    RigidFit& fit = *static_cast<RigidFit*>(instance);
    fit.molecule->CalcGlobalCoordinates(x, fit.xyz.data(), fit.jacobian.data());
    // The gradient buffer comes from lbfgs and must be cleared, because the loop below only adds
    // to it.
    for (int c = 0; c < n; ++c) g[c] = 0.0;
    double sum = 0.0;
    const int numAtoms = fit.molecule->GetNumAtoms();
    for (int i = 0; i < numAtoms; ++i)
        for (int r = 0; r < 3; ++r) {
            const double diff = fit.xyz[3 * i + r] - fit.target[3 * i + r];
            sum += diff * diff;
            for (int c = 0; c < 6; ++c) g[c] += 2.0 * diff * fit.jacobian[18 * i + 6 * r + c];
        }
    return sum;
}

int Molecule::progress(void*, const double*, const double*, const double, const double,
                       const double, const double, int, int, int) {
    // Returning 0 lets the minimisation go on; lbfgs would stop at a nonzero return.
    return 0;
}

void Molecule::CalcRigidCoordinates(const double* xyz, double* x6) const {
    // target must hold 3N positions in the same atom order as the file.
    RigidFit fit = {this, xyz, std::vector<double>(3 * num_atoms), std::vector<double>(18 * num_atoms)};
    lbfgsfloatval_t* x = lbfgs_malloc(6);
    // The search starts at the identity rotation with the centre at the origin. The lbfgs status
    // is not checked, so x6 gets whatever point the search stopped at.
    for (int c = 0; c < 6; ++c) x[c] = 0.0;
    lbfgs_parameter_t param;
    lbfgs_parameter_init(&param);
    lbfgsfloatval_t fx = 0.0;
    lbfgs(6, x, &fx, evaluate, progress, &fit, &param);
    for (int c = 0; c < 6; ++c) {
        x6[c] = x[c];
        // Each of the six values goes to stdout on its own line, in the order phi, theta, psi, x,
        // y, z.
        std::printf("%15.8f\n", x6[c]);
    }
    lbfgs_free(x);
}

}  // namespace quenvar
