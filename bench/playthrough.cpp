// The real game played by a runner script, every frame drawn (1024 x 768, or --frame) through SDL's
// software renderer (or the window's, --gl), and per scene:
//
// - frames, and the screens of pixels handed to the renderer a frame (the most; "seen": the
//   part of them inside the screen; p90: nine frames in ten hand over no more), with the
//   quads culled; the frames of a transition are
//   counted apart ("(into) Scene");
// - the drawn frame's time (p90), against a bare SDL loop replaying only the visible quads of
//   that very frame on the same SDL renderer (p90 and the ratio of the two);
// - the worst main-thread frame (update + draw) of the scene's start: its first 30 frames,
//   and the images those frames decoded on the main thread or waited for ("st.dec") and
//   the images decoded ahead that they uploaded themselves ("st.upl");
// and at the end the texture cache's peak, the process's peak resident memory and how often the
// kept layer stood in for what lies under a see-through layer over the whole screen.
//
//   build/playthrough tests/scripts/spa_playthrough.txt
//   build/playthrough --no-cull --no-preload tests/scripts/spa_playthrough.txt   # as before
//   xvfb-run -a build/playthrough --gl tests/scripts/market_playthrough.txt
//
// --no-cull draws every quad blended (the renderer as it was before culling), --no-preload
// decodes no image ahead (as before the worker threads), --budget MB sets the texture budget,
// --list-quads SCENE lists the quads of that scene's frame with the most pixels, the biggest
// first, --memory-every N prints the texture cache, the text and canvases (outside the
// budget) and the resident memory every N frames. --sound plays the sounds too, on SDL's
// dummy device (the runner still sees its recording audio): the effect plays, the first
// plays and what each cost the main thread, those asked for before their decoding was done. Without
// a script, --monkey EVENTS plays the monkey (with --frame 2048x1536 --image-set 2: the 2x images
// through the budget).
#include <SDL2/SDL.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "bench/sdl_capture.h"
#include "common/globals.h"
#include "engine/audio/null/null_audio.h"
#include "engine/audio/sdl/sdl_audio.h"
#include "engine/director/director.h"
#include "engine/platform/backends.h"
#include "engine/platform/main.h"
#include "engine/platform/sdl/sdl_backends.h"
#include "engine/render/texture_cache.h"
#include "engine/runner/state.h"

namespace {

using Clock = std::chrono::steady_clock;

double peakResidentMb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss / 1024.0;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct SceneFigures {
  int order = 0;
  std::vector<double> draw, bare, screens;
  double worstStart = 0;
  unsigned long startDecoded = 0, startUploaded = 0;
  double mostScreens = 0, mostSeen = 0;
  unsigned long culled = 0, quads = 0;
};

bool gNoPreload = false;
bool gSound = false;
int gMemoryEvery = 0;    // --memory-every N: a line of memory figures every N frames
std::string gListScene;  // --list-quads: the scene whose quads are listed once
const char* gScript = "";
void report(const char* script);
void soundUpdate();

// Times each frame: what happened since the last one (update), the drawing, and the bare
// replay of the same visible quads.
class Measure : public bench::Capture {
 public:
  using Capture::Capture;
  std::map<std::string, SceneFigures> scenes;
  int sceneCount = 0;
  double worstFrame = 0;
  std::string worstScene;

 protected:
  void onBeginFrame(eng::Color4B c) override {
    begin_ = Clock::now();
    Capture::onBeginFrame(c);
  }

 public:
  // The most that text and canvases (not cached, counted in the budget) held at once.
  size_t unbudgetedPeak = 0;

 protected:
  // Without preloading the loader decodes nothing ahead, as before the worker threads.
  bool drawsPixels() const override { return !gNoPreload; }

