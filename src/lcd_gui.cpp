// The frame buffer and its rotated canvas.
#include "lcd_gui.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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

// The entry that holds `colour` high byte first in memory, the order the
// panel takes, on a host of either byte order.
static inline uint16_t buffer_entry(uint16_t colour)
{
    const unsigned char bytes[2] = {static_cast<unsigned char>(colour >> 8),
                                    static_cast<unsigned char>(colour & 0xFF)};
    uint16_t entry;
    memcpy(&entry, bytes, sizeof entry);
    return entry;
}

void Gui_set_pix(uint16_t x, uint16_t y, uint16_t colour)
{
    if (x >= Image.width || y >= Image.height)
        return;

    // 239 and 319 are the panel's extents, not the canvas's.
    uint16_t native_x = x;
    uint16_t native_y = y;
    switch (Image.rotate) {
    case 1:
        native_x = static_cast<uint16_t>(NATIVE_WIDTH - 1 - y);
        native_y = x;
        break;
    case 2:
        native_x = static_cast<uint16_t>(NATIVE_WIDTH - 1 - x);
        native_y = static_cast<uint16_t>(NATIVE_HEIGHT - 1 - y);
        break;
    case 3:
        native_x = y;
        native_y = static_cast<uint16_t>(NATIVE_HEIGHT - 1 - x);
        break;
    default:
        break;
    }

    if (native_x >= NATIVE_WIDTH || native_y >= NATIVE_HEIGHT) {
        printf("exceed screen area x:%d y:%d\r\n", native_x, native_y);
        return;
    }
    Image.buffer[uint32_t(native_y) * NATIVE_WIDTH + native_x] = buffer_entry(colour);
}

// The buffer holds the panel's 240 x 320 entries whatever the registration
// says, so a canvas registered larger than the panel is cleared only as far
// as the buffer goes, as Gui_set_pix also never stores past it.
void Gui_Clear(uint16_t colour)
{
    uint32_t entries = uint32_t(Image.width) * Image.height;
    if (entries > FRAME_ENTRIES)
        entries = FRAME_ENTRIES;
    std::fill_n(Image.buffer, entries, buffer_entry(colour));
}
