/*
 * Loads, checks and saves the option settings as JSON, normally beside the executable. Finding the
 * path can also copy an older per-user file into place, so that step comes before any load or save
 * through the default path. Loading always yields usable settings: good files are parsed and
 * written back in current form, while broken ones are set aside and replaced by defaults, with a
 * message for the user. Saving goes through one function, which the loader uses as well.
 */
#include "yeln_dfm_client/controller/option_plus.hpp"

#include <system_error>

#include "engine/core/atomic_file.hpp"
#include "engine/core/user_file.hpp"
#include "engine/core/env.hpp"
#include "engine/core/user_config_dir.hpp"
#include "engine/core/executable_path.hpp"
#include "engine/core/text.hpp"
#include "engine/json/record.hpp"
#include "engine/json/writer.hpp"
#include "engine/log/log.hpp"

namespace option_plus = yeln_dfm_client::controller::option_plus;

// The renderer word: several spellings are read, the canonical one is written.
template <>
struct engine::json::Codec<option_plus::RendererPreference> {
    // Matching is case-sensitive, so "vk" is read as Vulkan but "VK" is an error. The output is
    // left alone on failure. An unknown word fails the parse of the whole settings file, which the
    // loader then treats as broken.
    static bool read(option_plus::RendererPreference& out, ValueRef v, ReadContext& ctx) {
        using R = option_plus::RendererPreference;
        if (!v.is_string()) return ctx.invalid_type(v, "a renderer name");
        const std::string_view s = v.as_string();
        if (s == "dx12" || s == "d3d12" || s == "direct3d12" || s == "directx12") {
            out = R::Dx12;
        } else if (s == "vulkan" || s == "vk") {
            out = R::Vulkan;
        } else if (s == "opengl" || s == "gl") {
            out = R::OpenGl;
        } else {
            return ctx.fail(ErrorKind::UnknownVariant,
                            "unknown variant `" + std::string(s) + "`, expected one of `dx12`, `vulkan`, `opengl`", v,
                            Anchor::End);
        }
        return true;
    }
    static void write(const option_plus::RendererPreference& in, std::string& out) {
        using R = option_plus::RendererPreference;
        // Any value other than Vulkan and OpenGl is written as "dx12". A new renderer must be
        // added both here and in read, or it will come back as Dx12 after a save.
        append_string(out, in == R::Vulkan ? "vulkan" : in == R::OpenGl ? "opengl" : "dx12");
    }
};

