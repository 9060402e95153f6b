/*
 * Parses a quest catalog from JSON, refuses it unless its parts agree with each other, and answers
 * lookups by quest and by NPC. The descriptor functions map the JSON fields and enum words to the
 * C++ types. Parsing then checks single quests, the prerequisite graph, the NPC bindings and the
 * audit counts, in that order, and stops at the first failure. Checking bindings against real NPC
 * placements is a separate step that the load functions run after parsing. A separate helper turns
 * marked-up quest text into plain lines.
 */
#include "yeln_content/quests.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <set>
#include <tuple>
#include <unordered_set>

#include <fmt/format.h>

#include "engine/core/text.hpp"
#include "yeln_content/detail/identifiers.hpp"
#include "yeln_content/embedded.hpp"

namespace yeln_content::quests {

using namespace engine::json;

// The pointer parameter has no name and is never read; its type alone selects the overload. The
// descriptor is static, so the returned reference stays valid after the call.
const EnumDesc& json_enum_desc(const QuestCategory*) {
    static constexpr std::string_view wire[] = {"class_change", "daily", "divine_form", "family_legion", "green_gear",
                                                "instance",     "main",  "mount",       "side"};
    static constexpr EnumDesc desc = enumeration("QuestCategory", wire);
    return desc;
}
const EnumDesc& json_enum_desc(const QuestRepeatPolicy*) {
    static constexpr std::string_view wire[] = {"once", "daily"};
    static constexpr EnumDesc desc = enumeration("QuestRepeatPolicy", wire);
    return desc;
}
const EnumDesc& json_enum_desc(const QuestImplementationStatus*) {
    static constexpr std::string_view wire[] = {"evidence_only"};
    static constexpr EnumDesc desc = enumeration("QuestImplementationStatus", wire);
    return desc;
}
const EnumDesc& json_enum_desc(const QuestObjectiveType*) {
    static constexpr std::string_view wire[] = {"collect", "escort", "kill", "kill_boss", "talk", "unknown"};
    static constexpr EnumDesc desc = enumeration("QuestObjectiveType", wire);
    return desc;
}
const EnumDesc& json_enum_desc(const QuestNpcRole*) {
    static constexpr std::string_view wire[] = {"offer", "objective", "turn_in"};
    static constexpr EnumDesc desc = enumeration("QuestNpcRole", wire);
    return desc;
}
const EnumDesc& json_enum_desc(const QuestNpcBindingStatus*) {
    static constexpr std::string_view wire[] = {"ambiguous", "bound", "system_trigger", "unresolved"};
    static constexpr EnumDesc desc = enumeration("QuestNpcBindingStatus", wire);
    return desc;
}

// These spellings appear in error messages only and differ from the JSON words `offer`,
// `objective` and `turn_in`. The return after the switch covers values outside the enumerators.
std::string_view role_text(QuestNpcRole role) {
    switch (role) {
        case QuestNpcRole::Offer: return "Offer";
        case QuestNpcRole::Objective: return "Objective";
        case QuestNpcRole::TurnIn: return "TurnIn";
    }
    return "Offer";
}

const RecordDesc& json_record_desc(const QuestNavigationLink*) {
    using T = QuestNavigationLink;
    static constexpr FieldDesc fields[] = {
        required<&T::raw_target>("rawTarget"),
        required<&T::destination_type>("destinationType"),
        required<&T::name>("name"),
        required<&T::scene_id>("sceneId"),
        required<&T::map_x>("mapX"),
        required<&T::map_y>("mapY"),
    };
    static constexpr RecordDesc desc = strict_record("QuestNavigationLink", fields);
    return desc;
}

const RecordDesc& json_record_desc(const QuestNpcReference*) {
    using T = QuestNpcReference;
    static constexpr FieldDesc fields[] = {
        required<&T::role>("role"),
        required<&T::name>("name"),
        optional<&T::original_name>("originalName"),
        required<&T::raw_text>("rawText"),
        optional<&T::location_hint>("locationHint"),
        optional<&T::map_x>("mapX"),
        optional<&T::map_y>("mapY"),
        required<&T::binding_status>("bindingStatus"),
        optional<&T::unresolved_reason>("unresolvedReason"),
        required<&T::candidate_placement_ids>("candidatePlacementIds"),
    };
    static constexpr RecordDesc desc = strict_record("QuestNpcReference", fields);
    return desc;
}

const RecordDesc& json_record_desc(const QuestObjective*) {
    using T = QuestObjective;
    static constexpr FieldDesc fields[] = {
        required<&T::ordinal>("ordinal"),        required<&T::objective_type>("objectiveType"),
        optional<&T::target_name>("targetName"), required<&T::required_count>("requiredCount"),
        required<&T::raw_text>("rawText"),       optional<&T::npc_reference>("npcReference"),
    };
    static constexpr RecordDesc desc = strict_record("QuestObjective", fields);
    return desc;
}

const RecordDesc& json_record_desc(const QuestAlternateRewardText*) {
    using T = QuestAlternateRewardText;
    static constexpr FieldDesc fields[] = {
        required<&T::text>("text"),
        required<&T::source_ref>("sourceRef"),
        required<&T::language>("language"),
    };
    static constexpr RecordDesc desc = strict_record("QuestAlternateRewardText", fields);
    return desc;
}

const RecordDesc& json_record_desc(const QuestSourceConflict*) {
    using T = QuestSourceConflict;
    static constexpr FieldDesc fields[] = {
        required<&T::field>("field"),
        required<&T::selected_value>("selectedValue"),
        required<&T::alternate_value>("alternateValue"),
        required<&T::source_ref>("sourceRef"),
        required<&T::note>("note"),
    };
    static constexpr RecordDesc desc = strict_record("QuestSourceConflict", fields);
    return desc;
}

// The descriptor settles only the shape of a quest. Rules that span several fields, such as
// maxLevel not lying below minLevel, are enforced by `check_quest` after parsing.
const RecordDesc& json_record_desc(const QuestDefinition*) {
    using T = QuestDefinition;
    static constexpr FieldDesc fields[] = {
        required<&T::id>("id"),
        required<&T::category>("category"),
        required<&T::name>("name"),
        optional<&T::original_name>("originalName"),
        optional<&T::min_level>("minLevel"),
        optional<&T::max_level>("maxLevel"),
        optional<&T::required_class>("requiredClass"),
        required<&T::prerequisite_quest_ids>("prerequisiteQuestIds"),
        required<&T::repeat_policy>("repeatPolicy"),
        optional<&T::daily_limit>("dailyLimit"),
        optional<&T::description>("description"),
        optional<&T::original_quest_id>("originalQuestId"),
        optional<&T::offer_dialogue>("offerDialogue"),
        optional<&T::progress_dialogue>("progressDialogue"),
        optional<&T::completion_dialogue>("completionDialogue"),
        optional<&T::official_description>("officialDescription"),
        required<&T::navigation_links>("navigationLinks"),
        optional<&T::start_npc>("startNpc"),
        optional<&T::turn_in_npc>("turnInNpc"),
        required<&T::objectives>("objectives"),
        required<&T::xp_reward>("xpReward"),
        required<&T::reward_text>("rewardText"),
        defaulted<&T::alternate_reward_text>("alternateRewardText"),
        required<&T::source_refs>("sourceRefs"),
        required<&T::conflicts>("conflicts"),
        required<&T::implementation_status>("implementationStatus"),
    };
    static constexpr RecordDesc desc = strict_record("QuestDefinition", fields);
    return desc;
}

const RecordDesc& json_record_desc(const QuestNpcBinding*) {
    using T = QuestNpcBinding;
    static constexpr FieldDesc fields[] = {
        required<&T::quest_id>("questId"),
        required<&T::role>("role"),
        required<&T::scene_id>("sceneId"),
        required<&T::placement_id>("placementId"),
        required<&T::matched_display_name>("matchedDisplayName"),
        required<&T::match_method>("matchMethod"),
        required<&T::confidence>("confidence"),
    };
    static constexpr RecordDesc desc = strict_record("QuestNpcBinding", fields);
    return desc;
}

const RecordDesc& json_record_desc(const UnresolvedQuestNpcReference*) {
    using T = UnresolvedQuestNpcReference;
    static constexpr FieldDesc fields[] = {
        required<&T::quest_id>("questId"), required<&T::role>("role"),
        required<&T::name>("name"),        required<&T::raw_text>("rawText"),
        required<&T::reason>("reason"),    required<&T::candidate_placement_ids>("candidatePlacementIds"),
    };
    static constexpr RecordDesc desc = strict_record("UnresolvedQuestNpcReference", fields);
    return desc;
}

// `check_audit` recomputes most of these numbers from the quests and bindings. The ambiguous and
// unmatched localization counts cannot be recomputed and enter only through a fixed total.
const RecordDesc& json_record_desc(const QuestCatalogAudit*) {
    using T = QuestCatalogAudit;
    static constexpr FieldDesc fields[] = {
        required<&T::quest_count>("questCount"),
        required<&T::quest_counts_by_category>("questCountsByCategory"),
        required<&T::tolu_record_count>("toluRecordCount"),
        required<&T::gap_counts_by_source>("gapCountsBySource"),
        required<&T::side_descriptions_filled_from_quorm>("sideDescriptionsFilledFromQuorm"),
        required<&T::source_conflict_count>("sourceConflictCount"),
        required<&T::npc_reference_count>("npcReferenceCount"),
        required<&T::npc_reference_status_counts>("npcReferenceStatusCounts"),
        required<&T::npc_binding_count>("npcBindingCount"),
        required<&T::unresolved_npc_references>("unresolvedNpcReferences"),
        required<&T::recovered_localization_match_count>("recoveredLocalizationMatchCount"),
        required<&T::recovered_localization_ambiguous_count>("recoveredLocalizationAmbiguousCount"),
        required<&T::recovered_localization_unmatched_count>("recoveredLocalizationUnmatchedCount"),
    };
    static constexpr RecordDesc desc = strict_record("QuestCatalogAudit", fields);
    return desc;
}

// The whole record is parsed before the schema version is looked at, so a document that does not
// fit this shape is reported as a JSON error whatever version it states.
const RecordDesc& json_record_desc(const QuestCatalogDocument*) {
    using T = QuestCatalogDocument;
    static constexpr FieldDesc fields[] = {
        required<&T::schema_version>("schemaVersion"), required<&T::source_priority>("sourcePriority"),
        required<&T::generated_from>("generatedFrom"), required<&T::quests>("quests"),
        required<&T::npc_bindings>("npcBindings"),     required<&T::audit>("audit"),
    };
    static constexpr RecordDesc desc = strict_record("QuestCatalogDocument", fields);
    return desc;
}

// `kind()` has to agree with the alternative held in `cause_`, because `std::get` throws when
// asked for a type that is not the current one.
std::string QuestCatalogError::message() const {
    switch (kind()) {
        case Kind::Json: return "failed to parse quest catalog JSON: " + std::get<Error>(cause_).message();
        case Kind::UnsupportedSchemaVersion: {
            const auto& v = std::get<SchemaVersion>(cause_);
            return fmt::format("unsupported quest catalog schema version {}; supported version is {}", v.found,
                               v.supported);
        }
        case Kind::Invalid: return "invalid quest catalog: " + std::get<std::string>(cause_);
        case Kind::NpcPlacements:
            return "failed to load NPC placements while validating quest bindings: " +
                   std::get<npcs::NpcPlacementError>(cause_).message();
    }
    return {};
}

namespace {

constexpr std::string_view QUEST_ID_PREFIX = "quest.";
// Compared as a whole reference to count records, whereas `TOLU_PREFIX` matches the start of a
// reference and so covers this one too.
constexpr std::string_view TOLU_RECORDS = "TOLU/YELN_Tolu_quest_data_english.txt";
constexpr std::string_view TOLU_PREFIX = "TOLU/";
constexpr std::string_view QUORM_HIGH_MAIN = "QUORM/Quests/Main Quest 90-135.html";
constexpr std::string_view QUORM_SIDE_PREFIX = "QUORM/Quests/Side Quest";
constexpr std::string_view QUORM_HIGH_MAIN_KEY = "quormHighMain";

using Failure = std::unexpected<QuestCatalogError>;
// `std::unexpected` converts to an `expected` of any value type with this error, so the same
// helper serves the checks that return nothing and the parser that returns a catalog.
Failure invalid(std::string message) {
    return Failure(QuestCatalogError::invalid(std::move(message)));
}

using detail::is_blank;

// An empty text fails and leading zeros pass. The digits are never turned into a number, so `7`
// and `007` count as different IDs.
bool ascii_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool has_ref(const QuestDefinition& q, std::string_view ref) {
    return std::find(q.source_refs.begin(), q.source_refs.end(), ref) != q.source_refs.end();
}
bool has_ref_prefix(const QuestDefinition& q, std::string_view prefix) {
    return std::any_of(q.source_refs.begin(), q.source_refs.end(),
                       [&](const std::string& r) { return r.starts_with(prefix); });
}

// A quest's references in catalog order, each with the audit's name for its place.
template <class F>
void for_each_reference(const QuestDefinition& q, F&& f) {
    // Binding checks, audit counts and placement checks share this walk, so they agree on what a
    // reference is. The slot words end up in the rows compared with the audit's unresolved list,
    // so changing one here makes catalogs with such rows fail.
    if (q.start_npc) f(*q.start_npc, std::string_view("startNpc"));
    if (q.turn_in_npc) f(*q.turn_in_npc, std::string_view("turnInNpc"));
    for (const auto& o : q.objectives) {
        if (o.npc_reference) f(*o.npc_reference, std::string_view("objective"));
    }
}

std::expected<void, QuestCatalogError> check_reference_role(const QuestDefinition& q, const QuestNpcReference& r,
                                                            std::string_view slot, QuestNpcRole expected,
                                                            std::string_view expected_word) {
    // The place where a reference sits dictates its role, so a start NPC marked as turn-in is
    // refused. The message mixes spellings, for example `has role TurnIn instead of offer`.
    if (r.role != expected)
        return invalid(
            fmt::format("quest {} {} has role {} instead of {}", q.id, slot, role_text(r.role), expected_word));
    return validate_npc_reference(q.id, r);
}

// Checks what can be judged from one quest alone and returns the first problem found. Uniqueness
// of IDs and links to other quests need the whole list and are left to `parse_quest_catalog`.
std::expected<void, QuestCatalogError> check_quest(const QuestDefinition& q) {
    // Comparing the ID with its trimmed form refuses outer white space, which would otherwise make
    // lookups by the clean ID miss.
    if (!q.id.starts_with(QUEST_ID_PREFIX) || engine::text::trim(q.id) != q.id)
        return invalid(fmt::format("quest ID {} is not a normalized stable quest ID", engine::json::quoted_text(q.id)));
    if (is_blank(q.name)) return invalid(fmt::format("quest {} has an empty name", q.id));
    // Dialogue, official description and navigation links count as recovered data and need the
    // original quest ID they belong to. With an ID present they remain optional.
    if (!q.original_quest_id) {
        if (q.offer_dialogue || q.progress_dialogue || q.completion_dialogue || q.official_description ||
            !q.navigation_links.empty())
            return invalid(fmt::format("quest {} has recovered localization without an original quest ID", q.id));
    } else if (!ascii_digits(*q.original_quest_id)) {
        return invalid(fmt::format("quest {} has invalid recovered original quest ID {}", q.id,
                                   engine::json::quoted_text(*q.original_quest_id)));
    }
    if (q.source_refs.empty() || std::any_of(q.source_refs.begin(), q.source_refs.end(), is_blank))
        return invalid(fmt::format("quest {} must have non-empty source references", q.id));
    // Checked only when both limits are given. Equal limits pass, so a quest may be open to a
    // single level.
    if (q.min_level && q.max_level && *q.max_level < *q.min_level)
        return invalid(fmt::format("quest {} has maxLevel {} below minLevel {}", q.id, *q.max_level, *q.min_level));
    // A one-time quest may not carry a limit at all, not even 0. For other quests a missing limit
    // passes, because an empty optional never equals `0u`, while an explicit 0 is refused.
    if (q.repeat_policy == QuestRepeatPolicy::Once) {
        if (q.daily_limit) return invalid(fmt::format("one-time quest {} must not have dailyLimit", q.id));
    } else if (q.daily_limit == 0u) {
        return invalid(fmt::format("daily quest {} must not have a zero dailyLimit", q.id));
    }
    if (q.start_npc) {
        if (auto r = check_reference_role(q, *q.start_npc, "startNpc", QuestNpcRole::Offer, "offer"); !r) return r;
    }
    if (q.turn_in_npc) {
        if (auto r = check_reference_role(q, *q.turn_in_npc, "turnInNpc", QuestNpcRole::TurnIn, "turn_in"); !r)
            return r;
    }
    for (std::size_t i = 0; i < q.objectives.size(); ++i) {
        const auto& o = q.objectives[i];
        // Ordinals count from 0 without gaps and follow list order, so the second objective must
        // carry ordinal 1.
        if (o.ordinal != i)
            return invalid(
                fmt::format("quest {} objective ordinal {} is out of sequence at index {}", q.id, o.ordinal, i));
        if (!o.npc_reference) continue;
        if (o.npc_reference->role != QuestNpcRole::Objective)
            return invalid(fmt::format("quest {} objective {} NPC has role {} instead of objective", q.id, o.ordinal,
                                       role_text(o.npc_reference->role)));
        // Start and turn-in NPCs reach this same check through `check_reference_role`. Here the
        // role is tested separately so that the message can name the objective.
        if (auto r = validate_npc_reference(q.id, *o.npc_reference); !r) return r;
    }
    return {};
}

// Proves that the quests can be ordered so that prerequisites come first. `pending[i]` counts the
// prerequisites of quest i not yet settled, and `dependents` holds the reverse links used to lower
// those counts. `index` must already contain the whole list, since a prerequisite may stand later
// in it.
std::expected<void, QuestCatalogError> check_prerequisites(const std::vector<QuestDefinition>& quests,
                                                           const TextMap<std::size_t>& index) {
    std::vector<std::vector<std::size_t>> dependents(quests.size());
    std::vector<std::size_t> pending(quests.size(), 0);
    for (std::size_t i = 0; i < quests.size(); ++i) {
        const auto& q = quests[i];
        std::unordered_set<std::string_view> seen;
        for (const auto& p : q.prerequisite_quest_ids) {
            // A repeated prerequisite is refused before it is counted, so an edge enters `pending`
            // and `dependents` once.
            if (!seen.insert(p).second) return invalid(fmt::format("quest {} repeats prerequisite {}", q.id, p));
            const auto found = index.find(std::string_view(p));
            if (found == index.end())
                return invalid(fmt::format("quest {} references missing prerequisite {}", q.id, p));
            // The cycle test below would also catch this, but only here can the message name the
            // quest.
            if (p == q.id) return invalid(fmt::format("quest {} requires itself", q.id));
            dependents[found->second].push_back(i);
            ++pending[i];
        }
    }
    std::deque<std::size_t> queue;
    for (std::size_t i = 0; i < quests.size(); ++i) {
        // Quests without prerequisites start the walk. If there are none in a non-empty list,
        // nothing gets counted and the cycle test fails.
        if (pending[i] == 0) queue.push_back(i);
    }
    std::size_t counted = 0;
    while (!queue.empty()) {
        const auto i = queue.front();
        queue.pop_front();
        ++counted;
        for (const auto d : dependents[i]) {
            // A quest joins the queue at the moment its last prerequisite is settled, so it is
            // queued once. The count cannot drop below 0, because it was raised once for each link
            // followed here.
            if (--pending[d] == 0) queue.push_back(d);
        }
    }
    // Quests on a cycle, or behind one, never reach 0. If A and B require each other and C is
    // free, only C is counted, and 1 of 3 fails. An empty catalog passes.
    if (counted < quests.size()) return invalid("quest prerequisite graph contains a cycle");
    return {};
}

using Triple = std::tuple<std::string_view, QuestNpcRole, std::string_view>;

// Requires the bound references in the quests and the binding rows to describe the same set of
// quest, role and placement. Rows are tested against the references first, then references against
// the rows, so neither side can hold an extra entry.
std::expected<void, QuestCatalogError> check_bindings(const QuestCatalogDocument& doc,
                                                      const TextMap<std::size_t>& index) {
    // The tuples hold views into `doc`, so they are valid only while it is unchanged. Being a set,
    // it merges two objectives of a quest that select the same placement; one binding row then
    // covers both.
    std::set<Triple> selected;
    for (const auto& q : doc.quests) {
        for_each_reference(q, [&](const QuestNpcReference& r, std::string_view) {
            // Ambiguous references list candidates too, but no choice has been made among them, so
            // they must not produce binding rows.
            if (r.binding_status != QuestNpcBindingStatus::Bound) return;
            for (const auto& c : r.candidate_placement_ids) selected.emplace(q.id, r.role, c);
        });
    }
    std::set<Triple> rows;
    for (const auto& b : doc.npc_bindings) {
        if (!index.contains(std::string_view(b.quest_id)))
            return invalid(fmt::format("NPC binding references missing quest {}", b.quest_id));
        // The finite test is needed for NaN, which is neither below 0 nor above 1 and would pass
        // the range comparisons. Both 0 and 1 are allowed.
        if (is_blank(b.placement_id) || is_blank(b.matched_display_name) || is_blank(b.match_method) ||
            !std::isfinite(b.confidence) || b.confidence < 0.0 || b.confidence > 1.0)
            return invalid(fmt::format("quest {} has an invalid NPC binding for placement {}", b.quest_id,
                                       engine::json::quoted_text(b.placement_id)));
        const Triple t{b.quest_id, b.role, b.placement_id};
        // Repeats are refused outright, since a set would swallow them and the comparison with
        // `selected` would not notice.
        if (!rows.insert(t).second)
            return invalid(fmt::format("quest {} repeats its {} binding to placement {}", b.quest_id, role_text(b.role),
                                       b.placement_id));
        if (!selected.contains(t))
            return invalid(
                fmt::format("quest {} has a {} binding to placement {} that is not selected by a bound NPC "
                            "reference",
                            b.quest_id, role_text(b.role), b.placement_id));
    }
    // The opposite direction: a bound candidate without a row. Since the set is sorted, the entry
    // reported is the first in tuple order, not in catalog order.
    for (const auto& [quest_id, role, candidate] : selected) {
        if (!rows.contains(Triple{quest_id, role, candidate}))
            return invalid(fmt::format("quest {} has a bound {} NPC candidate {} without a binding row", quest_id,
                                       role_text(role), candidate));
    }
    return {};
}

template <class Map>
void tally(Map& map, const typename Map::key_type& key) {
    // `operator[]` starts a new key at 0. Keys that never occur stay absent, which matters when
    // whole maps are compared in `check_audit`.
    ++map[key];
}

// Recounts the catalog and compares the result with the figures stored in its audit section. Any
// edit to quests, references or bindings that changes a count therefore needs a matching edit to
// the audit, or the catalog no longer loads.
std::expected<void, QuestCatalogError> check_audit(const QuestCatalogDocument& doc) {
    const auto& a = doc.audit;
    const auto& quests = doc.quests;
    std::map<QuestCategory, std::uint64_t> by_category;
    std::uint64_t recovered = 0, tolu = 0, quorm_high_main = 0, side_filled = 0, conflicts = 0;
    for (const auto& q : quests) {
        tally(by_category, q.category);
        if (q.original_quest_id) ++recovered;
        if (has_ref(q, TOLU_RECORDS)) ++tolu;
        // Counts main quests that cite the high-level page and have no reference at all under the
        // `TOLU/` prefix. One such reference is enough to leave the quest out.
        if (q.category == QuestCategory::Main && has_ref(q, QUORM_HIGH_MAIN) && !has_ref_prefix(q, TOLU_PREFIX))
            ++quorm_high_main;
        // The description must be present and not empty; a side quest that cites the page but has
        // no text is not counted as filled.
        if (q.category == QuestCategory::Side && q.description && !q.description->empty() &&
            has_ref_prefix(q, QUORM_SIDE_PREFIX))
            ++side_filled;
        conflicts += q.conflicts.size();
    }
    if (a.quest_count != quests.size()) return invalid("audit questCount does not match the quest list");
    // This compares whole maps, so a category without quests must be left out of the audit.
    // Listing it with 0 makes the maps differ.
    if (a.quest_counts_by_category != by_category)
        return invalid("audit questCountsByCategory does not match the quest list");
    if (a.npc_binding_count != doc.npc_bindings.size())
        return invalid("audit npcBindingCount does not match the binding list");
    if (a.recovered_localization_match_count != recovered)
        return invalid("audit recoveredLocalizationMatchCount does not match recovered quest IDs");
    // Summed wide so that huge counts cannot wrap round to the total.
    const unsigned __int128 localized = static_cast<unsigned __int128>(a.recovered_localization_match_count) +
                                        a.recovered_localization_ambiguous_count +
                                        a.recovered_localization_unmatched_count;
    // The ambiguous and unmatched counts have no counterpart in the quest list, so this fixed
    // total is the only check on them. The matched count was compared with the quests just before.
    if (localized != RECOVERED_LOCALIZATION_TOTAL)
        return invalid(
            fmt::format("recovered localization audit does not account for {} quests", RECOVERED_LOCALIZATION_TOTAL));
    if (a.tolu_record_count != tolu) return invalid("audit toluRecordCount does not match quest sourceRefs");
    const auto gap = a.gap_counts_by_source.find(std::string(QUORM_HIGH_MAIN_KEY));
    // The key must exist even when the recount is 0. Other keys in this map are not compared with
    // anything.
    if (gap == a.gap_counts_by_source.end() || gap->second != quorm_high_main)
        return invalid("audit gapCountsBySource.quormHighMain does not match quest sourceRefs");
    if (a.side_descriptions_filled_from_quorm != side_filled)
        return invalid("audit sideDescriptionsFilledFromQuorm does not match side quest sourceRefs");
    if (a.source_conflict_count != conflicts)
        return invalid("audit sourceConflictCount does not match quest conflicts");

    std::uint64_t references = 0;
    std::map<QuestNpcBindingStatus, std::uint64_t> by_status;
    std::vector<UnresolvedQuestNpcReference> unresolved;
    for (const auto& q : quests) {
        for_each_reference(q, [&](const QuestNpcReference& r, std::string_view slot) {
            ++references;
            tally(by_status, r.binding_status);
            // System triggers and bound references count towards the totals above but are not
            // listed as unresolved.
            if (r.binding_status != QuestNpcBindingStatus::Ambiguous &&
                r.binding_status != QuestNpcBindingStatus::Unresolved)
                return;
            // The values are given by position and mostly have the same type, so their order has
            // to follow the fields of the struct. The empty fallback for the reason is not reached
            // in practice: `check_quest` has already demanded a reason for both statuses.
            unresolved.push_back({q.id, std::string(slot), r.name, r.raw_text, r.unresolved_reason.value_or(""),
                                  r.candidate_placement_ids});
        });
    }
    if (a.npc_reference_count != references)
        return invalid("audit npcReferenceCount does not match quest NPC references");
    if (a.npc_reference_status_counts != by_status)
        return invalid("audit npcReferenceStatusCounts does not match quest NPC references");
    // Works on a copy because the document is const. Sorting both lists makes the order of rows
    // irrelevant, yet repeats still count: two identical references in a quest need two identical
    // rows. The candidates inside a row are not sorted here.
    auto listed = a.unresolved_npc_references;
    std::sort(listed.begin(), listed.end());
    std::sort(unresolved.begin(), unresolved.end());
    if (listed != unresolved)
        return invalid("audit unresolvedNpcReferences does not match unresolved and ambiguous references");
    return {};
}

}  // namespace

// Checks one reference by itself; whether its candidates exist is not known here. The binding
// status decides how many candidates it needs and whether it must explain itself, so changing a
// status usually means changing those fields as well.
std::expected<void, QuestCatalogError> validate_npc_reference(std::string_view quest_id, const QuestNpcReference& r) {
    const auto role = role_text(r.role);
    if (is_blank(r.name) || is_blank(r.raw_text))
        return invalid(fmt::format("quest {} has an NPC reference with an empty name or rawText", quest_id));
    // One coordinate without the other gives no position, so the pair is accepted only whole or
    // absent.
    if (r.map_x.has_value() != r.map_y.has_value())
        return invalid(
            fmt::format("quest {} {} NPC reference must provide both map coordinates or neither", quest_id, role));
    std::unordered_set<std::string_view> seen;
    for (const auto& c : r.candidate_placement_ids) {
        if (!seen.insert(c).second)
            return invalid(fmt::format("quest {} {} NPC reference repeats a candidate placement", quest_id, role));
    }
    const auto candidates = r.candidate_placement_ids.size();
    // A reason of white space alone counts as no reason where one is required.
    const bool reason = r.unresolved_reason && !is_blank(*r.unresolved_reason);
    switch (r.binding_status) {
        case QuestNpcBindingStatus::Bound:
            // This tests the presence of the reason, not its content, so even a blank one is
            // refused on a bound reference. One candidate is enough, and several are allowed.
            if (candidates == 0 || r.unresolved_reason)
                return invalid(fmt::format(
                    "quest {} has a bound {} NPC without candidates or with an unresolved reason", quest_id, role));
            break;
        case QuestNpcBindingStatus::Ambiguous:
            // Ambiguity needs something to choose between: a single candidate fails here, even
            // with a reason.
            if (candidates < 2 || !reason)
                return invalid(fmt::format("quest {} has an ambiguous {} NPC without multiple candidates and a reason",
                                           quest_id, role));
            break;
        case QuestNpcBindingStatus::Unresolved:
        // System triggers follow the same rule as unresolved references, no candidates and a
        // stated reason, and share the message that says `unresolved`.
        case QuestNpcBindingStatus::SystemTrigger:
            if (candidates != 0 || !reason)
                return invalid(fmt::format("quest {} has an unresolved {} NPC with candidates or without a reason",
                                           quest_id, role));
            break;
    }
    return {};
}

// The order of steps matters: the later checks use the finished quest index, and the audit check
// relies on references that have already been validated. A catalog is returned only if everything
// passed, so lookups on it need no further checks.
std::expected<QuestCatalog, QuestCatalogError> parse_quest_catalog(std::string_view text) {
    auto document = from_text<QuestCatalogDocument>(text);
    if (!document) return Failure(QuestCatalogError::json(std::move(document.error())));
    QuestCatalog catalog;
    // The document moves into the catalog first, so the views taken below refer to the strings in
    // their lasting place rather than to a temporary.
    auto& doc = catalog.document_ = std::move(*document);
    if (doc.schema_version != SUPPORTED_SCHEMA_VERSION)
        return Failure(QuestCatalogError::unsupported_schema_version(doc.schema_version, SUPPORTED_SCHEMA_VERSION));
    if (doc.source_priority.empty() || doc.generated_from.empty())
        return invalid("sourcePriority and generatedFrom must both be non-empty");

    auto& index = catalog.quest_index_;
    index.reserve(doc.quests.size());
    std::unordered_set<std::string_view> original_ids;
    for (std::size_t i = 0; i < doc.quests.size(); ++i) {
        const auto& q = doc.quests[i];
        // The error is moved into a new failure because the check returns an `expected` without a
        // value, a different type from the one returned here.
        if (auto r = check_quest(q); !r) return Failure(std::move(r.error()));
        // The index stores positions in the quest list, not pointers, so it remains usable when
        // the catalog itself is moved. A second quest with the same ID is refused instead of
        // replacing the first.
        if (!index.emplace(q.id, i).second) return invalid(fmt::format("duplicate quest ID {}", q.id));
        // Quests without an original ID are skipped, so many may lack one, but no two may share
        // one.
        if (q.original_quest_id && !original_ids.insert(*q.original_quest_id).second)
            return invalid(fmt::format("duplicate recovered original quest ID {}", *q.original_quest_id));
    }
    // Runs after the loop because a quest may name a prerequisite that appears later in the list.
    if (auto r = check_prerequisites(doc.quests, index); !r) return Failure(std::move(r.error()));
    if (auto r = check_bindings(doc, index); !r) return Failure(std::move(r.error()));
    if (auto r = check_audit(doc); !r) return Failure(std::move(r.error()));

    // Filled only once the rows are known to be valid. Positions are added in document order, so
    // lookups return a quest's or an NPC's rows in that order.
    for (std::size_t i = 0; i < doc.npc_bindings.size(); ++i) {
        const auto& b = doc.npc_bindings[i];
        catalog.bindings_by_quest_[b.quest_id].push_back(i);
        catalog.bindings_by_npc_[b.scene_id][b.placement_id].push_back(i);
    }
    return catalog;
}

// Compares the catalog with the placements of all scenes, which parsing alone cannot do. The
// placements are checked for consistency first, because the lookups below need one scene per
// placement ID.
std::expected<void, QuestCatalogError> QuestCatalog::validate_npc_bindings(
    const npcs::NpcPlacements& placements) const {
    // Maps a placement ID to the scene that holds it. This works only if IDs are unique over all
    // scenes, hence the duplicate check while filling it.
    TextMap<std::uint32_t> scene_of;
    for (const auto& [scene_id, list] : placements) {
        for (const auto& p : list) {
            if (p.scene_id != scene_id)
                return invalid(fmt::format("NPC placement {} reports scene {} but is registered under scene {}",
                                           p.placement_id, p.scene_id, scene_id));
            // `emplace` leaves an existing entry alone, so `at->second` still names the scene
            // where the ID was first seen. A repeat within one scene is refused as well and names
            // that scene twice.
            const auto [at, fresh] = scene_of.emplace(p.placement_id, scene_id);
            if (!fresh)
                return invalid(fmt::format("NPC placement ID {} is duplicated in scenes {} and {}", p.placement_id,
                                           at->second, scene_id));
        }
    }
    for (const auto& b : document_.npc_bindings) {
        const auto found = scene_of.find(std::string_view(b.placement_id));
        if (found == scene_of.end())
            return invalid(fmt::format("quest {} binds to missing NPC placement {}", b.quest_id, b.placement_id));
        // The placement exists but under another scene. Without this test the row would be indexed
        // under a scene where that NPC does not stand.
        if (found->second != b.scene_id)
            return invalid(
                fmt::format("quest {} binds NPC placement {} to scene {}, but the placement belongs to scene {}",
                            b.quest_id, b.placement_id, b.scene_id, found->second));
    }
    // Bound candidates were covered through their rows above, but ambiguous ones have no rows, so
    // the references are walked too.
    for (const auto& q : document_.quests) {
        std::optional<QuestCatalogError> missing;
        for_each_reference(q, [&](const QuestNpcReference& r, std::string_view) {
            for (const auto& c : r.candidate_placement_ids) {
                // The callback cannot return from the enclosing function, so it records the first
                // missing candidate and ignores later ones; the loop reports it after the walk.
                if (!missing && !scene_of.contains(std::string_view(c)))
                    missing = QuestCatalogError::invalid(
                        fmt::format("quest {} has missing candidate NPC placement {}", q.id, c));
            }
        });
        if (missing) return Failure(std::move(*missing));
    }
    return {};
}

// Gives a null pointer for an unknown ID. Otherwise it points into the catalog's own list and must
// not outlive it.
const QuestDefinition* QuestCatalog::quest(std::string_view id) const {
    const auto found = quest_index_.find(id);
    return found == quest_index_.end() ? nullptr : &document_.quests[found->second];
}

// A quest without bindings and an ID that does not exist both give an empty range, so use `quest`
// to tell them apart.
QuestCatalog::BindingRows QuestCatalog::bindings_for_quest(std::string_view quest_id) const {
    const auto found = bindings_by_quest_.find(quest_id);
    if (found == bindings_by_quest_.end()) return rows({});
    return rows(found->second);
}

// The scene is looked up before the placement, so a placement ID paired with the wrong scene finds
// nothing.
QuestCatalog::BindingRows QuestCatalog::bindings_for_npc(std::uint32_t scene_id, std::string_view placement_id) const {
    const auto scene = bindings_by_npc_.find(scene_id);
    if (scene == bindings_by_npc_.end()) return rows({});
    const auto found = scene->second.find(placement_id);
    if (found == scene->second.end()) return rows({});
    return rows(found->second);
}

QuestCatalog::QuestIds QuestCatalog::quest_ids_for_npc_role(std::uint32_t scene_id, std::string_view placement_id,
                                                            QuestNpcRole role) const {
    // The filter is a lazy view: roles are compared while the caller iterates, so the catalog has
    // to stay alive until then. No quest ID appears twice, because `check_bindings` refuses a
    // second row with the same quest, role and placement.
    return QuestIds(std::ranges::filter_view(bindings_for_npc(scene_id, placement_id), RoleIs{role}), QuestIdOf{});
}

// A faulty catalog is reported before the placement text is even read. Errors in the placements
// get their own error kind, while a mismatch between the two texts is reported as an invalid
// catalog.
std::expected<QuestCatalog, QuestCatalogError> load_quest_catalog_from(std::string_view catalog_text,
                                                                       std::string_view placement_text) {
    auto catalog = parse_quest_catalog(catalog_text);
    if (!catalog) return catalog;
    const auto placements = npcs::parse_npc_placements(placement_text);
    if (!placements) return Failure(QuestCatalogError::npc_placements(placements.error()));
    if (auto r = catalog->validate_npc_bindings(*placements); !r) return Failure(std::move(r.error()));
    return catalog;
}

// Takes both texts from the embedded documents and parses them anew on each call, so callers
// should keep the result.
std::expected<QuestCatalog, QuestCatalogError> load_quest_catalog() {
    return load_quest_catalog_from(embedded::embedded_text(QUEST_CATALOG_DOCUMENT),
                                   embedded::embedded_text(npcs::NPC_PLACEMENT_DOCUMENT));
}

namespace {

// Copies the text in one pass and resumes behind each hit, so inserted text is not searched again:
// replacing `&amp;` in `&amp;amp;` gives `&amp;`. `from` must not be empty, or the position would
// never advance.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (auto hit = text.find(from); hit != std::string::npos; hit = text.find(from, pos)) {
        out.append(text, pos, hit - pos);
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text, pos);
    return out;
}

}  // namespace

