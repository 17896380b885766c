// The golden frames of the demo's two screens, and the comparison of a
// frame with one of them.
#ifndef TESTS_SUPPORT_GOLDEN_H
#define TESTS_SUPPORT_GOLDEN_H

#include <string>

// In the test programs, which know the source tree (LCD_SOURCE_DIR).
#ifdef LCD_SOURCE_DIR
inline const std::string GOLDEN_SCENE = std::string(LCD_SOURCE_DIR) + "/tests/golden/scene.png";
inline const std::string GOLDEN_PICTURE = std::string(LCD_SOURCE_DIR) + "/tests/golden/picture.png";
#endif

// Compares a frame with its golden picture pixel for pixel. On a mismatch
// the frame and a difference image (differing pixels red on a dimmed copy
// of the golden one) are left beside the test's output. Without libpng it
// checks nothing.
void expect_frame(const std::string &frame, const std::string &golden);

#endif
