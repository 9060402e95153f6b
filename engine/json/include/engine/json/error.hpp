#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine::json {

// What went wrong, for callers that branch on it; the text is what users see.
enum class ErrorKind : std::uint8_t {
    Syntax,            // malformed JSON text
    RecursionLimit,    // nesting deeper than the reader allows
    TrailingCharacters,
    MissingField,
    DuplicateField,
    InvalidLength,
    InvalidType,
    InvalidValue,
    UnknownVariant,
    UnknownField,      // a key that a strict record does not list
};

struct Position {
    std::uint32_t line = 0;    // from 1
    std::uint32_t column = 0;  // from 1 (0 only before the first byte)
    friend bool operator==(const Position&, const Position&) = default;
};

class Error {
public:
    Error(ErrorKind kind, std::string text, std::optional<Position> position = std::nullopt);

    ErrorKind kind() const { return kind_; }
    // The text without the position.
    const std::string& text() const { return text_; }
    const std::optional<Position>& position() const { return position_; }
    // The full message: the text, then " at line L column C" when read from text.
    const std::string& message() const { return message_; }

private:
    ErrorKind kind_;
    std::string text_;
    std::optional<Position> position_;
    std::string message_;
};

}  // namespace engine::json
