// The C++ face beside X11: both headers in one file, both used, and X11's
// Display is X11's. GoogleTest comes first, as its templates name None;
// the face comes after Xlib's macros (None, Bool, Status, True, ...).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <lcd2inch/lcd2inch.hpp>

#include <type_traits>

namespace {

static_assert(std::is_same_v<Display, _XDisplay>, "Display is X11's own");

TEST(X11Face, BesideXlib)
{
    // No X server is needed: the display's name and a colour are enough to
    // use Xlib, and nothing of X11's is opened.
    const char *name = XDisplayName(nullptr);
    ASSERT_NE(name, nullptr);
    Display *display = nullptr;
    EXPECT_EQ(display, nullptr);

    XColor x_colour{};
    x_colour.red = 0xFFFF;
    x_colour.green = 0x8000;
    x_colour.blue = 0x0000;
    auto canvas = lcd2inch::Canvas::make(lcd2inch::Rotation::three_quarters);
    ASSERT_TRUE(canvas.ok());
    const lcd2inch::Colour orange = lcd2inch::Colour::from_rgb(
        uint8_t(x_colour.red >> 8), uint8_t(x_colour.green >> 8), uint8_t(x_colour.blue >> 8));
    canvas->set_pixel(3, 4, orange);
    EXPECT_EQ(canvas->pixel(3, 4).rgb565(), 0xFC00);
}

}  // namespace
