// face_cpp.cpp: a greeting, then a band pushed as a change only.
#include <cstdio>
#include <lcd2inch/lcd2inch.hpp>

int main()
{
    using namespace lcd2inch;
    auto panel = Panel::open();
    if (!panel)
        return std::fprintf(stderr, "%s\n", panel.error().reason.c_str()), 1;
    Canvas canvas = Canvas::make().value();  // 320 x 240, turned as the demo's
    canvas.circle(160, 120, 90, Colour::blue, Canvas::Style().width(3));
    // With Align::centre, x is the text's middle: 160 of 320 columns.
    if (auto drawn = canvas.text(160, 104, "Hello!", Colour::red, "", 28, Align::centre); !drawn)
        return std::fprintf(stderr, "%s\n", drawn.error().reason.c_str()), 1;
    if (auto shown = panel->show(canvas); !shown)
        return std::fprintf(stderr, "%s\n", shown.error().reason.c_str()), 1;
    panel->wait(1000);
    // Covers rows 200 to 239, the canvas's last; the ring reaches about row 210 (120 + 90), so its
    // foot is painted over.
    canvas.rectangle(0, 200, 320, 40, Colour::rgb(255, 128, 0), Canvas::Style().filled());
    // The canvas still holds the greeting, so only the band differs from the frame shown before.
    panel->show_changes(canvas);
    panel->wait(1000);
}
