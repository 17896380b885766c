// The demo: a test scene and a picture in turn, 3 seconds each, for ever.
#include "main.h"

#include <cstdio>
#include <cstdlib>

#include "board_io.h"
#include "font24.h"
#include "font24x24_cn.h"
#include "lcd_2inch.h"
#include "lcd_gui.h"

// Rotation 3 turns the panel's 240 x 320 a quarter: the canvas is 320 wide
// and 240 high.
static constexpr uint16_t CANVAS_ROTATION = 3;

// "岚屿晶屏" in GB2312.
static const char CAPTION[] = "\xE1\xB0\xD3\xEC\xBE\xA7\xC6\xC1";

void Demo_draw_shapes(void)
{
    Gui_draw_point(20, 200, YELLOW, 18);
    Gui_draw_line(310, 175, 180, 190, BLUE, 1, 0);
    Gui_draw_line(310, 110, 230, 10, BLUE, 2, 1);
    Gui_draw_line(180, 195, 310, 215, RED, 2, 1);
    Gui_draw_rectangle(200, 210, 230, 235, BLUE, 1, 0);
    Gui_draw_rectangle(50, 200, 70, 230, YELLOW, 1, 1);
    Gui_draw_circle(110, 210, 20, RED, 1, 0);
    Gui_draw_circle(170, 220, 15, RED, 1, 1);
}

void Demo_draw_scene(void)
{
    Demo_draw_shapes();
    Gui_draw_str(10, 30, "876543210!", &Font24, BLACK, WHITE);
    Gui_draw_str(10, 80, "corvanite!", &Font24, BLUE, WHITE);
    Gui_draw_str(10, 120, "CORVANITE!", &Font24, GREEN, WHITE);
    Gui_draw_str_cn(10, 160, CAPTION, &CN_Font24, GREEN, WHITE);
}

void Demo_draw_picture(void)
{
    // A picture that cannot be shown has printed why; the cycle goes on.
    (void)Gui_show_bmp(DEMO_PICTURE);
}

int main(void)
{
    // A log of the program shows each line as it happens.
    setvbuf(stdout, nullptr, _IOLBF, 0);

    uint16_t *frame = static_cast<uint16_t *>(malloc(FRAME_BYTES));
    if (frame == nullptr) {
        puts("no memory for the frame buffer\r");
        return EXIT_FAILURE;
    }

    Image_Init(frame, NATIVE_WIDTH, NATIVE_HEIGHT, CANVAS_ROTATION, 0);
    Lcd_Init();

    for (;;) {
        Gui_Clear(WHITE);
        Demo_draw_scene();
        Display(frame);
        delay(DEMO_HOLD_MS);

        Demo_draw_picture();
        Display(frame);
        delay(DEMO_HOLD_MS);
    }
}
