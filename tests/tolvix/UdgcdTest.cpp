/*
 * Tests udgcd::FindCycles, which lists the chordless rings of an undirected Boost graph, using
 * graphs built from atom-pair bond lists. MakeGraph turns a bond list into a graph whose vertices
 * list their neighbours in ascending order. Rings runs the search, expects it to complete, and
 * returns what it wrote. The parameterised suites compare the result with hand-written ring lists
 * for small molecules, with ring counts by size for fused rings and cages, and with statuses under
 * limited budgets on coronene. Two randomised tests compare it with InducedCycles, a brute-force
 * check over every vertex subset.
 */
#include "udgcd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// With vecS vertex storage the vertices are the integers 0 to n-1, so the atom numbers in a bond
// list are used directly as vertex descriptors.
typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS> Graph;
typedef std::uint64_t Vertex;
typedef std::vector<Vertex> Ring;
typedef std::vector<std::pair<int, int>> Bonds;

// Adds the bonds as a bond-order matrix is scanned (lower atom first, in ascending order,
// each pair once), so that every vertex lists its neighbours in ascending order.
Graph MakeGraph(int n, Bonds bonds) {
    // Putting the lower atom first makes {3,1} and {1,3} equal, so that the sort and unique below
    // drop a bond given in either orientation.
    for (auto& b : bonds)
        if (b.first > b.second) std::swap(b.first, b.second);
    std::sort(bonds.begin(), bonds.end());
    // An adjacency_list with vecS edge lists keeps parallel edges, so without this step a repeated
    // bond would become a second edge. Polyhex lists every shared edge twice.
    bonds.erase(std::unique(bonds.begin(), bonds.end()), bonds.end());
    Graph g;
    // All n vertices are added before any edge, so atoms without bonds still exist, as in
    // AtomsWithoutBonds.
    for (int i = 0; i < n; ++i) boost::add_vertex(g);
    for (const auto& b : bonds) boost::add_edge(b.first, b.second, g);
    return g;
}

// A closed chain of bonds through the listed atoms.
Bonds RingBonds(const std::vector<int>& atoms) {
    Bonds bonds;
    // The modulo closes the ring: {0, 1, 2} gives 0-1, 1-2 and 2-0.
    for (std::size_t i = 0; i < atoms.size(); ++i) bonds.push_back({atoms[i], atoms[(i + 1) % atoms.size()]});
    return bonds;
}

