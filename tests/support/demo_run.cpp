/*
 * Builds the text expected of repeated cycles and extracts the delays, in order, from recorded
 * events.
 */
#include "support/demo_run.h"

std::string repeated(const std::string &text, int times)
{
    std::string out;
    // A negative count is taken as 0, since size_t would make it huge.
    out.reserve(text.size() * size_t(times > 0 ? times : 0));
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

std::vector<int> pauses_of(const std::vector<standin::Event> &events)
{
    std::vector<int> ms;
    for (const standin::Event &e : events)
        if (e.call == standin::Call::Delay)
            ms.push_back(e.value);
    return ms;
}
