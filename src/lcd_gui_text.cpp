// Text in the ASCII and GB2312 fonts.
#include "lcd_gui.h"

void Gui_draw_char(uint16_t, uint16_t, uint8_t, const Font_Info *, uint16_t, uint16_t) {}
void Gui_draw_str(uint16_t, uint16_t, const char *, const Font_Info *, uint16_t, uint16_t) {}
void Gui_draw_str_cn(uint16_t, uint16_t, const char *, const Font_Info *, uint16_t, uint16_t) {}
