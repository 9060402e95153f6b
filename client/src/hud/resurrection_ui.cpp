/*
 * Turns the hero's HUD state into an open flag and keeps a dialog tree in step with it: dead with
 * no root builds one, not dead despawns it. Button presses come back through the
 * changed-interaction query, which repaints the button and sends a world message carrying the
 * choice's mode. The tree is spawned through commands, so the query for roots is what tells a
 * later run that the dialog already stands. The mount rename system is ordered after the tick
 * because it reads the open flag the tick has just written.
 */
#include "hud/resurrection_ui.hpp"

#include <algorithm>

#include "engine/log/log.hpp"
#include "hud/hud_nodes.hpp"
#include "yeln_dds/dds.hpp"
#include "yeln_dfm_client/skin/nine_slice_compositor.hpp"
#include "yeln_dfm_client/tahoma_font.hpp"
#include "core/client_panel.hpp"

namespace yeln_client::dfm_resurrection_ui {

namespace {

namespace c2s = yeln_protocol::client_to_server;
using engine::gpu::Color;

constexpr Color WHITE{1.0, 1.0, 1.0, 1.0};
constexpr Color DIALOG_BACKGROUND{0.015, 0.012, 0.008, 0.52};
constexpr Color BUTTON_BORDER{0.72, 0.67, 0.5, 0.42};

// No catalog, no file or a failed decode gives no image, and the dialog then stands on its plain
// background colour alone.
std::optional<engine::Handle<engine::Image>> backdrop(const ResurrectionLooks& looks, const DialogRect& rect) {
    if (!looks.catalog || !looks.catalog->archives) return std::nullopt;
    const auto bytes = looks.catalog->archives->read_file_by_path(BACKDROP_TEXTURE);
    if (!bytes) return std::nullopt;
    const auto decoded = yeln_dds::decode_dds_to_rgba(*bytes);
    if (!decoded) return std::nullopt;
    namespace nine = yeln_dfm_client::skin::nine_slice_compositor;
    // The casts drop any fraction: a dialog 300.5 wide gets a picture 300 pixels wide. The clamps
    // in dialog_rect keep both sizes positive, so the conversion to unsigned cannot wrap.
    const nine::NineSliceSpec slices{0, 0, 26, 26, 30, 30, 2, 4, static_cast<std::uint32_t>(rect.width),
                                     static_cast<std::uint32_t>(rect.height)};
    return looks.images.write().add(nine::build_nine_slice_image(decoded->rgba, decoded->width, decoded->height, slices));
}

// The font is looked up for the body text but also draws the title and the button labels.
std::optional<engine::Handle<engine::text::Font>> dialog_font(const ResurrectionLooks& looks) {
    if (!looks.fonts) return std::nullopt;
    return looks.fonts->handle_for_text(BODY);
}

engine::Text text_of(std::string_view s, float size, const std::optional<engine::Handle<engine::text::Font>>& font) {
    engine::Text t{std::string(s)};
    t.font = font;
    t.font_size = size;
    t.color = WHITE;
    return t;
}

void build_dialog(engine::Commands& commands, const ResurrectionLooks& looks, float w, float h) {
    const DialogRect rect = dialog_rect(w, h);
    const auto font = dialog_font(looks);
    auto root = commands.spawn(ResurrectionUiRoot{}, client_panel::ClientPanel{}, hud_nodes::absolute_px(rect.left, rect.top, rect.width, rect.height),
                               engine::BackgroundColor{DIALOG_BACKGROUND}, engine::ZIndex{ROOT_Z});
    if (const auto image = backdrop(looks, rect)) root.insert(engine::ImageNode(*image));
    const float W = rect.width, H = rect.height;
    root.with_children([&](auto& children) {
        children.spawn(hud_nodes::absolute_px(9, 6, W - 18, 18), text_of(TITLE, 14, font), engine::ZIndex{ROOT_Z + 2});
        // The body ends at H - 98, 8 pixels above the first button; at the smallest height of 260
        // it has 132 pixels.
        children.spawn(hud_nodes::absolute_px(9, 30, W - 18, H - 128), text_of(BODY, 14, font), engine::ZIndex{ROOT_Z + 2});
        for (std::size_t i = 0; i < CHOICES.size(); ++i) {
            // Rows are 27 apart and 25 tall, which leaves a gap of 2. At H = 326 they start at
            // 236, 263 and 290, and the last ends at 315. A fourth choice would end at 342, past
            // the dialog's edge, so adding one means moving this base.
            engine::Node node = hud_nodes::absolute_px(8, (H - 90) + 27.0f * static_cast<float>(i), W - 16, 25);
            node.padding = engine::UiRect::px(5, 5, 0, 0);
            node.border = engine::UiRect::px(0, 0, 1, 1);
            node.align_items = engine::AlignItems::Center;
            children
                .spawn(node, engine::BackgroundColor{button_background(engine::Interaction::None)},
                       engine::BorderColor{BUTTON_BORDER}, engine::ZIndex{ROOT_Z + 3}, engine::Interaction::None,
                       ResurrectionChoice{CHOICES[i].mode})
                .with_children([&](auto& button) {
                    // The label ignores the pointer so that hover and press land on the button,
                    // the entity that carries the choice.
                    button.spawn(engine::Node{}, text_of(CHOICES[i].label, 13, font), ResurrectionChoiceLabel{},
                                 engine::Pickable::ignore());
                });
        }
    });
}

}  // namespace

// A hero without a name does not count as dead even at zero hp, so a HUD state not yet filled in
// raises no dialog.
bool hero_is_dead(client_state::ClientState state, const yeln_dfm_client::controller::hud::DfmHeroHudState& hero) {
    return state == client_state::ClientState::InGame && !hero.name.empty() && hero.hp <= 0.0;
}

// A 1024 by 768 window gives 360 by 326 at (332, 221). A window 200 wide still gets the minimum
// width of 240; centring would give -20, which the max turns into 0, so the overhang falls on the
// right.
DialogRect dialog_rect(float window_width, float window_height) {
    const float width = std::clamp(window_width - 12.0f, 240.0f, 360.0f);
    const float height = std::clamp(window_height - 12.0f, 260.0f, 326.0f);
    return {std::max(0.0f, (window_width - width) * 0.5f), std::max(0.0f, (window_height - height) * 0.5f), width,
            height};
}

Color button_background(engine::Interaction interaction) {
    switch (interaction) {
        case engine::Interaction::Hovered: return {0.42, 0.42, 0.40, 0.72};
        case engine::Interaction::Pressed: return {0.30, 0.30, 0.28, 0.82};
        case engine::Interaction::None: break;
    }
    return {0.025, 0.02, 0.012, 0.42};
}

Color label_colour(engine::Interaction interaction) {
    return interaction == engine::Interaction::None ? WHITE : Color{0.35, 1.0, 0.25, 1.0};
}

void tick_resurrection_ui(engine::Commands commands, engine::Res<yeln_dfm_client::controller::hud::DfmHeroHudState> hero,
                          engine::Res<engine::State<client_state::ClientState>> state,
                          engine::ResMut<ResurrectionUiState> ui,
                          engine::Query<engine::Entity, engine::With<ResurrectionUiRoot>> roots,
                          ChangedChoices changed, engine::MessageWriter<yeln_net_client::SendWorldMessage> send,
                          ResurrectionLooks looks) {
    const bool dead = hero_is_dead(state->get(), *hero);
    // The flag is written before the early return below, so it also falls to false in the run that
    // removes the dialog.
    ui.set_if_neq(ResurrectionUiState{dead});
    if (!dead) {
        for (engine::Entity root : roots) commands.entity(root).despawn();
        return;
    }
    // Only interactions that changed come through, so a button held down sends one request, not
    // one per frame.
    for (auto [entity, interaction, choice, children] : changed) {
        if (auto background = looks.backgrounds.get(entity))
            background->set_if_neq(engine::BackgroundColor{button_background(interaction)});
        for (engine::Entity child : children.entities()) {
            // The colour is compared before write() so that an unchanged label is not marked as
            // changed.
            if (auto label = looks.labels.get(child); label && (*label)->color != label_colour(interaction))
                label->write().color = label_colour(interaction);
        }
        if (interaction == engine::Interaction::Pressed) {
            engine::log::info("yeln_client::dfm_resurrection_ui", "Resurrection requested: {}", choice.mode);
            send.write({c2s::ClientToServer{c2s::Resurrect{std::string(choice.mode)}}});
        }
    }
    // A standing root ends the run here; without this test a further dialog would be spawned on
    // every run.
    if (!roots.is_empty()) return;
    const engine::Window* window = nullptr;
    std::size_t windows = 0;
    for (const engine::Window& w : looks.windows) {
        window = &w;
        ++windows;
    }
    // With no window, or several, there is no single size to centre in. Nothing is built, and the
    // next run tries again because there is still no root.
    if (windows != 1) return;
    build_dialog(commands, looks, window->width(), window->height());
}

void cancel_mount_rename_on_resurrection(engine::Res<ResurrectionUiState> ui,
                                         engine::ResMutOpt<dfm_pet_ui::MountRenameDialogState> rename,
                                         engine::Local<bool> was_open) {
    // True only in the run where the flag goes from closed to open. The remembered value is
    // updated before the return below, so it stays right even while there is no rename state.
    const bool opened = ui->open && !*was_open;
    *was_open = ui->open;
    if (!opened || !rename) return;
    dfm_pet_ui::MountRenameDialogState next = *rename;
    next.cancel();
    rename.set_if_neq(std::move(next));
}

void plugin(engine::App& app) {
    app.insert_resource_if_absent(ResurrectionUiState{});
    app.add_systems(engine::Update, tick_resurrection_ui,
                    engine::system(cancel_mount_rename_on_resurrection).after(tick_resurrection_ui));
}

}  // namespace yeln_client::dfm_resurrection_ui
