/*
 * Finds length-prefixed texture names inside a raw byte region and divides a mesh's index range
 * among them. The offsets found by the token scan drive two further reads: the record that follows
 * each name, and the integers before the first name, which serve as candidate split points.
 * Tokens, metadata and segments are matched by position, so the token list must keep the order of
 * the scanned records. read_material_region runs the steps in the order they depend on each other.
 * Data that does not fit or parse leads to absent values or a coarser split, not to an error.
 */
#include "yeln_thing/material_region.hpp"

#include <algorithm>
#include <cmath>

#include "read_at.hpp"

namespace yeln_thing::decoder {
namespace {

using detail::f32_at;
using detail::u32_at;
using types::DecodedThingMaterialAnimation;
using types::DecodedThingSubmeshMaterialSegment;

// A key count or value outside these limits makes read_track_entries stop. Type 5 entries use up
// the entry limit as well.
constexpr std::uint32_t MAX_TRACK_KEYS = 512;
constexpr int MAX_TRACK_ENTRIES = 5;
constexpr float MAX_TRACK_VALUE = 10000.0f;

char lower(std::uint8_t c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }

// Only the bytes are folded to lower case, so an upper-case letter in `word` would never match.
bool matches_ci(std::span<const std::uint8_t> b, std::size_t i, std::string_view word) {
    if (i + word.size() > b.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        if (lower(b[i + k]) != word[k]) return false;
    }
    return true;
}

// Returns the length of the recognised prefix at `i`, or 0. The first test reads b[i + 1]
// unchecked, so the caller must leave at least two bytes from `i`; the longer prefixes check their
// own length. Unlike the others, "effect" needs no underscore.
std::size_t token_prefix_length(std::span<const std::uint8_t> b, std::size_t i) {
    const std::size_t m = b.size();
    if ((b[i] == 'm' || b[i] == 'M') && b[i + 1] == '_') return 2;
    if (i + 4 <= m && (matches_ci(b, i, "mob") || matches_ci(b, i, "npc")) && b[i + 3] == '_') return 4;
    if (i + 6 <= m && matches_ci(b, i, "effect")) return 6;
    return 0;
}

std::string ascii_upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return out;
}

// Reads `count` floats from `offset`; nothing when they do not fit.
std::optional<std::vector<float>> floats_at(std::span<const std::uint8_t> region, std::uint64_t offset,
                                            std::uint64_t count) {
    // The fit is checked before anything is allocated, and it is what allows the unchecked
    // dereference in the loop.
    const auto raw = detail::slice_at(region, offset, count * 4);
    if (!raw) return std::nullopt;
    std::vector<float> out(static_cast<std::size_t>(count));
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = *f32_at(*raw, k * 4);
    return out;
}

bool values_valid(std::span<const float> values) {
    return std::all_of(values.begin(), values.end(),
                       [](float v) { return std::isfinite(v) && std::fabs(v) <= MAX_TRACK_VALUE; });
}

// Track entries from `offset`; keeps what was read when an entry is unusable.
void read_track_entries(std::span<const std::uint8_t> region, std::uint64_t offset,
                        DecodedThingMaterialAnimation& animation, bool& any_track) {
    for (int entry = 0; entry < MAX_TRACK_ENTRIES; ++entry) {
        const auto type = u32_at(region, offset);
        // Type 0, an unknown type or the end of the region ends the list; tracks stored by earlier
        // entries stay.
        if (!type || *type == 0 || *type > 5) return;
        // A type 5 entry is one value after the type word, 8 bytes in all. It leaves any_track
        // unset, so on its own it does not make the caller keep the animation.
        if (*type == 5) {
            const auto value = u32_at(region, offset + 4);
            if (!value) return;
            animation.parameter_value = *value;
            offset += 8;
            continue;
        }
        const auto n = u32_at(region, offset + 4);
        if (!n || *n < 1 || *n > MAX_TRACK_KEYS) return;
        // Floats per key: 2 for types 1 and 2, 1 for type 3, 4 for type 4. All keys are stored
        // first, then all values.
        const std::uint64_t per_key = *type == 4 ? 4 : (*type == 3 ? 1 : 2);
        auto keys = floats_at(region, offset + 8, *n);
        if (!keys) return;
        auto values = floats_at(region, offset + 8 + 4ull * *n, per_key * *n);
        if (!values || !material_keys_valid(*keys) || !values_valid(*values)) return;
        // Steps over type, count, keys and values: a type 1 entry with 3 keys takes 8 + 4 * 3 * (1
        // + 2) = 44 bytes.
        offset += 8 + 4ull * *n * (1 + per_key);
        switch (*type) {
            // A later entry of the same type replaces the earlier track.
            case 1: animation.uv_offset = types::MaterialTrack2D{std::move(*keys), std::move(*values)}; break;
            case 2: animation.uv_scale = types::MaterialTrack2D{std::move(*keys), std::move(*values)}; break;
            case 3: animation.uv_rotation = types::MaterialTrack1D{std::move(*keys), std::move(*values)}; break;
            default: animation.color = types::MaterialTrack4D{std::move(*keys), std::move(*values)}; break;
        }
        any_track = true;
    }
}

// `t` is the offset just past the token text. The two length checks are separate, so a region that
// ends at t + 60 still gives a material value but no animation.
MaterialRecordMetadata read_material_record(std::span<const std::uint8_t> region, std::uint64_t t) {
    MaterialRecordMetadata md;
    const std::uint64_t len = region.size();
    if (t + 57 <= len) md.material_value = u32_at(region, t + 53);
    if (len >= t + 65) {
        DecodedThingMaterialAnimation animation;
        const std::uint64_t scalar_offsets[6] = {t + 1, t + 5, t + 9, t + 13, t + 57, t + 61};
        for (std::size_t k = 0; k < 6; ++k) animation.record_scalars[k] = f32_at(region, scalar_offsets[k]).value_or(0.0f);
        bool any_track = false;
        // The track list starts beyond the range checked above. If no track can be read there,
        // any_track stays false and the scalars are dropped along with the animation.
        read_track_entries(region, t + 69, animation, any_track);
        if (any_track) md.animation = std::move(animation);
    }
    return md;
}

// Null past the end lets make_segment fall back to a segment without metadata. The pointer refers
// into `md` and must not outlive it.
const MaterialRecordMetadata* metadata_at(const std::vector<MaterialRecordMetadata>& md, std::size_t i) {
    return i < md.size() ? &md[i] : nullptr;
}

// Name without a two-digit numbering suffix, upper-cased.
std::string stem_of(const std::string& token) {
    std::string up = ascii_upper(token);
    const std::size_t n = up.size();
    if (n >= 2 && detail::is_digit(up[n - 1]) && detail::is_digit(up[n - 2])) up.resize(n - 2);
    return up;
}

// Collects each 4-byte step before the first token whose value could be a boundary: 1 to
// index_count and divisible by 3. The result is sorted, free of duplicates and ends with
// index_count, so it is never empty; extract_material_segments relies on that last entry.
std::vector<std::uint32_t> boundary_candidates(std::span<const std::uint8_t> region, std::uint32_t index_count,
                                               const std::vector<TextureTokenRecord>& records) {
    const std::uint64_t limit = records.empty() ? region.size() : std::min<std::uint64_t>(records.front().offset, region.size());
    std::vector<std::uint32_t> d;
    for (std::uint64_t p = 0; p + 4 <= limit; p += 4) {
        const std::uint32_t v = *u32_at(region, p);
        if (v >= 1 && v <= index_count && v % 3 == 0) d.push_back(v);
    }
    std::sort(d.begin(), d.end());
    d.erase(std::unique(d.begin(), d.end()), d.end());
    if (d.empty() || d.back() != index_count) d.push_back(index_count);
    return d;
}

// `tokens` and `ranges` are parallel, and a range is a start and a count, not a start and an end.
// Tokens are compared with upper-cased names, so they must be written in upper case.
struct FixedLayout {
    std::uint32_t index_count;
    std::vector<std::string_view> tokens;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
};

// Two legacy models whose regions carry no usable split.
const std::vector<FixedLayout>& fixed_layouts() {
    static const std::vector<FixedLayout> layouts = {
        {126, {"M_HAL01400", "EFFECT0015", "EFFECT0084"}, {{0, 126}, {0, 0}, {0, 0}}},
        {465, {"M_HAT05200", "M_HAT05201", "EFFECT0015", "EFFECT0084"}, {{0, 48}, {48, 417}, {0, 0}, {0, 0}}},
    };
    return layouts;
}

}  // namespace

