/*
 * Decides how a character's body is built from worn equipment and the appearance recipe, then
 * spawns it. Stems are first cleaned into slot visuals; the planner returns either a recipe-only
 * body or a full part request, and the spawn function hands that plan to the matching spawner.
 * Planning touches no world state, so the choice of parts is separate from the spawning. The
 * spawners come from a table that the assets may replace.
 */
#include "world_events/body_assembly.hpp"

#include <utility>

#include <yeln_content/appearance_catalog.hpp>

#include "characters/character_preview.hpp"
#include "yeln_protocol/stems.hpp"

namespace yeln_client::net::server_event_apply {

namespace {

// One given stem or a taxi prefix is enough to leave the recipe-only path.
bool any_stem_given(const CharacterBodyVisuals& v) {
    // Texture stems alone do not make a composite: they dress nothing.
    const auto& x = v.extras;
    return v.mount.stem || v.body.stem || v.head.stem || v.weapon.stem || v.back.stem || v.gloves.stem ||
           x.boots.stem || x.belt.stem || x.cape.stem || x.shoulders.stem || x.shield_stem || v.taxi_prefix;
}

// The equipment part when one is worn, else the recipe's own; the recipe's
// own is kept as the base a worn part without its model falls back to.
void part_or_recipe(const SlotVisual& worn, const std::optional<std::string>& recipe_stem,
                    const std::optional<std::string>& recipe_texture, std::optional<std::string>& stem,
                    std::optional<std::string>& texture, std::optional<npc_spawner::BasePart>& base) {
    // Worked out from both sources before the choice below, so that a worn part still knows what
    // lies under it.
    base = npc_spawner::base_part_under(worn.stem, recipe_stem, recipe_texture);
    // Stem and texture are taken as a pair. A worn part without a texture leaves the texture unset
    // rather than borrowing the recipe's, which belongs to another model.
    if (worn.stem) {
        stem = worn.stem;
        texture = worn.texture_stem;
    } else {
        stem = recipe_stem;
        texture = recipe_texture;
    }
}

}  // namespace

SlotVisual slot_visual(const std::optional<std::string>& stem,
                       const std::optional<std::string>& texture_stem) {
    return {yeln_protocol::stems::named_stem(stem), yeln_protocol::stems::named_stem(texture_stem)};
}

SlotVisual slot_visual(const std::string& stem, const std::string& texture_stem) {
    return {yeln_protocol::stems::named_stem(stem), yeln_protocol::stems::named_stem(texture_stem)};
}

SlotVisual mount_visual(const std::string& body_stem, const std::string& body_texture_stem) {
    SlotVisual look = slot_visual(body_stem, body_texture_stem);
    // A mount texture without a body stem is dropped, so a mount look either has a model or is
    // wholly empty.
    if (!look.stem) return {};
    return look;
}

SlotVisual mount_visual(const std::optional<yeln_protocol::items::CharacterMountDto>& mount) {
    if (!mount) return {};
    return mount_visual(mount->body_stem, mount->body_texture_stem);
}

// A taxi prefix wins over everything. Otherwise a prefix is set just for a weapon that came from
// the weapon slot, and with none the spawner gets no override.
std::optional<std::string> body_frame_prefix(const CharacterBodyVisuals& visuals,
                                             const CharacterAppearanceRecipe& recipe) {
    if (visuals.taxi_prefix) return visuals.taxi_prefix;
    if (!visuals.weapon_from_weapon_slot || !visuals.weapon.stem) return std::nullopt;
    const std::string& body_stem = visuals.body.stem ? *visuals.body.stem : recipe.body_stem;
    const char digit = npc_spawner::player_gender_digit(body_stem);
    // The digit is a character and is appended as text. For '1' the result is "PH101" on foot and
    // "PM102" on a mount.
    return visuals.mount.stem ? std::string("PM") + digit + "02" : std::string("PH") + digit + "01";
}

CharacterBodyPlan plan_character_body(const CharacterBodyVisuals& visuals,
                                      const CharacterAppearanceRecipe& recipe, glm::vec3 position) {
    // With nothing worn the recipe alone describes the body, and it takes the recipe spawner with
    // its own scale.
    if (!any_stem_given(visuals)) return RecipeOnlyBody{recipe, position, 0.23f};

    npc_spawner::PlayerBodyRequest r;
    const bool costume = visuals.body_costume;
    r.body_stem = visuals.body.stem ? *visuals.body.stem : recipe.body_stem;
    // Here the texture falls back on its own: a worn body without a texture takes the recipe's.
    r.body_texture = visuals.body.texture_stem ? *visuals.body.texture_stem : recipe.body_texture_stem;
    // The base is set only under a worn body; otherwise the recipe's body is already the main
    // part.
    if (visuals.body.stem) r.base_body = npc_spawner::BasePart{recipe.body_stem, recipe.body_texture_stem};
    r.head_stem = recipe.head_stem;
    r.head_texture = recipe.head_texture_stem;
    std::tie(r.hair_stem, r.hair_texture) = character_appearance::resolve_retail_covered_hair(
        recipe.hair_stem, recipe.hair_texture_stem, visuals.hides_hair);
    // A full-body costume replaces everything it covers, the recipe's parts included.
    if (!costume) {
        // These slots stay unset under a costume, so neither the worn items nor the recipe's
        // hands, feet and pants are requested.
        r.helmet_stem = visuals.head.stem;
        r.helmet_texture = visuals.head.texture_stem;
        part_or_recipe(visuals.gloves, recipe.hand_stem, recipe.hand_texture_stem, r.hand_stem,
                       r.hand_texture, r.base_hand);
        part_or_recipe(visuals.extras.boots, recipe.foot_stem, recipe.foot_texture_stem, r.foot_stem,
                       r.foot_texture, r.base_foot);
        part_or_recipe(visuals.extras.belt, recipe.pants_stem, recipe.pants_texture_stem, r.pants_stem,
                       r.pants_texture, r.base_pants);
        r.cloak_stem = visuals.extras.cape.stem;
        r.cloak_texture = visuals.extras.cape.texture_stem;
    }
    // Weapon, back, shoulders, shield and mount lie outside the costume check, so they are
    // requested with a costume too.
    r.weapon_stem = visuals.weapon.stem;
    r.weapon_texture = visuals.weapon.texture_stem;
    r.back_stem = visuals.back.stem;
    r.back_texture = visuals.back.texture_stem;
    r.shoulder_stem = visuals.extras.shoulders.stem;
    r.shoulder_texture = visuals.extras.shoulders.texture_stem;
    r.shield_stem = visuals.extras.shield_stem;
    r.mount_body_stem = visuals.mount.stem;
    r.mount_texture = visuals.mount.texture_stem;
    // The armor stem is derived from the mount's stem, so it can be set only when there is a
    // mount.
    if (visuals.mount.stem)
        r.mount_armor_stem = yeln_content::appearance_catalog::derive_mount_armor_stem(*visuals.mount.stem);
    r.frame_prefix_override = body_frame_prefix(visuals, recipe);
    r.position = position;
    return r;
}

const CharacterBodySpawners& standard_body_spawners() {
    // Built once, on first use, and shared from then on. The entries are filled by position: the
    // recipe spawner first, the part spawner second.
    static const CharacterBodySpawners spawners{
        [](engine::Commands& commands, const CharacterBodyStores& stores,
           const yeln_archive::catalog::LpqCatalog& catalog, const RecipeOnlyBody& body) {
            const character_preview::AssetStores preview{stores.body.meshes, stores.body.materials,
                                                         stores.body.clips, stores.body.images};
            return character_preview::spawn_character_from_recipe_with_equipment(
                commands, preview, catalog, body.recipe,
                character_preview::PreviewPlacement{.position = body.position, .scale = body.scale},
                &stores.equipment_materials);
        },
        [](engine::Commands& commands, const CharacterBodyStores& stores,
           const yeln_archive::catalog::LpqCatalog& catalog, const npc_spawner::PlayerBodyRequest& request) {
            return npc_spawner::spawn_npc_player_body(commands, stores, catalog, request);
        }};
    return spawners;
}

const CharacterBodySpawners& BodyAssets::spawners_in_use() const {
    // A null pointer means the standard table. One set in the assets is used by reference and must
    // live as long as it is in use.
    return spawners ? *spawners : standard_body_spawners();
}

std::optional<engine::Entity> spawn_composite_or_base_character(
    engine::Commands& commands, const BodyAssets& assets, const yeln_archive::catalog::LpqCatalog& catalog,
    glm::vec3 position, const CharacterBodyVisuals& visuals, const CharacterAppearanceRecipe& recipe) {
    // Collects write access to the asset stores for this one spawn; the spawners receive it by
    // reference.
    const CharacterBodyStores stores{
        {assets.meshes.write(), assets.materials.write(), assets.clips.write(), assets.images.write()},
        assets.equipment_materials.write()};
    const CharacterBodySpawners& spawners = assets.spawners_in_use();
    // The plan's type picks the spawner at compile time, so each branch is compiled only for the
    // plan it accepts. An empty result from a spawner is passed on to the caller.
    return std::visit(
        [&](const auto& plan) -> std::optional<engine::Entity> {
            if constexpr (std::is_same_v<std::decay_t<decltype(plan)>, RecipeOnlyBody>)
                return spawners.recipe_body(commands, stores, catalog, plan);
            else
                return spawners.part_body(commands, stores, catalog, plan);
        },
        plan_character_body(visuals, recipe, position));
}

}  // namespace yeln_client::net::server_event_apply
