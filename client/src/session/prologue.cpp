/*
 * Runs the paged story as a state machine kept in PrologueState. Entering Intro builds the first
 * page; each tick then lets advance_prologue work on a copy of the state and moves the text,
 * rebuilds the page or calls finish. finish sets awaiting_connection, which stops further steps,
 * hands the picture to the loading screen and asks for both InGame and the world connection.
 * prologue_connect_outcome acts on network answers that come while Intro is still the state, and
 * leaving Intro clears what is left.
 */
#include "session/prologue.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "engine/app/schedule.hpp"
#include "engine/log/log.hpp"
#include "engine/ui/image.hpp"
#include "session/played_character.hpp"

namespace yeln_client::prologue {

using client_state::ClientState;
using yeln_dfm_client::controller::screen_state::DfmScreenState;

std::string background_path(std::uint32_t page) { return fmt::format("INTERFACE\\GCGENERAL\\INTRO{:04}.DDS", page); }
std::string word_path(std::uint32_t page) { return fmt::format("INTERFACE\\GCGENERAL\\INTROWORD{:04}.DDS", page); }

// Touches no entities, only the state it is given and the returned step. Input comes before the
// moving text: a frame with a key press returns before word_time is advanced.
PrologueStep advance_prologue(PrologueState& state, PrologueKeys keys, float delta_secs, bool has_word) {
    PrologueStep step;
    if (state.awaiting_connection) return step;
    if (keys.advance) {
        // Escape wins when both inputs fall in one frame. Since the last page finishes here
        // instead of counting on, page does not go past LAST_PAGE.
        if (keys.skip || state.page >= LAST_PAGE) {
            step.action = PrologueAction::Finish;
        } else {
            state.page += 1;
            step.action = PrologueAction::NextPage;
        }
        return step;
    }
    if (keys.skip) {
        step.action = PrologueAction::Finish;
        return step;
    }
    // The time runs on even when the page has no text; a zero or negative delta leaves it alone.
    if (delta_secs > 0.0f) state.word_time += delta_secs;
    // The position is worked out from the page's total time, not moved step by step. After 2 s it
    // is 72 - 9.3 * 2 = 53.4; after about 6.67 s it would pass 10 and is held there. WORD_END_TOP
    // lies slightly above that floor, so the held value is sure to meet the end test below.
    const float top = std::max(WORD_START_TOP - WORD_RISE_PER_SEC * state.word_time, WORD_MIN_TOP);
    if (!has_word) return step;  // without its text the last page waits for a key
    step.word_top = top;
    // finish can fail and leave the page up. Without the flag the finished text would ask for it
    // again on each frame and log the same warning each time; a key press can still try again.
    if (state.page >= LAST_PAGE && top <= WORD_END_TOP && !state.auto_finished) {
        state.auto_finished = true;
        step.action = PrologueAction::Finish;
    }
    return step;
}

PrologueKeys read_keys(const engine::ButtonInput<engine::KeyCode>& keys,
                       const engine::ButtonInput<engine::MouseButton>& mouse) {
    using engine::KeyCode;
    PrologueKeys out;
    out.skip = keys.just_pressed(KeyCode::Escape);
    // just_pressed reports only the frame in which a key goes down, so holding one turns a single
    // page.
    out.advance = keys.just_pressed(KeyCode::Space) || keys.just_pressed(KeyCode::Enter) ||
                  keys.just_pressed(KeyCode::NumpadEnter) || mouse.just_pressed(engine::MouseButton::Left);
    return out;
}

namespace {

std::optional<engine::Handle<engine::Image>> load_picture(PrologueAssets& assets, const std::string& path) {
    // Without the atlas cache, the catalog or its archives there is no picture, and the caller
    // builds the page without it.
    if (!assets.atlas || !assets.catalog || !assets.catalog->archives) return std::nullopt;
    return assets.atlas.write().load(path, *assets.catalog->archives, assets.images.write());
}

// Both handles are dropped together, because the word is a child of the root and its handle means
// nothing once the root is gone.
void despawn_root(engine::Commands& commands, PrologueState& state) {
    if (state.root) commands.entity(*state.root).try_despawn();
    state.root.reset();
    state.word.reset();
}

}  // namespace

// Builds the page named by state.page, so the caller has to set that first. The old root goes
// before the new one is made, or two full-screen roots would lie on each other. Resetting the time
// makes each page's text start again at WORD_START_TOP.
void spawn_prologue_screen(engine::Commands& commands, PrologueState& state, PrologueAssets& assets) {
    despawn_root(commands, state);
    state.word_time = 0.0f;
    state.auto_finished = false;
    const std::string bg_path = background_path(state.page);
    const std::string text_path = word_path(state.page);
    const auto background = load_picture(assets, bg_path);
    const auto word = load_picture(assets, text_path);
    // A missing picture only warns. The black root still covers the screen, and a last page
    // without its text waits for a key.
    if (!background) engine::log::warn(LOG_TARGET, "Prologue: missing background {}", bg_path);
    if (!word) engine::log::warn(LOG_TARGET, "Prologue: missing word {}", text_path);

    const engine::Entity root = commands
                                    .spawn(engine::Node{.position_type = engine::PositionType::Absolute,
                                                        .left = engine::px(0),
                                                        .top = engine::px(0),
                                                        .width = engine::percent(100),
                                                        .height = engine::percent(100),
                                                        .align_items = engine::AlignItems::Center,
                                                        .justify_content = engine::JustifyContent::Center},
                                           engine::BackgroundColor{{0.0, 0.0, 0.0, 1.0}}, engine::ZIndex{ROOT_Z})
                                    .id();
    if (background) {
        const engine::Entity bg = commands
                                      .spawn(engine::ImageNode(*background),
                                             engine::Node{.position_type = engine::PositionType::Absolute,
                                                          .left = engine::px(0),
                                                          .top = engine::px(0),
                                                          .width = engine::percent(100),
                                                          .height = engine::percent(100)},
                                             engine::ZIndex{ROOT_Z})
                                      .id();
        commands.entity(root).add_child(bg);
    }
    if (word) {
        // WORD_Z is one above the background's ROOT_Z, which keeps the text in front of the
        // picture.
        const engine::Entity text = commands
                                        .spawn(engine::ImageNode(*word),
                                               engine::Node{.position_type = engine::PositionType::Relative,
                                                            .top = engine::percent(WORD_START_TOP)},
                                               engine::ZIndex{WORD_Z})
                                        .id();
        commands.entity(root).add_child(text);
        state.word = text;
    }
    state.root = root;
}

// The checks that can fail come before the first change, so a false result leaves the state, the
// screen and the pending load as they were.
bool finish(PrologueState& state, PrologueFinish& out, float now) {
    static const net::character_flow::CharacterSelectUiState NO_CHARACTERS;
    static const yeln_net_client::SelectedCharacterSession NO_SESSION;
    const auto& select = out.select ? out.select.get() : NO_CHARACTERS;
    const auto& session = out.session ? out.session.get() : NO_SESSION;
    const auto* character = played_character::find_played_character(select, session);
    if (!character) {
        engine::log::warn(LOG_TARGET, "Prologue finished but no character was selected; cannot enter world.");
        return false;
    }
    // A character may have been found through the selected slot alone, but the connect request
    // needs the session's id.
    if (!session.character_id) {
        engine::log::warn(LOG_TARGET, "Prologue finished but character id missing; cannot enter world.");
        return false;
    }
    engine::log::info(LOG_TARGET, "Prologue finished \u2014 connecting to world as {} in {}", character->name,
                      character->scene_path);
    state.awaiting_connection = true;
    out.pending.set_if_neq(scene_state::PendingSceneLoad{});
    // The root changes hands here. It is taken out of the state so that cleanup_prologue, which
    // runs on leaving Intro, does not despawn the picture the loading screen now uses as its
    // cover.
    const std::optional<engine::Entity> cover = state.root;
    state.root.reset();
    state.word.reset();
    if (cover) {
        out.entry.write().begin_with_cover(character->scene_path, now, *cover);
    } else {
        out.entry.write().begin(character->scene_path, now);
    }
    out.screen.set_if_neq(yeln_dfm_client::controller::screen_state::DfmCurrentScreen{DfmScreenState::Gameplay});
    // The state change does not wait for the connection. Leaving Intro then runs cleanup_prologue,
    // which also clears awaiting_connection.
    out.next_state.write().set(ClientState::InGame);
    engine::log::info(LOG_TARGET, "Prologue: writing WorldConnectRequested for character_id {}",
                      session.character_id->to_string());
    out.connect.write(yeln_net_client::WorldConnectRequested{*session.character_id});
    return true;
}

void start_prologue(engine::Commands commands, engine::ResMut<PrologueState> state, PrologueAssets assets) {
    PrologueState& s = state.write();
    s.awaiting_connection = false;
    s.auto_finished = false;
    // Has to be set before the spawn, which picks its pictures by page.
    s.page = 1;
    spawn_prologue_screen(commands, s, assets);
}

void tick_prologue(engine::Commands commands, engine::Res<engine::Time<>> time, engine::ResMut<PrologueState> state,
                   engine::Res<engine::ButtonInput<engine::KeyCode>> keys,
                   engine::Res<engine::ButtonInput<engine::MouseButton>> mouse, PrologueAssets assets,
                   PrologueFinish out, engine::Query<engine::Mut<engine::Node>> nodes) {
    if (state->awaiting_connection) return;
    // The work is done on a copy, so the resource is written only through the comparison at the
    // end.
    PrologueState next = *state;
    // A stored handle is not enough: the entity must still have a Node, or the step treats the
    // page as one without text.
    const bool has_word = next.word && nodes.contains(*next.word);
    const PrologueStep step = advance_prologue(next, read_keys(*keys, *mouse), time->delta_secs(), has_word);
    if (step.word_top && next.word) {
        // Once the text rests at its floor the value no longer differs, and the node is not
        // written again.
        if (auto node = nodes.get(*next.word); node && (*node)->top != engine::percent(*step.word_top)) {
            node->write().top = engine::percent(*step.word_top);
        }
    }
    switch (step.action) {
        case PrologueAction::NextPage: spawn_prologue_screen(commands, next, assets); break;
        // When finish returns false the page simply stays up, and a later key press tries again.
        case PrologueAction::Finish: finish(next, out, time->elapsed_secs()); break;
        case PrologueAction::None: break;
    }
    // Has to come after the switch, which changes next: a new page stores its new handles there,
    // and finish sets awaiting_connection. If stored earlier, the next tick would use old handles
    // or finish a second time.
    state.set_if_neq(std::move(next));
}

void prologue_connect_outcome(engine::Commands commands, engine::ResMut<PrologueState> state,
                              engine::MessageReader<yeln_net_client::WorldConnected> connected,
                              engine::MessageReader<yeln_net_client::NetworkErrorEvent> errors,
                              engine::ResMut<engine::NextState<ClientState>> next_state,
                              engine::ResMut<loading_screen::GameplayEntryLoading> entry) {
    if (!state->awaiting_connection) return;
    engine::log::info(LOG_TARGET, "Prologue connect outcome: checking for WorldConnected or NetworkError...");
    // A connection wins over errors of the same frame, since the function returns before reading
    // them.
    if (!connected.is_empty()) {
        connected.mark_all_read();
        engine::log::info(LOG_TARGET, "Prologue complete \u2014 world connected, entering game.");
        state.write().awaiting_connection = false;
        next_state.write().set(ClientState::InGame);
        return;
    }
    for (const auto& error : errors.read()) {
        engine::log::error(LOG_TARGET, "Prologue world connection failed: {} \u2014 returning to character select.",
                           error.message);
        // With several errors in one batch the steps repeat, but only the first finds a root to
        // despawn.
        PrologueState& s = state.write();
        s.awaiting_connection = false;
        despawn_root(commands, s);
        // The entry will not happen: its loading screen must not stay up.
        entry.write().cancel();
        next_state.write().set(ClientState::CharacterSelect);
    }
}

void cleanup_prologue(engine::Commands commands, engine::ResMut<PrologueState> state) {
    PrologueState next = *state;
    // After a successful finish the root is already empty and nothing is despawned; other ways out
    // of Intro remove the screen here. The page number stays, as start_prologue sets it again.
    despawn_root(commands, next);
    next.word_time = 0.0f;
    next.awaiting_connection = false;
    next.auto_finished = false;
    state.set_if_neq(std::move(next));
}

void plugin(engine::App& app) {
    app.init_resource<PrologueState>();
    app.add_systems(engine::OnEnter{ClientState::Intro}, start_prologue);
    app.add_systems(engine::Update, engine::system(tick_prologue).run_if(engine::in_state(ClientState::Intro)),
                    engine::system(prologue_connect_outcome).run_if(engine::in_state(ClientState::Intro)));
    app.add_systems(engine::OnExit{ClientState::Intro}, cleanup_prologue);
}

}  // namespace yeln_client::prologue
