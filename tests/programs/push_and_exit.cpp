// A program of one's own that pushes one frame and ends at once, with no
// pause after it: a red canvas with a blue block at (10, 20) to (49, 49).
#include <cstdio>

#include <lcd2inch/lcd2inch.hpp>

int main()
{
    using namespace lcd2inch;
    Options options;
    options.quiet = true;
    options.keep_on_exit = true;
    auto panel = Panel::open(options);
    if (!panel)
        return std::fprintf(stderr, "%s\n", panel.error().reason.c_str()), 1;
    Canvas canvas = Canvas::make(Rotation::three_quarters, Colour::red).value();
    for (int y = 20; y < 50; ++y)
        for (int x = 10; x < 50; ++x)
            canvas.set_pixel(x, y, Colour::blue);
    if (auto shown = panel->show(canvas); !shown)
        return std::fprintf(stderr, "%s\n", shown.error().reason.c_str()), 1;
}
