#include "standin/window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "standin/controller.h"
#include "standin/input.h"
#include "standin/report.h"

#ifdef LCDSIM_HAVE_SDL2
#include <dlfcn.h>

#include <SDL.h>
#endif

namespace standin {

std::string window_title(const Controller &panel)
{
    std::string title = "lcdsim: backlight " + std::to_string(int(std::lround(panel.backlight() * 100))) + " %";
    title += panel.in_reset() ? ", in reset" : panel.asleep() ? ", asleep" : ", awake";
    title += panel.display_on() ? ", display on" : ", display off";
    title += panel.inversion_on() ? ", inversion on" : ", inversion off";
    return title;
}

namespace {

// The value of a variable that is set and not empty, else "".
std::string named(const char *variable)
{
    const char *value = std::getenv(variable);
    return value ? value : "";
}

bool display_named() { return !named("DISPLAY").empty() || !named("WAYLAND_DISPLAY").empty(); }

}  // namespace

#ifdef LCDSIM_HAVE_SDL2
namespace {

// SDL2 is loaded only when a window is asked for: a program that shows
// none (the command, the tests, any run without a display) starts without
// it and the dozens of libraries it brings (audio, X11, Wayland). Its
// library by the name of its ABI, which SDL2 keeps for all its 2.x.
constexpr char SDL_LIBRARY[] = "libSDL2-2.0.so.0";

// The calls the window makes, as the headers declare them.
struct Sdl_calls {
    decltype(&SDL_SetHint) SetHint = nullptr;
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_GetError) GetError = nullptr;
    decltype(&SDL_GetCurrentVideoDriver) GetCurrentVideoDriver = nullptr;
    decltype(&SDL_CreateWindow) CreateWindow = nullptr;
    decltype(&SDL_CreateRenderer) CreateRenderer = nullptr;
    decltype(&SDL_CreateTexture) CreateTexture = nullptr;
    decltype(&SDL_DestroyTexture) DestroyTexture = nullptr;
    decltype(&SDL_DestroyRenderer) DestroyRenderer = nullptr;
    decltype(&SDL_DestroyWindow) DestroyWindow = nullptr;
    decltype(&SDL_PollEvent) PollEvent = nullptr;
    decltype(&SDL_SetWindowTitle) SetWindowTitle = nullptr;
    decltype(&SDL_GetWindowSize) GetWindowSize = nullptr;
    decltype(&SDL_UpdateTexture) UpdateTexture = nullptr;
    decltype(&SDL_RenderClear) RenderClear = nullptr;
    decltype(&SDL_RenderCopy) RenderCopy = nullptr;
    decltype(&SDL_RenderPresent) RenderPresent = nullptr;
};

template <typename Call>
bool load(void *library, const char *name, Call &call)
{
    call = reinterpret_cast<Call>(dlsym(library, name));
    return call != nullptr;
}

// The calls, loaded at the first window and kept (SDL is never unloaded:
// its threads may outlive a window); null with the reason in `why` when
// the library or one of its calls is missing.
const Sdl_calls *sdl_calls(std::string &why)
{
    static std::string failure;
    static const Sdl_calls *loaded = [] () -> const Sdl_calls * {
        void *library = dlopen(SDL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char *error = dlerror();
            failure = std::string(SDL_LIBRARY) + " could not be loaded (Debian package libsdl2-2.0-0): " +
                      (error ? error : "no reason given");
            return nullptr;
        }
        static Sdl_calls calls;
        const bool all =
        load(library, "SDL_SetHint", calls.SetHint) &&
        load(library, "SDL_InitSubSystem", calls.InitSubSystem) &&
        load(library, "SDL_QuitSubSystem", calls.QuitSubSystem) &&
        load(library, "SDL_GetError", calls.GetError) &&
        load(library, "SDL_GetCurrentVideoDriver", calls.GetCurrentVideoDriver) &&
        load(library, "SDL_CreateWindow", calls.CreateWindow) &&
        load(library, "SDL_CreateRenderer", calls.CreateRenderer) &&
        load(library, "SDL_CreateTexture", calls.CreateTexture) &&
        load(library, "SDL_DestroyTexture", calls.DestroyTexture) &&
        load(library, "SDL_DestroyRenderer", calls.DestroyRenderer) &&
        load(library, "SDL_DestroyWindow", calls.DestroyWindow) &&
        load(library, "SDL_PollEvent", calls.PollEvent) &&
        load(library, "SDL_SetWindowTitle", calls.SetWindowTitle) &&
        load(library, "SDL_GetWindowSize", calls.GetWindowSize) &&
        load(library, "SDL_UpdateTexture", calls.UpdateTexture) &&
        load(library, "SDL_RenderClear", calls.RenderClear) &&
        load(library, "SDL_RenderCopy", calls.RenderCopy) &&
        load(library, "SDL_RenderPresent", calls.RenderPresent);
        if (!all) {
            failure = std::string(SDL_LIBRARY) + " lacks a call the window needs";
            return nullptr;
        }
        return &calls;
    }();
    why = failure;
    return loaded;
}

using Clock = std::chrono::steady_clock;

// Events are looked at this often during a burst of transfers, and a wait
// is slept in slices this long.
constexpr auto PUMP_EVERY = std::chrono::milliseconds(30);
constexpr unsigned SLICE_MS = 10;

class GlassWindow : public Observer {
public:
    ~GlassWindow() override { close(); }

