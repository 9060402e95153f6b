#pragma once
// Three small controllers: the answers of the shared input and message
// boxes, the backpack's money and arrange buttons, and the messenger's page
// buttons. The screens that use the resources fill the rest of them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/ecs/system_param.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_protocol/guild.hpp"
#include "yeln_protocol/items.hpp"

namespace yeln_dfm_client::controller::dialog {

struct DfmDialogState {
    std::optional<std::string> input_answer;  // "" after OK, none after Cancel
    std::optional<bool> confirm_answer;       // readers take it and put none back
    // The screen that holds the shared message box; none: free.
    std::optional<std::string> message_box_owner;
    // The screen that holds the shared input box; none: free.
    std::optional<std::string> input_box_owner;
    bool operator==(const DfmDialogState&) const = default;
};

// The message box serves one screen at a time. A claim succeeds when the box
// is free or already the caller's, and clears an answer left over from an
// earlier use, so the new owner never reads someone else's "yes".
bool claim_message_box(DfmDialogState& state, std::string_view owner);
bool holds_message_box(const DfmDialogState& state, std::string_view owner);
// Frees the box if `owner` holds it; its unread answer goes with it.
void release_message_box(DfmDialogState& state, std::string_view owner);
// The same rules for the shared input box: a claim clears a stale answer,
// only the holder reads one, and closing the box frees it.
bool claim_input_box(DfmDialogState& state, std::string_view owner);
bool holds_input_box(const DfmDialogState& state, std::string_view owner);
void release_input_box(DfmDialogState& state, std::string_view owner);

// The inventory itself joins this with the inventory snapshot.
// One backpack item as the server lists it; the rarity is its word.
struct DfmBackpackItem {
    std::string instance_id, template_id, display_name, description, icon_path, item_kind;
    std::string rarity;
    std::uint32_t quantity = 0;
    std::optional<yeln_protocol::items::EquipmentTooltipDto> equipment;
    bool operator==(const DfmBackpackItem&) const = default;
};

struct DfmBackpackState {
    std::map<std::uint32_t, DfmBackpackItem> items;  // by slot index
    std::uint64_t counter = 0;
    std::uint64_t crowns = 0, shillings = 0, soul_crowns = 0, soul_shillings = 0;
    bool money_toggle = true;
    bool operator==(const DfmBackpackState&) const = default;
};

// One blacklist row of the messenger; `id` is the character id as listed.
struct DfmMsnBlockedEntry {
    std::string id;
    std::string name;
    bool operator==(const DfmMsnBlockedEntry&) const = default;
};

// One friend row: texts as the list shows them.
struct DfmMsnFriendEntry {
    std::string character_id;
    std::string name;
    std::string class_name;
    std::string level;
    std::string region;
    bool online = false;
    bool operator==(const DfmMsnFriendEntry&) const = default;
};

struct DfmMsnState {
    // The active tab: 0 friends, 1 enemies, 2 blacklist, 3 guild, 4 legion, 5 kingdom, 6 realm.
    std::uint32_t page = 0;
    std::vector<DfmMsnFriendEntry> friends;
    // Private chat from these names is dropped.
    std::vector<DfmMsnBlockedEntry> blocked;
    std::optional<yeln_protocol::guild::GuildDto> guild;
    std::optional<yeln_protocol::guild::LegionDto> legion;
    // Row indexes into the lists above, until their next rebuild.
    std::optional<std::size_t> selected_friend, selected_blocked, selected_guild_member;
    bool operator==(const DfmMsnState&) const = default;
};

// Records the boxes' answers; a message box that closes while held and
// unanswered answers "no".
void tick_dialog_controller(engine::MessageReader<form::lifecycle::DfmControlActivated> activations,
                            engine::MessageReader<form::lifecycle::DfmFormClosed> closed,
                            engine::ResMut<DfmDialogState> dialog);
void tick_backpack_controller(engine::MessageReader<form::lifecycle::DfmControlActivated> activations,
                              engine::ResMut<DfmBackpackState> backpack,
                              engine::MessageWriter<form::lifecycle::DfmFormToggled> toggles);
void tick_msn_controller(engine::MessageReader<form::lifecycle::DfmControlActivated> activations,
                         engine::ResMut<DfmMsnState> msn);

// Registers this module's resources and systems; DfmClientPlugin adds it.
void plugin(engine::App& app);

}  // namespace yeln_dfm_client::controller::dialog
