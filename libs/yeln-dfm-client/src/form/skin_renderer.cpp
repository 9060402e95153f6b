/*
 * Turns a form node's skin commands into image children of its control. spawn_skin_for_node works
 * out the control's size and state, then tries the nine-slice, horizontal and fixed commands in
 * that order until one spawns. Each spawner reads its numbers through skin_command and finds the
 * state's part of the texture through state_frame, and one that returns false has spawned nothing.
 * The horizontal and fixed images carry a DfmSkinPaint, so a later state change can move their
 * source rectangle, while the nine-slice image is composed once for the given size and state.
 */
#include "yeln_dfm_client/form/skin_renderer.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/core/num.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/node.hpp"
#include "yeln_dfm/archive.hpp"
#include "yeln_dfm_client/catalog_source.hpp"
#include "yeln_dfm_client/widget/skin_paint.hpp"

namespace yeln_dfm_client::form::skin_renderer {

namespace {

using yeln_dfm::DfmObjectNode;
using namespace yeln_dfm_client::widget;
namespace frames = yeln_dfm_client::skin::fixed_image;
namespace compositor = yeln_dfm_client::skin::nine_slice_compositor;

// The command when it has enough arguments and names its texture first.
struct SkinCommand {
    // A view and not a copy, so use it only while the node's command is alive.
    std::string_view texture;
    std::vector<float> numbers;
};

// The count leaves out the texture, so BkImage with 4 needs at least five arguments, and extra
// ones are ignored. A non-number among the counted arguments rejects the whole command, since
// dropping it would shift later values into the wrong places.
std::optional<SkinCommand> skin_command(const DfmObjectNode& node, std::string_view name, std::size_t numbers) {
    const auto* command = node.get_command(name);
    if (command == nullptr || command->arguments.size() < numbers + 1) return std::nullopt;
    const auto* texture = command->arguments[0].as_string();
    if (texture == nullptr) return std::nullopt;
    auto collected = collect_numeric_args(std::span(command->arguments).subspan(1, numbers));
    if (collected.size() < numbers) return std::nullopt;
    return SkinCommand{*texture, std::move(collected)};
}

// Only the alpha changes with the state; the colour channels stay at 1 so the texture keeps its
// own colours.
engine::gpu::Color tint(DfmSkinState state) {
    return {1.0, 1.0, 1.0, state == DfmSkinState::Disabled ? double{renderer::DISABLED_ALPHA} : 1.0};
}

// The rect is the part of the texture to show. The nine-slice spawner passes none because its
// composed image holds nothing but the control's skin.
engine::ImageNode image_node(engine::Handle<engine::Image> image, DfmSkinState state,
                             std::optional<engine::ImageRect> rect) {
    engine::ImageNode node(std::move(image));
    node.color = tint(state);
    node.rect = rect;
    return node;
}

// Converts origin and size to two corners: 32, 0, 16, 20 becomes (32, 0) to (48, 20).
engine::ImageRect rect(float x, float y, float w, float h) {
    return {{x, y}, {x + w, y + h}};
}

engine::Node fill_parent() {
    return engine::Node{.position_type = engine::PositionType::Absolute,
                        .width = engine::percent(100),
                        .height = engine::percent(100)};
}

// The loaded texture, the frame asked for and where the state's frame is in it.
struct StateFrame {
    engine::Handle<engine::Image> image;
    // The resolved path, not the reference from the form; the atlas is asked for dimensions and
    // pixels under this key.
    std::string path;
    std::uint32_t texture_width, texture_height;
    // The frame as the command gives it. The offset of the state's frame is kept apart in dx and
    // dy, and the spawners add the two.
    float x, y, w, h;
    frames::FixedImageGrid grid;
    frames::FixedImageFrames layout;
    float dx, dy;
};

// Empty only when the texture can't be loaded. The frame size must already be at least 1 by 1,
// which the callers ensure by clamping.
std::optional<StateFrame> state_frame(const DfmSpawnContext& context, std::string_view texture, float x, float y,
                                      float w, float h, frames::FixedImageGrid grid, DfmSkinState state) {
    // A successful load also proves that the atlas pointer is set, so it can be dereferenced below
    // without another check.
    auto loaded = load_skin_texture(texture, context);
    if (!loaded) return std::nullopt;
    const auto [tw, th] = context.atlas->dimensions(loaded->second);
    const auto layout = frames::count_frames(tw, th, x, y, w, h);
    const auto [dx, dy] = frames::compute_fixed_image_offset(grid, state, layout, w, h);
    // The path is moved out here, so the dimensions have to be read before this line.
    return StateFrame{std::move(loaded->first), std::move(loaded->second), tw, th, x, y, w, h, grid, layout, dx, dy};
}

// What a repaint needs to find the frame again when the state changes.
DfmSkinPaint skin_paint(const StateFrame& frame, DfmSkinKind kind) {
    // Stores the unshifted origin, not the origin plus dx and dy. A repaint can then work out a
    // new offset from the same base rather than adding to the previous state's.
    return DfmSkinPaint{.frames = frame.layout,
                        .texture_width = frame.texture_width,
                        .texture_height = frame.texture_height,
                        .frame_x = frame.x,
                        .frame_y = frame.y,
                        .frame_width = frame.w,
                        .frame_height = frame.h,
                        .kind = kind,
                        .grid = frame.grid};
}

// Converting an out-of-range float to an integer with a plain cast is undefined, hence the
// saturating one. The cap then limits the composed image however large the control is.
std::uint32_t canvas_side(float v) {
    return std::min(engine::saturating_cast<std::uint32_t>(v), skin::atlas_cache::MAX_RUNTIME_IMAGE_SIDE);
}

}  // namespace

// Skips values that aren't numbers and keeps the order of the rest, so 4, text, 7 gives 4, 7.
// Callers that need a fixed count must compare the size of the result.
std::vector<float> collect_numeric_args(std::span<const yeln_dfm::DfmValue> values) {
    std::vector<float> out;
    for (const auto& value : values) {
        if (const auto* n = value.as_number()) out.push_back(static_cast<float>(*n));
    }
    return out;
}

// Needs nine rectangles and ignores those after the ninth. Negative fields become 0 one by one, so
// x -3 with width 10 becomes x 0 with width still 10.
std::optional<compositor::NineSourceRects> to_custom_source_rects(std::span<const yeln_dfm::DfmSkinRect> rects) {
    if (rects.size() < 9) return std::nullopt;
    compositor::NineSourceRects out;
    // Clamp before the cast, because -1 would otherwise wrap to 4294967295.
    const auto positive = [](std::int32_t v) { return static_cast<std::uint32_t>(std::max(v, 0)); };
    for (std::size_t i = 0; i < 9; ++i) {
        out[i] = {positive(rects[i].x), positive(rects[i].y), positive(rects[i].width), positive(rects[i].height)};
    }
    return out;
}

// Returns the image together with the path it was found under. A null dependency, an unresolved
// reference and a failed load all end at the same log line and an empty result.
std::optional<std::pair<engine::Handle<engine::Image>, std::string>> load_skin_texture(
    std::string_view texture_reference, const DfmSpawnContext& context) {
    if (context.catalog != nullptr && context.atlas != nullptr && context.images != nullptr) {
        const catalog_source::CatalogDfmFileSource source(context.catalog);
        if (auto path = yeln_dfm::resolve_texture_path(texture_reference, source)) {
            // The path moves into the result only after the load has used it.
            if (auto handle = context.atlas->load(*path, *context.catalog, *context.images))
                return std::pair{std::move(*handle), std::move(*path)};
        }
    }
    std::fputs(("[DFM-SKIN] FAILED to load texture reference: " + std::string(texture_reference) + "\n").c_str(),
               stderr);
    return std::nullopt;
}

namespace fixed_image {

bool spawn(engine::Commands& commands, engine::Entity control, const DfmObjectNode& node,
           const DfmSpawnContext& context, DfmSkinState state) {
    const auto command = skin_command(node, "BkImage", 4);
    if (!command) return false;
    const float x = command->numbers[0], y = command->numbers[1];
    // At least 1 each way, so that count_frames is never handed an empty frame.
    const float w = std::max(command->numbers[2], 1.0f), h = std::max(command->numbers[3], 1.0f);
    const auto grid = frames::grid_from_texture_name(command->texture);
    auto frame = state_frame(context, command->texture, x, y, w, h, grid, state);
    if (!frame) return false;
    // With x 0, w 32 and an offset dx of 64, the source covers columns 64 to 96. The image handle
    // is moved away in the same call, which is fine because skin_paint doesn't read it.
    commands.spawn(fill_parent(), image_node(std::move(frame->image), state, rect(x + frame->dx, y + frame->dy, w, h)),
                   skin_paint(*frame, DfmSkinKind::FixedImage), engine::ChildOf{control});
    return true;
}

}  // namespace fixed_image

namespace horizontal_slice {

// The numbers come as x, y, left width, height, middle width, right width; the height sits between
// the widths.
bool spawn(engine::Commands& commands, engine::Entity control, const DfmObjectNode& node,
           const DfmSpawnContext& context, float width, float height, DfmSkinState state) {
    const auto command = skin_command(node, "BkImageHorz", 6);
    if (!command) return false;
    const auto& n = command->numbers;
    const float x = n[0], y = n[1];
    const float left = std::max(n[2], 0.0f), h = std::max(n[3], 1.0f);
    const float middle = std::max(n[4], 0.0f), right = std::max(n[5], 0.0f);
    // One state's frame is all three pieces side by side: 8, 16 and 8 make a frame 32 wide, and
    // the offset is computed for that width.
    const float total = std::max(left + middle + right, 1.0f);
    const auto frame = state_frame(context, command->texture, x, y, total, h, frames::FixedImageGrid::Generic, state);
    if (!frame) return false;
    const float fx = x + frame->dx, fy = y + frame->dy;

    // The left cap takes its width first, the right cap what is left, and the middle the
    // remainder, so the three add up to the control's width. With caps of 8, a width of 100 gives
    // 8, 84, 8, and a width of 10 gives 8, 0, 2 for left, middle, right.
    const float lw = std::min(left, width);
    const float rw = std::min(right, std::max(width - lw, 0.0f));
    const float mw = std::max(width - lw - rw, 0.0f);
    DfmSkinPaint paint = skin_paint(*frame, DfmSkinKind::HorizontalSlice);
    // Holds the widths in the texture, not the fitted ones above. The pieces share this paint, and
    // the segment component tells them apart.
    paint.slices = DfmHorzSlices{left, middle, right, h};
    struct Piece {
        DfmHorzSegment segment;
        float left, width, source_x, source_width;
    };
    for (const Piece& piece : {Piece{DfmHorzSegment::Left, 0.0f, lw, fx, left},
                               Piece{DfmHorzSegment::Middle, lw, mw, fx + left, middle},
                               Piece{DfmHorzSegment::Right, lw + mw, rw, fx + left + middle, right}}) {
        // A piece of zero width is spawned too, so a skinned control has all three segments. The
        // handle is copied because each piece needs it.
        commands.spawn(engine::Node{.position_type = engine::PositionType::Absolute,
                                    .left = engine::px(piece.left),
                                    .top = engine::px(0),
                                    .width = engine::px(piece.width),
                                    .height = engine::px(height)},
                       image_node(frame->image, state, rect(piece.source_x, fy, piece.source_width, h)), paint,
                       piece.segment, engine::ChildOf{control});
    }
    return true;
}

}  // namespace horizontal_slice

namespace nine_slice {

// Here the centre size comes before the borders: x, y, centre width, centre height, left, right,
// top, bottom.
bool spawn(engine::Commands& commands, engine::Entity control, const DfmObjectNode& node,
           const DfmSpawnContext& context, float width, float height, DfmSkinState state) {
    const auto command = skin_command(node, "BkImage9", 8);
    if (!command) return false;
    const auto& n = command->numbers;
    const float x = n[0], y = n[1];
    const float cw = std::max(n[2], 0.0f), ch = std::max(n[3], 0.0f);
    const float l = std::max(n[4], 0.0f), r = std::max(n[5], 0.0f);
    const float t = std::max(n[6], 0.0f), b = std::max(n[7], 0.0f);
    // The frame includes its borders: a 10 by 10 centre with side borders of 4 and top and bottom
    // borders of 3 gives 18 by 16.
    const float total_width = std::max(cw + l + r, 1.0f), total_height = std::max(ch + t + b, 1.0f);
    const auto frame = state_frame(context, command->texture, x, y, total_width, total_height,
                                   frames::FixedImageGrid::Generic, state);
    if (!frame) return false;
    // Composing needs the pixels themselves, not just the image handle. Without them the caller
    // goes on to the next kind of skin.
    const auto pixels = context.atlas->rgba_pixels(frame->path);
    if (!pixels) return false;
    const std::vector<std::uint8_t> copy(pixels->begin(), pixels->end());

    // Stays empty when there is no skin table, no entry for the texture or fewer than nine
    // rectangles in it; the compositor is called either way. The key must be normalized before the
    // lookup.
    std::optional<compositor::NineSourceRects> custom;
    if (context.skin != nullptr) {
        const auto entry = context.skin->find(yeln_dfm::normalize_skin_config_key(command->texture));
        if (entry != context.skin->end()) custom = to_custom_source_rects(entry->second);
    }
    // The source origin includes the state's offset, while width and height are the size of the
    // canvas to fill.
    const compositor::NineSliceSpec slices{.source_x = x + frame->dx,
                                           .source_y = y + frame->dy,
                                           .left = l,
                                           .right = r,
                                           .top = t,
                                           .bottom = b,
                                           .center_width = cw,
                                           .center_height = ch,
                                           .width = canvas_side(width),
                                           .height = canvas_side(height)};
    auto image = context.images->add(compositor::build_nine_slice_image(copy, frame->texture_width, frame->texture_height,
                                                                         slices, custom));
    commands.spawn(engine::Node{.position_type = engine::PositionType::Absolute,
                                .left = engine::px(0),
                                .top = engine::px(0),
                                .width = engine::percent(100),
                                .height = engine::percent(100)},
                   image_node(std::move(image), state, std::nullopt), engine::ChildOf{control});
    return true;
}

}  // namespace nine_slice

void spawn_skin_for_node(engine::Commands& commands, engine::Entity control, const DfmObjectNode& node,
                         const DfmSpawnContext& context, bool disabled) {
    // A missing property takes the default, while one that is present is raised to at least 1, so
    // a width of -5 becomes 1 and not the default.
    const auto side = [&](std::string_view name, float fallback) {
        const auto v = node.get_numeric_property(name);
        return v ? std::max(static_cast<float>(*v), 1.0f) : fallback;
    };
    const float width = side("Width", renderer::CONTROL_DEFAULT_WIDTH);
    const float height = side("Height", renderer::CONTROL_DEFAULT_HEIGHT);
    const DfmSkinState state = disabled ? DfmSkinState::Disabled : DfmSkinState::Normal;
    // A spawner also returns false when its texture fails to load, so a node with several commands
    // can still be drawn by a later one.
    if (nine_slice::spawn(commands, control, node, context, width, height, state)) return;
    if (horizontal_slice::spawn(commands, control, node, context, width, height, state)) return;
    // The result is dropped because nothing is left to try; the control then simply has no skin
    // child.
    fixed_image::spawn(commands, control, node, context, state);
}

}  // namespace yeln_dfm_client::form::skin_renderer
