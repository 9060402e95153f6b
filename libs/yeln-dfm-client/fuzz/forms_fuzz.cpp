// The form layer's readers of outside bytes: the first byte chooses the
// layout preferences file or a form file spawned into a world (as the options
// form when it is 3 modulo 4), over a few small skin textures, and read for
// its captions as decoration reads it.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/ecs/commands.hpp"
#include "yeln_dfm/parser.hpp"
#include "yeln_dfm_client/controller/form_decoration.hpp"
#include "yeln_dfm_client/form/layout_preferences.hpp"
#include "yeln_dfm_client/form/renderer.hpp"
#include "yeln_fixture/dds.hpp"
#include "yeln_fixture/game_dir.hpp"

namespace {

std::vector<std::uint8_t> texture(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> pixels(std::size_t{w} * h * 4);
    // The cast wraps at 256 (i = 7 gives 259, stored as 3), so neighbouring bytes differ and the
    // texture is not flat.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 37);
    return yeln_fixture::dds_file(yeln_fixture::rgb_header(w, h, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, true),
                                  pixels);
}

// The directory is kept beside the catalog loaded from it. Members are destroyed in reverse order,
// so the catalog goes first.
struct Skins {
    yeln_fixture::TempGameDir dir;
    yeln_archive::catalog::LpqCatalog catalog;
};

// Built on the first call and reused for later inputs, which spares each run the file work. A
// failed load is remembered too, and callers then get null.
const Skins* skins() {
    static const auto made = []() -> std::optional<Skins> {
        auto dir = yeln_fixture::GameDirBuilder()
                       .files("interface.bhl", {{"INTERFACE\\GCFORM.DDS", texture(12, 12)},
                                                {"INTERFACE\\GCGENERAL\\GCHSBAR.DDS", texture(40, 16)},
                                                {"INTERFACE\\GCGENERAL\\GCHTHUMB.DDS", texture(64, 64)},
                                                {"INTERFACE\\GCGENERAL\\GCCHECK.DDS", texture(22, 66)}})
                       .build();
        auto catalog = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(dir.path(), "fuzz");
        if (!catalog) return std::nullopt;
        return Skins{std::move(dir), std::move(*catalog)};
    }();
    return made ? &*made : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Without this, data[0] would be read from an empty input and size - 1 would wrap.
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        namespace prefs = yeln_dfm_client::form::layout_preferences;
        // Writes an accepted layout out and parses it again. The second result is discarded, so
        // this exercises the round trip without comparing anything.
        if (auto file = prefs::parse_ui_layout(text))
            (void)prefs::parse_ui_layout(prefs::serialize_ui_layout(*file));
        return 0;
    }
    const auto bytes = std::span<const std::uint8_t>(data + 1, size - 1);
    // Only odd first bytes arrive here: 3 and 7 take the options form, 1 and 5 the other.
    const std::string_view path = data[0] % 4 == 3 ? "INTERFACE\\FORMOPTIONPLUS.DFM" : "INTERFACE\\FORMFUZZ.DFM";
    auto document = yeln_dfm::parse_dfm_document(path, yeln_dfm::decode_dfm_text(bytes));
    if (!document) return 0;
    yeln_dfm::DfmResourceBundle bundle;
    bundle.sections["UI"][1] = "x";
    engine::World world;
    engine::Assets<engine::Image> images;
    yeln_dfm_client::skin::atlas_cache::DfmAtlasCache atlas;
    // Nine equal rectangles with a negative value and 1 << 30, far outside the 12 × 12 GCFORM
    // texture, to put extreme numbers through the skin code.
    const yeln_dfm::DfmSkinSetMap table{{"GCFORM", std::vector<yeln_dfm::DfmSkinRect>(9, {-2, 3, 40, 1 << 30})}};
    const Skins* skin = skins();
    engine::CommandQueue queue;
    engine::Commands commands(world, queue);
    yeln_dfm_client::form::renderer::spawn_form(commands, *document, true,
                                                {.catalog = skin ? &skin->catalog : nullptr,
                                                 .images = &images,
                                                 .atlas = &atlas,
                                                 .skin = &table,
                                                 .bundle = &bundle});
    // Work still waiting in the queue would otherwise never run against the world, leaving that
    // part of spawning unexercised.
    queue.apply(world);

    // What decoration reads of the same file.
    namespace decoration = yeln_dfm_client::controller::form_decoration;
    decoration::NameCaptions names;
    // The form name is fixed here, whatever path the document was parsed under.
    decoration::collect_labels_recursive(document->root, "FORMHEROSELECT.DFM", bundle, names);
    // The colour is converted only when the form has this property.
    if (const auto color = decoration::dotted_numeric_property(document->root, "Font.Color"))
        (void)decoration::caption_color_from_form_color(*color);
    return 0;
}
