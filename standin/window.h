// A live window on the glass (LCDSIM_WINDOW), with SDL2 when the library
// was built with it.
//
// It lives on the program's own thread, as SDL wants its video calls on
// one thread: the glass is shown and the window's events handled inside
// the board calls, now and then during a burst of transfers and chiefly
// while the program waits in delay, which then waits in small slices.
// Closing the window ends the process there, in a pause, where no drawing
// or transfer is half done.
//
// It shows CE0's panel, and only on the thread that opened it (the one of
// the program's first board call); another thread's calls and pauses go
// on without it.
#ifndef STANDIN_WINDOW_H
#define STANDIN_WINDOW_H

#include <memory>
#include <string>

#include "standin/observer.h"

namespace standin {

// The window that `settings` asks for, or null when there is none to be
// had (no SDL2 in this build, no display): said once on standard error,
// except that `auto` stays quiet where there is no display to open it on.
std::unique_ptr<Observer> make_window(const Settings &settings);

// "lcdsim: backlight 80 %, awake, display on, inversion on"
std::string window_title(const Controller &panel);

}  // namespace standin

#endif
