/*
 * Checks how Crystal reads a components file and builds its geometry: family codes 31 to 37 with
 * names and variable counts, lattice rows, volume, derivatives and cell parameters per family,
 * fractional and Cartesian atom coordinates, density, lattice type letters, wrapping into [0, 1)
 * and copying. Crystals come from small scratch files written by OneWater or inline text.
 * CrystalTestPeer reaches private members, so a test can overwrite lattice slots and run the
 * family's lattice routine alone. Several tests walk the shared FamilyCases table of lattice lines
 * and expected parameters.
 */
#include "Crystal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "CrystalTestSupport.h"
#include "ForkCapture.h"

using quenvar::Crystal;
using quenvar::CrystalTestPeer;
using quenvar::LatticePoint;

namespace {

// Degrees per radian: lattice lines give angles in radians, cell parameters hold them in degrees.
const double Deg = 57.29577951308232;

// A components file of one water molecule at a fixed place with the given lattice line.
std::string OneWater(const std::string& latticeLine) {
    static const std::string water = ScratchCopy("water-tip4p.xyz");
    // Header, the water fixture with a count of 1, the lattice line, a separator line, and the
    // molecule's three angles and three fractional positions.
    return WriteScratchFile("1 1.0\n" + water + " 1\n" + latticeLine + "\nfixed\n0.3 1.2 -0.7 0.1 0.2 0.3\n");
}

// Determinant of the lattice rows by cofactor expansion along the first row, against which the
// reported volume is checked.
double Det(const Crystal& c) {
    auto L = [&c](int i, int j) { return CrystalTestPeer::Lattice(c, i, j); };
    return L(0, 0) * (L(1, 1) * L(2, 2) - L(1, 2) * L(2, 1)) -
           L(0, 1) * (L(1, 0) * L(2, 2) - L(1, 2) * L(2, 0)) +
           L(0, 2) * (L(1, 0) * L(2, 1) - L(1, 1) * L(2, 0));
}

std::vector<double> Row(const Crystal& c, int i) {
    return {CrystalTestPeer::Lattice(c, i, 0), CrystalTestPeer::Lattice(c, i, 1),
            CrystalTestPeer::Lattice(c, i, 2)};
}

double Dot(const std::vector<double>& u, const std::vector<double>& v) {
    return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
}

// Angle from the normalised dot product, in degrees.
double AngleDeg(const std::vector<double>& u, const std::vector<double>& v) {
    return std::acos(Dot(u, v) / std::sqrt(Dot(u, u) * Dot(v, v))) * Deg;
}

// code is the family ID passed to the constructor, numLatticeVars how many of the six slots the
// family reads, and cellParameters the expected a, b, c, alpha, beta, gamma, angles in degrees.
struct FamilyCase {
    int code;
    std::string name;
    int numLatticeVars;
    std::string latticeLine;
    std::vector<double> cellParameters;
};

const std::vector<FamilyCase>& FamilyCases() {
    static const std::vector<FamilyCase> cases = {
        {31, "triclinic", 6, "5.1 6.3 7.2 1.3 1.45 1.7", {5.1, 6.3, 7.2, 1.3 * Deg, 1.45 * Deg, 1.7 * Deg}},
        {32, "monoclinic", 4, "5.1 6.3 7.2 1.8 -3 -4", {5.1, 6.3, 7.2, 90, 1.8 * Deg, 90}},
        {33, "orthorhombic", 3, "5.1 6.3 7.2 -2 -3 -4", {5.1, 6.3, 7.2, 90, 90, 90}},
        {34, "tetragonal", 2, "5.1 7.2 -1 -2 -3 -4", {5.1, 5.1, 7.2, 90, 90, 90}},
        {35, "trigonal", 2, "6.0 1.2 -1 -2 -3 -4", {6.0, 6.0, 6.0, 1.2 * Deg, 1.2 * Deg, 1.2 * Deg}},
        {36, "hexagonal", 2, "5.1 7.2 -1 -2 -3 -4", {5.1, 5.1, 7.2, 90, 90, 120}},
        {37, "cubic", 1, "5.1 -1 -2 -3 -4 -5", {5.1, 5.1, 5.1, 90, 90, 90}},
    };
    return cases;
}

}  // namespace

