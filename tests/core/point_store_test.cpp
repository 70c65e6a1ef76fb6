// The state's point arrays: read as their start values until written, and
// copied and assigned as whole arrays are.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "core/state.h"

namespace {

using core::Curve;
using core::PointStore;

TEST(PointStore, ReadsItsStartValuesUntilWritten) {
    const Curve fresh;
    for (std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{core::pointCapacity}}) {
        EXPECT_EQ(fresh.x[i], 0.0f);
        EXPECT_EQ(fresh.y[i], 0.0f);
        EXPECT_TRUE(std::isnan(fresh.dy[i])) << i;
    }
    Curve c;
    c.dy[3] = 1.5f;
    EXPECT_EQ(c.dy[3], 1.5f);
    EXPECT_TRUE(std::isnan(c.dy[2]));  // the rest keeps the start value
    EXPECT_TRUE(std::isnan(c.dy[4]));
    c = Curve{};  // a curve cleared: noValue again
    EXPECT_TRUE(std::isnan(c.dy[3]));
}

TEST(PointStore, CopiesAreArraysOfTheirOwn) {
    Curve a;
    a.x[1] = 10;
    a.y[1] = 20;
    Curve b = a;
    b.x[1] = 11;
    EXPECT_EQ(a.x[1], 10);
    EXPECT_EQ(b.y[1], 20);
    // Assigned over a written array: the values, in the array's own memory,
    // as a PointArray keeps its place; an unwritten one gives its start values.
    const float* place = &b.x[1];
    b = a;
    EXPECT_EQ(&b.x[1], place);
    EXPECT_EQ(b.x[1], 10);
    b = Curve{};
    EXPECT_EQ(&b.x[1], place);
    EXPECT_EQ(b.x[1], 0);
    EXPECT_TRUE(std::isnan(b.dy[1]));
    Curve moved = std::move(a);
    EXPECT_EQ(moved.x[1], 10);
    Curve other = moved;
    EXPECT_TRUE(other.x == moved.x);
    other.x[2] = 1;
    EXPECT_FALSE(other.x == moved.x);
    core::PointArray whole{};
    whole[5] = 7;
    moved.y = whole;
    EXPECT_EQ(moved.y.array(), whole);
}

}  // namespace
