#include "host/picture/render_choice.h"

#include <gtest/gtest.h>

namespace {

using host::DrawPath;

TEST(WindowRenderChoice, TheProcessorDrawsWhereTheOnlyOpenGlRunsOnIt) {
    const struct {
        host::RenderFacts facts;
        std::optional<DrawPath> expected;
        const char* what;
    } table[] = {
        {{true, false, std::nullopt}, DrawPath::Renderer, "a renderer named: the user's choice"},
        {{false, false, std::nullopt}, DrawPath::Processor, "no graphics device: no need to ask"},
        {{false, true, std::nullopt}, std::nullopt, "a device: OpenGL must tell"},
        {{false, true, "llvmpipe (LLVM 15.0.6, 256 bits)"}, DrawPath::Processor, "llvmpipe"},
        {{false, true, "softpipe"}, DrawPath::Processor, "softpipe"},
        {{false, true, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"}, DrawPath::Renderer, "a GPU"},
        {{false, true, ""}, DrawPath::Renderer, "a renderer that is not OpenGL"},
    };
    for (const auto& c : table) EXPECT_EQ(host::choose_draw_path(c.facts), c.expected) << c.what;
}

TEST(WindowRenderChoice, AGraphicsDeviceIsADrmNodeOrNvidiasOwn) {
    const struct {
        host::DeviceNodes nodes;
        bool expected;
        const char* what;
    } table[] = {
        {{false, false, true, {}}, false, "no /dev/dri"},
        {{false, true, true, {"by-path"}}, false, "/dev/dri without nodes"},
        {{false, true, true, {"by-path", "renderD128"}}, true, "a render node"},
        {{false, true, true, {"card0"}}, true, "a card node"},
        {{false, true, false, {}}, true, "/dev/dri not to be read: let the renderer tell"},
        {{true, false, true, {}}, true, "NVIDIA's device"},
    };
    for (const auto& c : table)
        EXPECT_EQ(host::graphics_device_present(c.nodes), c.expected) << c.what;
}

} // namespace
