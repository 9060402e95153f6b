/*
 * Keeps the known form documents and the open instances under upper-cased names, and hands out the
 * z values that put a raised window above the others. Ordinary and stay-on-top windows live in two
 * bands with different bases but share one counter. When that counter would carry an ordinary
 * window up to the loading screen's z, the raised windows are renumbered from 1 in their present
 * order and counting goes on from there.
 */
#include "yeln_dfm_client/form/lifecycle.hpp"

#include <algorithm>

#include "engine/core/text.hpp"

namespace yeln_dfm_client::form::lifecycle {

std::string form_key_of_path(std::string_view path) {
    // Only a backslash separates directories: ui\FormShop.dfm becomes FORMSHOP.DFM, whereas a path
    // with forward slashes is kept whole.
    const auto slash = path.rfind('\\');
    return engine::text::ascii_upper(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

void DfmFormRegistry::register_document(yeln_dfm::DfmDocument document) {
    // Key and object name are taken before the document is moved into the record. A second
    // document with the same file name replaces the first.
    std::string key = form_key_of_path(document.path);
    std::string object_name = engine::text::ascii_upper(document.root.name);
    forms.insert_or_assign(key, DfmFormRecord{key, std::move(object_name), std::move(document)});
}

std::optional<engine::Entity> DfmFormRegistry::get_instance(std::string_view form_name) const {
    const auto it = instances.find(engine::text::ascii_upper(form_name));
    if (it == instances.end()) return std::nullopt;
    return it->second;
}

bool DfmFormRegistry::is_open(std::string_view form_name) const {
    return instances.contains(engine::text::ascii_upper(form_name));
}

const DfmFormRecord* DfmFormRegistry::record(std::string_view form_name) const {
    const auto it = forms.find(engine::text::ascii_upper(form_name));
    return it == forms.end() ? nullptr : &it->second;
}

std::vector<WindowStackEntry> compact_window_stack(std::vector<WindowStackEntry> entries) {
    // Offsets 5, 9 and 40 become 1, 2 and 3. Entries of both bands are numbered in one run, and
    // equal offsets keep the order they came in.
    std::ranges::stable_sort(entries, {}, &WindowStackEntry::offset);
    std::int32_t next = 0;
    for (auto& entry : entries) entry.offset = ++next;
    return entries;
}

namespace {

// The windows raised so far, by band; HUD forms and the loading screen stand
// outside both bands and keep their values.
std::vector<WindowStackEntry> raised_windows(FormZIndices& roots) {
    std::vector<WindowStackEntry> entries;
    for (auto [entity, z] : roots) {
        const std::int32_t value = z->value;
        if (value > WINDOW_Z_BASE && value < LOADING_FORM_Z) {
            entries.push_back({entity, WINDOW_Z_BASE, value - WINDOW_Z_BASE});
        } else if (value > STAY_ON_TOP_Z_BASE) {
            entries.push_back({entity, STAY_ON_TOP_Z_BASE, value - STAY_ON_TOP_Z_BASE});
        }
    }
    return entries;
}

}  // namespace

std::int32_t next_window_z(engine::ResMut<DfmWindowZCounter>& counter, bool stay_on_top,
                           FormZIndices& roots) {
    // Counted in 64 bits, so adding one cannot overflow even at the counter's highest value.
    std::int64_t next = std::int64_t{counter->value} + 1;
    // Tested against the ordinary band even for a stay-on-top window, because both bands use the
    // same counter.
    if (WINDOW_Z_BASE + next >= LOADING_FORM_Z) {
        const auto compacted = compact_window_stack(raised_windows(roots));
        for (const auto& entry : compacted) {
            if (auto item = roots.get(entry.entity))
                std::get<1>(*item).set_if_neq(engine::ZIndex{entry.base + entry.offset});
        }
        // One past the highest offset just given out, so the new window still ends up in front.
        next = static_cast<std::int64_t>(compacted.size()) + 1;
    }
    counter.write().value = static_cast<std::int32_t>(next);
    return (stay_on_top ? STAY_ON_TOP_Z_BASE : WINDOW_Z_BASE) + static_cast<std::int32_t>(next);
}

std::int32_t bring_to_front(engine::Entity form_root, engine::ResMut<DfmWindowZCounter>& counter,
                            bool stay_on_top, FormZIndices& roots) {
    // May renumber the other windows first, so the root's z has to be set after this call.
    const std::int32_t z = next_window_z(counter, stay_on_top, roots);
    if (auto item = roots.get(form_root)) std::get<1>(*item).set_if_neq(engine::ZIndex{z});
    return stay_on_top ? STAY_ON_TOP_Z_BASE : WINDOW_Z_BASE;
}

}  // namespace yeln_dfm_client::form::lifecycle
