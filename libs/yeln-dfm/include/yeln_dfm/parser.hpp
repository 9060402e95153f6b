#pragma once
// Form text: decoding of form-file bytes and the line-oriented object-tree parser.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "yeln_dfm/types.hpp"

namespace yeln_dfm {
inline namespace parser {

// Objects nested deeper than this are dropped (with a warning) together with
// everything inside them; real forms nest a handful of levels.
inline constexpr std::size_t MAX_OBJECT_DEPTH = 128;
// Lists nested deeper than this stay Raw text.
inline constexpr std::size_t MAX_LIST_DEPTH = 32;

// Why a form text gave no document; message() is the text shown for it.
class DfmError {
public:
    enum class Kind { NoRootObject };
    DfmError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
    Kind kind() const { return kind_; }
    const std::string& message() const { return message_; }

private:
    Kind kind_;
    std::string message_;
};

// Valid UTF-8 as is, else by byte-order mark, else Big5; leading U+FEFF removed.
std::string decode_dfm_text(std::span<const std::uint8_t> bytes);

std::expected<DfmDocument, DfmError> parse_dfm_document(std::string_view path, std::string_view text);

DfmValue parse_dfm_value(std::string_view text);

// Splits at commas outside quotes and parentheses; pieces are trimmed.
std::vector<std::string> split_top_level(std::string_view text);

bool is_valid_identifier(std::string_view text);
bool is_number(std::string_view text);

}  // namespace parser
}  // namespace yeln_dfm