// The variable vector always holds six molecular entries plus all six slots, so its size is 12
// while GetNumVars counts only used slots; the gradient is sized to the full vector.
TEST(CrystalSymmetry, EachFamilyCodeSetsNameVariablesAndSizes) {
    for (const FamilyCase& f : FamilyCases()) {
        SCOPED_TRACE(f.name);
        const Crystal c(OneWater(f.latticeLine), Cells1(), 3, f.code);
        EXPECT_EQ(c.GetLatticeFamily(), f.name);
        EXPECT_EQ(c.GetDimension(), 3);
        EXPECT_EQ(c.GetNumLatticeVars(), f.numLatticeVars);
        EXPECT_EQ(c.GetNumVars(), 6 + f.numLatticeVars);
        EXPECT_EQ(c.GetVars().size(), 12u);
        EXPECT_EQ(c.GetdEnergy(), std::vector<double>(12, 0.0));
        // The crystal keeps a pointer to the shared cell block, not a copy.
        EXPECT_EQ(CrystalTestPeer::Cells(c), &Cells1());
    }
}

TEST(CrystalSymmetry, RejectsFamilyCodesOutside31To37) {
    const std::string file = OneWater("5 5 5 1 1 1");
    // Neighbours of the range, zero and a negative code must each end the run with status 1 and
    // the error line in the captured output.
    for (int code : {30, 38, 0, -31}) {
        const ChildResult r = RunInChild([&] { Crystal c(file, Cells1(), 3, code); });
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find(ErrorLine("For 3D crystals, the crystal family ID can only be 31-37 but not " +
                                          std::to_string(code) + ".")),
                  std::string::npos)
            << r.output;
    }
}

// Lattice rows, volume and their derivatives against central differences, and the cell
// parameters, for every family.
TEST(CrystalLattice, EveryFamilyAgreesWithCentralDifferences) {
    // Central differences (f(x + h) - f(x - h)) / 2h have error of order h squared, which fits the
    // 1e-7 tolerance below.
    const double h = 1e-6;
    for (const FamilyCase& f : FamilyCases()) {
        SCOPED_TRACE(f.name);
        Crystal c(OneWater(f.latticeLine), Cells1(), 3, f.code);
        // Lattice slots start after the six molecular variables of each molecule.
        const int base = CrystalTestPeer::NumMolecules6(c);
        const std::vector<double> slots(c.GetVars().begin() + base, c.GetVars().end());
        CrystalTestPeer::CalcLattice(c);

        // a along x, b in the xy plane; the closed-form volume is the determinant.
        EXPECT_EQ(CrystalTestPeer::Lattice(c, 0, 1), 0.0);
        EXPECT_EQ(CrystalTestPeer::Lattice(c, 0, 2), 0.0);
        EXPECT_EQ(CrystalTestPeer::Lattice(c, 1, 2), 0.0);
        // Relative tolerance, since the families' volumes differ widely.
        EXPECT_NEAR(c.GetCellVolume(), Det(c), 1e-10 * std::fabs(Det(c)));

        for (int k = 0; k < 6; ++k) EXPECT_NEAR(CrystalTestPeer::CellParameter(c, k), f.cellParameters[k], 1e-12);
        // The parameters describe the rows: edge lengths and the angles between them.
        const std::vector<double> a = Row(c, 0), b = Row(c, 1), cc = Row(c, 2);
        EXPECT_NEAR(std::sqrt(Dot(a, a)), f.cellParameters[0], 1e-12);
        EXPECT_NEAR(std::sqrt(Dot(b, b)), f.cellParameters[1], 1e-12);
        EXPECT_NEAR(std::sqrt(Dot(cc, cc)), f.cellParameters[2], 1e-12);
        EXPECT_NEAR(AngleDeg(b, cc), f.cellParameters[3], 1e-9);
        EXPECT_NEAR(AngleDeg(a, cc), f.cellParameters[4], 1e-9);
        EXPECT_NEAR(AngleDeg(a, b), f.cellParameters[5], 1e-9);

        Crystal plus(c), minus(c);
        for (int k = 0; k < 6; ++k) {
            // Slots past the family's count are not variables, so their derivatives must be
            // exactly zero.
            if (k >= f.numLatticeVars) {
                for (int e = 0; e < 9; ++e) EXPECT_EQ(CrystalTestPeer::dLattice(c, k, e), 0.0) << k;
                EXPECT_EQ(CrystalTestPeer::dVolume(c, k), 0.0) << k;
                continue;
            }
            // Both copies restart from c, so only slot k moves.
            plus = c;
            minus = c;
            CrystalTestPeer::Vars(plus)[base + k] += h;
            CrystalTestPeer::Vars(minus)[base + k] -= h;
            CrystalTestPeer::CalcLattice(plus);
            CrystalTestPeer::CalcLattice(minus);
            for (int e = 0; e < 9; ++e) {
                const double fd = (CrystalTestPeer::Lattice(plus, e / 3, e % 3) -
                                   CrystalTestPeer::Lattice(minus, e / 3, e % 3)) / (2 * h);
                EXPECT_NEAR(CrystalTestPeer::dLattice(c, k, e), fd, 1e-7) << "variable " << k << " entry " << e;
            }
            const double fdv = (plus.GetCellVolume() - minus.GetCellVolume()) / (2 * h);
            // Relative for large volume derivatives, absolute near zero.
            EXPECT_NEAR(CrystalTestPeer::dVolume(c, k), fdv, 1e-6 * std::fabs(fdv) + 1e-7) << "variable " << k;
        }
        // Unused lattice slots keep the components file's values through repeated computations.
        CrystalTestPeer::CalcLattice(c);
        CrystalTestPeer::CalcLattice(c);
        EXPECT_EQ(std::vector<double>(c.GetVars().begin() + base, c.GetVars().end()), slots);
    }
}

