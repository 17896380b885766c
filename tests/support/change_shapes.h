// The shapes of change a program makes between two frames, each as a pair
// of the demo's native frames (the 320 x 240 canvas, turned as the demo
// turns it): white, and white with the shape drawn on it. The benchmarks
// of sending only what changed push the two in turn.
#ifndef TESTS_SUPPORT_CHANGE_SHAPES_H
#define TESTS_SUPPORT_CHANGE_SHAPES_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "font24.h"
#include "lcd_gui.h"

namespace change_shapes {

constexpr uint16_t CANVAS_WIDTH = 320, CANVAS_HEIGHT = 240;

struct Shape {
    const char *name;
    void (*draw)();
};

// Canvas columns x0 to x1 - 1 of rows y0 to y1 - 1.
inline void fill(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1)
{
    for (uint16_t y = y0; y < y1; ++y)
        for (uint16_t x = x0; x < x1; ++x)
            Gui_set_pix(x, y, BLACK);
}

// The text is a line of 19 characters: its glyphs' pixels, scattered
// along it.
inline const Shape SHAPES[] = {
    {"pixel", [] { Gui_set_pix(160, 120, BLACK); }},
    {"text_line", [] { Gui_draw_str(10, 100, "12:34:56 Hello, all", &Font24, BLACK, WHITE); }},
    {"box", [] { fill(100, 80, 180, 140); }},
    {"top_half", [] { fill(0, 0, CANVAS_WIDTH, CANVAS_HEIGHT / 2); }},
    {"left_half", [] { fill(0, 0, CANVAS_WIDTH / 2, CANVAS_HEIGHT); }},
    {"all", [] { fill(0, 0, CANVAS_WIDTH, CANVAS_HEIGHT); }},
};

struct Frames {
    std::vector<uint16_t> plain, drawn;
};

// The drawing's own lines (Image_Init's, the text's) go to standard
// output: quiet them around the call where they matter.
inline Frames frames_of(const Shape &shape)
{
    Frames f{std::vector<uint16_t>(FRAME_ENTRIES), std::vector<uint16_t>(FRAME_ENTRIES)};
    Image_Init(f.plain.data(), NATIVE_WIDTH, NATIVE_HEIGHT, 3, 0);
    Gui_Clear(WHITE);
    Image_Init(f.drawn.data(), NATIVE_WIDTH, NATIVE_HEIGHT, 3, 0);
    Gui_Clear(WHITE);
    shape.draw();
    return f;
}

inline const Shape *shape_named(const std::string &name)
{
    for (const Shape &shape : SHAPES)
        if (name == shape.name)
            return &shape;
    return nullptr;
}

}  // namespace change_shapes

#endif
