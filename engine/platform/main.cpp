/*
 * Turns the command line into Options, sets the shared services up before the application exists,
 * and then hands control to the window backend or to runHeadless. A headless run ends in the
 * monkey, the preload list, or a Runner fed by a script, standard input or a short built-in demo.
 * Status 2 means a bad command line, missing assets or an unreadable script; later results come
 * from the run itself. Teardown order matters: scenes, then the application, then its renderer,
 * and audio last.
 */
#include "engine/platform/main.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <sstream>

#include "engine/audio/audio.h"
#include "engine/audio/null/null_audio.h"
#include "engine/base/log.h"
#include "engine/director/director.h"
#include "engine/native/native_bridge.h"
#include "engine/native/null/null_native.h"
#include "engine/platform/backends.h"
#include "engine/random/random.h"
#include "engine/render/null/null_renderer.h"
#include "engine/render/texture_cache.h"
#include "engine/runner/demo.h"
#include "engine/runner/monkey.h"
#include "engine/runner/registry.h"
#include "engine/runner/runner.h"
#include "engine/store/store.h"

namespace eng {

namespace {

// Printed alone on standard error after a bad command line, and ahead of kHelp on standard output
// for --help.
const char* kUsage =
    "usage: mallday [--fullscreen | --windowed] [--frame WxH] [--record FILE]\n"
    "       mallday --headless [--script FILE] [--frame WxH] [--banner PX] [--seed N]\n"
    "               [--store FILE] [--assets DIR] [--null-render] [--draw-every-frame]\n"
    "               [--monkey EVENTS [--monkey-script FILE]] [--image-set 1|2]\n"
    "               [--write-preload-list FILE] [--no-cull] [--texture-budget MB]\n"
    "       mallday --help | --version\n";

// Plain text that parseOptions does not read: a new option or a changed limit has to be entered in
// both places.
const char* kHelp =
    "\n"
    "Mall Day: a day at the shopping mall for young children, played with one finger.\n"
    "\n"
    "  --fullscreen        open full screen (F11 in the game switches)\n"
    "  --windowed          open in a window (the default; the last of the two wins)\n"
    "  --frame WxH         the window's size, or the headless frame, in pixels (1024x768)\n"
    "  --record FILE       write what you do in the window as a runner script\n"
    "  --headless          no window and no sound: play a runner script on a virtual clock\n"
    "  --script FILE       the runner script (default: standard input)\n"
    "  --banner PX         the height the stand-in ad service gives its banner (0)\n"
    "  --seed N            the seed of the random sources\n"
    "  --store FILE        the key-value store (window: in XDG_DATA_HOME or ~/.local/share;\n"
    "                      headless: a fresh temporary file)\n"
    "  --assets DIR        the asset folder (default: found beside the binary)\n"
    "  --null-render       headless without pixels (faster; no screenshots)\n"
    "  --draw-every-frame  headless: draw each frame as the window does (benchmarks)\n"
    "  --no-cull           headless: draw every quad as it comes, nothing left out (the\n"
    "                      pixels the drawing shortcuts must give again)\n"
    "  --monkey EVENTS     play that many random input events, headless\n"
    "  --monkey-script F   write the monkey's run as a runner script\n"
    "  --write-preload-list F  write the images each scene loads at its start (headless)\n"
    "  --image-set 1|2     the 1x or the 2x images whatever the frame (default: the 2x\n"
    "                      images above 1.5 pixels a design unit)\n"
    "  --texture-budget MB the texture cache's budget (default 128)\n"
    "  --help, --version   this text; the version\n"
    "\n"
    "In the window the mouse or a finger plays; Escape and Backspace are the back key.\n";

// Succeeds only when the whole text is one number in T's range: "12" passes, while "", "+5", " 5"
// and "12px" fail. With trailing text `out` has already been changed when false comes back.
template <class T>
bool readNumber(const std::string& text, T& out) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// Parses the command line; "" when it is valid, else the reason.
std::string parseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument and steps `i` past it, so that the loop does not read a value as an
    // option. False when the option is the last word.
    auto value = [&](std::string& out) -> bool {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--null-render") {
      o.nullRender = true;
    } else if (arg == "--script") {
      // An empty name is refused because "" in Options already means standard input.
      if (!value(o.script) || o.script.empty()) return "--script needs a file";
    } else if (arg == "--store") {
      if (!value(o.store) || o.store.empty()) return "--store needs a file";
    } else if (arg == "--assets") {
      if (!value(o.assets) || o.assets.empty()) return "--assets needs a folder";
    } else if (arg == "--record") {
      if (!value(o.record) || o.record.empty()) return "--record needs a file";
    } else if (arg == "--frame") {
      if (!value(v)) return "--frame needs WxH";
      // "1024x768" splits at the first x into 1024 and 768. "800x600x2" leaves "600x2", which
      // readNumber refuses. The options change only once both halves have passed.
      size_t x = v.find('x');
      int w = 0, h = 0;
      if (x == std::string::npos || !readNumber(v.substr(0, x), w) ||
          !readNumber(v.substr(x + 1), h) || w < 1 || h < 1 || w > 16384 || h > 16384)
        return "--frame: not a frame size WxH (1 to 16384 pixels): " + v;
      o.frameW = w;
      o.frameH = h;
    } else if (arg == "--banner") {
      if (!value(v) || !readNumber(v, o.banner) || o.banner < 0 || o.banner > 100000)
        return "--banner needs a height in pixels";
    } else if (arg == "--seed") {
      if (!value(v) || !readNumber(v, o.seed)) return "--seed needs a whole number";
      // Tells --seed 0 from no seed at all, since `seed` is 0 in both cases.
      o.seeded = true;
    } else if (arg == "--monkey") {
      if (!value(v) || !readNumber(v, o.monkey) || o.monkey < 1)
        return "--monkey needs a number of events (1 or more)";
    } else if (arg == "--monkey-script") {
      if (!value(o.monkeyScript) || o.monkeyScript.empty()) return "--monkey-script needs a file";
    } else if (arg == "--draw-every-frame") {
      o.drawEveryFrame = true;
    } else if (arg == "--no-cull") {
      o.noCull = true;
    } else if (arg == "--write-preload-list") {
      if (!value(o.preloadList) || o.preloadList.empty())
        return "--write-preload-list needs a file";
    } else if (arg == "--image-set") {
      if (!value(v) || (v != "1" && v != "2")) return "--image-set needs 1 or 2";
      o.imageSet = v == "1" ? 1 : 2;
    } else if (arg == "--texture-budget") {
      // The cap of 1048576 MB keeps the size at 2^40 bytes or less when runMain shifts it left by
      // 20.
      if (!value(v) || !readNumber(v, o.textureBudgetMb) || o.textureBudgetMb <= 0 ||
          o.textureBudgetMb > (1L << 20))
        return "--texture-budget needs a number of MB from 1";
    } else if (arg == "--fullscreen") {
      o.fullscreen = true;
    } else if (arg == "--windowed") {
      o.fullscreen = false;
    } else if (arg == "--help" || arg == "-h") {
      // Not an error, though it travels as one: runMain knows the word and exits with 0. Returning
      // at once skips the checks of combinations below, so "--script a --help" still prints the
      // help.
      return "help";
    } else if (arg == "--version") {
      return "version";
    } else {
      return "unknown option: " + arg;
    }
  }
  // Combinations are checked after the loop, so the order of the options does not matter. A monkey
  // count that was given is at least 1, so 0 stands for no monkey.
  if (!o.script.empty() && !o.headless) return "--script runs headless only (add --headless)";
  if (o.monkey && !o.headless) return "--monkey runs headless only (add --headless)";
  if (o.monkey && !o.script.empty()) return "--monkey plays without a script";
  if (!o.monkeyScript.empty() && !o.monkey) return "--monkey-script goes with --monkey";
  if (!o.preloadList.empty() && (!o.headless || o.monkey || !o.script.empty()))
    return "--write-preload-list runs headless, without a script or the monkey";
  return "";
}

