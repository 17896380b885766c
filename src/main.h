// The demo application: start-up and the endless display cycle.
#ifndef MAIN_H
#define MAIN_H

#include <cstdint>

// The picture of the cycle's second screen, relative to the working
// directory.
constexpr const char *DEMO_PICTURE = "./fruits8.bmp";

// How long each screen is held on the panel, in milliseconds.
constexpr unsigned int DEMO_HOLD_MS = 3000;

// The first screen: the test scene, drawn on the canvas as it stands: its
// shapes, then its texts.
void Demo_draw_scene(void);

// The scene's eight shapes: a point, three lines, two rectangles, two
// circles.
void Demo_draw_shapes(void);

// The second screen: the picture, drawn over whatever the buffer holds.
void Demo_draw_picture(void);

#endif
