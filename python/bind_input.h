// The input component's names in the module (bind_input.cpp).
#ifndef PYTHON_BIND_INPUT_H
#define PYTHON_BIND_INPUT_H

#include <pybind11/pybind11.h>

void add_input(pybind11::module_ &m);

#endif
