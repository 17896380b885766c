// menu.cpp: a list on the panel, moved by the joystick's up and down,
// chosen by its press or by a tap on an item. Ends when the input does.
#include <cstdio>
#include <string>
#include <vector>

#include <lcd2inch/input.hpp>
#include <lcd2inch/lcd2inch.hpp>

namespace {

using namespace lcd2inch;

const std::vector<std::string> ITEMS = {"Clock", "Pictures", "Meter", "Settings", "About"};
constexpr int TOP = 40, ROW = 36, LEFT = 20;

Result<void> draw(Canvas &canvas, int selected, const std::string &chosen)
{
    canvas.clear(Colour::white);
    canvas.rectangle(0, 0, canvas.width(), 32, Colour::blue, Canvas::Style().filled());
    if (auto drawn = canvas.text(LEFT, 4, chosen.empty() ? "Menu" : "Chose " + chosen, Colour::white); !drawn)
        return drawn;
    for (int i = 0; i < int(ITEMS.size()); ++i) {
        const int y = TOP + i * ROW;
        if (i == selected)
            canvas.rectangle(8, y, canvas.width() - 16, ROW - 4, Colour::yellow, Canvas::Style().filled().rounded(6));
        if (auto drawn = canvas.text(LEFT, y + 4, ITEMS[size_t(i)], Colour::black); !drawn)
            return drawn;
    }
    return {};
}

// The frame drawn and pushed, or the reason it was not.
Result<void> show(Panel &panel, Canvas &canvas, int selected, const std::string &chosen)
{
    if (auto drawn = draw(canvas, selected, chosen); !drawn)
        return drawn;
    return panel.show(canvas);
}

// The item under a canvas point, or -1.
int item_at(int y)
{
    const int i = (y - TOP) / ROW;
    return y >= TOP && i < int(ITEMS.size()) ? i : -1;
}

}  // namespace

int main()
{
    auto panel = Panel::open();
    if (!panel)
        return std::fprintf(stderr, "%s\n", panel.error().reason.c_str()), 1;
    InputOptions options;
    options.keys = joystick_preset();
    options.touch = "ADS7846 Touchscreen";
    options.rotation = 3;  // the canvas's
    auto input = Input::open(options);
    if (!input)
        return std::fprintf(stderr, "%s\n", input.error().reason.c_str()), 1;
    Canvas canvas = Canvas::make().value();  // 320 x 240, turned as the demo's
    int selected = 0, touched = -1;
    std::string chosen;
    if (auto shown = show(*panel, canvas, selected, chosen); !shown)
        return std::fprintf(stderr, "%s\n", shown.error().reason.c_str()), 1;
    while (auto e = input->wait(-1)) {
        const int before = selected;
        const std::string was = chosen;
        if (e->kind == Event::Kind::key_down || e->kind == Event::Kind::key_repeat) {
            if (e->name == "up" && selected > 0)
                --selected;
            else if (e->name == "down" && selected + 1 < int(ITEMS.size()))
                ++selected;
            else if (e->name == "press" && e->kind == Event::Kind::key_down)
                chosen = ITEMS[size_t(selected)];
        } else if (e->kind == Event::Kind::touch_down) {
            touched = item_at(e->y);
        } else if (e->kind == Event::Kind::touch_up && touched >= 0 && item_at(e->y) == touched) {
            selected = touched;
            chosen = ITEMS[size_t(selected)];
        }
        if (selected != before || chosen != was) {
            std::printf("%s%s\n", ITEMS[size_t(selected)].c_str(), chosen != was ? " chosen" : "");
            if (auto shown = show(*panel, canvas, selected, chosen); !shown)
                return std::fprintf(stderr, "%s\n", shown.error().reason.c_str()), 1;
        }
    }
    panel->wait(1000);  // the last choice held a moment
}
