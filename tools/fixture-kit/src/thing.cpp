/*
 * Generates small meshes and serialises them, with materials, skins and particle emitters, into
 * ATM and THING files. The geometry functions return plain vertex and index lists, which the
 * section and submesh writers place between a name and a raw region supplied by the caller. Larger
 * files are built by joining the byte vectors of smaller parts, so the caller is responsible for
 * their order. Optional count words replace the real counts in the output without changing the
 * data behind them, which allows files that contradict themselves.
 */
#include "yeln_fixture/thing.hpp"

#include "yeln_fixture/byte_writer.hpp"

namespace yeln_fixture {
namespace {

void write_geometry(ByteWriter& w, const MeshGeometry& g, std::optional<std::uint32_t> vertex_word,
                    std::optional<std::uint32_t> index_word) {
    // An override replaces the number alone; the vertices below are still written in full.
    w.u32(vertex_word.value_or(static_cast<std::uint32_t>(g.vertices.size())));
    for (const auto& v : g.vertices) {
        for (float f : v) w.f32(f);
    }
    w.u32(index_word.value_or(static_cast<std::uint32_t>(g.indices.size())));
    for (auto i : g.indices) w.u16(i);
}

// Primary and secondary sections share this body and differ in how their name is stored in front
// of it.
void write_section_body(ByteWriter& w, const AtmSection& s) {
    w.zeros(64);
    write_geometry(w, s.geometry, s.vertex_count_word, s.index_count_word);
    w.bytes(skin_records_bytes(s.skin_count_word, s.skins));
    w.bytes(s.region);
}

}  // namespace

MeshGeometry box_geometry(std::array<float, 3> lo, std::array<float, 3> hi) {
    MeshGeometry g;
    // The bits of i pick the corner: bit 0 chooses x, bit 1 y and bit 2 z, so vertex 5 has high x,
    // low y and high z. The eight corners are shared between faces, so they all carry the same
    // upward normal.
    for (int i = 0; i < 8; ++i) {
        g.vertices.push_back({(i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2], 0, 1, 0,
                              static_cast<float>(i & 1), static_cast<float>((i >> 1) & 1)});
    }
    // Two triangles per side, in the order low z, high z, low y, high y, low x, high x. The
    // numbers rely on the corner bits above.
    const std::uint16_t faces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                        {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    for (const auto& f : faces) g.indices.insert(g.indices.end(), {f[0], f[1], f[2]});
    return g;
}

MeshGeometry lit_box_geometry(std::array<float, 3> lo, std::array<float, 3> hi) {
    MeshGeometry g;
    // Per face: the axis it faces along, its side, and the two axes spanning it.
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            // The other two axes follow in cyclic order, so axis 1 is spanned by axes 2 and 0.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            // Taken before the four corners are added, so the quad indexes below can start at 0.
            // The fourth face, for example, starts at 12.
            const auto base = static_cast<std::uint16_t>(g.vertices.size());
            for (int corner = 0; corner < 4; ++corner) {
                std::array<float, 8> vertex{};
                vertex[axis] = side ? hi[axis] : lo[axis];
                vertex[u] = (corner & 1) ? hi[u] : lo[u];
                vertex[v] = (corner & 2) ? hi[v] : lo[v];
                // Faces do not share corners, since each needs its own normal; this makes 24
                // vertices rather than 8.
                vertex[3 + axis] = side ? 1.0f : -1.0f;
                vertex[6] = static_cast<float>(corner & 1);
                // The second texture coordinate is flipped, so 0 lies at the high end of the v
                // axis.
                vertex[7] = 1.0f - static_cast<float>((corner >> 1) & 1);
                g.vertices.push_back(vertex);
            }
            const std::uint16_t quad[6] = {0, 1, 3, 0, 3, 2};
            for (std::uint16_t k : quad) g.indices.push_back(static_cast<std::uint16_t>(base + k));
            // The same six indexes in reverse give the opposite winding, so the face is present
            // from both sides. That makes 12 indexes per face and 72 for the box.
            for (int k = 5; k >= 0; --k) g.indices.push_back(static_cast<std::uint16_t>(base + quad[k]));
        }
    }
    return g;
}

