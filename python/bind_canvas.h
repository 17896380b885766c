// The canvas's and the panel's calls beyond drawing shapes, for the module
// (lcd2inch_module.cpp): copying, pictures and pixels from memory, text,
// the frame clock and the panel's power.
#ifndef LCD2INCH_PYTHON_BIND_CANVAS_H
#define LCD2INCH_PYTHON_BIND_CANVAS_H

#include <pybind11/pybind11.h>

#include <memory>

#include "lcd2inch/lcd2inch.hpp"

namespace lcd2inch_python {

// The Python panel: the face's Panel until close(), which powers it down
// at once (or leaves it lit with keep_on_exit).
struct Python_Panel {
    std::unique_ptr<lcd2inch::Panel> panel;

    lcd2inch::Panel &open_panel()
    {
        if (!panel)
            throw pybind11::value_error("the panel is closed");
        return *panel;
    }
};

// An optional package, or ModuleNotFoundError naming the call that needs
// it and the Debian package that brings it.
pybind11::module_ needed(const char *module, const char *call, const char *package);

void add_canvas_calls(pybind11::module_ &m, pybind11::class_<lcd2inch::Canvas> &canvas);
void add_panel_calls(pybind11::module_ &m, pybind11::class_<Python_Panel> &panel);

}  // namespace lcd2inch_python

#endif
