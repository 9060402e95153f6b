/*
 * Builds a tree of named objects and prints it as indented DFM-style text. The property setters
 * format their value and pass it to raw, which stores a finished line, so nothing is left to
 * convert when text walks the tree. Setting a property twice keeps both lines.
 */
#include "yeln_fixture/dfm.hpp"

#include <fmt/format.h>

#include "engine/core/text.hpp"

namespace yeln_fixture {

namespace {

std::string number_text(double value) {
    return engine::text::format_shortest_plain(value);
}

}  // namespace

std::string dfm_quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        // Quotes and backslashes get a backslash in front, so a"b is stored as "a\"b" with its
        // outer quotes.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

DfmObject::DfmObject(std::string name, std::string class_name)
    : name_(std::move(name)), class_name_(std::move(class_name)) {}

DfmObject& DfmObject::num(std::string_view property, double value) {
    return raw(property, number_text(value));
}

DfmObject& DfmObject::str(std::string_view property, std::string_view value) {
    return raw(property, dfm_quoted(value));
}

DfmObject& DfmObject::boolean(std::string_view property, bool value) {
    return raw(property, value ? "True" : "False");
}

// The text goes in as given, so a string value must already be quoted; str does that.
DfmObject& DfmObject::raw(std::string_view property, std::string_view text) {
    lines_.push_back(fmt::format("{} = {}", property, text));
    return *this;
}

DfmObject& DfmObject::list(std::string_view property, const std::vector<double>& numbers) {
    std::string items;
    // The separator is added once something has been written, so there is no leading comma and an
    // empty vector gives "()".
    for (double n : numbers) items += (items.empty() ? "" : ", ") + number_text(n);
    return raw(property, "(" + items + ")");
}

DfmObject& DfmObject::command(std::string_view name, std::string_view arguments) {
    // Commands share the list with the properties, so both print in the order they were added.
    lines_.push_back(fmt::format("{}({})", name, arguments));
    return *this;
}

DfmObject& DfmObject::bounds(double left, double top, double width, double height) {
    return num("Left", left).num("Top", top).num("Width", width).num("Height", height);
}

DfmObject& DfmObject::child(DfmObject object) {
    children_.push_back(std::move(object));
    return *this;
}

void DfmObject::write(std::string& out, int depth) const {
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    out += fmt::format("{}object {}: {}\n", indent, name_, class_name_);
    for (const auto& line : lines_) out += indent + "  " + line + "\n";
    // Children print after the object's own lines, even if they were added before some of them.
    for (const auto& c : children_) c.write(out, depth + 1);
    out += indent + "end\n";
}

std::string DfmObject::text() const {
    std::string out;
    write(out, 0);
    return out;
}

}  // namespace yeln_fixture
