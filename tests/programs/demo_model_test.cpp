// A few frames of the whole program, checked pixel for pixel against a small
// model of the demo written for this test.
#include "demo_machine.h"
#include "pc/generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <vector>

namespace {

constexpr int WIDTH = 640; // virtual screen of mode 0Dh
constexpr int HEIGHT = 800;
constexpr int SX = 7; // default slug: the filled 7 x 6 ellipse
constexpr int SY = 6;
// Half-width of each row of that ellipse, rows -6 to 6.
constexpr int HALF_WIDTH[13] = {3, 5, 6, 7, 7, 7, 7, 7, 7, 7, 6, 5, 3};

// A pixel position on the virtual screen; y grows downward.
struct Point {
    int x, y;
};

// The expected picture, one colour number per pixel, stored row after row: pixel (x, y) is at y *
// WIDTH + x. Everything starts as colour 0, which is also what erasing writes.
struct Screen {
    std::vector<int> pixels = std::vector<int>(WIDTH * HEIGHT, 0);
    void plot(int x, int y, int c) {
        // A failed ASSERT returns from plot alone, so a point outside is reported and skipped
        // instead of being written past the vector, and the caller carries on with its next point.
        ASSERT_TRUE(x >= 0 && x < WIDTH && y >= 0 && y < HEIGHT) << x << ", " << y;
        pixels[y * WIDTH + x] = c;
    }
    void slug(Point p, int c) {
        for (int dy = -SY; dy <= SY; ++dy) {
            for (int dx = -HALF_WIDTH[dy + SY]; dx <= HALF_WIDTH[dy + SY]; ++dx)
                plot(p.x + dx, p.y + dy, c);
        }
    }
    // Integer line stepping: a decision value of 0 takes the minor step.
    void line(int x1, int y1, int x2, int y2, int c) {
        // Stepping always goes to the right, so a line given right to left has its ends swapped:
        // (639, 0) to (0, 799) is drawn from (0, 799) upward with sy = -1. The swap can change
        // which pixels are hit when d is 0.
        if (x2 < x1) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const int dx = x2 - x1;
        const int sy = y2 < y1 ? -1 : 1;
        const int dy = std::abs(y2 - y1);
        const int major = std::max(dx, dy);
        const int minor = std::min(dx, dy);
        // For the first diagonal dx is 639 and dy 799, so d starts at 1278 - 799 = 479. Two minor
        // steps take it to 159 and -161, then one step in y alone lifts it to 1117.
        int d = 2 * minor - major;
        int x = x1;
        int y = y1;
        for (int i = 0; i <= major; ++i) {
            plot(x, y, c);
            const bool minor_step = d >= 0;
            d += minor_step ? 2 * minor - 2 * major : 2 * minor;
            if (dy <= dx) {
                ++x;
                if (minor_step) y += sy;
            } else {
                y += sy;
                if (minor_step) ++x;
            }
        }
    }
};

// The trail holds the centres of the sections, oldest at the front.
struct Slug {
    Point at;
    int color;
    int dx, dy; // unit move
    std::deque<Point> trail;
};

// The index is the number drawn in start, so the order of the entries decides which way a seed
// sends a slug.
constexpr int UNIT[8][2] = {{0, -1}, {0, 1}, {1, 0}, {-1, 0}, {1, -1}, {1, 1}, {-1, -1}, {-1, 1}};

// Replays the run from the seed: start once, then frame for each frame. The generator calls must
// keep the program's order and count, since one draw more or less would change everything drawn
// later.
struct Model {
    int step = 3;
    int sections = 3;
    pc::Generator random;
    std::vector<Slug> slugs;
    Screen screen;
    Point view{0, 0};
    int diagonal_frames = 0;
    int erases = 0;
    int bounces = 0;
    bool met = false; // two slugs came into contact: the model does not cover that

    // The arena of the 7 x 6 slug: x from 9, y from 8, right and bottom at 638, 798.
    static bool inside(Point p) {
        // With the default size this allows centres from (9, 8) to (631, 792). The ellipse then
        // covers columns 2 to 638 and rows 2 to 798 at most, clear of the border.
        return p.x >= 9 && p.y >= 8 && p.x + SX <= 638 && p.y + SY <= 798;
    }

    void draw(Slug& s) {
        // A slug outside is not drawn but still enters the trail, so the erasing stays in step;
        // frame applies the same test before it erases.
        if (inside(s.at)) screen.slug(s.at, s.color);
        s.trail.push_back(s.at);
    }

    void start(std::uint64_t seed, int count) {
        random.seed(seed);
        for (int x = 0; x < WIDTH; ++x) {
            screen.plot(x, 0, 1);
            screen.plot(x, HEIGHT - 1, 1);
        }
        for (int y = 0; y < HEIGHT; ++y) {
            screen.plot(0, y, 1);
            screen.plot(WIDTH - 1, y, 1);
        }
        // Counting from 1 puts the slugs at x 9, 16 and so on. A draw of 0 for y gives 7, just
        // outside the arena, so that slug would not be drawn at first.
        for (int i = 1; i <= count; ++i) {
            Slug s;
            s.color = random.random(15) + 1;
            s.at.x = i * SX + 2;
            s.at.y = SX + random.random(HEIGHT - 2 * SX);
            const int direction = random.random(8);
            s.dx = UNIT[direction][0];
            s.dy = UNIT[direction][1];
            slugs.push_back(s);
        }
        for (Slug& s : slugs) draw(s);
    }