    // Returns the reason when it cannot open.
    std::string open(const Settings &s)
    {
        std::string why;
        sdl_ = sdl_calls(why);
        if (!sdl_)
            return why;
        sdl_->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the program's signals stay its own
        sdl_->SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        // Without a Wayland display SDL still tries one when X11 cannot be
        // opened, and libwayland-client then writes a line of its own to
        // standard error ("error: XDG_RUNTIME_DIR is invalid or not set in
        // the environment.") where that variable is unset: SDL is asked for
        // its x11 driver alone. A user's SDL_VIDEODRIVER still wins: SDL
        // takes the environment over a hint of normal priority.
        const bool x11_alone = named("WAYLAND_DISPLAY").empty() && named("SDL_VIDEODRIVER").empty();
        if (x11_alone)
            sdl_->SetHint(SDL_HINT_VIDEODRIVER, "x11");
        if (sdl_->InitSubSystem(SDL_INIT_VIDEO) != 0) {
            if (!x11_alone)
                return sdl_->GetError();
            const std::string x = named("DISPLAY");
            return x.empty() ? "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"
                             : "the display " + x + " (DISPLAY) could not be opened";
        }
        video_ = true;
        // With no display SDL may fall back on drivers that show nothing.
        const std::string driver = sdl_->GetCurrentVideoDriver() ? sdl_->GetCurrentVideoDriver() : "";
        if (driver == "offscreen" || driver == "dummy") {
            close();
            return "no display, only SDL's " + driver + " video driver, which shows nothing";
        }
        view_ = s.view;
        const Picture first = glass(view_);
        window_ = sdl_->CreateWindow(window_title(panel()).c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                   first.width * s.scale, first.height * s.scale, 0);
        if (window_)
            renderer_ = sdl_->CreateRenderer(window_, -1, 0);
        if (renderer_)
            make_texture(first);
        if (!texture_) {
            why = sdl_->GetError();
            close();
            return why;
        }
        present(true);
        say("the panel's glass is shown in a window of %d x %d pixels", first.width * s.scale, first.height * s.scale);
        return "";
    }

    void call(const Event &) override
    {
        if (!own_thread() || Clock::now() - last_pump_ < PUMP_EVERY)
            return;
        pump();
        present(false);
    }

    bool pause(unsigned ms, bool virtual_time) override
    {
        if (!own_thread())
            return false;
        present(false);
        pump();
        if (virtual_time) {
            end_if_closed();
            return false;
        }
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            end_if_closed();
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0)
                return true;
            wait_unlocked(unsigned(std::min<long long>(left, SLICE_MS)));
            pump();
            present(false);
        }
    }

    void finish() override { close(); }

