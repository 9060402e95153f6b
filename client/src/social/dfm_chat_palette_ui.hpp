#pragma once
// The rich chat log: one row per recent message with its channel label,
// game-master badge, sender, wrapped words and animated emotes, in a
// scrolling column under the chat form's layout control; the emote preview
// over the chat input; icons on the emote and feeling palettes; and a
// feeling played for a moment above the own character.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/image.hpp"
#include "engine/time/time.hpp"
#include "engine/transform/transform.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/text.hpp"
#include "engine/window/window.hpp"
#include "form_controllers/ui_fonts.hpp"
#include "forms/dfm_scrollbar.hpp"
#include "scene/scene_markers.hpp"
#include "scene/scene_state.hpp"
#include "social/chat_text_rules.hpp"
#include "social/palette_textures.hpp"
#include "yeln_dfm_client/controller/chat.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_client::dfm_chat_palette_ui {

inline constexpr std::size_t MAX_ROWS = 50;
inline constexpr double FEELING_SECONDS = 2.2;

struct ChatViewport {};
struct ChatContent {};
struct ChatScrollBarTrack {};
struct RichChatItem {};
struct RichChatInputItem {};
struct ChatPaletteIcon {};
struct OverheadFeelingEffect {
    double elapsed = 0.0;
};

struct RichChatRenderState {
    std::optional<std::uint64_t> last_revision;
    // The parts of the texts rendered last time, so a rebuild parses only new lines.
    std::unordered_map<std::string, std::vector<ChatPart>> parts;
    bool scroll_pending = false;
    std::optional<yeln_dfm::DfmLanguageCode> font_language;
};

enum class UnitStyle : std::uint8_t { Label, Name, Plain };

// One unit of a row: a text node (and an underline for labels and names);
// nothing for an empty string.
void spawn_flow_chat_text(engine::Commands& commands, engine::Entity parent, std::string_view text,
                          const engine::gpu::Color& color, UnitStyle style,
                          const std::optional<engine::Handle<engine::text::Font>>& font);

using ChildLists = engine::Query<const engine::Children&>;
using ImageStore = engine::Assets<engine::Image>;

struct RichChatQueries {
    engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&> controls;
    engine::Query<engine::Mut<engine::Text>, engine::Mut<engine::Node>,
                  engine::With<yeln_dfm_client::controller::chat::DfmChatLogText>>
        log_texts;
    engine::Query<engine::Entity, engine::With<RichChatItem>> rows;
    ChildLists children;
    engine::Query<engine::Entity, engine::With<ChatViewport>> viewports;
    engine::Query<engine::Entity, engine::With<ChatContent>> contents;
    engine::Query<engine::Entity, engine::With<ChatScrollBarTrack>> tracks;
    engine::Query<engine::Mut<engine::ScrollPosition>, engine::Mut<dfm_scrollbar::VerticalScrollFollow>,
                  engine::Opt<const engine::ComputedNode&>, engine::With<ChatViewport>>
        scrolls;
};

// Whether the rich log shows a line of `channel`: a channel of the table while
// its filter lets it through, and every channel outside the table.
bool shown_in_log(const yeln_dfm_client::controller::chat::DfmChatState& state, std::string_view channel);

void tick_rich_chat_log(engine::Commands commands, engine::Res<yeln_dfm_client::controller::chat::DfmChatState> chat,
                        engine::ResOpt<ui_fonts::GameUiFonts> fonts,
                        engine::ResOpt<scene_state::DurizIrirCatalog> game_data, engine::ResMutOpt<ImageStore> images,
                        engine::ResMut<DfmChatPaletteTextureCache> cache, RichChatQueries q,
                        engine::Local<RichChatRenderState> state);

struct InputPreviewQueries {
    engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&, const yeln_dfm_client::widget::DfmEdit&>
        edits;
    engine::Query<engine::Entity, engine::With<RichChatInputItem>> pieces;
    ChildLists children;
    engine::Query<engine::Mut<engine::Text>, engine::Without<RichChatInputItem>> texts;
};

void tick_rich_chat_input_preview(engine::Commands commands, engine::ResOpt<ui_fonts::GameUiFonts> fonts,
                                  engine::ResOpt<scene_state::DurizIrirCatalog> game_data,
                                  engine::ResMutOpt<ImageStore> images, engine::ResMut<DfmChatPaletteTextureCache> cache,
                                  InputPreviewQueries q);

void tick_chat_palette_icons(
    engine::Commands commands, engine::ResOpt<scene_state::DurizIrirCatalog> game_data,
    engine::ResMutOpt<ImageStore> images, engine::ResMut<DfmChatPaletteTextureCache> cache,
    engine::Query<const yeln_dfm_client::form::lifecycle::DfmFormRoot&> roots,
    engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&, const yeln_dfm_client::widget::DfmControlOwner&>
        controls,
    ChildLists children, engine::Query<engine::Entity, engine::With<ChatPaletteIcon>> icons);

void tick_feeling_palette_activation(
    engine::Commands commands, engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations,
    engine::ResOpt<scene_state::DurizIrirCatalog> game_data, engine::ResMutOpt<ImageStore> images,
    engine::ResMut<DfmChatPaletteTextureCache> cache, engine::Query<engine::Mut<engine::Node>> nodes,
    engine::Query<engine::Entity, engine::With<OverheadFeelingEffect>> effects);

void tick_overhead_feeling_effect(
    engine::Commands commands, engine::Res<engine::Time<>> time,
    engine::Query<engine::Entity, engine::Mut<OverheadFeelingEffect>, engine::Mut<engine::Node>> effects,
    engine::Query<const engine::GlobalTransform&, engine::With<PlayerCharacter>> players,
    engine::Query<const engine::Projection&, const engine::GlobalTransform&, engine::With<MainCamera>> cameras,
    engine::Query<const engine::Window&, engine::With<engine::PrimaryWindow>> windows);

// The log shows whole lines: a word, label or emote of a row that the
// viewport's top or bottom edge would cut through is hidden until the log
// scrolls it wholly into view (one taller than the view shows regardless).
void tick_chat_whole_lines(
    engine::Commands commands,
    engine::Query<const engine::ComputedNode&, const engine::UiGlobalTransform&, engine::With<ChatViewport>> viewports,
    engine::Query<const engine::Children&, engine::With<RichChatItem>> rows,
    engine::Query<const engine::ComputedNode&, const engine::UiGlobalTransform&, engine::Opt<engine::Mut<engine::Visibility>>>
        units);

void tick_chat_palette_icon_animation(engine::Res<engine::Time<>> time,
                                      engine::Query<engine::Mut<engine::ImageNode>, const ChatPaletteAnimatedIcon&> icons);

// Registers the cache and the six systems in their chained order.
void plugin(engine::App& app);

}  // namespace yeln_client::dfm_chat_palette_ui
