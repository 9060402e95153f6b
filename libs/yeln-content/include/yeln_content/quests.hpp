/*
 * Gives the quest catalog its typed form and a read-only index over it. Text goes through
 * parse_quest_catalog, which returns a QuestCatalog or a QuestCatalogError; the load functions
 * then also check the bindings against the NPC placements. The catalog owns the whole document,
 * and its indexes hold positions in that document instead of copies. Binding lookups return lazy
 * views over those positions, so the catalog has to stay alive and in place while a view is in
 * use.
 */
#pragma once
// The embedded quest catalog: the quest records, the catalog document with its
// NPC binding rows and audit counts, the loader that proves the document
// consistent (with itself and with the NPC placement database) and the
// lookups over the loaded catalog.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "engine/json/error.hpp"
#include "engine/json/record.hpp"
#include "yeln_content/json_value.hpp"
#include "yeln_content/npcs.hpp"

namespace yeln_content::quests {

// The audit keys a std::map by this enum, so the order of the enumerators is also the order in
// which the category counts are iterated.
enum class QuestCategory { ClassChange, Daily, DivineForm, FamilyLegion, GreenGear, Instance, Main, Mount, Side };
enum class QuestRepeatPolicy { Once, Daily };
// With a single enumerator, a QuestDefinition can express no other status; another one needs a
// value here and in the matching descriptor.
enum class QuestImplementationStatus { EvidenceOnly };
enum class QuestObjectiveType { Collect, Escort, Kill, KillBoss, Talk, Unknown };
enum class QuestNpcRole { Offer, Objective, TurnIn };
enum class QuestNpcBindingStatus { Ambiguous, Bound, SystemTrigger, Unresolved };
// The pointer parameter picks the overload by its type, and argument-dependent lookup finds it in
// this namespace. The record descriptors below follow the same pattern.
const engine::json::EnumDesc& json_enum_desc(const QuestCategory*);
const engine::json::EnumDesc& json_enum_desc(const QuestRepeatPolicy*);
const engine::json::EnumDesc& json_enum_desc(const QuestImplementationStatus*);
const engine::json::EnumDesc& json_enum_desc(const QuestObjectiveType*);
const engine::json::EnumDesc& json_enum_desc(const QuestNpcRole*);
const engine::json::EnumDesc& json_enum_desc(const QuestNpcBindingStatus*);

// "Offer", "Objective" or "TurnIn", as the catalog's messages name roles.
std::string_view role_text(QuestNpcRole role);

// The quest records reject unlisted keys.
struct QuestNavigationLink {
    std::string raw_target;
    std::string destination_type;
    std::string name;
    std::uint32_t scene_id = 0;
    std::uint32_t map_x = 0;
    std::uint32_t map_y = 0;
};
const engine::json::RecordDesc& json_record_desc(const QuestNavigationLink*);

// A mention of an NPC in quest text, which may or may not be matched to a placement. The map
// coordinates are optional, so a missing coordinate stays distinct from 0. The default status is
// Unresolved, so a fresh object does not pass for a bound one.
struct QuestNpcReference {
    QuestNpcRole role = QuestNpcRole::Offer;
    std::string name;
    std::optional<std::string> original_name;
    std::string raw_text;
    std::optional<std::string> location_hint;
    std::optional<std::uint32_t> map_x;
    std::optional<std::uint32_t> map_y;
    QuestNpcBindingStatus binding_status = QuestNpcBindingStatus::Unresolved;
    std::optional<std::string> unresolved_reason;
    // Placement ids alone, without a scene id, whereas a QuestNpcBinding names its NPC by scene
    // and placement together.
    std::vector<std::string> candidate_placement_ids;
};
const engine::json::RecordDesc& json_record_desc(const QuestNpcReference*);

struct QuestObjective {
    std::uint32_t ordinal = 0;
    QuestObjectiveType objective_type = QuestObjectiveType::Unknown;
    std::optional<std::string> target_name;
    std::uint32_t required_count = 0;
    std::string raw_text;
    std::optional<QuestNpcReference> npc_reference;
};
const engine::json::RecordDesc& json_record_desc(const QuestObjective*);

struct QuestAlternateRewardText {
    std::string text;
    std::string source_ref;
    std::string language;
};
const engine::json::RecordDesc& json_record_desc(const QuestAlternateRewardText*);

// Records two differing values for one field. Both are JsonValue because the field may be text, a
// number, a list or null, and the type as read is kept.
struct QuestSourceConflict {
    std::string field;
    JsonValue selected_value;  // null included
    JsonValue alternate_value;
    std::string source_ref;
    std::string note;
};
const engine::json::RecordDesc& json_record_desc(const QuestSourceConflict*);

struct QuestDefinition {
    std::string id;
    QuestCategory category = QuestCategory::Main;
    std::string name;
    std::optional<std::string> original_name;
    // An absent limit stays distinct from a limit of 0; the same holds for max_level and
    // daily_limit.
    std::optional<std::uint32_t> min_level;
    std::optional<std::uint32_t> max_level;
    std::optional<std::string> required_class;
    std::vector<std::string> prerequisite_quest_ids;
    QuestRepeatPolicy repeat_policy = QuestRepeatPolicy::Once;
    std::optional<std::uint32_t> daily_limit;
    std::optional<std::string> description;
    std::optional<std::string> original_quest_id;
    std::optional<std::string> offer_dialogue;
    std::optional<std::string> progress_dialogue;
    std::optional<std::string> completion_dialogue;
    std::optional<std::string> official_description;
    std::vector<QuestNavigationLink> navigation_links;
    std::optional<QuestNpcReference> start_npc;
    std::optional<QuestNpcReference> turn_in_npc;
    std::vector<QuestObjective> objectives;
    std::uint64_t xp_reward = 0;
    std::vector<std::string> reward_text;
    std::vector<QuestAlternateRewardText> alternate_reward_text;  // absent gives empty; null is an error
    std::vector<std::string> source_refs;
    std::vector<QuestSourceConflict> conflicts;
    QuestImplementationStatus implementation_status = QuestImplementationStatus::EvidenceOnly;
};
const engine::json::RecordDesc& json_record_desc(const QuestDefinition*);

// One row that ties a quest, in one role, to a placement. A quest can have several rows, which is
// why the catalog's indexes map to lists of positions.
struct QuestNpcBinding {
    std::string quest_id;
    QuestNpcRole role = QuestNpcRole::Offer;
    std::uint32_t scene_id = 0;
    std::string placement_id;
    std::string matched_display_name;
    std::string match_method;
    double confidence = 0.0;
};
const engine::json::RecordDesc& json_record_desc(const QuestNpcBinding*);

struct UnresolvedQuestNpcReference {
    std::string quest_id;
    std::string role;  // "startNpc", "turnInNpc" or "objective"
    std::string name;
    std::string raw_text;
    std::string reason;
    std::vector<std::string> candidate_placement_ids;
    // Compares the members in the order they are declared, so moving a member changes the sort
    // order. Within one quest, "objective" sorts before "startNpc" and that before "turnInNpc".
    // The defaulted operator also supplies equality.
    auto operator<=>(const UnresolvedQuestNpcReference&) const = default;
};
const engine::json::RecordDesc& json_record_desc(const UnresolvedQuestNpcReference*);

// Counts that are read from the document as data, next to the lists they describe; nothing in this
// struct computes them.
struct QuestCatalogAudit {
    std::uint64_t quest_count = 0;
    std::map<QuestCategory, std::uint64_t> quest_counts_by_category;
    std::uint64_t tolu_record_count = 0;
    std::map<std::string, std::uint64_t> gap_counts_by_source;
    std::uint64_t side_descriptions_filled_from_quorm = 0;
    std::uint64_t source_conflict_count = 0;
    std::uint64_t npc_reference_count = 0;
    std::map<QuestNpcBindingStatus, std::uint64_t> npc_reference_status_counts;
    std::uint64_t npc_binding_count = 0;
    std::vector<UnresolvedQuestNpcReference> unresolved_npc_references;
    std::uint64_t recovered_localization_match_count = 0;
    std::uint64_t recovered_localization_ambiguous_count = 0;
    std::uint64_t recovered_localization_unmatched_count = 0;
};
const engine::json::RecordDesc& json_record_desc(const QuestCatalogAudit*);

struct QuestCatalogDocument {
    // The default 0 differs from SUPPORTED_SCHEMA_VERSION, so an object that was never filled does
    // not look like a supported document.
    std::uint32_t schema_version = 0;
    std::vector<std::string> source_priority;
    std::vector<std::string> generated_from;
    std::vector<QuestDefinition> quests;
    std::vector<QuestNpcBinding> npc_bindings;
    QuestCatalogAudit audit;
};
const engine::json::RecordDesc& json_record_desc(const QuestCatalogDocument*);

inline constexpr std::string_view QUEST_CATALOG_DOCUMENT = "quest_catalog.json";
inline constexpr std::uint32_t SUPPORTED_SCHEMA_VERSION = 2;
// The quests the three localization counts of the audit account for together.
inline constexpr std::uint64_t RECOVERED_LOCALIZATION_TOTAL = 1412;

class QuestCatalogError {
public:
    // The order must match the alternatives of Cause, because kind() casts the variant's index. An
    // error made by invalid() holds a string, which is alternative 2 and so Kind::Invalid;
    // reordering just one of the two lists would mislabel errors.
    enum class Kind { Json, UnsupportedSchemaVersion, Invalid, NpcPlacements };
    struct SchemaVersion {
        std::uint32_t found = 0;
        std::uint32_t supported = 0;
    };