// Follows the link Linux keeps to the running binary, which works whatever the current folder is.
// If it cannot be read, "." makes the asset search start from the current folder.
std::string executableDir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return ".";
  return exe.parent_path().string();
}

// A fresh, empty store file for a headless run; removed when the run ends.
std::string makeTempStore() {
  std::string dir = "/tmp";
  if (const char* t = std::getenv("TMPDIR"); t && t[0] == '/') dir = t;
  std::string pattern = dir + "/mallday-store-XXXXXX";
  // mkstemp writes the name it chose over the X's, so it needs a writable, null-terminated copy.
  // It also creates the file, which keeps two runs at the same time from sharing a store.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  int fd = ::mkstemp(buf.data());
  // The empty name makes runMain fall back to the default store path.
  if (fd < 0) return "";
  ::close(fd);
  return buf.data();
}

// The application hooks with the engine's own demo standing in for a missing game.
std::unique_ptr<Application> makeApplication(
    const std::function<std::unique_ptr<Application>()>& makeApp) {
  std::unique_ptr<Application> app = makeApp ? makeApp() : nullptr;
  if (!app) app = runner::makeDemoApp();
  return app;
}

// Visits every scene class for a second and a half and writes the images each one asked
// for, a line a scene: what preloadScene decodes ahead of it.
int writePreloadList(runner::Runner& r, const std::vector<std::string>& launch,
                     const std::string& file) {
  setLogEcho(false);
  std::ostringstream list;
  list << "# The images each scene loads in its first 1.5 s (mallday --write-preload-list),\n"
          "# separated by tabs; "
       << kLaunchList << ": those the application loads while it launches.\n";
  // Writes each image once, in the order of its first load: a, b, a gives the name, a and b.
  auto line = [&list](const std::string& name, const std::vector<std::string>& files) {
    std::set<std::string> seen;
    list << name;
    for (const auto& f : files)
      if (seen.insert(f).second) list << '\t' << f;
    list << '\n';
  };
  line(kLaunchList, launch);
  for (const std::string& name : registry::sceneNames()) {
    std::vector<std::string> files;
    // The recorder is given a pointer to this local list, so it is set back to null before the
    // list goes out of scope, on the error path too.
    recordTextureLoads(&files);
    // 90 frames at 60 a second are the 1.5 seconds named in the heading of the list.
    runner::Command go{0, "goto", {name}, {}, {}}, wait{0, "frames", {"90"}, {90}, {}};
    std::string error = r.execute(go);
    if (error.empty()) error = r.execute(wait);
    recordTextureLoads(nullptr);
    r.forgetEvents();
    if (!error.empty()) {
      std::cerr << "--write-preload-list: " << error << '\n';
      return 1;
    }
    line(name, files);
  }
  // Opened only after every scene has run, so a scene that fails leaves an earlier list as it was.
  std::ofstream out(file);
  out << list.str();
  if (!out) {
    std::cerr << "--write-preload-list: cannot write " << file << '\n';
    return 1;
  }
  return 0;
}

