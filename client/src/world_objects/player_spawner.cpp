/*
 * Prepares player skeletons and skins for drawing and finds the animation clip for an action. For
 * the bind pose, collect_inverse_bind_matrices gathers one matrix per bone, and
 * derive_local_bind_transforms resolves every node to a world matrix through a shared cache, then
 * expresses it relative to its parent. build_skin_attributes separately reduces skin records to
 * four joints and weights per vertex. For actions, rule tables turn a body code and action name
 * into an ordered candidate list, and load_player_action_runtime_asset takes the first candidate
 * that can be read and decoded.
 */
#include "world_objects/player_spawner.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <engine/core/text.hpp>
#include <engine/log/log.hpp>

namespace yeln_client::player_spawner {

namespace {

constexpr std::string_view LOG_TARGET = "yeln_client::player_spawner";
// An axis this short or shorter is not normalised, which avoids dividing by a vanishing length.
constexpr float TINY_COLUMN = 1e-12f;

// Null for an unknown name and also for an index past the end of `nodes`, so a map that does not
// match the span cannot cause a read out of bounds.
const DecodedThingNode* find_node(std::string_view name, std::span<const DecodedThingNode> nodes,
                                  const NodeIndexMap& node_index) {
    const auto it = node_index.find(std::string(name));
    if (it == node_index.end() || it->second >= nodes.size()) return nullptr;
    return &nodes[it->second];
}

glm::vec3 translation_of(const DecodedThingNode& node) {
    return {node.translation[0], node.translation[1], node.translation[2]};
}

// P's rotation and scale with `t` as the position (node translations that are
// absolute positions rather than offsets from the parent).
glm::mat4 compose_absolute(const glm::mat4& parent, glm::vec3 t) {
    // A negative determinant means a mirrored parent, which a quaternion cannot hold. The sign
    // goes into the x scale: dividing the first column by it yields a proper rotation, and the
    // scale matrix brings the mirror back at the end.
    const float sign = glm::determinant(glm::mat3(parent)) < 0.0f ? -1.0f : 1.0f;
    const glm::vec3 scale{glm::length(glm::vec3(parent[0])) * sign, glm::length(glm::vec3(parent[1])),
                          glm::length(glm::vec3(parent[2]))};
    glm::mat3 basis(1.0f);
    for (int i = 0; i < 3; ++i) {
        const glm::vec3 column(parent[i]);
        basis[i] = std::fabs(scale[i]) > TINY_COLUMN ? column / scale[i] : column;
    }
    const glm::quat rotation = glm::normalize(glm::quat_cast(basis));
    return glm::translate(glm::mat4(1.0f), t) * glm::mat4_cast(rotation) * glm::scale(glm::mat4(1.0f), scale);
}

// Only the node's translation is used, so a node takes its orientation and scale from its parent.
// In a resolved chain, rotation can therefore enter only through an inverse bind matrix.
glm::mat4 on_parent(const glm::mat4& parent, const DecodedThingNode& node, bool absolute_translations) {
    const glm::vec3 t = translation_of(node);
    if (absolute_translations) return compose_absolute(parent, t);
    return parent * glm::translate(glm::mat4(1.0f), t);
}

// Translation, scale and a proper rotation; a mirrored basis puts the mirror
// on its largest axis. A degenerate column keeps its unit axis.
engine::Transform decompose_bind(const glm::mat4& m) {
    engine::Transform out;
    out.translation = glm::vec3(m[3]);
    glm::mat3 basis(1.0f);
    glm::vec3 scale(0.0f);
    for (int i = 0; i < 3; ++i) {
        const glm::vec3 column(m[i]);
        scale[i] = glm::length(column);
        if (scale[i] > TINY_COLUMN) basis[i] = column / scale[i];
    }
    // Negating an axis together with its scale leaves their product unchanged but makes the basis
    // a proper rotation. A mirrored basis with scale (1, 3, 2) ends up with scale (1, -3, 2) and
    // its y axis flipped; on a tie the lower axis is taken.
    if (glm::determinant(basis) < 0.0f) {
        int axis = 0;
        for (int i = 1; i < 3; ++i)
            if (scale[i] > scale[axis]) axis = i;
        basis[axis] = -basis[axis];
        scale[axis] = -scale[axis];
    }
    out.rotation = glm::normalize(glm::quat_cast(basis));
    out.scale = scale;
    return out;
}

// One spine or pelvis node more than 2 units from its origin is enough to treat the translations
// of the whole skeleton as absolute.
bool has_absolute_translations(std::span<const DecodedThingNode> nodes) {
    return std::ranges::any_of(nodes, [](const DecodedThingNode& node) {
        return (engine::text::ascii_iequals(node.name, "Bip01_Spine") ||
                engine::text::ascii_iequals(node.name, "Bip01_Pelvis")) &&
               glm::length(translation_of(node)) > 2.0f;
    });
}

}  // namespace

// Keeps the four largest influences of each vertex and scales them to a sum of 1. With weights
// 0.4, 0.3, 0.2 and 0.1 stored, a fifth of 0.25 replaces the 0.1; the sum is then 1.15, and the
// first weight ends near 0.348.
SkinAttributes build_skin_attributes(std::size_t vertex_count, std::span<const DecodedAtmSkinRecord> records,
                                     const NodeIndexMap& joints, std::size_t pose_node_count) {
    SkinAttributes out;
    out.joints.assign(vertex_count, {0, 0, 0, 0});
    out.weights.assign(vertex_count, {0.0f, 0.0f, 0.0f, 0.0f});
    std::vector<std::uint8_t> used(vertex_count, 0);
    std::size_t refused = 0;

    for (const DecodedAtmSkinRecord& record : records) {
        const auto it = joints.find(record.bone_name);
        if (it == joints.end()) {
            out.missing_bones.push_back(record.bone_name);
            continue;
        }
        // Joint numbers must stay below the pose's node count. A record that breaks this is
        // dropped whole and its bone reported among the missing ones.
        if (it->second >= pose_node_count) {
            ++refused;
            out.missing_bones.push_back(record.bone_name);
            continue;
        }
        const auto joint = static_cast<std::uint32_t>(it->second);
        // Lists of unequal length are read only as far as the shorter one.
        const std::size_t pairs = std::min(record.vertex_indices.size(), record.weights.size());
        for (std::size_t i = 0; i < pairs; ++i) {
            const std::size_t v = record.vertex_indices[i];
            // A vertex index outside the mesh skips this pair alone; the rest of the record still
            // counts.
            if (v >= vertex_count) continue;
            const float w = record.weights[i];
            auto& slot_joints = out.joints[v];
            auto& slot_weights = out.weights[v];
            if (used[v] < 4) {
                slot_joints[used[v]] = joint;
                slot_weights[used[v]] = w;
                ++used[v];
                continue;
            }
            // All four places are taken, so the newcomer must beat the weakest. An equal weight
            // does not replace it, which lets the earlier record win ties.
            std::size_t smallest = 0;
            for (std::size_t s = 1; s < 4; ++s)
                if (slot_weights[s] < slot_weights[smallest]) smallest = s;
            if (w > slot_weights[smallest]) {
                slot_joints[smallest] = joint;
                slot_weights[smallest] = w;
            }
        }
    }

    if (refused > 0)
        engine::log::warn(LOG_TARGET,
                          "{} skin records name joints past a pose of {} nodes; their influences are dropped",
                          refused, pose_node_count);
    for (auto& w : out.weights) {
        const float sum = ((w[0] + w[1]) + w[2]) + w[3];
        // A vertex that no record reached has a sum of 0 and keeps its zero weights instead of
        // being divided by zero.
        if (sum > 0.000001f)
            for (float& x : w) x /= sum;
    }
    // std::unique removes only neighbouring duplicates, so the sort has to come first.
    std::ranges::sort(out.missing_bones);
    out.missing_bones.erase(std::unique(out.missing_bones.begin(), out.missing_bones.end()),
                            out.missing_bones.end());
    return out;
}

// Matches substrings without regard to case, and the first hit wins, so the order of the tests
// matters. "HandB01" gives Bip01_R_Hand, while a plain "Hand" matches none of them and falls
// through to the spine.
std::string_view get_bone_name_for_submesh(std::string_view submesh_name) {
    const std::string lower = engine::text::ascii_lower(submesh_name);
    const auto has = [&](std::string_view word) { return lower.find(word) != std::string::npos; };
    if (has("head") || has("hair")) return "Bip01_Head";
    if (has("handa")) return "Bip01_L_Hand";
    if (has("handb")) return "Bip01_R_Hand";
    if (has("foota")) return "Bip01_L_Foot";
    if (has("footb")) return "Bip01_R_Foot";
    if (has("pants")) return "Bip01_Pelvis";
    return "Bip01_Spine";
}

// A cached matrix wins, then the inverse of the bone's inverse bind matrix, then the node's
// translation composed onto its parent. The cache must only be reused with the same nodes, bind
// matrices and translation mode, since its key is the name alone.
glm::mat4 resolve_world_bind_matrix(std::string_view name, std::span<const DecodedThingNode> nodes,
                                    const NodeIndexMap& node_index, const BoneMatrixMap& inverse_bind,
                                    BoneMatrixMap& cache, bool absolute_translations) {
    // Walk up to the first name that resolves on its own, then compose back
    // down; iterative, so a deep or looping chain cannot exhaust the stack.
    std::vector<const DecodedThingNode*> chain;
    // These views point into `name` and the nodes' parent names, which stay unchanged for the
    // length of the call.
    std::unordered_set<std::string_view> on_chain;
    std::string_view current = name;
    glm::mat4 base(1.0f);
    for (;;) {
        if (const auto hit = cache.find(std::string(current)); hit != cache.end()) {
            base = hit->second;
            break;
        }
        // If A and B are each other's parent and A is asked for, the chain is A, B. B is then
        // composed onto identity and A onto B, and both results are cached.
        if (on_chain.contains(current)) break;  // the loop closes here: identity
        if (const auto bind = inverse_bind.find(std::string(current)); bind != inverse_bind.end()) {
            base = glm::inverse(bind->second);
            cache.insert_or_assign(std::string(current), base);
            break;
        }
        const DecodedThingNode* node = find_node(current, nodes, node_index);
        // A name without a node resolves to identity, and that result is cached as well.
        if (!node) {
            cache.insert_or_assign(std::string(current), base);
            break;
        }
        // A root has nothing to be relative to, so its translation is its world position in both
        // modes.
        if (!node->parent_name) {
            base = glm::translate(glm::mat4(1.0f), translation_of(*node));
            cache.insert_or_assign(std::string(current), base);
            break;
        }
        chain.push_back(node);
        on_chain.insert(current);
        current = *node->parent_name;
    }
    // Goes from the topmost ancestor down, as each node needs its parent's finished matrix. With
    // an unrotated, unscaled parent at z 10 and a node translation of z 2, the node lands at z 12,
    // or at z 2 when translations are absolute. Caching each step lets later nodes stop at the
    // first shared ancestor.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        base = on_parent(base, **it, absolute_translations);
        cache.insert_or_assign((*it)->name, base);
    }
    return base;
}

