#include "core/dfm_system_message.hpp"

namespace yeln_client::dfm_system_message_ui {

namespace {

// The White_Space code points: the ASCII ones, NEL, NBSP, the Ogham space
// mark, the en quad to the hair space, the line and paragraph separators,
// the narrow no-break space, the medium mathematical space and the
// ideographic space.
bool is_unicode_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

bool is_blank_text(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        char32_t c = lead;
        if (lead >= 0xC0 && lead < 0xE0) length = 2, c = lead & 0x1F;
        else if (lead >= 0xE0 && lead < 0xF0) length = 3, c = lead & 0x0F;
        else if (lead >= 0x80) return false;  // no white space starts with four bytes or a stray byte
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            c = (c << 6) | (next & 0x3F);
        }
        if (!is_unicode_white_space(c)) return false;
        i += length;
    }
    return true;
}

}  // namespace yeln_client::dfm_system_message_ui
