// The facts for the choice of drawing path that take SDL: whether a
// renderer was named, and the OpenGL name of the accelerated renderer,
// asked of a hidden window's renderer that is thrown away again.
#include "host/window/drawing.h"

#include <string_view>

namespace host {

namespace {

// GL_RENDERER of an OpenGL renderer, empty for any other.
std::string gl_renderer_of(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return {};
    if (std::string_view(info.name).substr(0, 6) != "opengl") return {};
    constexpr unsigned GL_RENDERER_NAME = 0x1F01; // glGetString(GL_RENDERER)
    using GetString = const unsigned char* (*)(unsigned);
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (get_string == nullptr) return {};
    const unsigned char* name = get_string(GL_RENDERER_NAME);
    return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

std::string ask_gl_renderer() {
    SDL_Window* window = SDL_CreateWindow("vgapan", SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, 16, 16, SDL_WINDOW_HIDDEN);
    if (window == nullptr) return {};
    std::string name;
    if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED)) {
        name = gl_renderer_of(renderer);
        SDL_DestroyRenderer(renderer);
    }
    SDL_DestroyWindow(window);
    return name;
}

} // namespace

DrawPath probe_draw_path() {
    RenderFacts facts;
    facts.renderer_named = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    facts.graphics_device = graphics_device_present(device_nodes());
    if (const auto path = choose_draw_path(facts)) return *path;
    facts.gl_renderer = ask_gl_renderer();
    return choose_draw_path(facts).value_or(DrawPath::Renderer);
}

} // namespace host
