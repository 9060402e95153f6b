/*
 * Draws the rich chat log, the emote preview in the chat input, the icons on the emote and feeling
 * palettes, and the feeling shown over the player's head. Each frame the systems run as one chain:
 * the log compares the chat state's revision and the font language with what it last drew, and on
 * a difference despawns its rows and spawns them anew from parsed message parts. A row is a
 * wrapping flex container whose units are words, blanks, emotes and spacers, so text and images
 * flow together. Textures go through one shared cache, and a missing image store or texture leaves
 * out the picture while the text still appears.
 */
#include "social/dfm_chat_palette_ui.hpp"

#include <algorithm>
#include <vector>

#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"
#include "core/nameplate_anchor.hpp"
#include "forms/dfm_scrollbar.hpp"

namespace yeln_client::dfm_chat_palette_ui {

namespace {

namespace chat = yeln_dfm_client::controller::chat;
using Font = std::optional<engine::Handle<engine::text::Font>>;

// Base layer of the log's nodes. Text is put one above it and the underline two above, so a unit's
// background stays behind both.
constexpr std::int32_t ROW_Z = 80;
// Side of an emote in pixels, in the log and in the input preview, where it is also the distance
// the pen moves on.
constexpr float EMOTE_SIZE = 30.0f;
// Side of the overhead feeling in pixels. The placement code uses it too, to centre the image and
// stand it on its anchor point.
constexpr float FEELING_SIZE = 112.0f;
constexpr float BLANK_WIDTH = 4.0f;  // one blank at the log's 13-pixel size

const engine::gpu::Color WHITE{1.0, 1.0, 1.0, 1.0};

// Sets no right or bottom edge. Callers that want a node stretched between two edges pass an auto
// size and then fill in the opposite edge themselves.
engine::Node absolute(engine::Val left, engine::Val top, engine::Val width, engine::Val height) {
    return engine::Node{
        .position_type = engine::PositionType::Absolute, .left = left, .top = top, .width = width, .height = height};
}

const scene_state::DurizIrirCatalog* catalog_of(const engine::ResOpt<scene_state::DurizIrirCatalog>& game_data) {
    return game_data ? &*game_data : nullptr;
}
// The pointer is borrowed from the catalog resource and is null without it. Callers pass it
// straight on to the texture loaders and do not keep it.
const Archives* archives_of(const engine::ResOpt<scene_state::DurizIrirCatalog>& game_data) {
    return game_data ? game_data->archives.get() : nullptr;
}

// The first entity below `root` (itself included) that `has` accepts, depth first.
template <class Has>
std::optional<engine::Entity> find_below(engine::Entity root, const ChildLists& children, Has has) {
    // The root is tested before its children, and each child's subtree is searched to its end
    // before the next sibling, so the match nearest the front in that order wins.
    if (has(root)) return root;
    if (const auto kids = children.get(root))
        for (const auto child : (*kids)->entities())
            if (const auto found = find_below(child, children, has)) return found;
    return std::nullopt;
}


// Takes the whole text rather than a single word, so that the units of one line share a font.
// Without the font resource the text nodes get an empty font.
Font font_for(const engine::ResOpt<ui_fonts::GameUiFonts>& fonts, std::string_view text) {
    if (!fonts) return std::nullopt;
    return fonts->handle_for_text(text);
}

// Shows the first frame at once. The animated icon component spawned beside it is what
// tick_chat_palette_icon_animation later uses to step the frames. The entity is returned so that
// callers can add their own marker.
engine::Entity spawn_emote_image(engine::Commands& commands, engine::Entity parent, const PaletteTexture& texture,
                                 engine::Node node) {
    engine::ImageNode image = first_frame_image(texture);
    return commands.spawn(image, animated_icon(texture), node, engine::ZIndex{ROW_Z}, engine::ChildOf{parent}).id();
}

// Being as wide as the row and not allowed to shrink, the spacer cannot share a line with other
// units, so what follows it wraps onto a new one. This is how a line break is made inside a
// wrapping row.
engine::Entity spawn_spacer(engine::Commands& commands, engine::Entity parent, float height) {
    engine::Node node{.width = engine::percent(100), .height = engine::px(height)};
    node.flex_shrink = 0;
    return commands.spawn(node, engine::ZIndex{ROW_Z}, engine::ChildOf{parent}).id();
}

// Each run of blanks or of other characters becomes its own flex item, which lets the row wrap
// between words.
void spawn_tokens(engine::Commands& commands, engine::Entity row, std::string_view text,
                  const engine::gpu::Color& color, const Font& font) {
    for (const auto token : split_chat_text_tokens(text))
        spawn_flow_chat_text(commands, row, token, color, UnitStyle::Plain, font);
}

// Borrowed input for one spawn_row call. The message belongs to the chat state and the parts to
// the caller's map, so neither pointer may be kept after the call.
struct RowInput {
    const chat::DfmChatMessage* message;
    const std::vector<ChatPart>* parts;
    bool wide;
};

// Builds one message as a wrapping row: channel label, optional badge, sender, then text and
// emotes in message order. The children are spawned in reading order because the flex layout
// places them in that order.
void spawn_row(engine::Commands& commands, engine::Entity content, const RowInput& in,
               const engine::ResOpt<ui_fonts::GameUiFonts>& fonts, const Archives* archives, ImageStore* images,
               DfmChatPaletteTextureCache& cache) {
    const auto& m = *in.message;
    const std::string_view key = chat::canonical_channel_key(m.channel);
    const std::string_view label = chat_channel_label(key);
    const engine::gpu::Color color = chat::chat_channel_color(key);
    const Font font = font_for(fonts, "[" + std::string(label) + "] " + m.text);

    // A minimum and not a fixed height: a row that wraps onto more lines than estimated can still
    // grow.
    engine::Node node{.width = engine::percent(100), .min_height = engine::px(estimate_chat_row_height(label, *in.parts, in.wide))};
    node.flex_direction = engine::FlexDirection::Row;
    node.flex_wrap = engine::FlexWrap::Wrap;
    node.align_items = engine::AlignItems::Center;
    const engine::Entity row = commands.spawn(RichChatItem{}, node, engine::ZIndex{ROW_Z}, engine::ChildOf{content}).id();
    spawn_flow_chat_text(commands, row, "[" + std::string(label) + "]", color, UnitStyle::Label, font);
    // The lowest bit of the message flags asks for the badge. Without an image store or the
    // texture the row simply goes on without it.
    if ((m.flags & 1) != 0 && images) {
        if (const auto* badge = load_whole_texture("peerage:gm", GM_BADGE_PATH, archives, *images, cache)) {
            engine::Node b{.width = engine::px(36), .height = engine::px(18)};
            b.margin = engine::UiRect::px(1, 1, 0, 0);
            b.flex_shrink = 0;
            commands.spawn(first_frame_image(*badge), b, engine::ZIndex{ROW_Z}, engine::ChildOf{row});
        }
    }
    // Cleared by the first text part, not by the first part: an emote at the front of the message
    // leaves it set, so the text behind it is still checked for a sender.
    bool first_text = true;
    for (const auto& part : *in.parts) {
        if (const auto* emote = std::get_if<EmotePart>(&part)) {
            if (!images) continue;
            if (const auto* texture = load_emote_texture(emote->number, archives, *images, cache)) {
                engine::Node n{.width = engine::px(EMOTE_SIZE), .height = engine::px(EMOTE_SIZE)};
                // The two margins of -6 take 12 of the 30 pixels off the room the emote claims,
                // leaving 18, while it is still drawn at full size. Without them an emote would
                // push the lines of its row apart.
                n.margin = engine::UiRect::px(0, 1, -6, -6);
                n.flex_shrink = 0;
                spawn_emote_image(commands, row, *texture, n);
            }
            continue;
        }
        std::string_view text = std::get<std::string>(part);
        if (std::exchange(first_text, false)) {
            if (const auto sender = split_sender(text)) {
                spawn_flow_chat_text(commands, row, sender->name, color, UnitStyle::Name, font);
                // The blanks may be empty, in which case spawn_flow_chat_text adds nothing. They
                // are kept apart from the name so that its underline ends at the colon.
                spawn_flow_chat_text(commands, row, sender->blanks, color, UnitStyle::Plain, font);
                text = sender->rest;
            }
        }
        // The first break in a text part gets a spacer of height 0, which just ends the line;
        // later ones get 23 pixels. For "a\nb\n\nc" the spacers are 0 after a, 23 after b and 23
        // after the empty line. The count starts afresh with the next text part.
        bool first_break = true;
        for (const auto& line : split_text_lines(text)) {
            spawn_tokens(commands, row, line.text, color, font);
            if (line.break_after) spawn_spacer(commands, row, std::exchange(first_break, false) ? 0.0f : 23.0f);
        }
    }
}

// The track, its buttons and thumb, and the viewport with its column, under the layout.
// Returns the column the rows go in.
engine::Entity spawn_structure(engine::Commands& commands, engine::Entity layout, const Archives* archives,
                               ImageStore* images, DfmChatPaletteTextureCache& cache) {
    // The 20 pixels on the left leave the strip in which the scrollbar track stands. The auto
    // sizes let the viewport stretch to the 5-pixel insets on its other sides.
    engine::Node view = absolute(engine::px(20), engine::px(5), engine::auto_val(), engine::auto_val());
    view.right = engine::px(5);
    view.bottom = engine::px(5);
    view.overflow = engine::Overflow::scroll_y();
    // The log's words stand on its see-through backing: no nameplate under
    // any of it, its margins round the words included.
    commands.entity(layout).insert(dfm_nameplate_ui::NameplateCover{});
    // The viewport is a direct child of the layout, and the rows sit in a column inside it, so
    // that scrolling moves the column while the viewport keeps its place.
    const engine::Entity viewport = commands
                                        .spawn(ChatViewport{}, view,
                                               engine::ScrollPosition{}, engine::Interaction::None,
                                               dfm_scrollbar::VerticalScrollViewport{},
                                               dfm_scrollbar::VerticalScrollFollow{}, engine::ZIndex{ROW_Z},
                                               engine::ChildOf{layout})
                                        .id();
    engine::Node column{.width = engine::percent(100)};
    column.flex_direction = engine::FlexDirection::Column;
    column.row_gap = engine::px(2);
    // As tall as its rows: stretched or shrunk to the viewport, the rows
    // would overflow a column the viewport measures as fitting, and it would
    // never scroll to the newest of them.
    column.align_self = engine::AlignSelf::FlexStart;
    column.flex_shrink = 0;
    const engine::Entity content = commands.spawn(ChatContent{}, column, engine::ChildOf{viewport}).id();
    // The pointer comes from the texture cache and is used just below to give the bar its image.
    const auto* skin =
        images ? load_whole_texture("scrollbar:vertical", SCROLLBAR_SKIN_PATH, archives, *images, cache) : nullptr;
    if (!skin) return content;  // no skin, no bar: new messages still scroll the log
    const engine::Entity bar = dfm_scrollbar::spawn_vertical_scrollbar(commands, viewport, skin->image, 0, 5, 0);
    engine::Node track = absolute(engine::px(0), engine::px(5), engine::px(dfm_scrollbar::BAR_WIDTH), engine::auto_val());
    track.bottom = engine::px(5);
    // Hangs the track beside the viewport under the layout, so it does not scroll with the rows.
    // As a direct child of the layout it is also within reach of the cleanup in
    // tick_rich_chat_log, which looks no deeper than that.
    commands.entity(bar).insert(ChatScrollBarTrack{}, track, engine::ChildOf{layout});
    return content;
}

}  // namespace

// Spawns one flow unit of a row. Plain text is a single text node; a label or name becomes a box
// that holds the text and a one-pixel underline in the text's colour. Empty text spawns nothing,
// so callers need not test for it.
void spawn_flow_chat_text(engine::Commands& commands, engine::Entity parent, std::string_view text,
                          const engine::gpu::Color& color, UnitStyle style, const Font& font) {
    if (text.empty()) return;
    engine::Node node{};
    node.flex_shrink = 0;
    engine::Text t{std::string(text)};
    t.font = font;
    t.font_size = 13.0f;
    t.color = color;
    // A unit stays on one line by default, and wrapping happens between units. Long plain words
    // get a different rule below.
    t.line_break = engine::text::LineBreak::None;
    if (style == UnitStyle::Plain) {
        // A run of blanks measures nothing as text: it keeps its width by size.
        std::size_t first = 0;
        // Looking at the first character is enough, because plain text arrives as a run of either
        // blanks or other characters, never a mix.
        const auto cp = engine::text::decode_utf8(text, first);
        if (cp && engine::text::is_unicode_whitespace(*cp)) {
            // Counts characters and not bytes, so a wide Unicode blank of three bytes counts once.
            // Three blanks give 3 x 4 = 12 pixels.
            node.width = engine::px(BLANK_WIDTH * static_cast<float>(char_count(text)));
        } else {
            // A word longer than the log is wide breaks inside itself at the
            // log's edge instead of running on across the screen.
            node.max_width = engine::percent(100);
            t.line_break = engine::text::LineBreak::Character;
        }
        // Nothing to draw behind or under a plain word: the text node is the unit.
        commands.spawn(std::move(t), node, engine::ZIndex{ROW_Z + 1}, engine::ChildOf{parent});
        return;
    }
    // The label gets a dark backing; a name uses the same box with a fully transparent one.
    const engine::gpu::Color background =
        style == UnitStyle::Label ? engine::gpu::Color{0, 0, 0, 0.72} : engine::gpu::Color{0, 0, 0, 0};
    // The outer box is the flex item of the row. Hiding it also hides the text and underline
    // inside, which tick_chat_whole_lines relies on.
    const engine::Entity unit =
        commands.spawn(node, engine::BackgroundColor{background}, engine::ZIndex{ROW_Z}, engine::ChildOf{parent}).id();
    commands.spawn(std::move(t), node, engine::ZIndex{ROW_Z + 1}, engine::ChildOf{unit});
    // Pinned to the left, right and bottom edges of the unit, the line follows the text's width
    // without measuring it, and being absolute it adds no height.
    engine::Node underline = absolute(engine::px(0), engine::auto_val(), engine::auto_val(), engine::px(1));
    underline.right = engine::px(0);
    underline.bottom = engine::px(0);
    commands.spawn(underline, engine::BackgroundColor{color}, engine::ZIndex{ROW_Z + 2}, engine::ChildOf{unit});
}

// The channel is looked up as given, but the enabled set is asked with the canonical key, so an
// alias follows the filter of its channel.
bool shown_in_log(const chat::DfmChatState& state, std::string_view channel) {
    // A channel without a filter button (the client's own "system" lines,
    // the results of the social menus) cannot be hidden, so it always shows.
    return !chat::channel_by_key(channel) ||
           state.enabled_channels.contains(std::string(chat::canonical_channel_key(channel)));
}

void tick_rich_chat_log(engine::Commands commands, engine::Res<chat::DfmChatState> chat_state,
                        engine::ResOpt<ui_fonts::GameUiFonts> fonts,
                        engine::ResOpt<scene_state::DurizIrirCatalog> game_data, engine::ResMutOpt<ImageStore> images,
                        engine::ResMut<DfmChatPaletteTextureCache> cache, RichChatQueries q,
                        engine::Local<RichChatRenderState> state) {
    // The form's plain log stays blank, and takes no room: laid out with its
    // lines it would make the layout control scroll the rows out of sight.
    for (auto [text, node] : q.log_texts) {
        // Both values are tested before writing, so a control that is already blank and hidden is
        // not written to again each frame.
        if (!text->text.empty()) text.write().text.clear();
        if (node->display != engine::Display::None) node.write().display = engine::Display::None;
    }
    // The log lives under the first control named LayoutChat, compared without regard to ASCII
    // case. While no such control exists the system does nothing more, and it tries again next
    // frame.
    std::optional<engine::Entity> layout;
    for (auto [e, control] : q.controls)
        if (engine::text::ascii_iequals(control.name, "LayoutChat")) {
            layout = e;
            break;
        }
    if (!layout) return;
    const auto viewport = find_below(*layout, q.children, [&](engine::Entity e) { return q.viewports.contains(e); });
    auto content = find_below(*layout, q.children, [&](engine::Entity e) { return q.contents.contains(e); });
    ImageStore* store = images ? &images.write() : nullptr;
    const Archives* archives = archives_of(game_data);
    const std::optional<yeln_dfm::DfmLanguageCode> language =
        fonts ? std::optional<yeln_dfm::DfmLanguageCode>(fonts->language) : std::nullopt;
    // Viewport and column are needed together. If either is missing, the remains are removed and
    // the whole structure is built again.
    const bool existed = viewport && content;
    if (existed) {
        // The end of the scroll range is content height minus viewport height, brought to the
        // offset's units by the inverse scale factor. With 600 and 400 at a factor of 0.5 the end
        // is 100, so an offset of 99 counts as behind and 99.6 does not, thanks to the half pixel
        // of slack.
        if (auto scrolled = q.scrolls.get(*viewport)) {
            auto& [scroll, follow, computed] = *scrolled;
            // The newest line stays in view until the player scrolls back,
            // also when rows grow after they were first measured.
            const bool behind_end =
                computed && scroll->offset.y < (computed->content_size.y - computed->size.y) *
                                                       computed->inverse_scale_factor - 0.5f;
            // The largest float lies beyond any real end, so the final content height need not be
            // known here. A player who has scrolled back has following off and is left alone.
            if (follow->following && (state->scroll_pending || behind_end))
                scroll.write().offset.y = std::numeric_limits<float>::max();
        }
        // Dropped even when following was off, so an old request cannot pull the log down later.
        // It must come before the early return, which most frames take.
        state->scroll_pending = false;
        // A change of font language also forces a rebuild, since the rows hold the font handles
        // chosen when they were spawned.
        if (state->last_revision == chat_state->revision && state->font_language == language) return;
    } else {
        if (const auto kids = q.children.get(*layout))
            for (const auto child : (*kids)->entities())
                if (q.viewports.contains(child) || q.contents.contains(child) || q.tracks.contains(child))
                    commands.entity(child).despawn();  // with its subtree
        content = spawn_structure(commands, *layout, archives, store, cache.write());
    }
    // Rows are replaced as a whole and not patched. Despawning a row takes its units with it.
    for (const engine::Entity row : q.rows) commands.entity(row).despawn();

    // Collected from the newest message backwards, so the limit drops the oldest, and hidden
    // channels do not use up places. The loop below walks the list in reverse to spawn the oldest
    // first. The pointers refer to the chat state, which is read-only here.
    std::vector<const chat::DfmChatMessage*> kept;
    for (auto it = chat_state->messages.rbegin(); it != chat_state->messages.rend() && kept.size() < MAX_ROWS; ++it)
        if (shown_in_log(*chat_state, it->channel)) kept.push_back(&*it);
    const bool wide = chat_state->wide || chat_state->window_mode == 2;
    // Parsed parts keyed by message text, so equal messages share one entry and are parsed once.
    // Pointers to its values stay valid while further entries are added, as std::unordered_map
    // guarantees, so spawn_row may be given the address.
    std::unordered_map<std::string, std::vector<ChatPart>> parts;
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        auto [at, fresh] = parts.try_emplace((*it)->text);
        if (fresh) {
            // Parts from the previous build are moved over instead of parsed again. The moved-from
            // entry is not read again, since the key is now in the new map and the old map is
            // replaced after the loop.
            const auto old = state->parts.find((*it)->text);
            at->second = old != state->parts.end() ? std::move(old->second) : parse_emote_parts((*it)->text);
        }
        spawn_row(commands, *content, {*it, &at->second, wide}, fonts, archives, store, cache.write());
    }
    // Keeps just the texts drawn this time, so the store cannot grow beyond the number of rows.
    state->parts = std::move(parts);
    if (state->last_revision != chat_state->revision || !existed) {
        // A new line is read where it arrives: the log returns to its end,
        // also when the player had scrolled back. A new viewport takes its
        // offset next frame, once it exists.
        if (auto scrolled = existed ? q.scrolls.get(*viewport) : std::nullopt) {
            auto& [scroll, follow, computed] = *scrolled;
            // Following has to be switched on again here, or the pending scroll would be ignored
            // next frame for a player who had scrolled back.
            follow.set_if_neq(dfm_scrollbar::VerticalScrollFollow{true});
            scroll.write().offset.y = std::numeric_limits<float>::max();
        }
        // The rows spawned above are not measured yet, so the jump to the end is repeated next
        // frame. A rebuild for a new language alone skips this block and leaves the player's place
        // in the log.
        state->scroll_pending = true;
        state->last_revision = chat_state->revision;
    }
    state->font_language = language;
}

