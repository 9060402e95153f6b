/*
 * Runs the chat window for one frame at a time. Button clicks are applied to a copy of the chat
 * state, then the Enter key either sends the typed line or moves the focus to the edit box. From
 * that copy the controls are placed and captioned, the log text is rebuilt and, if needed,
 * scrolled to its end. The copy goes back to the shared resource last, so the earlier steps must
 * keep working on it and not on the resource.
 */
#include "yeln_dfm_client/controller/chat_form.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"
#include "yeln_dfm_client/controller/emote.hpp"

namespace yeln_dfm_client::controller::chat_form {

namespace {

bool is_named(const widget::DfmControl& control, std::string_view name) {
    return engine::text::ascii_iequals(control.name, name);
}

// Looks at the entity's own display value and not at its parents, so a caller that needs real
// visibility must test the form root as well. An entity without a node counts as hidden.
bool shown(ChatQueries& q, engine::Entity e) {
    auto node = q.nodes.get(e);
    return node && (*node)->display != engine::Display::None;
}

// The first matching name ends the call. Clicks from forms other than the two named here change
// nothing, even if a control there has the same name.
void apply_activation(const form::lifecycle::DfmControlActivated& a, chat::DfmChatState& s, ChatQueries& q) {
    const std::string form = engine::text::ascii_upper(a.form_name);
    if (form != "FORMCHAT" && form != "FORMCHANGECHATMENU") return;
    const std::string_view name = a.control_name;
    auto is = [&](std::string_view n) { return engine::text::ascii_iequals(name, n); };
    if (is("btnclear")) return s.clear_messages();
    if (is("btnzoomh")) { s.tall = !s.tall; return; }
    if (is("btnzoomw")) { s.wide = !s.wide; return; }
    if (is("btnbackground")) { s.show_background = !s.show_background; return; }
    // The three window buttons form a cycle, because the layout shows just the one that leads on:
    // mode 0 shows btnchatwindowr, which sets mode 1; that shows btnchatwindoww, which sets mode
    // 2; that shows btnchatwindowl, which returns to 0.
    if (is("btnchatwindowl")) { s.window_mode = 0; return; }
    if (is("btnchatwindowr")) { s.window_mode = 1; return; }
    if (is("btnchatwindoww")) { s.window_mode = 2; return; }
    for (const auto& channel : chat::CHAT_CHANNELS) {
        if (is(channel.button)) {
            s.set_channel(std::string(channel.key));
            // Choosing a channel in the menu closes the menu.
            if (form == "FORMCHANGECHATMENU")
                if (auto root = q.nodes.get(a.owner); root && (*root)->display != engine::Display::None)
                    root->write().display = engine::Display::None;
            return;
        }
        if (is(channel.filter_button)) {
            // Flips the filter: a channel found in the set is taken out, and one not found is put
            // in.
            s.set_channel_enabled(channel.key, !s.enabled_channels.contains(std::string(channel.key)));
            return;
        }
    }
}

void set_z(engine::Commands& commands, engine::Entity e, const engine::ZIndex* current, std::int32_t z) {
    // Called each frame, so the component is inserted again just when the value differs.
    if (!current || current->value != z) commands.entity(e).insert(engine::ZIndex{z});
}

template <class F>
void edit_node(ChatQueries& q, engine::Entity e, F&& edit) {
    auto node = q.nodes.get(e);
    if (!node) return;
    // The edit runs on a copy and is stored if it made a difference, so laying out the same values
    // every frame does not mark the node as changed.
    engine::Node next = **node;
    edit(next);
    node->set_if_neq(std::move(next));
}

void set_display(ChatQueries& q, engine::Entity e, bool shown) {
    edit_node(q, e, [&](engine::Node& n) { n.display = shown ? engine::Display::Flex : engine::Display::None; });
}

// Places and captions the controls by name on each tick, whatever form they belong to. Values that
// already match are left alone, which is what makes the repeated run cheap.
void lay_out_controls(engine::Commands& commands, const chat::DfmChatState& s, ChatQueries& q) {
    const ChatPanelLayout panel = chat_panel_layout(s);
    // Dark enough that the log's words read over snow, sand or a bright sky:
    // at half cover the ground washed the letters out.
    constexpr engine::gpu::Color PANEL_BACKGROUND{0.09, 0.085, 0.075, 0.9};
    constexpr engine::gpu::Color CLEAR{0.0, 0.0, 0.0, 0.0};
    for (auto [entity, control, owner, z, background, scroll, computed] : q.layout) {
        auto is = [&](std::string_view n) { return is_named(control, n); };
        if (is("editchat")) set_z(commands, entity, z, 50);
        else if (is("btnchannel")) {
            set_z(commands, entity, z, 55);
            const chat::DfmChatChannel* current = chat::channel_by_key(s.channel);
            // A current channel that is not in the table is captioned as "say".
            if (!current) current = chat::channel_by_key("say");
            if (current) upsert_caption_on_control(commands, entity, q, current->label, current->rgb);
        }
        else if (is("panelframe")) set_z(commands, entity, z, 0);
        else if (is("panelinput")) edit_node(q, entity, [&](engine::Node& n) { n.top = engine::px(panel.height); });
        else if (is("btnchatwindowr")) set_display(q, entity, s.window_mode == 0);
        else if (is("btnchatwindoww")) set_display(q, entity, s.window_mode == 1);
        else if (is("btnchatwindowl")) set_display(q, entity, s.window_mode == 2);
        else if (is("layoutchat")) {
            edit_node(q, entity, [&](engine::Node& n) {
                n.width = engine::px(panel.width);
                n.height = engine::px(panel.height);
                n.left = engine::px(panel.left);
                n.padding = engine::UiRect{engine::px(7), engine::px(7), engine::px(5), engine::px(5)};
                n.overflow = engine::Overflow::scroll_y();
            });
            const engine::gpu::Color color = s.show_background ? PANEL_BACKGROUND : CLEAR;
            if (!background || background->color != color)
                commands.entity(entity).insert(engine::BackgroundColor{color});
            set_z(commands, entity, z, 1);
            // scroll_log passes over a log without this component and leaves a pending scroll
            // pending, so the jump to the end still happens once the component is there.
            if (!scroll) commands.entity(entity).insert(engine::ScrollPosition{});
            // The root grows with the log and keeps 49 pixels more than it: 185 gives 234 and the
            // tall 285 gives 334.
            edit_node(q, owner.form_root, [&](engine::Node& n) { n.height = engine::px(panel.height + 49); });
        } else {
            for (const auto& channel : chat::CHAT_CHANNELS) {
                // Menu buttons get their caption and colour from the channel table, so a new
                // channel needs a table entry whose button name matches the form's control.
                if (!is(channel.button)) continue;
                set_display(q, entity, true);
                upsert_caption_on_control(commands, entity, q, channel.menu_label, channel.rgb);
            }
        }
    }
}

// The first frame after a change asks for the very end; the next one, with
// the layout computed, scrolls exactly to it.
void scroll_log(bool text_changed, chat::DfmChatState& s, ChatQueries& q) {
    constexpr float TO_END = 3.4028235e38f;
    bool found = false;
    for (auto [entity, control, owner, z, background, scroll, computed] : q.layout) {
        if (!is_named(control, "layoutchat") || !scroll) continue;
        found = true;
        float y = TO_END;
        if (!text_changed) {
            if (!computed) continue;
            // The computed sizes are scaled back to the units of the offset: content 800, view 370
            // and an inverse scale of 0.5 give 215. Content shorter than the view would give a
            // negative offset, hence the floor at 0.
            y = std::max(0.0f, (computed->content_size.y - computed->size.y) * computed->inverse_scale_factor);
        }
        if (scroll->offset.y != y) scroll.write().offset.y = y;
    }
    // The flag brings the next tick back here even if the text stays the same, for the exact
    // second step. It is cleared once a log that can scroll was found.
    if (text_changed) s.scroll_pending = true;
    else if (found) s.scroll_pending = false;
}

}  // namespace

// Keeps one caption per control: the first child that has a caption is updated in place, and a new
// child is spawned if there is none. Without that search, the layout run would add another caption
// on every tick.
void upsert_caption_on_control(engine::Commands& commands, engine::Entity control, ChatQueries& q,
                               std::string_view text, std::array<std::uint8_t, 3> rgb) {
    widget::DfmCaption caption;
    caption.text = std::string(text);
    caption.font_size = 11.0f;
    caption.color = widget::pack_caption_color(rgb[0], rgb[1], rgb[2], 255);
    caption.alignment = 1;
    if (auto kids = q.children.get(control))
        for (engine::Entity child : **kids)
            if (auto existing = q.captions.get(child)) {
                existing->set_if_neq(std::move(caption));
                return;
            }
    engine::Node node;
    node.position_type = engine::PositionType::Absolute;
    node.left = engine::px(0);
    node.top = engine::px(0);
    node.width = engine::percent(100);
    node.height = engine::percent(100);
    // The child fills the whole control and lies at 60, above the 50 and 55 given to the edit box
    // and the channel button.
    const auto child = commands.spawn(node, engine::ZIndex{60}, std::move(caption)).id();
    commands.entity(control).add_child(child);
}

ChatPanelLayout chat_panel_layout(const chat::DfmChatState& s) {
    ChatPanelLayout panel;
    panel.height = s.tall ? 285.0f : 185.0f;
    // Mode 2 is wide whatever the zoom flag says.
    panel.width = s.wide || s.window_mode == 2 ? 450.0f : 250.0f;
    // Mode 1 puts the panel against the right edge of a 450 pixel span: a width of 250 gives a
    // left of 200, and a wide panel gives 0.
    panel.left = s.window_mode == 1 ? std::max(450.0f - panel.width, 0.0f) : 0.0f;
    return panel;
}

// Collects from the newest message backwards and then writes the lines out oldest first. Messages
// of disabled channels do not count towards the line limit, so older enabled ones move up into
// their place.
ChatLog build_chat_log(const chat::DfmChatState& state) {
    std::vector<const chat::DfmChatMessage*> shown_lines;
    for (auto it = state.messages.rbegin(); it != state.messages.rend() && shown_lines.size() < CHAT_LOG_LINES;
         ++it) {
        if (state.enabled_channels.contains(std::string(chat::canonical_channel_key(it->channel))))
            shown_lines.push_back(&*it);
    }
    ChatLog log;
    // The log has a single colour, that of the newest line shown; with no line to show it keeps
    // the default of ChatLog.
    if (!shown_lines.empty()) log.color = chat::chat_channel_color(shown_lines.front()->channel);
    for (auto it = shown_lines.rbegin(); it != shown_lines.rend(); ++it) {
        if (!log.text.empty()) log.text += '\n';
        log.text += fmt::format("[{}] {}", engine::text::ascii_upper(chat::canonical_channel_key((*it)->channel)),
                                (*it)->text);
    }
    return log;
}

// The order of the steps matters: clicks come before Enter, so a line sent in the same frame goes
// to the channel just chosen, and the layout and log come after both, so they show the result
// without a frame of delay.
void tick_chat_controller(engine::Commands commands, engine::Res<engine::ButtonInput<engine::KeyCode>> codes,
                          engine::ResMut<chat::DfmChatState> chat,
                          engine::MessageReader<form::lifecycle::DfmControlActivated> activations,
                          engine::ResMut<focus::DfmFocusTarget> target,
                          engine::Res<focus::DfmKeyboardCaptured> captured, ChatQueries q) {
    // Worked on a copy and written back once, so a frame without changes
    // leaves the state unmarked.
    chat::DfmChatState next = *chat;
    for (const auto& a : activations.read()) apply_activation(a, next, q);

    const bool enter = codes->just_pressed(engine::KeyCode::Enter) || codes->just_pressed(engine::KeyCode::NumpadEnter);
    // Enter does nothing here while the keyboard is captured elsewhere. With a focused entity it
    // sends, and only if that entity is the chat box; with no focus it looks for the chat box.
    if (enter && !captured->captured) {
        if (target->entity) {
            if (auto focused = q.edits.get(*target->entity)) {
                auto& [entity, control, edit, owner] = *focused;
                if (is_named(control, "editchat")) {
                    // Text of blanks alone trims to an empty line: nothing is queued, but the box
                    // is still cleared and loses the focus.
                    const std::string line =
                        emote::normalize_chat_emote_shortcuts(engine::text::trim(edit->text));
                    if (!line.empty())
                        next.outgoing.push_back({std::string(chat::canonical_channel_key(next.channel)), line});
                    if (!edit->text.empty()) edit.write().text.clear();
                    next.input_text.clear();
                    target.write().entity.reset();
                }
            }
        } else {
            for (auto [entity, control, edit, owner] : q.edits) {
                if (!is_named(control, "editchat")) continue;
                // A hidden chat box would swallow every game key unseen.
                if (shown(q, entity) && shown(q, owner.form_root)) target.write().entity = entity;
                break;
            }
        }
    }

    // Mirrors the first chat box into the state after Enter was handled, so a line just sent is no
    // longer there.
    for (auto [entity, control, edit, owner] : q.edits) {
        if (!is_named(control, "editchat")) continue;
        next.input_text = edit->text;
        break;
    }

    for (auto [control, button] : q.buttons) {
        for (const auto& channel : chat::CHAT_CHANNELS) {
            // Stays empty for buttons that belong to no channel, which keeps this loop from
            // touching their state. Channel buttons show the current channel, filter buttons
            // whether the channel is enabled.
            std::optional<bool> down;
            if (is_named(control, channel.button)) down = next.channel == channel.key;
            else if (is_named(control, channel.filter_button))
                down = next.enabled_channels.contains(std::string(channel.key));
            if (down && button->down != *down) button.write().down = *down;
        }
    }

    lay_out_controls(commands, next, q);

    const ChatLog log = build_chat_log(next);
    for (auto [entity, control] : q.controls) {
        if (!is_named(control, "layoutchat")) continue;
        // The text entity is spawned once per log control; later changes go through the update
        // loop below, which also covers a log emptied by the clear button.
        bool has_log = false;
        if (auto kids = q.children.get(entity))
            for (engine::Entity child : **kids) has_log |= q.log_texts.get(child).has_value();
        if (has_log) continue;
        engine::Text text;
        text.font_size = 12;
        text.weight = 400;
        text.line_height = 14;
        text.text = log.text;
        text.color = log.color;
        engine::Node node;
        node.width = engine::percent(100);
        const auto spawned = commands.spawn(chat::DfmChatLogText{}, text, node, engine::ZIndex{30}).id();
        commands.entity(entity).add_child(spawned);
    }
    bool text_changed = false;
    for (auto text : q.log_texts) {
        // Compared before the write below, or the change would go unseen. A new colour alone is
        // written too but does not scroll the log.
        text_changed |= text->text != log.text;
        if (text->text != log.text || text->color != log.color) {
            auto& t = text.write();
            t.text = log.text;
            t.color = log.color;
        }
    }

    if (text_changed || next.scroll_pending) scroll_log(text_changed, next, q);

    chat.set_if_neq(std::move(next));
}

void plugin(engine::App& app) { app.add_systems(engine::Update, tick_chat_controller); }

}  // namespace yeln_dfm_client::controller::chat_form