namespace yeln_dfm_client::controller::option_plus {

const engine::json::RecordDesc& json_record_desc(const DfmOptionPlusSettings*) {
    using namespace engine::json;
    using T = DfmOptionPlusSettings;
    // Settings missing from this list are neither read nor written. Files from before a setting
    // existed lack its key, so a new one should be defaulted, as the last two are; a required one
    // would make those files fail to parse and be set aside.
    static constexpr FieldDesc fields[] = {
        required<&T::view_distance>("view_distance"),
        required<&T::character_range>("character_range"),
        required<&T::reflectivity>("reflectivity"),
        required<&T::durizirir_detail>("durizirir_detail"),
        required<&T::gamma>("gamma"),
        required<&T::animation_distance>("animation_distance"),
        required<&T::bgm_volume>("bgm_volume"),
        required<&T::sfx_volume>("sfx_volume"),
        required<&T::display_toggles>("display_toggles"),
        required<&T::magic_sounds>("magic_sounds"),
        required<&T::special_sfx>("special_sfx"),
        required<&T::spatial_sfx>("spatial_sfx"),
        required<&T::operate_toggles_530>("operate_toggles_530"),
        required<&T::operate_toggles_531>("operate_toggles_531"),
        required<&T::chat_toggles_540>("chat_toggles_540"),
        required<&T::others_toggles_550>("others_toggles_550"),
        required<&T::plate_toggles_600>("plate_toggles_600"),
        required<&T::others_toggles_2000>("others_toggles_2000"),
        required<&T::show_fps_overlay>("show_fps_overlay"),
        defaulted<&T::fps_cap_index>("fps_cap_index"),
        defaulted<&T::renderer>("renderer"),
    };
    static constexpr RecordDesc desc = record("DfmOptionPlusSettings", fields);
    return desc;
}

std::string serialize_settings(const DfmOptionPlusSettings& settings) {
    return engine::json::pretty_from_compact(engine::json::to_text(settings));
}

std::expected<DfmOptionPlusSettings, std::string> parse_settings(std::string_view bytes) {
    if (!engine::text::is_valid_utf8(bytes)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
    auto parsed = engine::json::from_text<DfmOptionPlusSettings>(bytes);
    if (!parsed) return std::unexpected(parsed.error().message());
    return *parsed;
}

std::optional<std::filesystem::path> legacy_settings_file_path() {
    // APPDATA where it is set, else the user's XDG config directory.
    auto dir = engine::user_config_dir();
    if (!dir) return std::nullopt;
    return *dir / "yeln-native" / "settings.json";
}

// Chooses where settings live and, if nothing is there yet, brings over the legacy file. Without
// an executable directory the legacy path is used directly. The primary path is returned even when
// copying fails, so loading from it then starts with defaults.
std::optional<std::filesystem::path> settings_file_path_for(const std::optional<std::filesystem::path>& exe_dir,
                                                            const std::optional<std::filesystem::path>& legacy) {
    if (!exe_dir) return legacy;
    auto primary = *exe_dir / "settings.json";
    std::error_code ec;
    (void)std::filesystem::status(primary, ec);
    // A status error counts the same as a missing file, and either one leads to the migration
    // attempt. Once the primary file can be seen, the legacy one is no longer looked at.
    const bool primary_readable = !ec && std::filesystem::exists(primary, ec);
    if (!primary_readable && legacy) {
        std::error_code lec;
        if (std::filesystem::exists(*legacy, lec)) {
            auto bytes = engine::read_user_file(*legacy, SETTINGS_FILE_MAX_BYTES);
            // The bytes are copied without parsing, so a broken legacy file is dealt with later by
            // the normal load. Read and write failures end up in the same result, and one message
            // covers both. The legacy file itself stays where it is.
            auto copied = bytes ? engine::write_file_atomically(primary, *bytes)
                                : std::expected<void, std::string>(std::unexpect, bytes.error().text);
            if (!copied) {
                engine::log::eprintln("Could not migrate settings from " + legacy->string() + " to " +
                                      primary.string() + ": " + copied.error());
            }
        }
    }
    return primary;
}

// Not a plain lookup: each call may perform the migration above, including calls made by
// save_settings.
std::optional<std::filesystem::path> get_settings_file_path() {
    return settings_file_path_for(engine::executable_dir(), legacy_settings_file_path());
}

std::expected<void, std::string> save_settings_at(const std::optional<std::filesystem::path>& path,
                                                  const DfmOptionPlusSettings& settings) {
    if (!path) return std::unexpected(std::string("could not determine the executable directory"));
    const auto dir = path->parent_path();
    // A bare file name has an empty parent path, for which there is no directory to create.
    if (!dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) return std::unexpected("could not create " + dir.string() + ": " + ec.message());
    }
    // Written beside the target and renamed over it, so a crash never leaves half a file.
    auto written = engine::write_file_atomically(*path, serialize_settings(settings));
    if (!written) return std::unexpected("could not write " + path->string() + ": " + written.error());
    return {};
}

// Returns settings in every case, plus a message when an existing file could not be used. A
// missing path or file gives defaults without a message, since that is what a first run looks
// like.
SavedSettingsLoad load_saved_settings_telling_at(const std::optional<std::filesystem::path>& path) {
    // A failed save is only logged, and the defaults are returned all the same. With no path the
    // save fails at once, so the defaults simply stay in memory.
    const auto create_defaults = [&] {
        DfmOptionPlusSettings defaults;
        if (auto saved = save_settings_at(path, defaults); !saved) {
            engine::log::eprintln("Could not create settings.json: " + saved.error());
        }
        return defaults;
    };
    // A file that cannot be used is moved aside before the defaults replace
    // it; when even that fails, it is left alone and the defaults stay in memory.
    const auto replace_broken = [&](const std::string& why) {
        // The message is meant for display and must be valid UTF-8, which a path need not be, so
        // it is converted. The log lines use the path as it is.
        const std::string shown = engine::text::to_valid_utf8_lossy(path->string());
        auto kept = engine::keep_as_bad(*path);
        if (!kept) {
            engine::log::eprintln("Could not keep " + path->string() + " as settings.json.bad: " + kept.error());
            return SavedSettingsLoad{{}, "The settings file " + shown + " could not be used (" + why +
                                             ") and could not be set aside; it is left as it was and the default "
                                             "settings are in use for this run."};
        }
        // The defaults are saved only after the broken file has been moved; doing it earlier would
        // overwrite the user's file before it was kept.
        return SavedSettingsLoad{create_defaults(), "The settings file " + shown + " could not be used (" + why +
                                                        "); it was kept as " +
                                                        engine::text::to_valid_utf8_lossy(kept->filename().string()) +
                                                        " and the default settings are in use."};
    };
    if (!path) return {create_defaults(), std::nullopt};
    std::error_code ec;
    if (!std::filesystem::exists(*path, ec) || ec) return {create_defaults(), std::nullopt};
    auto bytes = engine::read_user_file(*path, SETTINGS_FILE_MAX_BYTES);
    if (!bytes) {
        engine::log::eprintln("Could not read " + path->string() + ": " + bytes.error().text);
        return replace_broken("it could not be read: " + bytes.error().text);
    }
    auto parsed = parse_settings(*bytes);
    if (!parsed) {
        engine::log::eprintln("Could not parse " + path->string() + ": " + parsed.error());
        return replace_broken("it is not a settings file this client can read: " + parsed.error());
    }
    // Writing the parsed settings back brings an older file up to date. One that says "vk" and has
    // no fps_cap_index is rewritten with "vulkan" and the default index. If the write fails, the
    // parsed values are still used.
    if (auto saved = save_settings_at(path, *parsed); !saved) {
        engine::log::eprintln("Could not update settings.json: " + saved.error());
    }
    return {*parsed, std::nullopt};
}

// Drops the user message, so callers that want to show why defaults are in use need the telling
// variant.
DfmOptionPlusSettings load_or_create_saved_settings_at(const std::optional<std::filesystem::path>& path) {
    return load_saved_settings_telling_at(path).settings;
}

SavedSettingsLoad load_saved_settings_telling() { return load_saved_settings_telling_at(get_settings_file_path()); }
DfmOptionPlusSettings load_or_create_saved_settings() { return load_or_create_saved_settings_at(get_settings_file_path()); }
std::expected<void, std::string> save_settings(const DfmOptionPlusSettings& settings) {
    return save_settings_at(get_settings_file_path(), settings);
}

}  // namespace yeln_dfm_client::controller::option_plus
