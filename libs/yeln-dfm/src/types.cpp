/*
 * Answers name lookups on DFM object nodes and turns the mutable tree into its final form. The
 * typed getters go through get_property, so they share its name matching and report a value of the
 * wrong type just like a missing one.
 */
#include "yeln_dfm/types.hpp"

#include <algorithm>

namespace yeln_dfm {
inline namespace types {

namespace {
// Folds ASCII letters only, independent of locale; other bytes must match exactly.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool property_name_eq(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

// The first match in stored order wins if a name repeats. The pointer leads into properties, so
// changing that vector can invalidate it.
const DfmValue* DfmObjectNode::get_property(std::string_view wanted) const {
    auto it = std::find_if(properties.begin(), properties.end(),
                           [&](const DfmProperty& p) { return property_name_eq(p.name, wanted); });
    return it != properties.end() ? &it->value : nullptr;
}

std::optional<std::string_view> DfmObjectNode::get_string_property(std::string_view wanted) const {
    const DfmValue* v = get_property(wanted);
    if (v == nullptr || v->as_string() == nullptr) return std::nullopt;
    // A view of the node's own string, valid only as long as the node keeps it.
    return std::string_view(*v->as_string());
}

std::optional<bool> DfmObjectNode::get_boolean_property(std::string_view wanted) const {
    const DfmValue* v = get_property(wanted);
    if (v == nullptr || v->as_bool() == nullptr) return std::nullopt;
    return *v->as_bool();
}

std::optional<double> DfmObjectNode::get_numeric_property(std::string_view wanted) const {
    const DfmValue* v = get_property(wanted);
    if (v == nullptr || v->as_number() == nullptr) return std::nullopt;
    return *v->as_number();
}

const DfmCommand* DfmObjectNode::get_command(std::string_view wanted) const {
    auto it = std::find_if(commands.begin(), commands.end(),
                           [&](const DfmCommand& c) { return property_name_eq(c.name, wanted); });
    return it != commands.end() ? &*it : nullptr;
}

// Takes the node by value and moves its parts out, so a caller that passes an rvalue avoids
// copying the tree. Children keep their order.
DfmObjectNode freeze_node(MutableNode node) {
    DfmObjectNode out;
    out.name = std::move(node.name);
    out.class_name = std::move(node.class_name);
    out.properties = std::move(node.properties);
    out.commands = std::move(node.commands);
    out.unparsed_lines = std::move(node.unparsed_lines);
    out.children.reserve(node.children.size());
    // The parser bounds the nesting depth, so this recursion is bounded too.
    for (auto& child : node.children) out.children.push_back(freeze_node(std::move(child)));
    return out;
}

}  // namespace types
}  // namespace yeln_dfm
