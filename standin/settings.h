// The stand-in's settings: environment variables named LCDSIM_*, read once
// at the program's first board call. Every setting is parsed here and
// nowhere else; standin/README.md lists them.
#ifndef STANDIN_SETTINGS_H
#define STANDIN_SETTINGS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "standin/standin.h"

namespace standin {

struct Settings {
    std::string png = "panel.png";  // the latest picture; empty: none
    std::string frames;             // folder for every frame; empty: none
    View view = View::Canvas;
    bool virtual_time = false;
    uint64_t stop_after = 0;        // frames; 0: never stop
    std::string record;             // the record file; empty: none
    std::size_t record_limit = 100000;
    bool fail_setup = false;
    bool fail_transfers = false;
    // What could not be understood, one line each (also reported).
    std::vector<std::string> problems;
};

// Parses "NAME=VALUE" entries as the environment holds them; entries
// without the prefix are not looked at.
Settings parse_settings(const std::vector<std::string> &environment);

// The process's own environment, parsed.
Settings settings_from_environment();

}  // namespace standin

#endif
