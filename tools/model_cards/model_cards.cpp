// The pictures of docs/models.md: every row of the table of modules shown
// the test card through the C++ face on the stand-in's emulation of that
// row, and its glass, in the controller's own orientation, written to
// FOLDER/<row>.png by the stand-in's own picture writer.
//
//   model_cards FOLDER
#include <cstdio>
#include <string>

#include "lcd2inch/lcd2inch.hpp"
#include "standin/standin.h"
#include "test_card.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: model_cards FOLDER\n"
                             "writes FOLDER/<row>.png: each module's glass showing the test card\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (const lcd2inch::Model &row : lcd2inch::models()) {
        standin::reset();
        standin::attach(row, 0);
        standin::set_picture_output({folder + "/" + row.name + ".png", "", standin::View::Native});
        lcd2inch::Options options;
        options.quiet = true;
        options.model = row.name;
        options.keep_on_exit = true;
        auto panel = lcd2inch::Panel::open(options);
        if (!panel) {
            std::fprintf(stderr, "model_cards: %s: %s\n", row.name.c_str(), panel.error().reason.c_str());
            return 1;
        }
        auto canvas = panel->make_canvas(lcd2inch::Rotation::none);
        if (!canvas) {
            std::fprintf(stderr, "model_cards: %s\n", canvas.error().reason.c_str());
            return 1;
        }
        test_card::draw(*canvas);
        if (auto shown = panel->show(*canvas); !shown) {
            std::fprintf(stderr, "model_cards: %s\n", shown.error().reason.c_str());
            return 1;
        }
        panel->wait(1);  // a pause: the stand-in writes the frame's picture
        std::printf("%s/%s.png\n", folder.c_str(), row.name.c_str());
    }
    return 0;
}
