#include "AtomTyper.h"

#include <cmath>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

using miravel::AtomTyper;

namespace {

typedef std::vector<std::pair<int, int>> Bonds;
typedef std::vector<double> Table;

Table ZeroTable() {
    return Table(miravel::AtomTyperWeightCount, 0.0);
}

Eigen::MatrixXd Adjacency(int n, const Bonds& bonds) {
    Eigen::MatrixXd a = Eigen::MatrixXd::Zero(n, n);
    for (const auto& b : bonds) a(b.first, b.second) = a(b.second, b.first) = 1.0;
    return a;
}

// ---- construction from the weight table ----

struct Landmark {
    int index;
    int atomicNumber;
    int layer;  // 0, 1, 2
    int hop;    // 0, 1, 2, or -1 for the bias
    int row;
    int col;
};

// Value number i of an index-coded table is i, so each matrix element shows where it came from.
const std::vector<Landmark> Landmarks = {
    {0, 1, 0, 0, 0, 0},      {16, 1, 0, 1, 0, 0},      {32, 1, 0, 2, 0, 0},     {47, 1, 0, 2, 0, 15},
    {48, 1, 0, -1, 0, 0},    {63, 1, 0, -1, 0, 15},    {64, 1, 1, 0, 0, 0},     {65, 1, 1, 0, 0, 1},
    {80, 1, 1, 0, 1, 0},     {320, 1, 1, 1, 0, 0},     {576, 1, 1, 2, 0, 0},    {832, 1, 1, -1, 0, 0},
    {848, 1, 2, 0, 0, 0},    {872, 1, 2, 0, 0, 24},    {873, 1, 2, 0, 1, 0},    {1248, 1, 2, 1, 0, 0},
    {1648, 1, 2, 2, 0, 0},   {2047, 1, 2, 2, 15, 24},  {2048, 1, 2, -1, 0, 0},  {2072, 1, 2, -1, 0, 24},
    {2073, 35, 0, 0, 0, 0},  {3117, 5, 0, 0, 0, 0},    {4014, 6, 0, 0, 0, 0},   {7704, 7, 0, 0, 0, 0},
    {9973, 8, 0, 0, 0, 0},   {11752, 9, 0, 0, 0, 0},   {12845, 15, 0, 0, 0, 0}, {13840, 16, 0, 0, 0, 0},
    {15178, 17, 0, 0, 0, 0}, {16173, 53, 0, 0, 0, 0},  {17036, 53, 2, 0, 15, 0}, {17069, 53, 2, -1, 0, 0},
};

TEST(AtomTyperConstruction, WeightLayoutLandmarks) {
    Table table(miravel::AtomTyperWeightCount);
    for (int i = 0; i < miravel::AtomTyperWeightCount; ++i) table[i] = i;
    const AtomTyper typer(table.data());
    for (const Landmark& m : Landmarks) {
        const AtomTyper::Layer& layer = typer.models.at(m.atomicNumber).at(m.layer);
        const double value = m.hop < 0 ? layer.bias(m.col) : layer.weights.at(m.hop)(m.row, m.col);
        EXPECT_EQ(value, m.index) << "element " << m.atomicNumber << " layer " << m.layer << " hop " << m.hop;
    }
}

TEST(AtomTyperConstruction, ElevenNetworksOfThreeLayers) {
    const Table table = ZeroTable();
    const AtomTyper typer(table.data());
    EXPECT_EQ(typer.K, 2);
    const std::vector<std::pair<int, std::pair<const char* const*, int>>> elements = {
        {1, {AtomTyper::HTypes, 25}},  {5, {AtomTyper::BTypes, 1}},   {6, {AtomTyper::CTypes, 58}},
        {7, {AtomTyper::NTypes, 29}},  {8, {AtomTyper::OTypes, 19}},  {9, {AtomTyper::FTypes, 5}},
        {15, {AtomTyper::PTypes, 3}},  {16, {AtomTyper::STypes, 10}}, {17, {AtomTyper::ClTypes, 3}},
        {35, {AtomTyper::BrTypes, 4}}, {53, {AtomTyper::ITypes, 1}}};
    ASSERT_EQ(typer.models.size(), elements.size());
    ASSERT_EQ(typer.typeTables.size(), elements.size());
    int names = 0;
    for (const auto& e : elements) {
        const int z = e.first, t = e.second.second;
        names += t;
        EXPECT_EQ(typer.typeTables.at(z), e.second.first) << z;
        const std::vector<AtomTyper::Layer>& layers = typer.models.at(z);
        ASSERT_EQ(layers.size(), 3u);
        const int rows[] = {1, 16, 16}, cols[] = {16, 16, t};
        for (int l = 0; l < 3; ++l) {
            ASSERT_EQ(layers[l].weights.size(), 3u);
            for (const Eigen::MatrixXd& w : layers[l].weights) {
                EXPECT_EQ(w.rows(), rows[l]) << z;
                EXPECT_EQ(w.cols(), cols[l]) << z;
            }
            EXPECT_EQ(layers[l].bias.size(), cols[l]) << z;
        }
    }
    EXPECT_EQ(names, 158);
    EXPECT_EQ(typer.models.count(14), 0u);
    EXPECT_EQ(typer.typeTables.count(14), 0u);
    const std::vector<std::size_t> arraySizes = {
        std::size(AtomTyper::HTypes), std::size(AtomTyper::BTypes),  std::size(AtomTyper::CTypes),
        std::size(AtomTyper::NTypes), std::size(AtomTyper::OTypes),  std::size(AtomTyper::FTypes),
        std::size(AtomTyper::PTypes), std::size(AtomTyper::STypes),  std::size(AtomTyper::ClTypes),
        std::size(AtomTyper::BrTypes), std::size(AtomTyper::ITypes)};
    EXPECT_EQ(arraySizes, std::vector<std::size_t>({25, 1, 58, 29, 19, 5, 3, 10, 3, 4, 1}));
    EXPECT_STREQ(AtomTyper::UnknownType, "X");
}

TEST(AtomTyperConstruction, DefaultTyperReadsTheCompiledInTable) {
    const AtomTyper typer;
    EXPECT_EQ(typer.models.at(1)[0].weights[0](0, 0), miravel::AtomTyperWeights[0]);
    EXPECT_EQ(typer.models.at(6)[1].weights[2](3, 5), miravel::AtomTyperWeights[4014 + 576 + 3 * 16 + 5]);
    EXPECT_EQ(typer.models.at(53)[2].bias(0), miravel::AtomTyperWeights[miravel::AtomTyperWeightCount - 1]);
}

// ---- forward pass ----

// Offsets in the chlorine block (T = 3) of a hand-made table.
const int Cl = 15178;
const int L1Hop0 = 0, L1Hop1 = 16, L1Hop2 = 32, L1Bias = 48;
const int L2Hop0 = 64, L2Hop1 = 320;
const int L3Hop0 = 848, L3Bias = 992;

// For a chlorine atom r with layer-1 features
//   c0 = relu(0.1 Z_r + 0.5), c1 = relu(0.1 (P1 Z)_r), c2 = relu(0.1 (P2 Z)_r), c3 = relu(-Z_r) = 0,
// layer 2 keeps c0 - c3, c1, c2, adds c4 = (P1 c0)_r and c5 = relu(-c1) = 0, and the logits are
//   (c0 - c3, c1 + c2 + c5, relu(c4 - 1)).
// Every rectifier is visible: without the one of layer 1, c0 - c3 would be c0 + Z; without the
// one of layer 2, c5 would cancel c1; without the last one, the third logit could be negative.
Table ChlorineTable(double hop0Weight = 0.1) {
    Table t = ZeroTable();
    t[Cl + L1Hop0 + 0] = hop0Weight;
    t[Cl + L1Hop1 + 1] = 0.1;
    t[Cl + L1Hop2 + 2] = 0.1;
    t[Cl + L1Hop0 + 3] = -1.0;
    t[Cl + L1Bias + 0] = 0.5;
    t[Cl + L2Hop0 + 16 * 0 + 0] = 1.0;
    t[Cl + L2Hop0 + 16 * 1 + 1] = 1.0;
    t[Cl + L2Hop0 + 16 * 2 + 2] = 1.0;
    t[Cl + L2Hop0 + 16 * 3 + 0] = -1.0;
    t[Cl + L2Hop0 + 16 * 1 + 5] = -1.0;
    t[Cl + L2Hop1 + 16 * 0 + 4] = 1.0;
    t[Cl + L3Hop0 + 3 * 0 + 0] = 1.0;
    t[Cl + L3Hop0 + 3 * 1 + 1] = 1.0;
    t[Cl + L3Hop0 + 3 * 2 + 1] = 1.0;
    t[Cl + L3Hop0 + 3 * 5 + 1] = 1.0;
    t[Cl + L3Hop0 + 3 * 4 + 2] = 1.0;
    t[Cl + L3Bias + 2] = -1.0;
    return t;
}

std::vector<double> Softmax(const std::vector<double>& logits) {
    double sum = 0.0;
    for (double h : logits) sum += std::exp(h);
    std::vector<double> p;
    for (double h : logits) p.push_back(std::exp(h) / sum);
    return p;
}

struct ForwardCase {
    std::string name;
    std::vector<int> atomicNumbers;
    Bonds bonds;
    std::vector<double> chlorineLogits;  // of atom 0
};

const double Root2 = std::sqrt(2.0);

const std::vector<ForwardCase> ForwardCases = {
    // P1 is the adjacency, P2 the identity.
    {"ChlorineHydrogen", {17, 1}, {{0, 1}}, {2.2, 0.1 * 1 + 0.1 * 17, 0.0}},
    // Degrees 1, 2, 1: P1(0, 1) = 1/sqrt 2, P2(0, 0) = P2(0, 2) = 1/2. Silicon has no network
    // but passes its atomic number on.
    {"ChainThroughSilicon", {17, 14, 1}, {{0, 1}, {1, 2}}, {2.2, 0.1 * 14 / Root2 + 0.1 * 9, 1.9 / Root2 - 1}},
    // The lone sodium ion (degree 0) changes nothing for the bonded pair.
    {"PairBesideLoneIon", {17, 14, 11}, {{0, 1}}, {2.2, 1.4 + 1.7, 0.9}},
    {"LoneChlorineBesideMolecule", {17, 1, 1}, {{1, 2}}, {2.2, 0.0, 0.0}},
    {"OneAtom", {17}, {}, {2.2, 0.0, 0.0}},
};

void PrintTo(const ForwardCase& c, std::ostream* os) {
    *os << c.name;
}

class ForwardPass : public testing::TestWithParam<ForwardCase> {};

TEST_P(ForwardPass, ProbabilitiesFromHandComputedLogits) {
    const ForwardCase& c = GetParam();
    const Table table = ChlorineTable();
    const AtomTyper typer(table.data());
    const int n = int(c.atomicNumbers.size());
    std::vector<std::vector<double>> probabilities(7, std::vector<double>(2, -5.0));
    typer.CalcTAGCN(c.atomicNumbers, Adjacency(n, c.bonds), probabilities);
    ASSERT_EQ(probabilities.size(), std::size_t(n));

    const std::vector<double> expected = Softmax(c.chlorineLogits);
    ASSERT_EQ(probabilities[0].size(), 3u);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(probabilities[0][j], expected[j], 1e-12) << j;
    for (int r = 1; r < n; ++r) {
        if (c.atomicNumbers[r] == 1) {
            // The hydrogen network is all zeros: equal logits, 25 equal probabilities.
            EXPECT_EQ(probabilities[r], std::vector<double>(25, 1.0 / 25)) << r;
        } else {
            EXPECT_EQ(probabilities[r], std::vector<double>(1, 1.0)) << r;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SmallGraphs, ForwardPass, testing::ValuesIn(ForwardCases),
                         [](const testing::TestParamInfo<ForwardCase>& info) { return info.param.name; });

TEST(ForwardPass, OverflowingDifferencesGiveZeroNotNaN) {
    const Table table = ChlorineTable(100.0);  // first logit 1700.5, the others near 1.8 and 0
    const AtomTyper typer(table.data());
    std::vector<std::vector<double>> probabilities;
    typer.CalcTAGCN({17, 1}, Adjacency(2, {{0, 1}}), probabilities);
    EXPECT_EQ(probabilities[0], std::vector<double>({1.0, 0.0, 0.0}));
}

// The propagation as N x N dense matrices: P_1 = (D A) D, P_k = P_(k-1) P_1 and
// S = sum over k of (P_k H) W_k, with the typer's factor 0 for an atom without bonds.
std::vector<std::vector<double>> DenseForwardPass(const AtomTyper& typer, const std::vector<int>& z,
                                                  const Eigen::MatrixXd& a) {
    const Eigen::Index n = Eigen::Index(z.size());
    Eigen::MatrixXd d = Eigen::MatrixXd::Zero(n, n), x(n, 1);
    for (Eigen::Index i = 0; i < n; ++i) {
        const double degree = a.col(i).sum();
        d(i, i) = degree == 0.0 ? 0.0 : std::pow(degree, -0.5);
        x(i, 0) = z[i];
    }
    std::vector<Eigen::MatrixXd> p(typer.K + 1);
    p[0] = Eigen::MatrixXd::Identity(n, n);
    p[1] = (d * a) * d;
    for (int k = 2; k <= typer.K; ++k) p[k] = p[k - 1] * p[1];
    std::vector<std::vector<double>> probabilities(z.size(), std::vector<double>(1, 1.0));
    for (const auto& model : typer.models) {
        Eigen::MatrixXd h = x;
        for (const AtomTyper::Layer& layer : model.second) {
            Eigen::MatrixXd s = Eigen::MatrixXd::Zero(n, layer.weights[0].cols());
            for (int k = 0; k <= typer.K; ++k) s += (p[k] * h) * layer.weights[k];
            s.rowwise() += layer.bias;
            h = s.unaryExpr([](double v) { return v < 0.0 ? 0.0 : v; });
        }
        for (Eigen::Index r = 0; r < n; ++r) {
            if (z[r] != model.first) continue;
            std::vector<double>& row = probabilities[r];
            row.assign(h.cols(), 0.0);
            for (Eigen::Index j = 0; j < h.cols(); ++j) {
                double sum = 0.0;
                for (Eigen::Index i = 0; i < h.cols(); ++i) sum += std::exp(h(r, i) - h(r, j));
                row[j] = 1.0 / sum;
            }
        }
    }
    return probabilities;
}

struct ParityCase {
    std::string name;
    std::vector<int> atomicNumbers;
    Bonds bonds;
};

// A molecule-like graph of n atoms: a random tree of at most four bonds per atom, some ring
// closures, every element with a network and some without, and one atom left alone.
ParityCase RandomMolecule(int n, unsigned seed) {
    const std::vector<int> elements = {1, 1, 1, 6, 6, 6, 7, 8, 5, 9, 15, 16, 17, 35, 53, 14, 11};
    std::mt19937 random(seed);
    ParityCase c{"Random" + std::to_string(n), {}, {}};
    std::vector<int> degree(n, 0);
    for (int i = 0; i < n; ++i) c.atomicNumbers.push_back(elements[random() % elements.size()]);
    const auto bond = [&](int i, int j) {
        if (i == j || degree[i] >= 4 || degree[j] >= 4) return;
        for (const auto& b : c.bonds)
            if ((b.first == i && b.second == j) || (b.first == j && b.second == i)) return;
        c.bonds.push_back({i, j});
        ++degree[i];
        ++degree[j];
    };
    for (int i = 1; i + 1 < n; ++i) bond(i, int(random() % i));
    for (int k = 0; k < n / 8; ++k) bond(int(random() % (n - 1)), int(random() % (n - 1)));
    return c;
}

// A cage of sixty atoms of three bonds each: rings of 5, 15, 20, 15 and 5 atoms joined in turn.
Bonds CageOfSixty() {
    Bonds bonds;
    const auto ring = [&](int first, int size, int step) {
        for (int i = 0; i < size; ++i) bonds.push_back({first + i * step, first + ((i + 1) % size) * step});
    };
    ring(0, 5, 1);
    ring(5, 15, 1);
    ring(20, 20, 1);
    ring(40, 15, 1);
    ring(55, 5, 1);
    for (int i = 0; i < 5; ++i) {
        bonds.push_back({i, 5 + 3 * i});
        bonds.push_back({6 + 3 * i, 20 + 4 * i});
        bonds.push_back({7 + 3 * i, 23 + 4 * i});
        bonds.push_back({21 + 4 * i, 40 + 3 * i});
        bonds.push_back({22 + 4 * i, 41 + 3 * i});
        bonds.push_back({42 + 3 * i, 55 + i});
    }
    return bonds;
}

const std::vector<ParityCase> ParityCases = {
    RandomMolecule(12, 5u),
    RandomMolecule(300, 17u),
    {"CageOfSixty", std::vector<int>(60, 6), CageOfSixty()},
    {"IonPairAndWater", {11, 17, 8, 1, 1}, {{2, 3}, {2, 4}}},
};

void PrintTo(const ParityCase& c, std::ostream* os) {
    *os << c.name;
}

class SparseParity : public testing::TestWithParam<ParityCase> {};

// The trained networks give the probabilities of the dense form to 1e-12 relative.
TEST_P(SparseParity, ProbabilitiesOfTheDenseForm) {
    const ParityCase& c = GetParam();
    const AtomTyper typer;
    const int n = int(c.atomicNumbers.size());
    const Eigen::MatrixXd adjacency = Adjacency(n, c.bonds);
    std::vector<std::vector<double>> probabilities;
    typer.CalcTAGCN(c.atomicNumbers, Eigen::SparseMatrix<double>(adjacency.sparseView()), probabilities);
    const std::vector<std::vector<double>> dense = DenseForwardPass(typer, c.atomicNumbers, adjacency);
    ASSERT_EQ(probabilities.size(), dense.size());
    int spread = 0;  // atoms whose probabilities differ from atom to atom of the element
    for (int r = 0; r < n; ++r) {
        ASSERT_EQ(probabilities[r].size(), dense[r].size()) << "atom " << r;
        for (std::size_t j = 0; j < dense[r].size(); ++j)
            EXPECT_LE(std::abs(probabilities[r][j] - dense[r][j]), 1e-12 * dense[r][j]) << "atom " << r << " name " << j;
        spread += r > 0 && c.atomicNumbers[r] == c.atomicNumbers[r - 1] && dense[r] != dense[r - 1];
    }
    if (n > 100) {
        EXPECT_GT(spread, 10);  // the graph shapes the result, not the element alone
    }
}

INSTANTIATE_TEST_SUITE_P(Molecules, SparseParity, testing::ValuesIn(ParityCases),
                         [](const testing::TestParamInfo<ParityCase>& info) { return info.param.name; });

TEST(ForwardPass, NoAtoms) {
    const Table table = ChlorineTable();
    const AtomTyper typer(table.data());
    std::vector<std::vector<double>> probabilities(2);
    typer.CalcTAGCN({}, Eigen::MatrixXd(0, 0), probabilities);
    EXPECT_TRUE(probabilities.empty());
    std::vector<std::string> types(3, "old");
    typer.Type({}, {}, Eigen::MatrixXd(0, 0), types);
    EXPECT_TRUE(types.empty());
}

TEST(ForwardPass, TypeChoosesFromTheNetworkAndRingSizes) {
    const Table table = ChlorineTable();
    const AtomTyper typer(table.data());
    // Chlorine bonded to silicon, then a lone sodium ion: logits 2.2, 3.1, 0.9 pick the second
    // chlorine name. The other networks are all zeros, so each atom gets its first eligible name:
    // the two-coordinate six-ring oxygen the first ether name, the two-coordinate five-ring
    // carbon, whose count no five-ring name shows, the first two-coordinate name, and the atoms
    // whose count no name shows (one-coordinate carbon, two-coordinate hydrogen) the first name
    // their ring size allows.
    const std::vector<int> z = {17, 14, 11, 6, 6, 6, 7, 8, 8, 1, 5};
    const std::vector<int> ring = {0, 0, 0, 0, 5, 6, 5, 6, 5, 6, 0};
    const Eigen::MatrixXd adjacency = Adjacency(11, {{0, 1}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}});
    const std::vector<std::string> expected = {"CLGA3", "X",      "X",     "CG1T1", "CG1T1", "CG1T1",
                                               "NG2R50", "OG3R60", "OG2R50", "HGA1",  "BG201"};
    std::vector<std::string> types(20, "old");
    typer.Type(z, ring, adjacency, types);
    EXPECT_EQ(types, expected);
    typer.Type(z, ring, adjacency, types);
    EXPECT_EQ(types, expected);
}

// ---- type choice ----

const double NaN = std::numeric_limits<double>::quiet_NaN();

// T values of `fill` with the listed entries set.
std::vector<double> Probs(int t, const std::vector<std::pair<int, double>>& set, double fill = 0.0) {
    std::vector<double> p(t, fill);
    for (const auto& s : set) p[s.first] = s.second;
    return p;
}

struct ChoiceCase {
    std::string name;
    int atomicNumber;
    int ringSize;
    std::vector<double> probabilities;
    std::string expected;
};

const std::vector<ChoiceCase> ChoiceCases = {
    {"FirstOfEqualMaxima", 1, 0, Probs(25, {{0, 0.1}, {1, 0.4}, {2, 0.4}, {3, 0.1}}), "HGA2"},
    {"AllNaN", 1, 0, Probs(25, {}, NaN), "HGA1"},
    {"AllNaNCarbon", 6, 6, Probs(58, {}, NaN), "CG1T1"},
    {"NaNNeverTaken", 1, 0, Probs(25, {{0, NaN}, {1, 0.2}, {2, NaN}, {3, 0.5}}), "HGA4"},
    {"EmptyList", 6, 5, {}, "CG1T1"},
    {"ZeroProbabilityCanWin", 6, 5, Probs(58, {}), "CG2R51"},
    {"FiveRingRefusesChainType", 6, 5, Probs(58, {{41, 0.9}, {53, 0.05}}), "CG3C51"},
    {"FiveRingRefusesSixRingType", 6, 5, Probs(58, {{27, 0.9}, {19, 0.05}}), "CG2R51"},
    {"SixRingTakesChainType", 6, 6, Probs(58, {{41, 0.9}, {27, 0.05}}), "CG321"},
    {"SixRingTakesAromaticType", 6, 6, Probs(58, {{41, 0.05}, {27, 0.9}}), "CG2R61"},
    {"SixRingRefusesFiveRingType", 6, 6, Probs(58, {{19, 0.9}, {33, 0.05}}), "CG2RC0"},
    {"ChainRefusesRingTypes", 6, 0, Probs(58, {{27, 0.9}, {19, 0.8}, {45, 0.05}}), "CG331"},
    {"FusedCarbonTakesFiveRingType", 6, AtomTyper::FiveAndSixRing, Probs(58, {{57, 0.9}, {33, 0.05}}), "CG3RC1"},
    {"FusedCarbonTakesSixRingType", 6, AtomTyper::FiveAndSixRing, Probs(58, {{57, 0.05}, {33, 0.9}}), "CG2RC0"},
    {"FusedCarbonTakesChainType", 6, AtomTyper::FiveAndSixRing, Probs(58, {{41, 0.9}, {33, 0.05}}), "CG321"},
    {"FusedNitrogenTakesFiveRingType", 7, AtomTyper::FiveAndSixRing, Probs(29, {{10, 0.9}, {18, 0.05}}), "NG2R51"},
    {"SevenRingCarbon", 6, 7, Probs(58, {{41, 0.9}}), "CG1T1"},
    {"SevenRingNitrogen", 7, 7, Probs(29, {{20, 0.9}}), "NG1T1"},
    {"SevenRingOxygen", 8, 7, Probs(19, {{9, 0.9}}), "OG2D1"},
    {"SixRingNitrogenTakesChainType", 7, 6, Probs(29, {{20, 0.8}, {15, 0.1}}), "NG311"},
    {"FiveRingNitrogenRefusesChainType", 7, 5, Probs(29, {{20, 0.8}, {10, 0.1}}), "NG2R51"},
    {"SixRingOxygenTakesChainType", 8, 6, Probs(19, {{9, 0.7}, {8, 0.2}}), "OG301"},
    {"FiveRingOxygenRefusesChainType", 8, 5, Probs(19, {{9, 0.7}, {16, 0.2}}), "OG3C51"},
    {"HydrogenIgnoresRingSize", 1, 5, Probs(25, {{21, 0.9}}), "HGR61"},
    {"SulfurIgnoresRingSize", 16, 6, Probs(10, {{2, 0.9}}), "SG311"},
    {"Bromine", 35, 0, {0.1, 0.2, 0.6, 0.1}, "BRGA3"},
    {"Boron", 5, 6, {1.0}, "BG201"},
    {"Iodine", 53, 5, {1.0}, "IGR1"},
    {"Silicon", 14, 6, {1.0}, "X"},
    {"Sodium", 11, 0, {0.2, 0.9}, "X"},
    {"DummyElement", 0, 0, {1.0}, "X"},
    // Values beyond the element's names are not read.
    {"LongerThanTheNameTable", 1, 0, Probs(30, {{3, 0.5}, {27, 0.9}}), "HGA4"},
    {"LongerThanTheRingSizeTable", 8, 0, Probs(25, {{2, 0.5}, {20, 0.9}}), "OG2D3"},
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class TypeChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(TypeChoice, OneAtom) {
    const ChoiceCase& c = GetParam();
    const Table table = ZeroTable();
    const AtomTyper typer(table.data());
    std::vector<std::string> types;
    // Without a neighbour count the ring size alone decides.
    typer.AssignTypes({c.atomicNumber}, {c.ringSize}, {}, {c.probabilities}, types);
    EXPECT_EQ(types, std::vector<std::string>({c.expected}));
}

INSTANTIATE_TEST_SUITE_P(Cases, TypeChoice, testing::ValuesIn(ChoiceCases),
                         [](const testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

TEST(TypeChoice, RingSizesDecideHowManyAtomsAndNothingIsReadBeyondTheArguments) {
    const Table table = ZeroTable();
    const AtomTyper typer(table.data());
    std::vector<std::string> types(5, "old");
    typer.AssignTypes({1, 6, 8}, {}, {1, 4, 2}, {}, types);
    EXPECT_TRUE(types.empty());
    // Atom 1 has no probabilities, atoms 2 and 3 no atomic number, atom 1 no neighbour count.
    typer.AssignTypes({1, 6}, {0, 5, 6, 0}, {1}, {Probs(25, {{2, 1.0}})}, types);
    EXPECT_EQ(types, std::vector<std::string>({"HGA3", "CG1T1", "X", "X"}));
}

// A name whose atoms never show the atom's neighbour count in the data is not chosen; where no
// name that fits the ring size shows the count, the count alone decides, and where no name
// shows it, the ring size alone.
TEST(TypeChoice, NeighbourCounts) {
    struct Case {
        std::string name;
        int atomicNumber;
        int ringSize;
        int neighbours;
        std::vector<double> probabilities;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"nitrile N refused to an amine N", 7, 0, 3, Probs(29, {{0, 0.9}, {22, 0.05}}), "NG331"},
        {"imine N refused to an amine N", 7, 0, 3, Probs(29, {{1, 0.9}, {20, 0.05}}), "NG311"},
        {"pyridine N refused to a piperidine N", 7, 6, 3, Probs(29, {{14, 0.9}, {20, 0.05}}), "NG311"},
        {"pyridine N kept for a two-coordinate ring N", 7, 6, 2, Probs(29, {{14, 0.9}, {20, 0.05}}), "NG2R60"},
        {"nitrile C refused to an imine C", 6, 0, 3, Probs(58, {{2, 0.9}, {10, 0.05}}), "CG2N1"},
        {"SG2P1 refused to a four-coordinate S", 16, 0, 4, Probs(10, {{8, 0.9}, {6, 0.05}}), "SG3O2"},
        {"carbonyl O refused to an ether O", 8, 0, 2, Probs(19, {{0, 0.9}, {9, 0.05}}), "OG301"},
        {"four-coordinate five-ring N takes a chain name", 7, 5, 4, Probs(29, {{10, 0.9}, {27, 0.05}}), "NG3P2"},
        {"two-coordinate five-ring C takes a chain name", 6, 5, 2, Probs(58, {{19, 0.9}, {2, 0.05}}), "CG1N1"},
        {"a count no name shows", 7, 0, 5, Probs(29, {{1, 0.9}}), "NG2D1"},
        {"a count no name shows, ring size kept", 7, 5, 5, Probs(29, {{1, 0.9}, {11, 0.05}}), "NG2R52"},
        {"hydrogen without a bond", 1, 0, 0, Probs(25, {{21, 0.9}}), "HGR61"},
        {"a count beyond the table", 6, 0, 9, Probs(58, {{2, 0.9}}), "CG1N1"},
        {"a negative count", 6, 0, -1, Probs(58, {{2, 0.9}}), "CG1N1"},
        {"a ring size no name asks for: the count decides", 6, 7, 3, Probs(58, {{27, 0.9}}), "CG2R61"},
        {"no eligible name at all", 6, 7, 9, Probs(58, {{27, 0.9}}), "CG1T1"},
    };
    const Table table = ZeroTable();
    const AtomTyper typer(table.data());
    for (const Case& c : cases) {
        std::vector<std::string> types;
        typer.AssignTypes({c.atomicNumber}, {c.ringSize}, {c.neighbours}, {c.probabilities}, types);
        EXPECT_EQ(types, std::vector<std::string>({c.expected})) << c.name;
    }
}

// Off-diagonal nonzero entries count, whatever their value; the diagonal does not.
TEST(TypeChoice, NeighbourCountsFromTheAdjacency) {
    Eigen::MatrixXd a = Adjacency(4, {{0, 1}, {0, 2}, {0, 3}});
    a(1, 1) = 1.0;
    a(0, 2) = a(2, 0) = 2.0;
    EXPECT_EQ(AtomTyper::NeighbourCounts(a.sparseView()), std::vector<int>({3, 1, 1, 1}));
    Eigen::SparseMatrix<double> withZero = a.sparseView();
    withZero.coeffRef(1, 2) = 0.0;  // a stored zero is no bond
    EXPECT_EQ(AtomTyper::NeighbourCounts(withZero), std::vector<int>({3, 1, 1, 1}));
    EXPECT_TRUE(AtomTyper::NeighbourCounts(Eigen::SparseMatrix<double>(0, 0)).empty());
}

// Which names an atom of ring size `ring` may receive: a one-hot probability on name j
// is chosen exactly when j is eligible, otherwise the first eligible name wins.
std::set<std::string> Eligible(const AtomTyper& typer, int z, const char* const* names, int t, int ring) {
    std::set<std::string> eligible;
    for (int j = 0; j < t; ++j) {
        std::vector<std::string> types;
        typer.AssignTypes({z}, {ring}, {}, {Probs(t, {{j, 1.0}})}, types);
        if (types[0] == names[j]) eligible.insert(names[j]);
    }
    return eligible;
}

std::set<std::string> AllBut(const char* const* names, int t, const std::set<std::string>& excluded) {
    std::set<std::string> all;
    for (int j = 0; j < t; ++j)
        if (!excluded.count(names[j])) all.insert(names[j]);
    return all;
}

std::set<std::string> Union(std::set<std::string> a, const std::set<std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

TEST(TypeChoice, RingSizeTablesOfCarbonNitrogenOxygen) {
    const Table table = ZeroTable();
    const AtomTyper typer(table.data());
    struct Element {
        int z;
        const char* const* names;
        int t;
        std::set<std::string> five, six;
    };
    const std::vector<Element> elements = {
        {6, AtomTyper::CTypes, 58,
         {"CG2R51", "CG2R52", "CG2R53", "CG2R57", "CG25C1", "CG25C2", "CG251O", "CG252O", "CG3C50", "CG3C51",
          "CG3C52", "CG3C53", "CG3C54", "CG3RC1"},
         {"CG2R61", "CG2R62", "CG2R63", "CG2R64", "CG2R66", "CG2R67", "CG2RC0", "CG2R71"}},
        {7, AtomTyper::NTypes, 29,
         {"NG2R50", "NG2R51", "NG2R52", "NG2R53", "NG2R57", "NG3C51"},
         {"NG2R60", "NG2R61", "NG2R62", "NG2R67", "NG2RC0"}},
        {8, AtomTyper::OTypes, 19, {"OG2R50", "OG3C51"}, {"OG2D4", "OG3R60", "OG3C61"}},
    };
    for (const Element& e : elements) {
        const std::set<std::string> chain = AllBut(e.names, e.t, Union(e.five, e.six));
        EXPECT_EQ(Eligible(typer, e.z, e.names, e.t, 0), chain) << e.z;
        EXPECT_EQ(Eligible(typer, e.z, e.names, e.t, 5), e.five) << e.z;
        EXPECT_EQ(Eligible(typer, e.z, e.names, e.t, 6), Union(e.six, chain)) << e.z;
        EXPECT_EQ(Eligible(typer, e.z, e.names, e.t, AtomTyper::FiveAndSixRing), AllBut(e.names, e.t, {})) << e.z;
        // Nothing is eligible: only name 0, the fallback, comes out.
        EXPECT_EQ(Eligible(typer, e.z, e.names, e.t, 7), std::set<std::string>({e.names[0]})) << e.z;
    }
}

}  // namespace
