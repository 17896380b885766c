// The verbs' functions, each in a file of its own (verb_<name>.cpp). A new
// verb is its function here and its row in the table of verbs.cpp.
#ifndef LCD2INCH_VERBS_H
#define LCD2INCH_VERBS_H

#include "command/command.h"

namespace lcd2inch::command {

Status verb_clear(const Arguments &arguments, Line_settings &line, Step &step);
Status verb_show(const Arguments &arguments, Line_settings &line, Step &step);
Status verb_text(const Arguments &arguments, Line_settings &line, Step &step);
Status verb_panels(const Arguments &arguments);
extern const char *const SHOW_OPTIONS;
extern const char *const CLEAR_OPTIONS;
extern const char *const TEXT_OPTIONS;
Status verb_calibrate(const Arguments &arguments);
extern const char *const CALIBRATE_OPTIONS;

}  // namespace lcd2inch::command

#endif
