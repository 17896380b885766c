// The pictures that must be refused, each made in a folder with the
// reason it is refused with: the images component's tests check the
// reason and an untouched canvas, the command's tests the line and the
// status.
#ifndef TESTS_PICTURES_REFUSALS_H
#define TESTS_PICTURES_REFUSALS_H

#include <string>
#include <vector>

namespace fixtures {

struct Refusal {
    std::string label;
    std::string path;    // made in the folder
    std::string reason;  // as images::Result::reason gives it
};

// Makes every case in `folder` (a FIFO and a folder among them).
std::vector<Refusal> make_refusals(const std::string &folder);

}  // namespace fixtures

#endif