std::unordered_map<std::string, engine::Transform> derive_local_bind_transforms(
    std::span<const DecodedThingNode> nodes, const NodeIndexMap& node_index,
    const BoneMatrixMap& inverse_bind) {
    const bool absolute = has_absolute_translations(nodes);
    BoneMatrixMap cache;
    std::unordered_map<std::string, engine::Transform> out;
    for (const DecodedThingNode& node : nodes) {
        const glm::mat4 world =
            resolve_world_bind_matrix(node.name, nodes, node_index, inverse_bind, cache, absolute);
        // Removing the parent's world matrix from the left means that parent times local gives the
        // world matrix again. A node without a parent keeps its world matrix as its local one.
        glm::mat4 local = world;
        if (node.parent_name)
            local = glm::inverse(resolve_world_bind_matrix(*node.parent_name, nodes, node_index, inverse_bind,
                                                           cache, absolute)) *
                    world;
        out.insert_or_assign(node.name, decompose_bind(local));
    }
    return out;
}

// The first record for a bone wins, in mesh, submesh and record order; later matrices for the same
// name are ignored. Each is read as 16 values in column order.
BoneMatrixMap collect_inverse_bind_matrices(std::span<const DecodedThingMesh> meshes) {
    BoneMatrixMap out;
    for (const DecodedThingMesh& mesh : meshes)
        for (const auto& submesh : mesh.submeshes)
            for (const DecodedAtmSkinRecord& record : submesh.skin_records)
                out.try_emplace(record.bone_name, glm::make_mat4(record.bone_matrix.data()));
    return out;
}

