#pragma once
// The colour swatches of the pet window's ride page: the selected mount's
// colour variants, found by probing the archives for its numbered variant
// textures and painted in each texture's alpha-weighted mean colour; a
// pressed swatch sends "setMountChroma".

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/ecs/world.hpp"
#include "engine/ui/interaction.hpp"
#include "yeln_archive/catalog.hpp"
#include "yeln_dfm_client/controller/pet.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::dfm_pet_ui {

struct MountChromaOption {
    std::string texture_stem;  // the variant stem followed by two digits
    std::uint8_t variant_index = 0;
    std::array<std::uint8_t, 3> swatch{};
    bool operator==(const MountChromaOption&) const = default;
};

struct MountChromaSelector {
    std::string mount_instance_id;
    std::string variant_stem;  // upper case
    bool operator==(const MountChromaSelector&) const = default;
};

struct MountChromaButton {
    std::string mount_instance_id;
    std::string texture_stem;
    std::uint8_t variant_index = 0;
    bool operator==(const MountChromaButton&) const = default;
};

// Variant stems (upper case) to their options, filled on first need for the run.
struct MountChromaCache {
    std::map<std::string, std::vector<MountChromaOption>, std::less<>> options;
};

inline constexpr std::size_t FEWEST_CHROMA_VARIANTS = 2;
inline constexpr float CHROMA_COLUMN_WIDTH = 19.0f;

// Alpha-weighted mean of the pixels with alpha 32 or more; none when none counts.
std::optional<std::array<std::uint8_t, 3>> alpha_weighted_swatch(std::span<const std::uint8_t> rgba);
std::array<std::uint8_t, 3> fallback_swatch(std::uint8_t variant_index);

// Numbers 0 to 99, each from the first of its three texture paths that reads.
std::vector<MountChromaOption> collect_mount_chroma_options(std::string_view variant_stem,
                                                            const yeln_archive::catalog::LpqCatalog& catalog);

// 19 px for each started column of six.
float chroma_selector_width(std::size_t option_count);

// The body stem (else the look's), upper-cased; and the texture the mount wears.
std::string chroma_variant_stem(const yeln_dfm_client::controller::pet::DfmPetMountEntry& entry);
std::string chroma_current_variant(const yeln_dfm_client::controller::pet::DfmPetMountEntry& entry);

void tick_mount_chroma_selector(engine::World& world);

void send_mount_chroma_request(
    engine::Res<yeln_dfm_client::controller::pet::DfmPetState> pets,
    engine::Query<const engine::Interaction&, const MountChromaButton&, engine::Changed<engine::Interaction>> buttons,
    engine::MessageWriter<yeln_net_client::SendWorldMessage> sends);

}  // namespace yeln_client::dfm_pet_ui
