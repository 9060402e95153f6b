/*
 * Parses two text tables into maps and uses them to spawn effects on mounts that have not been
 * handled yet. The spawning system loads both tables on its first run, then turns each source's
 * model and texture names into a mount and variant pair, which leads through the first map to a
 * number and through the second to a list of entries. Each entry goes to the spawner resource as
 * one request. A marker component then takes the source out of the query, so it is handled once
 * whatever came of its entries.
 */
#include "characters/mount_effects.hpp"

#include <engine/core/text.hpp>
#include <engine/log/log.hpp>
#include <engine/unicode/unicode.hpp>

namespace yeln_client::mount_effects {

namespace {

using engine::text::ascii_upper;
using engine::text::parse_int;

constexpr std::string_view LOG_TARGET = "yeln_client::mount_effects";

// Lines at line feeds (a carriage return before one dropped), comments from "//" cut.
template <class F>
void for_each_line(std::string_view text, F&& f) {
    // A line feed at the very end yields no extra empty line, but blank lines and lines that hold
    // only a comment still reach the callback as empty or blank text, so callers must cope with
    // having no fields.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (const auto comment = line.find("//"); comment != std::string_view::npos) line = line.substr(0, comment);
        f(line);
    }
}

// Fields separated by runs of Unicode white space.
std::vector<std::string_view> fields(std::string_view line) {
    // The fields are views into the line, so they are valid only as long as the table text is.
    std::vector<std::string_view> out;
    std::size_t pos = 0, start = std::string_view::npos;
    while (pos < line.size()) {
        const std::size_t at = pos;
        const auto cp = engine::text::decode_utf8(line, pos);
        // Bytes that do not decode count as field text, not as a separator.
        const bool space = cp && engine::text::is_unicode_whitespace(*cp);
        if (space && start != std::string_view::npos) {
            out.push_back(line.substr(start, at - start));
            start = std::string_view::npos;
        } else if (!space && start == std::string_view::npos) {
            start = at;
        }
    }
    // The last field has no white space after it to close it, so it is added here.
    if (start != std::string_view::npos) out.push_back(line.substr(start));
    return out;
}

// An unsigned number with at most one leading '+' and no sign otherwise.
template <class U>
std::optional<U> parse_unsigned(std::string_view text) {
    // Turned away before parse_int sees it, so that even "-0" gives none.
    if (!text.empty() && text.front() == '-') return std::nullopt;
    return parse_int<U>(text);
}

std::string trimmed_upper(std::string_view text) { return ascii_upper(engine::text::trim(text)); }

}  // namespace

MountBornEffectSource MountBornEffectSource::make(std::string_view model_stem, std::string_view texture_stem) {
    return {ascii_upper(model_stem), ascii_upper(texture_stem)};
}

std::string decode_table_text(std::span<const std::uint8_t> bytes) {
    std::size_t mark = 0;
    const auto encoding = engine::unicode::detect_bom(bytes, engine::unicode::Encoding::Big5, &mark);
    // The mark's length is cut to the input's size because subspan must not start past the end.
    return engine::unicode::decode_lossy(bytes.subspan(std::min(mark, bytes.size())), encoding);
}

std::optional<std::string> read_big5_table(const yeln_archive::catalog::LpqCatalog& catalog, std::string_view first,
                                           std::string_view second) {
    auto bytes = catalog.read_file_by_path(first);
    // The second path is tried only when the first cannot be read; a first file that reads but
    // holds no usable rows still wins.
    if (!bytes) bytes = catalog.read_file_by_path(second);
    if (!bytes) return std::nullopt;
    return decode_table_text(*bytes);
}

MountEffectTable parse_mount_born_effect_table(std::string_view text) {
    MountEffectTable out;
    for_each_line(text, [&](std::string_view line) {
        const auto columns = fields(line);
        if (columns.size() < 2) return;
        const auto key = parse_unsigned<std::uint32_t>(columns[0]);
        const auto effect = parse_unsigned<std::uint32_t>(columns[1]);
        // Headings and other rows without two numbers are skipped. A key of 50010 is filed as
        // mount 500, variant 1, and so is 50017; when two rows give the same pair, the later one
        // wins.
        if (!key || !effect) return;
        // The units digit of the key is not used.
        out[{*key / 100, static_cast<std::uint8_t>((*key / 10) % 10)}] = *effect;
    });
    return out;
}

