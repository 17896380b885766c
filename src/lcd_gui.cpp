// The frame buffer and its rotated canvas.
#include "lcd_gui.h"

#include <algorithm>
#include <cstdio>

Image_Info Image = {nullptr, 0, 0, 0, 0};

void Image_Init(uint16_t *buffer, uint16_t width, uint16_t height, uint16_t rotate,
                uint16_t aux)
{
    Image.buffer = buffer;
    Image.width = width;
    Image.height = height;
    Image.rotate = rotate;
    Image.aux = aux;
    if (rotate == 1 || rotate == 3) {
        Image.width = height;
        Image.height = width;
    }
    printf("img w*h-%d*%d \r\n", Image.width, Image.height);
}

// The buffer holds the panel's 240 x 320 entries whatever the registration
// says, so a canvas registered larger than the panel is cleared only as far
// as the buffer goes, as Gui_set_pix also never stores past it.
void Gui_Clear(uint16_t colour)
{
    uint32_t entries = uint32_t(Image.width) * Image.height;
    if (entries > FRAME_ENTRIES)
        entries = FRAME_ENTRIES;
    std::fill_n(Image.buffer, entries, Gui_buffer_entry(colour));
}