// Keys must start near 0, stay at or below 120000 and not decrease, with 0.001 of slack on the
// start and the order. So 0, 500, 499.9995 passes and 0, 500, 499 fails.
bool material_keys_valid(std::span<const float> keys) {
    // The negated range test also rejects a NaN first key, since both comparisons are false for
    // it.
    if (keys.empty() || !(keys[0] >= -0.001f && keys[0] <= 0.001f)) return false;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const float key = keys[k];
        if (!std::isfinite(key) || key < -0.001f || key > 120000.0f) return false;
        if (k > 0 && key < keys[k - 1] - 0.001f) return false;
    }
    return true;
}

// A name counts only if the 4 bytes before it hold its length or its length plus one, which
// filters out text that merely looks like a name. Records come out by ascending offset, one per
// distinct token, keeping the first occurrence.
std::vector<TextureTokenRecord> extract_texture_token_records(std::span<const std::uint8_t> b) {
    std::vector<TextureTokenRecord> records;
    const std::size_t m = b.size();
    // m - 2 is unsigned and would wrap around for a shorter region.
    if (m <= 2) return records;
    for (std::size_t i = 0; i < m - 2; ++i) {
        const std::size_t f = token_prefix_length(b, i);
        if (f == 0) continue;
        std::size_t j = i + f;
        while (j < m && detail::is_name_char(b[j])) ++j;
        const std::size_t len = j - i;
        // With i < 4 there is no room for the length word read next.
        if (len < 3 || len > 32 || i < 4) continue;
        const std::uint32_t prefix = *u32_at(b, i - 4);
        if (prefix != len && prefix != len + 1) continue;
        std::string token(reinterpret_cast<const char*>(b.data() + i), len);
        const bool seen = std::any_of(records.begin(), records.end(), [&](const auto& r) { return r.token == token; });
        if (!seen) records.push_back({std::move(token), i});
    }
    return records;
}

