#include <gtest/gtest.h>

#include "task/world_session.hpp"

using namespace yeln_net_client;
using namespace yeln_net_client::task;

namespace {
SequencedPosition pos(std::uint64_t n) { return SequencedPosition{{}, n}; }
}  // namespace

TEST(WriterOrder, PositionBeforeControlKeepsSequenceOrder) {
    struct Case {
        const char* what;
        std::optional<std::uint64_t> preceding;
        std::optional<std::uint64_t> slot;  // a new, unseen slot value
        std::uint64_t control;
        std::uint64_t last_sent;
        std::optional<std::uint64_t> expect;
        bool slot_seen_after;
    };
    const Case cases[] = {
        {"newer slot value than the carried one", 7, 9, 10, 5, 9, true},
        {"slot value after the control stays for later", 7, 12, 10, 5, 7, false},
        {"equal numbers: the slot's copy", 8, 8, 10, 5, 8, true},
        {"carried position already sent", 4, std::nullopt, 10, 5, std::nullopt, false},
        {"nothing waiting", std::nullopt, std::nullopt, 10, 0, std::nullopt, false},
        {"first position of the session", 1, std::nullopt, 2, 0, 1, false},
        {"position equal to the last sent is not sent again", 5, 5, 10, 5, std::nullopt, true},
    };
    for (const auto& c : cases) {
        PositionSlot slot;
        slot.writers = 1;
        std::uint64_t seen = 0;
        if (c.slot) {
            slot.write(pos(*c.slot));
        }
        const auto before_version = slot.version;
        std::optional<SequencedPosition> preceding;
        if (c.preceding) preceding = pos(*c.preceding);
        const auto got = position_before_control(slot, seen, c.control, preceding, c.last_sent);
        EXPECT_EQ(got ? std::optional<std::uint64_t>(got->sequence) : std::nullopt, c.expect) << c.what;
        if (c.slot) {
            EXPECT_EQ(seen == before_version, c.slot_seen_after) << c.what;
        }
    }
    // A closed slot offers nothing.
    PositionSlot closed;
    closed.write(pos(3));
    std::uint64_t seen = 0;
    EXPECT_FALSE(position_before_control(closed, seen, 10, std::nullopt, 0));
}
