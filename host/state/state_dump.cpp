#include "host/state/state_dump.h"

#include "pc/machine.h"

#include <sstream>

namespace host {

StateDump capture_state_dump(pc::Machine& machine, const ProgramView& view) {
    const pc::DisplayedScreen shown = machine.vga().displayed();
    StateDump state;
    state.mode = view.screen_mode;
    state.bytes_per_line = view.bytes_per_line;
    state.frames = machine.keyboard().negative_key_tests();
    // What the last SETVIEWPOSITION wrote, whether or not it is on screen yet.
    state.start_address = shown.start_address;
    state.pel_panning = shown.pel_panning;
    state.slugs = view.slugs;
    return state;
}

std::string state_json(const StateDump& s) {
    std::ostringstream out;
    out << "{\n"
        << "  \"mode\": " << s.mode << ",\n"
        << "  \"bytes_per_line\": " << s.bytes_per_line << ",\n"
        << "  \"frames\": " << s.frames << ",\n"
        << "  \"view\": {\"start_address\": " << s.start_address
        << ", \"pel_panning\": " << s.pel_panning << "},\n"
        << "  \"slugs\": [";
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
    std::vector<unsigned char> bytes(4 * pc::PLANE_SIZE);
    for (int p = 0; p < 4; ++p)
        for (std::size_t offset = 0; offset < pc::PLANE_SIZE; ++offset)
            bytes[static_cast<std::size_t>(p) * pc::PLANE_SIZE + offset] =
                memory.plane(p, static_cast<std::uint16_t>(offset));
    return bytes;
}

} // namespace host