  void onEndFrame() override {
    Capture::onEndFrame();
    SDL_Renderer* sdl = inner().sdl();
    bench::finish(sdl);
    const auto drawn = Clock::now();
    bench::replay(sdl, items, true);
    const auto bare = Clock::now();
    const double update = last_.time_since_epoch().count() ? ms(begin_ - last_) : 0;
    const double draw = ms(drawn - begin_);

    // The frames of a transition apart from those of the scene it brings in.
    std::string scene = eng::runner::sceneClassName(eng::Director::get().getRunningScene());
    if (eng::Director::get().isInTransition()) scene = "(into) " + scene;
    SceneFigures& f = scenes[scene];
    if (f.draw.empty()) f.order = ++sceneCount;
    if (scene != current_) {
      current_ = scene;
      startFrames_ = 30;
    }
    const auto loads = eng::textureCacheStats();
    if (startFrames_ > 0) {
      --startFrames_;
      f.worstStart = std::max(f.worstStart, update + draw);
      f.startDecoded += loads.decodedOnLoad + loads.waitedOnLoad - decoded_;
      f.startUploaded += loads.uploadedOnLoad - uploaded_;
    }
    decoded_ = loads.decodedOnLoad + loads.waitedOnLoad;
    uploaded_ = loads.uploadedOnLoad;
    if (update + draw > worstFrame) {
      worstFrame = update + draw;
      worstScene = scene;
    }
    if (scene == gListScene && frameStats().pixels / screenPixels() > f.mostScreens)
      worstList_ = listQuads(f.draw.size());
    f.draw.push_back(draw);
    f.bare.push_back(ms(bare - drawn));
    const eng::DrawStats& s = frameStats();
    const double screen = screenPixels();
    f.mostScreens = std::max(f.mostScreens, s.pixels / screen);
    f.screens.push_back(s.pixels / screen);
    f.mostSeen = std::max(f.mostSeen, s.visiblePixels / screen);
    f.culled = std::max(f.culled, s.culledOutside + s.culledClear);
    f.quads = std::max(f.quads, s.quads);
    unbudgetedPeak = std::max(unbudgetedPeak, eng::textureCacheStats().outsideBytes);
    if (gMemoryEvery > 0 && ++frames_ % gMemoryEvery == 0) memoryLine();
    soundUpdate();  // the frame loop's call
    last_ = Clock::now();
  }

 private:
  void memoryLine() {
    const auto c = eng::textureCacheStats();
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
      std::fclose(f);
    }
    std::printf(
        "frame %7lu: cache %6.1f MB (%zu textures, %zu at 2x, %zu lowered; %lu down, %lu up), on "
        "its way %5.1f MB, text and canvases %5.1f MB, resident %6.1f MB (peak so far %.1f MB, "
        "%s)\n",
        frames_, c.bytes / 1048576.0, c.textures, c.twoX, c.lowered, c.lowerings, c.raisings,
        c.aheadBytes / 1048576.0, c.outsideBytes / 1048576.0,
        resident * (sysconf(_SC_PAGESIZE) / 1048576.0), peakResidentMb(), current_.c_str());
  }
  unsigned long frames_ = 0;
  // Pixels of a whole frame: what a screen of pixels is.
  double screenPixels() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(inner().sdl(), &w, &h);
    return w > 0 && h > 0 ? double(w) * h : 1024.0 * 768;
  }
  // The screen's quads of this frame, the biggest first, with the file each shows.
  std::string listQuads(size_t frame) {
    std::vector<std::pair<double, const Item*>> sized;
    for (const Item& it : items) {
      double a = 0;
      for (int i = 0; i < 4; ++i) {
        const SDL_FPoint p = it.v[i].position, q = it.v[(i + 1) % 4].position;
        a += p.x * q.y - q.x * p.y;
      }
      sized.emplace_back(std::abs(a) / 2 / screenPixels(), &it);
    }
    std::sort(sized.begin(), sized.end(), [](auto& a, auto& b) { return a.first > b.first; });
    std::string out = "frame " + std::to_string(frame) + " of the scene:\n";
    char line[512];
    for (auto& [screens, it] : sized) {
      const char* file = it->texture ? it->texture->file().c_str() : "(fill)";
      const char* slash = std::strrchr(file, '/');
      // Where it lands, in frame pixels: its first corner (the bottom left) and its far one;
      // its opacity when faded.
      const SDL_FPoint a = it->v[0].position, b = it->v[2].position;
      const int alpha = it->v[0].color.a;
      std::snprintf(line, sizeof line, "  %6.3f %s%s%s  (%g, %g)-(%g, %g)%s%.0d\n", screens,
                    slash ? slash + 1 : file, it->texture && it->texture->opaque() ? " opaque" : "",
                    it->mode == SDL_BLENDMODE_NONE ? " copied" : "", a.x, a.y, b.x, b.y,
                    alpha < 255 ? "  alpha " : "", alpha < 255 ? alpha : 0);
      out += line;
    }
    return out;
  }

 public:
  std::string worstList_;  // --list-quads: the scene's frame with the most pixels

 private:
  Clock::time_point begin_, last_;
  std::string current_;
  int startFrames_ = 0;
  unsigned long decoded_ = 0, uploaded_ = 0;
};

