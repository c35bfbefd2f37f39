// Laying the picture out on the terminal: as large as fits, 4:3, centred.
#include "host/terminal/layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using host::PictureLayout;
using host::TerminalSize;

TEST(TerminalLayout, PictureFillsTheWidthOrTheHeightInFourByThree) {
    struct Case {
        TerminalSize size;
        PictureLayout expected;
    };
    const Case cases[] = {
        // Cells twice as tall as wide: 4:3 is 2 columns for every 3 rows... of
        // half blocks: a 64 × 24 picture is 64 × 48 square pixels.
        {{80, 24}, {8, 0, 64, 24}},
        {{100, 40}, {0, 1, 100, 38}},
        {{200, 30}, {60, 0, 80, 30}},
        {{81, 25}, {7, 0, 67, 25}},
        // Square cells (a terminal that reports 10 × 10 pixel cells).
        {{80, 40, 800, 400}, {13, 0, 53, 40}},
        // Pixel sizes that cannot be a font are ignored.
        {{80, 24, 80, 24}, {8, 0, 64, 24}},
        {{80, 24, 8000, 240}, {8, 0, 64, 24}},
        // The smallest terminals still get a cell.
        {{1, 1}, {0, 0, 1, 1}},
        {{0, 0}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows));
        EXPECT_EQ(host::fit_picture(c.size), c.expected);
    }
}

TEST(TerminalLayout, EverySizeGetsTheLargestCentredPictureOfTheRightShape) {
    for (int columns = 1; columns <= 300; columns += 7) {
        for (int rows = 1; rows <= 120; rows += 3) {
            const TerminalSize size{columns, rows};
            const PictureLayout p = host::fit_picture(size);
            SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
            ASSERT_GE(p.columns, 1);
            ASSERT_GE(p.rows, 1);
            ASSERT_LE(p.left + p.columns, columns);
            ASSERT_LE(p.top + p.rows, rows);
            // Centred, to the cell.
            ASSERT_LE(std::abs(p.left - (columns - p.left - p.columns)), 1);
            ASSERT_LE(std::abs(p.top - (rows - p.top - p.rows)), 1);
            // Touches two sides: nothing larger would fit.
            ASSERT_TRUE(p.columns == columns || p.rows == rows);
            // 4:3 to within the rounding of one cell: width in cell widths
            // against height in cell widths (each cell two units tall).
            if (p.columns > 2 && p.rows > 2) {
                const double width = p.columns;
                const double height = 2.0 * p.rows;
                ASSERT_NEAR(width / height, 4.0 / 3.0, (4.0 / 3.0) * (1.0 / p.rows) + 1.0 / p.rows);
            }
        }
    }
}

TEST(TerminalLayout, AHugeTerminalGetsNoMoreCellsThanTheFrameHasPixels) {
    const struct {
        TerminalSize size;
        int frame_width, frame_height;
        PictureLayout expected;
    } cases[] = {
        // 640 × 480: at most 640 columns and 240 rows; 4:3 within them is
        // 640 × 240, centred on the whole terminal.
        {{65535, 65535}, 640, 480, {32447, 32647, 640, 240}},
        {{20000, 20000}, 640, 480, {9680, 9880, 640, 240}},
        // 320 × 200: 100 rows bound it; 4:3 in 100 rows is 267 columns.
        {{1000, 1000}, 320, 200, {366, 450, 267, 100}},
        // An ordinary terminal is laid out as it always was.
        {{100, 40}, 640, 480, {0, 1, 100, 38}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows));
        EXPECT_EQ(host::fit_picture(c.size, host::MONITOR_ASPECT,
                                    host::cells_for_frame(c.frame_width, c.frame_height)),
                  c.expected);
    }
}

TEST(TerminalLayout, CellShapeComesFromThePixelSizeWhenPlausible) {
    EXPECT_DOUBLE_EQ(host::cell_aspect({80, 24, 0, 0}), 2.0);
    EXPECT_DOUBLE_EQ(host::cell_aspect({80, 24, 640, 480}), 2.5);    // 8 × 20 cells
    EXPECT_DOUBLE_EQ(host::cell_aspect({100, 50, 1000, 1000}), 2.0); // 10 × 20
    EXPECT_DOUBLE_EQ(host::cell_aspect({80, 24, 640, 96}), 2.0);     // 8 × 4: no font
    EXPECT_DOUBLE_EQ(host::cell_aspect({80, 24, 80, 24}), 2.0);      // a pixel per cell
}

} // namespace
