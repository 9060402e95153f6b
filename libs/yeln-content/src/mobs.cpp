/*
 * Tests whether a texture name is a mob's stem plus two digits, and ties the JSON keys of a mob
 * template to its members.
 */
#include "yeln_content/mobs.hpp"

#include "engine/core/text.hpp"

namespace yeln_content::mobs {

bool is_numeric_mob_chroma_texture(std::string_view mob_stem, std::string_view texture_name) {
    const std::string stem = engine::text::ascii_upper(mob_stem);
    const std::string texture = engine::text::ascii_upper(texture_name);
    // Both names are upper-cased first, so stem ab12 accepts AB1207 but not AB127. The length test
    // also guarantees that the two characters read below exist.
    if (texture.size() != stem.size() + 2 || !std::string_view(texture).starts_with(stem)) return false;
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    return is_digit(texture[texture.size() - 2]) && is_digit(texture[texture.size() - 1]);
}

const engine::json::RecordDesc& json_record_desc(const MobTemplateDefinition*) {
    using namespace engine::json;
    using T = MobTemplateDefinition;
    static constexpr FieldDesc fields[] = {
        required<&T::template_id>("template_id"),
        required<&T::display_name>("display_name"),
        required<&T::model_stem>("model_stem"),
        optional_tail<&T::texture_stem>("texture_stem"),
        defaulted<&T::level>("level"),
    };
    static constexpr RecordDesc desc = record("MobTemplateDefinition", fields);
    return desc;
}

}  // namespace yeln_content::mobs