double p90(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * 9 / 10)];
}

// The runner's recording audio, every call also played on SDL's dummy device.
class SoundToo : public eng::NullAudio {
 public:
  SoundToo() { sdl.waitForDevice(); }
  eng::sdl::SdlAudio sdl;
  std::vector<double> firstPlayMs;
  unsigned long plays = 0;

  void playBackgroundMusic(const std::string& f, bool loop) override {
    NullAudio::playBackgroundMusic(f, loop);
    sdl.playBackgroundMusic(f, loop);
  }
  void pauseBackgroundMusic() override {
    NullAudio::pauseBackgroundMusic();
    sdl.pauseBackgroundMusic();
  }
  void resumeBackgroundMusic() override {
    NullAudio::resumeBackgroundMusic();
    sdl.resumeBackgroundMusic();
  }
  void stopBackgroundMusic() override {
    NullAudio::stopBackgroundMusic();
    sdl.stopBackgroundMusic();
  }
  void setBackgroundMusicVolume(float v) override {
    NullAudio::setBackgroundMusicVolume(v);
    sdl.setBackgroundMusicVolume(v);
  }
  unsigned playEffect(const std::string& f, bool loop, float pitch, float pan,
                      float gain) override {
    const unsigned id = NullAudio::playEffect(f, loop, pitch, pan, gain);
    const auto start = Clock::now();
    ids_[id] = sdl.playEffect(f, loop, pitch, pan, gain);
    const double took = ms(Clock::now() - start);
    ++plays;
    if (played_.insert(f).second) firstPlayMs.push_back(took);
    return id;
  }
  void stopEffect(unsigned id) override {
    NullAudio::stopEffect(id);
    if (auto it = ids_.find(id); it != ids_.end()) {
      sdl.stopEffect(it->second);
      ids_.erase(it);
    }
  }
  void pauseAllEffects() override {
    NullAudio::pauseAllEffects();
    sdl.pauseAllEffects();
  }
  void resumeAllEffects() override {
    NullAudio::resumeAllEffects();
    sdl.resumeAllEffects();
  }
  void stopAllEffects() override {
    NullAudio::stopAllEffects();
    sdl.stopAllEffects();
    ids_.clear();
  }
  void setEffectsVolume(float v) override {
    NullAudio::setEffectsVolume(v);
    sdl.setEffectsVolume(v);
  }
  void preloadEffect(const std::string& f) override {
    NullAudio::preloadEffect(f);
    sdl.preloadEffect(f);
  }
  void preloadEffects(const std::vector<std::string>& files) override {
    NullAudio::preloadEffects(files);
    sdl.preloadEffects(files);
  }
  void update() override { sdl.update(); }

 private:
  std::map<unsigned, unsigned> ids_;
  std::set<std::string> played_;
};
SoundToo* gSoundToo = nullptr;
void soundUpdate() {
  if (gSoundToo) gSoundToo->update();
}

