/*
 * Decides from raw SPT bytes whether a tree's leaf geometry has to be generated. That is the case
 * when a leaf texture entry is marked as a mesh and no stored leaf instances are found. The
 * sections are located by searching for their token numbers; a bounded cursor then walks them. Two
 * passes work together: the first collects the texture entries, the second fills in their mesh
 * flag and index from a separate section, matched by position.
 */
#include <optional>
#include <vector>

#include "yeln_durizirir/procedural_cache.hpp"
#include "yeln_durizirir/spt_binary_leaf.hpp"

namespace yeln_durizirir {

namespace {

// Little-endian 32-bit reads that never pass the end.
class Cursor {
  public:
    // The reads rely on at_ <= bytes_.size(); a larger start would make the unsigned subtractions
    // wrap.
    Cursor(std::span<const std::uint8_t> bytes, std::size_t at) : bytes_(bytes), at_(at) {}
    std::optional<std::int32_t> i32() {
        // A failed read leaves the cursor where it was.
        if (bytes_.size() - at_ < 4) return std::nullopt;
        const std::uint32_t v = static_cast<std::uint32_t>(bytes_[at_]) |
                                static_cast<std::uint32_t>(bytes_[at_ + 1]) << 8 |
                                static_cast<std::uint32_t>(bytes_[at_ + 2]) << 16 |
                                static_cast<std::uint32_t>(bytes_[at_ + 3]) << 24;
        at_ += 4;
        return static_cast<std::int32_t>(v);
    }
    std::optional<std::uint8_t> u8() {
        if (at_ >= bytes_.size()) return std::nullopt;
        return bytes_[at_++];
    }
    // False when fewer than n bytes are left (the cursor then stands at the end).
    bool skip(std::size_t n) {
        if (bytes_.size() - at_ < n) {
            at_ = bytes_.size();
            return false;
        }
        at_ += n;
        return true;
    }
    // n must not exceed what has been read so far.
    void back(std::size_t n) { at_ -= n; }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_;
};

// Tries every byte offset, not just multiples of four, and returns the first match. 1009 is looked
// for as F1 03 00 00.
std::optional<std::size_t> find_token(std::span<const std::uint8_t> bytes, std::int32_t token) {
    const auto t = static_cast<std::uint32_t>(token);
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(t >> 8),
                               static_cast<std::uint8_t>(t >> 16), static_cast<std::uint8_t>(t >> 24)};
    for (std::size_t p = 0; p + 4 <= bytes.size(); ++p)
        if (bytes[p] == b[0] && bytes[p + 1] == b[1] && bytes[p + 2] == b[2] && bytes[p + 3] == b[3])
            return p;
    return std::nullopt;
}

struct LeafTextureEntry {
    bool mesh = false;
    std::int32_t mesh_index = 0;
};

// Entries of the 1009 / 1006 list; their property payloads are skipped.
std::vector<LeafTextureEntry> leaf_texture_entries(std::span<const std::uint8_t> payload) {
    std::vector<LeafTextureEntry> entries;
    const auto at = find_token(payload, 1009);
    if (!at) return entries;
    Cursor c(payload, *at + 4);
    // An empty read also compares unequal, so a truncated payload leaves here too.
    if (c.i32() != 1006) return entries;
    const auto count = c.i32();
    if (!count || *count <= 0) return entries;
    // The stated count is only an upper bound: each entry needs its own 1007, so a huge count ends
    // with the data.
    for (std::int32_t e = 0; e < *count; ++e) {
        if (c.i32() != 1007) break;
        entries.push_back({});
        bool section_ended = false;
        while (true) {
            const auto token = c.i32();
            if (!token) {
                section_ended = true;
                break;
            }
            bool whole = true;
            switch (*token) {
                case 4000:
                    whole = c.skip(1);
                    break;
                case 4001:
                case 4004:
                case 4005:
                case 4006:
                    whole = c.skip(12);
                    break;
                case 4002:
                case 4007:
                    whole = c.skip(4);
                    break;
                // A length outside 0 to 4096 is not skipped; reading goes on right after the
                // length field.
                case 4003: {
                    const auto len = c.i32();
                    if (!len)
                        whole = false;
                    else if (*len >= 0 && *len <= 4096)
                        whole = c.skip(static_cast<std::size_t>(*len));
                    break;
                }
                default:
                    whole = true;
                    break;
            }
            if (!whole) {
                section_ended = true;
                break;
            }
            // Any other token closes the entry; the next one starts after it.
            if (*token < 4000 || *token > 4007) break;
        }
        // The entry cut off by the end of data stays in the list.
        if (section_ended) break;
    }
    return entries;
}

}  // namespace

namespace spt_binary_leaf {

bool has_mesh_leaf_textures(std::span<const std::uint8_t> payload) {
    std::vector<LeafTextureEntry> entries = leaf_texture_entries(payload);
    if (entries.empty()) return false;
    if (const auto at = find_token(payload, 72000)) {
        Cursor c(payload, *at + 4);
        bool more = true;
        for (std::size_t k = 0; more; ++k) {
            if (c.i32() != 7000) break;
            LeafTextureEntry scratch;
            // Record k belongs to entry k. Surplus records are written to scratch, so they are
            // still parsed but change nothing.
            LeafTextureEntry& entry = k < entries.size() ? entries[k] : scratch;
            while (true) {
                const auto token = c.i32();
                if (!token) {
                    more = false;
                    break;
                }
                if (*token == 72001) {
                    const auto flag = c.u8();
                    if (!flag) {
                        more = false;
                        break;
                    }
                    entry.mesh = *flag != 0;
                } else if (*token == 72003) {
                    // A cut-off index becomes -1, which the final test rejects; the next read then
                    // fails and ends both loops.
                    entry.mesh_index = c.i32().value_or(-1);
                } else if (*token == 72002 || *token == 72005 || *token == 72006) {
                    if (!c.skip(4)) {
                        more = false;
                        break;
                    }
                } else {
                    // Puts the token back so the outer loop can check whether it is the 7000 of
                    // the next record.
                    c.back(4);
                    break;
                }
            }
        }
    }
    // mesh_index starts at 0, so a flagged entry with no index of its own counts.
    for (const LeafTextureEntry& e : entries)
        if (e.mesh && e.mesh_index >= 0) return true;
    return false;
}

}  // namespace spt_binary_leaf

namespace procedural_cache {

bool has_stored_leaf_instances(std::span<const std::uint8_t> payload) {
    return find_token(payload, 7004).has_value();
}

// The search for stored instances runs only if mesh leaf textures were found.
bool needs_procedural_geometry(std::span<const std::uint8_t> payload) {
    return spt_binary_leaf::has_mesh_leaf_textures(payload) && !has_stored_leaf_instances(payload);
}

}  // namespace procedural_cache

}  // namespace yeln_durizirir
