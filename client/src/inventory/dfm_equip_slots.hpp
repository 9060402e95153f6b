#pragma once
// The equipment window's interactive side: icons of the worn items and
// cosmetics in their slot panels, the cosmetic tooltip, taking things off
// with a right click, and spending attribute points one request at a time.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "core/equipped_items.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"
#include "engine/render/image.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "inventory/dfm_equip_ui.hpp"
#include "core/stand_in_icon.hpp"
#include "inventory/load_backoff.hpp"
#include "scene/scene_state.hpp"
#include "yeln_dfm_client/controller/skill.hpp"
#include "yeln_dfm_client/skin/atlas_cache.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::dfm_equip_ui {

struct SlotPanel {
    std::string_view slot_key;
    std::string_view panel;
};

inline constexpr std::array<SlotPanel, 19> ITEM_SLOT_PANELS{{{"weapon", "PanelHandR"},
                                                             {"armor", "PanelArmor"},
                                                             {"helmet", "PanelHelmet"},
                                                             {"gloves", "PanelGlove"},
                                                             {"boots", "PanelBoot"},
                                                             {"belt", "PanelBelt"},
                                                             {"cape", "PanelCloak"},
                                                             {"knee_left", "PanelKneeL"},
                                                             {"knee_right", "PanelKneeR"},
                                                             {"shield", "PanelHandL"},
                                                             {"necklace", "PanelAmulet"},
                                                             {"ring", "PanelRingL"},
                                                             {"ring_right", "PanelRingR"},
                                                             {"earring_left", "PanelEarL"},
                                                             {"earring_right", "PanelEarR"},
                                                             {"armband_left", "PanelArmL"},
                                                             {"armband_right", "PanelArmR"},
                                                             {"shoulder_left", "PanelShouL"},
                                                             {"shoulder_right", "PanelShouR"}}};

inline constexpr std::array<SlotPanel, 6> COSMETIC_SLOT_PANELS{{{"head", "PanelFashionHelm"},
                                                                {"body", "PanelFashion"},
                                                                {"back", "PanelJewel1"},
                                                                {"weapon", "PanelJewel2"},
                                                                {"right_hand", "PanelHandR"},
                                                                {"gloves", "PanelGlove"}}};

inline constexpr std::uint32_t ATTRIBUTE_PLUS_COMPONENT = 1212;
inline constexpr double ATTRIBUTE_SEND_INTERVAL = 0.08;
// How long a spend sent waits for the server's answer while it holds its point.
inline constexpr double ATTRIBUTE_ANSWER_SECONDS = 10.0;

// The key a plus button's tag sends: "str", "dex", "int", "sta", "con", "kar".
std::optional<std::string_view> attribute_key_for_tag(std::uint32_t tag);

struct DfmEquippedItemIcon {
    std::string slot_key;
    std::string instance_id;
    bool operator==(const DfmEquippedItemIcon&) const = default;
};

struct DfmCosmeticItemIcon {
    std::string slot_key;
    std::string instance_id;
    bool operator==(const DfmCosmeticItemIcon&) const = default;
};

struct DfmCosmeticTooltipRoot {
    std::string instance_id;
    bool operator==(const DfmCosmeticTooltipRoot&) const = default;
};

// Spends wait here so that no more are in flight than the server last said
// the character has points for, and leave one at a time. A spend stops being
// in flight once the points show it taken off or a character record has
// answered it: one the server refused never comes off the points, and would
// otherwise hold its point for good. One that nothing answers for
// ATTRIBUTE_ANSWER_SECONDS stops too, for a server may drop a refusal unsaid.
struct PendingAttributeSpends {
    std::deque<std::string> queue;
    std::optional<std::uint32_t> points_snapshot;
    std::uint32_t queued_count = 0;
    std::optional<yeln_types::CharacterId> character_id;
    double next_send_at = 0.0;
    // When each spend sent that no record has followed yet left, oldest
    // first; the spends answered since the last click; the records applied
    // when last looked at.
    std::deque<double> unanswered;
    std::uint32_t answered = 0;
    std::uint64_t records_seen = 0;

