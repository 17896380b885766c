// What each row of the table of modules (lcd2inch::models()) must hold,
// written out again from the sources the table cites and not from the
// table: the glass and its memory, the MADCTL and the glass's offset at each
// rotation, the colours, the wire, the power-up's bytes, the reset's wait
// and the clock. In the table's order, the demo's row first.
#ifndef TESTS_SUPPORT_MODEL_EXPECTATIONS_H
#define TESTS_SUPPORT_MODEL_EXPECTATIONS_H

#include <vector>

#include "lcd2inch/model.hpp"

const std::vector<lcd2inch::Model> &model_expectations();

#endif
