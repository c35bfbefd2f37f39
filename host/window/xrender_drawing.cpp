#include "host/window/xrender_drawing.h"

#if defined(SDL_VIDEO_DRIVER_X11)

#include "host/picture/frame_changes.h"
#include "host/picture/memory_lines.h"
#include "host/picture/rect_joining.h"
#include "host/pixels/frame_pixels.h"
#include "host/window/x11_connection.h"
#include "host/window/x11_pixmap_image.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrender.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace host {

namespace {

constexpr int RGB24_DEPTH = 24;

XRenderColor render_colour(std::uint32_t xrgb) {
    auto channel = [&](int shift) {
        return static_cast<unsigned short>(((xrgb >> shift) & 0xFFu) * 257u);
    };
    return {channel(16), channel(8), channel(0), 0xFFFF};
}

XFixed fixed(double v) {
    return static_cast<XFixed>(std::lround(v * 65536.0));
}

XRectangle x_rectangle(const PixelRect& r) {
    return {static_cast<short>(r.x), static_cast<short>(r.y), static_cast<unsigned short>(r.w),
            static_cast<unsigned short>(r.h)};
}

PixelRect moved_by(const PixelRect& r, int dx, int dy) {
    return {r.x + dx, r.y + dy, r.w, r.h};
}

PixelRect grown(const PixelRect& r, int by) {
    return {r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by};
}

// Palette indices to pixels. Most changed runs are a few pixels long: those
// go one by one, without the set-up of the conversion of many at a time.
void convert(const std::uint8_t* indices, int n, const XrgbPalette& colours, std::uint32_t* out) {
    constexpr int ONE_BY_ONE_BELOW = 64;
    if (n >= ONE_BY_ONE_BELOW) {
        indices_to_xrgb(indices, static_cast<std::size_t>(n), colours, out);
        return;
    }
    for (int i = 0; i < n; ++i) out[i] = colours[indices[i] & 15];
}

// A rectangle of its own costs the server and the request about as much as
// this many pixels drawn for nothing.
constexpr long JOIN_AT_MOST_EXTRA = 2048;

// The parts of `rects` in `clip`, near ones joined, as X rectangles.
std::vector<XRectangle> clipped(const std::vector<PixelRect>& rects, const PixelRect& clip) {
    std::vector<PixelRect> in;
    in.reserve(rects.size());
    for (const PixelRect& r : rects) {
        const PixelRect c = intersection(r, clip);
        if (c.w > 0) in.push_back(c);
    }
    std::vector<XRectangle> out;
    for (const PixelRect& r : joined_rects(in, JOIN_AT_MOST_EXTRA)) out.push_back(x_rectangle(r));
    return out;
}

// A region on the server: the union of rectangles, which may overlap.
class ServerRegion {
public:
    ServerRegion(Display* display, std::vector<XRectangle> rects)
        : display_(display),
          id_(XFixesCreateRegion(display, rects.data(), static_cast<int>(rects.size()))) {}
    ~ServerRegion() { XFixesDestroyRegion(display_, id_); }
    ServerRegion(const ServerRegion&) = delete;
    ServerRegion& operator=(const ServerRegion&) = delete;
    XserverRegion id() const { return id_; }

private:
    Display* display_;
    XserverRegion id_;
};

// How a picture is drawn from another: its pixels' centres mapped onto the
// other's, sampled at the nearest pixel or linearly between the nearest
// (with the edge pixels repeated outwards, as the processor's scaler does).
struct Sampling {
    Size from;
    Size to;
    bool filtered = false;
    bool operator==(const Sampling&) const = default;
};

// A pixmap and the picture on it.
class Surface {
public:
    explicit Surface(Display* display) : display_(display) {}
    ~Surface() { reset(); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Made anew where the size differs; true where it was.
    bool ensure(Drawable on, Size size, int depth, XRenderPictFormat* format) {
        if (pixmap_ != 0 && size == size_) return false;
        reset();
        pixmap_ = XCreatePixmap(display_, on, static_cast<unsigned>(size.w),
                                static_cast<unsigned>(size.h), static_cast<unsigned>(depth));
        picture_ = XRenderCreatePicture(display_, pixmap_, format, 0, nullptr);
        size_ = size;
        return true;
    }
    void reset() {
        if (picture_ != 0) XRenderFreePicture(display_, picture_);
        if (pixmap_ != 0) XFreePixmap(display_, pixmap_);
        picture_ = 0;
        pixmap_ = 0;
        size_ = {};
        sampling_.reset();
    }
    // Drawn from as `s` says, from now on.
    void sample(const Sampling& s) {
        if (sampling_ == s) return;
        sampling_ = s;
        XTransform t{};
        t.matrix[0][0] = fixed(static_cast<double>(s.from.w) / s.to.w);
        t.matrix[1][1] = fixed(static_cast<double>(s.from.h) / s.to.h);
        t.matrix[2][2] = fixed(1);
        XRenderSetPictureTransform(display_, picture_, &t);
        const char* filter = s.filtered ? FilterBilinear : FilterNearest;
        XRenderSetPictureFilter(display_, picture_, filter, nullptr, 0);
        XRenderPictureAttributes a{};
        a.repeat = RepeatPad;
        XRenderChangePicture(display_, picture_, CPRepeat, &a);
    }

    Pixmap pixmap() const { return pixmap_; }
    Picture picture() const { return picture_; }
    Size size() const { return size_; }

private:
    Display* display_;
    Pixmap pixmap_ = 0;
    Picture picture_ = 0;
    Size size_;
    std::optional<Sampling> sampling_;
};

// `image`'s pixels, those of `visual`, as ARGB8888.
void to_argb(XImage* image, Size size, const Visual* visual, std::vector<std::uint32_t>& argb) {
    auto channel = [](unsigned long pixel, unsigned long mask) -> std::uint32_t {
        if (mask == 0) return 0;
        const unsigned long bits = (pixel & mask) >> std::countr_zero(mask);
        const int width = std::popcount(mask);
        return static_cast<std::uint32_t>(width >= 8 ? bits >> (width - 8)
                                                     : bits * 255 / ((1ul << width) - 1));
    };
    argb.resize(static_cast<std::size_t>(size.w) * static_cast<std::size_t>(size.h));
    for (int y = 0; y < size.h; ++y)
        for (int x = 0; x < size.w; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(size.w) +
                 static_cast<std::size_t>(x)] = 0xFF000000u | channel(p, visual->red_mask) << 16 |
                                                channel(p, visual->green_mask) << 8 |
                                                channel(p, visual->blue_mask);
        }
}

struct Server {
    SDL_Window* sdl_window = nullptr;
    Display* display = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    XRenderPictFormat* window_format = nullptr;
    XRenderPictFormat* rgb24 = nullptr;
    XRenderPictFormat* a8 = nullptr;
};

class XRenderDrawing final : public Drawing {
public:
    explicit XRenderDrawing(const Server& server);
    ~XRenderDrawing() override;
    XRenderDrawing(const XRenderDrawing&) = delete;
    XRenderDrawing& operator=(const XRenderDrawing&) = delete;

