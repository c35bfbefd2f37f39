#include "host/picture/draw_plan.h"

#include "host/picture/map.h"

#include <algorithm>
#include <cstdlib>

namespace host {

int MapStyle::thickness(int map_height) {
    return std::max(2, map_height / 320);
}

PixelRect map_piece_on_window(const PixelRect& piece, const PixelRect& map, Size screen) {
    auto x_at = [&](int x) {
        return map.x + static_cast<int>(static_cast<long long>(x) * map.w / screen.w);
    };
    auto y_at = [&](int y) {
        return map.y + static_cast<int>(static_cast<long long>(y) * map.h / screen.h);
    };
    const int x0 = x_at(piece.x);
    const int y0 = y_at(piece.y);
    return {x0, y0, std::max(1, x_at(piece.x + piece.w) - x0),
            std::max(1, y_at(piece.y + piece.h) - y0)};
}

std::vector<PixelRect> map_outline_changes(const std::vector<PixelRect>& before,
                                           const std::vector<PixelRect>& now, int reach) {
    std::vector<PixelRect> changes;
    if (before == now) return changes;
    // How far any edge of a piece moved, where they are the same pieces.
    int moved = -1;
    if (now.size() == before.size()) {
        moved = 0;
        for (std::size_t i = 0; i < now.size(); ++i) {
            const PixelRect& a = before[i];
            const PixelRect& b = now[i];
            moved = std::max({moved, std::abs(a.x - b.x), std::abs(a.y - b.y),
                              std::abs(a.x + a.w - b.x - b.w), std::abs(a.y + a.h - b.y - b.h)});
        }
    }
    for (const auto* set : {&before, &now})
        for (const PixelRect& o : *set) {
            const PixelRect box{o.x - reach, o.y - reach, o.w + 2 * reach, o.h + 2 * reach};
            const int band = reach + moved;
            if (moved < 0 || 2 * band >= std::min(box.w, box.h)) {
                changes.push_back(box);
                continue;
            }
            changes.push_back({box.x, box.y, box.w, band});
            changes.push_back({box.x, box.y + box.h - band, box.w, band});
            changes.push_back({box.x, box.y + band, band, box.h - 2 * band});
            changes.push_back({box.x + box.w - band, box.y + band, band, box.h - 2 * band});
        }
    return changes;
}

DrawPlan plan_drawing(const pc::FrameInfo& f, Size screen, bool map, Size output,
                      std::optional<int> fixed_scale) {
    DrawPlan plan;
    plan.output = output;
    plan.frame = {f.width, f.height};
    plan.map = map && screen.w > 0 && screen.h > 0;
    plan.screen = plan.map ? screen : Size{};
    plan.layout = place_in_window({plan.frame, plan.screen, plan.map}, output, fixed_scale);
    plan.colours = xrgb_palette(f.palette);
    if (!plan.map) return plan;
    plan.background = MapStyle::BACKGROUND;
    const PixelRect& m = plan.layout.map;
    const PixelRect& p = plan.layout.picture;
    plan.outline_thickness = MapStyle::thickness(m.h);
    plan.pieces = view_pieces(f.start_address, f.pel_panning, f.bytes_per_line, plan.frame, screen);
    for (const PixelRect& piece : plan.pieces)
        plan.outlines.push_back(map_piece_on_window(piece, m, screen));
    const int reach = plan.outline_thickness + 1;
    int left = std::max(0, m.x - reach);
    int top = std::max(0, m.y - reach);
    if (plan.layout.map_place == MapPlace::Beside)
        left = std::max(left, p.x + p.w);
    else
        top = std::max(top, p.y + p.h);
    plan.map_area = {left, top, std::min(output.w, m.x + m.w + reach) - left,
                     std::min(output.h, m.y + m.h + reach) - top};
    return plan;
}

} // namespace host
