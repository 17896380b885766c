// What a piece of work costs in memory at its peak, measured in a child
// process of its own: the child's highest resident size (VmHWM) less what
// it held when it began (VmRSS), so that the test program's own pages do
// not count. Under a sanitizer the memory is the sanitizer's shadow and
// quarantine as much as the program's, under an emulator (qemu-user, the
// cross stage's LCD_TEST_EMULATOR) its translations':
// measured_memory_is_the_programs() says whether a bound may be held
// against it.
#ifndef TESTS_SUPPORT_PEAK_MEMORY_H
#define TESTS_SUPPORT_PEAK_MEMORY_H

#include <cstdint>
#include <functional>

constexpr uint64_t MIB = uint64_t(1) << 20;

// The bytes `work` added to the child's peak, or 0 when the child could
// not report (it crashed: the test sees the work fail in-process too).
uint64_t peak_growth_of(const std::function<void()> &work);

// False in a sanitized build or under an emulator.
bool measured_memory_is_the_programs();

#endif
