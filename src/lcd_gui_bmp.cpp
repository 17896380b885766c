// BMP pictures.
#include "lcd_gui.h"

int Gui_show_bmp(const char *) { return -1; }
