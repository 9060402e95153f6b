/*
 * Applies game-master edits to scene meshes and NPC placements and keeps the results in two maps
 * guarded by one mutex. answer() checks the right, parses the frame, stores the edit and returns
 * the frame that announces it. Later snapshots are built from the same maps:
 * scene_overrides_frame() lists a scene's mesh edits, and with_npc_edits() lays the NPC edits over
 * the placements it is given. Deletions are stored as entries too, so they still apply when the
 * original scene data is supplied again.
 */
#include "gm_editing.hpp"

#include "engine/json/record.hpp"
#include "world_message.hpp"
#include "yeln_protocol/client_message.hpp"
#include "yeln_protocol/session.hpp"
#include "yeln_protocol/stems.hpp"

namespace yeln_test_game {

namespace c2s = yeln_protocol::client_to_server;
namespace smo = yeln_protocol::scene_mesh_override;

// Keep this list in step with the branches of answer(); a type found in neither gets no reply.
bool LoopbackGmEditing::is_gm_edit_request(std::string_view type) {
    return type == "sceneMeshOverrideUpdate" || type == "sceneMeshOverrideDelete" || type == "npcPlacementUpdate" ||
           type == "npcPlacementDelete";
}

std::optional<GmEditAnswer> LoopbackGmEditing::answer(std::string_view type, std::string_view frame, bool game_master,
                                                      const std::vector<yeln_protocol::npc::WorldNpcDto>& npcs) {
    // The client only shows the tools to a game master; the right itself is checked here.
    if (!game_master) return std::nullopt;
    if (type == "sceneMeshOverrideUpdate") {
        const auto r = engine::json::from_text<c2s::SceneMeshOverrideUpdateRequest>(frame);
        if (!r || r->mesh_id.empty()) return std::nullopt;
        // The values are matched to the record's members by position, so their order here must
        // follow the declaration.
        const smo::SceneMeshOverrideDto dto{r->scene_id,   r->mesh_id,   r->mesh_name,          r->mesh_kind,
                                            r->offset_x,   r->offset_y,  r->offset_z,           r->rotation_x_degrees,
                                            r->rotation_y_degrees, r->rotation_z_degrees, false};
        std::lock_guard lock(mutex_);
        // The last update wins: the whole record is replaced, not added to the earlier offsets. An
        // update after a delete replaces the deletion as well.
        scenes_[dto.scene_id].insert_or_assign(dto.mesh_id, dto);
        return GmEditAnswer{world_message("sceneMeshOverrideChanged", smo::SceneMeshOverrideChangedEvent{dto})};
    }
    if (type == "sceneMeshOverrideDelete") {
        const auto r = engine::json::from_text<c2s::SceneMeshOverrideDeleteRequest>(frame);
        if (!r || r->mesh_id.empty()) return std::nullopt;
        smo::SceneMeshOverrideDto dto;
        dto.scene_id = r->scene_id;
        dto.mesh_id = r->mesh_id;
        dto.is_deleted = true;
        std::lock_guard lock(mutex_);
        // Creates the scene's map if this is its first edit, so a mesh can be deleted without
        // having been moved before.
        auto& scene = scenes_[dto.scene_id];
        // The request is used just for the ids; name and kind are carried over from an earlier
        // edit when there is one, and otherwise stay at their defaults.
        if (const auto it = scene.find(dto.mesh_id); it != scene.end()) {
            dto.mesh_name = it->second.mesh_name;
            dto.mesh_kind = it->second.mesh_kind;
        }
        // The entry is kept and marked deleted instead of erased. Erasing it would drop the
        // deletion from later scene snapshots, and the mesh would come back.
        scene.insert_or_assign(dto.mesh_id, dto);
        return GmEditAnswer{
            world_message("sceneMeshOverrideDeleted", smo::SceneMeshOverrideDeletedEvent{r->scene_id, r->mesh_id})};
    }
    if (type == "npcPlacementUpdate") {
        const auto r = engine::json::from_text<c2s::NpcPlacementUpdate>(frame);
        if (!r) return std::nullopt;
        std::lock_guard lock(mutex_);
        // Starts from the NPCs as already edited, so a second change builds on the first: after a
        // rename, an update without display_name keeps the new name. A deleted NPC is missing from
        // this list, so updating it ends in the refusal below. The _locked form is needed because
        // mutex_ is already held and cannot be locked twice by one thread.
        for (auto npc : with_npc_edits_locked(npcs)) {
            if (npc.id != r->placement_id) continue;
            npc.body_mode = r->body_mode;
            // Kept as what it names: the editor's empty "no mount" stems are none, so
            // the echo and every later snapshot carry no empty stem.
            npc.stems = yeln_protocol::stems::without_empty_stems(r->stems);
            npc.hidden_mesh_names = r->hidden_mesh_names;
            npc.yaw_degrees = r->yaw_degrees;
            npc.show_weapon = r->show_weapon;
            if (r->display_name) npc.display_name = *r->display_name;
            // Stores the complete record rather than the changed fields; it then stands in for the
            // placement in every later list.
            npc_edits_.insert_or_assign(npc.id, npc);
            return GmEditAnswer{world_message("npcAppearanceChanged", yeln_protocol::session::NpcAppearanceChangedEvent{
                                                                          npc.id, npc.scene_id, npc.scene_path, npc})};
        }
        return GmEditAnswer{world_message("gameMasterCommand",
                                          yeln_protocol::session::GameMasterCommandEvent{
                                              "refused", std::string(UNKNOWN_NPC_REFUSAL)}),
                            false};
    }
    if (type == "npcPlacementDelete") {
        const auto r = engine::json::from_text<c2s::NpcPlacementDelete>(frame);
        if (!r || r->placement_id.empty()) return std::nullopt;
        std::lock_guard lock(mutex_);
        // The key with an empty value means deleted, while no key at all means unedited. Any
        // earlier edit of this NPC is lost with it.
        npc_edits_.insert_or_assign(r->placement_id, std::nullopt);
        return GmEditAnswer{world_message(
            "npcPlacementDeleted", yeln_protocol::session::NpcPlacementDeletedEvent{r->placement_id, r->scene_id})};
    }
    return std::nullopt;
}

// Deleted meshes are included, with is_deleted set. A scene without edits gives an empty list, and
// find() keeps the lookup from creating an entry for it.
std::string LoopbackGmEditing::scene_overrides_frame(std::uint32_t scene_id) const {
    smo::SceneMeshOverridesEvent event{scene_id, {}};
    {
        std::lock_guard lock(mutex_);
        if (const auto it = scenes_.find(scene_id); it != scenes_.end())
            for (const auto& [id, dto] : it->second) event.overrides.push_back(dto);
    }
    return world_message("sceneMeshOverrides", event);
}

std::vector<yeln_protocol::npc::WorldNpcDto> LoopbackGmEditing::with_npc_edits(
    std::vector<yeln_protocol::npc::WorldNpcDto> npcs) const {
    std::lock_guard lock(mutex_);
    return with_npc_edits_locked(std::move(npcs));
}

// The caller must hold mutex_. The order of the input is kept, and edits whose id is not in the
// input add nothing.
std::vector<yeln_protocol::npc::WorldNpcDto> LoopbackGmEditing::with_npc_edits_locked(
    std::vector<yeln_protocol::npc::WorldNpcDto> npcs) const {
    std::vector<yeln_protocol::npc::WorldNpcDto> kept;
    kept.reserve(npcs.size());
    for (auto& npc : npcs) {
        // Three outcomes: no entry passes the placement through, a stored record replaces it, and
        // an empty entry matches neither branch, which drops the NPC.
        const auto edit = npc_edits_.find(npc.id);
        if (edit == npc_edits_.end()) kept.push_back(std::move(npc));
        else if (edit->second) kept.push_back(*edit->second);
    }
    return kept;
}

}  // namespace yeln_test_game
