#include "host/terminal/half_block_encoder.h"

namespace host {

void HalfBlockEncoder::encode(const pc::Frame& frame, const TerminalSize& size, std::string& out) {
    if (!sampler_ || size != size_ || sampler_->frame_width() != frame.width ||
        sampler_->frame_height() != frame.height) {
        const PictureLayout layout =
            fit_picture(size, MONITOR_ASPECT, cells_for_frame(frame.width, frame.height));
        size_ = size;
        sampler_.emplace(frame.width, frame.height, layout);
    }
    sampler_->render(frame, depth_, grid_);
    cells_.encode(grid_, sampler_->layout(), size_.columns, out);
}

} // namespace host
