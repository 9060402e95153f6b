/*
 * Maps four structs to their JSON keys, one table for each, for the decoder that reads response
 * bodies. The pointer parameter has no name and its value is not used: its type alone selects the
 * overload.
 */
#include "yeln_net_client/http/records.hpp"

namespace yeln_net_client {

using namespace engine::json;

const RecordDesc& json_record_desc(const SocialCharacterSummary*) {
    using T = SocialCharacterSummary;
    // Both tables are static because the function returns a reference, which must outlive the
    // call. The quoted keys are the server's spelling, so renaming a struct member must not change
    // them.
    static constexpr FieldDesc fields[] = {
        required<&T::character_id>("characterId"), required<&T::name>("name"),
        required<&T::class_id>("classId"),         required<&T::level>("level"),
        required<&T::region_res_id>("regionResId"),
    };
    static constexpr RecordDesc desc = record("SocialCharacterSummary", fields);
    return desc;
}

const RecordDesc& json_record_desc(const SocialResponse*) {
    using T = SocialResponse;
    // Neither list is marked required, unlike the fields of the summaries. load_social passes both
    // on.
    static constexpr FieldDesc fields[] = {
        defaulted<&T::friend_details>("friendDetails"),
        defaulted<&T::blacklist_details>("blacklistDetails"),
    };
    static constexpr RecordDesc desc = record("SocialResponse", fields);
    return desc;
}

const RecordDesc& json_record_desc(const RankingsRowDto*) {
    using T = RankingsRowDto;
    static constexpr FieldDesc fields[] = {
        required<&T::id>("id"),
        required<&T::name>("name"),
        required<&T::level>("level"),
        required<&T::experience>("experience"),
        required<&T::class_id>("classId"),
        required<&T::level_reached_at>("levelReachedAt"),
    };
    static constexpr RecordDesc desc = record("RankingsRowDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const VersionManifest*) {
    using T = VersionManifest;
    // The message is the one field here not marked required.
    static constexpr FieldDesc fields[] = {
        required<&T::latest_version>("latestVersion"),
        required<&T::minimum_version>("minimumVersion"),
        required<&T::download_url>("downloadUrl"),
        optional_tail<&T::message>("message"),
    };
    static constexpr RecordDesc desc = record("VersionManifest", fields);
    return desc;
}

}  // namespace yeln_net_client