    // The factories rely on the variant choosing its alternative from the argument's type. The
    // alternatives therefore have to stay distinct types: a second string cause, for example,
    // would make the conversion ambiguous.
    static QuestCatalogError json(engine::json::Error error) { return QuestCatalogError(std::in_place, std::move(error)); }
    static QuestCatalogError unsupported_schema_version(std::uint32_t found, std::uint32_t supported) {
        return QuestCatalogError(std::in_place, SchemaVersion{found, supported});
    }
    static QuestCatalogError invalid(std::string message) { return QuestCatalogError(std::in_place, std::move(message)); }
    static QuestCatalogError npc_placements(npcs::NpcPlacementError error) {
        return QuestCatalogError(std::in_place, std::move(error));
    }

    Kind kind() const { return static_cast<Kind>(cause_.index()); }
    // The cause: the reader's error, the versions, the message, the placement error.
    const auto& cause() const { return cause_; }
    std::string message() const;

private:
    using Cause = std::variant<engine::json::Error, SchemaVersion, std::string, npcs::NpcPlacementError>;
    // Two arguments, so that no single value (std::expected probes them all)
    // looks convertible to the error.
    QuestCatalogError(std::in_place_t, Cause cause) : cause_(std::move(cause)) {}
    Cause cause_;
};

// Hash maps keyed by text that are probed with views.
struct TextHash {
    using is_transparent = void;
    // Hashes through a view for stored and probed keys alike, so equal text gives equal hashes.
    // Together with std::equal_to<>, is_transparent lets find() take a string_view without
    // building a std::string; inserting still needs an owned key.
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V>
using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;

// Because the indexes store positions and not pointers, they remain correct when the catalog is
// copied or moved. Views handed out earlier do not follow: they still point at the old object.
class QuestCatalog {
    // Turns a position into its row. It returns a reference, not a copy, and the views built on it
    // depend on that. There is no range check, so a position must be below the size of the list.
    struct RowAt {
        const std::vector<QuestNpcBinding>* rows;
        const QuestNpcBinding& operator()(std::size_t i) const { return (*rows)[i]; }
    };
    struct RoleIs {
        QuestNpcRole role;
        bool operator()(const QuestNpcBinding& row) const { return row.role == role; }
    };
    // The returned text lies inside the row's quest_id. This works only because RowAt yields a
    // reference into the document; with a row returned by value, the view would dangle.
    struct QuestIdOf {
        std::string_view operator()(const QuestNpcBinding& row) const { return row.quest_id; }
    };

public:
    // Rows of the binding list, in row order, referring into the catalog.
    using BindingRows = std::ranges::transform_view<std::span<const std::size_t>, RowAt>;
    using QuestIds = std::ranges::transform_view<std::ranges::filter_view<BindingRows, RoleIs>, QuestIdOf>;