// The game with its sound on the dummy device from the launch on.
class SoundGame : public Game_App {
 public:
  bool applicationDidFinishLaunching() override {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    auto tee = std::make_unique<SoundToo>();
    gSoundToo = tee.get();
    eng::Audio::set(std::move(tee));
    return Game_App::applicationDidFinishLaunching();
  }
};

void soundLine() {
  if (!gSoundToo) return;
  SoundToo& t = *gSoundToo;
  std::vector<double> first = t.firstPlayMs;
  std::sort(first.begin(), first.end());
  const auto& s = t.sdl.effectStats();
  std::printf(
      "sound: %lu effect plays, %zu first plays; main thread per first play median %.3f ms, "
      "worst %.3f ms; %lu plays asked before their decoding was done (%lu started late, %lu "
      "left silent); %lu decoded, %lu of them on the main thread; decoded effects peak %.1f "
      "MB\n",
      t.plays, first.size(), first.empty() ? 0 : first[first.size() / 2],
      first.empty() ? 0 : first.back(), s.askedEarly, s.playedLate, s.dropped, s.decoded,
      s.onMainThread, s.peakBytes / 1048576.0);
}

Measure* gMeasure = nullptr;
bool gGl = false;
bool gCull = true;
size_t gBudget = 0;

std::unique_ptr<eng::Renderer> makeRenderer(int w, int h) {
  std::unique_ptr<eng::sdl::SdlRenderer> inner;
  if (gGl) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, w, h, SDL_WINDOW_HIDDEN);
    SDL_Renderer* r =
        window
            ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE)
            : nullptr;
    if (!r) return nullptr;
    inner = eng::sdl::SdlRenderer::forWindow(r);
  } else {
    inner = eng::sdl::SdlRenderer::offscreen(w, h);
  }
  if (!inner) return nullptr;
  // The measuring renderer owns the SDL one, and reports before it goes.
  struct Owned : Measure {
    explicit Owned(std::unique_ptr<eng::sdl::SdlRenderer> r) : Measure(*r), held(std::move(r)) {}
    ~Owned() override { report(gScript); }
    std::unique_ptr<eng::sdl::SdlRenderer> held;
  };
  auto m = std::make_unique<Owned>(std::move(inner));
  m->setCulling(gCull);
  gMeasure = m.get();
  if (gBudget) eng::setTextureBudget(gBudget);
  return m;
}

