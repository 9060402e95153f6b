/*
 * Feeds synthetic ATM and THING models through decode_thing_mesh and checks the submeshes,
 * regions, footers and emitters that come back, or the exact error text. The fixtures describe a
 * model as a struct; a test edits one field, encodes the struct to bytes and decodes those, so a
 * case differs from a valid model in a known spot. Tables of such cases run in one loop through
 * error_of, which folds success and failure into one string. Limits are probed with the last
 * accepted value and the first refused one. The final test sweeps prefixes and flipped bits over
 * both formats.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include <yeln_fixture/byte_writer.hpp>
#include <yeln_fixture/thing.hpp>
#include <yeln_thing/decoder.hpp>

#include "thing_fixtures.hpp"

using namespace yeln_fixture;
using namespace thing_test;
using yeln_thing::decoder::decode_thing_mesh;

namespace {

// Success becomes "<ok>", so a table can expect either outcome with one string comparison.
std::string error_of(const std::vector<std::uint8_t>& bytes) {
    const auto result = decode_thing_mesh(bytes);
    return result ? std::string("<ok>") : result.error().message();
}

std::vector<std::string> submesh_names(const yeln_thing::types::DecodedThingMesh& mesh) {
    std::vector<std::string> out;
    for (const auto& s : mesh.submeshes) out.push_back(s.name);
    return out;
}

const std::string NOT_THING = "THING mesh decoding requires a THING-prefixed mesh asset.";
// The doubled backslashes make the expected message spell out \x03 as four characters; it does not
// hold the byte 3.
const std::string BAD_ATM_VERSION = "ATM decoding requires an ATM\\x03 or ATM\\x05 mesh asset.";
const std::string NO_THING_HEADER = "Could not find a structured THING submesh header in the mesh asset.";

}  // namespace

// Three bytes are enough to choose the ATM path: "AT" gets the THING message, while a bare "ATM"
// already gets the version message. Version 4 lies between the two accepted ones, which shows that
// 3 and 5 are matched singly and not as a range.
TEST(ThingMeshDispatch, MagicAndVersionErrors) {
    const struct {
        std::vector<std::uint8_t> bytes;
        std::string message;
    } cases[] = {
        {{}, NOT_THING},
        {to_bytes("AT"), NOT_THING},
        {to_bytes("ATM"), BAD_ATM_VERSION},
        {concat(to_bytes("ATM"), {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), BAD_ATM_VERSION},
        {to_bytes("THINGabc"), NOT_THING},  // a THING file must be longer than 8 bytes
        {to_bytes("MODEL0000000"), NOT_THING},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.bytes), c.message);
}

TEST(AtmMesh, PrimarySectionGeometryAndVersions) {
    AtmSection primary = atm_section("m_body\0\0", box_geometry({-1, 0, -2}, {1, 3, 2}));
    // The literal passed above ends at its first NUL when read as a C string, so the name is set
    // again with an explicit length of 8. The two NULs then reach the file, and the decoded name
    // must come back without them.
    primary.name = std::string("m_body\0\0", 8);
    primary.region = material_region({}, {material_record("m_bark")});
    const auto v3 = decode_thing_mesh(atm_file(primary, {}, 3));
    const auto v5 = decode_thing_mesh(atm_file(primary, {}, 5));
    ASSERT_TRUE(v3) << v3.error().message();
    ASSERT_TRUE(v5) << v5.error().message();
    ASSERT_EQ(v3->submeshes.size(), 1u);
    const auto& s = v3->submeshes[0];
    EXPECT_EQ(s.name, "m_body");
    EXPECT_EQ(s.vertex_count, 8u);
    EXPECT_EQ(s.index_count, 36u);
    EXPECT_EQ(s.triangle_count, 12u);
    ASSERT_EQ(s.positions.size(), 24u);
    // The first two corners of the box as x, y, z triples. x is still -1 and then 1, so the
    // decoder keeps the file's axes and leaves mirroring to its callers.
    EXPECT_EQ((std::vector<float>(s.positions.begin(), s.positions.begin() + 6)), (std::vector<float>{-1, 0, -2, 1, 0, -2}));
    EXPECT_EQ(s.normals[1], 1.0f);
    // uvs holds two floats per vertex, so index 2 is the first coordinate of the second vertex.
    EXPECT_EQ(s.uvs[2], 1.0f);
    EXPECT_EQ(s.indices, primary.geometry.indices);
    EXPECT_EQ(s.texture_tokens, std::vector<std::string>{"m_bark"});
    EXPECT_EQ(s.material_count, 1u);
    EXPECT_EQ(s.material_region_len, primary.region.size());
    ASSERT_EQ(s.skin_records.size(), 1u);  // made-up record
    EXPECT_EQ(s.skin_records[0].bone_name, "m_body");
    EXPECT_TRUE(v3->particle_emitters.empty());
    EXPECT_EQ(v3->header_value_a, 0u);
    // The version must not change the result, so the version 5 file is compared with the version 3
    // one instead of with literals.
    EXPECT_EQ(submesh_names(*v5), submesh_names(*v3));
    EXPECT_EQ(v5->submeshes[0].positions, s.positions);
}

TEST(AtmMesh, PrimarySectionErrors) {
    // Encodes the stock section after one edit. The *_count_word fields change only the count
    // written to the file while the geometry stays as it was, so a count can be wrong without
    // building that much data.
    const auto make = [](auto edit) {
        AtmSection s = atm_section("m_body");
        edit(s);
        return atm_file(s, {});
    };
    const auto base = make([](AtmSection&) {});
    // Offsets of the vertex-count word and of the first vertex, where 6 is the length of "m_body":
    // 85 and 89. The cuts below build on them: 87 bytes end halfway through the count word, 189
    // end inside the 256 bytes of vertices (8 of 32 bytes each), and 359 end 10 bytes into the
    // indices.
    const std::size_t count_at = 79 + 6, vertex_at = 83 + 6;
    // The index limit depends on the vertex count: 24 per vertex gives 192 for 8 vertices, so 193
    // is the first count refused. The vertex limit is fixed, and 200001 is one past it.
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string message;
    } cases[] = {
        {"empty name", make([](AtmSection& s) { s.name.clear(); }), "ATM primary mesh contained an invalid name length."},
        {"65-byte name", make([](AtmSection& s) { s.name = std::string(65, 'a'); }),
         "ATM primary mesh contained an invalid name length."},
        {"no vertices", make([](AtmSection& s) { s.vertex_count_word = 0; }), "ATM mesh contained an unsupported vertex count 0."},
        {"too many vertices", make([](AtmSection& s) { s.vertex_count_word = 200001; }),
         "ATM mesh contained an unsupported vertex count 200001."},
        {"no indices", make([](AtmSection& s) { s.index_count_word = 0; }), "ATM mesh contained an unsupported index count 0."},
        {"too many indices", make([](AtmSection& s) { s.index_count_word = 24 * 8 + 1; }),
         "ATM mesh contained an unsupported index count 193."},
        {"cut in count", std::vector<std::uint8_t>(base.begin(), base.begin() + count_at + 2),
         "ATM mesh vertex-count header exceeded the source length."},
        {"cut in vertices", std::vector<std::uint8_t>(base.begin(), base.begin() + vertex_at + 100),
         "ATM mesh vertex payload exceeded the source length."},
        {"cut in indices", std::vector<std::uint8_t>(base.begin(), base.begin() + vertex_at + 256 + 4 + 10),
         "ATM mesh index payload exceeded the source length."},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.bytes), c.message) << c.what;
    // Too short for the fixed header: an error, whatever its text.
    for (std::size_t n : {4u, 11u, 14u}) EXPECT_FALSE(decode_thing_mesh(std::span(base).first(n))) << n;
}

TEST(AtmMesh, CountLimitsAreInclusive) {
    AtmSection s = atm_section(std::string(64, 'n'));
    EXPECT_TRUE(decode_thing_mesh(atm_file(s, {}))) << "64-byte name";

    s = atm_section("m_a");
    s.geometry.indices.assign(24 * 8, 0);  // 24·V, not a multiple of 3 either
    s.geometry.indices.pop_back();
    // 191 indices make 63 triangles with 2 indices left over: index_count keeps the stored number
    // and triangle_count rounds down. A THING submesh with such a count is refused instead.
    const auto odd = decode_thing_mesh(atm_file(s, {}));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->submeshes[0].index_count, 191u);
    EXPECT_EQ(odd->submeshes[0].triangle_count, 63u);

    // Exactly the highest vertex count allowed, with three floats of position for each vertex. The
    // index list shrinks to one triangle, which is enough because indices have only an upper limit
    // relative to the vertices.
    s.geometry.vertices.assign(200000, {});
    s.geometry.indices = {0, 1, 2};
    const auto big = decode_thing_mesh(atm_file(s, {}));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->submeshes[0].vertex_count, 200000u);
    EXPECT_EQ(big->submeshes[0].positions.size(), 600000u);
}

TEST(AtmMesh, SecondarySectionsAndTheirRegions) {
    AtmSection primary = atm_section("body");
    primary.region = material_region({}, {material_record("m_skin")});
    AtmSection cape = atm_section("m_cape", box_geometry({0, 0, 0}, {2, 2, 2}));
    cape.region = material_region({}, {material_record("m_cloth")});
    AtmSection hat = atm_section("m_hat");

    const auto mesh = decode_thing_mesh(atm_file(primary, {cape, hat}));
    ASSERT_TRUE(mesh) << mesh.error().message();
    EXPECT_EQ(submesh_names(*mesh), (std::vector<std::string>{"body", "m_cape", "m_hat"}));
    EXPECT_EQ(mesh->submeshes[0].texture_tokens, std::vector<std::string>{"m_skin"});
    // The primary's region has to end where the cape starts. If it ran on, its length would grow
    // and m_cloth would show up among the primary's tokens.
    EXPECT_EQ(mesh->submeshes[0].material_region_len, primary.region.size());
    EXPECT_EQ(mesh->submeshes[1].texture_tokens, std::vector<std::string>{"m_cloth"});
    // x of the eighth vertex. The cape has a box of its own, so a 2 here shows that its vertices
    // were read from its own section.
    EXPECT_EQ(mesh->submeshes[1].positions[3 * 7], 2.0f);
    // The last section has no bytes behind its indices, yet it still gets a segment and a material
    // count of 1, so code that walks the segments finds one to draw.
    EXPECT_EQ(mesh->submeshes[2].material_region_len, 0u);
    ASSERT_EQ(mesh->submeshes[2].material_segments.size(), 1u);  // no token: one unnamed segment
    EXPECT_FALSE(mesh->submeshes[2].material_segments[0].texture_name);
    EXPECT_EQ(mesh->submeshes[2].material_count, 1u);

    // Names that are not "m_…" and index counts below 3 are not sections.
    for (auto edit : std::vector<std::function<void(AtmSection&)>>{
             [](AtmSection& s) { s.name = "M_cape"; }, [](AtmSection& s) { s.name = "_m_cape"; },
             [](AtmSection& s) { s.geometry.indices = {0}; }, [](AtmSection& s) { s.geometry.indices = {0, 1}; }}) {
        AtmSection bad = cape;
        edit(bad);
        // A candidate that fails the section test is passed over without an error, and the primary
        // must still decode alone.
        const auto one = decode_thing_mesh(atm_file(primary, {bad}));
        ASSERT_TRUE(one);
        EXPECT_EQ(one->submeshes.size(), 1u) << bad.name;
    }
}

TEST(AtmMesh, SecondaryWithTruncatedIndicesIsDropped) {
    AtmSection primary = atm_section("body");
    auto bytes = atm_file(primary, {atm_section("m_cape")});
    // The same damage in a primary section is an error, as PrimarySectionErrors shows; in a
    // secondary one it costs only that section.
    bytes.resize(bytes.size() - 20);  // the cape's indices now run past the end
    const auto mesh = decode_thing_mesh(bytes);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(submesh_names(*mesh), std::vector<std::string>{"body"});
}

TEST(ThingMesh, SubmeshesFootersAndHeaderValues) {
    ThingSubmesh first = thing_submesh("m_body", 5);
    ThingFooterSpec footer;
    // Two materials are declared but the region holds a single token, so the check on
    // material_count below can only pass if the number comes from the footer and not from counting
    // tokens.
    footer.material_count = 2;
    footer.first_entries = 1;
    footer.second_entries = 2;
    footer.footer_word = 77;
    footer.scalars = {1.5f, -2.0f};
    first.region = concat(thing_footer_prefix(5, footer), material_region({}, {material_record("m_wood")}));
    // A leading underscore is accepted here, whereas an ATM secondary section named "_m_cape" is
    // not recognised.
    const ThingSubmesh second = thing_submesh("_m_roof", 5, {"m_tile"});
    // The tree has a node that is also called m_body. Exactly two submesh names are expected, so
    // the node must not be taken for a submesh header.
    const auto bytes = thing_file(5, {tree_node("Root", {tree_node("m_body")})}, {first, second}, {}, 11, 22);
    const auto mesh = decode_thing_mesh(bytes);
    ASSERT_TRUE(mesh) << mesh.error().message();
    EXPECT_EQ(mesh->header_value_a, 11u);
    EXPECT_EQ(mesh->header_value_b, 22u);
    EXPECT_EQ(submesh_names(*mesh), (std::vector<std::string>{"m_body", "_m_roof"}));
    const auto& a = mesh->submeshes[0];
    EXPECT_EQ(a.material_count, 2u);
    EXPECT_EQ(a.footer_word, 77u);
    EXPECT_EQ(a.footer_scalars, (std::array<float, 2>{1.5f, -2.0f}));
    // The region length counts the footer as well as the material records behind it.
    EXPECT_EQ(a.material_region_len, first.region.size());
    EXPECT_EQ(a.texture_tokens, std::vector<std::string>{"m_wood"});
    EXPECT_EQ(a.vertex_count, 8u);
    EXPECT_EQ(a.triangle_count, 12u);
    // THING submeshes stay without skin records; the made-up single record is given to ATM
    // sections only.
    EXPECT_TRUE(a.skin_records.empty());
    EXPECT_EQ(mesh->submeshes[1].texture_tokens, std::vector<std::string>{"m_tile"});
    EXPECT_EQ(mesh->submeshes[1].material_region_len, second.region.size());

    // Version 4 has no footer word or scalars.
    const auto v4 = decode_thing_mesh(thing_file(4, {}, {thing_submesh("m_body", 4)}));
    // Both footer fields must read as 0 for version 4, while the material count is still filled
    // in.
    ASSERT_TRUE(v4);
    EXPECT_EQ(v4->submeshes[0].footer_word, 0u);
    EXPECT_EQ(v4->submeshes[0].material_count, 1u);
}

TEST(ThingMesh, RejectedSubmeshHeaders) {
    // The file holds a single submesh, so refusing its header leaves nothing to decode and the
    // whole call fails with NO_THING_HEADER.
    const auto with = [](auto edit) {
        ThingSubmesh s = thing_submesh("m_body", 5);
        edit(s);
        return thing_file(5, {}, {s});
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The count 2000001 is 3 · 666667, so it passes the multiple-of-3 rule and that rule cannot be
    // what refuses it. The footer cases keep a valid m_wood token, which leaves the edited footer
    // value as the only reason to refuse them.
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } rejected[] = {
        {"space in name", with([](ThingSubmesh& s) { s.name = "m_bo dy"; })},
        {"NUL in name", with([](ThingSubmesh& s) { s.name = std::string("m_bo\0y", 6); })},
        {"no m_", with([](ThingSubmesh& s) { s.name = "body"; })},
        {"index count not a multiple of 3", with([](ThingSubmesh& s) { s.geometry.indices.pop_back(); })},
        {"index count above the limit", with([](ThingSubmesh& s) { s.index_count_word = 2000001; })},
        {"no material and no token", with([](ThingSubmesh& s) { s.region = thing_region(5, {}, 0); s.region.resize(40); })},
        {"NaN footer scalar", with([&](ThingSubmesh& s) {
             ThingFooterSpec f;
             f.scalars = {nan, 0};
             s.region = concat(thing_footer_prefix(5, f), material_region({}, {material_record("m_wood")}));
         })},
        {"infinite footer scalar", with([&](ThingSubmesh& s) {
             ThingFooterSpec f;
             // The bad value sits in the second slot here and in the first slot in the NaN case,
             // so both scalars have to be checked.
             f.scalars = {0, -inf};
             s.region = concat(thing_footer_prefix(5, f), material_region({}, {material_record("m_wood")}));
         })},
        {"material count above 32", with([](ThingSubmesh& s) {
             ThingFooterSpec f;
             // One above the highest material count a footer may hold.
             f.material_count = 33;
             s.region = concat(thing_footer_prefix(5, f), material_region({}, {material_record("m_wood")}));
         })},
    };
    for (const auto& c : rejected) EXPECT_EQ(error_of(c.bytes), NO_THING_HEADER) << c.what;

    // A token alone is enough when the footer names no material.
    const auto token_only = with([](ThingSubmesh& s) { s.region = thing_region(5, {"m_wood"}, 0); });
    EXPECT_EQ(error_of(token_only), "<ok>");
}

TEST(ThingMesh, SearchWindows) {
    const auto header = thing_file(4, {}, {});
    const auto body = thing_submesh_bytes(thing_submesh("m_body"));
    for (std::size_t offset : {16388u, 16389u}) {
        // Zeros fill the gap so that the submesh starts exactly at `offset`. A first header at
        // 16388 is still found, one at 16389 is not.
        auto bytes = concat(header, std::vector<std::uint8_t>(offset - header.size(), 0));
        bytes = concat(bytes, body);
        EXPECT_EQ(error_of(bytes), offset == 16388 ? "<ok>" : NO_THING_HEADER) << offset;
    }

    // The next header must start less than 16,384 bytes behind the indices.
    for (std::size_t gap : {16383u, 16384u}) {
        ThingSubmesh first = thing_submesh("m_body");
        // Growing the region with zeros puts the m_roof header exactly `gap` bytes behind the
        // first submesh's indices.
        first.region.resize(gap, 0);
        const auto mesh = decode_thing_mesh(thing_file(4, {}, {first, thing_submesh("m_roof")}));
        ASSERT_TRUE(mesh);
        EXPECT_EQ(mesh->submeshes.size(), gap == 16383 ? 2u : 1u) << gap;
        // When the second header is out of reach, its bytes count as part of the first region.
        // body.size() was measured on m_body but fits m_roof too, as both names have 6 letters.
        EXPECT_EQ(mesh->submeshes[0].material_region_len, gap == 16383 ? gap : gap + body.size()) << gap;
    }
}

TEST(ThingMesh, ShortRegionHasNoMaterials) {
    ThingSubmesh first = thing_submesh("m_body");
    ThingFooterSpec footer;
    // The footer promises 3 materials, but a region of 12 bytes is too short to be read for them:
    // the reported count is 0, and only the region length survives.
    footer.material_count = 3;
    first.region = thing_footer_prefix(4, footer);  // 12 bytes
    const auto mesh = decode_thing_mesh(thing_file(4, {}, {first, thing_submesh("m_roof")}));
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->submeshes.size(), 2u);
    EXPECT_EQ(mesh->submeshes[0].material_region_len, 12u);
    EXPECT_TRUE(mesh->submeshes[0].material_segments.empty());
    EXPECT_TRUE(mesh->submeshes[0].texture_tokens.empty());
    EXPECT_EQ(mesh->submeshes[0].material_count, 0u);
}

TEST(ThingMesh, ParticleTailClosesTheLastSubmesh) {
    const ThingSubmesh s = thing_submesh("m_body");
    ParticleEmitterSpec emitter;
    emitter.name = "_m_glow";
    emitter.kind = 2;
    // A marker in a high slot: finding 99 again at index 21 shows that the parameters before it
    // were read at the right width.
    emitter.parameters[21] = 99;
    const auto tail = particle_tail({emitter});
    const auto mesh = decode_thing_mesh(thing_file(4, {}, {s}, tail));
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->particle_emitters.size(), 1u);
    EXPECT_EQ(mesh->particle_emitters[0].name, "_m_glow");
    EXPECT_EQ(mesh->particle_emitters[0].parameters[21], 99u);
    // The tail is not cut off from the last region; its bytes are counted there even though they
    // were also decoded as emitters.
    EXPECT_EQ(mesh->submeshes[0].material_region_len, s.region.size() + tail.size());
    // The emitter's name contains "m_glow", but it must not turn up as a texture of the submesh
    // whose region covers the tail.
    EXPECT_EQ(mesh->submeshes[0].texture_tokens, std::vector<std::string>{"m_wood"});

    // One byte behind the "@": no tail anywhere, its bytes stay in the region.
    const auto no_tail = decode_thing_mesh(thing_file(4, {}, {s}, concat(tail, {0})));
    ASSERT_TRUE(no_tail);
    EXPECT_TRUE(no_tail->particle_emitters.empty());
}

// Every prefix and single-bit flips of models that walk each path: a clean
// error or a result, never a fault (the sanitizers watch).
TEST(ThingMesh, TruncatedAndFlippedModelsFailCleanly) {
    AtmSection primary = atm_section("body");
    primary.skin_count_word = 1;
    primary.skins = {{"Bip01", {0, 1, 2}, {0.5f, 0.5f, 1.0f}}};
    primary.region = material_region({18, 36}, {material_record("m_a"), material_record("m_b")});
    const auto atm = atm_file(primary, {atm_section("m_cape")});
    // Version 5 with a tree, two submeshes and an emitter, so that the sweep also reaches the
    // footer word, the scalars and the tail.
    const auto thing = thing_file(5, {tree_node("Root")}, {thing_submesh("m_body", 5), thing_submesh("m_roof", 5)},
                                  particle_tail({ParticleEmitterSpec{}}));
    for (const auto* model : {&atm, &thing}) {
        // The result is dropped on purpose: a prefix may decode or fail, and both are fine.
        for (std::size_t n = 0; n < model->size(); ++n) (void)decode_thing_mesh(std::span(*model).first(n));
        for (std::size_t i = 0; i < model->size(); ++i) {
            auto flipped = *model;
            // One bit for each byte, moving up with the position: byte 10 flips bit 2, mask 4.
            // Eight neighbouring bytes cover all eight bit positions without multiplying the run
            // time by eight.
            flipped[i] ^= static_cast<std::uint8_t>(1u << (i % 8));
            (void)decode_thing_mesh(flipped);
        }
        // The untouched model has to decode; otherwise the sweep might only exercise the earliest
        // error exits.
        EXPECT_TRUE(decode_thing_mesh(*model));
    }
}
