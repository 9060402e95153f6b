/*
 * Assembles the whole sample game directory in memory and writes it to disk only at the end. The
 * add_ functions all fill one shared Archives, which keeps a builder per index name and a running
 * file count. Each builder then yields an index and a payload, written side by side, and the
 * totals go back in the summary.
 */
#include "yeln_sample/sample_game_dir.hpp"

#include <fstream>

#include "sample_parts.hpp"
#include "scene/scene_state.hpp"

namespace yeln_sample {

void Archives::add(const std::string& index_name, const std::string& game_path,
                   std::span<const std::uint8_t> bytes) {
    // The first use of an index name creates its builder.
    builders_[index_name].add_file(game_path, bytes);
    ++files_;
}

void Archives::add(const std::string& index_name, const std::string& game_path, std::string_view text) {
    builders_[index_name].add_file(game_path, text);
    ++files_;
}

namespace {

bool write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string payload_name(const std::string& index_name) {
    // For "mesh.bhl", 8 - 4 = 4 characters are kept, giving "mesh.lpq".
    return index_name.substr(0, index_name.size() - 4) + ".lpq";  // every listed name ends in ".bhl"
}

}  // namespace

std::expected<SampleSummary, std::string> write_sample_game_dir(const std::filesystem::path& dir) {
    // With an error code the call reports failure without throwing, and a directory that already
    // exists is no error.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return std::unexpected("cannot create " + dir.string() + ": " + ec.message());
    Archives archives;
    // Every archive the client opens exists, even when nothing of it is used yet.
    for (const auto& name : yeln_client::scene_state::game_archive_index_names()) archives[name];
    SampleSummary summary;
    // Comes to 3 + 1 = 4, the listed scenes and one more.
    summary.scenes = add_scenes(archives);
    add_forms(archives);
    add_faceplates(archives);
    add_portrait_forms(archives);
    add_backpack(archives);
    add_social(archives);
    add_maps(archives);
    add_skills(archives);
    add_combat(archives);
    add_combat_effects(archives);
    add_equipment_screens(archives);
    add_crafting(archives);
    add_guild(archives);
    add_quests(archives);
    add_pvp_and_realms(archives);
    add_texts(archives);
    add_bodies(archives);
    add_mount_and_sitting(archives);
    add_pets(archives);
    add_monsters(archives);
    for (const auto& [name, builder] : archives.builders()) {
        const auto pair = builder.build();
        // The index goes first, and its payload is skipped if that fails. Returning here leaves
        // the pairs already written on disk.
        if (!write_file(dir / name, pair.bhl) || !write_file(dir / payload_name(name), pair.lpq))
            return std::unexpected("cannot write " + (dir / name).string());
        summary.bytes += pair.bhl.size() + pair.lpq.size();
    }
    summary.archives = archives.builders().size();
    summary.files = archives.files();
    return summary;
}

}  // namespace yeln_sample
