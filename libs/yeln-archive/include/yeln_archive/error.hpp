#pragma once
// Failures of the archive module. Each carries one fixed message; the display
// form is the message alone.

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace yeln_archive {

namespace detail {
class MessageText {
public:
    explicit MessageText(std::string message) : message_(std::move(message)) {}
    const std::string& message() const { return message_; }
    bool operator==(const MessageText&) const = default;

protected:
    // TypeName { message: "…" }
    std::string debug_form(std::string_view type_name) const;

private:
    std::string message_;
};
}  // namespace detail

// Loading the catalog, parsing an index, extracting a payload entry.
class ArchiveError : public detail::MessageText {
public:
    using MessageText::MessageText;
};

// A read through the catalog that failed.
class ArchiveLookupError : public detail::MessageText {
public:
    using MessageText::MessageText;
    std::string debug_string() const { return debug_form("ArchiveLookupError"); }
};

// A malformed asset found while decoding.
class ArchiveFormatError : public detail::MessageText {
public:
    using MessageText::MessageText;
    std::string debug_string() const { return debug_form("ArchiveFormatError"); }
};

}  // namespace yeln_archive

// Display form: the message alone.
template <class E>
    requires std::is_base_of_v<yeln_archive::detail::MessageText, E>
struct fmt::formatter<E> : fmt::formatter<std::string_view> {
    auto format(const E& error, fmt::format_context& ctx) const {
        return fmt::formatter<std::string_view>::format(error.message(), ctx);
    }
};
