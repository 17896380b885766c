// hello.cpp: a greeting in a ring, pushed to the panel and held 3 seconds.
#include <cstdint>
#include <vector>

#include "board_io.h"
#include "font24.h"
#include "lcd_2inch.h"
#include "lcd_gui.h"

int main()
{
    std::vector<uint16_t> frame(FRAME_ENTRIES);
    Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, 3, 0);  // 320 x 240
    Lcd_Init();
    Gui_Clear(WHITE);
    Gui_draw_circle(160, 120, 90, BLUE, 3, 0);
    Gui_draw_str(109, 108, "Hello!", &Font24, RED, WHITE);
    Display(frame.data());
    delay(3000);
}