    const std::string& name() const override { return name_; }
    bool vsync() const override { return false; }
    Size output_size() const override {
        Size s;
        SDL_GetWindowSize(x_.sdl_window, &s.w, &s.h);
        return s;
    }
    bool draws_changes() const override { return true; }
    void clear() override;
    bool draw(const DrawPlan& plan, const pc::Frame& frame, const pc::VideoMemory* memory,
              const pc::Frame* shown, const std::vector<PixelRect>& changed, bool whole,
              const std::string& capture_path) override;

private:
    // The frame's pixels that changed sent to the server and, where it
    // scales in two steps, enlarged there; adds the window's pixels they
    // change to `dirty`.
    void update_picture(const DrawPlan& plan, const pc::Frame& f, const pc::Frame* shown,
                        const std::vector<PixelRect>& changed, bool whole,
                        std::vector<PixelRect>& dirty);
    // Video memory's changed lines sent to the server; adds the window's
    // pixels that change on the map to `dirty`.
    void update_map(const DrawPlan& plan, const pc::VideoMemory& memory, int bytes_per_line,
                    bool whole, std::vector<PixelRect>& dirty);
    // The map composed into the pixmap, within its clip.
    void compose_map(const DrawPlan& plan);
    void fill(Picture on, std::uint32_t xrgb, const std::vector<PixelRect>& rects);
    // The window's pixels, as the server has them, as ARGB8888.
    bool read_window(std::vector<std::uint32_t>& argb, Size size);
    // The same composed whole in the pixmap, for a window the server does
    // not read back (one larger than the part of it on the screen).
    bool read_composed(const DrawPlan& plan, bool map, std::vector<std::uint32_t>& argb);
    void clip(Picture p, const std::vector<XRectangle>& rects);