std::string plain_quest_text(std::string_view text) {
    // Breaks are turned into line feeds before tags are removed, or they would vanish with them.
    // Only these two spellings count; `<br/>` is dropped like other tags and leaves no line break.
    std::string s = replace_all(replace_all(std::string(text), "<br>", "\n"), "<BR>", "\n");
    std::replace(s.begin(), s.end(), '`', '\'');
    std::string untagged;
    untagged.reserve(s.size());
    // Everything from `<` through the next `>` is dropped. If no `>` follows, the rest of the text
    // goes with it.
    bool in_tag = false;
    for (char c : s) {
        if (in_tag)
            in_tag = c != '>';
        else if (c == '<')
            in_tag = true;
        else
            untagged.push_back(c);
    }
    // "&amp;" first, so a twice-encoded entity comes out decoded twice.
    constexpr std::pair<std::string_view, std::string_view> ENTITIES[] = {
        {"&amp;", "&"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&lt;", "<"}, {"&gt;", ">"},
    };
    // Entities are decoded after the tags are gone, so `&lt;b&gt;` survives as the visible text
    // `<b>`. With `&amp;` first, `&amp;lt;` becomes `&lt;` and then `<`.
    for (const auto& [entity, plain] : ENTITIES) untagged = replace_all(std::move(untagged), entity, plain);
    std::string out;
    std::string_view rest = untagged;
    while (true) {
        const auto end = rest.find('\n');
        // On the last line `end` is `npos`, and `substr` then takes all that remains.
        auto line = rest.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        line = engine::text::trim(line);
        if (!line.empty()) {
            // The line feed goes in only between kept lines, so the result neither starts nor ends
            // with one, and blank lines disappear: ` a `, an empty line and `b` come out as two
            // lines, `a` and `b`.
            if (!out.empty()) out.push_back('\n');
            out.append(line);
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return out;
}

}  // namespace yeln_content::quests
