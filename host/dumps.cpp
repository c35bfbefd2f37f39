/*
 * Gathers the machine's final video memory, state and picture, and writes those that were asked
 * for. EndOfDemoDumps::write works through them in a fixed order, each turned into bytes by its
 * own function and passed to write_file. A failure is reported and sets failed_, which nothing
 * clears, but it does not keep the other files from being tried.
 */
#include "host/dumps.h"

#include "host/demo_snapshot.h"
#include "host/output_file.h"
#include "host/png_writer.h"
#include "pc/machine.h"

#include <ostream>
#include <sstream>

namespace host {

std::string state_json(const DemoState& s) {
    std::ostringstream out;
    out << "{\n"
        << "  \"mode\": " << s.mode << ",\n"
        << "  \"bytes_per_line\": " << s.bytes_per_line << ",\n"
        << "  \"frames\": " << s.frames << ",\n"
        << "  \"view\": {\"start_address\": " << s.start_address
        << ", \"pel_panning\": " << s.pel_panning << "},\n"
        << "  \"slugs\": [";
    // Each slug after the first puts the comma before itself, so none trails; an empty list closes
    // at once as [].
    for (std::size_t i = 0; i < s.slugs.size(); ++i) {
        const SlugState& b = s.slugs[i];
        out << (i == 0 ? "\n" : ",\n") << "    {\"x\": " << b.x << ", \"y\": " << b.y
            << ", \"color\": " << b.color << ", \"direction\": " << b.direction
            << ", \"collision\": " << b.collision << ", \"queue_head\": " << b.queue_head
            << ", \"queue_tail\": " << b.queue_tail << "}";
    }
    out << (s.slugs.empty() ? "]\n" : "\n  ]\n") << "}\n";
    return out.str();
}

std::vector<unsigned char> vram_image(const pc::VideoMemory& memory) {
    // Plane p starts at p times PLANE_SIZE: offset 16 of plane 2 lands at 2 * 65536 + 16 = 131088.
    std::vector<unsigned char> bytes(4 * pc::PLANE_SIZE);
    for (int p = 0; p < 4; ++p)
        for (std::size_t offset = 0; offset < pc::PLANE_SIZE; ++offset)
            bytes[static_cast<std::size_t>(p) * pc::PLANE_SIZE + offset] =
                memory.plane(p, static_cast<std::uint16_t>(offset));
    return bytes;
}

// Uses the latched start address and panning, not the registers as last written, so a view set but
// not yet latched does not show. The panning is added to the column: at a panning of 3, screen
// column 0 shows pixel 3 of its row.
pc::Frame picture_now(const pc::VgaAdapter& vga) {
    const pc::ScanTiming& timing = vga.timing();
    pc::Frame frame;
    frame.width = timing.visible_width;
    frame.height = timing.visible_height;
    frame.scan_lines_per_row = timing.scan_lines_per_row;
    frame.palette = vga.current_palette();
    frame.start_address = vga.latched_start_address();
    frame.pel_panning = vga.latched_pel_panning();
    frame.bytes_per_line = vga.bytes_per_line();
    frame.pixels.resize(static_cast<std::size_t>(frame.width) * frame.height);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            frame.pixels[static_cast<std::size_t>(y) * frame.width + x] = vga.memory().pixel(
                frame.start_address, frame.bytes_per_line, x + frame.pel_panning, y);
    return frame;
}

void EndOfDemoDumps::write(pc::Machine& machine, std::ostream& errors) {
    if (paths_.vram)
        write_file("--dump-vram", *paths_.vram, vram_image(machine.vga().memory()), errors);
    if (paths_.state) {
        const std::string json = state_json(capture_demo_state(machine));
        // The braces copy the text's characters as bytes, without a terminator.
        write_file("--dump-state", *paths_.state, {json.begin(), json.end()}, errors);
    }
    if (paths_.screenshot) {
        const pc::VgaAdapter& vga = machine.vga();
        std::string error;
        // A frame already scanned out is preferred; the picture is built from video memory only
        // when there is none.
        const auto png = encode_png(vga.has_frame() ? vga.last_frame() : picture_now(vga), error);
        if (!png) {
            errors << "vgapan: --screenshot: cannot encode '" << *paths_.screenshot
                   << "': " << error << '\n';
            failed_ = true;
            return;
        }
        write_file("--screenshot", *paths_.screenshot, *png, errors);
    }
}

void EndOfDemoDumps::write_file(const std::string& option, const std::string& path,
                                const std::vector<unsigned char>& bytes, std::ostream& errors) {
    std::string error;
    if (write_file_atomically(path, bytes, error)) return;
    errors << "vgapan: " << option << ": cannot write '" << path << "': " << error << '\n';
    failed_ = true;
}

} // namespace host
