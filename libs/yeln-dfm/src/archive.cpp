/*
 * Finds and loads form documents and texture paths through a DfmFileSource. The in-memory source
 * keys its map by a folded path, so lookups ignore ASCII case and the kind of slash. Listing
 * probes the fixed table of form paths; loading reads one file, decodes its bytes and parses the
 * text; loading them all chains the two and orders the results by path. Texture lookup builds a
 * list of candidate paths and returns the first one the source has.
 */
#include "yeln_dfm/archive.hpp"

#include <algorithm>

#include "engine/unicode/unicode.hpp"
#include "yeln_dfm/parser.hpp"

namespace yeln_dfm {
inline namespace archive {

// Listing and load_all_dfm_documents see only the forms named here, while load_dfm_document takes
// a path directly. The order is not alphabetical throughout: FORMFORUM stands before FORMFORGE.
const std::array<std::string_view, 65> DFM_FORM_PATHS = {
    "INTERFACE\\FORMACHIEVEMENT.DFM",
    "INTERFACE\\FORMACTIVITY.DFM",
    "INTERFACE\\FORMAUTOREPLY.DFM",
    "INTERFACE\\FORMAUTOSKILL.DFM",
    "INTERFACE\\FORMBACKPACK.DFM",
    "INTERFACE\\FORMBACKPACKEX.DFM",
    "INTERFACE\\FORMBUYCRYSTAL.DFM",
    "INTERFACE\\FORMCHANGECHATMENU.DFM",
    "INTERFACE\\FORMCHAT.DFM",
    "INTERFACE\\FORMCHATROOM.DFM",
    "INTERFACE\\FORMCHECKCHATMENU.DFM",
    "INTERFACE\\FORMCLASS.DFM",
    "INTERFACE\\FORMDAILYQUEST.DFM",
    "INTERFACE\\FORMDOEMOTION.DFM",
    "INTERFACE\\FORMEMOTE.DFM",
    "INTERFACE\\FORMEQUIP.DFM",
    "INTERFACE\\FORMEQUIPMAKE.DFM",
    "INTERFACE\\FORMESCMENU.DFM",
    "INTERFACE\\FORMEXPBAR.DFM",
    "INTERFACE\\FORMFEELING.DFM",
    "INTERFACE\\FORMFORUM.DFM",
    "INTERFACE\\FORMFORGE.DFM",
    "INTERFACE\\FORMGODBEFALL.DFM",
    "INTERFACE\\FORMHERO.DFM",
    "INTERFACE\\FORMHEROLOG.DFM",
    "INTERFACE\\FORMHEROSELECT.DFM",
    "INTERFACE\\FORMINPUT.DFM",
    "INTERFACE\\FORMINTRODUCTION.DFM",
    "INTERFACE\\FORMITEMARRANGE.DFM",
    "INTERFACE\\FORMLADDER.DFM",
    "INTERFACE\\FORMLOADING.DFM",
    "INTERFACE\\FORMLOGIN.DFM",
    "INTERFACE\\FORMLOGINMSG.DFM",
    "INTERFACE\\FORMMAIL.DFM",
    "INTERFACE\\FORMMAIN.DFM",
    "INTERFACE\\FORMMAP.DFM",
    "INTERFACE\\FORMMESSAGEBOX.DFM",
    "INTERFACE\\FORMMSN.DFM",
    "INTERFACE\\FORMARMYMANAGE.DFM",
    "INTERFACE\\FORMMBUILDINGLAYOUT.DFM",
    "INTERFACE\\FORMMULTIUSE.DFM",
    "INTERFACE\\FORMNEWMULTIUSE.DFM",
    "INTERFACE\\FORMNEWHOTKEY.DFM",
    "INTERFACE\\FORMNUMHOTKEY.DFM",
    "INTERFACE\\FORMFUNCHOTKEY.DFM",
    "INTERFACE\\FORMSYSHOTKEY.DFM",
    "INTERFACE\\FORMMISCHOTKEY.DFM",
    "INTERFACE\\FORMOPTIONPLUS.DFM",
    "INTERFACE\\FORMP2P.DFM",
    "INTERFACE\\FORMPARTY.DFM",
    "INTERFACE\\FORMPET.DFM",
    "INTERFACE\\FORMPLAYERBROWSE.DFM",
    "INTERFACE\\FORMQUEST.DFM",
    "INTERFACE\\FORMRADAR.DFM",
    "INTERFACE\\FORMRUNBAR.DFM",
    "INTERFACE\\FORMSERVERLIST.DFM",
    "INTERFACE\\FORMSK2.DFM",
    "INTERFACE\\FORMSPCTRL.DFM",
    "INTERFACE\\FORMSTALL.DFM",
    "INTERFACE\\FORMSTATUS.DFM",
    "INTERFACE\\FORMSHOP.DFM",
    "INTERFACE\\FORMTARGET.DFM",
    "INTERFACE\\FORMTOOLTIP.DFM",
    "INTERFACE\\FORMWATCHPLAYER.DFM",
    "INTERFACE\\FORMWORLDMAP.DFM",
};

namespace {
// The catalog's matching: a-z folded, '/' as '\\'.
std::string fold_path(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == '/') c = '\\';
    }
    return out;
}
}  // namespace

