// The way of drawing chosen once: each choice draws in its own protocol, and
// only kitty images leave something behind that the end must undo.
#include "host/terminal/frame_encoder.h"
#include "host/terminal/kitty_encoder.h"

#include <gtest/gtest.h>

namespace {

using host::TerminalGraphics;

pc::Frame striped_frame() {
    pc::Frame f;
    f.width = 640;
    f.height = 480;
    f.pixels.resize(640 * 480);
    for (std::size_t i = 0; i < f.pixels.size(); ++i)
        f.pixels[i] = static_cast<std::uint8_t>(i / 640 / 30 % 16);
    for (int i = 0; i < 16; ++i)
        f.palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i * 17), 40, 80};
    return f;
}

TEST(FrameEncoder, EachWayOfDrawingSpeaksItsOwnProtocol) {
    struct Case {
        const char* name;
        TerminalGraphics graphics;
        std::string_view marker; // in every full update
        std::string_view cut_off_end;
        std::string_view farewell;
    };
    const Case cases[] = {
        {"half blocks", TerminalGraphics::Blocks, "\xE2\x96\x80", "", ""},
        {"sixel", TerminalGraphics::Sixel, "\x1bP", "", ""},
        {"kitty", TerminalGraphics::Kitty, "\x1b_Ga=T", "\x1b\\", host::KITTY_DELETE},
    };
    const pc::Frame frame = striped_frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto encoder =
            host::make_frame_encoder(c.graphics, host::ColourDepth::TrueColour, {8, 16});
        std::string out;
        encoder->encode(frame, {100, 40}, out);
        EXPECT_NE(out.find(c.marker), std::string::npos);
        EXPECT_TRUE(encoder->last_was_full());
        for (const Case& other : cases) {
            if (&other != &c) {
                EXPECT_EQ(out.find(other.marker), std::string::npos) << other.name;
            }
        }
        EXPECT_EQ(encoder->cut_off_end(), c.cut_off_end);
        EXPECT_EQ(encoder->farewell(), c.farewell);

        // The same frame again sends nothing; once the terminal lost it, all.
        out.clear();
        encoder->encode(frame, {100, 40}, out);
        EXPECT_TRUE(out.empty());
        encoder->invalidate();
        encoder->encode(frame, {100, 40}, out);
        EXPECT_NE(out.find(c.marker), std::string::npos);
        EXPECT_TRUE(encoder->last_was_full());
    }
}

} // namespace
