// Points, lines, rectangles and circles.
#include "lcd_gui.h"

void Gui_draw_point(uint16_t, uint16_t, uint16_t, uint16_t) {}
void Gui_line(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, int) {}
void Gui_draw_line(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, int) {}
void Gui_draw_rectangle(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, int) {}
void Gui_draw_circle(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, int) {}