    Server x_;
    const std::string name_ = "X server";
    GC window_gc_ = nullptr;
    GC pixmap_gc_ = nullptr; // for the depth-24 pixmaps
    Picture window_picture_ = 0;
    Surface back_;     // what the window shows, composed
    Surface frame_;    // the frame, at its size
    Surface enlarged_; // the frame enlarged by whole pixels, where that is a step
    Surface screen_;   // the virtual screen, at its size
    Surface map_full_; // and filtered down to the map's, at full brightness
    Surface map_dim_;  // and dimmed
    Pixmap dim_pixmap_ = 0;
    Picture dim_ = 0; // the map's brightness outside the visible window
    std::unique_ptr<PixmapImage> frame_image_;
    std::unique_ptr<PixmapImage> screen_image_;
    MemoryLines lines_;
    // What the pixmap shows: valid once a frame was drawn whole.
    bool valid_ = false;
    Layout layout_;
    Size output_;
    bool map_ = false;
    std::vector<PixelRect> outlined_;
};

XRenderDrawing::XRenderDrawing(const Server& server)
    : x_(server), back_(server.display), frame_(server.display), enlarged_(server.display),
      screen_(server.display), map_full_(server.display), map_dim_(server.display) {
    Display* d = x_.display;
    XGCValues values{};
    values.graphics_exposures = False; // no event for every copy
    window_gc_ = XCreateGC(d, x_.window, GCGraphicsExposures, &values);
    const Pixmap one = XCreatePixmap(d, x_.window, 1, 1, RGB24_DEPTH);
    pixmap_gc_ = XCreateGC(d, one, GCGraphicsExposures, &values);
    XFreePixmap(d, one);
    window_picture_ = XRenderCreatePicture(d, x_.window, x_.window_format, 0, nullptr);
    dim_pixmap_ = XCreatePixmap(d, x_.window, 1, 1, 8);
    XRenderPictureAttributes a{};
    a.repeat = RepeatNormal;
    dim_ = XRenderCreatePicture(d, dim_pixmap_, x_.a8, CPRepeat, &a);
    const XRenderColor dim{0, 0, 0, static_cast<unsigned short>(MapStyle::DIM * 257)};
    XRenderFillRectangle(d, PictOpSrc, dim_, &dim, 0, 0, 1, 1);
}

XRenderDrawing::~XRenderDrawing() {
    Display* d = x_.display;
    frame_image_.reset();
    screen_image_.reset();
    back_.reset();
    frame_.reset();
    enlarged_.reset();
    screen_.reset();
    map_full_.reset();
    map_dim_.reset();
    XRenderFreePicture(d, dim_);
    XFreePixmap(d, dim_pixmap_);
    XRenderFreePicture(d, window_picture_);
    XFreeGC(d, pixmap_gc_);
    XFreeGC(d, window_gc_);
    XFlush(d);
}

void XRenderDrawing::fill(Picture on, std::uint32_t xrgb, const std::vector<PixelRect>& rects) {
    std::vector<XRectangle> xr;
    for (const PixelRect& r : rects)
        if (r.w > 0 && r.h > 0) xr.push_back(x_rectangle(r));
    if (xr.empty()) return;
    const XRenderColor c = render_colour(xrgb);
    XRenderFillRectangles(x_.display, PictOpSrc, on, &c, xr.data(), static_cast<int>(xr.size()));
}

void XRenderDrawing::clip(Picture p, const std::vector<XRectangle>& rects) {
    const ServerRegion region(x_.display, rects);
    XFixesSetPictureClipRegion(x_.display, p, 0, 0, region.id());
}

bool XRenderDrawing::read_window(std::vector<std::uint32_t>& argb, Size size) {
    // The server refuses a window that is not all on the screen, or
    // smaller than SDL takes it to be (fullscreen without a window manager).
    XImage* image = nullptr;
    const bool read = x_requests_accepted(x_.display, [&] {
        image = XGetImage(x_.display, x_.window, 0, 0, static_cast<unsigned>(size.w),
                          static_cast<unsigned>(size.h), AllPlanes, ZPixmap);
    });
    if (!read || image == nullptr) {
        if (image != nullptr) XDestroyImage(image);
        return false;
    }
    to_argb(image, size, x_.visual, argb);
    XDestroyImage(image);
    return true;
}

bool XRenderDrawing::read_composed(const DrawPlan& plan, bool map,
                                   std::vector<std::uint32_t>& argb) {
    Display* d = x_.display;
    const Size output = plan.output;
    const PixelRect& p = plan.layout.picture;
    back_.ensure(x_.window, output, x_.depth, x_.window_format);
    const Picture back = back_.picture();
    XRenderPictureAttributes none{};
    none.clip_mask = 0;
    XRenderChangePicture(d, back, CPClipMask, &none);
    fill(back, plan.background, {{0, 0, output.w, output.h}});
    const Picture source = enlarged_.picture() != 0 ? enlarged_.picture() : frame_.picture();
    XRenderComposite(d, PictOpSrc, source, 0, back, 0, 0, 0, 0, p.x, p.y,
                     static_cast<unsigned>(p.w), static_cast<unsigned>(p.h));
    if (map) {
        const ServerRegion area(d, {x_rectangle(plan.map_area)});
        XFixesSetPictureClipRegion(d, back, 0, 0, area.id());
        compose_map(plan);
    }
    XImage* image = XGetImage(d, back_.pixmap(), 0, 0, static_cast<unsigned>(output.w),
                              static_cast<unsigned>(output.h), AllPlanes, ZPixmap);
    if (!map) back_.reset();
    if (image == nullptr) return false;
    to_argb(image, output, x_.visual, argb);
    XDestroyImage(image);
    return true;
}

void XRenderDrawing::clear() {
    valid_ = false;
    const Size s = output_size();
    XRenderPictureAttributes none{};
    none.clip_mask = 0;
    XRenderChangePicture(x_.display, window_picture_, CPClipMask, &none);
    fill(window_picture_, 0, {{0, 0, s.w, s.h}});
    XFlush(x_.display);
}

void XRenderDrawing::update_picture(const DrawPlan& plan, const pc::Frame& f,
                                    const pc::Frame* shown, const std::vector<PixelRect>& changed,
                                    bool whole, std::vector<PixelRect>& dirty) {
    Display* d = x_.display;
    const Size frame = plan.frame;
    const PixelRect& p = plan.layout.picture;
    const Size target{p.w, p.h};
    if (frame_.ensure(x_.window, frame, RGB24_DEPTH, x_.rgb24) || !frame_image_ ||
        !(frame_image_->size() == frame)) {
        frame_image_ = std::make_unique<PixmapImage>(d, frame);
        whole = true;
    }
    // Enlarged by whole pixels, then filtered down to the target where it
    // is no whole multiple: in one step where either is all there is to do.
    const Size factors = prescale_factors(frame, target);
    const Size enlarged{frame.w * factors.w, frame.h * factors.h};
    const bool two_steps = !(enlarged == target) && !(factors == Size{1, 1});
    if (two_steps) {
        if (enlarged_.ensure(x_.window, enlarged, RGB24_DEPTH, x_.rgb24)) whole = true;
        frame_.sample({frame, enlarged, false});
        enlarged_.sample({enlarged, target, true});
    } else {
        enlarged_.reset();
        frame_.sample({frame, target, !(enlarged == target)});
    }

    const std::vector<PixelRect> all{{0, 0, frame.w, frame.h}};
    const std::vector<PixelRect>& areas = whole || shown == nullptr ? all : changed;
    std::vector<PixelRect> enlarged_dirty;
    // Areas whose rows touch go to the server as one band, as wide as all
    // of them: a request each would cost more than the pixels between them
    // (the image holds the frame last drawn there).
    PixelRect band;
    auto send = [&] {
        if (band.h > 0) frame_image_->put(frame_.pixmap(), pixmap_gc_, band);
    };
    for (const PixelRect& a : areas) {
        for (int y = a.y; y < a.y + a.h; ++y)
            convert(f.pixels.data() + static_cast<std::size_t>(y) * frame.w + a.x, a.w,
                    plan.colours, frame_image_->row(y) + a.x);
        if (band.h > 0 && a.y <= band.y + band.h) {
            const int x0 = std::min(band.x, a.x);
            const int x1 = std::max(band.x + band.w, a.x + a.w);
            band = {x0, band.y, x1 - x0, std::max(band.y + band.h, a.y + a.h) - band.y};
        } else {
            send();
            band = a;
        }
        if (two_steps) {
            const PixelRect e{a.x * factors.w, a.y * factors.h, a.w * factors.w, a.h * factors.h};
            enlarged_dirty.push_back(e);
            dirty.push_back(moved_by(scaled_area(e, enlarged, target, true), p.x, p.y));
        } else {
            dirty.push_back(
                moved_by(scaled_area(a, frame, target, !(enlarged == target)), p.x, p.y));
        }
    }
    send();
    if (two_steps && !enlarged_dirty.empty()) {
        clip(enlarged_.picture(), clipped(enlarged_dirty, {0, 0, enlarged.w, enlarged.h}));
        XRenderComposite(d, PictOpSrc, frame_.picture(), 0, enlarged_.picture(), 0, 0, 0, 0, 0, 0,
                         static_cast<unsigned>(enlarged.w), static_cast<unsigned>(enlarged.h));
    }
}

void XRenderDrawing::update_map(const DrawPlan& plan, const pc::VideoMemory& memory,
                                int bytes_per_line, bool whole, std::vector<PixelRect>& dirty) {
    Display* d = x_.display;
    const Size screen = plan.screen;
    const PixelRect& m = plan.layout.map;
    if (screen_.ensure(x_.window, screen, RGB24_DEPTH, x_.rgb24) || !screen_image_ ||
        !(screen_image_->size() == screen)) {
        screen_image_ = std::make_unique<PixmapImage>(d, screen);
        whole = true;
    }
    const Size map_size{m.w, m.h};
    if (map_full_.ensure(x_.window, map_size, RGB24_DEPTH, x_.rgb24)) whole = true;
    if (map_dim_.ensure(x_.window, map_size, RGB24_DEPTH, x_.rgb24)) whole = true;
    screen_.sample({screen, map_size, true});
    const std::vector<LineChange>& lines = lines_.update(memory, bytes_per_line, screen, whole);
    convert_changes(lines_, lines, plan.colours, screen_image_->row(0), screen_image_->pitch());
    std::vector<PixelRect> filtered; // of the map at full brightness
    for (const PixelRect& band : changed_bands(lines)) {
        screen_image_->put(screen_.pixmap(), pixmap_gc_, band);
        const PixelRect on_map = scaled_area(band, screen, map_size, true);
        filtered.push_back(on_map);
        dirty.push_back(moved_by(on_map, m.x, m.y));
    }
    // Filtered down to the map's size only where memory changed; the view
    // moving only composes that again.
    if (!filtered.empty()) {
        const ServerRegion on_map(d, clipped(filtered, {0, 0, m.w, m.h}));
        const auto w = static_cast<unsigned>(m.w);
        const auto h = static_cast<unsigned>(m.h);
        XFixesSetPictureClipRegion(d, map_full_.picture(), 0, 0, on_map.id());
        XRenderComposite(d, PictOpSrc, screen_.picture(), 0, map_full_.picture(), 0, 0, 0, 0, 0, 0,
                         w, h);
        XFixesSetPictureClipRegion(d, map_dim_.picture(), 0, 0, on_map.id());
        XRenderComposite(d, PictOpSrc, map_full_.picture(), dim_, map_dim_.picture(), 0, 0, 0, 0, 0,
                         0, w, h);
    }

    if (whole)
        dirty.push_back(plan.map_area);
    else
        for (const PixelRect& r :
             map_outline_changes(outlined_, plan.outlines, plan.outline_thickness + 1))
            dirty.push_back(r);
    outlined_ = plan.outlines;
}

void XRenderDrawing::compose_map(const DrawPlan& plan) {
    Display* d = x_.display;
    const Picture back = back_.picture();
    const PixelRect& m = plan.layout.map;
    fill(back, MapStyle::BACKGROUND, {plan.map_area});
    const PixelRect ring = grown(m, 1);
    auto sides = [](const PixelRect& r) {
        return std::vector<PixelRect>{{r.x, r.y, r.w, 1},
                                      {r.x, r.y + r.h - 1, r.w, 1},
                                      {r.x, r.y, 1, r.h},
                                      {r.x + r.w - 1, r.y, 1, r.h}};
    };
    fill(back, MapStyle::FRAME, sides(ring));
    const auto w = static_cast<unsigned>(m.w);
    const auto h = static_cast<unsigned>(m.h);
    XRenderComposite(d, PictOpSrc, map_dim_.picture(), 0, back, 0, 0, 0, 0, m.x, m.y, w, h);
    for (const PixelRect& o : plan.outlines) {
        const PixelRect bright = intersection(o, m);
        if (bright.w == 0) continue;
        XRenderComposite(d, PictOpSrc, map_full_.picture(), 0, back, bright.x - m.x, bright.y - m.y,
                         0, 0, bright.x, bright.y, static_cast<unsigned>(bright.w),
                         static_cast<unsigned>(bright.h));
    }
    const int t = plan.outline_thickness;
    std::vector<PixelRect> outline;
    std::vector<PixelRect> shadow;
    for (const PixelRect& o : plan.outlines) {
        for (int i = 1; i <= t; ++i)
            for (const PixelRect& s : sides(grown(o, i))) outline.push_back(s);
        for (const PixelRect& s : sides(grown(o, t + 1))) shadow.push_back(s);
    }
    fill(back, MapStyle::OUTLINE, outline);
    fill(back, MapStyle::SHADOW, shadow);
}

bool XRenderDrawing::draw(const DrawPlan& plan, const pc::Frame& f, const pc::VideoMemory* memory,
                          const pc::Frame* shown, const std::vector<PixelRect>& changed,
                          bool whole_asked, const std::string& capture_path) {
    Display* d = x_.display;
    const Size output = plan.output;
    const PixelRect& p = plan.layout.picture;
    if (output.w <= 0 || output.h <= 0 || p.w <= 0 || p.h <= 0) return false;
    const bool map = plan.map && memory != nullptr;
    bool new_back = false;
    if (map)
        new_back = back_.ensure(x_.window, output, x_.depth, x_.window_format);
    else
        back_.reset();
    const bool whole = whole_asked || new_back || !valid_ || shown == nullptr ||
                       !(output == output_) || !(p == layout_.picture) ||
                       !(plan.layout.map == layout_.map) || map != map_;
    valid_ = false;
    std::vector<PixelRect> dirty;
    update_picture(plan, f, shown, changed, whole, dirty);
    std::vector<PixelRect> map_dirty;
    if (map) update_map(plan, *memory, f.bytes_per_line, whole, map_dirty);

    // The picture straight into the window: one composition of the new
    // frame where it changed. The map is composed in layers, in a pixmap
    // first, so that only whole frames of it reach the window.
    if (whole) {
        XRenderPictureAttributes none{};
        none.clip_mask = 0;
        XRenderChangePicture(d, window_picture_, CPClipMask, &none);
        fill(window_picture_, plan.background, {{0, 0, output.w, output.h}});
    }
    const std::vector<XRectangle> picture_rects =
        whole ? std::vector<XRectangle>{x_rectangle(p)} : clipped(dirty, p);
    if (!picture_rects.empty()) {
        const ServerRegion on_picture(d, picture_rects);
        XFixesSetPictureClipRegion(d, window_picture_, 0, 0, on_picture.id());
        const Picture source = enlarged_.picture() != 0 ? enlarged_.picture() : frame_.picture();
        XRenderComposite(d, PictOpSrc, source, 0, window_picture_, 0, 0, 0, 0, p.x, p.y,
                         static_cast<unsigned>(p.w), static_cast<unsigned>(p.h));
    }
    const std::vector<XRectangle> map_rects =
        map ? clipped(whole ? std::vector<PixelRect>{plan.map_area} : map_dirty, plan.map_area)
            : std::vector<XRectangle>{};
    if (!map_rects.empty()) {
        const ServerRegion on_map(d, map_rects);
        XFixesSetPictureClipRegion(d, back_.picture(), 0, 0, on_map.id());
        compose_map(plan);
        XFixesSetGCClipRegion(d, window_gc_, 0, 0, on_map.id());
        XCopyArea(d, back_.pixmap(), x_.window, window_gc_, 0, 0, static_cast<unsigned>(output.w),
                  static_cast<unsigned>(output.h), 0, 0);
    }
    if (!capture_path.empty()) {
        std::vector<std::uint32_t> argb;
        const bool read = read_window(argb, output) || read_composed(plan, map, argb);
        write_window_capture(capture_path, argb, output,
                             read ? "" : "the window's pixels could not be read back");
    }
    XFlush(d);
    valid_ = true;
    layout_ = plan.layout;
    output_ = output;
    map_ = map;
    return true;
}

} // namespace

