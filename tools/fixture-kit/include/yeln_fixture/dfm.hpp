#pragma once
// Form files (.DFM) as form text: objects with properties, skin commands and
// child objects.
//
//   auto text = DfmObject("FormChat", "TFORM").num("Width", 300)
//                   .child(DfmObject("Send", "GUIBUTTON").str("Caption", "Send")
//                              .command("BkImage", "\"GCGENERAL\\\\gcButton.dds\", 0, 0, 80, 24"))
//                   .text();

#include <string>
#include <string_view>
#include <vector>

namespace yeln_fixture {

// One object of a form file.
class DfmObject {
  public:
    DfmObject(std::string name, std::string class_name);

    DfmObject& num(std::string_view property, double value);
    DfmObject& str(std::string_view property, std::string_view value);
    DfmObject& boolean(std::string_view property, bool value);
    // As written, unquoted (a bare word, a set in brackets).
    DfmObject& raw(std::string_view property, std::string_view text);
    DfmObject& list(std::string_view property, const std::vector<double>& numbers);
    // Arguments as written: `"GCFORM.DDS", 1`.
    DfmObject& command(std::string_view name, std::string_view arguments);
    // Left, Top, Width and Height in one call.
    DfmObject& bounds(double left, double top, double width, double height);
    DfmObject& child(DfmObject object);

    const std::string& name() const { return name_; }
    std::string text() const;

  private:
    void write(std::string& out, int depth) const;
    std::string name_;
    std::string class_name_;
    std::vector<std::string> lines_;
    std::vector<DfmObject> children_;
};

// A quoted form-text string (quotes and backslashes escaped).
std::string dfm_quoted(std::string_view text);

}  // namespace yeln_fixture