// Only the part named exactly "hair" is examined; any other gives an empty list. The names come
// back sorted and without duplicates.
std::vector<std::string> collect_non_head_hair_skin_record_names(std::string_view part_name,
                                                                 const DecodedThingMesh& mesh) {
    std::vector<std::string> out;
    if (part_name != "hair") return out;
    for (const auto& submesh : mesh.submeshes)
        for (const DecodedAtmSkinRecord& record : submesh.skin_records)
            if (record.bone_name != "Bip01_Head") out.push_back(record.bone_name);
    std::ranges::sort(out);
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// ---- action clips --------------------------------------------------------------

namespace {

// A rule: the actions it applies to, and its candidates as "PREFIX:CLIP"
// words, where the prefix is B (the body code), H1, H2, M2 or M4 and the clip
// "*" stands for the action itself.
struct ClipRule {
    std::string_view actions;
    std::string_view candidates;
};

// Applied before PH_RULES for bodies ending in "04", so these clips are tried first. For PH104 and
// ATKO the order is ATKO01, SATK, SATK02, then ATKO, ATK, ATK02 from the general table.
constexpr ClipRule PH_04_RULES[] = {
    {"ATK ATK02 SWFATK", "B:SATK B:SATK02"}, {"ATKO", "B:ATKO01 B:SATK B:SATK02"},
    {"ATKA", "B:ATKA B:SATK B:SATK02"},      {"ATKO02", "B:ATKO02 B:SATK B:SATK02"},
    {"ATKA02", "B:ATKA02 B:SATK B:SATK02"},
};

constexpr ClipRule PH_RULES[] = {
    {"DIE CHR WORK SATT CATT SACC CACC SREV CREV PRAY BUMP BITE THROW WORK02 DIE_RES", "H1:*"},
    {"ATT", "H1:CATT"},
    {"ACC", "H1:CACC"},
    {"REV", "H1:CREV"},
    {"CHARGE", "H1:CHR"},
    {"RISE", "H2:RISE"},
    {"YELL", "H1:YELL H1:YELL02"},
    {"BLOCK", "H2:BLOCK"},
    {"SHIELD", "H1:ATKSH H2:BLOCK"},
    {"ATK ATKO ATKA SWFATK", "B:* B:ATK B:ATK02"},
    {"ATK02 ATKO02 ATKA02", "B:* B:ATK02 B:ATK"},
};

constexpr ClipRule PM_RULES[] = {
    {"DIE WORK WORK02 DIE_RES", "H1:*"},
    {"CHR SATT SACC SREV CHARGE", "M2:CAST"},
    {"ATT ACC REV CATT CACC CREV RISE YELL", "M2:CHEER"},
    {"BLOCK SHIELD", "M2:BLOCK"},
    {"ATK ATKO ATKA", "B:ATK B:ATK02"},
    {"ATK02 THROW BUMP BITE PRAY ATKO02 ATKA02", "B:ATK02 B:ATK"},
    {"SWFATK", "M4:SATK B:ATK02 B:ATK"},
};

// Words are parted by exactly one space; two in a row would pass an empty word to `f`. Empty text
// makes no call.
template <class F>
void for_each_word(std::string_view text, F&& f) {
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        f(text.substr(0, space));
        if (space == std::string_view::npos) break;
        text.remove_prefix(space + 1);
    }
}

// Compares whole words, so a rule for ATK does not also catch ATK02.
bool rule_applies(const ClipRule& rule, std::string_view action) {
    bool found = false;
    for_each_word(rule.actions, [&](std::string_view word) { found = found || word == action; });
    return found;
}

struct Prefixes {
    std::string body, h1, h2, m2, m4;
    const std::string& by_name(std::string_view name) const {
        if (name == "H1") return h1;
        if (name == "H2") return h2;
        if (name == "M2") return m2;
        if (name == "M4") return m4;
        return body;
    }
};

// Every matching rule adds its candidates in table order, and that order is the order in which
// clips are later tried.
void apply_rules(std::span<const ClipRule> rules, std::string_view action, const Prefixes& prefixes,
                 std::vector<ClipCandidate>& out) {
    for (const ClipRule& rule : rules) {
        if (!rule_applies(rule, action)) continue;
        for_each_word(rule.candidates, [&](std::string_view word) {
            const std::size_t colon = word.find(':');
            const std::string_view clip = word.substr(colon + 1);
            push_unique_clip(out, prefixes.by_name(word.substr(0, colon)), clip == "*" ? action : clip);
        });
    }
}

}  // namespace

