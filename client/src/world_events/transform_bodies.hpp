#pragma once
// The transform skill's substitute body: while a player is transformed its
// own body is hidden and an animal body stands and moves in its place. Remote
// players bring their status in their world records, the local player's
// follows its own buff list; every frame the substitute follows its player
// and ends when its time is up.

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/app/app.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/time/time.hpp"
#include "engine/transform/transform.hpp"
#include "core/buff_status.hpp"
#include "scene/scene_markers.hpp"
#include "scene/scene_state.hpp"
#include "world_events/body_assembly.hpp"
#include "core/remote_player.hpp"
#include "world_events/resources.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::net::server_event_apply {

inline constexpr std::uint32_t TRANSFORM_SKILL_ID = 209;
inline constexpr const char* TRANSFORM_BODY_STEM = "MOB_02000004";
inline constexpr const char* TRANSFORM_BODY_TEXTURE = "MOB_0200000400";

// On the root of a substitute body.
struct TransformedPlayerVisual {
    std::string character_id;
    engine::Entity source_body;  // hidden while the substitute exists
    double expires_at = std::numeric_limits<double>::infinity();  // frame-clock seconds
    bool operator==(const TransformedPlayerVisual&) const = default;
};

// Builds the substitute body at a place and yaw (radians). A world may hold
// another one (tests); without it the monster body comes from the archives.
struct TransformBodySpawner {
    std::function<std::optional<engine::Entity>(engine::Commands&, glm::vec3 position, float yaw)> spawn;
};

// The yaw of a rotation: the first angle of its Y-X-Z Euler decomposition.
float body_yaw(const glm::quat& rotation);

// Hiding and showing take effect only when the value differs, so another
// system's hiding of the same body is left alone in between.
void set_body_visibility(engine::Commands& commands, engine::Entity body, engine::Visibility visibility);

using TransformRemoteBodies = engine::Query<engine::Entity, const RemotePlayer&, const engine::Transform&,
                                      engine::Without<PlayerCharacter>, engine::Without<TransformedPlayerVisual>>;
using TransformLocalBody =
    engine::Query<engine::Entity, const engine::Transform&, engine::With<PlayerCharacter>,
                  engine::Without<TransformedPlayerVisual>>;
using TransformSubstitutes = engine::Query<engine::Entity, engine::Mut<TransformedPlayerVisual>>;

// What a substitute body's spawn reads.
struct TransformBodyBuild {
    engine::ResOpt<TransformBodySpawner> spawner;
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog;
    BodyAssets assets;
};

// A "buffApplied" of the transform skill starts, refreshes or ends the
// target's substitute body: a duration of at most 0 ends it.
void update_transform_visual(engine::Commands& commands, const TransformBodyBuild& build,
                             TransformLocalBody& local, TransformRemoteBodies& remote,
                             TransformSubstitutes& substitutes, const std::optional<std::string>& local_character_id,
                             const std::string& target_character_id, float duration_seconds, double now);

// The transform buffs the world events met this frame, in order; the
// substitute bodies are settled right after the events are applied.
struct PendingTransformBuffs {
    struct Buff {
        std::string target_character_id;
        float duration_seconds = 0.0f;
        double now = 0.0;
        bool operator==(const Buff&) const = default;
    };
    std::vector<Buff> buffs;
    bool operator==(const PendingTransformBuffs&) const = default;
};

void apply_pending_transform_buffs(engine::Commands commands, engine::ResMut<PendingTransformBuffs> pending,
                                   engine::Res<yeln_net_client::SelectedCharacterSession> selected,
                                   TransformBodyBuild build, TransformLocalBody local, TransformRemoteBodies remote,
                                   TransformSubstitutes substitutes);

void apply_pending_observed_player_statuses(engine::Commands commands,
                                            engine::ResMut<PendingObservedPlayerStatuses> pending,
                                            engine::Res<engine::Time<>> time, TransformBodyBuild build,
                                            TransformRemoteBodies remote, TransformSubstitutes substitutes);

// What the local reconcile last applied, so that it hides and shows only on a change.
struct LocalTransformShown {
    bool transformed = false;
    std::optional<engine::Entity> body;
    std::optional<engine::Entity> substitute;
    // The body whose animal could not be built: not tried again, nor warned about, until the body or the buff changes.
    std::optional<engine::Entity> failed_for;
};

void reconcile_local_transform_visual(engine::Commands commands, engine::Res<engine::Time<>> time,
                                      engine::Res<yeln_net_client::SelectedCharacterSession> selected,
                                      engine::ResOpt<dfm_buff_status_ui::DfmBuffStatusState> buffs,
                                      TransformBodyBuild build, TransformLocalBody local, TransformSubstitutes substitutes,
                                      engine::Local<LocalTransformShown> shown);

void tick_transformed_player_visuals(
    engine::Commands commands, engine::Res<engine::Time<>> time,
    engine::Res<yeln_net_client::SelectedCharacterSession> selected, TransformLocalBody local, TransformRemoteBodies remote,
    engine::Query<engine::Entity, engine::Mut<TransformedPlayerVisual>, engine::Mut<engine::Transform>> substitutes);

// Registers the three systems in the server-event sets.
void transform_bodies_plugin(engine::App& app);

}  // namespace yeln_client::net::server_event_apply
