#pragma once
// The parts of the sample game directory, each adding its files to the
// archives by index name ("interface.bhl", "mesh.bhl" ...).

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include <yeln_fixture/archive.hpp>
#include <yeln_fixture/dfm.hpp>
#include <yeln_fixture/language.hpp>
#include <yeln_fixture/sce.hpp>

namespace yeln_sample {

class Archives {
  public:
    yeln_fixture::ArchiveBuilder& operator[](const std::string& index_name) { return builders_[index_name]; }
    // Counts what is added, for the summary.
    void add(const std::string& index_name, const std::string& game_path,
             std::span<const std::uint8_t> bytes);
    void add(const std::string& index_name, const std::string& game_path, std::string_view text);
    const std::map<std::string, yeln_fixture::ArchiveBuilder>& builders() const { return builders_; }
    std::size_t files() const { return files_; }

  private:
    std::map<std::string, yeln_fixture::ArchiveBuilder> builders_;
    std::size_t files_ = 0;
};

// Skin sheets, the skin set table, pictures and the forms that name them.
void add_forms(Archives& archives);
// The prologue's five pictures and story lines.
void add_prologue_pages(Archives& archives);
// The digit sheet of the damage numbers and the sample attack's effect models.
void add_combat_effects(Archives& archives);
// The player's and the target's faceplates.
void add_faceplates(Archives& archives);
// The equipment, watch-player, party and trade forms with their portrait panels.
void add_portrait_forms(Archives& archives);
// The backpack forms, item icons and money icons.
void add_backpack(Archives& archives);
// The messenger, input and emote forms and the emote and feeling sheets.
void add_social(Archives& archives);
// The radar, area and world maps, their textures and the scene route table.
void add_maps(Archives& archives);
// The skill, class, automatic-skill, hotkey and summon forms, a class layout and skill icons.
void add_skills(Archives& archives);
// The skills' names and tips, for the texts file.
std::vector<yeln_fixture::LanguageSection> skill_texts();
// What fighting needs: the target faceplate's extras, skill clips and cues for the sample's skills.
void add_combat(Archives& archives);
// The equipment window's stand-in forms, tooltip skins and a synthetic equipment model.
void add_equipment_screens(Archives& archives);
// The crafting and forging stations' stand-in forms, material icons, skins and effect frames.
void add_crafting(Archives& archives);
// The guild and legion forms, MBUILDING.XML and the 30400 map.
void add_guild(Archives& archives);
// The quest log form and the quest marker effects.
void add_quests(Archives& archives);
// The PvP mode icons and the stand-in multi-purpose form of the realm teleporter.
void add_pvp_and_realms(Archives& archives);
// The hero form's PvP controls.
void add_pvp_hero_controls(yeln_fixture::DfmObject& hero_form);
// The stand-in English texts file the character screens read their names from.
void add_texts(Archives& archives);
// The player bodies' parts are laid out on a figure 9.8 high and built at
// this share of it (1.8 tall in the world).
inline constexpr float BODY_FIGURE_SCALE = 0.8f;
// Player bodies for every class and gender of the create screen, their
// clips, skeletons, textures and equipment models.
void add_bodies(Archives& archives);
// The horse's back stands this far above the seat node its rider is put on;
// the bodies' mounted clips sit a rider's hips there.
inline constexpr float HORSE_BACK_OVER_SEAT = 3.6f;
// The horse the loopback server's visitor rides, and the player bodies' sitting clips.
void add_mount_and_sitting(Archives& archives);
// The stand-in pet window, more coats of the horse and their icons.
void add_pets(Archives& archives);
// The monster the loopback server walks and kills, with its idle, walk, run
// and death clips, and the ore vein that breaks.
void add_monsters(Archives& archives);
// The scenes: terrain, huts, the login scene's settings, water, trees, the
// animated thing, music and scene sounds. Returns the number of scenes.
std::size_t add_scenes(Archives& archives);
// The login scene's moving scenery (a scrolling stream, an additive glow, a
// rising platform): its definitions and placements, and its files.
void add_animated_scenery_placements(std::vector<yeln_fixture::SceObjectDefinitionSpec>& definitions,
                                     std::vector<yeln_fixture::SceObjectPlacementSpec>& placements);
void add_animated_scenery(Archives& archives);
// A campfire with two emitter layers, a lamp post with a glowing marker and a far tower with a proxy.
void add_fire_and_lamp_placements(std::vector<yeln_fixture::SceObjectDefinitionSpec>& definitions,
                                  std::vector<yeln_fixture::SceObjectPlacementSpec>& placements);
void add_fire_and_lamp(Archives& archives);
// The world scenes' walk course (a navigation wall, a bridge with its
// collision plate) and the game's mouse pointer.
void add_walk_course_placements(std::vector<yeln_fixture::SceObjectDefinitionSpec>& definitions,
                                std::vector<yeln_fixture::SceObjectPlacementSpec>& placements);
void add_walk_course(Archives& archives);
// The portal and model effect tables, the gate model they name and the
// hills, the scene its gate leads to.
inline constexpr const char* HILLS_SCENE = "MAP\\10500.SCE";
void add_portal_gate(Archives& archives);

}  // namespace yeln_sample