// Lays text and emote pictures over the chat input. The pieces are thrown away and rebuilt each
// frame, so they follow the typed text without any record of changes.
void tick_rich_chat_input_preview(engine::Commands commands, engine::ResOpt<ui_fonts::GameUiFonts> fonts,
                                  engine::ResOpt<scene_state::DurizIrirCatalog> game_data,
                                  engine::ResMutOpt<ImageStore> images, engine::ResMut<DfmChatPaletteTextureCache> cache,
                                  InputPreviewQueries q) {
    for (const engine::Entity piece : q.pieces) commands.entity(piece).despawn();
    for (auto [e, control, edit] : q.edits) {
        if (!engine::text::ascii_iequals(control.name, "EditChat")) continue;
        const auto parts = parse_emote_parts(edit.text);
        // Input without an emote keeps the control's own text display; the overlay is needed just
        // when there is a picture to show.
        if (std::ranges::none_of(parts, [](const ChatPart& p) { return std::holds_alternative<EmotePart>(p); })) return;
        // Blanks the control's own text children, which would otherwise show the raw markup under
        // the pieces. The edit's stored text is not touched.
        if (const auto kids = q.children.get(e))
            for (const auto child : (*kids)->entities())
                if (auto text = q.texts.get(child); text && !(*text)->text.empty()) text->write().text.clear();
        const Font font = font_for(fonts, edit.text);
        // The pen position, moved on by estimate: 7 pixels a character and 30 an emote. For "hi",
        // an emote and more text, the pieces start at 4, 4 + 14 = 18 and 18 + 30 = 48.
        float x = 4;
        for (const auto& part : parts) {
            if (const auto* emote = std::get_if<EmotePart>(&part)) {
                const auto* texture =
                    images ? load_emote_texture(emote->number, archives_of(game_data), images.write(), cache.write()) : nullptr;
                if (texture) {
                    const engine::Entity icon = spawn_emote_image(
                        commands, e, *texture, absolute(engine::px(x), engine::px(1), engine::px(EMOTE_SIZE), engine::px(EMOTE_SIZE)));
                    commands.entity(icon).insert(RichChatInputItem{});
                }
                // Moves on even when the texture is missing, so the text behind it keeps its place
                // and a gap marks the emote.
                x += EMOTE_SIZE;
                continue;
            }
            const auto& s = std::get<std::string>(part);
            if (s.empty()) continue;
            engine::Text t{s};
            t.font = font;
            t.font_size = 13.0f;
            t.color = WHITE;
            commands.spawn(RichChatInputItem{}, std::move(t), absolute(engine::px(x), engine::px(5), engine::auto_val(), engine::auto_val()),
                           engine::ZIndex{ROW_Z}, engine::ChildOf{e});
            x += 7.0f * static_cast<float>(char_count(s));
        }
        return;
    }
}

