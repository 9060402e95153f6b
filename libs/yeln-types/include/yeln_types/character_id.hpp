#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <boost/uuid/uuid.hpp>

namespace yeln_types {

// The identifier of one character: a 128-bit UUID held by value.
class CharacterId {
public:
    CharacterId() = default;  // the nil UUID
    explicit CharacterId(const boost::uuids::uuid& uuid) : uuid_(uuid) {}

    // Accepts 32 hex digits; the 36-character hyphenated form; that form in
    // braces; or behind "urn:uuid:". Hex digits in either case.
    static std::optional<CharacterId> parse(std::string_view text);

    // 36 characters, lower-case hex in groups 8-4-4-4-12.
    std::string to_string() const;

    const boost::uuids::uuid& uuid() const { return uuid_; }
    bool is_nil() const { return uuid_.is_nil(); }

    friend bool operator==(const CharacterId& a, const CharacterId& b) { return a.uuid_ == b.uuid_; }
    friend std::strong_ordering operator<=>(const CharacterId& a, const CharacterId& b) {
        return a.uuid_ < b.uuid_ ? std::strong_ordering::less
               : b.uuid_ < a.uuid_ ? std::strong_ordering::greater
                                   : std::strong_ordering::equal;
    }

private:
    boost::uuids::uuid uuid_{};
};

}  // namespace yeln_types

template <>
struct std::hash<yeln_types::CharacterId> {
    std::size_t operator()(const yeln_types::CharacterId& id) const noexcept;
};
