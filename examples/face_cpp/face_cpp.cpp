// face_cpp.cpp: a greeting, then a band pushed as a change only.
#include <cstdio>
#include <lcd2inch/lcd2inch.hpp>

int main()
{
    using namespace lcd2inch;
    auto panel = Panel::open();
    if (!panel)
        return std::fprintf(stderr, "%s\n", panel.error().reason.c_str()), 1;
    Canvas canvas = Canvas::make(Rotation::three_quarters).value();  // 320 x 240
    canvas.circle(160, 120, 90, Colour::blue, 3);
    canvas.text(109, 108, "Hello!", Colour::red);
    if (auto shown = panel->show(canvas); !shown)
        return std::fprintf(stderr, "%s\n", shown.error().reason.c_str()), 1;
    panel->wait(1000);
    canvas.rectangle(0, 200, 320, 240, Colour::from_rgb(255, 128, 0), 1, Fill::solid);
    panel->show_changes(canvas);
    panel->wait(1000);
}
