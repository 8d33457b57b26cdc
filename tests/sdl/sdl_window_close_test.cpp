// The window closed by another program, the ways a desktop can: the window destroyed, the
// game's connection to the display killed, the close asked for (WM_DELETE_WINDOW). The game
// quits with status 0 and with its store written. Runs under xvfb-run only (the launcher in
// sdl_window_test.cpp starts every SdlWindowInXvfb test there).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/base/log.h"
#include "engine/director/director.h"
#include "engine/node/node.h"
#include "engine/platform/sdl/sdl_backends.h"
#include "engine/store/store.h"
#include "tests/sdl/sdl_test_support.h"
// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>

namespace {

enum class Close { Destroy, KillClient, AskToClose };

Window findWindow(Display* d, Window w, const char* title) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    bool same = std::strcmp(name, title) == 0;
    XFree(name);
    if (same) return w;
  }
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &kids, &n)) {
    for (unsigned i = 0; i < n && !found; ++i) found = findWindow(d, kids[i], title);
    if (kids) XFree(kids);
  }
  return found;
}

// Another program's part: its own connection to the display. False when no window of that
// title shows up within 20 s.
bool closeWindow(Close how, const char* title = "Mall Day") {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  Window w = 0;
  for (int i = 0; i < 200 && !w; ++i) {
    w = findWindow(d, DefaultRootWindow(d), title);
    if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (w) {
    if (how == Close::Destroy) {
      XDestroyWindow(d, w);
    } else if (how == Close::KillClient) {
      XKillClient(d, w);
    } else {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = w;
      e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
      e.xclient.format = 32;
      e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
      XSendEvent(d, w, False, NoEventMask, &e);
    }
    XSync(d, False);
  }
  XCloseDisplay(d);
  return w != 0;
}

std::string readFile(const std::string& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// In this process: the loop ends, the window is not destroyed twice, and a value the game
// set without writing it is in the file.
TEST(SdlWindowInXvfb, ClosedByAnotherProgramQuitsWithTheStoreWritten) {
  if (!std::getenv("MALLDAY_IN_XVFB")) GTEST_SKIP() << "runs under xvfb-run only";
  eng::setLogEcho(false);
  struct Case {
    Close how;
    const char* quitAfter;  // MALLDAY_QUIT_AFTER, a bad one too: it only says so
    const char* logged;
  };
  const Case cases[] = {
      {Close::AskToClose, "soon", "MALLDAY_QUIT_AFTER=soon is not a number of seconds"},
      {Close::Destroy, "-2", "closed by another program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    const std::string store = (sdltest::tempDir("close") / "store.txt").string();
    std::remove(store.c_str());
    eng::Store::setPath(store);
    eng::Director::get().reset();
    setenv("MALLDAY_QUIT_AFTER", c.quitAfter, 1);
    eng::takeLogLines();
    std::thread closer;
    eng::Options o;
    int rc = eng::sdl::runWindow(o, [&] {
      eng::Store::get().setBool("PLAYED", true);  // set, not written
      eng::Director::get().runWithScene(eng::Scene::create());
      closer = std::thread([&] {
        bool closed = closeWindow(c.how);
        EXPECT_TRUE(closed);
        if (closed) return;
        SDL_Event quit{};  // the window was never found: fail, but do not hang
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
      });
    });
    closer.join();
    unsetenv("MALLDAY_QUIT_AFTER");
    EXPECT_EQ(rc, 0);
    std::string log;
    for (const auto& line : eng::takeLogLines()) log += line + "\n";
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_NE(readFile(store).find("PLAYED=true"), std::string::npos) << log;
    eng::Director::get().reset();
  }
  eng::setLogEcho(true);
}

#ifdef MALLDAY_BINARY
// The game binary with its connection to the display killed (xkill): nothing of the window
// can be shut down any more, and still the status is 0 and the store is there.
TEST(SdlWindowInXvfb, GameWhoseDisplayConnectionIsKilledExitsWithStatusZero) {
  if (!std::getenv("MALLDAY_IN_XVFB")) GTEST_SKIP() << "runs under xvfb-run only";
  const auto dir = sdltest::tempDir("close");
  const std::string store = (dir / "game_store.txt").string(), log = (dir / "game.log").string();
  std::remove(store.c_str());
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::freopen(log.c_str(), "w", stderr);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::execl(MALLDAY_BINARY, MALLDAY_BINARY, "--store", store.c_str(), "--assets", MALLDAY_ASSETS,
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Killed once the game is up (its first launch writes the store), not while it starts.
  for (int i = 0; i < 200 && readFile(store).find("FIRST_TIME=true") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  bool closed = closeWindow(Close::KillClient);
  if (!closed) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(closed) << readFile(log);
  ASSERT_TRUE(WIFEXITED(status)) << readFile(log);
  EXPECT_EQ(WEXITSTATUS(status), 0) << readFile(log);
  EXPECT_NE(readFile(log).find("connection to the display was closed"), std::string::npos)
      << readFile(log);
  EXPECT_NE(readFile(store).find("FIRST_TIME=true"), std::string::npos);  // still whole
}
#endif