MeshGeometry merged_geometry(const std::vector<MeshGeometry>& pieces) {
    MeshGeometry out;
    for (const auto& piece : pieces) {
        // Indexes are 16-bit, so merging stops at the first piece that would take the total above
        // 65535 vertices. Later pieces are left out too, even if they would fit.
        if (out.vertices.size() + piece.vertices.size() > 0xFFFF) break;
        const auto base = static_cast<std::uint16_t>(out.vertices.size());
        out.vertices.insert(out.vertices.end(), piece.vertices.begin(), piece.vertices.end());
        // Indexes are shifted by the vertices already merged: index 3 of a piece placed after 8
        // vertices becomes 11.
        for (auto i : piece.indices) out.indices.push_back(static_cast<std::uint16_t>(base + i));
    }
    return out;
}

MeshGeometry strip_geometry(std::uint32_t triangle_count) {
    MeshGeometry g;
    // Each triangle reuses two vertices of the one before, so 4 triangles need 6 vertices. Indexes
    // stay within 16 bits up to 65534 triangles.
    const std::uint32_t vertices = triangle_count + 2;
    for (std::uint32_t v = 0; v < vertices; ++v) {
        // Vertices alternate between two rows, z = 0 and z = 1, and move one unit in x after each
        // pair; vertex 5 sits at x = 2, z = 1.
        const float x = static_cast<float>(v / 2);
        const float z = static_cast<float>(v % 2);
        g.vertices.push_back({x, 0, z, 0, 1, 0, x, z});
    }
    for (std::uint32_t t = 0; t < triangle_count; ++t) {
        g.indices.insert(g.indices.end(), {static_cast<std::uint16_t>(t), static_cast<std::uint16_t>(t + 1),
                                           static_cast<std::uint16_t>(t + 2)});
    }
    return g;
}

std::vector<std::uint8_t> material_record_bytes(const MaterialRecordSpec& r) {
    ByteWriter w;
    // The length counts the zero byte written after the token, so a two-letter token stores 3.
    w.u32(r.length_word.value_or(static_cast<std::uint32_t>(r.token.size() + 1)));
    w.text(r.token);
    w.u8(0);  // T
    for (float f : r.scalars) w.f32(f);
    w.zeros(36);
    w.u32(r.material_value);
    for (float f : r.tail_scalars) w.f32(f);
    w.zeros(4);
    for (const auto& t : r.tracks) {
        w.u32(t.type);
        // This type holds a single value in place of the count, keys and values.
        if (t.type == 5) {
            w.u32(t.value);
            continue;
        }
        // The count comes from the keys alone, and the values follow without a count of their own.
        w.u32(t.count_word.value_or(static_cast<std::uint32_t>(t.keys.size())));
        for (float k : t.keys) w.f32(k);
        for (float v : t.values) w.f32(v);
    }
    // A zero where the next track type would stand ends the list, so a track of type 0 would look
    // like the end.
    w.u32(0);
    return w.take();
}

std::vector<std::uint8_t> material_region(const std::vector<std::uint32_t>& leading_words,
                                          const std::vector<MaterialRecordSpec>& records) {
    ByteWriter w;
    for (auto word : leading_words) w.u32(word);
    for (const auto& r : records) w.bytes(material_record_bytes(r));
    return w.take();
}

std::vector<std::uint8_t> skin_records_bytes(const std::optional<std::uint32_t>& count_word,
                                             const std::vector<SkinRecordSpec>& records) {
    ByteWriter w;
    // The count is written when the caller supplies one and is never derived from the records.
    // With no count and no records the result is empty.
    if (count_word) w.u32(*count_word);
    for (const auto& r : records) {
        w.u32(static_cast<std::uint32_t>(r.bone_name.size()));
        w.text(r.bone_name);
        w.u32(static_cast<std::uint32_t>(r.vertex_indices.size()));
        for (auto i : r.vertex_indices) w.u32(i);
        // Missing weights become 1 and surplus ones are ignored: three indexes with the single
        // weight 0.5 give 0.5, 1, 1. This keeps the number of weights equal to the number of
        // indexes.
        for (std::size_t i = 0; i < r.vertex_indices.size(); ++i) w.f32(i < r.weights.size() ? r.weights[i] : 1.0f);
        for (float f : r.matrix) w.f32(f);
    }
    return w.take();
}