void report(const char* script) {
  Measure& m = *gMeasure;
  SDL_RendererInfo info;
  SDL_GetRendererInfo(m.inner().sdl(), &info);
  std::printf("%s (%s renderer%s%s)\n", script, info.name, gCull ? "" : ", no culling",
              gNoPreload ? ", no preloading" : "");
  std::printf("%-30s %6s %8s %6s %6s %7s %7s %9s %9s %6s %10s %7s %7s\n", "scene", "frames",
              "screens", "seen", "p90", "quads", "culled", "draw p90", "bare p90", "ratio",
              "start max", "st.dec", "st.upl");
  std::vector<std::pair<int, std::string>> order;
  for (auto& [name, f] : m.scenes) order.emplace_back(f.order, name);
  std::sort(order.begin(), order.end());
  for (auto& [o, name] : order) {
    const SceneFigures& f = m.scenes[name];
    const double d = p90(f.draw), b = p90(f.bare);
    std::printf("%-30s %6zu %8.2f %6.2f %6.2f %7lu %7lu %9.2f %9.2f %6.2f %10.1f %7lu %7lu\n",
                name.c_str(), f.draw.size(), f.mostScreens, f.mostSeen, p90(f.screens), f.quads,
                f.culled, d, b, b > 0 ? d / b : 0, f.worstStart, f.startDecoded, f.startUploaded);
  }
  if (!m.worstList_.empty()) std::printf("%s\n", m.worstList_.c_str());
  const auto cache = eng::textureCacheStats();
  std::printf(
      "worst frame %.1f ms (%s); texture cache peak %.1f MB (%.1f MB with what was on its way), "
      "%lu made, %lu let go, %lu decoded ahead (%lu let go before their upload); peak resident "
      "%.1f MB\n"
      "2x images: %zu cached at 2x, %zu at 1x for the budget now; %lu lowerings, %lu "
      "raisings; text and canvases (in the budget, not cached) peak %.1f MB\n"
      "decoders: at most %.1f MB at once (bound %.0f MB), %lu times a worker waited for room\n"
      "kept layer (what lies under a see-through layer over the whole screen): stood in %lu "
      "frames, %lu quads drawn into it\n\n",
      m.worstFrame, m.worstScene.c_str(), cache.peakBytes / 1048576.0,
      cache.peakWithAhead / 1048576.0, cache.created, cache.evicted, cache.preloaded,
      cache.droppedAhead, peakResidentMb(), cache.twoX, cache.lowered, cache.lowerings,
      cache.raisings, m.unbudgetedPeak / 1048576.0, cache.peakDecodeBytes / 1048576.0,
      eng::kDecodeBound / 1048576.0, cache.decodeWaits, m.totalStats().layered,
      m.totalStats().baked);
  soundLine();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args = {argv[0], "--headless", "--draw-every-frame"};
  const char* script = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--gl")) {
      gGl = true;
    } else if (!std::strcmp(argv[i], "--no-cull")) {
      gCull = false;
    } else if (!std::strcmp(argv[i], "--no-preload")) {
      gNoPreload = true;
    } else if (!std::strcmp(argv[i], "--sound")) {
      gSound = true;
    } else if (!std::strcmp(argv[i], "--list-quads") && i + 1 < argc) {
      gListScene = argv[++i];
    } else if (!std::strcmp(argv[i], "--memory-every") && i + 1 < argc) {
      gMemoryEvery = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--budget") && i + 1 < argc) {
      gBudget = static_cast<size_t>(std::atof(argv[++i]) * 1048576);
    } else if (argv[i][0] == '-') {
      args.push_back(argv[i]);  // passed on to the game (--frame, --assets...)
      if (i + 1 < argc && argv[i + 1][0] != '-') args.push_back(argv[++i]);
    } else {
      script = gScript = argv[i];
    }
  }
  const bool monkey = std::find(args.begin(), args.end(), "--monkey") != args.end();
  if (!script && !monkey) {
    std::fprintf(stderr,
                 "usage: playthrough [--gl] [--no-cull] [--no-preload] [--sound] [--budget MB] "
                 "[--memory-every FRAMES] SCRIPT | --monkey EVENTS\n");
    return 2;
  }
  if (!script) script = gScript = "monkey";
  if (!monkey) {
    args.push_back("--script");
    args.push_back(script);
  }
  // The options its test runs it with ("#args: --seed 3").
  std::ifstream in(script);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("#args:", 0) != 0) continue;
    std::istringstream words(line.substr(6));
    for (std::string w; words >> w;) args.push_back(w);
    break;
  }
  const auto exe = std::filesystem::read_symlink("/proc/self/exe");
  if (std::find(args.begin(), args.end(), "--assets") == args.end()) {
    args.push_back("--assets");
    args.push_back((exe.parent_path() / "assets").string());
  }
  eng::Backends b = eng::sdl::backends();
  b.makeOffscreenRenderer = makeRenderer;
  eng::setBackends(b);
  std::vector<char*> argvOut;
  for (auto& a : args) argvOut.push_back(a.data());
  int status = eng::runMain(
      static_cast<int>(argvOut.size()), argvOut.data(),
      [] {
        return gSound ? std::unique_ptr<eng::Application>(std::make_unique<SoundGame>())
                      : std::unique_ptr<eng::Application>(std::make_unique<Game_App>());
      },
      registerGlobals);
  if (status != 0) std::fprintf(stderr, "the script failed (status %d)\n", status);
  return status;
}
