/*
 * Finds the archive path of a mesh or texture by trying candidate paths in a fixed order and
 * taking the first one the catalog holds. for_each_texture_candidate builds the texture names and
 * hands them to a visitor whose true result ends the walk: first_existing passes one that looks up
 * the hash, texture_path_candidates one that collects the paths. The order decides which file wins
 * when several exist, so moving a candidate can change the asset that is loaded. The scene
 * exclusion is a separate test on a model's stem.
 */
#include "statics/legacy_asset_paths.hpp"

#include <algorithm>
#include <array>
#include <span>

#include <fmt/format.h>
#include <unicode/uchar.h>

#include <engine/core/text.hpp>

#include "statics/static_mesh_data.hpp"

namespace yeln_client::legacy_asset_paths {

namespace {

using yeln_archive::catalog::LpqCatalog;
using yeln_archive::name_hash::compute_name_hash_pair_from_parts;

constexpr std::string_view EFFECT_FOLDER = "EFFECT\\EFM";

bool is_unicode_alphanumeric(char32_t c) {
    const auto cp = static_cast<UChar32>(c);
    return u_hasBinaryProperty(cp, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(cp) & U_GC_N_MASK) != 0;
}

// The name without its trailing non-alphanumeric characters. Bytes that do not
// decode count as non-alphanumeric.
std::string_view trim_trailing_non_alphanumeric(std::string_view name) {
    while (!name.empty()) {
        std::size_t start = name.size() - 1;
        // Steps back over at most three continuation bytes (10xxxxxx) to the lead byte, since a
        // UTF-8 character has up to four bytes.
        for (int back = 0; back < 3 && start > 0 && (static_cast<unsigned char>(name[start]) & 0xC0) == 0x80;
             ++back)
            --start;
        std::size_t pos = start;
        const auto cp = engine::text::decode_utf8(name, pos);
        if (cp && pos == name.size() && is_unicode_alphanumeric(*cp)) break;
        // A whole character is removed at once, a broken sequence one byte at a time, so each pass
        // shortens the name and the loop ends. "ROCK01_ " loses the space, then the underscore,
        // and stops at the 1.
        name.remove_suffix(cp && pos == name.size() ? name.size() - start : 1);
    }
    return name;
}

bool is_token_char(char c) {
    return c == '.' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::optional<std::string_view> hinted_folder(std::optional<std::uint32_t> hint) {
    // A hint above 3 counts as no hint, which also bounds the index below.
    if (!hint || *hint > 3) return std::nullopt;
    return MODEL_FOLDERS[*hint];
}

// Calls visit(pieces) for every candidate in order until it returns true. The
// pieces joined make the candidate's path.
template <class Visit>
void for_each_texture_candidate(std::string_view model_path, std::optional<std::string_view> token,
                                std::uint32_t variant, Visit&& visit) {
    const auto slash = model_path.rfind('\\');
    // A path without a backslash is used whole as the folder.
    const std::string_view dir = slash == std::string_view::npos ? model_path : model_path.substr(0, slash);
    const std::string stem = static_mesh_data::model_stem(model_path);
    const std::optional<std::string> t = token ? std::optional(texture_token(*token)) : std::nullopt;
    // Pads to at least two digits: 3 gives "03", 12 stays "12" and 123 stays "123".
    const std::string nn = fmt::format("{:02}", variant);

    const auto try_one = [&](std::string_view folder, std::string_view name, std::string_view suffix) {
        // The pieces view strings local to this walk, so a visitor must copy whatever it keeps, as
        // join does.
        const std::array<std::string_view, 5> pieces{folder, "\\", name, suffix, ".DDS"};
        return visit(std::span<const std::string_view>(pieces));
    };
    const auto try_stem = [&](std::string_view folder) {
        return try_one(folder, stem, nn) || try_one(folder, stem, "0000") || try_one(folder, stem, "");
    };
    const auto try_token = [&](std::string_view folder) {
        // Token BARK01 with variant 3 tries BARK0103, BARK01, then BARK0100. With variant 0 the
        // first and last names coincide, so that candidate is visited twice.
        return try_one(folder, *t, nn) || try_one(folder, *t, "") || try_one(folder, *t, "00");
    };

    if (t) {
        // Tokens beginning with EFFECT prefer the bare name to the numbered one. The
        // case-sensitive test works because texture_token has already upper-cased the token.
        const bool stop = t->starts_with("EFFECT")
                              ? try_one(dir, *t, "") || try_one(dir, *t, nn) || try_one(dir, *t, "00")
                              : try_token(dir);
        if (stop) return;
    }
    if (try_stem(dir)) return;
    // When the model's own folder is the effect folder, its names have just been tried.
    if (!engine::text::ascii_iequals(dir, EFFECT_FOLDER)) {
        if (t && try_token(EFFECT_FOLDER)) return;
        if (try_stem(EFFECT_FOLDER)) return;
    }
    for (const std::string_view folder : MODEL_FOLDERS) {
        if (engine::text::ascii_iequals(folder, dir)) continue;
        // The "00" form of the token is left out in these fallback folders, while the stem keeps
        // all three of its forms.
        if (t && (try_one(folder, *t, nn) || try_one(folder, *t, ""))) return;
        if (try_stem(folder)) return;
    }
}

std::string join(std::span<const std::string_view> pieces) {
    std::string out;
    for (const std::string_view p : pieces) out += p;
    return out;
}

// The first candidate the catalog holds, tested by hash so only the hit is composed.
template <class Generate>
std::optional<ResolvedArchivePath> first_existing(const LpqCatalog& catalog, Generate&& generate) {
    std::optional<ResolvedArchivePath> hit;
    // The generator has to stop on true; if it went on, a later match would overwrite the earlier,
    // preferred hit.
    generate([&](std::span<const std::string_view> pieces) {
        const auto pair = compute_name_hash_pair_from_parts(pieces);
        if (!catalog.has_file_by_hash_pair(pair)) return false;
        hit = ResolvedArchivePath{join(pieces), pair};
        return true;
    });
    return hit;
}

}  // namespace

std::optional<ResolvedArchivePath> resolve_mesh_path(const LpqCatalog& catalog, std::string_view name,
                                                     std::optional<std::uint32_t> folder_hint) {
    const std::string stem = engine::text::ascii_upper(trim_trailing_non_alphanumeric(name));
    if (stem.empty()) return std::nullopt;

    std::vector<std::string_view> folders;
    // The hinted folder moves to the front and the rest keep their order; the search below skips
    // it so it is not probed twice.
    if (const auto hinted = hinted_folder(folder_hint)) folders.push_back(*hinted);
    for (const std::string_view f : MODEL_FOLDERS)
        if (std::find(folders.begin(), folders.end(), f) == folders.end()) folders.push_back(f);

    return first_existing(catalog, [&](auto&& visit) {
        for (const std::string_view folder : folders) {
            const std::array<std::string_view, 4> pieces{folder, "\\", stem, ".OBJ"};
            if (visit(std::span<const std::string_view>(pieces))) return;
        }
    });
}

std::optional<ResolvedArchivePath> resolve_texture_path(const LpqCatalog& catalog,
                                                        std::string_view model_path,
                                                        std::optional<std::string_view> token,
                                                        std::uint32_t variant) {
    return first_existing(
        catalog, [&](auto&& visit) { for_each_texture_candidate(model_path, token, variant, visit); });
}

std::vector<std::string> texture_path_candidates(std::string_view model_path,
                                                 std::optional<std::string_view> token,
                                                 std::uint32_t variant) {
    std::vector<std::string> out;
    for_each_texture_candidate(model_path, token, variant, [&](std::span<const std::string_view> pieces) {
        out.push_back(join(pieces));
        // Never true, so the walk covers the full list in the order resolve_texture_path probes
        // it, repeats included.
        return false;
    });
    return out;
}

// Only the tail is trimmed, up to the last ASCII letter, digit or dot: "Bark_01;" becomes
// "BARK_01", with the inner underscore kept.
std::string texture_token(std::string_view name) {
    while (!name.empty() && !is_token_char(name.back())) name.remove_suffix(1);
    return engine::text::ascii_upper(name);
}

bool SceneMeshExclusion::should_exclude(std::string_view model_path) const {
    // Uses the same stem function as the texture search, so entries in stems must have the form it
    // returns; only ASCII letter case may differ. An empty list excludes nothing.
    const std::string stem = static_mesh_data::model_stem(model_path);
    return std::any_of(stems.begin(), stems.end(),
                       [&](const std::string& s) { return engine::text::ascii_iequals(s, stem); });
}

}  // namespace yeln_client::legacy_asset_paths