// A repeated candidate keeps its first, higher-priority place.
void push_unique_clip(std::vector<ClipCandidate>& list, std::string prefix, std::string_view clip) {
    ClipCandidate candidate{std::move(prefix), std::string(clip)};
    if (std::ranges::find(list, candidate) == list.end()) list.push_back(std::move(candidate));
}

// Drops the extension because player_action_clip_path adds its own: " atk.act " becomes "ATK".
// Nothing left after trimming gives no name, and hence no candidates.
std::optional<std::string> normalize_action_name(std::string_view action) {
    std::string_view a = engine::text::trim(action);
    while (a.ends_with(".ACT")) a.remove_suffix(4);
    while (a.ends_with(".act")) a.remove_suffix(4);
    if (a.empty()) return std::nullopt;
    return engine::text::ascii_upper(a);
}

std::vector<ClipCandidate> player_action_clip_candidates(std::optional<std::string_view> body_code,
                                                         std::string_view action, bool action_flag) {
    std::vector<ClipCandidate> out;
    const auto normalized = normalize_action_name(action);
    if (!normalized) return out;
    const std::string& a = *normalized;

    const std::string_view trimmed = body_code ? engine::text::trim(*body_code) : std::string_view{};
    Prefixes p;
    p.body = engine::text::ascii_upper(trimmed.empty() ? std::string_view("PH101") : trimmed);
    // The third character of the body code selects the family of shared clips. PM204 gives PH201,
    // PH202, PM202 and PM204; a code that is too short or has any other character there uses 1.
    const char g = p.body.size() >= 3 && p.body[2] == '2' ? '2' : '1';
    p.h1 = std::string("PH") + g + "01";
    p.h2 = std::string("PH") + g + "02";
    p.m2 = std::string("PM") + g + "02";
    p.m4 = std::string("PM") + g + "04";

    if (p.body.starts_with("PM")) {
        // Without the flag, a PM body tries CAST whatever the action is, before its own clip.
        if (action_flag)
            apply_rules(PM_RULES, a, p, out);
        else
            push_unique_clip(out, p.m2, "CAST");
    } else if (action_flag) {
        if (p.body.ends_with("04")) apply_rules(PH_04_RULES, a, p, out);
        apply_rules(PH_RULES, a, p, out);
    } else {
        // Any action other than ATT and ACC uses SREV here. For PH101 and ACC the files tried are
        // PH101SACCX, PH101SACC and finally PH101ACC.
        const std::string_view x = a == "ATT" ? "SATT" : a == "ACC" ? "SACC" : "SREV";
        push_unique_clip(out, p.h1, std::string(x) + "X");
        push_unique_clip(out, p.h1, x);
    }
    // The body's own clip for the action comes last as the fallback, so a usable action name
    // yields at least one candidate.
    push_unique_clip(out, p.body, a);
    return out;
}