std::vector<std::string> extract_texture_tokens(std::span<const std::uint8_t> region) {
    std::vector<std::string> tokens;
    for (auto& record : extract_texture_token_records(region)) tokens.push_back(std::move(record.token));
    return tokens;
}

// Drops names made of a lower-case "m_" and a digit, such as m_01; M_01 stays because the test is
// case-sensitive. If nothing else remains, the full list is returned, so a non-empty input never
// becomes empty.
std::vector<std::string> sanitize_texture_tokens(std::vector<std::string> tokens) {
    const auto placeholder = [](const std::string& t) {
        if (t.size() < 3 || t[0] != 'm' || t[1] != '_' || !detail::is_digit(t[2])) return false;
        return std::all_of(t.begin() + 3, t.end(), [](char c) { return detail::is_name_char(static_cast<std::uint8_t>(c)); });
    };
    std::vector<std::string> kept;
    for (const auto& t : tokens) {
        if (!placeholder(t)) kept.push_back(t);
    }
    if (kept.empty()) return tokens;
    return kept;
}

// Gives one entry per token. The cursor only moves forward, so tokens must follow the order of
// `records`, though records may be skipped. A token that is not found leaves itself and all later
// ones with default metadata.
std::vector<MaterialRecordMetadata> extract_material_record_metadata(std::span<const std::uint8_t> region,
                                                                     const std::vector<std::string>& tokens,
                                                                     const std::vector<TextureTokenRecord>& records) {
    std::vector<MaterialRecordMetadata> out(tokens.size());
    std::size_t cursor = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        while (cursor < records.size() && records[cursor].token != tokens[i]) ++cursor;
        if (cursor == records.size()) break;
        const auto& record = records[cursor++];
        out[i] = read_material_record(region, record.offset + record.token.size());
    }
    return out;
}

DecodedThingSubmeshMaterialSegment make_segment(std::uint32_t index_start, std::uint32_t index_count,
                                                const std::optional<std::string>& token,
                                                const MaterialRecordMetadata* metadata) {
    DecodedThingSubmeshMaterialSegment segment;
    segment.texture_name = token;
    segment.index_start = index_start;
    segment.index_count = index_count;
    if (metadata) {
        segment.animation = metadata->animation;
        segment.material_value = metadata->material_value;
    }
    return segment;
}