TEST(CrystalLattice, SpecialCells) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        int code;
        std::string latticeLine;
        std::vector<double> lattice;  // row by row; NaN where the entry is not a number
        double volume;
        std::vector<double> dVolume;
        std::vector<double> cellParameters;
    };
    // For the right-angled triclinic cell V = abc, so dV is 42, 35, 30; tetragonal V = a^2 c gives
    // 576, 2ac = 144 and a^2 = 64; a cubic edge of -4 gives V = -64 and dV = 3a^2 = 48; three
    // equal angles above 2 pi / 3, and 9 radians falls there, cannot close a cell, so the last
    // entry and the volume are NaN.
    const std::vector<Case> cases = {
        {"right-angled triclinic is orthorhombic", 31, "5 6 7 1.5707963267948966 1.5707963267948966 1.5707963267948966",
         {5, 0, 0, 0, 6, 0, 0, 0, 7}, 210, {42, 35, 30, 0, 0, 0}, {5, 6, 7, 90, 90, 90}},
        {"right-angled trigonal is a cube", 35, "3 1.5707963267948966 0 0 0 0", {3, 0, 0, 0, 3, 0, 0, 0, 3}, 27,
         {27, 0, 0, 0, 0, 0}, {3, 3, 3, 90, 90, 90}},
        {"trigonal beyond 2 pi / 3", 35, "3 2.5 0 0 0 0", {3, 0, 0, 3 * std::cos(2.5), 3 * std::sin(2.5), 0,
         3 * std::cos(2.5), 3 * std::cos(2.5) * std::tan(1.25), nan}, nan, {nan, nan, 0, 0, 0, 0},
         {3, 3, 3, 2.5 * Deg, 2.5 * Deg, 2.5 * Deg}},
        {"trigonal reading 8 9 10 1 1 1", 35, "8 9 10 1 1 1", {8, 0, 0, 8 * std::cos(9.0), 8 * std::sin(9.0), 0,
         8 * std::cos(9.0), 8 * std::cos(9.0) * std::tan(4.5), nan}, nan, {nan, nan, 0, 0, 0, 0},
         {8, 8, 8, 9 * Deg, 9 * Deg, 9 * Deg}},
        {"tetragonal reading 8 9 10 1 1 1", 34, "8 9 10 1 1 1", {8, 0, 0, 0, 8, 0, 0, 0, 9}, 576, {144, 64, 0, 0, 0, 0},
         {8, 8, 9, 90, 90, 90}},
        {"negative cubic edge", 37, "-4 0 0 0 0 0", {-4, 0, 0, 0, -4, 0, 0, 0, -4}, -64, {48, 0, 0, 0, 0, 0},
         {-4, -4, -4, 90, 90, 90}},
        {"hexagonal", 36, "2 3 0 0 0 0", {2, 0, 0, -1, 2 * 0.8660254037844386, 0, 0, 0, 3},
         0.8660254037844386 * 12, {1.7320508075688772 * 6, 0.8660254037844386 * 4, 0, 0, 0, 0},
         {2, 2, 3, 90, 90, 120}},
    };
    // A NaN expectation demands NaN; other values must agree within 1e-12 relative to 1 + |want|.
    auto expectValue = [](double got, double want, const std::string& label) {
        if (std::isnan(want))
            EXPECT_TRUE(std::isnan(got)) << label << ": " << got;
        else
            EXPECT_NEAR(got, want, 1e-12 * (1 + std::fabs(want))) << label;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reader refuses cells without a positive volume; the lattice routines still meet
        // them when a relaxation carries the variables there.
        Crystal x(OneWater("5 1.5 5 1.5 1.5 1.5"), Cells1(), 3, c.code);
        std::istringstream slots(c.latticeLine);
        // Overwrites the six slots after the molecular variables; only the family's leading values
        // are read.
        for (int k = 0; k < 6; ++k) slots >> CrystalTestPeer::Vars(x)[CrystalTestPeer::NumMolecules6(x) + k];
        CrystalTestPeer::CalcLattice(x);
        for (int e = 0; e < 9; ++e)
            expectValue(CrystalTestPeer::Lattice(x, e / 3, e % 3), c.lattice[e], "entry " + std::to_string(e));
        expectValue(x.GetCellVolume(), c.volume, "volume");
        for (int k = 0; k < 6; ++k) expectValue(CrystalTestPeer::dVolume(x, k), c.dVolume[k], "dV " + std::to_string(k));
        for (int k = 0; k < 6; ++k)
            expectValue(CrystalTestPeer::CellParameter(x, k), c.cellParameters[k], "parameter " + std::to_string(k));
    }
}

