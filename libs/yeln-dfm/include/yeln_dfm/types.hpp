#pragma once
// The parsed form tree: documents, object nodes, properties, commands and values.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace yeln_dfm {
inline namespace types {

// One property or argument value. The variants keep the order the form files
// define: Bool, Number, String, List, Raw.
class DfmValue {
public:
    enum class Kind { Bool, Number, String, List, Raw };
    using List = std::vector<DfmValue>;
    struct Raw {
        std::string text;
        bool operator==(const Raw&) const = default;
    };

    DfmValue() : value_(Raw{}) {}
    static DfmValue boolean(bool b) { return DfmValue(std::in_place_index<0>, b); }
    static DfmValue number(double n) { return DfmValue(std::in_place_index<1>, n); }
    static DfmValue string(std::string s) { return DfmValue(std::in_place_index<2>, std::move(s)); }
    static DfmValue list(List items) { return DfmValue(std::in_place_index<3>, std::move(items)); }
    static DfmValue raw(std::string text) { return DfmValue(std::in_place_index<4>, Raw{std::move(text)}); }

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    const bool* as_bool() const { return std::get_if<0>(&value_); }
    const double* as_number() const { return std::get_if<1>(&value_); }
    const std::string* as_string() const { return std::get_if<2>(&value_); }
    const List* as_list() const { return std::get_if<3>(&value_); }
    // The text of a Raw value.
    const std::string* as_raw() const {
        const Raw* r = std::get_if<4>(&value_);
        return r != nullptr ? &r->text : nullptr;
    }

    bool operator==(const DfmValue&) const = default;

private:
    using Storage = std::variant<bool, double, std::string, List, Raw>;
    template <std::size_t I, class Arg>
    DfmValue(std::in_place_index_t<I> tag, Arg&& arg) : value_(tag, std::forward<Arg>(arg)) {}
    Storage value_;
};

struct DfmProperty {
    std::string name;
    DfmValue value;
    bool operator==(const DfmProperty&) const = default;
};

struct DfmCommand {
    std::string name;
    std::vector<DfmValue> arguments;
    bool operator==(const DfmCommand&) const = default;
};

// Same length and equal bytes once A-Z are folded to a-z.
bool property_name_eq(std::string_view a, std::string_view b);

struct DfmObjectNode {
    std::string name;
    std::string class_name;
    std::vector<DfmProperty> properties;
    std::vector<DfmCommand> commands;
    std::vector<DfmObjectNode> children;
    std::vector<std::string> unparsed_lines;

    // Each accessor looks at the first property (or command) of that name only.
    const DfmValue* get_property(std::string_view name) const;
    std::optional<std::string_view> get_string_property(std::string_view name) const;
    std::optional<bool> get_boolean_property(std::string_view name) const;
    std::optional<double> get_numeric_property(std::string_view name) const;
    const DfmCommand* get_command(std::string_view name) const;
};

struct DfmDocument {
    std::string path;
    DfmObjectNode root;
};

// The parser's node under construction.
struct MutableNode {
    std::string name;
    std::string class_name;
    std::vector<DfmProperty> properties;
    std::vector<DfmCommand> commands;
    std::vector<MutableNode> children;
    std::vector<std::string> unparsed_lines;
};

DfmObjectNode freeze_node(MutableNode node);

}  // namespace types
}  // namespace yeln_dfm
