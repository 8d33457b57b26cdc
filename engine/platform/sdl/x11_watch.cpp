#include "engine/platform/sdl/x11_watch.h"

#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>

#include "engine/base/log.h"
#include "engine/store/store.h"

namespace eng::sdl {

void flushUnsavedStore() {
  if (Store::get().unsaved()) Store::get().flush();
}

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

struct XWatch {
  Display* display = nullptr;
  unsigned long window = 0;
  bool gone = false;
  XErrorHandler previous = nullptr;
  XErrorHandler (*setError)(XErrorHandler) = nullptr;
  int (*sync)(Display*, Bool) = nullptr;
};
XWatch g_x;

int onXError(Display* display, XErrorEvent* e) {
  if (g_x.gone) return 0;  // what the game still asks of its window on the way out
  if (e->resourceid == g_x.window && (e->error_code == BadWindow || e->error_code == BadDrawable)) {
    log("window: closed by another program: quitting");
    g_x.gone = true;
    return 0;
  }
  return g_x.previous ? g_x.previous(display, e) : 0;
}

int onXIOError(Display*) {
  // The display is gone, and with it every way to shut the window down: write the store and
  // end here (Xlib ends the process with status 1 when this returns).
  log("window: the connection to the display was closed: quitting");
  flushUnsavedStore();
  std::fflush(nullptr);
  ::_exit(0);
}

}  // namespace

void watchX11(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  // SDL's own copy of Xlib, loaded with it: the game does not link Xlib itself.
  using SetError = XErrorHandler (*)(XErrorHandler);
  using SetIOError = XIOErrorHandler (*)(XIOErrorHandler);
  using Sync = int (*)(Display*, Bool);
  auto setError = reinterpret_cast<SetError>(::dlsym(RTLD_DEFAULT, "XSetErrorHandler"));
  auto setIOError = reinterpret_cast<SetIOError>(::dlsym(RTLD_DEFAULT, "XSetIOErrorHandler"));
  auto sync = reinterpret_cast<Sync>(::dlsym(RTLD_DEFAULT, "XSync"));
  if (!setError || !setIOError || !sync || g_x.display) return;
  g_x = XWatch{info.info.x11.display, info.info.x11.window, false, nullptr, setError, sync};
  g_x.previous = setError(onXError);
  setIOError(onXIOError);
}

void unwatchX11() {
  if (!g_x.display) return;
  // The errors of the game's last requests to a window someone destroyed arrive here, still
  // watched (SDL puts Xlib's fatal handler back when it closes the display).
  g_x.sync(g_x.display, False);
  g_x.setError(g_x.previous);
  g_x = XWatch{};
}

bool windowGone() { return g_x.gone; }

#else
void watchX11(SDL_Window*) {}
void unwatchX11() {}
bool windowGone() { return false; }
#endif

}  // namespace eng::sdl