BornEffectTable parse_born_effect_table(std::string_view text) {
    BornEffectTable out;
    for_each_line(text, [&](std::string_view line) {
        const auto columns = fields(engine::text::trim(line));
        if (columns.empty()) return;
        const auto number = parse_unsigned<std::uint32_t>(columns[0]);
        if (!number) return;
        std::vector<BornEffectEntry> entries;
        for (std::size_t i = 1; i < columns.size(); ++i) {
            std::string_view column = columns[i];
            // A column that begins with a semicolon ends the row, while semicolons at the end of a
            // column are only stripped. "7 12,3; 15,-1 ;note 9,9" therefore gives number 7 the
            // entries {12, 3} and {15, -1}.
            if (column.starts_with(';')) break;
            while (column.ends_with(';')) column.remove_suffix(1);
            const auto comma = column.find(',');
            if (comma == std::string_view::npos) continue;
            const auto effect = parse_unsigned<std::uint32_t>(column.substr(0, comma));
            const auto value = parse_int<std::int8_t>(column.substr(comma + 1));
            if (effect && value) entries.push_back({*effect, *value});
        }
        // A repeated number replaces the earlier list and does not add to it; a row without a
        // valid pair leaves the earlier list in place.
        if (!entries.empty()) out[*number] = std::move(entries);
    });
    return out;
}

std::vector<BornEffectEntry> born_effect_entries(const MountBornEffectCatalog& tables,
                                                 const MountBornEffectSource& source) {
    const std::string model = trimmed_upper(source.model_stem);
    const std::string texture = trimmed_upper(source.texture_stem);
    constexpr std::string_view PREFIX = "MOUNT_BODY";
    // Something must follow the prefix, and below the texture name must extend the model name.
    // MOUNT_BODY500 with MOUNT_BODY50001 gives mount 500 and, from the remaining "01", variant 1.
    if (model.size() <= PREFIX.size() || !model.starts_with(PREFIX)) return {};
    const auto mount = parse_unsigned<std::uint32_t>(std::string_view(model).substr(PREFIX.size()));
    if (!mount || texture.size() <= model.size() || !texture.starts_with(model)) return {};
    const auto variant = parse_unsigned<std::uint8_t>(std::string_view(texture).substr(model.size()));
    if (!variant) return {};
    const auto born = tables.mounts.find({*mount, *variant});
    if (born == tables.mounts.end()) return {};
    const auto entries = tables.born_effects.find(born->second);
    return entries != tables.born_effects.end() ? entries->second : std::vector<BornEffectEntry>{};
}

void spawn_pending_mount_born_effects(
    engine::Commands commands, engine::Res<scene_state::DurizIrirCatalog> catalog,
    engine::ResMut<MountBornEffectCatalog> tables, engine::ResOpt<MountBornEffectSpawner> spawner,
    MountBornEffectStores stores,
    engine::Query<engine::Entity, const MountBornEffectSource&, const engine::GlobalTransform&,
                  engine::Without<MountBornEffectsResolved>>
        sources) {
    // The flag is set before any reading, so the tables are tried on one run only, whether or not
    // the archives are there.
    if (!tables->loaded) {
        auto& t = tables.write();
        t.loaded = true;
        // A table whose files are missing stays empty for the whole run.
        if (catalog->archives) {
            if (const auto text = read_big5_table(*catalog->archives, "CONFIGUPDATE\\MOUNTBORNEFFECTTBL.TXT",
                                                  "CONFIG\\MOUNTBORNEFFECTTBL.TXT"))
                t.mounts = parse_mount_born_effect_table(*text);
            if (const auto text = read_big5_table(*catalog->archives, "CONFIGUPDATE\\BORNEFFECTTBL.TXT",
                                                  "CONFIG\\BORNEFFECTTBL.TXT"))
                t.born_effects = parse_born_effect_table(*text);
        }
    }
    // The legacy effect materials are not required here; when absent they are passed on as null.
    const bool can_spawn = spawner && spawner->spawn && catalog->archives && stores.meshes &&
                           stores.standard_materials && stores.images;
    for (auto [entity, source, global] : sources) {
        for (const BornEffectEntry& entry : born_effect_entries(*tables, source)) {
            if (!can_spawn) {
                engine::log::debug(LOG_TARGET, "No effect spawner yet for mount-born effect {}", entry.effect);
                continue;
            }
            // The position is the mount's world position at this moment, and the target is the
            // mount entity itself.
            const MountBornEffectSpawn request{entry.effect, entry.value, entity, global.translation(),
                                               source.model_stem};
            const animated_thing_spawner::SingleThingStores things{
                stores.meshes.write(), stores.standard_materials.write(), nullptr,
                stores.legacy_effect_materials ? &stores.legacy_effect_materials.write() : nullptr,
                stores.images.write()};
            if (!spawner->spawn(commands, things, *catalog->archives, request))
                engine::log::warn(LOG_TARGET, "Could not spawn mount-born effect {} for {} ({})", entry.effect,
                                  source.model_stem, source.texture_stem);
        }
        // Reached also when there were no entries, no spawner or a failed spawn, so nothing is
        // retried and each message is logged once per entry of a source.
        commands.entity(entity).insert(MountBornEffectsResolved{});
    }
}

void plugin(engine::App& app) {
    app.init_resource<MountBornEffectCatalog>();
    app.add_systems(engine::Update, spawn_pending_mount_born_effects);
}

}  // namespace yeln_client::mount_effects