std::vector<std::uint8_t> atm_file(const AtmSection& primary, const std::vector<AtmSection>& secondary,
                                   std::uint8_t version) {
    ByteWriter w;
    w.text("ATM").u8(version).zeros(4);
    const auto n = static_cast<std::uint32_t>(primary.name.size());
    // The primary name length is written by hand with the high byte first, so 5 comes out as 0, 0,
    // 0, 5. Secondary sections use a plain u32 instead.
    for (int shift = 24; shift >= 0; shift -= 8) w.u8(static_cast<std::uint8_t>(n >> shift));
    w.zeros(3).text(primary.name);
    write_section_body(w, primary);
    for (const auto& s : secondary) w.bytes(atm_secondary_section(s));
    return w.take();
}

std::vector<std::uint8_t> atm_secondary_section(const AtmSection& s) {
    ByteWriter w;
    w.u32(static_cast<std::uint32_t>(s.name.size())).text(s.name);
    write_section_body(w, s);
    return w.take();
}

std::vector<std::uint8_t> thing_footer_prefix(std::uint32_t version, const ThingFooterSpec& f) {
    ByteWriter w;
    // The entries are zero-filled, 96 bytes apiece here and 20 in the second list. The ull suffix
    // keeps the product in 64 bits for large counts.
    w.u32(f.first_entries).zeros(96ull * f.first_entries);
    // Version 5 and later carry 12 more bytes here, so pass the same version as to thing_file.
    if (version >= 5) w.u32(f.footer_word).f32(f.scalars[0]).f32(f.scalars[1]);
    w.u32(f.second_entries).zeros(20ull * f.second_entries);
    // Just the count is written; the material records must be appended by the caller.
    w.u32(f.material_count);
    return w.take();
}

std::vector<std::uint8_t> thing_submesh_bytes(const ThingSubmesh& s) {
    ByteWriter w;
    w.u32(static_cast<std::uint32_t>(s.name.size())).text(s.name).zeros(64);
    // The vertex count is always the real one here; the index count can be overridden.
    write_geometry(w, s.geometry, std::nullopt, s.index_count_word);
    w.bytes(s.region);
    return w.take();
}

std::vector<std::uint8_t> thing_file(std::uint32_t version, const std::vector<TreeNode>& roots,
                                     const std::vector<ThingSubmesh>& submeshes, const std::vector<std::uint8_t>& tail,
                                     std::uint32_t header_a, std::uint32_t header_b) {
    ByteWriter w;
    w.text("THING").u32(version).u32(header_a).u32(header_b);
    if (!roots.empty()) w.bytes(node_chain(roots));
    for (const auto& s : submeshes) w.bytes(thing_submesh_bytes(s));
    // The tail is copied as is, so footer, materials and emitters must already be joined in file
    // order.
    w.bytes(tail);
    return w.take();
}

std::vector<std::uint8_t> particle_tail(const std::vector<ParticleEmitterSpec>& emitters) {
    ByteWriter w;
    w.u32(static_cast<std::uint32_t>(emitters.size()));
    for (const auto& e : emitters) {
        w.u32(e.kind);
        for (auto p : e.parameters) w.u32(p);
        w.u32(static_cast<std::uint32_t>(e.name.size())).text(e.name);
        w.u32(static_cast<std::uint32_t>(e.layers.size()));
        for (const auto& l : e.layers) {
            w.u32(static_cast<std::uint32_t>(l.texture_name.size())).text(l.texture_name);
            for (auto p : l.parameters) w.u32(p);
            for (auto p : l.trailing_words) w.u32(p);
            for (const auto& t : l.tracks) {
                w.u32(t.type).u32(t.count_word.value_or(static_cast<std::uint32_t>(t.keys.size())));
                for (float k : t.keys) w.f32(k);
                for (float v : t.values) w.f32(v);
            }
            // Ends the layer's track list, in the same way as in a material record.
            w.u32(0);
        }
    }
    // Written even when there are no emitters, so an empty list gives five bytes.
    w.u8(0x40);
    return w.take();
}

}  // namespace yeln_fixture
