// A small model of a terminal for the tests: it interprets what the terminal
// display sends (cursor movement, colours, the block characters, the screen
// modes) into cells, and notes what a real terminal would see as waste or as
// a fault: colour codes that repeat the current colour, sequences it does
// not know, bytes outside the synchronized-update marks.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_terminal {

// A colour as set by SGR: its form and value, or none (the default colour).
struct Colour {
    enum class Form { Default, Rgb, Palette256, Ansi16 } form = Form::Default;
    std::uint32_t value = 0; // 0xRRGGBB, the 256-palette index, or the ANSI index 0..15
    bool operator==(const Colour&) const = default;
};

struct Cell {
    char32_t glyph = U' ';
    Colour foreground;
    Colour background;
    bool written = false;
    // What the cell shows in its upper and lower halves.
    Colour top() const { return glyph == U'\u2584' || glyph == U' ' ? background : foreground; }
    Colour bottom() const { return glyph == U'\u2580' || glyph == U' ' ? background : foreground; }
};

class Screen {
public:
    Screen(int columns, int rows)
        : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows)) {}

    // Interprets `bytes`; the cells written in this call are counted anew.
    void feed(std::string_view bytes) {
        cells_written_ = 0;
        std::size_t i = 0;
        while (i < bytes.size()) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (c == 0x1B) {
                i = escape(bytes, i);
            } else if (c == 0x18) { // CAN
                ++i;
            } else if (c < 0x20) {
                unknown.push_back(std::string(1, static_cast<char>(c)));
                ++i;
            } else {
                char32_t glyph = c;
                std::size_t length = 1;
                if (c >= 0xE0 && i + 2 < bytes.size()) {
                    glyph =
                        (c & 0x0Fu) << 12 | (bytes[i + 1] & 0x3Fu) << 6 | (bytes[i + 2] & 0x3Fu);
                    length = 3;
                } else if (c >= 0xC0 && i + 1 < bytes.size()) {
                    glyph = (c & 0x1Fu) << 6 | (bytes[i + 1] & 0x3Fu);
                    length = 2;
                }
                put(glyph);
                i += length;
            }
        }
    }

    // What `tmux capture-pane -p -e -N` prints: one line per row, colours as
    // SGR codes carried from line to line.
    void feed_capture(std::string_view text) {
        for (int row = 0; row < rows_ && !text.empty(); ++row) {
            const std::size_t end = text.find('\n');
            row_ = row;
            column_ = 0;
            feed(text.substr(0, end));
            if (end == std::string_view::npos) break;
            text.remove_prefix(end + 1);
        }
    }

    const Cell& at(int column, int row) const {
        return cells_[static_cast<std::size_t>(row * columns_ + column)];
    }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    int cells_written() const { return cells_written_; }
    int cursor_row() const { return row_; }
    int cursor_column() const { return column_; }

    // The last value set for each private mode (1049 alternate screen, 25
    // cursor, 7 wrap, 2026 synchronized update).
    std::map<int, bool> modes;
    int redundant_colour_codes = 0;
    int clears = 0;
    std::vector<Colour::Form> forms_used;
    std::vector<std::string> unknown;
    Colour foreground;
    Colour background;

private:
    void put(char32_t glyph) {
        if (row_ < 0 || row_ >= rows_ || column_ < 0 || column_ >= columns_) {
            unknown.push_back("write outside the screen");
            return;
        }
        Cell& cell = cells_[static_cast<std::size_t>(row_ * columns_ + column_)];
        cell = {glyph, foreground, background, true};
        ++cells_written_;
        if (column_ < columns_ - 1) ++column_; // without line wrap the cursor stays put
    }

    std::size_t escape(std::string_view b, std::size_t i) {
        if (i + 1 >= b.size() || b[i + 1] != '[') {
            unknown.push_back("ESC without [");
            return i + 1;
        }
        std::size_t j = i + 2;
        const bool private_mode = j < b.size() && b[j] == '?';
        if (private_mode) ++j;
        std::vector<int> params;
        std::string number;
        bool has_number = false;
        while (j < b.size() && ((b[j] >= '0' && b[j] <= '9') || b[j] == ';')) {
            if (b[j] == ';') {
                params.push_back(has_number ? std::stoi(number) : 0);
                number.clear();
                has_number = false;
            } else {
                number += b[j];
                has_number = true;
            }
            ++j;
        }
        if (has_number || !params.empty()) params.push_back(has_number ? std::stoi(number) : 0);
        if (j >= b.size()) {
            unknown.push_back("cut-off sequence");
            return j;
        }
        const char final = b[j];
        const auto param = [&](std::size_t k, int fallback) {
            return k < params.size() && params[k] != 0 ? params[k] : fallback;
        };
        if (private_mode && (final == 'h' || final == 'l')) {
            for (int p : params) modes[p] = final == 'h';
        } else if (final == 'H') {
            row_ = param(0, 1) - 1;
            column_ = param(1, 1) - 1;
        } else if (final == 'C') {
            column_ = std::min(column_ + param(0, 1), columns_ - 1);
        } else if (final == 'J' && param(0, 0) == 2) {
            ++clears;
            for (Cell& c : cells_) c = Cell{U' ', {}, background, false};
        } else if (final == 'm') {
            sgr(params.empty() ? std::vector<int>{0} : params);
        } else {
            unknown.push_back(std::string(b.substr(i, j + 1 - i)));
        }
        return j + 1;
    }

    void set(Colour& target, Colour value) {
        if (value == target) ++redundant_colour_codes;
        target = value;
        forms_used.push_back(value.form);
    }

    void sgr(const std::vector<int>& p) {
        for (std::size_t k = 0; k < p.size(); ++k) {
            const int v = p[k];
            if (v == 0) {
                foreground = {};
                background = {};
            } else if ((v == 38 || v == 48) && k + 1 < p.size()) {
                Colour& target = v == 38 ? foreground : background;
                if (p[k + 1] == 2 && k + 4 < p.size()) {
                    set(target,
                        {Colour::Form::Rgb,
                         static_cast<std::uint32_t>(p[k + 2] << 16 | p[k + 3] << 8 | p[k + 4])});
                    k += 4;
                } else if (p[k + 1] == 5 && k + 2 < p.size()) {
                    set(target, {Colour::Form::Palette256, static_cast<std::uint32_t>(p[k + 2])});
                    k += 2;
                } else {
                    unknown.push_back("bad extended colour");
                    return;
                }
            } else if (v == 39) {
                foreground = {};
            } else if (v == 49) {
                background = {};
            } else if (v >= 30 && v <= 37) {
                set(foreground, {Colour::Form::Ansi16, static_cast<std::uint32_t>(v - 30)});
            } else if (v >= 40 && v <= 47) {
                set(background, {Colour::Form::Ansi16, static_cast<std::uint32_t>(v - 40)});
            } else if (v >= 90 && v <= 97) {
                set(foreground, {Colour::Form::Ansi16, static_cast<std::uint32_t>(v - 90 + 8)});
            } else if (v >= 100 && v <= 107) {
                set(background, {Colour::Form::Ansi16, static_cast<std::uint32_t>(v - 100 + 8)});
            } else {
                unknown.push_back("SGR " + std::to_string(v));
            }
        }
    }

    int columns_;
    int rows_;
    std::vector<Cell> cells_;
    int row_ = 0;
    int column_ = 0;
    int cells_written_ = 0;
};

} // namespace test_terminal
