// The demo's canvas record and its lines.
#include "lcd_gui.h"
#include "lcd_lines.h"

#include <cstdio>

// Keeps one canvas record and runs the drawing calls against it. Image_Init fills the record, and
// each drawing call builds a new surface from it through Image_surface, so a changed record takes
// effect from the next call. Until Image_Init has run the buffer is null, so it must come first.
Image_Info Image = {nullptr, 0, 0, 0, 0};

namespace {

void print_line(void *, const char *line)
{
    // Tested for each line as it is printed, so a surface built earlier still follows a later
    // change of the flag.
    if (!Lcd_quiet)
        fputs(line, stdout);
}

}  // namespace

lcd2inch::Lines Lcd_lines(void)
{
    return {print_line, nullptr};
}

void Image_Init(uint16_t *buffer, uint16_t width, uint16_t height, uint16_t rotate,
                uint16_t aux)
{
    Image.buffer = buffer;
    Image.width = width;
    Image.height = height;
    Image.rotate = rotate;
    Image.aux = aux;
    // The swap reads the parameters, not the record, so it needs no temporary: 240 x 320 with
    // rotate 1 becomes 320 x 240, with rotate 2 it stays.
    if (rotate == 1 || rotate == 3) {
        Image.width = height;
        Image.height = width;
    }
    Lcd_linef("img w*h-%d*%d \r\n", Image.width, Image.height);
}

void Gui_Clear(uint16_t colour)
{
    lcd2inch::clear(Image_surface(), colour);
}

void Gui_draw_point(uint16_t x, uint16_t y, uint16_t colour, uint16_t width)
{
    lcd2inch::draw_point(Image_surface(), x, y, colour, width);
}

void Gui_line(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t colour,
              uint16_t width, int dotted)
{
    // Takes the same arguments as draw_line below, so mixing the two up would still compile.
    lcd2inch::draw_column_line(Image_surface(), x0, y0, x1, y1, colour, width, dotted);
}

void Gui_draw_line(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t colour,
                   uint16_t width, int dotted)
{
    lcd2inch::draw_line(Image_surface(), x0, y0, x1, y1, colour, width, dotted);
}

void Gui_draw_rectangle(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t colour,
                        uint16_t width, int fill)
{
    lcd2inch::draw_rectangle(Image_surface(), x0, y0, x1, y1, colour, width, fill);
}

void Gui_draw_circle(uint16_t x, uint16_t y, uint16_t radius, uint16_t colour, uint16_t width,
                     int fill)
{
    lcd2inch::draw_circle(Image_surface(), x, y, radius, colour, width, fill);
}

void Gui_draw_char(uint16_t x, uint16_t y, uint8_t c, const Font_Info *font, uint16_t fg,
                   uint16_t bg)
{
    // The font is dereferenced here, so it must not be null.
    lcd2inch::draw_char(Image_surface(), x, y, c, *font, fg, bg);
}

void Gui_draw_str(uint16_t x, uint16_t y, const char *text, const Font_Info *font, uint16_t fg,
                  uint16_t bg)
{
    lcd2inch::draw_string(Image_surface(), x, y, text, *font, fg, bg);
}

void Gui_draw_str_cn(uint16_t x, uint16_t y, const char *text, const Font_Info *font,
                     uint16_t fg, uint16_t bg)
{
    lcd2inch::draw_gb2312(Image_surface(), x, y, text, *font, fg, bg);
}

namespace {

const char *last_refusal = "";

}  // namespace

const char *Gui_bmp_refusal(void)
{
    return last_refusal;
}

int Gui_show_bmp(const char *path)
{
    const char *refusal = lcd2inch::draw_bmp(Image_surface(), path);
    // A null result means the picture was drawn; storing "" then clears an older reason and keeps
    // Gui_bmp_refusal from returning null.
    last_refusal = refusal ? refusal : "";
    return refusal ? -1 : 0;
}
