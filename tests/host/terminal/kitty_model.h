// A model of a kitty-protocol terminal's image store for the tests: it
// carries out the graphics commands the display sends (images transmitted,
// root frames edited, placements made and deleted; base64 and zlib undone),
// follows the cursor and the clears, and notes what a terminal would refuse
// or answer. What it shows is the topmost placement's source rectangle.
// Built without animation frames it is a terminal that parses their
// commands and ignores them, as many that draw kitty images do.
#pragma once

#include "pc/frame.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <zlib.h>

namespace test_terminal {

struct KittyImage {
    int width = 0;
    int height = 0;
    std::vector<pc::Rgb> pixels;
};

struct KittyPlacement {
    int image = 0;
    int column = 0; // the cell of its top left corner, 0-based
    int row = 0;
    int x = 0, y = 0, width = 0, height = 0; // the source rectangle
    int columns = 0, rows = 0;               // scaled to these cells
    int z = 0;
};

using KittyKeys = std::map<std::string, std::string>;

inline std::vector<std::uint8_t> base64_decode(std::string_view text) {
    std::vector<std::uint8_t> out;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        int v = -1;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        if (c >= '0' && c <= '9') v = c - '0' + 52;
        if (c == '+') v = 62;
        if (c == '/') v = 63;
        if (v < 0) continue; // padding
        bits = bits << 6 | static_cast<std::uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<std::uint8_t>(bits >> count));
        }
    }
    return out;
}

class KittyTerminal {
public:
    enum class Frames { CarriedOut, Ignored };
    explicit KittyTerminal(Frames frames = Frames::CarriedOut) : frames_(frames) {}

    std::map<int, KittyImage> images;
    std::map<std::pair<int, int>, KittyPlacement> placements; // by image and placement id
    std::vector<std::string> problems;
    // The commands carried out by the last feed, their keys as sent (the
    // first chunk's), and the payload bytes each took.
    struct Command {
        KittyKeys keys;
        std::size_t payload = 0;
    };
    std::vector<Command> commands;
    int clears = 0;

    // The terminal lost everything it had (a reset, another program).
    void forget() {
        images.clear();
        placements.clear();
    }

    void feed(std::string_view bytes) {
        commands.clear();
        std::size_t i = 0;
        while (i < bytes.size()) {
            if (bytes.compare(i, 3, "\x1b_G") == 0) {
                const std::size_t end = bytes.find("\x1b\\", i);
                if (end == std::string_view::npos) {
                    problems.push_back("a graphics command cut off");
                    return;
                }
                chunk(bytes.substr(i + 3, end - i - 3));
                i = end + 2;
            } else if (bytes.compare(i, 2, "\x1b[") == 0) {
                std::size_t j = i + 2;
                while (j < bytes.size() && (bytes[j] < 0x40 || bytes[j] > 0x7E)) ++j;
                if (j == bytes.size()) {
                    problems.push_back("a control sequence cut off");
                    return;
                }
                csi(bytes.substr(i + 2, j - i - 2), bytes[j]);
                i = j + 1;
            } else {
                problems.push_back("a byte outside any sequence at " + std::to_string(i));
                ++i;
            }
        }
        if (pending_) problems.push_back("a chunked image never ended");
    }

    // The topmost placement, if any.
    const KittyPlacement* top() const {
        const KittyPlacement* best = nullptr;
        for (const auto& [ids, p] : placements)
            if (best == nullptr || p.z > best->z) best = &p;
        return best;
    }

    // The pixels the topmost placement shows, before the terminal scales
    // them to its cells: its source rectangle of its image.
    std::optional<KittyImage> shown() const {
        const KittyPlacement* p = top();
        if (p == nullptr) return std::nullopt;
        const KittyImage& image = images.at(p->image);
        KittyImage out;
        out.width = p->width > 0 ? p->width : image.width - p->x;
        out.height = p->height > 0 ? p->height : image.height - p->y;
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                out.pixels.push_back(
                    image.pixels[static_cast<std::size_t>((p->y + y) * image.width + p->x + x)]);
        return out;
    }

private:
    static int number(const KittyKeys& keys, const char* key, int otherwise = 0) {
        const auto it = keys.find(key);
        return it == keys.end() ? otherwise : std::stoi(it->second);
    }

    void csi(std::string_view parameters, char final) {
        if (final == 'H') {
            const std::size_t semicolon = parameters.find(';');
            row_ = std::stoi(std::string(parameters.substr(0, semicolon))) - 1;
            column_ = std::stoi(std::string(parameters.substr(semicolon + 1))) - 1;
        } else if (final == 'J' && parameters == "2") {
            // A clear deletes every placement, and the images with them.
            ++clears;
            forget();
        } else if (!(final == 'm' || parameters == "?2026")) {
            problems.push_back("unexpected control sequence " + std::string(parameters) + final);
        }
    }