TEST(CrystalCoordinates, FractionalAndCartesianRoundTrip) {
    const std::string water = ScratchCopy("water-tip4p.xyz");
    const std::string benzene = ScratchCopy("benzene-rigid.xyz");
    // Two waters and a benzene; each family code reads as many lattice values as it uses.
    const std::string file = WriteScratchFile("2 1.0\n" + water + " 2\n" + benzene + " 1\n8.1 1.2 10.3 1.4 1.5 1.8\nx\n"
                                              "0.1 0.2 0.3 0.1 0.2 0.3\n"
                                              "1.0 2.0 3.0 0.6 0.7 0.8\n"
                                              "4.0 5.0 6.0 -0.3 1.4 0.5\n");
    for (int code = 31; code <= 37; ++code) {
        SCOPED_TRACE(code);
        Crystal c(file, Cells1(), 3, code);
        c.CalcAtomicCRTCoordinates();
        const int n = CrystalTestPeer::NumAtoms(c);
        // The two fixtures give 20 atoms in all.
        ASSERT_EQ(n, 20);
        std::vector<double> frac(3 * n);
        c.CalcAtomicFRCCoordinates(frac.data());
        const std::vector<double>& xyz = CrystalTestPeer::AtomCRT(c);
        // Fractional coordinates times the lattice rows must give back the Cartesian ones: x_j =
        // sum over i of f_i L[i][j].
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < 3; ++j) {
                double back = 0.0;
                for (int i = 0; i < 3; ++i) back += frac[3 * k + i] * CrystalTestPeer::Lattice(c, i, j);
                EXPECT_NEAR(back, xyz[3 * k + j], 1e-10) << "atom " << k;
            }
        // Each molecule sits where its own placement puts it: angles and Cartesian centre.
        const std::vector<double>& v = c.GetVars();
        // Centre = fractional position times the lattice; CalcGlobalCoordinates, with a 3 by 6
        // Jacobian per atom, must reproduce the crystal's atom block from that molecule's first
        // atom.
        for (int m = 0; m < 3; ++m) {
            double x6[6] = {v[6 * m], v[6 * m + 1], v[6 * m + 2], 0, 0, 0};
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) x6[3 + j] += v[6 * m + 3 + i] * CrystalTestPeer::Lattice(c, i, j);
            const quenvar::Molecule& mol = c.GetMolecules()[m];
            std::vector<double> pos(3 * mol.GetNumAtoms()), jac(18 * mol.GetNumAtoms());
            mol.CalcGlobalCoordinates(x6, pos.data(), jac.data());
            const int first = CrystalTestPeer::MoleculeFirstAtom(c)[m];
            for (std::size_t e = 0; e < pos.size(); ++e) EXPECT_DOUBLE_EQ(xyz[3 * first + e], pos[e]);
        }
    }
}

