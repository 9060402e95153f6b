#pragma once
// UI materials: a custom shader on a node's quad.
//
//   struct Pulse {
//       glm::vec4 color;  // linear RGBA
//       static engine::UiMaterialInfo info();  // name, fragment module, bindings (group 1)
//       void bind(engine::MaterialValues& v) const { v.uniform(0, color); }
//   };
//   app.add_plugins(engine::UiMaterialPlugin<Pulse>{});
//   commands.spawn(engine::Node{...}, engine::MaterialNode<Pulse>{pulses.add(Pulse{...})});
//
// The fragment module is the entry of the fragment stage (GLSL 4.50 for the
// renderer's shader composer). It starts with `#import engine::ui_material`,
// which declares what the stage gets and writes:
//
//   in vec2 ui_uv;        // 0..1 across the node's border box, (0, 0) at the top left
//   in vec2 ui_size;      // the node's border box, physical pixels
//   in vec2 ui_position;  // the fragment's centre, window physical pixels (y down)
//   in vec4 ui_clip;      // the node's clip: min xy, max xy in window physical pixels
//   out vec4 frag_color;  // linear colour with straight alpha
//   float ui_corner_coverage();  // 1 inside the node's rounded corners, 0 outside
//
// The quad is already cut to the clip, so the module need not test it. Its
// bindings are group 1 (`layout(binding = BINDING(1, n))`); group 0 is the
// UI's own. Writing new uniform values is a queue write into the same buffer;
// textures or storage buffers changing rebuild the bind group; a material
// whose required texture is not on the GPU yet is not drawn. Mesh materials
// are prepared the same way (engine/render/material_binder.hpp). A module that does not compile is logged
// once and its nodes draw nothing.

#include "engine/app/app.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/entity.hpp"
#include "engine/ecs/query.hpp"
#include "engine/render/material.hpp"

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct UiMaterialInfo {
    std::string name;
    std::string fragment_module;
    // Modules this material brings (name, GLSL source).
    std::vector<std::pair<std::string, std::string>> modules;
    std::vector<MaterialBinding> bindings;
};

// The material of a node's quad, drawn after its image and before its text.
template <class M>
struct MaterialNode {
    Handle<M> handle;
};

namespace detail {

struct UiMaterialData {
    MaterialValues values;
    AlphaMode alpha_mode = AlphaMode::Blend;
};

// What the UI's drawing needs of one material type, without knowing the type.
struct UiMaterialTypeHooks {
    UiMaterialInfo info;
    // (key, data); absent data = the material is gone.
    std::function<void(World&, std::vector<std::pair<std::uint64_t, std::optional<UiMaterialData>>>&)>
        changed;
    std::function<void(World&, std::vector<std::pair<Entity, std::uint64_t>>&)> entities;
};

void register_ui_material_type(App& app, UiMaterialTypeHooks hooks);
// The nodes that draw a registered material, of every type.
void ui_material_entities(World& world, std::vector<Entity>& out);

template <class M>
concept HasUiAlphaMode = requires(const M& m) {
    { m.alpha_mode() } -> std::convertible_to<AlphaMode>;
};

}  // namespace detail

template <class M>
struct UiMaterialPlugin {
    void build(App& app) {
        app.init_asset<M>();
        auto keys = std::make_shared<detail::MaterialKeys<M>>();
        detail::UiMaterialTypeHooks hooks;
        hooks.info = M::info();
        hooks.changed = [keys](World& world, auto& out) {
            keys->drain(world, out, [](const M& m) {
                detail::UiMaterialData data;
                m.bind(data.values);
                if constexpr (detail::HasUiAlphaMode<M>) data.alpha_mode = m.alpha_mode();
                return data;
            });
        };
        hooks.entities = [keys](World& world, std::vector<std::pair<Entity, std::uint64_t>>& out) {
            for (auto [e, mat] : query<Entity, const MaterialNode<M>&>(world))
                if (auto key = keys->find(mat.handle.id())) out.emplace_back(e, *key);
        };
        detail::register_ui_material_type(app, std::move(hooks));
    }
};

}  // namespace engine