Bonds Join(Bonds a, const Bonds& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Ring> Rings(const Graph& g) {
    // The sentinel ring {99} is never a valid answer, so an exact match with the expected list
    // shows that FindCycles replaced the vector's contents rather than appending to them.
    std::vector<Ring> rings(1, Ring{99});
    // EXPECT rather than ASSERT, so the rings are still returned and compared when the status is
    // wrong.
    EXPECT_EQ(udgcd::FindCycles<Vertex>(g, rings), udgcd::Status::Complete);
    return rings;
}

struct RingCase {
    std::string name;
    int numAtoms;
    Bonds bonds;
    std::vector<Ring> rings;
};

// Benzene with its hydrogens numbered after the ring.
Bonds Benzene() {
    return Join(RingBonds({0, 1, 2, 3, 4, 5}), {{0, 6}, {1, 7}, {2, 8}, {3, 9}, {4, 10}, {5, 11}});
}

const Bonds CubaneBonds = Join(Join(RingBonds({0, 1, 2, 3}), RingBonds({4, 5, 6, 7})),
                               {{0, 4}, {1, 5}, {2, 6}, {3, 7}});

// Expected rings start at their smallest atom and go towards its smaller neighbour. In
// RingNotInIndexOrder the ring 2-7-4-9-3 starts at 2, whose neighbours are 7 and 3, so it reads 2,
// 3, 9, 4, 7. Lists are compared exactly, so their order matters too.
const std::vector<RingCase> RingCases = {
    {"Benzene", 12, Benzene(), {{0, 1, 2, 3, 4, 5}}},
    {"NaphthaleneRingsInTurn", 10, Join(RingBonds({0, 1, 2, 3, 4, 5}), RingBonds({4, 6, 7, 8, 9, 5})),
     {{0, 1, 2, 3, 4, 5}, {4, 5, 9, 8, 7, 6}}},
    // The perimeter's chord 4-9 reaches its last position in normal form; it is still a chord.
    {"NaphthaleneAroundThePerimeterFusion49", 10, Join(RingBonds({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), {{4, 9}}),
     {{0, 1, 2, 3, 4, 9}, {4, 5, 6, 7, 8, 9}}},
    {"NaphthaleneAroundThePerimeterFusion05", 10, Join(RingBonds({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), {{0, 5}}),
     {{0, 1, 2, 3, 4, 5}, {0, 5, 6, 7, 8, 9}}},
    {"FusedFiveAndSix", 9, Join(RingBonds({0, 1, 2, 3, 4, 5}), RingBonds({4, 6, 7, 8, 5})),
     {{0, 1, 2, 3, 4, 5}, {4, 5, 8, 7, 6}}},
    {"Cyclopropane", 9, Join(RingBonds({0, 1, 2}), {{0, 3}, {0, 4}, {1, 5}, {1, 6}, {2, 7}, {2, 8}}),
     {{0, 1, 2}}},
    // Norbornane: bridgeheads 0 and 3, bridges 1-2, 4-5 and 6.
    {"BridgedBicycle", 7, Join(RingBonds({0, 1, 2, 3, 4, 5}), {{0, 6}, {3, 6}}),
     {{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 6}, {0, 5, 4, 3, 6}}},
    {"BicyclobutaneChordToLastPosition", 4, {{0, 1}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}, {{0, 1, 3}, {1, 2, 3}}},
    {"BicyclobutaneChordInside", 4, {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {2, 3}}, {{0, 1, 2}, {0, 2, 3}}},
    {"Cubane", 8, CubaneBonds,
     {{0, 1, 2, 3}, {0, 1, 2, 6, 7, 4}, {0, 1, 5, 4}, {0, 1, 5, 6, 7, 3}, {0, 3, 2, 6, 5, 4}, {0, 3, 7, 4},
      {1, 2, 3, 7, 4, 5}, {1, 2, 6, 5}, {2, 3, 7, 6}, {4, 5, 6, 7}}},
    {"Spiro", 9, Join(RingBonds({0, 1, 2, 3, 4}), RingBonds({0, 5, 6, 7, 8})),
     {{0, 1, 2, 3, 4}, {0, 5, 6, 7, 8}}},
    {"RingNotInIndexOrder", 10, RingBonds({2, 7, 4, 9, 3}), {{2, 3, 9, 4, 7}}},
    {"Biphenyl", 12, Join(Join(RingBonds({6, 7, 8, 9, 10, 11}), RingBonds({0, 1, 2, 3, 4, 5})), {{3, 6}}),
     {{0, 1, 2, 3, 4, 5}, {6, 7, 8, 9, 10, 11}}},
    {"TwoMoleculesRingsListedInOrder", 11, Join(RingBonds({5, 6, 7, 8}), RingBonds({0, 9, 10, 1, 2})),
     {{0, 2, 1, 10, 9}, {5, 6, 7, 8}}},
    {"RingBesideAChain", 7, Join({{0, 1}, {1, 2}}, RingBonds({3, 4, 5, 6})), {{3, 4, 5, 6}}},
    {"Chain", 5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}, {}},
    {"BranchedTree", 7, {{0, 1}, {1, 2}, {1, 3}, {3, 4}, {3, 5}, {5, 6}}, {}},
    {"OneAtom", 1, {}, {}},
    {"AtomsWithoutBonds", 3, {}, {}},
    {"NoAtoms", 0, {}, {}},
};

// Google Test finds this overload by argument-dependent lookup and prints the case name in failure
// messages instead of the struct's raw bytes.
void PrintTo(const RingCase& c, std::ostream* os) {
    *os << c.name;
}

class RingFinder : public testing::TestWithParam<RingCase> {};

TEST_P(RingFinder, ListsEveryChordlessRingOnceInOrder) {
    const RingCase& c = GetParam();
    EXPECT_EQ(Rings(MakeGraph(c.numAtoms, c.bonds)), c.rings);
}

// The lambda names each instantiated test after its case. Google Test requires these names to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Molecules, RingFinder, testing::ValuesIn(RingCases),
                         [](const testing::TestParamInfo<RingCase>& info) { return info.param.name; });

// Ring counts by size.
std::map<std::size_t, int> Sizes(const std::vector<Ring>& rings) {
    std::map<std::size_t, int> sizes;
    // The map keeps sizes in ascending order, so the whole map is compared with the expected one
    // in a single equality.
    for (const Ring& r : rings) ++sizes[r.size()];
    return sizes;
}

// Fused hexagons of a honeycomb, each given by its centre (i, j) on the lattice of centres;
// atoms are numbered in the order in which the hexagons first reach them.
std::pair<int, Bonds> Polyhex(const std::vector<std::pair<int, int>>& centres) {
    // Atom keys are coordinates rounded to thousandths, so a corner shared by neighbouring
    // hexagons maps to one atom. Hexagon (0,0) corner 4 (330°) and hexagon (1,0) corner 2 (210°)
    // both land on (866, -500).
    std::map<std::pair<long, long>, int> atoms;
    Bonds bonds;
    for (const auto& c : centres) {
        int corner[6];
        for (int k = 0; k < 6; ++k) {
            const double angle = (90.0 + 60.0 * k) * std::acos(-1.0) / 180.0;
            const double x = std::sqrt(3.0) * (c.first + 0.5 * c.second) + std::cos(angle);
            const double y = 1.5 * c.second + std::sin(angle);
            const std::pair<long, long> key(std::lround(x * 1000), std::lround(y * 1000));
            // emplace leaves an existing key untouched and returns its entry. For a new key,
            // atoms.size() is evaluated before the insertion and becomes the next free number.
            const auto found = atoms.emplace(key, int(atoms.size()));
            corner[k] = found.first->second;
        }
        // Edges shared by two hexagons are pushed once by each hexagon. MakeGraph removes the
        // repeats.
        for (int k = 0; k < 6; ++k) bonds.push_back({corner[k], corner[(k + 1) % 6]});
    }
    return {int(atoms.size()), bonds};
}

// The dodecahedron: outer face 0-4, a zigzag belt 5-14, inner face 15-19.
Bonds Dodecahedron() {
    Bonds bonds = Join(RingBonds({0, 1, 2, 3, 4}), RingBonds({15, 16, 17, 18, 19}));
    bonds = Join(bonds, RingBonds({5, 10, 6, 11, 7, 12, 8, 13, 9, 14}));
    // Spoke i joins outer atom i to belt atom i+5, and belt atom i+10 to inner atom i+15. Each of
    // the 20 atoms then has three neighbours.
    for (int i = 0; i < 5; ++i) bonds = Join(bonds, {{i, i + 5}, {i + 10, i + 15}});
    return bonds;
}

struct FrameworkCase {
    std::string name;
    int numAtoms;
    Bonds bonds;
    std::map<std::size_t, int> sizes;  // ring size -> number of chordless rings
};

const std::pair<int, Bonds> Pyrene = Polyhex({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
const std::pair<int, Bonds> Coronene = Polyhex({{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {-1, 1}, {0, -1}, {1, -1}});

// Fused rings and cages: the larger chordless rings around shared atoms and across faces.
const std::vector<FrameworkCase> FrameworkCases = {
    {"Pyrene", Pyrene.first, Pyrene.second, {{6, 4}, {12, 2}, {14, 1}}},
    {"Coronene", Coronene.first, Coronene.second, {{6, 7}, {12, 6}, {14, 6}, {16, 6}, {18, 10}}},
    {"Dodecahedrane", 20, Dodecahedron(), {{5, 12}, {9, 20}, {10, 36}, {11, 60}, {12, 40}}},
};

void PrintTo(const FrameworkCase& c, std::ostream* os) {
    *os << c.name;
}

class Frameworks : public testing::TestWithParam<FrameworkCase> {};

TEST_P(Frameworks, RingCountsBySize) {
    const FrameworkCase& c = GetParam();
    const std::vector<Ring> rings = Rings(MakeGraph(c.numAtoms, c.bonds));
    EXPECT_EQ(Sizes(rings), c.sizes);
    EXPECT_TRUE(std::is_sorted(rings.begin(), rings.end()));
    // Together with is_sorted, the absence of equal neighbours means the list strictly increases,
    // so no ring appears twice.
    EXPECT_EQ(std::adjacent_find(rings.begin(), rings.end()), rings.end());
}

INSTANTIATE_TEST_SUITE_P(Molecules, Frameworks, testing::ValuesIn(FrameworkCases),
                         [](const testing::TestParamInfo<FrameworkCase>& info) { return info.param.name; });

struct BudgetCase {
    std::string name;
    // The 474 ring atoms are 6·7 + 12·6 + 14·6 + 16·6 + 18·10, summed over the five ring sizes of
    // the Coronene framework case. A limit of 473 is therefore one short.
    udgcd::Budget budget;
    udgcd::Status status;
};

// Coronene's 35 rings hold 474 atoms in all.
const std::vector<BudgetCase> BudgetCases = {
    {"AmpleBudget", {474, 1000000}, udgcd::Status::Complete},
    {"OneRingAtomTooFew", {473, 1000000}, udgcd::Status::TooManyRingAtoms},
    {"NoRingAtoms", {0, 1000000}, udgcd::Status::TooManyRingAtoms},
    {"NoSteps", {1000000, 0}, udgcd::Status::TooManySteps},
    {"FewSteps", {1000000, 500}, udgcd::Status::TooManySteps},
};

void PrintTo(const BudgetCase& c, std::ostream* os) {
    *os << c.name;
}

class Budgets : public testing::TestWithParam<BudgetCase> {};

TEST_P(Budgets, SearchStopsAtTheFirstLimitMet) {
    const BudgetCase& c = GetParam();
    // The sentinel is seeded here as well. On a failed status the test expects an empty vector, so
    // the search must clear its output instead of leaving partial or old rings behind.
    std::vector<Ring> rings(1, Ring{99});
    EXPECT_EQ(udgcd::FindCycles<Vertex>(MakeGraph(Coronene.first, Coronene.second), rings, c.budget), c.status);
    if (c.status == udgcd::Status::Complete) {
        EXPECT_EQ(rings.size(), 35u);
    } else {
        EXPECT_TRUE(rings.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Coronene, Budgets, testing::ValuesIn(BudgetCases),
                         [](const testing::TestParamInfo<BudgetCase>& info) { return info.param.name; });

TEST(Budgets, DefaultsBoundMemoryAndTime) {
    const udgcd::Budget budget;
    EXPECT_EQ(budget.maxRingAtoms, 10000000u);
    EXPECT_EQ(budget.maxSteps, 1000000000u);
}

// Independent reference: a chordless ring is a vertex set whose induced subgraph is one
// cycle, every member having exactly two neighbours inside the set. Walking it from its
// smallest vertex towards the smaller neighbour gives the normal form.
std::vector<Ring> InducedCycles(int n, const std::vector<std::vector<bool>>& bonded) {
    std::vector<Ring> rings;
    // There are 2^n masks. With at most 14 atoms in these tests that is 16384, well within the
    // unsigned shift.
    for (unsigned mask = 0; mask < (1u << n); ++mask) {
        const auto inSet = [&](int v) { return ((mask >> v) & 1u) != 0; };
        const auto neighboursIn = [&](int v) {
            std::vector<int> nb;
            for (int w = 0; w < n; ++w)
                if (inSet(w) && bonded[v][w]) nb.push_back(w);
            return nb;
        };
        int size = 0, first = -1;
        bool twoEach = true;
        for (int v = 0; v < n; ++v) {
            if (!inSet(v)) continue;
            // Vertices are scanned in ascending order, so first is the smallest member of the set.
            if (first < 0) first = v;
            ++size;
            twoEach = twoEach && neighboursIn(v).size() == 2;
        }
        if (size < 3 || !twoEach) continue;
        Ring ring{Vertex(first)};
        // neighboursIn builds its list in ascending order, so element 0 is the smaller neighbour.
        // This gives the walk direction of the normal form.
        int previous = first, current = neighboursIn(first)[0];
        while (current != first) {
            ring.push_back(Vertex(current));
            const std::vector<int> nb = neighboursIn(current);
            // Each member has exactly two in-set neighbours here, so the next step is whichever
            // one the walk did not arrive from.
            const int next = nb[0] == previous ? nb[1] : nb[0];
            previous = current;
            current = next;
        }
        // A set made of several separate cycles passes the two-neighbour test but closes early.
        // Triangles {0,1,2} and {3,4,5} give size 6 but a walk of 3, so the set is rejected.
        if (int(ring.size()) == size) rings.push_back(ring);  // one cycle, not several
    }
    std::sort(rings.begin(), rings.end());
    return rings;
}

TEST(RingFinder, RandomGraphsGiveExactlyTheChordlessRings) {
    // A fixed seed makes every run draw the same 400 graphs, so a failing trial number can be
    // reproduced.
    std::mt19937 random(20240611u);
    int withRings = 0;
    for (int trial = 0; trial < 400; ++trial) {
        // n is drawn from 1 to 9 and the bond probability from 15 to 64 percent, covering trees,
        // single rings and dense graphs.
        const int n = 1 + int(random() % 9);
        const unsigned percent = 15 + random() % 50;
        std::vector<std::vector<bool>> bonded(n, std::vector<bool>(n, false));
        Bonds bonds;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                if (random() % 100 < percent) {
                    bonded[i][j] = bonded[j][i] = true;
                    bonds.push_back({i, j});
                }
        const std::vector<Ring> expected = InducedCycles(n, bonded);
        withRings += !expected.empty();
        ASSERT_EQ(Rings(MakeGraph(n, bonds)), expected) << "trial " << trial;
    }
    // Requires more than 100 of the 400 graphs to have at least one ring, so the comparison is not
    // passed mostly by empty lists.
    EXPECT_GT(withRings, 100);
}

// Blocks joined at single atoms and by bridges, and rings sharing atoms with other blocks:
// up to 14 atoms, checked against the reference.
TEST(RingFinder, RandomGraphsOfSeveralBlocks) {
    std::mt19937 random(77031u);
    for (int trial = 0; trial < 150; ++trial) {
        // n ranges from 6 to 14, which keeps the reference's 2^n subset scan affordable.
        const int n = 6 + int(random() % 9);
        std::vector<std::vector<bool>> bonded(n, std::vector<bool>(n, false));
        Bonds bonds;
        const auto bond = [&](int i, int j) {
            // Chords may repeat a chain bond or an earlier chord. Skipping repeats keeps bonded
            // and bonds in agreement.
            if (i == j || bonded[i][j]) return;
            bonded[i][j] = bonded[j][i] = true;
            bonds.push_back({i, j});
        };
        // A chain through all atoms in a random order, then short chords: mostly rings of few
        // atoms that share single atoms or lie apart.
        std::vector<int> order(n);
        for (int i = 0; i < n; ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        for (int i = 0; i + 1 < n; ++i) bond(order[i], order[i + 1]);
        const int chords = 1 + int(random() % 5);
        for (int c = 0; c < chords; ++c) {
            // A chord spans 2 to 5 chain steps and closes a cycle of span+1 atoms along the chain.
            // Chords that would reach past the chain's end are skipped.
            const int a = int(random() % n), span = 2 + int(random() % 4);
            if (a + span < n) bond(order[a], order[a + span]);
        }
        ASSERT_EQ(Rings(MakeGraph(n, bonds)), InducedCycles(n, bonded)) << "trial " << trial;
    }
}

}  // namespace