    void clear();
    // One plus-button click with the remaining points the profile reports
    // and the character records applied so far; true when a spend was queued.
    bool queue_click(const yeln_types::CharacterId& character, std::uint32_t remaining, std::uint64_t records,
                     double now, std::string_view key);
    // The key to send now, if one is due; moves the next send time on.
    std::optional<std::string> take_due(double now, std::uint64_t records);
    // Each record applied since last looked at answers the oldest spend sent;
    // a spend left unanswered too long counts as answered.
    void note_answers(std::uint64_t records, double now);
    bool operator==(const PendingAttributeSpends&) const = default;
};

// Where a tooltip of this size goes beside an icon (logical pixels): to its
// right, or to its left when the right would leave the window; clamped into
// the window when there is exactly one.
struct IconRect {
    float left = 0, top = 0, width = 0, height = 0;
};
struct WindowSize {
    float width = 0, height = 0;
};
glm::vec2 cosmetic_tooltip_position(const IconRect& icon, std::optional<WindowSize> window);

// A caption box of the cosmetic tooltip: left 8, 344 wide, at `top`.
engine::Entity spawn_tooltip_text(engine::Commands& commands, std::string text, std::uint32_t color, float font_size,
                                  float top, float height);

struct SlotImages {
    engine::ResOpt<scene_state::DurizIrirCatalog> game_data;
    engine::ResMut<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache> atlas;
    engine::ResMutOpt<engine::Assets<engine::Image>> images;
};

struct SlotQueries {
    engine::Query<engine::Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&> roots;
    ChildrenQuery children;
    ControlQuery controls;
};

void tick_equipment_slots(engine::Commands commands, SlotQueries q, engine::Res<EquippedItemsState> equipped,
                          SlotImages images, engine::Query<engine::Entity, const DfmEquippedItemIcon&> icons,
                          engine::Local<inventory_load_backoff::LoadBackoff> backoff,
                          engine::Local<stand_in_icon::StandInIcon> stand_in);
void tick_cosmetic_slot_icons(engine::Commands commands, SlotQueries q, engine::Res<EquippedCosmeticsState> equipped,
                              SlotImages images, engine::Query<engine::Entity, const DfmCosmeticItemIcon&> icons,
                              engine::Local<inventory_load_backoff::LoadBackoff> backoff,
                              engine::Local<stand_in_icon::StandInIcon> stand_in);

void tick_cosmetic_tooltip(engine::Commands commands, engine::Res<EquippedCosmeticsState> cosmetics,
                           engine::Query<const engine::Window&> windows,
                           engine::Query<const DfmCosmeticItemIcon&, const engine::Interaction&,
                                         const engine::ComputedNode&, const engine::UiGlobalTransform&>
                               icons,
                           engine::Query<engine::Entity, const DfmCosmeticTooltipRoot&> roots);

void unequip_item_on_right_click(engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
                                 engine::Query<const DfmEquippedItemIcon&, const engine::Interaction&> icons,
                                 engine::MessageWriter<yeln_net_client::SendWorldMessage> sends);
void unequip_cosmetic_on_right_click(engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
                                     engine::Query<const DfmCosmeticItemIcon&, const engine::Interaction&> icons,
                                     engine::MessageWriter<yeln_net_client::SendWorldMessage> sends);

void queue_attribute_spends(engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations,
                            engine::ResOpt<engine::Time<>> time,
                            engine::ResOpt<yeln_net_client::SelectedCharacterSession> session,
                            engine::ResOpt<DfmPlayerProfile> profile,
                            engine::ResOpt<yeln_dfm_client::controller::skill::DfmSkillState> records,
                            engine::ResMut<PendingAttributeSpends> pending);
void flush_pending_attribute_spends(engine::ResOpt<engine::Time<>> time,
                                    engine::ResOpt<yeln_net_client::NetConnectionState> connection,
                                    engine::ResOpt<yeln_net_client::SelectedCharacterSession> session,
                                    engine::ResOpt<yeln_dfm_client::controller::skill::DfmSkillState> records,
                                    engine::ResMut<PendingAttributeSpends> pending,
                                    engine::MessageWriter<yeln_net_client::SendWorldMessage> sends);

}  // namespace yeln_client::dfm_equip_ui
