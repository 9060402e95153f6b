// Controls the form files do not draw themselves: the track bar's groove and
// thumb, and the options form's restart notice and performance settings.

#include <string>

#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/text.hpp"
#include "yeln_dfm_client/form/renderer.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_dfm_client/widget/skin_paint.hpp"

namespace yeln_dfm_client::form::renderer {

namespace {

using namespace yeln_dfm_client::widget;
namespace frames = yeln_dfm_client::skin::fixed_image;

constexpr std::string_view LOG_TARGET = "yeln_dfm_client::form::renderer";
constexpr engine::gpu::Color WHITE{1.0, 1.0, 1.0, 1.0};
constexpr engine::gpu::Color CLEAR{0.0, 0.0, 0.0, 0.0};

// Leaves right and bottom unset; callers that anchor to the right edge set it afterwards.
engine::Node absolute(engine::Val left, engine::Val top, engine::Val width, engine::Val height) {
    return engine::Node{
        .position_type = engine::PositionType::Absolute, .left = left, .top = top, .width = width, .height = height};
}

// Takes two corners in texture pixels, not an origin and a size.
engine::ImageNode picture(const engine::Handle<engine::Image>& image, float x0, float y0, float x1, float y1,
                          double alpha = 1.0) {
    engine::ImageNode node(image);
    node.color = {1.0, 1.0, 1.0, alpha};
    node.rect = engine::ImageRect{{x0, y0}, {x1, y1}};
    return node;
}

// Plain coloured shapes for when a track bar texture is missing. The thumb carries the same
// DfmTrackBarThumb marker as the textured one, so a lookup by that component finds either.
void spawn_trackbar_fallback(engine::Commands& commands, engine::Entity track_bar, float percent) {
    // Pinned at both sides with no width, so it spans the bar at any size. Rows 7 to 11 put its
    // centre at 9, the same as the thumb's at 2 + 14 / 2.
    engine::Node groove{.position_type = engine::PositionType::Absolute,
                        .left = engine::px(0),
                        .right = engine::px(0),
                        .top = engine::px(7),
                        .height = engine::px(4),
                        .border_radius = engine::BorderRadius::all(engine::px(2))};
    commands.spawn(groove, engine::BackgroundColor{{0.18, 0.15, 0.10, 1.0}}, engine::ChildOf{track_bar});
    engine::Node thumb = absolute(engine::percent(percent), engine::px(2), engine::px(14), engine::px(14));
    // Half of the thumb's 14 pixels, so its centre and not its left edge sits at the percentage.
    // At 0 percent half of it hangs over the left end.
    thumb.margin.left = engine::px(-7);
    thumb.border_radius = engine::BorderRadius::all(engine::percent(50));
    commands.spawn(thumb, engine::BackgroundColor{{0.72, 0.58, 0.27, 1.0}}, DfmTrackBarThumb{},
                   engine::ChildOf{track_bar});
}

// Starts enabled and visible. In the calls below a control and its label share a component id, and
// the tag separates them: 0 for the control, 1 for the label.
DfmControl synthetic_control(std::string class_name, std::string name, std::uint32_t component_id,
                             std::uint32_t tag) {
    return DfmControl{.class_name = std::move(class_name),
                      .name = std::move(name),
                      .component_id = component_id,
                      .tag = tag,
                      .enabled = true,
                      .visible = true};
}

DfmCaption small_caption(std::string text, std::uint32_t color) {
    return DfmCaption{.text = std::move(text),
                      .font_size = 11.0f,
                      .font = std::nullopt,
                      .color = color,
                      .no_outline = false,
                      .alignment = 0,
                      .variant = 3};
}

// A label control with its caption filling it.
engine::Entity spawn_synthetic_label(engine::Commands& commands, engine::Entity host, engine::Entity form_root,
                                     DfmControl control, engine::Node layout, std::string text,
                                     engine::Node caption_layout) {
    // The parent and the owner differ: the label is laid out inside host but belongs to the form
    // at form_root.
    const auto label =
        commands.spawn(std::move(control), DfmControlOwner{form_root}, std::move(layout),
                       engine::BackgroundColor{CLEAR}, engine::ChildOf{host})
            .id();
    // The caption is a child entity, so its layout is relative to the label and not to host.
    commands.spawn(small_caption(std::move(text), pack_caption_color(255, 255, 255, 255)), std::move(caption_layout),
                   engine::ZIndex{CAPTION_Z_INDEX}, engine::ChildOf{label});
    return label;
}

}  // namespace

// Draws the groove as three pieces with the thumb on top. The percentage is used as given, so the
// caller must keep it within 0 to 100 for the thumb to stay on the bar.
void spawn_original_trackbar(engine::Commands& commands, engine::Entity track_bar, const DfmSpawnContext& context,
                             float percent, bool enabled) {
    // Both stay empty when the context lacks any of the three objects a load needs, which leads to
    // the fallback below.
    std::optional<engine::Handle<engine::Image>> groove, thumb;
    if (context.atlas != nullptr && context.catalog != nullptr && context.images != nullptr) {
        groove = context.atlas->load(TRACK_GROOVE_TEXTURE, *context.catalog, *context.images);
        thumb = context.atlas->load(TRACK_THUMB_TEXTURE, *context.catalog, *context.images);
    }
    // One missing texture is enough to drop both, so a textured part is never mixed with a plain
    // one.
    if (!groove || !thumb) {
        spawn_trackbar_fallback(commands, track_bar, percent);
        return;
    }
    // Takes the decorative pieces out of picking, so the pointer reaches the track bar beneath
    // them.
    const auto pass = engine::Pickable::ignore();
    commands.spawn(absolute(engine::px(0), engine::px(1), engine::px(8), engine::px(16)),
                   picture(*groove, 0, 0, 8, 16), pass, engine::ChildOf{track_bar});
    // Left and right insets of 8 with an automatic width stretch this piece between the caps: a
    // bar 200 wide gives it 184. Only source columns 8 to 32 are stretched, so the ends keep their
    // shape.
    engine::Node middle = absolute(engine::px(8), engine::px(1), engine::auto_val(), engine::px(16));
    middle.right = engine::px(8);
    commands.spawn(middle, picture(*groove, 8, 0, 32, 16), pass, engine::ChildOf{track_bar});
    // Anchored by its right inset, so it follows the end of the bar whatever the width.
    engine::Node right_cap = absolute(engine::auto_val(), engine::px(1), engine::px(8), engine::px(16));
    right_cap.right = engine::px(0);
    commands.spawn(right_cap, picture(*groove, 32, 0, 40, 16), pass, engine::ChildOf{track_bar});

    // The 32 pixel frame is drawn at 28. A top of -5 puts its centre at 9, level with the groove's
    // at 1 + 16 / 2, and the margin of -14 centres it on the percentage.
    engine::Node knob = absolute(engine::percent(percent), engine::px(-5), engine::px(28), engine::px(28));
    knob.margin.left = engine::px(-14);
    // Used for both axes: enabled shows (0, 0) to (32, 32), disabled the diagonal frame from (32,
    // 32) to (64, 64).
    const float f = enabled ? 0.0f : 32.0f;
    // The paint assumes a 64 by 64 texture with four frames of 32 by 32 instead of asking the
    // atlas, so a thumb image of another size means changing these numbers and the offset above
    // together. The z index keeps the knob over the groove.
    commands.spawn(knob, picture(*thumb, f, f, f + 32, f + 32, enabled ? 1.0 : double{DISABLED_ALPHA}),
                   DfmTrackBarThumb{},
                   DfmSkinPaint{.frames = {4, true},
                                .texture_width = 64,
                                .texture_height = 64,
                                .frame_x = 0,
                                .frame_y = 0,
                                .frame_width = 32,
                                .frame_height = 32,
                                .kind = DfmSkinKind::FixedImage,
                                .grid = frames::FixedImageGrid::TrackThumb},
                   pass, engine::ZIndex{1}, engine::ChildOf{track_bar});
}

// A label with a reddish caption. It doesn't go through spawn_synthetic_label, which has a fixed
// white caption.
void spawn_window_mode_restart_warning(engine::Commands& commands, engine::Entity host, engine::Entity form_root) {
    const auto warning =
        commands
            .spawn(synthetic_control("GUILabel", "WindowModeRestartWarning", RESTART_WARNING_COMPONENT_ID, 0),
                   DfmControlOwner{form_root}, absolute(engine::px(14), engine::px(18), engine::px(210), engine::px(18)),
                   engine::BackgroundColor{CLEAR})
            .id();
    commands.spawn(small_caption("Window mode applies after restart", pack_caption_color(255, 70, 70, 255)),
                   engine::Node{.width = engine::percent(100), .height = engine::percent(100)},
                   engine::ZIndex{CAPTION_Z_INDEX}, engine::ChildOf{warning});
    // Attached to host last, once the label has its caption.
    commands.entity(warning).insert(engine::ChildOf{host});
}

// Adds the frame rate checkbox, its label, the cap label and the cap combo box under host. The
// checkbox texture is loaded first, and if that fails none of the four is spawned.
void spawn_synthetic_performance_controls(engine::Commands& commands, engine::Entity host, engine::Entity form_root,
                                          const DfmSpawnContext& context) {
    const std::string upper = engine::text::ascii_upper(CHECK_BOX_TEXTURE);
    // Keeps what follows the last backslash, so A\B.DDS gives B.DDS. Without a backslash rfind
    // returns npos, adding 1 wraps to 0, and the whole name is kept.
    const std::string file_name = upper.substr(upper.rfind('\\') + 1);
    std::optional<engine::Handle<engine::Image>> check;
    std::string loaded;
    if (context.atlas != nullptr && context.catalog != nullptr && context.images != nullptr) {
        // Tries the full path first, then the bare file name in two folders, and stops at the
        // first that loads. The candidate is a copy, so it can be moved from.
        for (std::string candidate : {upper, "INTERFACE\\" + file_name, "INTERFACE\\GCGENERAL\\" + file_name}) {
            check = context.atlas->load(candidate, *context.catalog, *context.images);
            if (check) {
                // Keep the name that worked, because the atlas is asked for the dimensions under
                // it.
                loaded = std::move(candidate);
                break;
            }
        }
    }
    // A context without atlas, catalog or images ends here too, so past this point the atlas can
    // be used unchecked.
    if (!check) {
        engine::log::warn(LOG_TARGET, "[DFM-SKIN] FAILED to load synthetic checkbox texture: {}", CHECK_BOX_TEXTURE);
        return;
    }
    const auto [tw, th] = context.atlas->dimensions(loaded);

    // Stands alone rather than in a group and starts up, meaning unticked. The entity itself is
    // transparent; the visible box is the child image below.
    const auto box =
        commands
            .spawn(synthetic_control("GUIButton", "ShowFpsCheckbox", SHOW_FPS_COMPONENT_ID, 0),
                   DfmControlOwner{form_root}, absolute(engine::px(200), engine::px(15), engine::px(22), engine::px(22)),
                   engine::BackgroundColor{CLEAR},
                   DfmButton{.group_index = std::nullopt,
                             .allow_all_up = true,
                             .exclusive = false,
                             .gray_when_up = false,
                             .down = false},
                   DfmButtonState{}, engine::Interaction::None, engine::ChildOf{host})
            .id();
    // Starts on the 22 by 22 frame at the texture's origin. The paint takes the real texture size
    // from the atlas but picks its grid by a fixed file name, so the grid doesn't depend on which
    // candidate loaded.
    commands.spawn(engine::Node{.width = engine::percent(100), .height = engine::percent(100)},
                   picture(*check, 0, 0, 22, 22),
                   DfmSkinPaint{.frames = frames::count_frames(tw, th, 0, 0, 22, 22),
                                .texture_width = tw,
                                .texture_height = th,
                                .frame_x = 0,
                                .frame_y = 0,
                                .frame_width = 22,
                                .frame_height = 22,
                                .kind = DfmSkinKind::FixedImage,
                                .grid = frames::grid_from_texture_name("gcCheck.dds")},
                   engine::ChildOf{box});

    const auto full = engine::percent(100);
    // Needs its own button state and interaction to react to the pointer. The name in
    // DfmCaptionFor must match the one the checkbox was spawned with, so rename both together.
    const auto show_fps_label =
        spawn_synthetic_label(commands, host, form_root,
                              synthetic_control("GUILabel", "ShowFpsLabel", SHOW_FPS_COMPONENT_ID, 1),
                              absolute(engine::px(234), engine::px(15), engine::px(100), engine::px(22)), "Show FPS",
                              absolute(engine::px(0), engine::px(0), full, full));
    // The words tick the box as the box does.
    commands.entity(show_fps_label)
        .insert(DfmCaptionFor{"ShowFpsCheckbox"}, DfmButtonState{}, engine::Interaction::None);
    // Plain text: unlike the label above, it gets no interaction and no link to its control.
    spawn_synthetic_label(commands, host, form_root,
                          synthetic_control("GUILabel", "FpsCapLabel", FPS_CAP_COMPONENT_ID, 1),
                          absolute(engine::px(200), engine::px(48), engine::px(56), engine::px(22)), "FPS Cap",
                          absolute(engine::auto_val(), engine::auto_val(), full, full));

    // Starts at 258, two pixels after the cap label ends at 200 + 56. Padding of 5 on each side
    // leaves 112 of the 122 pixels for the text, and longer text is clipped.
    engine::Node list = absolute(engine::px(258), engine::px(43), engine::px(122), engine::px(24));
    list.padding = engine::UiRect::px(5, 5, 0, 0);
    list.overflow = engine::Overflow::clip();
    list.align_items = engine::AlignItems::Center;
    const auto combo = commands
                           .spawn(synthetic_control("GUIComboBox", "FpsCapComboBox", FPS_CAP_COMPONENT_ID, 0),
                                  DfmControlOwner{form_root}, list, engine::BackgroundColor{{0.2, 0.2, 0.3, 0.9}},
                                  DfmComboBox{}, DfmButtonState{}, engine::Interaction::None, engine::ChildOf{host})
                           .id();
    // A fixed starting text, not read from any setting here. The DfmComboBoxText marker identifies
    // the entity that shows the choice, and it ignores the pointer so that clicks land on the
    // combo box.
    engine::Text text("30 FPS");
    text.font_size = 11.0f;
    text.weight = 400;
    text.color = WHITE;
    commands.spawn(std::move(text), engine::Node{}, DfmComboBoxText{}, engine::Pickable::ignore(),
                   engine::ChildOf{combo});
}

}  // namespace yeln_dfm_client::form::renderer
