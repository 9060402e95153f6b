// The possession lists replace what came before whole: a later item on the
// same slot wins, the mount roster keeps the selection inside the list and
// shows its page, and the ridden mount updates its entry.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/log.hpp"
#include "world_events/arms/possessions.hpp"

using namespace yeln_client::net::server_event_apply;
namespace items = yeln_protocol::items;
namespace pet = yeln_dfm_client::controller::pet;

namespace {

// Rarity and quantity are set to values other than one and nothing, so the tests can see them
// carried over; the rarity comes out as the lower-case text "purple".
items::InventoryItemDto item(std::string id, std::uint32_t slot) {
    items::InventoryItemDto i;
    i.instance_id = std::move(id);
    i.slot_index = slot;
    i.rarity = items::ItemRarity::Purple;
    i.quantity = 2;
    return i;
}

TEST(Possessions, ALaterItemOnTheSameSlotWins) {
    // The result is keyed by slot. Slot 3 is given twice, so three items make two entries and "c"
    // replaces "a".
    const auto backpack = backpack_items({item("a", 3), item("b", 1), item("c", 3)});
    ASSERT_EQ(backpack.size(), 2u);
    EXPECT_EQ(backpack.at(3).instance_id, "c");
    EXPECT_EQ(backpack.at(3).rarity, "purple");
    EXPECT_EQ(backpack.at(1).quantity, 2u);

    items::EquippedItemDto first, second, other;
    first.slot_key = second.slot_key = "armor";
    other.slot_key = "weapon";
    first.instance_id = "old";
    second.instance_id = "new";
    // The two armor items are not next to each other, so the rule has to hold across the whole
    // list and not only for neighbours.
    const auto worn = items_by_slot_key(std::vector{first, other, second});
    ASSERT_EQ(worn.size(), 2u);
    EXPECT_EQ(worn.at("armor").instance_id, "new");
}

TEST(Possessions, OddSlotsAreKeptAndWarnedAboutOncePerSession) {
    engine::log::Capture log;
    // Remembers which warnings have been given. The same object goes into both calls below, which
    // is what makes "once per session" hold across lists.
    WorldRecordBounds bounds;
    // Valid slots are 0 to 119, so BACKPACK_SLOTS is the first one outside. Four items give three
    // entries because "b" takes slot 3 from "a".
    const auto first = backpack_items({item("a", 3), item("far", BACKPACK_SLOTS), item("b", 3), item("huge", 4000000000u)},
                                      &bounds);
    ASSERT_EQ(first.size(), 3u) << "nothing the server stored is dropped";
    EXPECT_EQ(first.at(BACKPACK_SLOTS).instance_id, "far");
    EXPECT_EQ(first.at(4000000000u).instance_id, "huge");
    EXPECT_EQ(first.at(3).instance_id, "b") << "the later item on a slot still wins";
    // Two items lie outside the slots, yet there is one line: the warning is given per session and
    // not per item.
    EXPECT_EQ(log.count_containing("outside the 120 slots"), 1u);
    EXPECT_EQ(log.count_containing("two items of one backpack list"), 1u);

    (void)backpack_items({item("c", 500), item("d", 7), item("e", 7)}, &bounds);
    // The log has not been cleared, so the count of one is still the line from the first list.
    EXPECT_EQ(log.count_containing("outside the 120 slots"), 1u) << "once per session";
    EXPECT_EQ(log.count_containing("two items of one backpack list"), 1u);
    EXPECT_EQ(log.count_containing("item c"), 0u);

    log.clear();
    // Without a fresh object the silence below would prove nothing, since both warnings have
    // already been used up.
    bounds = WorldRecordBounds{};
    (void)backpack_items({item("a", 0), item("b", 119)}, &bounds);
    EXPECT_EQ(log.records().size(), 0u) << "the slots there are say nothing";
}

TEST(Possessions, AListPastTheBoundKeepsItsFirstItems) {
    engine::log::Capture log;
    WorldRecordBounds bounds;
    std::vector<items::InventoryItemDto> list;
    // Each item gets a slot of its own, so none replaces another and the size below is set by the
    // bound alone. The items kept are those with index 0 to MAX_BACKPACK_ITEMS - 1.
    for (std::uint32_t i = 0; i < MAX_BACKPACK_ITEMS + 10; ++i) list.push_back(item("i" + std::to_string(i), i));
    const auto backpack = backpack_items(list, &bounds);
    EXPECT_EQ(backpack.size(), MAX_BACKPACK_ITEMS);
    EXPECT_TRUE(backpack.contains(0));
    EXPECT_FALSE(backpack.contains(MAX_BACKPACK_ITEMS));
    EXPECT_EQ(log.count_containing("backpack items at once"), 1u);
}

items::CharacterMountDto mount(std::string id) {
    items::CharacterMountDto m;
    m.instance_id = std::move(id);
    m.body_stem = "MOUNT_HORSE01";
    m.speed = 5;
    return m;
}

TEST(Possessions, ARosterKeepsTheSelectionInsideTheListAndShowsItsPage) {
    struct Case {
        std::size_t mounts;
        std::uint64_t selected_before;
        std::uint64_t selected, page_start;
    };
    // The selection is held to the last mount, or to 0 in an empty list, and the page starts at
    // the multiple of three at or below it. With 4 mounts and 7 selected, the selection becomes 3
    // and the page starts at 3; with 2 selected it stays 2 and the page starts at 0.
    const Case cases[] = {{0, 5, 0, 0}, {4, 7, 3, 3}, {4, 2, 2, 0}, {7, 6, 6, 6}};
    for (const auto& c : cases) {
        pet::DfmPetState pets;
        pets.selected = c.selected_before;
        std::vector<items::CharacterMountDto> roster;
        for (std::size_t i = 0; i < c.mounts; ++i) roster.push_back(mount("m" + std::to_string(i)));
        const auto after = with_mount_roster(pets, roster);
        EXPECT_EQ(after.mounts.size(), c.mounts);
        EXPECT_EQ(after.selected, c.selected) << c.mounts << " mounts, selected " << c.selected_before;
        EXPECT_EQ(after.page_start, c.page_start) << c.mounts << " mounts, selected " << c.selected_before;
    }
}

TEST(Possessions, RidingSetsTheActiveMountAndItsEntryAndDismountingClearsIt) {
    auto pets = with_mount_roster({}, {mount("a"), mount("b")});
    auto faster = mount("b");
    faster.speed = 9;
    faster.body_stem = "MOUNT_TIGER01";
    faster.body_texture_stem = "MOUNT_TIGER01_TX";
    // The entry is found by instance id. Speed and both stems are taken from the ridden mount,
    // while the entry of "a" keeps its speed of 5.
    pets = with_ridden_mount(pets, faster);
    EXPECT_EQ(pets.active_mount_id, std::optional<std::string>("b"));
    EXPECT_EQ(pets.mounts[1].speed, 9u);
    EXPECT_EQ(pets.mounts[1].body_stem, "MOUNT_TIGER01");
    EXPECT_EQ(pets.mounts[1].body_texture_stem, "MOUNT_TIGER01_TX");
    EXPECT_EQ(pets.mounts[0].speed, 5u);
    // No ridden mount means dismounting: the active id is cleared.
    pets = with_ridden_mount(pets, std::nullopt);
    EXPECT_FALSE(pets.active_mount_id);
}

TEST(Possessions, AnItemUseSaysWhetherItWorked) {
    EXPECT_EQ(item_use_line({true, "Potion used"}), "System: Potion used");
    EXPECT_EQ(item_use_line({false, "Too far"}), "Item use failed: Too far");
}

}  // namespace
