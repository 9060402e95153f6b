#pragma once
// The faceplates and the experience bar: the own character's values, the
// selected target's, and the bar's progress within the level. Plain data;
// the world events and the targeting code write them, the HUD reads them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/assets/assets.hpp"
#include "yeln_protocol/character.hpp"

namespace engine {
class App;
struct Image;
}

namespace yeln_dfm_client::controller::hud {

struct DfmHeroHudState {
    std::string name;
    std::string resource_name = "Rage";  // caption of the class resource bar
    double hp = 1.0;
    double max_hp = 1.0;
    double mp = 1.0;
    double max_mp = 1.0;
    std::uint32_t level = 1;
    // Filled and read by the faceplate, portrait and combat screens.
    std::optional<std::string> secondary_text;
    std::optional<engine::Handle<engine::Image>> portrait;
    double rage = 0.0;
    double max_rage = 0.0;
    bool focus = false;
    bool operator==(const DfmHeroHudState&) const = default;
};

struct DfmExpState {
    double current = 0.0;  // experience gained within the level
    double span = 1.0;     // experience the level takes
    bool operator==(const DfmExpState&) const = default;
};

struct DfmTargetHudState {
    std::string kind;  // "npc", "mob" or "player"
    std::string name;
    std::optional<std::string> secondary_text;
    std::optional<std::string> target_id;  // some value while a target is shown
    std::optional<std::uint32_t> level;    // none for NPCs
    std::optional<engine::Handle<engine::Image>> portrait;
    double hp_ratio = 1.0;
    double mp_ratio = 1.0;
    bool operator==(const DfmTargetHudState&) const = default;
};

// The caption of the class resource bar; negative class ids count as 0.
std::string_view hero_resource_name(std::int32_t class_id);

// Current over maximum HP within 0..1; 0 when the maximum is below 1.
double target_hp_ratio(double current, double maximum);

// The bar from a character's experience: progress within the level (at least
// 0) and the level's span (at least 1; 100 stands in for an absent next-level
// threshold).
DfmExpState exp_state_from(std::uint64_t experience, std::uint64_t experience_for_level,
                           std::optional<std::uint64_t> experience_for_next_level);

// Copies the local character's record into the own faceplate and the bar:
// name (the second text cleared), HP and MP, level, resource caption.
void update_hud_from_player(DfmHeroHudState& hud, DfmExpState& exp,
                            const yeln_protocol::character::CharacterDto& character);

// Registers this module's resources; DfmClientPlugin adds it.
void plugin(engine::App& app);

}  // namespace yeln_dfm_client::controller::hud