    void chunk(std::string_view command) {
        const std::size_t semicolon = command.find(';');
        const std::string control(command.substr(0, semicolon));
        KittyKeys keys;
        for (std::size_t k = 0; k <= control.size();) {
            const std::size_t comma = std::min(control.find(',', k), control.size());
            const std::string pair = control.substr(k, comma - k);
            const std::size_t equals = pair.find('=');
            if (equals == std::string::npos || keys.count(pair.substr(0, equals)) != 0)
                problems.push_back("a malformed or repeated key in " + control);
            else
                keys[pair.substr(0, equals)] = pair.substr(equals + 1);
            k = comma + 1;
        }
        if (keys["q"] != "2") problems.push_back("a command that asks for an answer: " + control);
        const std::string_view data = semicolon == std::string_view::npos
                                          ? std::string_view{}
                                          : command.substr(semicolon + 1);
        if (data.size() > 4096 || data.size() % 4 != 0)
            problems.push_back("a chunk over 4096 bytes or of no whole base64 quads");
        if (pending_) {
            for (const auto& [key, value] : keys)
                if (key != "m" && key != "q") problems.push_back("a key in a later chunk: " + key);
        } else {
            pending_keys_ = keys;
            payload_.clear();
        }
        payload_ += data;
        pending_ = keys["m"] == "1";
        if (pending_) {
            if (data.size() != 4096)
                problems.push_back("a chunk short of 4096 bytes before the last");
            return;
        }
        commands.push_back({pending_keys_, payload_.size()});
        run(pending_keys_);
    }

    // The payload as pixels of `width` × `height`, or nothing.
    std::optional<std::vector<pc::Rgb>> pixels(const KittyKeys& keys, int width, int height) {
        const int format = number(keys, "f", 32);
        const std::size_t bytes_per_pixel = format == 24 ? 3 : format == 32 ? 4 : 0;
        if (bytes_per_pixel == 0 || width <= 0 || height <= 0) {
            problems.push_back("no pixels of a known format and size");
            return std::nullopt;
        }
        std::vector<std::uint8_t> data = base64_decode(payload_);
        const std::size_t size =
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * bytes_per_pixel;
        if (keys.count("o") != 0) {
            std::vector<std::uint8_t> raw(size + 1);
            uLongf got = static_cast<uLongf>(raw.size());
            if (keys.at("o") != "z" || uncompress(raw.data(), &got, data.data(),
                                                  static_cast<uLong>(data.size())) != Z_OK) {
                problems.push_back("a payload zlib cannot inflate");
                return std::nullopt;
            }
            raw.resize(got);
            data = std::move(raw);
        }
        if (data.size() != size) {
            problems.push_back("a payload of " + std::to_string(data.size()) + " bytes for " +
                               std::to_string(size));
            return std::nullopt;
        }
        std::vector<pc::Rgb> out(static_cast<std::size_t>(width) *
                                 static_cast<std::size_t>(height));
        for (std::size_t p = 0; p < out.size(); ++p)
            out[p] = {data[p * bytes_per_pixel], data[p * bytes_per_pixel + 1],
                      data[p * bytes_per_pixel + 2]};
        return out;
    }

    void place(const KittyKeys& keys, int image) {
        if (number(keys, "C") != 1) problems.push_back("a placement that moves the cursor");
        const KittyImage& shown = images.at(image);
        KittyPlacement p{image,
                         column_,
                         row_,
                         number(keys, "x"),
                         number(keys, "y"),
                         number(keys, "w"),
                         number(keys, "h"),
                         number(keys, "c"),
                         number(keys, "r"),
                         number(keys, "z")};
        const int right = p.x + (p.width > 0 ? p.width : shown.width - p.x);
        const int bottom = p.y + (p.height > 0 ? p.height : shown.height - p.y);
        if (p.x < 0 || p.y < 0 || right > shown.width || bottom > shown.height)
            problems.push_back("a source rectangle outside its image");
        placements[{image, number(keys, "p")}] = p;
    }

    void run(const KittyKeys& keys) {
        const std::string action = keys.count("a") != 0 ? keys.at("a") : "t";
        const int id = number(keys, "i");
        if (action == "T" || action == "t") {
            const int width = number(keys, "s");
            const int height = number(keys, "v");
            auto data = pixels(keys, width, height);
            if (!data) return;
            // An image sent again under its id replaces it, placements and all.
            std::erase_if(placements, [&](const auto& p) { return p.first.first == id; });
            images[id] = {width, height, std::move(*data)};
            if (action == "T") place(keys, id);
        } else if (action == "p") {
            if (images.count(id) == 0) {
                problems.push_back("a placement of an image the terminal does not have");
                return;
            }
            place(keys, id);
        } else if (action == "f") {
            if (images.count(id) == 0) {
                problems.push_back("an edit of an image the terminal does not have");
                return;
            }
            // Opaque RGB pixels blended in replace what was there, as X=1 would.
            if (number(keys, "r") != 1 || (number(keys, "X") != 1 && number(keys, "f") != 24))
                problems.push_back("an edit that is not a replacement in the root frame");
            KittyImage& image = images[id];
            const int x = number(keys, "x");
            const int y = number(keys, "y");
            const int width = number(keys, "s");
            const int height = number(keys, "v");
            if (x < 0 || y < 0 || x + width > image.width || y + height > image.height) {
                problems.push_back("an edit outside its image");
                return;
            }
            const auto data = pixels(keys, width, height);
            if (!data || frames_ == Frames::Ignored) return;
            for (int row = 0; row < height; ++row)
                for (int col = 0; col < width; ++col)
                    image.pixels[static_cast<std::size_t>((y + row) * image.width + x + col)] =
                        (*data)[static_cast<std::size_t>(row * width + col)];
        } else if (action == "d") {
            const std::string what = keys.count("d") != 0 ? keys.at("d") : "a";
            if (what != "I" && what != "i") {
                problems.push_back("a delete of another kind: " + what);
                return;
            }
            std::erase_if(placements, [&](const auto& p) { return p.first.first == id; });
            if (what == "I") images.erase(id);
        } else {
            problems.push_back("an unexpected action " + action);
        }
    }

    Frames frames_;
    int row_ = 0;
    int column_ = 0;
    bool pending_ = false;
    KittyKeys pending_keys_;
    std::string payload_;
};

} // namespace test_terminal