// Puts a picture on palette buttons that have none yet. It looks at the controls each frame, so
// palettes opened later are covered, and a button whose texture did not load is tried again.
void tick_chat_palette_icons(
    engine::Commands commands, engine::ResOpt<scene_state::DurizIrirCatalog> game_data,
    engine::ResMutOpt<ImageStore> images, engine::ResMut<DfmChatPaletteTextureCache> cache,
    engine::Query<const yeln_dfm_client::form::lifecycle::DfmFormRoot&> roots,
    engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&, const yeln_dfm_client::widget::DfmControlOwner&>
        controls,
    ChildLists children, engine::Query<engine::Entity, engine::With<ChatPaletteIcon>> icons) {
    if (!images) return;
    for (auto [e, control, owner] : controls) {
        const auto root = roots.get(owner.form_root);
        if (!root) continue;
        const bool feeling = engine::text::ascii_iequals((*root)->form_name, "FORMFEELING.DFM");
        if (!feeling && !engine::text::ascii_iequals((*root)->form_name, "FORMEMOTE.DFM")) continue;
        // The number comes from the control's name, such as Feeling12. Other controls on the form
        // give none and are passed over.
        const auto number = palette_button_number(control.name, feeling ? "Feeling" : "Emote");
        if (!number) continue;
        // The marked child is the record that a button is done; without this test a further icon
        // would be stacked on it each frame.
        bool has_icon = false;
        if (const auto kids = children.get(e))
            for (const auto child : (*kids)->entities()) has_icon |= icons.contains(child);
        if (has_icon) continue;
        const auto* texture = feeling ? load_feeling_texture(*number, archives_of(game_data), images.write(), cache.write())
                                      : load_emote_texture(*number, archives_of(game_data), images.write(), cache.write());
        if (!texture) continue;
        const float size = feeling ? 32.0f : 24.0f;
        const engine::Entity icon = spawn_emote_image(
            commands, e, *texture, absolute(engine::px(0), engine::px(0), engine::px(size), engine::px(size)));
        // Replaces the log's layer given by spawn_emote_image with a low one, and makes the icon
        // invisible to picking so that clicks reach the button beneath.
        commands.entity(icon).insert(ChatPaletteIcon{}, engine::ZIndex{10}, engine::Pickable::ignore());
    }
}

