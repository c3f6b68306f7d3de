#include "udgcd.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS> Graph;
typedef std::uint64_t Vertex;
typedef std::vector<Vertex> Ring;
typedef std::vector<std::pair<int, int>> Bonds;

// Adds the bonds as a bond-order matrix is scanned (lower atom first, in ascending order,
// each pair once), so that every vertex lists its neighbours in ascending order.
Graph MakeGraph(int n, Bonds bonds) {
    for (auto& b : bonds)
        if (b.first > b.second) std::swap(b.first, b.second);
    std::sort(bonds.begin(), bonds.end());
    bonds.erase(std::unique(bonds.begin(), bonds.end()), bonds.end());
    Graph g;
    for (int i = 0; i < n; ++i) boost::add_vertex(g);
    for (const auto& b : bonds) boost::add_edge(b.first, b.second, g);
    return g;
}

// A closed chain of bonds through the listed atoms.
Bonds RingBonds(const std::vector<int>& atoms) {
    Bonds bonds;
    for (std::size_t i = 0; i < atoms.size(); ++i) bonds.push_back({atoms[i], atoms[(i + 1) % atoms.size()]});
    return bonds;
}

Bonds Join(Bonds a, const Bonds& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Ring> Rings(const Graph& g) {
    return udgcd::FindCycles<Vertex>(g);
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

void PrintTo(const RingCase& c, std::ostream* os) {
    *os << c.name;
}

class RingFinder : public testing::TestWithParam<RingCase> {};

TEST_P(RingFinder, ListsEveryChordlessRingOnceInOrder) {
    const RingCase& c = GetParam();
    EXPECT_EQ(Rings(MakeGraph(c.numAtoms, c.bonds)), c.rings);
}

INSTANTIATE_TEST_SUITE_P(Molecules, RingFinder, testing::ValuesIn(RingCases),
                         [](const testing::TestParamInfo<RingCase>& info) { return info.param.name; });

TEST(RingFinder, StartVerticesComeFromBackEdges) {
    Rings(MakeGraph(10, Join(RingBonds({0, 1, 2, 3, 4, 5}), RingBonds({4, 6, 7, 8, 9, 5}))));
    EXPECT_EQ(udgcd::CycleDetector<Vertex>::v_source_vertex, Ring({5, 6}));
    // The second back edge, 3-1, touches the start vertex 3 already listed.
    Rings(MakeGraph(4, {{0, 1}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}));
    EXPECT_EQ(udgcd::CycleDetector<Vertex>::v_source_vertex, Ring({3}));
    // Every search starts afresh.
    Rings(MakeGraph(3, {{0, 1}, {1, 2}}));
    EXPECT_TRUE(udgcd::CycleDetector<Vertex>::v_source_vertex.empty());
}

TEST(RingFinder, ExplorationRecordsWalksInNeighbourOrder) {
    const Graph g = MakeGraph(10, Join(RingBonds({0, 1, 2, 3, 4, 5}), RingBonds({4, 6, 7, 8, 9, 5})));
    std::vector<Ring> paths(1, Ring{5});
    std::vector<Ring> walks;
    udgcd::explore<Vertex>(5, g, paths, walks);
    const std::vector<Ring> fromFive = {{5, 0, 1, 2, 3, 4, 5},
                                        {5, 4, 3, 2, 1, 0, 5},
                                        {5, 4, 6, 7, 8, 9, 5},
                                        {5, 9, 8, 7, 6, 4, 3, 2, 1, 0, 5},
                                        {5, 9, 8, 7, 6, 4, 5}};
    EXPECT_EQ(walks, fromFive);
    EXPECT_EQ(paths, std::vector<Ring>(1, Ring{5}));

    paths.assign(1, Ring{6});
    udgcd::explore<Vertex>(6, g, paths, walks);
    const std::vector<Ring> fromSix = {{6, 4, 3, 2, 1, 0, 5, 4},
                                       {6, 4, 5, 0, 1, 2, 3, 4},
                                       {6, 4, 5, 9, 8, 7, 6},
                                       {6, 7, 8, 9, 5, 0, 1, 2, 3, 4, 5},
                                       {6, 7, 8, 9, 5, 4, 3, 2, 1, 0, 5},
                                       {6, 7, 8, 9, 5, 4, 6}};
    EXPECT_EQ(std::vector<Ring>(walks.begin() + 5, walks.end()), fromSix);

    // Only rings walked both ways survive, in the direction recorded first.
    EXPECT_EQ(udgcd::RemoveOppositePairs(walks),
              std::vector<Ring>({{5, 0, 1, 2, 3, 4, 5}, {5, 4, 6, 7, 8, 9, 5}, {6, 4, 5, 9, 8, 7, 6}}));
}

TEST(RingFinder, PairingDropsUnpairedAndTailedWalks) {
    EXPECT_TRUE(udgcd::RemoveOppositePairs(std::vector<Ring>{{0, 1, 2, 0}}).empty());
    // A ring reached along a tail, walked both ways round.
    EXPECT_TRUE(udgcd::RemoveOppositePairs(std::vector<Ring>{{3, 0, 1, 2, 0}, {3, 0, 2, 1, 0}}).empty());
    EXPECT_EQ(udgcd::RemoveOppositePairs(std::vector<Ring>{{0, 1, 2, 0}, {1, 2, 3, 1}, {0, 2, 1, 0}}),
              std::vector<Ring>({{0, 1, 2, 0}}));
}

TEST(RingFinder, NormalFormSortingAndRepeats) {
    EXPECT_EQ(udgcd::GetSortedTrimmed(Ring{5, 4, 6, 7, 8, 9, 5}), Ring({4, 5, 9, 8, 7, 6}));
    EXPECT_EQ(udgcd::GetSortedTrimmed(Ring{3, 0, 1, 2, 3}), Ring({0, 1, 2, 3}));
    EXPECT_EQ(udgcd::GetSortedTrimmed(Ring{2, 7, 4, 9, 3, 2}), Ring({2, 3, 9, 4, 7}));
    Ring rotated{7, 3, 1, 4};
    udgcd::PutSmallestElemFirst(rotated);
    EXPECT_EQ(rotated, Ring({1, 4, 7, 3}));
    // Sorted element by element as unsigned numbers, a prefix first, each ring once.
    EXPECT_EQ(udgcd::RemoveIdentical(std::vector<Ring>{
                  {10, 11, 12, 10}, {4, 5, 9, 8, 7, 6, 4}, {2, 0, 1, 2}, {6, 4, 5, 9, 8, 7, 6}, {1, 0, 2, 3, 1}}),
              std::vector<Ring>({{0, 1, 2}, {0, 1, 3, 2}, {4, 5, 9, 8, 7, 6}, {10, 11, 12}}));
}

TEST(RingFinder, ChordFilterTestsEveryNonAdjacentPair) {
    // Cubane: its three six-membered rings with a chord from the last atom to atom 2,
    // the chordless faces and six-membered rings, and a triangle that needs no test.
    const Graph cubane = MakeGraph(8, CubaneBonds);
    const std::vector<Ring> rings = {{0, 1, 2, 3}, {0, 3, 7, 6, 5, 4}, {1, 2, 6, 7, 4, 5},
                                     {2, 3, 7, 4, 5, 6}, {0, 1, 2, 6, 7, 4}, {0, 1, 2, 6, 5, 4}};
    EXPECT_EQ(udgcd::RemoveNonChordless(rings, cubane), std::vector<Ring>({{0, 1, 2, 3}, {0, 1, 2, 6, 7, 4}}));
    const Graph triangle = MakeGraph(3, RingBonds({0, 1, 2}));
    EXPECT_EQ(udgcd::RemoveNonChordless(std::vector<Ring>{{0, 1, 2}}, triangle), std::vector<Ring>({{0, 1, 2}}));
}

TEST(RingFinderDeathTest, InvariantsStopTheProcess) {
    EXPECT_DEATH(udgcd::GetSortedTrimmed(Ring{0, 1, 2}), "src/udgcd: Assertion `v_in.front\\(\\) == v_in.back\\(\\)'");
    EXPECT_DEATH(udgcd::GetSortedTrimmed(Ring{0, 0}), "Assertion `v_in.size\\(\\) > 2'");
    EXPECT_DEATH(udgcd::RemoveIdentical(std::vector<Ring>{}), "Assertion `v_cycles.size\\(\\)'");
    EXPECT_DEATH(udgcd::RemoveOppositePairs(std::vector<Ring>{}), "Assertion `v_cycles.size\\(\\)'");
    const Graph g = MakeGraph(1, {});
    std::vector<Ring> paths, walks;
    EXPECT_DEATH(udgcd::explore<Vertex>(0, g, paths, walks), "Assertion `vv_paths.size\\(\\)>0'");
}

// Independent reference: a chordless ring is a vertex set whose induced subgraph is one
// cycle, every member having exactly two neighbours inside the set. Walking it from its
// smallest vertex towards the smaller neighbour gives the normal form.
std::vector<Ring> InducedCycles(int n, const std::vector<std::vector<bool>>& bonded) {
    std::vector<Ring> rings;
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
            if (first < 0) first = v;
            ++size;
            twoEach = twoEach && neighboursIn(v).size() == 2;
        }
        if (size < 3 || !twoEach) continue;
        Ring ring{Vertex(first)};
        int previous = first, current = neighboursIn(first)[0];
        while (current != first) {
            ring.push_back(Vertex(current));
            const std::vector<int> nb = neighboursIn(current);
            const int next = nb[0] == previous ? nb[1] : nb[0];
            previous = current;
            current = next;
        }
        if (int(ring.size()) == size) rings.push_back(ring);  // one cycle, not several
    }
    std::sort(rings.begin(), rings.end());
    return rings;
}

TEST(RingFinder, RandomGraphsGiveExactlyTheChordlessRings) {
    std::mt19937 random(20240611u);
    int withRings = 0;
    for (int trial = 0; trial < 400; ++trial) {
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
    EXPECT_GT(withRings, 100);
}

}  // namespace