TEST(CrystalDensity, ChargeSitesAndUnknownSymbolsWeighNothing) {
    // Symbols O, X, Zz and qM; only O is expected to add mass.
    const std::string odd = WriteScratchFile("4\nt\nO 0 0 0\nX 1 0 0\nZz 0 1 0\nqM 0 0 1\nf\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n", ".xyz");
    const std::string water = ScratchCopy("water-tip4p.xyz");
    // Cubic edge 10, so the cell volume is 1000.
    Crystal c(WriteScratchFile("2 1\n" + water + " 2\n" + odd + " 1\n10 0 0 0 0 0\n*\n"), Cells1(), 3, 37);
    CrystalTestPeer::CalcLattice(c);
    // Two waters of one O and two H each, plus the odd molecule's lone O; any further sites of the
    // water fixture add nothing.
    const double mass = 2 * (15.99903 + 2 * 1.00784) + 15.99903;
    EXPECT_DOUBLE_EQ(c.GetDensity(), (mass / 1000.0) / 6.022140857 * 10);
}

TEST(CrystalLatticeType, LetterFromNumberAndFirstCharacterOfSymbol) {
    struct Case {
        int id;
        std::string symbol;
        std::string type;
    };
    // The cases sit on range edges: numbers up to 2 (and below 1) give a, 3-15 m, 16-74 o, 75-142
    // t, 143-194 h, 195-230 c; the symbol's first character follows, or nothing when it is empty.
    const std::vector<Case> cases = {
        {2, "P-1", "aP"}, {0, "", "a"},       {-3, "X", "aX"},  {1, "P1", "aP"},   {3, "P2", "mP"},
        {14, "P2_1/c", "mP"}, {15, "C2/c", "mC"}, {16, "P222", "oP"}, {74, "Imma", "oI"}, {75, "P4", "tP"},
        {142, "I4_1/acd", "tI"}, {143, "P3", "hP"}, {167, "R-3c", "hR"}, {168, "P6", "hP"},
        {194, "P6_3/mmc", "hP"}, {195, "P23", "cP"}, {230, "Ia-3d", "cI"}, {230, "", "c"}};
    Crystal c;
    for (const Case& k : cases) {
        CrystalTestPeer::SetSpaceGroup(c, k.symbol, k.id);
        EXPECT_EQ(c.GetLatticeType(), k.type) << k.id << " " << k.symbol;
    }
}

TEST(CrystalRegularize, WrapsIntoUnitInterval) {
    // 0.99995 becomes 0 while 0.9999 stays, and -1e-20 becomes 0 rather than a value just below 1.
    const std::vector<std::pair<double, double> > cases = {
        {1.0, 0.0}, {0.99995, 0.0}, {0.9999, 0.9999}, {-0.25, 0.75}, {2.5, 0.5},
        {-1e-20, 0.0}, {0.0, 0.0}, {-3.0, 0.0}, {7.125, 0.125}};
    for (const auto& c : cases) EXPECT_EQ(Crystal::regularize(c.first), c.second) << c.first;
    // NaN passes through unchanged.
    EXPECT_TRUE(std::isnan(Crystal::regularize(std::numeric_limits<double>::quiet_NaN())));
}

TEST(CrystalCopy, SharesTheCellListAndKeepsFamilyAndSlots) {
    // Cubic with edge 8: one lattice variable, so 7 variables and volume 512.
    Crystal original(OneWater("8 9 10 1 1 1"), Cells1(), 3, 37);
    Crystal copy(original);
    Crystal assigned;
    assigned = original;
    for (Crystal* c : {&copy, &assigned}) {
        EXPECT_EQ(CrystalTestPeer::Cells(*c), &Cells1());
        EXPECT_EQ(c->GetVars(), original.GetVars());
        EXPECT_EQ(c->GetLatticeFamily(), "cubic");
        EXPECT_EQ(c->GetNumVars(), 7);
        CrystalTestPeer::CalcLattice(*c);
        EXPECT_EQ(c->GetCellVolume(), 512.0);
    }
    // Self-assignment through a reference must leave variables and volume intact.
    const Crystal& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.GetVars(), original.GetVars());
    EXPECT_EQ(assigned.GetCellVolume(), 512.0);
    // Copying must not change the shared 27-cell block.
    EXPECT_EQ(Cells1().GetNumCells(), 27);
}
