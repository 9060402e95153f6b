#pragma once
// The error of every content loader and validator.

#include <string>
#include <utility>

namespace yeln_content::error {

class ContentError {
public:
    enum class Kind { Parse, InvalidValue };

    static ContentError parse(std::string text) { return ContentError(Kind::Parse, std::move(text)); }
    static ContentError invalid_value(std::string text) { return ContentError(Kind::InvalidValue, std::move(text)); }

    Kind kind() const { return kind_; }
    // The carried message, without the kind's prefix.
    const std::string& text() const { return text_; }
    // Display form: "Parse error: …" or "Invalid value: …".
    std::string message() const;

    bool operator==(const ContentError&) const = default;

private:
    ContentError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
    Kind kind_;
    std::string text_;
};

}  // namespace yeln_content::error

namespace yeln_content {
using error::ContentError;
}  // namespace yeln_content
