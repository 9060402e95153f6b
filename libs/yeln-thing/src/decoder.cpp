/*
 * Turns the bytes of an ATM or THING file into a mesh, with decode_thing_mesh choosing the path by
 * magic. Both paths try one offset after another until a section passes its length, count and
 * bounds checks, copy its geometry, and treat the bytes up to the next section as its material
 * region. The ATM path also reads skin records before it searches on; the THING path demands a
 * plausible footer behind the indices and looks for particle emitters after the last submesh.
 * Offsets are kept in 64 bits, so sums with 32-bit counts from the file do not wrap.
 */
#include "yeln_thing/decoder.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "read_at.hpp"

namespace yeln_thing::decoder {
namespace {

using detail::u32_at;
using types::DecodedThingMesh;
using types::DecodedThingSubmesh;

// Three position, three normal and two uv floats: 8 * 4 bytes.
constexpr std::uint64_t VERTEX_STRIDE = 32;
// The search starts at offset 5, so this gives the first header 16384 candidate offsets, as many
// as NEXT_HEADER_WINDOW gives later ones.
constexpr std::uint64_t FIRST_HEADER_SEARCH_END = 16'389;
constexpr std::uint64_t NEXT_HEADER_WINDOW = 16'384;
constexpr std::uint64_t MIN_THING_MATERIAL_REGION = 24;

std::unexpected<ArchiveFormatError> fail(std::string message) { return std::unexpected(ArchiveFormatError(std::move(message))); }

struct Geometry {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> uvs;
    std::vector<std::uint16_t> indices;
};

// Callers have checked that every byte read here lies in `bytes`.
Geometry copy_geometry(std::span<const std::uint8_t> bytes, std::uint64_t vertex_offset, std::uint32_t vertex_count,
                       std::uint64_t index_offset, std::uint32_t index_count) {
    Geometry g;
    g.positions.resize(3ull * vertex_count);
    g.normals.resize(3ull * vertex_count);
    g.uvs.resize(2ull * vertex_count);
    engine::ByteCursor cursor(bytes);
    cursor.seek(vertex_offset);
    // Vertices are interleaved in the file and split into three arrays here, so the cursor must
    // read position, normal and uv in exactly this order.
    for (std::size_t v = 0; v < vertex_count; ++v) {
        for (std::size_t k = 0; k < 3; ++k) g.positions[3 * v + k] = cursor.read_le<float>().value_or(0.0f);
        for (std::size_t k = 0; k < 3; ++k) g.normals[3 * v + k] = cursor.read_le<float>().value_or(0.0f);
        for (std::size_t k = 0; k < 2; ++k) g.uvs[2 * v + k] = cursor.read_le<float>().value_or(0.0f);
    }
    g.indices.resize(index_count);
    cursor.seek(index_offset);
    for (auto& index : g.indices) index = cursor.read_le<std::uint16_t>().value_or(0);
    return g;
}

// ---- ATM ----

// Cheap test of a secondary section at `s`; returns the name length.
std::optional<std::uint64_t> atm_secondary_candidate(std::span<const std::uint8_t> bytes, std::uint64_t s) {
    // Measured from s: name length at 0, name at 4, 64 bytes not looked at, vertex count at 68 +
    // l, vertices at 72 + l, then the index count. Each bounds check comes before the read it
    // covers.
    const std::uint64_t n = bytes.size();
    if (s + 8 > n) return std::nullopt;
    const std::uint64_t l = *u32_at(bytes, s);
    if (l < 1 || l > 32) return std::nullopt;
    if (bytes[s + 4] != 'm' || bytes[s + 5] != '_') return std::nullopt;
    if (s + 72 + l > n) return std::nullopt;
    const std::uint64_t v = *u32_at(bytes, s + 68 + l);
    if (v < 1 || v > MAX_MESH_VERTICES) return std::nullopt;
    if (s + 76 + l + VERTEX_STRIDE * v > n) return std::nullopt;
    const std::uint64_t i = *u32_at(bytes, s + 72 + l + VERTEX_STRIDE * v);
    // Whether the index data itself fits is not tested here; decode_atm_mesh_geometry does that,
    // and the scan moves on if it fails.
    if (i < 3 || i > 24 * v) return std::nullopt;
    return l;
}

DecodedThingSubmesh atm_submesh(std::span<const std::uint8_t> bytes, AtmDecodedSection& decoded,
                                std::uint64_t region_start, std::uint64_t region_end) {
    AtmMeshSection& s = decoded.section;
    DecodedThingSubmesh out;
    const auto region = bytes.subspan(static_cast<std::size_t>(region_start), static_cast<std::size_t>(region_end - region_start));
    // Runs before the fields are moved out of the section; index_count is a plain number and stays
    // readable afterwards.
    auto materials = read_material_region(region, s.index_count);
    out.name = std::move(s.name);
    out.positions = std::move(s.positions);
    out.normals = std::move(s.normals);
    out.uvs = std::move(s.uvs);
    out.indices = std::move(s.indices);
    out.texture_tokens = std::move(materials.texture_tokens);
    out.material_segments = std::move(materials.material_segments);
    out.skin_records = std::move(decoded.skin_records);
    out.material_region_len = region.size();
    out.vertex_count = s.vertex_count;
    out.index_count = s.index_count;
    out.triangle_count = s.index_count / 3;
    out.material_count = static_cast<std::uint32_t>(out.material_segments.size());
    return out;
}

std::expected<DecodedThingMesh, ArchiveFormatError> decode_atm(std::span<const std::uint8_t> bytes) {
    const std::uint64_t n = bytes.size();
    engine::ByteCursor cursor(bytes);
    if (!cursor.seek(8)) return fail("ATM mesh header exceeded the source length.");
    // This length is big-endian, unlike the name lengths of the later sections, which go through
    // u32_at.
    const auto name_length = cursor.read_be<std::uint32_t>();
    if (!name_length) return fail("ATM mesh header exceeded the source length.");
    if (*name_length == 0 || *name_length > 64) return fail("ATM primary mesh contained an invalid name length.");
    if (n < 15) return fail("ATM mesh header exceeded the source length.");
    const std::uint64_t nl = *name_length;
    // The name is cut at the end of the file rather than read past it; a file that short then
    // fails the vertex count check in the geometry decoder.
    std::string name = detail::legacy_text(bytes.subspan(15, static_cast<std::size_t>(std::min(n, 15 + nl) - 15)));

    // As in later sections, 64 bytes lie between name and vertex count: 15 + nl + 64 = 79 + nl. A
    // 6-letter name puts the count at 85 and the vertices at 89.
    auto primary = decode_atm_mesh_geometry(bytes, 0, std::move(name), 79 + nl, 83 + nl);
    if (!primary) return std::unexpected(primary.error());

    std::vector<AtmDecodedSection> sections;
    sections.push_back(decode_atm_section_with_skin(bytes, std::move(*primary)));

    // Files shorter than 84 bytes get a limit of 0, since the unsigned subtraction would wrap.
    const std::uint64_t limit = n >= 84 ? n - 84 : 0;
    // Starting behind the skin records keeps their bytes from being taken for a section header.
    std::uint64_t pos = sections.back().end_offset;
    while (pos < limit) {
        const auto l = atm_secondary_candidate(bytes, pos);
        if (!l) {
            ++pos;
            continue;
        }
        std::string section_name = detail::legacy_text(bytes.subspan(static_cast<std::size_t>(pos + 4), static_cast<std::size_t>(*l)));
        auto geometry = decode_atm_mesh_geometry(bytes, pos, std::move(section_name), pos + 68 + *l, pos + 72 + *l);
        if (!geometry) {
            // A false match costs one byte only, so a real section that starts inside it can still
            // be found.
            ++pos;
            continue;
        }
        sections.push_back(decode_atm_section_with_skin(bytes, std::move(*geometry)));
        pos = std::max(pos + 1, sections.back().end_offset);
    }

    DecodedThingMesh mesh;
    // A second pass, because a section's material region ends where the next section starts, and
    // that is known only after the scan.
    for (std::size_t k = 0; k < sections.size(); ++k) {
        const std::uint64_t end = k + 1 < sections.size() ? sections[k + 1].section.start_offset : n;
        // Keeps start from passing end, as atm_submesh subtracts the two without a check.
        const std::uint64_t start = std::min(sections[k].end_offset, end);
        mesh.submeshes.push_back(atm_submesh(bytes, sections[k], start, end));
    }
    return mesh;
}

// ---- THING ----

struct PayloadShape {
    std::uint32_t vertex_count = 0;
    std::uint32_t index_count = 0;
    std::uint64_t end_offset = 0;
};

// Decides whether a THING payload can start at p without copying anything, which matters because
// the header search calls it for many offsets. With 4 vertices and 6 indices the vertices fill 128
// bytes and the indices 12, so the payload ends at p + 8 + 128 + 12 = p + 148.
std::optional<PayloadShape> check_payload(std::span<const std::uint8_t> bytes, std::uint64_t p, std::uint32_t version) {
    const std::uint64_t n = bytes.size();
    if (p + 8 > n) return std::nullopt;
    const std::uint32_t v = *u32_at(bytes, p);
    if (v < 1 || v > MAX_MESH_VERTICES) return std::nullopt;
    if (p + 8 + VERTEX_STRIDE * v > n) return std::nullopt;
    const std::uint32_t i = *u32_at(bytes, p + 4 + VERTEX_STRIDE * v);
    if (i < 1 || i > MAX_THING_INDICES || i % 3 != 0) return std::nullopt;
    const std::uint64_t e = p + 8 + VERTEX_STRIDE * v + 2ull * i;
    // The shortest footer from version 5 on, with both inner counts zero, takes 4 + 12 + 4 + 4 =
    // 24 bytes.
    if (e + 24 > n) return std::nullopt;
    const auto footer = parse_thing_footer_prefix(bytes.subspan(static_cast<std::size_t>(e)), version);
    if (!footer) return std::nullopt;
    // Zero bytes also read as a footer with no materials, so such a payload must show a texture
    // token within the next 256 bytes to count as real.
    if (footer->material_count == 0) {
        const auto window = bytes.subspan(static_cast<std::size_t>(e), static_cast<std::size_t>(std::min<std::uint64_t>(256, n - e)));
        if (extract_texture_tokens(window).empty()) return std::nullopt;
    }
    return PayloadShape{v, i, e};
}

// Returns the lowest offset that passes the whole header and payload check. An end at or below
// `from` searches nothing.
std::optional<std::uint64_t> find_submesh_header(std::span<const std::uint8_t> bytes, std::uint64_t from,
                                                 std::uint64_t end, std::uint32_t version) {
    for (std::uint64_t h = from; h < end; ++h) {
        if (try_parse_submesh_header(bytes, h, version)) return h;
    }
    return std::nullopt;
}

void apply_thing_materials(std::span<const std::uint8_t> region, std::uint32_t version, DecodedThingSubmesh& submesh) {
    // A region this short leaves the submesh without tokens, segments or footer values.
    if (region.size() < MIN_THING_MATERIAL_REGION) return;
    // The footer is optional at this point: if it does not parse, its fields stay zero and the
    // tokens are still read.
    if (const auto footer = parse_thing_footer_prefix(region, version)) {
        submesh.material_count = footer->material_count;
        submesh.footer_word = footer->footer_word;
        submesh.footer_scalars = footer->footer_scalars;
    }
    auto materials = read_material_region(region, submesh.index_count);
    submesh.texture_tokens = std::move(materials.texture_tokens);
    submesh.material_segments = std::move(materials.material_segments);
}

// Walks the submeshes as a chain: each round decodes one and searches for the next header behind
// its indices. A round without a next header is the last, and what remains of the file is split
// into material region and particle emitters.
std::expected<DecodedThingMesh, ArchiveFormatError> decode_thing(std::span<const std::uint8_t> bytes) {
    const std::uint64_t n = bytes.size();
    DecodedThingMesh mesh;
    mesh.header_value_a = u32_at(bytes, 9).value_or(0);
    mesh.header_value_b = u32_at(bytes, 13).value_or(0);
    const std::uint32_t version = u32_at(bytes, 5).value_or(0);

    const std::uint64_t limit = n >= 68 ? n - 68 : 0;
    std::optional<std::uint64_t> header;
    // Begins right behind the five magic letters, so the version and header words are themselves
    // tried as a name length; the later checks have to turn them down.
    if (limit > 5) header = find_submesh_header(bytes, 5, std::min(limit, FIRST_HEADER_SEARCH_END), version);
    if (!header) return fail("Could not find a structured THING submesh header in the mesh asset.");

    while (header) {
        const std::uint64_t h = *header;
        header.reset();
        // The search returns only an offset, so the header is parsed again for its name and
        // payload offset.
        const auto parsed = try_parse_submesh_header(bytes, h, version);
        auto payload = parsed ? parse_payload(bytes, parsed->payload_offset, version) : std::nullopt;
        if (!payload) {
            const std::uint64_t p = parsed ? parsed->payload_offset : h;
            return fail(fmt::format("THING mesh payload at 0x{:X} was invalid.", p));
        }
        DecodedThingSubmesh submesh;
        submesh.name = parsed->name;
        submesh.positions = std::move(payload->positions);
        submesh.normals = std::move(payload->normals);
        submesh.uvs = std::move(payload->uvs);
        submesh.indices = std::move(payload->indices);
        submesh.vertex_count = payload->vertex_count;
        submesh.index_count = payload->index_count;
        submesh.triangle_count = payload->triangle_count;

        const std::uint64_t e = payload->end_offset;
        // Must run before the materials are read, because the next header marks the end of this
        // submesh's region. If none turns up within the window, this submesh is treated as the
        // last one.
        header = find_submesh_header(bytes, e, std::min(e + NEXT_HEADER_WINDOW, limit), version);
        std::span<const std::uint8_t> region;
        if (header) {
            region = bytes.subspan(static_cast<std::size_t>(e), static_cast<std::size_t>(*header - e));
            submesh.material_region_len = region.size();
        } else {
            const auto rest = bytes.subspan(static_cast<std::size_t>(e));
            region = rest;
            if (rest.size() > 3) {
                // Tries offsets from the front and takes the first where a complete tail parses.
                // The region is then cut just before it, so that the emitters' texture names are
                // not read as material tokens of the submesh.
                for (std::uint64_t t = 0; t + 4 <= rest.size(); ++t) {
                    if (auto tail = try_parse_particle_tail_at(rest, t)) {
                        for (auto& emitter : *tail) mesh.particle_emitters.push_back(std::move(emitter));
                        region = rest.first(static_cast<std::size_t>(t));
                        break;
                    }
                }
            }
            // The full rest, including an emitter block that was cut from the region.
            submesh.material_region_len = rest.size();
        }
        apply_thing_materials(region, version, submesh);
        mesh.submeshes.push_back(std::move(submesh));
    }
    if (mesh.submeshes.empty()) return fail("THING mesh decoding did not yield any renderable submeshes.");
    return mesh;
}

}  // namespace

// Here c is the offset of the vertex count and d that of the first vertex. Each count is checked
// for range and its data for length before anything is copied, so copy_geometry reads inside the
// buffer. With d = 89 and 100 vertices the index count stands at 89 + 3200 = 3289 and the indices
// begin at 3293.
std::expected<AtmMeshSection, ArchiveFormatError> decode_atm_mesh_geometry(std::span<const std::uint8_t> bytes,
                                                                           std::uint64_t start_offset, std::string name,
                                                                           std::uint64_t c, std::uint64_t d) {
    const std::uint64_t n = bytes.size();
    if (n < c + 4) return fail("ATM mesh vertex-count header exceeded the source length.");
    const std::uint32_t v = *u32_at(bytes, c);
    if (v == 0 || v > MAX_MESH_VERTICES) return fail(fmt::format("ATM mesh contained an unsupported vertex count {}.", v));
    const std::uint64_t index_word = d + VERTEX_STRIDE * v;
    if (n < index_word + 4) return fail("ATM mesh vertex payload exceeded the source length.");
    const std::uint32_t i = *u32_at(bytes, index_word);
    // Unlike in THING payloads the count need not be a multiple of three; the triangle count is
    // rounded down later.
    if (i == 0 || i > 24ull * v) return fail(fmt::format("ATM mesh contained an unsupported index count {}.", i));
    if (n < index_word + 4 + 2ull * i) return fail("ATM mesh index payload exceeded the source length.");

    Geometry g = copy_geometry(bytes, d, v, index_word + 4, i);
    AtmMeshSection section;
    section.name = std::move(name);
    section.positions = std::move(g.positions);
    section.normals = std::move(g.normals);
    section.uvs = std::move(g.uvs);
    section.indices = std::move(g.indices);
    section.start_offset = start_offset;
    section.end_offset = index_word + 4 + 2ull * i;
    section.vertex_count = v;
    section.index_count = i;
    return section;
}

std::optional<ThingSubmeshHeader> try_parse_submesh_header(std::span<const std::uint8_t> bytes, std::uint64_t h,
                                                           std::uint32_t version) {
    const std::uint64_t n = bytes.size();
    const auto l = u32_at(bytes, h);
    if (!l || *l < 1 || *l > 64) return std::nullopt;
    // Leaves room for the first 8 payload bytes: 68 + l up to the payload, plus 8.
    if (h + *l + 76 > n) return std::nullopt;
    const auto raw = bytes.subspan(static_cast<std::size_t>(h + 4), *l);
    if (!detail::is_submesh_name(raw)) return std::nullopt;
    // Four bytes of length, the name and 64 further bytes: a 6-letter name at offset 21 puts the
    // payload at 21 + 6 + 68 = 95.
    const std::uint64_t payload_offset = h + *l + 68;
    // The costliest test comes last, after the length and name checks have turned down most
    // offsets cheaply.
    if (!check_payload(bytes, payload_offset, version)) return std::nullopt;
    return ThingSubmeshHeader{detail::legacy_text(raw), *l + 68ull, payload_offset};
}

std::optional<ThingPayload> parse_payload(std::span<const std::uint8_t> bytes, std::uint64_t p, std::uint32_t version) {
    // Checks again instead of relying on the caller, so it can be called with any offset; copying
    // starts only once the shape is known to fit.
    const auto shape = check_payload(bytes, p, version);
    if (!shape) return std::nullopt;
    const std::uint64_t index_offset = p + 8 + VERTEX_STRIDE * shape->vertex_count;
    Geometry g = copy_geometry(bytes, p + 4, shape->vertex_count, index_offset, shape->index_count);
    ThingPayload out;
    out.positions = std::move(g.positions);
    out.normals = std::move(g.normals);
    out.uvs = std::move(g.uvs);
    out.indices = std::move(g.indices);
    out.end_offset = shape->end_offset;
    out.index_count = shape->index_count;
    out.triangle_count = shape->index_count / 3;
    out.vertex_count = shape->vertex_count;
    return out;
}

// Steps over two counted blocks to reach the material count: c1 entries of 96 bytes, three extra
// words from version 5 on, then c2 entries of 20 bytes. For version 5 with c1 = 1 and c2 = 2 the
// extra words start at 100, c2 stands at 112 and the material count at 112 + 4 + 40 = 156. The
// caps on the counts and the finite test also serve the header search, which uses this to reject
// chance matches.
std::optional<ThingFooterPrefix> parse_thing_footer_prefix(std::span<const std::uint8_t> b, std::uint32_t version) {
    const std::uint64_t m = b.size();
    const auto c1 = u32_at(b, 0);
    if (!c1 || *c1 > 4096) return std::nullopt;
    const std::uint64_t skip1 = 96ull * *c1 + 4;
    if (m < skip1) return std::nullopt;
    ThingFooterPrefix out;
    std::uint64_t next = skip1;
    if (version >= 5) {
        if (m < skip1 + 12) return std::nullopt;
        out.footer_word = *u32_at(b, skip1);
        out.footer_scalars = {*detail::f32_at(b, skip1 + 4), *detail::f32_at(b, skip1 + 8)};
        if (!std::isfinite(out.footer_scalars[0]) || !std::isfinite(out.footer_scalars[1])) return std::nullopt;
        next = skip1 + 12;
    }
    const auto c2 = u32_at(b, next);
    if (!c2 || *c2 > 4096) return std::nullopt;
    const auto count = u32_at(b, next + 4 + 20ull * *c2);
    if (!count || *count > 32) return std::nullopt;
    out.material_count = *count;
    return out;
}

std::expected<types::DecodedThingMesh, ArchiveFormatError> decode_thing_mesh(std::span<const std::uint8_t> bytes) {
    const std::size_t n = bytes.size();
    const auto starts_with = [&](std::string_view magic) {
        return n >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin(),
                                               [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
    };
    if (starts_with("ATM")) {
        // The length test must come first, as a file of just the three letters has no fourth byte
        // to read.
        if (n == 3 || (bytes[3] != 3 && bytes[3] != 5)) return fail("ATM decoding requires an ATM\\x03 or ATM\\x05 mesh asset.");
        return decode_atm(bytes);
    }
    // More than 8 bytes means the version word at offset 5 is complete; the two header words
    // behind it may still be missing and then read as 0.
    if (n > 8 && starts_with("THING")) return decode_thing(bytes);
    return fail("THING mesh decoding requires a THING-prefixed mesh asset.");
}

}  // namespace yeln_thing::decoder
