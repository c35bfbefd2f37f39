// A sixel decoder for the tests: the picture a terminal would show for a DCS
// sixel sequence, as RGB pixels, with the colour registers it defined.
#pragma once

#include "pc/frame.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace test_terminal {

// Malformed input is listed in problems while decoding goes on, so a test should check that list
// before it relies on the pixels.
struct SixelPicture {
    int width = 0; // from the raster attributes
    int height = 0;
    std::vector<pc::Rgb> pixels; // row by row; unpainted pixels stay black
    std::vector<std::string> problems;

    // The caller must keep x below width and y below height, as nothing is checked here.
    pc::Rgb at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// Decodes the first "ESC P ... q ... ESC \" in `bytes`.
inline SixelPicture decode_sixel(std::string_view bytes) {
    SixelPicture p;
    const std::size_t start = bytes.find("\x1bP");
    const std::size_t q = bytes.find('q', start);
    const std::size_t end = bytes.find("\x1b\\", start);
    // A q beyond the terminator belongs to later data, so it doesn't count as the introducer of
    // this sequence.
    if (start == std::string_view::npos || q == std::string_view::npos ||
        end == std::string_view::npos || q > end) {
        p.problems.push_back("no DCS sixel sequence");
        return p;
    }
    std::string_view body = bytes.substr(q + 1, end - q - 1);
    std::map<int, pc::Rgb> registers;
    int colour = 0;
    int x = 0;
    int band = 0;
    std::size_t i = 0;
    // Reads digits at i and leaves i on the first other byte. With no digits it gives 0, so an
    // omitted parameter counts as zero.
    const auto number = [&]() {
        int n = 0;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') n = n * 10 + (body[i++] - '0');
        return n;
    };
    // The result has at least one element, which makes n[0] below valid even after a bare #.
    // "1;;2" gives 1, 0, 2.
    const auto numbers = [&]() {
        std::vector<int> n{number()};
        while (i < body.size() && body[i] == ';') {
            ++i;
            n.push_back(number());
        }
        return n;
    };
    // Draws count columns from x, bit 0 uppermost, and moves x on even where no bit is set. Width
    // and height are zero until the raster attributes arrive, so sixels before them paint nothing.
    const auto paint = [&](int bits, int count) {
        for (int k = 0; k < count; ++k, ++x) {
            for (int bit = 0; bit < 6; ++bit) {
                if ((bits & (1 << bit)) == 0) continue;
                const int y = band * 6 + bit;
                if (x >= p.width || y >= p.height) {
                    // Rows below the picture are dropped without a problem, because the last band
                    // may overhang: at height 16, band 2 covers rows 12 to 17. Columns past the
                    // width are reported.
                    if (y < p.height) p.problems.push_back("painted outside the raster");
                    continue;
                }
                // The lookup below adds the missing register, so each one is reported once and not
                // for every pixel.
                if (!registers.count(colour)) p.problems.push_back("undefined register");
                p.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) +
                         static_cast<std::size_t>(x)] = registers[colour];
            }
        }
    };
    while (i < body.size()) {
        const char c = body[i];
        if (c == '"') {
            ++i;
            const std::vector<int> n = numbers();
            if (n.size() == 4) {
                p.width = n[2];
                p.height = n[3];
                p.pixels.assign(static_cast<std::size_t>(p.width * p.height), pc::Rgb{});
            }
        } else if (c == '#') {
            ++i;
            const std::vector<int> n = numbers();
            colour = n[0];
            // A lone number only selects a register; five numbers also define it.
            if (n.size() == 5) {
                if (n[1] != 2) p.problems.push_back("not an RGB colour");
                // Percent to 0..255, rounded: 50 gives (12750 + 50) / 100 = 128.
                const auto scale = [](int percent) {
                    return static_cast<std::uint8_t>((percent * 255 + 50) / 100);
                };
                registers[colour] = {scale(n[2]), scale(n[3]), scale(n[4])};
            }
        } else if (c == '!') {
            ++i;
            const int count = number();
            // A repeat such as "!5~" paints five columns with all six bits set, since '~' - '?' is
            // 63.
            if (i < body.size()) paint(body[i++] - '?', count);
        } else if (c == '$') {
            ++i;
            // The band stays the same, so another colour can be laid over the columns already
            // painted.
            x = 0;
        } else if (c == '-') {
            ++i;
            x = 0;
            ++band;
        } else if (c >= '?' && c <= '~') {
            ++i;
            paint(c - '?', 1);
        } else {
            p.problems.push_back(std::string("unexpected byte ") + std::to_string(c));
            ++i;
        }
    }
    if (p.width == 0) p.problems.push_back("no raster attributes");
    return p;
}

} // namespace test_terminal