// Turns a click on a feeling button into the overhead effect: removes the running effect, hides
// the palette's node and spawns the new picture. The first two steps happen even if the texture
// cannot be loaded.
void tick_feeling_palette_activation(
    engine::Commands commands, engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations,
    engine::ResOpt<scene_state::DurizIrirCatalog> game_data, engine::ResMutOpt<ImageStore> images,
    engine::ResMut<DfmChatPaletteTextureCache> cache, engine::Query<engine::Mut<engine::Node>> nodes,
    engine::Query<engine::Entity, engine::With<OverheadFeelingEffect>> effects) {
    for (const auto& a : activations.read()) {
        if (!engine::text::ascii_iequals(a.form_name, "FORMFEELING")) continue;
        const auto number = palette_button_number(a.control_name, "Feeling");
        if (!number) continue;
        for (const engine::Entity e : effects) commands.entity(e).despawn();
        if (auto node = nodes.get(a.owner)) {
            // Works on a copy, so the node is written just when it was not hidden already.
            engine::Node hidden = **node;
            hidden.display = engine::Display::None;
            node->set_if_neq(hidden);
        }
        const auto* texture =
            images ? load_feeling_texture(*number, archives_of(game_data), images.write(), cache.write()) : nullptr;
        if (!texture) continue;
        // Starts in the window's corner with no time elapsed; tick_overhead_feeling_effect moves
        // it over the player and ends it.
        commands.spawn(OverheadFeelingEffect{}, first_frame_image(*texture), animated_icon(*texture),
                       absolute(engine::px(0), engine::px(0), engine::px(FEELING_SIZE), engine::px(FEELING_SIZE)),
                       engine::GlobalZIndex{20000}, engine::Pickable::ignore());
    }
}

