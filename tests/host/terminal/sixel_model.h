// A sixel decoder for the tests: the picture a terminal would show for a DCS
// sixel sequence, as RGB pixels, with the colour registers it defined; and a
// terminal's screen as a stream of cursor positions, clears and images
// leaves it.
#pragma once

#include "pc/frame.h"

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace test_terminal {

struct SixelPicture {
    int width = 0; // from the raster attributes
    int height = 0;
    std::vector<pc::Rgb> pixels; // row by row; unpainted pixels stay black
    std::vector<bool> painted;
    int background = 0; // the DCS's second parameter: 1 leaves unpainted pixels as they were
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
    if (start == std::string_view::npos || q == std::string_view::npos ||
        end == std::string_view::npos || q > end) {
        p.problems.push_back("no DCS sixel sequence");
        return p;
    }
    const std::string_view parameters = bytes.substr(start + 2, q - start - 2);
    if (const std::size_t semicolon = parameters.find(';'); semicolon != std::string_view::npos)
        p.background = parameters[semicolon + 1] - '0';
    std::string_view body = bytes.substr(q + 1, end - q - 1);
    std::map<int, pc::Rgb> registers;
    int colour = 0;
    int x = 0;
    int band = 0;
    std::size_t i = 0;
    const auto number = [&]() {
        int n = 0;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') n = n * 10 + (body[i++] - '0');
        return n;
    };
    const auto numbers = [&]() {
        std::vector<int> n{number()};
        while (i < body.size() && body[i] == ';') {
            ++i;
            n.push_back(number());
        }
        return n;
    };
    const auto paint = [&](int bits, int count) {
        for (int k = 0; k < count; ++k, ++x) {
            for (int bit = 0; bit < 6; ++bit) {
                if ((bits & (1 << bit)) == 0) continue;
                const int y = band * 6 + bit;
                // A terminal grows the image to what is painted: a pixel
                // below the raster would cover the row beneath.
                if (x >= p.width || y >= p.height) {
                    p.problems.push_back("painted outside the raster");
                    continue;
                }
                if (!registers.count(colour)) p.problems.push_back("undefined register");
                const std::size_t at =
                    static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) +
                    static_cast<std::size_t>(x);
                p.pixels[at] = registers[colour];
                p.painted[at] = true;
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
                p.painted.assign(p.pixels.size(), false);
            }
        } else if (c == '#') {
            ++i;
            const std::vector<int> n = numbers();
            colour = n[0];
            if (n.size() == 5) {
                if (n[1] != 2) p.problems.push_back("not an RGB colour");
                const auto scale = [](int percent) {
                    return static_cast<std::uint8_t>((percent * 255 + 50) / 100);
                };
                registers[colour] = {scale(n[2]), scale(n[3]), scale(n[4])};
            }
        } else if (c == '!') {
            ++i;
            const int count = number();
            if (i < body.size()) paint(body[i++] - '?', count);
        } else if (c == '$') {
            ++i;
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

// A screen of `columns` × `rows` cells of `cell_width` × `cell_height`
// pixels. Each image lands at the cursor's cell; the cursor moves only by
// CUP. Anything a terminal could show otherwise than intended is a problem:
// an image that leaves a pixel unpainted (a terminal that keeps images by
// the cells they cover may drop what lay beneath), reaches the last row (it
// would scroll) or leaves the screen.
struct SixelScreen {
    struct Placed {
        int row = 0; // the cell of the top left corner, 0-based
        int column = 0;
        int width = 0; // pixels
        int height = 0;
        bool operator==(const Placed&) const = default;
        friend void PrintTo(const Placed& p, std::ostream* os) {
            *os << "cell " << p.row << ',' << p.column << ' ' << p.width << 'x' << p.height;
        }
    };

    SixelScreen(int columns_, int rows_, int cell_width_, int cell_height_)
        : columns(columns_), rows(rows_), cell_width(cell_width_), cell_height(cell_height_),
          pixels(static_cast<std::size_t>(columns * cell_width * rows * cell_height)),
          shown(pixels.size(), false) {}

    int columns, rows, cell_width, cell_height;
    std::vector<pc::Rgb> pixels; // of the whole screen
    std::vector<bool> shown;     // painted by an image since the last clear
    std::vector<Placed> placed;  // the images of the last update
    int clears = 0;              // in the last update
    std::vector<std::string> problems;

    int width() const { return columns * cell_width; }
    pc::Rgb at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width()) +
                      static_cast<std::size_t>(x)];
    }
    bool was_shown(int x, int y) const {
        return shown[static_cast<std::size_t>(y) * static_cast<std::size_t>(width()) +
                     static_cast<std::size_t>(x)];
    }

    void update(std::string_view bytes) {
        placed.clear();
        clears = 0;
        for (std::size_t i = 0; i < bytes.size();) {
            if (bytes.compare(i, 2, "\x1b[") == 0) {
                std::size_t end = i + 2;
                while (end < bytes.size() && !(bytes[end] >= '@' && bytes[end] <= '~')) ++end;
                const std::string_view parameters = bytes.substr(i + 2, end - i - 2);
                if (bytes[end] == 'H') {
                    const std::size_t semicolon = parameters.find(';');
                    cursor_row = std::stoi(std::string(parameters.substr(0, semicolon))) - 1;
                    cursor_column = std::stoi(std::string(parameters.substr(semicolon + 1))) - 1;
                    if (cursor_row < 0 || cursor_column < 0)
                        problems.push_back("a cursor position of 0, which is 1");
                } else if (bytes[end] == 'J' && parameters == "2") {
                    std::fill(shown.begin(), shown.end(), false);
                    ++clears;
                }
                i = end + 1;
            } else if (bytes.compare(i, 2, "\x1bP") == 0) {
                const std::size_t end = bytes.find("\x1b\\", i);
                if (end == std::string_view::npos) {
                    problems.push_back("an image without its end");
                    return;
                }
                place(decode_sixel(bytes.substr(i, end + 2 - i)));
                i = end + 2;
            } else {
                problems.push_back("a byte outside any sequence: " + std::to_string(bytes[i]));
                ++i;
            }
        }
    }

private:
    void place(const SixelPicture& image) {
        problems.insert(problems.end(), image.problems.begin(), image.problems.end());
        const int left = cursor_column * cell_width;
        const int top = cursor_row * cell_height;
        placed.push_back({cursor_row, cursor_column, image.width, image.height});
        if (left + image.width > width() || top + image.height > (rows - 1) * cell_height)
            problems.push_back("an image beyond the screen or on its last row");
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const std::size_t from =
                    static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                    static_cast<std::size_t>(x);
                if (!image.painted[from]) {
                    problems.push_back("a pixel left unpainted");
                    return;
                }
                if (left + x >= width() || top + y >= rows * cell_height) continue;
                const std::size_t to =
                    static_cast<std::size_t>(top + y) * static_cast<std::size_t>(width()) +
                    static_cast<std::size_t>(left + x);
                pixels[to] = image.pixels[from];
                shown[to] = true;
            }
    }

    int cursor_row = 0;
    int cursor_column = 0;
};

} // namespace test_terminal