// The first rule that applies decides the split: a single segment for zero or one token, a fixed
// layout, a special case for two names with different stems, then the last k boundaries. `a` is
// the total index count.
std::vector<DecodedThingSubmeshMaterialSegment> extract_material_segments(
    std::span<const std::uint8_t> region, std::uint32_t a, const std::vector<std::string>& t,
    const std::vector<MaterialRecordMetadata>& md, const std::vector<TextureTokenRecord>& records) {
    const std::size_t k = t.size();
    if (k == 0) return {make_segment(0, a, std::nullopt, nullptr)};
    if (k == 1) return {make_segment(0, a, t[0], metadata_at(md, 0))};

    for (const auto& layout : fixed_layouts()) {
        // Tokens beyond those of the layout are allowed, but they get no segment.
        if (a != layout.index_count || k < layout.tokens.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < layout.tokens.size() && same; ++i) same = ascii_upper(t[i]) == layout.tokens[i];
        if (!same) continue;
        std::vector<DecodedThingSubmeshMaterialSegment> out;
        for (std::size_t i = 0; i < layout.ranges.size(); ++i) {
            out.push_back(make_segment(layout.ranges[i].first, layout.ranges[i].second, t[i], metadata_at(md, i)));
        }
        return out;
    }

    const std::vector<std::uint32_t> d = boundary_candidates(region, a, records);

    if (k == 2 && stem_of(t[0]) != stem_of(t[1])) {
        std::vector<std::uint32_t> f;
        for (std::uint32_t x : d) {
            // For a = 300 this accepts candidates from 61 to 150.
            if (x > a / 5 && x <= a / 2) f.push_back(x);
        }
        std::optional<std::uint32_t> g;
        if (f.size() == 1) {
            g = f.front();
        } else if (f.size() > 1) {
            // Candidates 90 and 150 are 60 apart, so 150 wins; 90 and 102 are only 12 apart, so 90
            // wins.
            g = f.back() - f.front() >= 25 ? f.back() : f.front();
        } else {
            for (std::uint32_t x : d) {
                // Leaving out `a` itself keeps the second segment from being empty.
                if (x > a / 5 && x < a) {
                    g = x;
                    break;
                }
            }
        }
        if (g) return {make_segment(0, *g, t[0], metadata_at(md, 0)), make_segment(*g, a - *g, t[1], metadata_at(md, 1))};
    }

    // The last k candidates become the segment ends. With k = 2 and d = {30, 60, 90}, first is 1
    // and the segments are 0 to 60 and 60 to 90.
    const std::size_t first = d.size() > k ? d.size() - k : 0;
    std::vector<DecodedThingSubmeshMaterialSegment> out;
    std::uint32_t e = 0;
    for (std::size_t i = 0; i < k; ++i) {
        // With fewer candidates than tokens, the surplus tokens end at `a`, which the last
        // candidate has already reached, so they yield no segment.
        const std::uint32_t end = first + i < d.size() ? d[first + i] : a;
        if (end > e) {
            out.push_back(make_segment(e, end - e, t[i], metadata_at(md, i)));
            e = end;
        }
    }
    // Happens only when `a` is 0, because `d` ends with `a`; the first token then gets an empty
    // segment.
    if (out.empty()) return {make_segment(0, a, t[0], metadata_at(md, 0))};
    if (e < a) out.back().index_count += a - e;
    return out;
}

MaterialRegionResult read_material_region(std::span<const std::uint8_t> region, std::uint32_t index_count) {
    const auto records = extract_texture_token_records(region);
    std::vector<std::string> tokens;
    // Copied rather than moved, because the metadata step still compares names against `records`.
    for (const auto& r : records) tokens.push_back(r.token);
    MaterialRegionResult result;
    result.texture_tokens = sanitize_texture_tokens(std::move(tokens));
    // The metadata and boundary steps get the full record list. The boundary scan therefore stops
    // at the first record even if its token was dropped as a placeholder.
    const auto metadata = extract_material_record_metadata(region, result.texture_tokens, records);
    result.material_segments = extract_material_segments(region, index_count, result.texture_tokens, metadata, records);
    return result;
}

}  // namespace yeln_thing::decoder
