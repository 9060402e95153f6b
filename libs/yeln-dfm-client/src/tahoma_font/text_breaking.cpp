/*
 * Decodes UTF-8 captions into code points, classifies and collapses their whitespace, and wraps
 * them into lines whose budget counts code points, not bytes. The UTF-8 overloads decode, run the
 * code point overload and encode the result, so a malformed byte comes out as U+FFFD instead of
 * failing. Nothing is kept between calls, and each result owns its characters.
 */
#include "yeln_dfm_client/tahoma_font.hpp"

namespace yeln_dfm_client::tahoma_font {

// The ranges leave gaps: kana (0x3040 to 0x30FF) and Hangul syllables (0xAC00 to 0xD7A3) return
// false, while the ideographic space 0x3000 returns true.
bool is_cjk_char(char32_t c) {
    return (c >= 0x2E80 && c <= 0x303F) || (c >= 0x3100 && c <= 0x312F) || (c >= 0x31A0 && c <= 0x31BF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

bool contains_cjk_text(std::string_view text) {
    for (const char32_t c : decode_utf8(text))
        if (is_cjk_char(c)) return true;
    return false;
}

// No-break spaces (0xA0, 0x202F) count too, so wrap_paragraph may break a line at them.
bool is_caption_whitespace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Each undecodable byte yields one U+FFFD and decoding resumes at the next byte. C0 80 is a
// two-byte form of 0, below its min of 0x80, so it gives two replacements.
std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    for (std::size_t i = 0; i < text.size();) {
        const std::uint8_t b0 = byte(i);
        std::size_t len = 0;
        char32_t c = 0, min = 0;
        if (b0 < 0x80) len = 1, c = b0;
        else if ((b0 & 0xE0) == 0xC0) len = 2, c = b0 & 0x1F, min = 0x80;
        else if ((b0 & 0xF0) == 0xE0) len = 3, c = b0 & 0x0F, min = 0x800;
        else if ((b0 & 0xF8) == 0xF0) len = 4, c = b0 & 0x07, min = 0x10000;
        // A length of 0 means a stray continuation byte or a lead of 0xF8 and up. The bounds test
        // must come before the loop below, which reads len - 1 further bytes.
        bool ok = len != 0 && i + len <= text.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) ok = false;
            else c = c << 6 | (byte(i + k) & 0x3F);
        }
        // Rejects overlong forms, values past the Unicode range and surrogates.
        if (ok && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        out.push_back(c);
        i += len;
    }
    return out;
}

std::string encode_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        // The replacement is itself below 0x10000, so it takes the three-byte branch.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = U'\uFFFD';
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | c >> 6));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // For U+20AC the three bytes are E2, 82 and AC.
            out.push_back(static_cast<char>(0xE0 | c >> 12));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | c >> 18));
            out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::u32string collapse_caption_whitespace(std::u32string_view text) {
    std::u32string out;
    bool gap = false;
    for (const char32_t c : text) {
        if (is_caption_whitespace(c)) {
            gap = true;
            continue;
        }
        // The space is written when the next visible character arrives, so leading and trailing
        // runs vanish: "  a \n b " becomes "a b".
        if (gap && !out.empty()) out.push_back(U' ');
        gap = false;
        out.push_back(c);
    }
    return out;
}

std::string collapse_caption_whitespace(std::string_view text) {
    return encode_utf8(collapse_caption_whitespace(decode_utf8(text)));
}

namespace {

std::u32string trim_end(std::u32string s) {
    while (!s.empty() && is_caption_whitespace(s.back())) s.pop_back();
    return s;
}

// Splits the paragraph into alternating runs of blanks and words and fills lines greedily. The
// budget must not be 0, or the piece loop would never advance.
void wrap_paragraph(std::u32string_view para, std::size_t budget, std::vector<std::u32string>& out) {
    std::u32string line;
    for (std::size_t i = 0; i < para.size();) {
        const bool space = is_caption_whitespace(para[i]);
        std::size_t j = i;
        while (j < para.size() && is_caption_whitespace(para[j]) == space) ++j;
        const std::u32string_view token = para.substr(i, j - i);
        i = j;
        if (space) {
            // Blanks are added without a budget check because trim_end removes them if the line
            // ends here. At the start of a line they are dropped.
            if (!line.empty()) line += token;
            continue;
        }
        // A word longer than the budget is cut: "abcdefgh" with budget 3 gives "abc", "def" and
        // "gh".
        for (std::size_t p = 0; p < token.size(); p += budget) {
            const std::u32string_view piece = token.substr(p, budget);
            if (line.empty()) {
                line = piece;
            } else if (line.size() + piece.size() > budget) {
                out.push_back(trim_end(std::move(line)));
                line = piece;
            } else {
                line += piece;
            }
        }
    }
    // A paragraph of blanks alone still yields one empty line.
    out.push_back(trim_end(std::move(line)));
}

}  // namespace

std::vector<std::u32string> wrap_text(std::u32string_view text, std::size_t budget) {
    std::vector<std::u32string> out;
    if (text.empty()) return {std::u32string()};
    // With a budget of 0 or 1 each code point becomes its own line, blanks and line feeds
    // included.
    if (budget < 2) {
        for (const char32_t c : text) out.emplace_back(1, c);
        return out;
    }
    std::u32string joined;
    joined.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops a carriage return only directly before a line feed; a lone one stays and counts as
        // whitespace.
        if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') continue;
        joined.push_back(text[i]);
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t lf = joined.find(U'\n', start);
        const std::u32string_view para =
            std::u32string_view(joined).substr(start, lf == std::u32string::npos ? std::u32string::npos : lf - start);
        // Blank lines survive: "a\n" gives "a" and an empty line.
        if (para.empty()) out.emplace_back();
        else wrap_paragraph(para, budget, out);
        if (lf == std::u32string::npos) break;
        start = lf + 1;
    }
    if (out.empty()) out.emplace_back();
    return out;
}

std::vector<std::string> wrap_text(std::string_view text, std::size_t budget) {
    std::vector<std::string> out;
    for (const auto& line : wrap_text(decode_utf8(text), budget)) out.push_back(encode_utf8(line));
    return out;
}

}  // namespace yeln_dfm_client::tahoma_font