private:
    // SDL wants its video calls on one thread: the one that opened the
    // window. A program that drives a second panel from another thread
    // goes on there without the window, which shows CE0's panel.
    bool own_thread() const { return std::this_thread::get_id() == thread_; }

    void pump()
    {
        last_pump_ = Clock::now();
        SDL_Event event;
        while (sdl_->PollEvent(&event)) {
            if (event.type == SDL_QUIT)
                closed_ = true;
            else if (event.type == SDL_WINDOWEVENT)
                stale_ = true;  // exposed, moved, shown: draw again
            else
                take_input(event);
        }
    }

    // The keyboard as the program's named keys, the mouse's left button
    // as a touch at the native point under it.
    void take_input(const SDL_Event &event)
    {
        if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && !event.key.repeat) {
            const std::string name = key_name(event.key.keysym.sym);
            if (!name.empty())
                window_key(name, event.type == SDL_KEYDOWN);
            return;
        }
        const bool button = event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP;
        if (button && event.button.button != SDL_BUTTON_LEFT)
            return;
        if (event.type == SDL_MOUSEMOTION && !(event.motion.state & SDL_BUTTON_LMASK))
            return;
        if (!button && event.type != SDL_MOUSEMOTION)
            return;
        const int wx = button ? event.button.x : event.motion.x, wy = button ? event.button.y : event.motion.y;
        int window_w = 1, window_h = 1;
        sdl_->GetWindowSize(window_, &window_w, &window_h);
        // The window shows the picture stretched over it.
        const int px = wx * texture_width_ / std::max(window_w, 1), py = wy * texture_height_ / std::max(window_h, 1);
        // The canvas view is the native glass turned a quarter clockwise.
        const bool native = view_ == View::Native;
        const int nx = native ? px : py, ny = native ? py : texture_width_ - 1 - px;
        window_touch(nx, ny, event.type != SDL_MOUSEBUTTONUP);
    }

    static std::string key_name(SDL_Keycode key)
    {
        static const struct {
            SDL_Keycode key;
            const char *name;
        } KEYS[] = {{SDLK_UP, "up"},       {SDLK_DOWN, "down"},   {SDLK_LEFT, "left"}, {SDLK_RIGHT, "right"},
                    {SDLK_RETURN, "press"}, {SDLK_SPACE, "press"}, {SDLK_1, "key1"},    {SDLK_2, "key2"},
                    {SDLK_3, "key3"}};
        for (const auto &k : KEYS)
            if (k.key == key)
                return k.name;
        if (key >= SDLK_a && key <= SDLK_z)
            return std::string(1, char(key));
        return "";
    }

    // Shows the glass when it (or the panel's state in the title) changed.
    void present(bool force)
    {
        if (!texture_)
            return;
        const Controller &p = panel();
        const std::string title = window_title(p);
        if (title != title_) {
            sdl_->SetWindowTitle(window_, title.c_str());
            title_ = title;
        }
        if (!force && !stale_ && p.glass_generation() == shown_generation_)
            return;
        shown_generation_ = p.glass_generation();
        stale_ = false;
        const Picture picture = glass_of(p, view_);
        // Another module put behind CE0 since (a test's attach) has a
        // glass of its own size: the window keeps its size and shows it
        // stretched.
        if (picture.width != texture_width_ || picture.height != texture_height_) {
            sdl_->DestroyTexture(texture_);
            if (!make_texture(picture))
                return;
        }
        sdl_->UpdateTexture(texture_, nullptr, picture.rgb.data(), picture.width * 3);
        sdl_->RenderClear(renderer_);
        sdl_->RenderCopy(renderer_, texture_, nullptr, nullptr);
        sdl_->RenderPresent(renderer_);
    }

    // Only from a pause: the program is between its frames.
    void end_if_closed()
    {
        if (!closed_)
            return;
        say("the window was closed: the program ends");
        end_program();
    }

    bool make_texture(const Picture &size)
    {
        texture_ = sdl_->CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, size.width,
                                     size.height);
        texture_width_ = size.width;
        texture_height_ = size.height;
        return texture_ != nullptr;
    }

    void close()
    {
        if (texture_)
            sdl_->DestroyTexture(texture_);
        if (renderer_)
            sdl_->DestroyRenderer(renderer_);
        if (window_)
            sdl_->DestroyWindow(window_);
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
        if (video_)
            sdl_->QuitSubSystem(SDL_INIT_VIDEO);
        video_ = false;
    }

    const Sdl_calls *sdl_ = nullptr;
    SDL_Window *window_ = nullptr;
    SDL_Renderer *renderer_ = nullptr;
    SDL_Texture *texture_ = nullptr;
    int texture_width_ = 0, texture_height_ = 0;
    bool video_ = false;
    View view_ = View::Canvas;
    std::string title_;
    uint64_t shown_generation_ = 0;
    bool stale_ = false;
    bool closed_ = false;
    Clock::time_point last_pump_{};
    std::thread::id thread_ = std::this_thread::get_id();
};

}  // namespace

std::unique_ptr<Observer> make_window(const Settings &settings)
{
    if (settings.window == WindowMode::Off)
        return nullptr;
    const bool on = settings.window == WindowMode::On;
    if (!on && !display_named())
        return nullptr;
    auto window = std::make_unique<GlassWindow>();
    const std::string why = window->open(settings);
    if (why.empty())
        return window;
    if (on)
        say("no window on the glass: %s", why.c_str());
    return nullptr;
}

#else

std::unique_ptr<Observer> make_window(const Settings &settings)
{
    const bool on = settings.window == WindowMode::On;
    if (on || (settings.window == WindowMode::Auto && display_named()))
        say("built without SDL2 (Debian package libsdl2-dev): no window on the glass");
    return nullptr;
}

#endif

}  // namespace standin
