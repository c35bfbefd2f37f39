// Frames in the kitty graphics protocol, panned on the terminal's side as
// the VGA pans: the whole virtual screen that video memory holds is sent
// once as one image, and each update sends only the rectangles of it that
// changed where the view shows them, and moves the placement's source
// rectangle to the view. A view that is no rectangle of that image (see
// view_in_virtual_screen) is sent as a picture of its own, over it. On a
// terminal that edits no image in place (KittyEdits::None) the virtual
// screen's image is only moved, and a view in which something changed since
// it was sent goes as a picture of its own too.
#pragma once

#include "host/terminal/changed_rects.h"
#include "host/terminal/frame_encoder.h"
#include "host/terminal/kitty_commands.h"
#include "host/terminal/kitty_edits.h"
#include "host/terminal/kitty_view.h"
#include "pc/frame.h"
#include "pc/video_memory.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The virtual screen's image, and the frame's own picture where the view is
// no rectangle of it. One placement each, of the same id.
inline constexpr int KITTY_SCREEN_IMAGE = 1;
inline constexpr int KITTY_FRAME_IMAGE = 2;
inline constexpr int KITTY_PLACEMENT = 1;
// Deletes both images; terminals without the protocol ignore it.
inline constexpr std::string_view KITTY_DELETE =
    "\x1b_Ga=d,d=I,i=1,q=2\x1b\\\x1b_Ga=d,d=I,i=2,q=2\x1b\\";

class KittyEncoder final : public FrameEncoder {
public:
    explicit KittyEncoder(const CellPixels& reported_cell = {}, KittyEdits edits = KittyEdits::None,
                          const ChangeGathering& gathering = {});

    // Video memory wherever the view is a rectangle of the virtual screen.
    FrameSource source(const pc::FrameInfo& frame) const override;
    void invalidate() override;
    // A frame whose view is no rectangle of the virtual screen: its pixels
    // as an image of their own, placed over the virtual screen's.
    void encode(const pc::Frame& frame, const TerminalSize& size, std::string& out) override;
    void encode_from_memory(const pc::FrameInfo& frame, const pc::VideoMemory& memory,
                            const TerminalSize& size, std::string& out) override;
    bool last_was_full() const override { return last_was_full_; }

    std::string_view cut_off_end() const override { return KITTY_END_STRING; }
    // The images go with the alternate screen in every kitty-protocol
    // terminal; deleted as well, so that none is left behind in one that
    // keeps them.
    std::string_view farewell() const override { return KITTY_DELETE; }

private:
    enum class Shown { Nothing, Screen, Frame };

    // The cells for `size`; clears the terminal's images when they or the
    // terminal's state changed. Whether it did.
    bool take_layout(const TerminalSize& size);
    void to_picture(std::string& body) const;
    void remove_frame_image(std::string& body);
    void send_screen(const pc::FrameInfo& frame, const pc::VideoMemory& memory,
                     const ImageRect& view, std::string& body);
    void send_changes(const pc::FrameInfo& frame, const pc::VideoMemory& memory,
                      const ImageRect& view, std::string& body);
    // Whether it sent a picture of its own.
    bool send_view(const pc::FrameInfo& frame, const pc::VideoMemory& memory, const ImageRect& view,
                   std::string& body);
    void show_screen(const ImageRect& view, std::string& body);
    bool send_picture(const std::vector<std::uint8_t>& pixels, int width, int height,
                      const pc::Palette16& palette, std::string& body);
    std::string placement_keys(const ImageRect& view) const;
    void finish(bool clear, bool full, const std::string& body, std::string& out);
    // RGB of the pixels of `rect` of the virtual screen, through
    // `palette`, into rgb_.
    void rgb_of(const pc::VideoMemory& memory, int bytes_per_line, const ImageRect& rect,
                const pc::Palette16& palette);

    CellPixels reported_cell_;
    KittyEdits edits_;
    ChangeGathering gathering_;
    bool valid_ = false; // the terminal shows what this encoder sent, in `cells_`
    bool last_was_full_ = false;
    PictureCells cells_;
    Shown shown_ = Shown::Nothing;

    // The virtual screen's image as the terminal holds it.
    bool screen_sent_ = false;
    std::unique_ptr<pc::VideoMemory> sent_;
    pc::Palette16 sent_palette_{};
    int sent_bytes_per_line_ = 0;
    ImageRect placed_view_;

    // The frame's own picture, last sent.
    std::vector<std::uint8_t> frame_pixels_;
    pc::Palette16 frame_palette_{};
    int frame_width_ = 0;

    KittyPayloadWriter whole_writer_;
    KittyPayloadWriter change_writer_;
    KittyPayloadWriter picture_writer_;
    std::vector<std::uint8_t> indices_;
    std::vector<std::uint8_t> view_pixels_;
    std::vector<std::uint8_t> rgb_;
};

} // namespace host
