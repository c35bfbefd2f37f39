#include "host/terminal/kitty_encoder.h"

#include "host/terminal/synchronized_update.h"
#include "pc/displayed_screen.h"
#include "pc/planar_pixels.h"

#include <algorithm>
#include <zlib.h>

namespace host {
namespace {

// The virtual screen, sent whole once a mode, is mostly runs of the
// background: zlib's run lengths take it in a quarter of the bytes of its
// fastest level (2.2 KB for the demo's 960 × 546). The changes are small
// rectangles whose colours repeat three bytes apart: measured on the seeded
// demo, level 8 packs them within 1 % of level 9 in 60 % of its time, and in
// 6 % fewer bytes than level 6. A frame's own picture has the slugs and
// their trails in most of its lines, which run lengths miss: level 6 packs
// the seeded demo's views in 60 % of their bytes (4.6 KB), at 2 ms an update
// where level 8 takes twice that for 5 % less.
constexpr Compression WHOLE{Z_BEST_SPEED, Z_RLE};
constexpr Compression CHANGE{8, Z_DEFAULT_STRATEGY};
constexpr Compression PICTURE{6, Z_DEFAULT_STRATEGY};

void append_number(std::string& out, const char* key, int value) {
    out += key;
    out += std::to_string(value);
}

// The cells of video memory the view shows, the partly shown at its edges too.
CellRect cells_under(const ImageRect& view) {
    const int first = view.x / 8;
    return {first, view.y, (view.x + view.width + 7) / 8 - first, view.height};
}

} // namespace

KittyEncoder::KittyEncoder(const CellPixels& reported_cell, KittyEdits edits,
                           const ChangeGathering& gathering)
    : reported_cell_(reported_cell), edits_(edits), gathering_(gathering), whole_writer_(WHOLE),
      change_writer_(CHANGE), picture_writer_(PICTURE) {}

FrameSource KittyEncoder::source(const pc::FrameInfo& frame) const {
    return view_in_virtual_screen(frame) ? FrameSource::Memory : FrameSource::Pixels;
}

void KittyEncoder::invalidate() {
    valid_ = false;
    screen_sent_ = false;
    shown_ = Shown::Nothing;
}

bool KittyEncoder::take_layout(const TerminalSize& size) {
    const PictureCells cells = picture_cells(size, cell_pixels(size, reported_cell_));
    if (valid_ && cells == cells_) return false;
    // The clear that follows takes the terminal's images with it.
    cells_ = cells;
    valid_ = true;
    screen_sent_ = false;
    shown_ = Shown::Nothing;
    return true;
}

void KittyEncoder::encode_from_memory(const pc::FrameInfo& frame, const pc::VideoMemory& memory,
                                      const TerminalSize& size, std::string& out) {
    const auto view = view_in_virtual_screen(frame);
    if (!view) return; // handed over only where there is one
    const bool clear = take_layout(size);
    std::string body;
    bool full = !screen_sent_ || frame.palette != sent_palette_ ||
                frame.bytes_per_line != sent_bytes_per_line_;
    if (full)
        send_screen(frame, memory, *view, body);
    else if (edits_ == KittyEdits::RootFrame)
        send_changes(frame, memory, *view, body);
    else
        full = send_view(frame, memory, *view, body);
    finish(clear, full, body, out);
}

// The placements go at the cursor: the picture's top left cell.
void KittyEncoder::to_picture(std::string& body) const {
    body += "\x1b[" + std::to_string(cells_.top + 1) + ';' + std::to_string(cells_.left + 1) + 'H';
}

// The frame's own picture, where one is over the virtual screen's, goes
// for good: the next one the view needs is sent whole anyway.
void KittyEncoder::remove_frame_image(std::string& body) {
    if (shown_ != Shown::Frame) return;
    std::string keys = "a=d,d=I";
    append_number(keys, ",i=", KITTY_FRAME_IMAGE);
    append_kitty_command(body, keys);
}

void KittyEncoder::send_screen(const pc::FrameInfo& frame, const pc::VideoMemory& memory,
                               const ImageRect& view, std::string& body) {
    const int line_cells = frame.bytes_per_line;
    const pc::VirtualScreen screen = pc::virtual_screen_at(line_cells);
    rgb_of(memory, line_cells, {0, 0, screen.width, screen.height}, frame.palette);
    // Retransmitted with the same id, the image replaces the one before
    // and its placement.
    std::string keys = "a=T,f=24,o=z";
    append_number(keys, ",i=", KITTY_SCREEN_IMAGE);
    append_number(keys, ",s=", screen.width);
    append_number(keys, ",v=", screen.height);
    keys += ',';
    keys += placement_keys(view);
    remove_frame_image(body);
    to_picture(body);
    whole_writer_.append(body, keys, rgb_.data(), rgb_.size());

    if (!sent_) sent_ = std::make_unique<pc::VideoMemory>();
    *sent_ = memory;
    sent_palette_ = frame.palette;
    sent_bytes_per_line_ = line_cells;
    screen_sent_ = true;
    placed_view_ = view;
    shown_ = Shown::Screen;
}

void KittyEncoder::send_changes(const pc::FrameInfo& frame, const pc::VideoMemory& memory,
                                const ImageRect& view, std::string& body) {
    const int line_cells = frame.bytes_per_line;
    // Only what the view shows: a change elsewhere waits until the view
    // comes to it, by when it may have been undone (a slug that passed).
    for (const CellRect& rect :
         changed_rects(memory, *sent_, line_cells, cells_under(view), gathering_)) {
        const PixelMargins margins = unchanged_margins(memory, *sent_, line_cells, rect);
        const ImageRect pixels{rect.cell * 8 + margins.left, rect.line,
                               rect.cells * 8 - margins.left - margins.right, rect.lines};
        rgb_of(memory, line_cells, pixels, frame.palette);
        // An edit of the root frame, its pixels put in place of those there:
        // opaque pixels, so the default composition (alpha blending) is a
        // replacement, and X=1 would be four bytes for nothing.
        std::string keys = "a=f,r=1,f=24,o=z";
        append_number(keys, ",i=", KITTY_SCREEN_IMAGE);
        append_number(keys, ",x=", pixels.x);
        append_number(keys, ",y=", pixels.y);
        append_number(keys, ",s=", pixels.width);
        append_number(keys, ",v=", pixels.height);
        change_writer_.append(body, keys, rgb_.data(), rgb_.size());
        for (int line = rect.line; line < rect.line + rect.lines; ++line) {
            const auto at = static_cast<std::size_t>(line * line_cells + rect.cell);
            std::copy_n(memory.cells.begin() + static_cast<std::ptrdiff_t>(at), rect.cells,
                        sent_->cells.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }
    show_screen(view, body);
}

// Without edits the virtual screen's image stays as it was sent: where the
// view shows nothing that changed since, its placement moves there, and
// otherwise the view goes as a picture of its own over it, the cheaper of
// the two whole images on the seeded demo.
bool KittyEncoder::send_view(const pc::FrameInfo& frame, const pc::VideoMemory& memory,
                             const ImageRect& view, std::string& body) {
    const int line_cells = frame.bytes_per_line;
    if (changed_rects(memory, *sent_, line_cells, cells_under(view), gathering_).empty()) {
        show_screen(view, body);
        return false;
    }
    const auto width = static_cast<std::size_t>(view.width);
    view_pixels_.resize(width * static_cast<std::size_t>(view.height));
    for (int line = 0; line < view.height; ++line)
        pc::planar_to_indices(memory.cells.data() + (view.y + line) * line_cells, view.x,
                              view.width,
                              view_pixels_.data() + width * static_cast<std::size_t>(line));
    return send_picture(view_pixels_, view.width, view.height, frame.palette, body);
}

// The view over the virtual screen's image: the frame's own picture, if
// one is over it, goes, and the placement moves to the view.
void KittyEncoder::show_screen(const ImageRect& view, std::string& body) {
    remove_frame_image(body);
    if (shown_ == Shown::Screen && view == placed_view_) return;
    // The same placement id: the placement moves.
    std::string keys = "a=p";
    append_number(keys, ",i=", KITTY_SCREEN_IMAGE);
    keys += ',';
    keys += placement_keys(view);
    to_picture(body);
    append_kitty_command(body, keys);
    placed_view_ = view;
    shown_ = Shown::Screen;
}

// The view's rectangle of the image, scaled by the terminal to the
// picture's cells, the cursor left where it is.
std::string KittyEncoder::placement_keys(const ImageRect& view) const {
    std::string keys;
    append_number(keys, "p=", KITTY_PLACEMENT);
    append_number(keys, ",x=", view.x);
    append_number(keys, ",y=", view.y);
    append_number(keys, ",w=", view.width);
    append_number(keys, ",h=", view.height);
    append_number(keys, ",c=", cells_.columns);
    append_number(keys, ",r=", cells_.rows);
    keys += ",C=1";
    return keys;
}

void KittyEncoder::encode(const pc::Frame& frame, const TerminalSize& size, std::string& out) {
    const bool clear = take_layout(size);
    std::string body;
    if (send_picture(frame.pixels, frame.width, frame.height, frame.palette, body))
        finish(clear, true, body, out);
}

// The frame's own picture, `pixels` of `width` × `height` in the palette's
// indices, over the virtual screen's placement, which stays for the frames
// after; nothing where the picture shown is the same.
bool KittyEncoder::send_picture(const std::vector<std::uint8_t>& pixels, int width, int height,
                                const pc::Palette16& palette, std::string& body) {
    if (shown_ == Shown::Frame && width == frame_width_ && pixels == frame_pixels_ &&
        palette == frame_palette_)
        return false;
    const std::size_t count = pixels.size();
    rgb_.resize(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        const pc::Rgb c = palette[pixels[i] & 15u];
        rgb_[3 * i] = c.r;
        rgb_[3 * i + 1] = c.g;
        rgb_[3 * i + 2] = c.b;
    }
    std::string keys = "a=T,f=24,o=z,z=1";
    append_number(keys, ",i=", KITTY_FRAME_IMAGE);
    append_number(keys, ",s=", width);
    append_number(keys, ",v=", height);
    append_number(keys, ",p=", KITTY_PLACEMENT);
    append_number(keys, ",c=", cells_.columns);
    append_number(keys, ",r=", cells_.rows);
    keys += ",C=1";
    to_picture(body);
    picture_writer_.append(body, keys, rgb_.data(), rgb_.size());
    frame_pixels_ = pixels;
    frame_palette_ = palette;
    frame_width_ = width;
    shown_ = Shown::Frame;
    return true;
}

void KittyEncoder::finish(bool clear, bool full, const std::string& body, std::string& out) {
    if (body.empty()) return;
    out += BEGIN_SYNCHRONIZED_UPDATE;
    // Cleared in the default colours: outside the picture the terminal keeps
    // its own background.
    if (clear) out += "\x1b[0m\x1b[2J";
    out += body;
    out += END_SYNCHRONIZED_UPDATE;
    last_was_full_ = full;
}

void KittyEncoder::rgb_of(const pc::VideoMemory& memory, int bytes_per_line, const ImageRect& rect,
                          const pc::Palette16& palette) {
    const auto width = static_cast<std::size_t>(rect.width);
    indices_.resize(width);
    rgb_.resize(width * 3 * static_cast<std::size_t>(rect.height));
    std::uint8_t* to = rgb_.data();
    for (int line = rect.y; line < rect.y + rect.height; ++line) {
        pc::planar_to_indices(memory.cells.data() + line * bytes_per_line, rect.x, rect.width,
                              indices_.data());
        for (const std::uint8_t index : indices_) {
            const pc::Rgb c = palette[index & 15u];
            *to++ = c.r;
            *to++ = c.g;
            *to++ = c.b;
        }
    }
}

} // namespace host
