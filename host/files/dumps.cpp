#include "host/files/dumps.h"

#include "host/files/png_writer.h"
#include "host/posix/output_file.h"
#include "pc/machine.h"

#include <ostream>
#include <sstream>

namespace host {

void EndOfDemoDumps::write(pc::Machine& machine, std::ostream& errors) {
    if (paths_.vram)
        write_file("--dump-vram", *paths_.vram, vram_image(machine.vga().memory()), errors);
    if (paths_.state) {
        const std::string json = state_json(capture_state_dump(machine, program_view()));
        write_file("--dump-state", *paths_.state, {json.begin(), json.end()}, errors);
    }
    if (paths_.screenshot) {
        const pc::VgaAdapter& vga = machine.vga();
        std::string error;
        const auto png = encode_png(vga.has_frame() ? vga.last_frame() : vga.picture_now(), error);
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
