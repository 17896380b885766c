// The test card every module's glass is shown with: a one-pixel border, a
// colour of its own in each corner (top left red, top right green, bottom
// right blue, bottom left yellow), and an arrow up the middle pointing to
// the top, on a dark ground. Drawn the same on any canvas, so that where a
// glass shows it turned, mirrored or moved is plain to see.
#ifndef TOOLS_MODEL_CARDS_TEST_CARD_H
#define TOOLS_MODEL_CARDS_TEST_CARD_H

#include "lcd2inch/lcd2inch.hpp"

namespace test_card {

inline const lcd2inch::Colour CORNERS[4] = {lcd2inch::Colour(0xF800), lcd2inch::Colour(0x07E0),
                                            lcd2inch::Colour(0x001F), lcd2inch::Colour(0xFFE0)};
inline const lcd2inch::Colour BORDER(0xFFFF), ARROW(0xF81F), GROUND(0x0841);

inline void draw(lcd2inch::Canvas &canvas)
{
    const int w = canvas.width(), h = canvas.height();
    canvas.clear(GROUND);
    for (int x = 0; x < w; ++x) {
        canvas.set_pixel(x, 0, BORDER);
        canvas.set_pixel(x, h - 1, BORDER);
    }
    for (int y = 0; y < h; ++y) {
        canvas.set_pixel(0, y, BORDER);
        canvas.set_pixel(w - 1, y, BORDER);
    }
    const int corners[4][2] = {{1, 1}, {w - 4, 1}, {w - 4, h - 4}, {1, h - 4}};
    for (int c = 0; c < 4; ++c)
        for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 3; ++dx)
                canvas.set_pixel(corners[c][0] + dx, corners[c][1] + dy, CORNERS[c]);
    const int cx = w / 2;
    for (int y = h / 4; y < 3 * h / 4; ++y)
        canvas.set_pixel(cx, y, ARROW);
    for (int d = 1; d < w / 8; ++d) {
        canvas.set_pixel(cx - d, h / 4 + d, ARROW);
        canvas.set_pixel(cx + d, h / 4 + d, ARROW);
    }
}

}  // namespace test_card

#endif