int runHeadless(const Options& o, Application& app, Renderer* renderer) {
  Director& d = Director::get();
  // The renderer is in place before the launch hook, which may already load images or start a
  // scene.
  d.setRenderer(renderer);
  app.initGLContextAttrs();
  std::vector<std::string> launchImages;
  // Recording covers the launch hook alone; what the scenes load later goes into lists of their
  // own.
  if (!o.preloadList.empty()) recordTextureLoads(&launchImages);
  app.applicationDidFinishLaunching();
  recordTextureLoads(nullptr);
  if (o.monkey) {
    runner::MonkeyOptions m;
    m.events = o.monkey;
    // Without --seed the monkey still gets a fixed seed, so that its run can be repeated.
    m.seed = o.seeded ? o.seed : 1;
    m.scriptOut = o.monkeyScript;
    // Drawing runs the draw code of every state the monkey reaches; pixels cost more
    // (--draw-every-frame: every frame, as the window does).
    m.drawEvery = o.drawEveryFrame ? 1 : dynamic_cast<NullRenderer*>(renderer) ? 10 : 300;
    return runner::runMonkey(&app, renderer, m, std::cout, std::cerr);
  }
  runner::Runner r(&app, renderer, std::cout, std::cerr);
  if (!o.preloadList.empty()) return writePreloadList(r, launchImages, o.preloadList);
  if (o.drawEveryFrame) r.onFrame = [] { Director::get().drawFrame(); };
  if (o.script.empty()) {
    // `headless` is still false here when a window was wanted but no backend offers one. Reading
    // standard input would then leave the player waiting at a silent terminal.
    if (!o.headless) {
      // No window backend: show that the game runs, then stop.
      std::istringstream demo("wait 3\ndump\n");
      return r.run(demo, true);
    }
    return r.run(std::cin, false);
  }
  std::ifstream in(o.script);
  if (!in) {
    std::cerr << "cannot read the script " << o.script << '\n';
    return 2;
  }
  return r.run(in, true);
}

}  // namespace

// A folder with something in it: without one every image and sound of the game is missing.
bool hasAssets(const std::string& folder) {
  // With an error code these calls do not throw. A folder that cannot be opened gives the end
  // iterator, so it counts as empty.
  std::error_code ec;
  return std::filesystem::is_directory(folder, ec) &&
         std::filesystem::directory_iterator(folder, ec) != std::filesystem::directory_iterator();
}

std::string defaultAssetRoot(const std::string& exeDir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path beside = fs::path(exeDir) / "assets";
  if (fs::is_directory(beside, ec)) return beside.string();
  // The compiled-in path is relative to the binary: from /opt/bin, "../share/mallday/assets" is
  // tidied to /opt/share/mallday/assets. The tidying works on the text alone and does not follow
  // links.
  fs::path installed = fs::path(exeDir) / MALLDAY_ASSETS_FROM_BIN;
  if (fs::is_directory(installed, ec)) return installed.lexically_normal().string();
  // Neither folder exists; this name is returned all the same, so that the message in runMain can
  // show where it looked.
  return beside.string();
}

