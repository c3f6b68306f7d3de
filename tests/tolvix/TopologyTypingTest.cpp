// The ring list, the inputs handed to the atom typer, and the charges and Lennard-Jones
// parameters that follow from the types. Nothing here depends on the typer's weights.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "AtomTyper.h"
#include "TestSupport.h"
#include "Topology.h"

using miravel::AtomTyper;
using miravel::Molecule;
using miravel::Topology;

namespace {

constexpr double Pi = 3.14159265358979323846;
// The ring size of an atom in both a five- and a six-membered ring.
constexpr int F = AtomTyper::FiveAndSixRing;

struct Point {
    double x, y;
};

struct Atom {
    std::string symbol;
    Point p;
};

Molecule MakeMolecule(const std::vector<Atom>& atoms) {
    std::vector<std::string> lines;
    for (const Atom& a : atoms) {
        char line[128];
        std::snprintf(line, sizeof line, "%s %.17g %.17g 0", a.symbol.c_str(), a.p.x, a.p.y);
        lines.push_back(line);
    }
    Molecule molecule;
    molecule.LoadFromXYZStrings(lines);
    return molecule;
}

Topology Build(const std::vector<Atom>& atoms, bool searchCycles = true) {
    Topology topology;
    testing::internal::CaptureStdout();
    topology.Build(MakeMolecule(atoms), searchCycles);
    testing::internal::GetCapturedStdout();
    return topology;
}

// A regular n-gon in the plane with the given side, centre and angle of its first corner.
std::vector<Point> Polygon(int n, double side, Point centre, double firstAngle) {
    const double radius = side / (2.0 * std::sin(Pi / n));
    std::vector<Point> corners;
    for (int k = 0; k < n; ++k) {
        const double a = firstAngle + 2.0 * Pi * k / n;
        corners.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
    }
    return corners;
}

// The n - 2 further corners of a regular n-gon on the edge a-b, on the far side from
// `away`, in ring order from b's neighbour to a's neighbour.
std::vector<Point> RingOnEdge(Point a, Point b, int n, Point away) {
    const double side = std::hypot(b.x - a.x, b.y - a.y);
    const Point mid = {(a.x + b.x) / 2, (a.y + b.y) / 2};
    Point normal = {-(b.y - a.y) / side, (b.x - a.x) / side};
    if (normal.x * (away.x - mid.x) + normal.y * (away.y - mid.y) > 0) normal = {-normal.x, -normal.y};
    const double apothem = side / (2.0 * std::tan(Pi / n));
    const Point centre = {mid.x + apothem * normal.x, mid.y + apothem * normal.y};
    const double angleA = std::atan2(a.y - centre.y, a.x - centre.x);
    const double angleB = std::atan2(b.y - centre.y, b.x - centre.x);
    // Step away from a: the direction in which b's next corner is not a.
    double step = 2.0 * Pi / n;
    if (std::abs(std::remainder(angleB + step - angleA, 2.0 * Pi)) < 1e-9) step = -step;
    const double radius = side / (2.0 * std::sin(Pi / n));
    std::vector<Point> corners;
    for (int k = 1; k <= n - 2; ++k) {
        corners.push_back({centre.x + radius * std::cos(angleB + k * step),
                           centre.y + radius * std::sin(angleB + k * step)});
    }
    return corners;
}

std::vector<Atom> Carbons(const std::vector<Point>& points, const std::string& symbol = "C") {
    std::vector<Atom> atoms;
    for (const Point& p : points) atoms.push_back({symbol, p});
    return atoms;
}

std::vector<Atom> Join(std::vector<Atom> a, const std::vector<Atom>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Hydrogens 1.09 Angstrom out from the centre through each listed ring atom.
std::vector<Atom> Hydrogens(const std::vector<Atom>& ring, Point centre) {
    std::vector<Atom> atoms;
    for (const Atom& a : ring) {
        const double d = std::hypot(a.p.x - centre.x, a.p.y - centre.y);
        const double f = (d + 1.09) / d;
        atoms.push_back({"H", {centre.x + f * (a.p.x - centre.x), centre.y + f * (a.p.y - centre.y)}});
    }
    return atoms;
}

const Point Origin = {0, 0};

// Benzene with C-C 1.39 (double bonds by the radii), hydrogens 6 to 11.
std::vector<Atom> Benzene() {
    const std::vector<Atom> ring = Carbons(Polygon(6, 1.39, Origin, 0));
    return Join(ring, Hydrogens(ring, Origin));
}

// Indole skeleton: benzene ring 0-5, five-membered ring 5-0-6-7-8 on the bond 0-5 with the
// nitrogen at 6, so that atoms 0 and 5 are the fusion atoms.
std::vector<Atom> Indole() {
    const std::vector<Point> hexagon = Polygon(6, 1.40, Origin, 0);
    std::vector<Point> five = RingOnEdge(hexagon[5], hexagon[0], 5, Origin);
    std::vector<Atom> atoms = Carbons(hexagon);
    atoms.push_back({"N", five[0]});
    atoms.push_back({"C", five[1]});
    atoms.push_back({"C", five[2]});
    return atoms;
}

// Naphthalene numbered ring A 0-1-2-3-4-5, ring B 4-6-7-8-9-5 (fusion bond 4-5), then H.
std::vector<Atom> Naphthalene() {
    const std::vector<Point> a = Polygon(6, 1.40, Origin, Pi / 2);  // corners 0 .. 5
    const std::vector<Point> b = RingOnEdge(a[5], a[4], 6, Origin);   // 4's neighbour first
    const std::vector<Atom> carbons = Join(Carbons(a), Carbons(b));
    const Point centreB = {a[4].x + a[5].x, a[4].y + a[5].y};  // Origin mirrored in the bond 4-5
    std::vector<Atom> h = Hydrogens({carbons[0], carbons[1], carbons[2], carbons[3]}, Origin);
    return Join(Join(carbons, h), Hydrogens({carbons[6], carbons[7], carbons[8], carbons[9]}, centreB));
}

// Norcarane skeleton: a six-membered ring 0-5 with a three-membered ring 0-5-6 on the bond 0-5.
std::vector<Atom> Norcarane() {
    const std::vector<Point> hexagon = Polygon(6, 1.52, Origin, 0);
    return Join(Carbons(hexagon), Carbons(RingOnEdge(hexagon[5], hexagon[0], 3, Origin)));
}

// Cyclohexane skeleton with one hydrogen on every carbon.
std::vector<Atom> Cyclohexane() {
    const std::vector<Atom> ring = Carbons(Polygon(6, 1.53, Origin, 0));
    return Join(ring, Hydrogens(ring, Origin));
}

// A zigzag chain of five carbons with a hydroxyl on the last.
std::vector<Atom> Chain() {
    std::vector<Atom> atoms;
    for (int i = 0; i < 5; ++i) atoms.push_back({"C", {1.25 * i, (i % 2) * 0.85}});
    atoms.push_back({"O", {1.25 * 5, 0.0}});
    atoms.push_back({"H", {1.25 * 5 + 0.5, 0.8}});
    return atoms;
}

struct RingSizeCase {
    std::string name;
    std::vector<Atom> atoms;
    std::vector<std::vector<int>> rings;
    std::vector<int> ringSizes;
};

void PrintTo(const RingSizeCase& c, std::ostream* os) { *os << c.name; }

class TyperInputs : public testing::TestWithParam<RingSizeCase> {};

// The rings found and the ring size of every atom; the fusion atoms of a five- and a
// six-membered ring are marked as in both, those of a three- and a six-membered ring count
// as six-ring atoms.
TEST_P(TyperInputs, RingsAndRingSizes) {
    const RingSizeCase& c = GetParam();
    const Topology topology = Build(c.atoms);
    EXPECT_EQ(topology.GetCycles(), c.rings);
    std::vector<int> atomicNumbers;
    std::vector<int> ringSizes;
    Eigen::SparseMatrix<double> adjacency;
    topology.BuildTyperInputs(atomicNumbers, ringSizes, adjacency);
    EXPECT_EQ(ringSizes, c.ringSizes);
}

const RingSizeCase RingSizeCases[] = {
    {"cyclohexane", Cyclohexane(), {{0, 1, 2, 3, 4, 5}}, {6, 6, 6, 6, 6, 6, 0, 0, 0, 0, 0, 0}},
    {"indole", Indole(), {{0, 1, 2, 3, 4, 5}, {0, 5, 8, 7, 6}}, {F, 6, 6, 6, 6, F, 5, 5, 5}},
    {"naphthalene", Naphthalene(), {{0, 1, 2, 3, 4, 5}, {4, 5, 9, 8, 7, 6}},
     {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"norcarane", Norcarane(), {{0, 1, 2, 3, 4, 5}, {0, 5, 6}}, {6, 6, 6, 6, 6, 6, 0}},
    {"chain", Chain(), {}, {0, 0, 0, 0, 0, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Molecules, TyperInputs, testing::ValuesIn(RingSizeCases),
                         [](const testing::TestParamInfo<RingSizeCase>& info) { return info.param.name; });

TEST(TyperInputs, RingSizeRule) {
    struct Case {
        std::string name;
        int numAtoms;
        std::vector<std::vector<int>> rings;
        std::vector<int> sizes;
    };
    const std::vector<Case> cases = {
        {"no rings", 3, {}, {0, 0, 0}},
        {"five", 6, {{0, 1, 2, 3, 4}}, {5, 5, 5, 5, 5, 0}},
        {"six", 7, {{1, 2, 3, 4, 5, 6}}, {0, 6, 6, 6, 6, 6, 6}},
        {"six listed before five", 9, {{0, 1, 2, 3, 4, 5}, {0, 5, 6, 7, 8}}, {F, 6, 6, 6, 6, F, 5, 5, 5}},
        {"five listed before six", 9, {{0, 1, 2, 3, 4}, {3, 4, 5, 6, 7, 8}}, {5, 5, 5, F, F, 6, 6, 6, 6}},
        {"six, five, six", 13, {{0, 1, 2, 3, 4, 5}, {0, 5, 6, 7, 8}, {8, 9, 10, 11, 12, 0}},
         {F, 6, 6, 6, 6, F, 5, 5, F, 6, 6, 6, 6}},
        {"five, six, five", 12, {{0, 1, 2, 3, 4}, {0, 4, 5, 6, 7, 8}, {8, 9, 10, 11, 0}},
         {F, 5, 5, 5, F, 6, 6, 6, F, 5, 5, 5}},
        {"six and seven", 11, {{0, 1, 2, 3, 4, 5}, {0, 5, 6, 7, 8, 9, 10}}, {6, 6, 6, 6, 6, 6, 0, 0, 0, 0, 0}},
        {"five and seven", 10, {{0, 1, 2, 3, 4}, {0, 4, 5, 6, 7, 8, 9}}, {5, 5, 5, 5, 5, 0, 0, 0, 0, 0}},
        {"three and six", 7, {{0, 1, 2, 3, 4, 5}, {0, 5, 6}}, {6, 6, 6, 6, 6, 6, 0}},
        {"three, four, seven, ten", 10,
         {{0, 1, 2}, {2, 3, 4, 5}, {3, 4, 5, 6, 7, 8, 9}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"spiro five and five", 9, {{0, 1, 2, 3, 4}, {0, 5, 6, 7, 8}}, {5, 5, 5, 5, 5, 5, 5, 5, 5}},
        {"no atoms", 0, {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Topology::RingSizes(c.numAtoms, c.rings), c.sizes) << c.name;
}

// Atomic numbers in atom order; the adjacency is 1.0 for every bond whatever its order and
// 0.0 elsewhere, the diagonal included.
TEST(TyperInputs, AtomicNumbersAndAdjacency) {
    std::vector<Atom> atoms = Benzene();
    atoms.push_back({"Na", {20, 0}});
    atoms.push_back({"X", {30, 0}});
    const Topology topology = Build(atoms);
    std::vector<int> atomicNumbers = {99};
    std::vector<int> ringSizes = {99};
    Eigen::SparseMatrix<double> adjacency = Eigen::MatrixXd::Constant(2, 2, 7.0).sparseView();
    topology.BuildTyperInputs(atomicNumbers, ringSizes, adjacency);

    EXPECT_EQ(atomicNumbers, (std::vector<int>{6, 6, 6, 6, 6, 6, 1, 1, 1, 1, 1, 1, 11, 0}));
    EXPECT_EQ(ringSizes, (std::vector<int>{6, 6, 6, 6, 6, 6, 0, 0, 0, 0, 0, 0, 0, 0}));
    const int n = 14;
    ASSERT_EQ(adjacency.rows(), n);
    ASSERT_EQ(adjacency.cols(), n);
    EXPECT_EQ(topology.GetBondingMatrix()[0 * n + 1], 2.0);  // the ring bonds are double here
    Eigen::MatrixXd expected = Eigen::MatrixXd::Zero(n, n);
    for (int i = 0; i < 6; ++i) {
        for (const std::pair<int, int>& bond : {std::make_pair(i, (i + 1) % 6), std::make_pair(i, i + 6)}) {
            expected(bond.first, bond.second) = 1.0;
            expected(bond.second, bond.first) = 1.0;
        }
    }
    EXPECT_EQ(Eigen::MatrixXd(adjacency), expected);
}

// With ring search skipped the ring list is empty and every atom has ring size 0.
TEST(TyperInputs, SkippedRingSearchGivesRingSizeZero) {
    const Topology topology = Build(Benzene(), false);
    EXPECT_TRUE(topology.GetCycles().empty());
    std::vector<int> atomicNumbers;
    std::vector<int> ringSizes;
    Eigen::SparseMatrix<double> adjacency;
    topology.BuildTyperInputs(atomicNumbers, ringSizes, adjacency);
    EXPECT_EQ(ringSizes, std::vector<int>(12, 0));
    EXPECT_EQ(adjacency.sum(), 24.0);
}

TEST(TyperInputs, OneAtomWithoutBonds) {
    const Topology topology = Build({{"O", {0, 0}}});
    std::vector<int> atomicNumbers;
    std::vector<int> ringSizes;
    Eigen::SparseMatrix<double> adjacency;
    topology.BuildTyperInputs(atomicNumbers, ringSizes, adjacency);
    EXPECT_EQ(atomicNumbers, std::vector<int>{8});
    EXPECT_EQ(ringSizes, std::vector<int>{0});
    EXPECT_EQ(Eigen::MatrixXd(adjacency), Eigen::MatrixXd::Zero(1, 1));
    EXPECT_NE(topology.GetAtoms()[0].atomType, "X");
}

// The ring list as the finder gives it for the numbering of the bond-order matrix: only the
// chordless rings, whichever bond of naphthalene's perimeter is the fusion bond.
TEST(RingList, NaphthaleneNumberings) {
    const std::vector<Point> perimeter = [] {
        // Ten corners around two hexagons sharing the bond between corners 0 and 5.
        const std::vector<Point> a = Polygon(6, 1.40, Origin, Pi / 6);
        const std::vector<Point> b = RingOnEdge(a[0], a[5], 6, Origin);
        return std::vector<Point>{a[0], a[1], a[2], a[3], a[4], a[5], b[0], b[1], b[2], b[3]};
    }();
    EXPECT_EQ(Build(Carbons(perimeter)).GetCycles(),
              (std::vector<std::vector<int>>{{0, 1, 2, 3, 4, 5}, {0, 5, 6, 7, 8, 9}}));
    // The same skeleton numbered from the perimeter's seventh atom: the fusion bond joins 4 and 9.
    std::vector<Point> rotated;
    for (int k = 0; k < 10; ++k) rotated.push_back(perimeter[(k + 6) % 10]);
    const Topology shifted = Build(Carbons(rotated));
    ASSERT_GT(shifted.GetBondingMatrix()[4 * 10 + 9], 0.0);
    EXPECT_EQ(shifted.GetCycles(), (std::vector<std::vector<int>>{{0, 1, 2, 3, 4, 9}, {4, 5, 6, 7, 8, 9}}));
}

// A fullerene and graphene flakes (written by tests/data/tolvix/make_frameworks.py): bonds
// perceived from the coordinates, and every chordless ring listed however many there are.
TEST(RingList, FusedCarbonFrameworks) {
    struct Case {
        std::string file;
        std::size_t bonds;
        std::map<std::size_t, int> sizes;  // ring size -> number of rings
    };
    const std::vector<Case> cases = {
        {"c60.xyz", 90, {{5, 12},     {6, 20},     {11, 60},    {12, 30},    {13, 60},    {14, 120},   {15, 152},
                         {16, 420},   {17, 600},   {18, 1270},  {19, 2460},  {20, 5088},  {21, 8880},  {22, 12090},
                         {23, 15240}, {24, 16580}, {25, 17880}, {26, 19620}, {27, 20820}, {28, 23550}, {29, 24660},
                         {30, 25520}, {31, 23640}, {32, 18000}, {33, 11280}, {34, 4920},  {35, 1800},  {36, 470}}},
        {"graphene-48.xyz", 63, {{6, 16},   {12, 18},  {14, 21},  {16, 32}, {18, 74}, {20, 118}, {22, 196},
                                 {24, 290}, {26, 321}, {28, 230}, {30, 98}, {32, 20}, {34, 1}}},
        {"graphene-64.xyz", 85, {{6, 22},    {12, 26},   {14, 31},   {16, 49},   {18, 118},  {20, 205}, {22, 374},
                                 {24, 660},  {26, 1046}, {28, 1525}, {30, 2004}, {32, 2189}, {34, 1829}, {36, 1135},
                                 {38, 551},  {40, 227},  {42, 82},   {44, 36},   {46, 9}}},
    };
    for (const Case& c : cases) {
        Molecule molecule;
        molecule.LoadFromXYZFile(std::string(TEST_DATA_DIR) + "/tolvix/" + c.file);
        Topology topology;
        topology.Build(molecule, true);
        EXPECT_EQ(topology.GetBonds().size(), c.bonds) << c.file;
        std::map<std::size_t, int> sizes;
        for (const std::vector<int>& ring : topology.GetCycles()) ++sizes[ring.size()];
        EXPECT_EQ(sizes, c.sizes) << c.file;
    }
}

// The typing step hands exactly these inputs to the typer and keeps its names in atom order.
TEST(IdentifyTypes, KeepsWhatTheTyperReturnsForTheInputs) {
    for (std::vector<Atom> atoms : {Indole(), Naphthalene(), Chain()}) {
        atoms.push_back({"Si", {40, 0}});
        const Topology topology = Build(atoms);
        std::vector<int> atomicNumbers;
        std::vector<int> ringSizes;
        Eigen::SparseMatrix<double> adjacency;
        topology.BuildTyperInputs(atomicNumbers, ringSizes, adjacency);
        std::vector<std::string> types;
        AtomTyper().Type(atomicNumbers, ringSizes, adjacency, types);
        ASSERT_EQ(types.size(), atoms.size());
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            EXPECT_EQ(topology.GetAtoms()[i].atomType, types[i]) << "atom " << i;
        }
        EXPECT_EQ(topology.GetAtoms().back().atomType, "X");
    }
}

// ---- charges and Lennard-Jones parameters ----

// A topology of distant dummy atoms (which the typer leaves "X" with the record defaults)
// given the types and then parameterised.
Topology Parameterised(const std::vector<std::string>& types) {
    std::vector<Atom> atoms;
    for (std::size_t i = 0; i < types.size(); ++i) atoms.push_back({"X", {5.0 * i, 0}});
    Topology topology = Build(atoms);
    topology.SetTypes(types);
    topology.AssignParams();
    return topology;
}

struct ParamCase {
    std::string type;
    double charge, epsilon, sigma;
};

// Exact products for the examples; other rows within rounding of the table's values.
TEST(AssignParams, ChargeEpsilonAndSigmaPerType) {
    const std::vector<ParamCase> cases = {
        {"HGA3", 0.09, 0.100416, 2.38760798},
        {"OG2D1", -0.55, 0.50208, 3.0290549},
        {"X", 0.0, 0.2, 3.8},
        {"CG2D2O", 0.0, 0.2, 3.8},   // a typer name without a row
        {"hga3", 0.0, 0.2, 3.8},     // lookups are exact
        {"HGA3 ", 0.0, 0.2, 3.8},
        {"HGA1", 0.09, 4.184 * 0.045, 1.781797 * 1.34},
        {"CG331", -0.37, 4.184 * 0.078, 1.781797 * 2.05},
        {"NG2RC0", -0.28, 4.184 * 0.2, 1.781797 * 1.85},
        {"OG2S1", -0.9, 4.184 * 0.1423, 1.781797 * 1.6796},
        {"SG3O1", 1.33, 4.184 * 0.47, 1.781797 * 2.1},
        {"IGR1", -0.17, 4.184 * 0.52, 1.781797 * 2.24},
        {"ALG1", 1.16, 4.184 * 0.65, 1.781797 * 2.0},
        {"SEGD1", -0.16, 4.184 * 0.623, 1.781797 * 2.175},
        {"BG201", -0.13, 4.184 * 0.038, 1.781797 * 2.55},
    };
    std::vector<std::string> types;
    for (const ParamCase& c : cases) types.push_back(c.type);
    const Topology topology = Parameterised(types);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Topology::Atom& atom = topology.GetAtoms()[i];
        EXPECT_EQ(atom.atomType, cases[i].type);
        EXPECT_DOUBLE_EQ(atom.charge, cases[i].charge) << cases[i].type;
        EXPECT_DOUBLE_EQ(atom.epsilon, cases[i].epsilon) << cases[i].type;
        EXPECT_DOUBLE_EQ(atom.sigma, cases[i].sigma) << cases[i].type;
    }
}

// The well depth of LPH is a negative zero; its epsilon is then a positive zero.
TEST(AssignParams, NegativeZeroWellDepth) {
    const Topology topology = Parameterised({"LPH"});
    const Topology::Atom& atom = topology.GetAtoms()[0];
    EXPECT_EQ(atom.charge, 0.05);
    EXPECT_EQ(atom.epsilon, 0.0);
    EXPECT_FALSE(std::signbit(atom.epsilon));
    EXPECT_EQ(atom.sigma, 0.0);
}

// Every name the typer can give has a row except CG2D2O.
TEST(AssignParams, EveryTyperNameButOneHasARow) {
    std::vector<std::string> names;
    const auto add = [&](const char* const* table, std::size_t count) { names.insert(names.end(), table, table + count); };
    add(AtomTyper::HTypes, std::size(AtomTyper::HTypes));
    add(AtomTyper::BTypes, std::size(AtomTyper::BTypes));
    add(AtomTyper::CTypes, std::size(AtomTyper::CTypes));
    add(AtomTyper::NTypes, std::size(AtomTyper::NTypes));
    add(AtomTyper::OTypes, std::size(AtomTyper::OTypes));
    add(AtomTyper::FTypes, std::size(AtomTyper::FTypes));
    add(AtomTyper::PTypes, std::size(AtomTyper::PTypes));
    add(AtomTyper::STypes, std::size(AtomTyper::STypes));
    add(AtomTyper::ClTypes, std::size(AtomTyper::ClTypes));
    add(AtomTyper::BrTypes, std::size(AtomTyper::BrTypes));
    add(AtomTyper::ITypes, std::size(AtomTyper::ITypes));
    ASSERT_EQ(names.size(), 158u);
    const Topology topology = Parameterised(names);
    std::vector<std::string> withoutRow;
    for (const Topology::Atom& atom : topology.GetAtoms()) {
        EXPECT_GT(atom.epsilon, 0.0) << atom.atomType;
        EXPECT_GT(atom.sigma, 0.0) << atom.atomType;
        if (atom.charge == 0.0 && atom.epsilon == 0.2 && atom.sigma == 3.8) withoutRow.push_back(atom.atomType);
    }
    EXPECT_EQ(withoutRow, std::vector<std::string>{"CG2D2O"});
}

// The total is a plain double sum in atom order, never rounded.
TEST(AssignParams, TotalChargeIsAPlainSumInAtomOrder) {
    const std::vector<std::string> benzeneRing(6, "CG2R61");
    std::vector<std::string> grouped = benzeneRing;
    grouped.insert(grouped.end(), 6, "HGR61");
    std::vector<std::string> alternating;
    for (int i = 0; i < 6; ++i) {
        alternating.push_back("CG2R61");
        alternating.push_back("HGR61");
    }
    const std::vector<std::pair<std::vector<std::string>, double>> cases = {
        {{"HGA3", "OG2D1", "X", "CG2D2O"}, 0.09 + -0.55},
        {{"CG331", "HGA3", "HGA3", "HGA3", "HGA3"}, -0.010000000000000037},
        {grouped, -8.326672684688674e-17},
        {alternating, 0.0},
        {{"X", "X", "CG2D2O"}, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Parameterised(c.first).GetTotalCharge(), c.second) << c.first.size() << " atoms";
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The parameterised columns of the three files that carry them.
TEST(AssignParams, WritersShowTypesChargesAndParameters) {
    const Topology topology = Parameterised({"HGA3", "X", "OG2D1"});
    const std::string dir = tolvix_test::ScratchDir();
    topology.ExportRigidXYZ(dir + "typed-rigid.xyz");
    EXPECT_NE(ReadFile(dir + "typed-rigid.xyz")
                  .find("par_all36_prot   q   epsilon (kJ/mol) sigma (AA)\n"
                        "  0.0900   0.1004   2.3876 # HGA3\n"
                        "  0.0000   0.2000   3.8000 # X\n"
                        " -0.5500   0.5021   3.0291 # OG2D1\n"),
              std::string::npos);
    topology.ExportPSF(dir + "typed.psf");
    std::istringstream psf(ReadFile(dir + "typed.psf"));
    std::string line;
    while (std::getline(psf, line) && line.find("!NATOM") == std::string::npos) {
    }
    const std::vector<std::pair<std::string, std::string>> psfColumns = {
        {"HGA3", "0.090000"}, {"X", "0.000000"}, {"OG2D1", "-0.550000"}};
    for (const auto& expected : psfColumns) {
        ASSERT_TRUE(std::getline(psf, line));
        std::istringstream words(line);
        std::string number, segment, residue, name, type, charge;
        words >> number >> segment >> residue >> name >> type >> charge;  // the residue name is empty
        EXPECT_EQ(type, expected.first) << line;
        EXPECT_EQ(charge, expected.second) << line;
    }
    topology.ExportSprevin(dir + "typed-sprevin.xyz");
    EXPECT_NE(ReadFile(dir + "typed-sprevin.xyz")
                  .find("<< Add Reactive Sites by User >>\n\nHGA3         0.0900\nX            0.0000\nOG2D1       -0.5500\n"),
              std::string::npos);
}

}  // namespace
