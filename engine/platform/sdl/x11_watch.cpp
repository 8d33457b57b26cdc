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
  int glxOpcode = -1;  // requests of the GL extension on a destroyed window fail too
};
XWatch g_x;

int onXError(Display* display, XErrorEvent* e) {
  if (g_x.gone) return 0;  // what the game still asks of its window on the way out
  const bool closedKind = e->error_code == BadWindow || e->error_code == BadDrawable ||
                          (g_x.glxOpcode >= 0 && e->request_code == g_x.glxOpcode);
  if (e->resourceid == g_x.window && closedKind) {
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

void watchX11Connection() {
  // Set before the window shows: a connection killed while the renderer starts ends with
  // status 0 too. Xlib is SDL's, loaded by its video start.
  using SetIOError = XIOErrorHandler (*)(XIOErrorHandler);
  if (auto setIOError = reinterpret_cast<SetIOError>(::dlsym(RTLD_DEFAULT, "XSetIOErrorHandler")))
    setIOError(onXIOError);
}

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
  using QueryExtension = Bool (*)(Display*, const char*, int*, int*, int*);
  int opcode = 0, event = 0, error = 0;
  if (auto query = reinterpret_cast<QueryExtension>(::dlsym(RTLD_DEFAULT, "XQueryExtension")))
    if (query(g_x.display, "GLX", &opcode, &event, &error)) g_x.glxOpcode = opcode;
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
void watchX11Connection() {}
void watchX11(SDL_Window*) {}
void unwatchX11() {}
bool windowGone() { return false; }
#endif

}  // namespace eng::sdl
