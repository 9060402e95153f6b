/*
 * Gives the scene parsers bounds-checked little-endian reads, a tag search, Latin-1 text
 * conversion and scene path handling. The functions share no state: the typed readers go through
 * read_u32_at, which relies on fits and reports a read past the end as an empty optional instead
 * of an error message.
 */
#include "yeln_sce/scene_layout.hpp"

#include <cstring>

#include <engine/core/text.hpp>

namespace yeln_sce::scene_layout {

bool fits(Bytes data, std::uint64_t offset, std::uint64_t count) {
    // Subtracting after the first test cannot wrap, whereas offset + count could: size 10, offset
    // 8, count 4 compares 4 with 2 and fails.
    return offset <= data.size() && count <= data.size() - offset;
}

std::optional<std::uint32_t> read_u32_at(Bytes data, std::uint64_t offset) {
    if (!fits(data, offset, 4)) return std::nullopt;
    const auto* p = data.data() + offset;
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::optional<std::int32_t> read_i32_at(Bytes data, std::uint64_t offset) {
    auto v = read_u32_at(data, offset);
    if (!v) return std::nullopt;
    return static_cast<std::int32_t>(*v);
}

std::optional<float> read_f32_at(Bytes data, std::uint64_t offset) {
    auto v = read_u32_at(data, offset);
    if (!v) return std::nullopt;
    float f = 0.0f;
    std::memcpy(&f, &*v, 4);
    return f;
}

std::vector<std::size_t> collect_tag_offsets(Bytes data, std::uint32_t tag) {
    std::vector<std::size_t> out;
    if (data.size() < 4) return out;
    // Steps by one byte because tags need not be aligned. Payload bytes can match by chance, so
    // callers must parse a hit to confirm it.
    for (std::size_t p = 0; p + 4 <= data.size(); ++p) {
        if (*read_u32_at(data, p) == tag) out.push_back(p);
    }
    return out;
}

std::string latin1_to_utf8(Bytes raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::uint8_t b : raw) engine::text::append_utf8(out, static_cast<char32_t>(b));
    return out;
}

std::string latin1_name(Bytes raw) {
    std::size_t end = 0;
    while (end < raw.size() && raw[end] != 0) ++end;
    return latin1_to_utf8(raw.first(end));
}

namespace {
std::string_view strip_repeated_suffix(std::string_view text, std::string_view suffix) {
    // The suffix must not be empty, or this loop would never end.
    while (text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix)
        text.remove_suffix(suffix.size());
    return text;
}
}  // namespace

std::string scene_file_stem(std::string_view scene_path) {
    const auto cut = scene_path.find_last_of("\\/");
    return strip_scene_extension(cut == std::string_view::npos ? scene_path : scene_path.substr(cut + 1));
}

std::string strip_scene_extension(std::string_view name) {
    // Both passes match case exactly and remove repeats, so A.sce.SCE becomes A while A.Sce is
    // left alone.
    name = strip_repeated_suffix(name, ".SCE");
    name = strip_repeated_suffix(name, ".sce");
    return std::string(name);
}

std::optional<std::string> scene_number(std::string_view scene_path) {
    std::string folded = engine::text::ascii_upper(scene_path);
    for (char& c : folded)
        if (c == '/') c = '\\';
    // The length test stops prefix and suffix from overlapping and size - 8 from wrapping;
    // map/10901.sce yields 10901.
    if (folded.size() < 8 || !folded.starts_with("MAP\\") || !folded.ends_with(".SCE")) return std::nullopt;
    return folded.substr(4, folded.size() - 8);
}

std::string scene_path_without_extension(std::string_view scene_path) {
    if (engine::text::ascii_iends_with(scene_path, ".SCE")) scene_path.remove_suffix(4);
    return std::string(scene_path);
}

}  // namespace yeln_sce::scene_layout
