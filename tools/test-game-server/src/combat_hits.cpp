/*
 * Works out what an attack on the patrol beast does and which frames tell the client, each with a
 * delay counted from the request. The answer method reads the target and picks the damage, and hit
 * does the rest: it lowers the stored health, builds the hit frames and, on a kill, adds the
 * raised player record and the later removal. Health is stored only for a wounded beast, so a
 * missing entry means full health. The coroutine at the end plays the finished frames in time and
 * needs nothing from the combat object.
 */
#include "combat_hits.hpp"

#include <algorithm>
#include <variant>

#include "engine/json/record.hpp"
#include "world_message.hpp"
#include "yeln_protocol/client_message.hpp"
#include "yeln_protocol/combat.hpp"
#include "yeln_protocol/snapshot.hpp"

namespace yeln_test_game {

namespace {

namespace c2s = yeln_protocol::client_to_server;
using namespace std::chrono_literals;

constexpr const char* SCENE = "MAP\\10300.SCE";
// Sent together with the scene path in the removal frame, so the two have to name the same scene.
constexpr std::uint32_t SCENE_ID = 10300;
// Where the beast's loop is; the hit's numbers rise from the beast itself.
constexpr yeln_types::WorldPosition LOOP_CENTRE{121.0f, 2.5f, 117.0f};
// The body lies a while before it is taken away.
constexpr auto REMOVAL_DELAY = 1500ms;

}  // namespace

bool LoopbackCombat::is_combat_request(std::string_view type) { return type == "basicAttack" || type == "useSkill"; }

std::int32_t LoopbackCombat::health_of(const std::string& mob_id) const {
    const auto it = health_.find(mob_id);
    // No entry means not yet wounded, or killed since, and both count as full health.
    return it == health_.end() ? PATROL_MONSTER_HP : it->second;
}

CombatAnswer LoopbackCombat::answer(std::string_view type, std::string_view frame,
                                    const yeln_protocol::world::WorldPlayerDto& self) {
    if (type == "basicAttack") {
        const auto attack = engine::json::from_text<c2s::BasicAttack>(frame);
        if (!attack) return {};
        return hit(attack->target_mob_id, BASIC_ATTACK_DAMAGE, self, std::nullopt);
    }
    if (type == "useSkill") {
        const auto use = engine::json::from_text<c2s::UseSkill>(frame);
        if (!use) return {};
        // A skill may be aimed at something other than a monster; such a target gets no frames.
        const auto* mob = std::get_if<c2s::SkillTargetRequest::Mob>(&use->target.value);
        if (!mob) return {};
        return hit(mob->mob_id, SKILL_DAMAGE, self, use->skill_id);
    }
    return {};
}

CombatAnswer LoopbackCombat::hit(const std::string& mob_id, std::int32_t damage,
                                 const yeln_protocol::world::WorldPlayerDto& self, std::optional<std::uint32_t> skill) {
    if (mob_id != PATROL_MONSTER_ID) return {};
    const std::int32_t before = health_of(mob_id);
    // Stops at zero, so the damage reported is what the beast really lost. Basic attacks take 60
    // to 35, 10 and 0, and the third reports 10 rather than 25; two skills report 40 and then 20.
    const std::int32_t after = std::max(before - damage, 0);
    yeln_protocol::combat::MobHitEvent event;
    event.mob_id = mob_id;
    event.damage = before - after;
    event.current_hp = after;
    event.max_hp = PATROL_MONSTER_HP;
    event.position = LOOP_CENTRE;
    CombatAnswer answer;
    // Without a character id there is no record to raise, but the beast still dies and is removed.
    if (after == 0 && !self.character.id.empty()) {
        // The kill raises the player a level; the record says so.
        yeln_protocol::world::WorldPlayerDto raised = self;
        ++raised.character.level;
        raised.character.stats.max_hp += LEVEL_HP_GROWTH;
        // Copied before the move on the next line empties the record. The client and the server
        // thus get the same new level.
        answer.raised = raised.character;
        event.self_player = std::move(raised);
        event.experience_gained = KILL_EXPERIENCE;
        event.leveled_up = true;
    }
    auto& frames = answer.frames;
    frames.push_back({0ms, world_message("mobHit", event)});
    if (skill) {
        // A skill's hit also names its caster and skill, right after the monster's.
        yeln_protocol::combat::SkillHitEvent skill_hit;
        skill_hit.caster_character_id = self.character.id;
        skill_hit.skill_id = *skill;
        skill_hit.target.value = yeln_protocol::combat::SkillHitTarget::Mob{mob_id};
        skill_hit.damage = before - after;
        skill_hit.current_hp = after;
        skill_hit.max_hp = PATROL_MONSTER_HP;
        skill_hit.position = LOOP_CENTRE;
        frames.push_back({0ms, world_message("skillHit", skill_hit)});
    }
    if (after > 0) {
        // Stored only while the beast lives, so zero never enters the map.
        health_[mob_id] = after;
        return answer;
    }
    // Dead: the next round's beast starts whole.
    health_.erase(mob_id);
    frames.push_back({REMOVAL_DELAY, world_message("mobDespawned",
                                                   yeln_protocol::snapshot::MobDespawnedEvent{mob_id, SCENE_ID, SCENE})});
    return answer;
}

// Takes the frames and the callback by value, so they live in the coroutine while it waits, after
// the caller's own have gone.
boost::asio::awaitable<void> play_combat_answer(std::vector<PeerFrame> frames, std::function<bool(std::string)> send) {
    auto executor = co_await boost::asio::this_coro::executor;
    std::chrono::milliseconds sent{0};
    for (auto& [at, frame] : frames) {
        // Delays count from the request and not from the previous frame, so only the difference is
        // waited for. A skill kill has 0, 0 and 1500 ms: two frames at once, then one wait. The
        // frames have to come in rising order of delay.
        if (at > sent) {
            boost::asio::steady_timer timer(executor, at - sent);
            co_await timer.async_wait(boost::asio::use_awaitable);
            sent = at;
        }
        if (!send(std::move(frame))) co_return;
    }
}

}  // namespace yeln_test_game