// A path that folds to an existing key replaces that entry: adding interface/a.dfm and then
// INTERFACE\A.DFM leaves one file with the second bytes.
void InMemoryDfmFileSource::add(std::string_view game_path, std::vector<std::uint8_t> bytes) {
    files_[fold_path(game_path)] = std::move(bytes);
}

void InMemoryDfmFileSource::add(std::string_view game_path, std::string_view text) {
    add(game_path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Hands out a copy of the stored bytes. A stored empty file gives an empty vector, which differs
// from the nullopt of an absent one.
std::optional<std::vector<std::uint8_t>> InMemoryDfmFileSource::read_file_by_path(std::string_view game_path) const {
    auto it = files_.find(fold_path(game_path));
    if (it == files_.end()) return std::nullopt;
    return it->second;
}

bool InMemoryDfmFileSource::has_file_by_path(std::string_view game_path) const {
    return files_.contains(fold_path(game_path));
}

// A missing file and a text that does not parse both end as nullopt; the parser's error message is
// dropped here.
std::optional<DfmDocument> load_dfm_document(const DfmFileSource& source, std::string_view path) {
    auto bytes = source.read_file_by_path(path);
    if (!bytes) return std::nullopt;
    auto doc = parse_dfm_document(path, decode_dfm_text(*bytes));
    if (!doc) return std::nullopt;
    return std::move(*doc);
}

std::vector<DfmDocument> load_all_dfm_documents(const DfmFileSource& source) {
    std::vector<DfmDocument> docs;
    for (const auto& path : list_available_dfm_paths(source)) {
        // A form that is present but fails to load is left out and the others still load, so the
        // result can be shorter than the list of available paths.
        if (auto doc = load_dfm_document(source, path)) docs.push_back(std::move(*doc));
    }
    // Sorting is needed because the table is not in path order. The comparison is bytewise on the
    // path as the table spells it.
    std::stable_sort(docs.begin(), docs.end(), [](const DfmDocument& a, const DfmDocument& b) { return a.path < b.path; });
    return docs;
}

std::vector<std::string> list_available_dfm_paths(const DfmFileSource& source) {
    std::vector<std::string> out;
    for (auto path : DFM_FORM_PATHS) {
        if (source.has_file_by_path(path)) out.emplace_back(path);
    }
    return out;
}

std::optional<std::string> resolve_texture_path(std::string_view texture_name, const DfmFileSource& source) {
    std::string slashed(texture_name);
    std::replace(slashed.begin(), slashed.end(), '/', '\\');
    const std::string upper = engine::unicode::to_upper(slashed);
    const std::size_t cut = upper.rfind('\\');
    const std::string file = cut == std::string::npos ? upper : upper.substr(cut + 1);
    const bool renamed = file == "LOGO2.DDS";

    std::vector<std::string> candidates;
    if (upper.size() > 9 && upper.starts_with("INTERFACE\\")) {
        candidates.push_back(upper);
    } else {
        candidates.push_back(upper);
        candidates.push_back("INTERFACE\\" + upper);
        candidates.push_back("INTERFACE\\GCGENERAL\\" + file);
    }
    // Appended last, so a LOGO2.DDS that exists at an earlier candidate is still preferred.
    if (renamed) candidates.emplace_back("INTERFACE\\GCGENERAL\\LOGOFORCHAR.DDS");
    for (auto& c : candidates) {
        if (source.has_file_by_path(c)) return std::move(c);
    }
    return std::nullopt;
}

}  // namespace archive
}  // namespace yeln_dfm
