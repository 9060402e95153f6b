/*
 * Maps saved language codes to a fixed set and derives file names and fallbacks from it. Every
 * lookup goes through one table indexed by the numeric code, and normalize turns free text into
 * such a code, with English for input it does not know.
 */
#include "yeln_dfm/language.hpp"

#include <algorithm>

#include "engine/core/text.hpp"
#include "yeln_dfm/text.hpp"

namespace yeln_dfm {
inline namespace language {

namespace {
struct Row {
    std::string_view shown;
    std::string_view archive;
    std::string_view embedded;  // empty: none
};
// Rows must stay in the order of the Code values, because row() indexes by code and normalize
// casts a row index back to a Code.
constexpr std::array<Row, DfmLanguageCode::COUNT> ROWS = {{
    {"eng", "ENG", ""},
    {"fra", "FRA", "language_fra.xml"},
    {"deu", "DEU", "language_deu.xml"},
    {"esp", "ESP", "language_esp.xml"},
    {"pol", "POL", "language_pol.xml"},
    {"rus", "RUS", "language_rus.xml"},
    {"tha", "THA", "language_tha.xml"},
    {"twn", "TWN", ""},
    {"chn", "CHN", ""},
}};
const Row& row(DfmLanguageCode c) { return ROWS[c.code()]; }
}  // namespace

DfmLanguageCode DfmLanguageCode::normalize(std::string_view saved) {
    const std::string lower = engine::text::ascii_lower(text::trim(saved));
    if (lower.size() != 3) return eng;
    if (lower == "ger") return deu;
    if (lower == "spa") return esp;
    // Row 0 is skipped because "eng" is also the result when nothing matches.
    for (std::size_t i = 1; i < ROWS.size(); ++i) {
        if (ROWS[i].shown == lower) return static_cast<Code>(i);
    }
    return eng;
}

std::vector<DfmLanguageCode> DfmLanguageCode::fallback_order() const {
    std::vector<DfmLanguageCode> order{*this};
    // The language itself comes first and is not repeated: fra gives fra, eng, twn, chn, while twn
    // gives twn, eng, chn.
    for (DfmLanguageCode c : {DfmLanguageCode(eng), DfmLanguageCode(twn), DfmLanguageCode(chn)}) {
        if (std::find(order.begin(), order.end(), c) == order.end()) order.push_back(c);
    }
    return order;
}

std::array<std::string, 2> DfmLanguageCode::path_candidates() const {
    const std::string code(archive_code());
    return {"CONFIGUPDATE\\LANGUAGE_" + code + ".XML", "CONFIG\\LANGUAGE_" + code + ".XML"};
}

std::string_view DfmLanguageCode::as_str() const { return row(*this).shown; }
std::string_view DfmLanguageCode::archive_code() const { return row(*this).archive; }

std::optional<std::string_view> DfmLanguageCode::embedded_bundle_name() const {
    const auto name = row(*this).embedded;
    if (name.empty()) return std::nullopt;
    return name;
}

}  // namespace language
}  // namespace yeln_dfm