std::unique_ptr<Drawing> make_xrender_drawing(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    Server x;
    x.sdl_window = window;
    x.display = info.info.x11.display;
    x.window = info.info.x11.window;
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    // Pad repeat, for the filter at the picture's edges, came with 0.10.
    if (XRenderQueryExtension(x.display, &event, &error) == False ||
        XRenderQueryVersion(x.display, &major, &minor) == 0 || (major == 0 && minor < 10))
        return nullptr;
    // Regions, and pictures clipped to them, came with XFIXES 2.0.
    int fixes_event = 0;
    int fixes_error = 0;
    int fixes_major = 0;
    int fixes_minor = 0;
    if (XFixesQueryExtension(x.display, &fixes_event, &fixes_error) == False ||
        XFixesQueryVersion(x.display, &fixes_major, &fixes_minor) == 0 || fixes_major < 2)
        return nullptr;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(x.display, x.window, &attributes) == 0) return nullptr;
    x.visual = attributes.visual;
    x.depth = attributes.depth;
    x.window_format = XRenderFindVisualFormat(x.display, x.visual);
    x.rgb24 = XRenderFindStandardFormat(x.display, PictStandardRGB24);
    x.a8 = XRenderFindStandardFormat(x.display, PictStandardA8);
    if (x.window_format == nullptr || x.rgb24 == nullptr || x.a8 == nullptr) return nullptr;
    if (!PixmapImage(x.display, {1, 1}).ok()) return nullptr;
    return std::make_unique<XRenderDrawing>(x);
}

} // namespace host

#else

namespace host {

std::unique_ptr<Drawing> make_xrender_drawing(SDL_Window*) {
    return nullptr;
}

} // namespace host

#endif