int runMain(int argc, char** argv, const std::function<std::unique_ptr<Application>()>& makeApp,
            const std::function<void()>& registerGame) {
  Options o;
  if (std::string err = parseOptions(argc, argv, o); !err.empty()) {
    if (err == "help") {
      std::cout << kUsage << kHelp;
      return 0;
    }
    if (err == "version") {
      std::cout << "mallday " << MALLDAY_VERSION << '\n';
      return 0;
    }
    std::cerr << "mallday: " << err << '\n' << kUsage;
    return 2;
  }
  const std::string assets = o.assets.empty() ? defaultAssetRoot(executableDir()) : o.assets;
  // Checked before any service is set up, so leaving here has no temporary store to remove.
  if (!hasAssets(assets)) {
    std::cerr << "mallday: no assets in " << assets
              << " (the game's images, sounds and fonts). Build them with `cmake --build build`"
                 " (tools/gen_assets.py writes them into build/assets), or name their folder"
                 " with --assets DIR.\n";
    return 2;
  }
  const Backends& b = backends();
  // From here on `window` decides, not `o.headless`: without a window backend the run also gets
  // the temporary store and the silent audio of a headless one.
  bool window = !o.headless && b.runWindow;
  if (!o.headless && !b.runWindow) log("no window backend in this build: running headless");

  // Scenes are registered before the application launches; writePreloadList later walks the
  // registered names.
  if (registerGame) registerGame();
  runner::registerDemo();

  if (o.seeded)
    Random::seed(o.seed);
  else if (window)
    Random::seed(std::random_device{}());
  // else: headless runs keep the fixed default seed, so that they repeat.

  std::string tempStore;
  // `tempStore` stays empty for a store named by the user, which keeps the cleanup at the end from
  // deleting it.
  if (!o.store.empty()) {
    Store::setPath(o.store);
  } else if (!window) {
    tempStore = makeTempStore();
    Store::setPath(tempStore.empty() ? Store::defaultPath() : tempStore);
  } else {
    Store::setPath(Store::defaultPath());
  }

  auto native = std::make_unique<NullNative>();
  // The banner height is set first, because the move on the next line leaves `native` null.
  native->setBannerHeight(o.banner);
  Native::set(std::move(native));

  if (window && b.makeAudio)
    Audio::set(b.makeAudio());
  else
    Audio::set(std::make_unique<NullAudio>());

  Director& d = Director::get();
  d.setFrameSize(Size(static_cast<float>(o.frameW), static_cast<float>(o.frameH)));
  d.setAssetRoot(assets);
  forceImageSet(o.imageSet);
  // Megabytes to bytes: 128 becomes 134217728. The cast comes first so that the shift is done in
  // size_t; 0 leaves the cache's own budget.
  if (o.textureBudgetMb > 0) setTextureBudget(static_cast<size_t>(o.textureBudgetMb) << 20);

  int status = 0;
  {
    // Declared before the application so that it is destroyed after it, even when an exception
    // unwinds the block. It stays null in a window run, where the backend makes its own.
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<Application> app = makeApplication(makeApp);
    if (window) {
      preloadLaunchImages();  // decoded while the window and its renderer are made
      // The hook borrows `app` by reference, which holds because runWindow returns only when the
      // game has ended. The two calls keep the order used in runHeadless.
      status = b.runWindow(o, [&app] {
        app->initGLContextAttrs();
        app->applicationDidFinishLaunching();
      });
    } else {
      if (b.makeOffscreenRenderer && !o.nullRender)
        renderer = b.makeOffscreenRenderer(o.frameW, o.frameH);
      // Covers --null-render, a missing factory and a factory that returned null, so runHeadless
      // gets a renderer in each case.
      if (!renderer) renderer = std::make_unique<NullRenderer>();
      renderer->setOutputSize(o.frameW, o.frameH);
      if (o.noCull) renderer->setCulling(false);
      status = runHeadless(o, *app, renderer.get());
    }
    // Scenes go first, while the services they may call still exist.
    d.reset();
    // The director lets go of the renderer before the end of the block frees it.
    d.setRenderer(nullptr);
    app.reset();
  }
  // Audio ends after the scenes and the application are gone, since their destructors may still
  // call it.
  Audio::get().end();
  // The second name, the store's with ".tmp." and the process id added, may be left beside it by
  // an unfinished write. Removing a file that does not exist merely fails, and the result is
  // ignored.
  if (!tempStore.empty()) {
    std::remove(tempStore.c_str());
    std::remove((tempStore + ".tmp." + std::to_string(::getpid())).c_str());
  }
  return status;
}

}  // namespace eng
