// Equipment and tooltip models over arbitrary bytes: the tooltip's fold,
// bounds and fit (a hand model and a rigid item), and the socketed pieces'
// meshes and offsets from their node translations.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <engine/log/log.hpp>
#include <yeln_thing/decoder.hpp>
#include <yeln_thing/node_tree.hpp>

#include "characters/equipment.hpp"
#include "characters/equipment_tooltip_preview.hpp"
#include "empty_catalog.hpp"

using yeln_client_fuzz::empty_catalog;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace yeln_client::equipment;
    // The static initializer turns logging off once, on the first input; the comma expression only
    // gives it a value to store.
    static const bool quiet = (engine::log::set_filter(engine::log::Filter(engine::log::Level::Off)), true);
    (void)quiet;
    const std::span<const std::uint8_t> bytes(data, size);
    // World, queue and asset stores are new for each input, so entities and assets from one run
    // can't affect the next.
    engine::World world;
    engine::CommandQueue queue;
    engine::Commands commands(world, queue);
    engine::Assets<engine::Mesh> meshes;
    engine::Assets<SceneMeshMaterial> materials;
    engine::Assets<engine::Image> images;
    for (const auto& [name, body] : {std::pair{"M_HAND001", true}, std::pair{"W1234", false}})
        (void)spawn_equipment_tooltip_preview_from_model(commands, meshes, materials, images, empty_catalog(), name,
                                                         body, bytes, "T", {30, -50, 0});
    // The previews were issued through the command queue, so it is applied here to carry them out
    // on the world. This comes before the decode check, so it also happens for bytes that aren't a
    // model.
    queue.apply(world);

    const auto model = yeln_thing::decoder::decode_thing_mesh(bytes);
    if (!model) return 0;
    // The node tree is decoded separately and may be absent although the model decoded; the loop
    // then passes a null tree.
    const auto tree = yeln_thing::node_tree::decode_thing_node_tree(bytes);
    const std::vector<glm::mat4> rests(2, glm::mat4(1.0f));
    // Each submesh is tried as both socket kinds, whatever its name, so mismatched pairs are
    // covered too.
    for (const auto& submesh : model->submeshes) {
        for (auto kind : {EquipmentSocketKind::Shoulders, EquipmentSocketKind::Back}) {
            (void)equipment_mesh(submesh, kind);
            (void)equipment_offset(kind, equipment_node_translation(tree ? &*tree : nullptr, submesh.name), 1, rests);
        }
    }
    return 0;
}