// Ages the overhead feeling and keeps it above the player as the camera and player move.
void tick_overhead_feeling_effect(
    engine::Commands commands, engine::Res<engine::Time<>> time,
    engine::Query<engine::Entity, engine::Mut<OverheadFeelingEffect>, engine::Mut<engine::Node>> effects,
    engine::Query<const engine::GlobalTransform&, engine::With<PlayerCharacter>> players,
    engine::Query<const engine::Projection&, const engine::GlobalTransform&, engine::With<MainCamera>> cameras,
    engine::Query<const engine::Window&, engine::With<engine::PrimaryWindow>> windows) {
    const auto player = players.single();
    const auto camera = cameras.single();
    const auto window = windows.single();
    for (auto [e, effect, node] : effects) {
        // Time is counted before the player, camera and window are checked, so the effect also
        // ends on time while one of them is missing.
        const double elapsed = effect->elapsed + time->delta_secs_f64();
        if (elapsed >= FEELING_SECONDS) {
            commands.entity(e).despawn();
            continue;
        }
        effect.write().elapsed = elapsed;
        if (!player || !camera || !window) continue;
        const auto& [projection, camera_transform] = *camera;
        const glm::vec2 size{(*window)->width(), (*window)->height()};
        // Projects a point three units above the player's origin. When it has no place on the
        // screen the node keeps its last position.
        const auto at = engine::world_to_viewport(projection, camera_transform, size,
                                                  (*player)->translation() + glm::vec3(0, 3, 0));
        if (!at || at->x < 0 || at->y < 0 || at->x > size.x || at->y > size.y) continue;
        engine::Node placed = *node;
        // Centres the picture on the point and stands it on top. For a point at 400, 300 the left
        // edge is 400 - 56 = 344 and the top 300 - 112 = 188.
        placed.left = engine::px(at->x - FEELING_SIZE / 2);
        placed.top = engine::px(at->y - FEELING_SIZE);
        node.set_if_neq(placed);
    }
}

