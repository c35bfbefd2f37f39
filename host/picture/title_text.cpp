#include "host/picture/title_text.h"

#include <cstdint>
#include <cstdio>

namespace host {

std::string window_title(std::uint8_t mode, Size frame, Size virtual_screen) {
    char text[160];
    std::snprintf(
        text, sizeof text,
        "vgapan \xE2\x80\x94 mode %02Xh, %d\xC3\x97%d window on a %d\xC3\x97%d virtual screen",
        mode, frame.w, frame.h, virtual_screen.w, virtual_screen.h);
    return text;
}

namespace {

constexpr char32_t EN_DASH = 0x2013;
constexpr char32_t EM_DASH = 0x2014;

// The length of the UTF-8 sequence that `lead` begins, 0 for a byte that
// begins none.
std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead < 0xE0) return 2;
    if (lead >= 0xE0 && lead < 0xF0) return 3;
    if (lead >= 0xF0 && lead < 0xF5) return 4;
    return 0;
}

} // namespace

std::string latin1_title(std::string_view utf8) {
    std::string out;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const std::size_t length = sequence_length(lead);
        bool valid = length != 0 && utf8.size() - at >= length;
        char32_t c = length > 1 ? lead & (0x7Fu >> length) : lead;
        for (std::size_t i = 1; valid && i < length; ++i) {
            const auto next = static_cast<unsigned char>(utf8[at + i]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3Fu);
        }
        if (!valid) {
            out += '?';
            ++at; // the bytes after it are taken again
            continue;
        }
        at += length;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
            out += static_cast<char>(static_cast<unsigned char>(c));
        else if (c == EN_DASH || c == EM_DASH)
            out += '-';
        else
            out += '?';
    }
    return out;
}

} // namespace host
