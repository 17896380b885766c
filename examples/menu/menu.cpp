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

void draw(Canvas &canvas, int selected, const std::string &chosen)
{
    canvas.clear(Colour::white);
    canvas.rectangle(0, 0, canvas.width(), 32, Colour::blue, 1, Fill::solid);
    canvas.text(LEFT, 4, chosen.empty() ? "Menu" : "Chose " + chosen, Colour::white, Colour::blue);
    for (int i = 0; i < int(ITEMS.size()); ++i) {
        const int y = TOP + i * ROW;
        if (i == selected)
            canvas.rectangle(8, y, canvas.width() - 8, y + ROW - 4, Colour::yellow, 1, Fill::solid);
        canvas.text(LEFT, y + 4, ITEMS[size_t(i)], Colour::black, i == selected ? Colour::yellow : Colour::white);
    }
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
    Canvas canvas = Canvas::make(Rotation::three_quarters).value();  // 320 x 240
    int selected = 0, touched = -1;
    std::string chosen;
    draw(canvas, selected, chosen);
    panel->show(canvas);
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
            draw(canvas, selected, chosen);
            panel->show(canvas);
        }
    }
    panel->wait(1000);  // the last choice held a moment
}
