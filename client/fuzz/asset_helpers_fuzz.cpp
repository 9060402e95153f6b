// The asset helpers over arbitrary bytes: as a DDS file for every image
// member, as names for the path and name rules, and as a damaged submesh for
// the segment builders.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <yeln_archive/catalog.hpp>
#include <yeln_fixture/game_dir.hpp>

#include "statics/dds_images.hpp"
#include "statics/legacy_asset_paths.hpp"
#include "statics/static_mesh_data.hpp"
#include "world_objects/animated_thing_spawner.hpp"

namespace {

using namespace yeln_client;

// Builds the archive on the first call and reuses it for the rest of the process, so later inputs
// don't pay for the file work. The directory is declared before the catalog so that it is
// destroyed after it.
const yeln_archive::catalog::LpqCatalog& catalog() {
    static const auto dir = yeln_fixture::GameDirBuilder()
                                .file("data.bhl", "MESH\\BUILDING\\M_HAD033.OBJ", std::string_view("x"))
                                .file("data.bhl", "MESH\\BUILDING\\M_HAD033.DDS", std::string_view("x"))
                                .build();
    static const auto loaded =
        yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(dir.path(), "fuzz");
    return *loaded;
}

// Passes the same bytes to each converter and discards the results. The store is local, so images
// from one input don't pile up into the next.
void images(std::span<const std::uint8_t> bytes) {
    dds_images::ImageStore store;
    const auto srgb = engine::gpu::TextureFormat::Rgba8UnormSrgb;
    (void)dds_images::dds_to_engine_image(bytes, store);
    (void)dds_images::dds_to_engine_image_addressed_with_format(bytes, store, 2, 3, srgb);
    (void)dds_images::dds_to_engine_image_clamp_with_format(bytes, store,
                                                            engine::gpu::TextureFormat::Rgba8Unorm);
    (void)dds_images::dds_to_engine_image_with_class(bytes, store);
    (void)dds_images::dds_to_engine_light_card_image(bytes, store);
    (void)dds_images::dds_to_engine_mipmapped_image_addressed_with_format(bytes, store, 5, 1, srgb);
}

// Uses one string in every role: mesh name, texture name, token and list. The length supplies the
// numeric arguments, so text.size() % 5 varies from 0 to 4 with the input.
void names(std::string_view text) {
    (void)legacy_asset_paths::resolve_mesh_path(catalog(), text, text.size() % 5);
    (void)legacy_asset_paths::resolve_texture_path(catalog(), text, text,
                                                   static_cast<std::uint32_t>(text.size()));
    (void)legacy_asset_paths::texture_path_candidates("MESH\\BUILDING\\M_HAD033.OBJ", text, 7);
    // Pairs the raw text with an ordinary token, so the list is never empty and always has one
    // plain name in it.
    const std::vector<std::string> tokens = {std::string(text), "m_01"};
    (void)static_mesh_data::sanitize_texture_tokens(tokens);
    (void)animated_thing_spawner::should_skip_single_legacy_segment_texture(text, text);
    (void)animated_thing_spawner::is_transparent_water_submesh(text);
    (void)animated_thing_spawner::asset_list_matches(text, animated_thing_spawner::mesh_asset_name(text));
}

// Vertex count from the first byte, then floats and indices read from the
// rest, so the lists rarely agree with the count.
void segments(std::span<const std::uint8_t> bytes) {
    // The first four bytes are settings, and the subtraction below would wrap around for a shorter
    // input.
    if (bytes.size() < 4) return;
    yeln_thing::types::DecodedThingSubmesh s;
    s.vertex_count = bytes[0] % 16;
    // One to three trailing bytes that don't fill a float are dropped.
    const std::size_t floats = (bytes.size() - 4) / 4;
    std::vector<float> values(floats);
    // The bytes may not be aligned for float, so they are copied rather than read through a cast;
    // any bit pattern can result, including NaN and infinity.
    if (floats) std::memcpy(values.data(), bytes.data() + 4, floats * 4);
    // Takes at most 63 floats and never more than exist. The count needn't be a multiple of three
    // or match vertex_count.
    s.positions.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(
                                                            std::min<std::size_t>(floats, bytes[1] % 64)));
    s.normals = s.positions;
    // Starts again at the first float, so the uvs repeat the leading position values, up to 47 of
    // them.
    s.uvs.assign(values.begin(),
                 values.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(floats, bytes[2] % 48)));
    // Rereads the same payload, taking every second byte as an index from 0 to 19. vertex_count is
    // at most 15, so some indices can point past the vertices.
    for (std::size_t i = 4; i + 1 < bytes.size(); i += 2)
        s.indices.push_back(static_cast<std::uint16_t>(bytes[i] % 20));
    // One byte supplies both numbers of the first range: 43 gives 43 % 8 = 3 and 43 / 8 = 5. The
    // second range is fixed, so one small range is present whatever the input.
    const std::vector<thing_vertex_conversion::IndexRange> ranges = {{bytes[3] % 8, bytes[3] / 8 % 32},
                                                                     {0, 3}};
    // The builder may decline the submesh; only data it did return goes on to the batch and the
    // centre calculation.
    if (auto data = animated_thing_spawner::thing_segments_to_data(s, ranges)) {
        static_mesh_data::StaticMeshBatch batch;
        (void)batch.push(*data, glm::mat4(1.0f));
        (void)data->center();
    }
    (void)animated_thing_spawner::resolve_water_stream_scroll(s);
    (void)static_mesh_data::thing_segment_to_engine(s, bytes[3] % 8, bytes[1] % 32);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    // There is no selector byte: all three groups see the whole input, and segments() alone turns
    // away inputs under four bytes.
    images(bytes);
    names(std::string_view(reinterpret_cast<const char*>(data), size));
    segments(bytes);
    return 0;
}