    const QuestCatalogDocument& document() const { return document_; }

    const QuestDefinition* quest(std::string_view id) const;
    BindingRows bindings_for_quest(std::string_view quest_id) const;
    BindingRows bindings_for_npc(std::uint32_t scene_id, std::string_view placement_id) const;
    // Filters the NPC's rows by role while iterating, and does not merge duplicates: two rows of
    // one quest in the same role give its id twice. A filter_view has no const begin(), so keep
    // the result in a non-const variable to loop over it.
    QuestIds quest_ids_for_npc_role(std::uint32_t scene_id, std::string_view placement_id, QuestNpcRole role) const;

    // Checks the bindings and every candidate against the placements.
    std::expected<void, QuestCatalogError> validate_npc_bindings(const npcs::NpcPlacements& placements) const;

private:
    // The parser is the one outside function that can fill the private members; other callers see
    // the document as const, which keeps the indexes in step with it.
    friend std::expected<QuestCatalog, QuestCatalogError> parse_quest_catalog(std::string_view text);
    // Joins a list of positions with the binding list without copying either. The positions must
    // belong to this catalog's npc_bindings and must outlive the view, as a span into one of the
    // indexes does.
    BindingRows rows(std::span<const std::size_t> positions) const {
        return BindingRows(positions, RowAt{&document_.npc_bindings});
    }

    QuestCatalogDocument document_;
    TextMap<std::size_t> quest_index_;
    TextMap<std::vector<std::size_t>> bindings_by_quest_;
    // Keyed by scene first and placement id second, so equal placement ids in two scenes stay
    // apart.
    std::unordered_map<std::uint32_t, TextMap<std::vector<std::size_t>>> bindings_by_npc_;
};

// Reads and checks the embedded catalog, then its bindings against the
// embedded NPC placements. Every call does the whole work anew.
std::expected<QuestCatalog, QuestCatalogError> load_quest_catalog();
// The same over given catalog and placement database texts.
std::expected<QuestCatalog, QuestCatalogError> load_quest_catalog_from(std::string_view catalog_text,
                                                                       std::string_view placement_text);
// Reads a catalog and applies every check that needs no placements.
std::expected<QuestCatalog, QuestCatalogError> parse_quest_catalog(std::string_view text);
// A reference does not hold the id of its quest, so the caller passes it along.
std::expected<void, QuestCatalogError> validate_npc_reference(std::string_view quest_id,
                                                              const QuestNpcReference& reference);
// Marked-up quest text as plain lines: breaks kept, tags dropped, the common
// entities decoded, each line trimmed, empty lines dropped.
std::string plain_quest_text(std::string_view text);

}  // namespace yeln_content::quests
