/*
 * Checks the block of integer cell triples that LatticePoint(3, K) lists: (2K+1)^3 distinct cells
 * within K of the origin, closed under inversion. It also pins their exact order and confirms that
 * the long-range hooks return zero.
 */
#include "LatticePoint.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

using quenvar::LatticePoint;

TEST(LatticePoint, FirstShellOrder) {
    // The origin first, then the cells with c nonzero, then those with c zero and b nonzero, then
    // (±1, 0, 0); within each group a runs from 1 down to -1. This gives 1 + 18 + 6 + 2 = 27
    // cells.
    const std::vector<int> expected = {
        0, 0, 0,   1, 1, 1,   1, 1, -1,   1, 0, 1,   1, 0, -1,  1, -1, 1,   1, -1, -1,
        0, 1, 1,   0, 1, -1,  0, 0, 1,    0, 0, -1,  0, -1, 1,  0, -1, -1,  -1, 1, 1,
        -1, 1, -1, -1, 0, 1,  -1, 0, -1,  -1, -1, 1, -1, -1, -1, 1, 1, 0,   1, -1, 0,
        0, 1, 0,   0, -1, 0,  -1, 1, 0,   -1, -1, 0, 1, 0, 0,   -1, 0, 0};
    const LatticePoint lp(3, 1);
    EXPECT_EQ(lp.GetNumCells(), 27);
    EXPECT_EQ(lp.GetCells(), expected);
}

TEST(LatticePoint, SecondShellStartsAndEndsAsExpected) {
    const LatticePoint lp(3, 2);
    const std::vector<int>& c = lp.GetCells();
    ASSERT_EQ(lp.GetNumCells(), 125);
    // The first 81 ints, the 27 cells of the first shell, are the whole block for K = 1, so shell
    // 2 is only appended.
    EXPECT_EQ(std::vector<int>(c.begin(), c.begin() + 81), LatticePoint(3, 1).GetCells());
    // Shell 2 opens with (2, 2, 2), (2, 2, -2), (2, 1, 2) and (2, 1, -2).
    EXPECT_EQ(std::vector<int>(c.begin() + 81, c.begin() + 93),
              (std::vector<int>{2, 2, 2, 2, 2, -2, 2, 1, 2, 2, 1, -2}));
    // The last 15 ints are the last five cells.
    EXPECT_EQ(std::vector<int>(c.end() - 15, c.end()),
              (std::vector<int>{-2, -1, 1, 2, -1, 0, -2, -1, 0, 2, -1, -1, -2, -1, -1}));
}

TEST(LatticePoint, EveryCellOnceAndClosedUnderInversion) {
    for (int K = 1; K <= 4; ++K) {
        const LatticePoint lp(3, K);
        const std::vector<int>& c = lp.GetCells();
        ASSERT_EQ(lp.GetNumCells(), (2 * K + 1) * (2 * K + 1) * (2 * K + 1));
        std::set<std::array<int, 3>> cells;
        for (int i = 0; i < lp.GetNumCells(); ++i) {
            const std::array<int, 3> t = {c[3 * i], c[3 * i + 1], c[3 * i + 2]};
            for (int v : t) EXPECT_LE(std::abs(v), K);
            EXPECT_TRUE(cells.insert(t).second) << "duplicate cell";
        }
        for (const auto& t : cells) EXPECT_TRUE(cells.count({-t[0], -t[1], -t[2]}));
    }
    EXPECT_EQ(LatticePoint(3, 0).GetCells(), (std::vector<int>{0, 0, 0}));
    // A negative K is treated like zero: only the home cell.
    EXPECT_EQ(LatticePoint(3, -2).GetNumCells(), 1);
}

// The block is the only bound of the sums: the long-range hooks add nothing, whatever the cell.
TEST(LatticePoint, LongRangeHooksAddNothing) {
    const LatticePoint lp(3, 2);
    EXPECT_EQ(lp.GetMaxL(), 8);
    const pravex::Vec3D a(7.5, 0, 0), b(-1.1, 8.4, 0), c(-0.3, 0.6, 9.5);
    // Both with a parameter list and with an empty one, the result is exactly zero.
    EXPECT_EQ(lp.CalcLongRangedMultipoleEnergy({1.0, 0.5, 3.4, -1.0, 0.5, 3.4}, a, b, c), 0.0);
    EXPECT_EQ(lp.CalcLongRangedMultipoleEnergy({}, a, b, c), 0.0);
}