// Steps the log, preview, palette and overhead pictures alike by choosing which part of the sheet
// is drawn. The index comes from the common clock and not from each icon's age, so rebuilt rows do
// not restart their emotes.
void tick_chat_palette_icon_animation(engine::Res<engine::Time<>> time,
                                      engine::Query<engine::Mut<engine::ImageNode>, const ChatPaletteAnimatedIcon&> icons) {
    for (auto [image, icon] : icons) {
        if (icon.frame_count < 2) continue;
        const std::uint32_t index = animation_frame_index(time->elapsed_secs_f64(), icon.frame_count);
        // Zero columns mark a one-row strip, which takes zero rows as well; otherwise the sheet is
        // a grid of four rows.
        const std::uint32_t rows = icon.grid_columns ? FEELING_GRID : 0;
        const FrameRect r = animation_frame_rect(index, icon.frame_size.x, icon.frame_size.y, icon.grid_columns, rows);
        engine::ImageNode shown = *image;
        shown.rect = engine::ImageRect{{r.x0, r.y0}, {r.x1, r.y1}};
        image.set_if_neq(std::move(shown));
    }
}

// Hides units that the top or bottom edge of the log would slice through, so no half line of text
// is seen. It judges units and not rows, so a long message keeps the lines that fit.
void tick_chat_whole_lines(
    engine::Commands commands,
    engine::Query<const engine::ComputedNode&, const engine::UiGlobalTransform&, engine::With<ChatViewport>> viewports,
    engine::Query<const engine::Children&, engine::With<RichChatItem>> rows,
    engine::Query<const engine::ComputedNode&, const engine::UiGlobalTransform&, engine::Opt<engine::Mut<engine::Visibility>>>
        units) {
    const auto view = viewports.single();
    if (!view) return;
    const auto& [view_node, view_at] = *view;
    // The transform gives a node's centre, so half the height is taken off to reach its top; the
    // units below are treated the same way.
    const float view_top = view_at.translation.y - view_node.size.y * 0.5f;
    const float view_bottom = view_top + view_node.size.y;
    for (const auto& kids : rows)
        for (const engine::Entity unit : kids) {
            auto item = units.get(unit);
            if (!item) continue;
            auto& [node, at, visibility] = *item;
            // With a view from 100 to 300, a unit 20 high centred at 305 spans 295 to 315 and is
            // hidden. A unit taller than the view is left visible, as it could never fit whole.
            const float top = at.translation.y - node.size.y * 0.5f, bottom = top + node.size.y;
            // Half a pixel of rounding cuts nothing; a spacer has no ink to cut.
            const bool cut = node.size.y > 0.5f && node.size.y <= view_node.size.y &&
                             (top < view_top - 0.5f || bottom > view_bottom + 0.5f);
            const engine::Visibility wanted = cut ? engine::Visibility::Hidden : engine::Visibility::Inherited;
            // A unit without the component is visible already, so one is added just when it must
            // be hidden. Once present, it is set back to Inherited when the unit fits again.
            if (!visibility) {
                if (cut) commands.entity(unit).insert(wanted);
            } else if (*visibility != wanted) {
                visibility.write() = wanted;
            }
        }
}

// The cache is created here because the systems demand it as a resource. The chain fixes their
// order: the log is handled before its cut units are judged, and a click before the overhead
// effect is moved.
void plugin(engine::App& app) {
    app.init_resource<DfmChatPaletteTextureCache>();
    app.add_systems(engine::Update,
                    engine::chain(tick_chat_palette_icons, tick_rich_chat_log, tick_rich_chat_input_preview,
                                  tick_feeling_palette_activation, tick_overhead_feeling_effect,
                                  tick_chat_palette_icon_animation, tick_chat_whole_lines));
}

}  // namespace yeln_client::dfm_chat_palette_ui
