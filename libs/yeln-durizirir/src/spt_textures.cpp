/*
 * Scans the raw bytes of a tree payload for texture names and turns them into ordered candidate
 * lists for branches, fronds and leaves. The parser cuts the payload into printable runs, brings
 * each match to one upper-case form under the tree folder and keeps the names in first-seen order.
 * Each candidate function puts embedded names ahead of those derived from the tree name, then
 * drops repeats, so earlier entries take precedence. The word tests are case-sensitive and rely on
 * file names having been upper-cased first.
 */
#include "yeln_durizirir/spt_textures.hpp"

#include <algorithm>
#include <initializer_list>
#include <unordered_set>

#include <re2/re2.h>
#include <engine/core/text.hpp>

#include "yeln_durizirir/asset_paths.hpp"

namespace yeln_durizirir::spt_textures {

namespace {

// Compiled once, on the first call, and shared by later calls. The class admits separators,
// colons, spaces and dots, so a match can carry a whole directory prefix, which
// to_logical_texture_path cuts off.
const RE2& texture_segment() {
    static const RE2 pattern(R"((?i)([A-Za-z0-9_:\\/ .-]+\.(?:dds|tga)))");
    return pattern;
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view w) { return text.find(w) != text.npos; });
}

bool is_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

void append(std::vector<std::string>& out, const std::vector<std::string>& more) {
    out.insert(out.end(), more.begin(), more.end());
}

}  // namespace

// Keeps only the file name: "maps/oak_leaf.dds" becomes kTreeFolder followed by "OAK_LEAF.DDS".
// Separators are unified first so that one rfind covers both kinds.
std::optional<std::string> to_logical_texture_path(std::string_view matched) {
    std::string path(matched);
    std::replace(path.begin(), path.end(), '/', '\\');
    std::string_view last = path;
    if (const auto at = last.rfind('\\'); at != last.npos) last = last.substr(at + 1);
    last = engine::text::trim(last);
    while (!last.empty() && !is_name_char(last.front())) last.remove_prefix(1);
    // Nothing is left when the text ends in a separator or its last part holds no name character.
    if (last.empty()) return std::nullopt;
    return std::string(asset_paths::kTreeFolder) + engine::text::ascii_upper(last);
}

std::string path_file_name(std::string_view path) {
    std::string p(path);
    std::replace(p.begin(), p.end(), '/', '\\');
    const auto at = p.rfind('\\');
    return engine::text::ascii_upper(at == p.npos ? p : p.substr(at + 1));
}

// Keeps the first occurrence of each path, so the order of preference survives. The set takes its
// own copy before the string is moved out.
std::vector<std::string> dedupe_paths(std::vector<std::string> paths) {
    std::unordered_set<std::string> seen;
    std::vector<std::string> out;
    for (std::string& p : paths)
        if (seen.insert(p).second) out.push_back(std::move(p));
    return out;
}

SptTextureMetadata parse_spt_texture_metadata(std::span<const std::uint8_t> payload, std::string_view) {
    SptTextureMetadata meta;
    std::unordered_set<std::string> seen;
    std::size_t i = 0;
    while (i < payload.size()) {
        if (payload[i] < 0x20 || payload[i] > 0x7E) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < payload.size() && payload[i] >= 0x20 && payload[i] <= 0x7E) ++i;
        // The shortest possible match has five characters, one before a four-character extension,
        // so skipping these runs loses no name.
        if (i - start < 4) continue;
        re2::StringPiece run(reinterpret_cast<const char*>(payload.data() + start), i - start);
        re2::StringPiece match;
        // Each match is consumed from the run, so "a.dds,b.tga" gives two names: the comma is
        // outside the pattern's character class.
        while (RE2::FindAndConsume(&run, texture_segment(), &match)) {
            if (auto logical = to_logical_texture_path(std::string_view(match.data(), match.size()));
                logical && seen.insert(*logical).second)
                meta.embedded.push_back(std::move(*logical));
        }
    }
    // The first fitting name wins for both fields, and one name may fill both.
    for (const std::string& e : meta.embedded) {
        if (!meta.diffuse && e.ends_with("_DIFFUSE.DDS")) meta.diffuse = e;
        if (!meta.bark && contains_any(path_file_name(e), {"BARK", "SKIN", "BRANCH"})) meta.bark = e;
    }
    return meta;
}

std::vector<std::string> branch_texture_candidates(const SptTextureMetadata& meta,
                                                   std::string_view tree_name) {
    std::vector<std::string> out;
    if (meta.bark)
        if (auto again = to_logical_texture_path(*meta.bark)) out.push_back(std::move(*again));
    for (const std::string& e : meta.embedded)
        if (contains_any(path_file_name(e), {"BARK", "SKIN"})) out.push_back(e);
    append(out, asset_paths::branch_texture_candidates(tree_name));
    return dedupe_paths(std::move(out));
}

std::vector<std::string> frond_texture_candidates(const SptTextureMetadata& meta,
                                                  std::string_view tree_name) {
    std::vector<std::string> out;
    for (const std::string& e : meta.embedded)
        if (path_file_name(e).find("FROND") != std::string::npos) out.push_back(e);
    append(out, asset_paths::frond_texture_candidates(tree_name));
    return dedupe_paths(std::move(out));
}

std::vector<std::string> leaf_texture_candidates(const SptTextureMetadata& meta, std::string_view tree_name) {
    std::vector<std::string> out;
    if (meta.diffuse) out.push_back(*meta.diffuse);
    for (const std::string& e : meta.embedded) {
        const std::string file = path_file_name(e);
        if (!file.ends_with(".DDS") && !file.ends_with(".TGA")) continue;
        // Exclusions come before the leaf words: OAK_LEAF_NORMAL.DDS contains LEAF but is still
        // skipped. A diffuse name gets in only through meta.diffuse above.
        if (contains_any(file, {"BARK", "FROND", "SKIN", "NORMAL", "SELFSHADOW", "DIFFUSE", "BILLBOARD"}))
            continue;
        if (contains_any(file, {"LEAF", "LEAVES", "FLOWER", "PETAL", "BERRY", "SEED", "FRUIT", "COCONUT"}))
            out.push_back(e);
    }
    append(out, asset_paths::leaf_texture_candidates(tree_name));
    return dedupe_paths(std::move(out));
}

}  // namespace yeln_durizirir::spt_textures
