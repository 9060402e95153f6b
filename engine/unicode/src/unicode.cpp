/*
 * Changes the case of UTF-8 text and decodes UTF-8, UTF-16 and Big5 bytes into UTF-8. Case mapping
 * passes through an ICU string; UTF-16 is assembled by hand, and Big5 uses an ICU converter opened
 * for each call. decode reports failure as an error string, while decode_lossy builds on it and
 * returns replacement or partial text instead. detect_bom only measures the mark, so the caller
 * cuts that many bytes off before decoding.
 */
#include "engine/unicode/unicode.hpp"

#include <unicode/locid.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <memory>

#include "engine/core/text.hpp"

namespace engine::unicode {

namespace {
icu::UnicodeString from_utf8(std::string_view utf8) {
    const std::string valid = text::is_valid_utf8(utf8) ? std::string(utf8) : text::to_valid_utf8_lossy(utf8);
    return icu::UnicodeString::fromUTF8(icu::StringPiece(valid.data(), static_cast<int32_t>(valid.size())));
}
std::string to_utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}
}  // namespace

std::string to_upper(std::string_view utf8) {
    auto s = from_utf8(utf8);
    // The root locale keeps the result the same on every machine. Under a Turkish locale "i" would
    // upper-case to a dotted capital, and file names would stop matching.
    s.toUpper(icu::Locale::getRoot());
    return to_utf8(s);
}

std::string to_lower(std::string_view utf8) {
    auto s = from_utf8(utf8);
    s.toLower(icu::Locale::getRoot());
    return to_utf8(s);
}

Encoding detect_bom(std::span<const std::uint8_t> b, Encoding fallback, std::size_t* bom_length) {
    std::size_t len = 0;
    Encoding e = fallback;
    if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        e = Encoding::Utf8, len = 3;
    } else if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        e = Encoding::Utf16Le, len = 2;
    } else if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        e = Encoding::Utf16Be, len = 2;
    }
    // Written even when no mark is found, as 0, so the caller can skip this many bytes without
    // testing first.
    if (bom_length != nullptr) *bom_length = len;
    return e;
}

std::expected<std::string, std::string> decode(std::span<const std::uint8_t> bytes, Encoding encoding) {
    // ICU takes 32-bit lengths, so this bound is what makes the cast in the Big5 branch exact.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return std::unexpected(std::string("text too large"));
    const auto* data = reinterpret_cast<const char*>(bytes.data());
    switch (encoding) {
        case Encoding::Utf8:
            return text::to_valid_utf8_lossy(std::string_view(data, bytes.size()));
        case Encoding::Utf16Le:
        case Encoding::Utf16Be: {
            if (bytes.size() % 2 != 0) return std::unexpected(std::string("odd byte count in UTF-16 text"));
            std::u16string units(bytes.size() / 2, u'\0');
            for (std::size_t i = 0; i < units.size(); ++i) {
                // Building each unit from single bytes works for any alignment and host byte
                // order. Bytes 2D 4E give 0x4E2D as little-endian and 0x2D4E as big-endian.
                const std::uint16_t lo = bytes[2 * i], hi = bytes[2 * i + 1];
                units[i] = static_cast<char16_t>(encoding == Encoding::Utf16Le ? (lo | (hi << 8)) : ((lo << 8) | hi));
            }
            // Lone surrogates become U+FFFD.
            std::string out;
            for (std::size_t i = 0; i < units.size(); ++i) {
                char32_t cp = units[i];
                // A pair needs a high surrogate followed by a low one: D83D DE00 gives 0x10000 +
                // 0xF400 + 0x200 = 0x1F600. The bound check stops a high surrogate in last place
                // from reading past the end. When the next unit is no low surrogate, only the high
                // one is replaced and the next is decoded by itself.
                if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                    units[i + 1] <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
                    ++i;
                } else if (cp >= 0xD800 && cp <= 0xDFFF) {
                    cp = 0xFFFD;
                }
                text::append_utf8(out, cp);
            }
            return out;
        }
        case Encoding::Big5: {
            UErrorCode status = U_ZERO_ERROR;
            // The deleter closes the converter on every return path.
            std::unique_ptr<UConverter, void (*)(UConverter*)> conv(ucnv_open("big5", &status), ucnv_close);
            if (U_FAILURE(status) || !conv) return std::unexpected(std::string("Big5 converter unavailable"));
            icu::UnicodeString s(data, static_cast<int32_t>(bytes.size()), conv.get(), status);
            if (U_FAILURE(status)) return std::unexpected(std::string("Big5 decoding failed"));
            return to_utf8(s);
        }
    }
    return std::unexpected(std::string("unknown encoding"));
}

std::string decode_lossy(std::span<const std::uint8_t> bytes, Encoding encoding) {
    const std::string replacement = "\xEF\xBF\xBD";
    if (encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be) {
        const bool odd = bytes.size() % 2 != 0;
        // Dropping the last byte makes the count even, so decode's odd-count error cannot occur
        // here.
        auto out = decode(bytes.first(bytes.size() - (odd ? 1 : 0)), encoding);
        std::string decoded = out ? std::move(*out) : std::string();
        if (odd) decoded += replacement;
        return decoded;
    }
    if (encoding == Encoding::Big5) {
        // The Hong Kong variant is the closer match to what browsers decode as
        // Big5 (lone 0x80 and 0xFF are errors there, not C1 controls).
        if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return replacement;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UConverter, void (*)(UConverter*)> conv(ucnv_open("Big5-HKSCS", &status), ucnv_close);
        // Without the Hong Kong converter, plain Big5 is tried; if that fails too, the whole text
        // becomes one U+FFFD.
        if (U_FAILURE(status) || !conv) {
            auto fallback = decode(bytes, Encoding::Big5);
            return fallback ? std::move(*fallback) : replacement;
        }
        icu::UnicodeString s(reinterpret_cast<const char*>(bytes.data()), static_cast<int32_t>(bytes.size()),
                             conv.get(), status);
        if (U_FAILURE(status)) return replacement;
        return to_utf8(s);
    }
    auto out = decode(bytes, encoding);
    return out ? std::move(*out) : replacement;
}

}  // namespace engine::unicode