    void frame() {
        // A slug moves twice per frame, before and after the bounds are checked. One going left
        // from x 10 reaches 7, is turned round and is back at 10; one that meets no bound advances
        // 6 pixels.
        for (Slug& s : slugs) s.at = Point{s.at.x + step * s.dx, s.at.y + step * s.dy};
        for (std::size_t i = 0; i < slugs.size(); ++i) {
            Slug& s = slugs[i];
            // Only the bounds are modelled: the seeds are chosen so that the
            // slugs never come near each other.
            for (std::size_t j = 0; j < slugs.size(); ++j) {
                if (j != i) {
                    met = met || (std::abs(s.at.x - slugs[j].at.x) <= 2 * SX &&
                                  std::abs(s.at.y - slugs[j].at.y) <= 2 * SY);
                }
            }
            // A bound reverses the motion toward it; of two bounds touched at
            // once the vertical one counts, and bottom before top.
            const bool left = s.at.x <= 9;
            const bool right = s.at.x + SX >= 638;
            const bool top = s.at.y <= 8;
            const bool bottom = s.at.y + SY >= 798;
            const int was_dx = s.dx;
            const int was_dy = s.dy;
            if (bottom) {
                if (s.dy > 0) s.dy = -1;
            } else if (top) {
                if (s.dy < 0) s.dy = 1;
            } else if (right) {
                if (s.dx > 0) s.dx = -1;
            } else if (left) {
                if (s.dx < 0) s.dx = 1;
            }
            bounces += s.dx != was_dx || s.dy != was_dy;
        }
        for (Slug& s : slugs) s.at = Point{s.at.x + step * s.dx, s.at.y + step * s.dy};

        for (Slug& s : slugs) {
            random.random(5); // the traces draws, unused without traces
            random.random(5);
            // The start leaves one entry, so with three sections the first two frames only add and
            // the third erases the starting position. Erasing comes before drawing because
            // neighbouring sections overlap: the newest must stay whole.
            if (static_cast<int>(s.trail.size()) == sections) {
                const Point old = s.trail.front();
                s.trail.pop_front();
                if (inside(old)) {
                    screen.slug(old, 0);
                    ++erases;
                }
            }
            draw(s);
        }
        // The 320 x 200 window is centred on the first slug after its second move; 320 and 600 are
        // the largest offsets that keep it on the screen.
        view.x = std::clamp(slugs.front().at.x - 160, 0, 320);
        view.y = std::clamp(slugs.front().at.y - 100, 0, 600);
        // The diagonals go over the slugs just drawn, and later erasing cuts gaps into them.
        if (random.random(10) == 0) {
            screen.line(0, 0, WIDTH - 1, HEIGHT - 1, 15);
            screen.line(WIDTH - 1, 0, 0, HEIGHT - 1, 15);
            ++diagonal_frames;
        }
    }
};

void expect_run_matches_model(std::uint64_t seed, const char* slugs, int count, int frames) {
    test::DemoMachine demo{seed};
    // Empty answers take the defaults, which must equal the model's step and slug size; the "3"
    // must equal its sections.
    demo.answer("", "", "", "3", slugs, 'n', "1");
    ASSERT_EQ(demo.run(static_cast<std::uint64_t>(frames)), 0);
    ASSERT_TRUE(demo.end);

    Model model;
    model.start(seed, count);
    for (int f = 0; f < frames; ++f) model.frame();
    ASSERT_FALSE(model.met) << "slugs meet: choose another seed";
    // These counts keep the comparison from passing on a run in which diagonals, erasing or
    // bouncing never occurred.
    EXPECT_GT(model.diagonal_frames, 0) << "the seed should draw the diagonals at least once";
    EXPECT_GT(model.erases, 0);
    EXPECT_GT(model.bounces, 0) << "the seed should make a slug bounce";

    int wrong = 0;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            const int got = test::pixel(demo.end->memory, 80, x, y);
            const int want = model.screen.pixels[y * WIDTH + x];
            // Every mismatch is counted, but only the first ten are printed.
            if (got != want && ++wrong <= 10) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << got << ", expected "
                              << want;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    // Eight pixels share one address, and the panning supplies the rest: a view at (163, 50) gives
    // 50 * 80 + 20 = 4020 and panning 3.
    EXPECT_EQ(demo.end->start_address, model.view.y * 80 + model.view.x / 8);
    EXPECT_EQ(demo.end->pel_panning, model.view.x % 8);
    // BALLS is used from index 1, the model's vector from 0.
    for (int i = 1; i <= count; ++i) {
        EXPECT_EQ(BALLS[i].X, model.slugs[i - 1].at.x);
        EXPECT_EQ(BALLS[i].Y, model.slugs[i - 1].at.y);
    }
}

TEST(DemoModel, OneSlugPixelForPixel) {
    expect_run_matches_model(1, "1", 1, 12);
}

TEST(DemoModel, TwoSlugsPixelForPixel) {
    // The two start only 7 columns apart, so at first it is their distance in y that has to keep
    // them from meeting.
    expect_run_matches_model(5, "2", 2, 12);
}

} // namespace