std::string player_action_clip_path(const ClipCandidate& candidate) {
    return "MESH\\BEING\\PLAYER\\FRAME\\" + candidate.prefix + candidate.clip + ".ACT";
}

// A candidate that cannot be read or decoded is passed over for the next one; no asset is returned
// only when all of them fail.
std::optional<runtime_thing_asset::RuntimeAnimatedThingAsset> load_player_action_runtime_asset(
    const yeln_archive::catalog::LpqCatalog& catalog,
    const runtime_thing_asset::RuntimeAnimatedThingAsset& template_asset,
    std::optional<std::string_view> body_code, std::string_view action, bool action_flag) {
    for (const ClipCandidate& candidate : player_action_clip_candidates(body_code, action, action_flag)) {
        // The action name came from the server: it only ever forms a catalog key.
        const auto bytes = catalog.read_file_by_path(player_action_clip_path(candidate));
        if (!bytes) continue;
        auto clip = yeln_act::decode_act_animation(*bytes);
        if (!clip) continue;

        runtime_thing_asset::RuntimeAnimatedThingAsset asset;
        asset.name = "LOCAL_PLAYER_ACTION_" + candidate.prefix + "_" + candidate.clip;
        // Skeleton, meshes and bind matrices are copied from the template, so the result differs
        // from it in name and animation while the template stays unchanged.
        asset.nodes = template_asset.nodes;
        asset.parents = template_asset.parents;
        asset.mesh_groups = template_asset.mesh_groups;
        asset.inverse_bind_matrices = template_asset.inverse_bind_matrices;
        asset.animation = std::move(*clip);
        // Binding works on the asset alone, so its nodes and animation must be filled in before
        // this call.
        runtime_thing_asset::bind_animation(asset);
        // Reads the asset's own animation, since the decoded clip has been moved into it.
        const auto range = runtime_thing_asset::clip_window_range(asset.animation);
        asset.clip_start = range.start;
        asset.clip_end = range.end;
        return asset;
    }
    return std::nullopt;
}

}  // namespace yeln_client::player_spawner
