// The bookkeeping behind the bounds on server records: fixed one-second
// windows of new arrivals, and the arrival order that lets the oldest go.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "world_events/record_bounds.hpp"

using namespace yeln_client::net::server_event_apply;

namespace {

TEST(SpawnWindow, AdmitsTheSharePerSecondAndStartsOverOnANewSecondOrAnOddClock) {
    SpawnWindow w;
    EXPECT_TRUE(w.admit(10.0, 2));
    EXPECT_TRUE(w.admit(10.4, 2));
    // The window began at 10.0 and its share of two is used up; 10.9 is still inside it.
    EXPECT_FALSE(w.admit(10.9, 2));
    EXPECT_EQ(w.room(10.99, 2), 0u);
    EXPECT_EQ(w.room(11.0, 2), 2u) << "a second after the window began";
    EXPECT_TRUE(w.admit(11.0, 2));
    EXPECT_TRUE(w.admit(11.1, 2));
    // The window begun at 11.0 is full, so this is admitted only because a clock behind the
    // window's start begins a new one.
    EXPECT_TRUE(w.admit(5.0, 2)) << "a clock that went back";
    EXPECT_TRUE(w.admit(std::numeric_limits<double>::quiet_NaN(), 2));
    // A NaN stored as the start would make each later comparison false, so it must not be kept.
    EXPECT_TRUE(std::isfinite(w.started_at));
    // A share of zero admits nobody, not even in a fresh window.
    EXPECT_FALSE(SpawnWindow{}.admit(0.0, 0));
}

TEST(ArrivalOrder, TheOldestGoesFirstAndAReturnCountsAsNew) {
    ArrivalOrder order;
    for (const char* id : {"a", "b", "c", "d"}) order.note(id);
    // The order becomes b, c, d, a; without c that leaves b, d, a.
    order.note("a");  // arrived again: now the newest
    order.forget("c");
    EXPECT_EQ(order.size(), 3u);
    EXPECT_EQ(order.take_oldest(), "b");
    EXPECT_EQ(order.take_oldest(), "d");
    EXPECT_EQ(order.take_oldest(), "a");
    EXPECT_EQ(order.take_oldest(), std::nullopt);
    EXPECT_EQ(order.size(), 0u);
}

TEST(ArrivalOrder, ChurnWithoutEndKeepsTheOrderRight) {
    ArrivalOrder order;
    order.note("keeper");
    // Each id is forgotten right after it is noted, so "keeper" must still be the oldest after
    // 100000 rounds.
    for (int i = 0; i < 100000; ++i) {
        order.note("x" + std::to_string(i));
        order.forget("x" + std::to_string(i));
    }
    order.note("last");
    order.retain([](const std::string& id) { return id != "last"; });
    EXPECT_EQ(order.size(), 1u);
    EXPECT_EQ(order.take_oldest(), "keeper");
    EXPECT_EQ(order.take_oldest(), std::nullopt);
}

}  // namespace
