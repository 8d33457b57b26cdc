/*
 * Plays a game at random from a seed and reports whether it crashed, got stuck or left scenes
 * unseen. Random draws become runner command lines, and exec is the one way they reach the runner;
 * it also records them for the reports and the script. While a command runs, the runner calls back
 * onFrame, which hands StuckWatch a look at the game. The first failure is kept in failure_, and
 * from then on exec refuses and the loops end. Rules must be set before runMonkey, because Monkey
 * copies them when it is built.
 */
#include "engine/runner/monkey.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <variant>

#include "engine/audio/audio.h"
#include "engine/audio/null/null_audio.h"
#include "engine/base/log.h"
#include "engine/director/director.h"
#include "engine/input/touch.h"
#include "engine/runner/registry.h"
#include "engine/runner/runner.h"
#include "engine/runner/state.h"

// Set by the sanitizer runtimes when they are linked in (a weak reference is null otherwise).
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace eng::runner {

namespace {

MonkeyRules& rulesStore() {
  static MonkeyRules r;
  return r;
}

constexpr float kW = 1024, kH = 768;

// ---- where the run is, for a crash report (written from a signal handler) ----

char g_where[512] = "monkey: before the first event\n";
// Plain arrays of fixed size, because the crash handler reads them and must not allocate.
constexpr int kRecent = 12;
char g_recent[kRecent][96];
int g_recentNext = 0;

// Runs inside a signal handler, so it uses only write and string lengths: no streams, no
// formatting, no allocation.
void writeWhere() {
  auto put = [](const char* s) {
    size_t n = std::strlen(s);
    while (n > 0) {
      // write may take only part of the text, so the rest is tried again; an error ends the
      // attempt.
      ssize_t w = ::write(2, s, n);
      if (w <= 0) return;
      s += w;
      n -= static_cast<size_t>(w);
    }
  };
  put("\n");
  put(g_where);
  put("monkey: the last commands, oldest first:\n");
  for (int i = 0; i < kRecent; ++i) {
    // g_recentNext is the slot to write next and, in a full ring, the oldest line. After 14
    // commands it is 2: slots 0 and 1 hold the 13th and 14th, slot 2 the 3rd, where printing
    // starts. Slots not used yet are empty and skipped.
    const char* line = g_recent[(g_recentNext + i) % kRecent];
    if (!line[0]) continue;
    put("  ");
    put(line);
    put("\n");
  }
}

void onFatalSignal(int sig) {
  writeWhere();
  // The default action is put back first, so raising the signal again ends the process with that
  // signal instead of coming back here.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void installCrashReport() {
  if (__sanitizer_set_death_callback) {
    // The sanitizer reports the fault itself and then calls this.
    __sanitizer_set_death_callback(writeWhere);
    return;
  }
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, onFatalSignal);
}

void remember(const std::string& line) {
  std::snprintf(g_recent[g_recentNext], sizeof g_recent[0], "%s", line.c_str());
  g_recentNext = (g_recentNext + 1) % kRecent;
}

// ---- a small seeded generator (the same sequence on every platform) ----

class Dice {
 public:
  // The seed is mixed first: nearby seeds give unrelated runs, not shifted copies of one.
  explicit Dice(uint64_t seed) : s_(mix(seed ^ 0x2545F4914F6CDD1Dull)) {}
  // splitmix64
  uint64_t next() { return mix(s_ += 0x9E3779B97F4A7C15ull); }
  // Whole number in [lo, hi].
  long range(long lo, long hi) {
    // No number is drawn for an empty or single-value range, which matters for the sequence that
    // follows.
    if (hi <= lo) return lo;
    return lo + static_cast<long>(next() % static_cast<uint64_t>(hi - lo + 1));
  }
  // The top 53 bits divided by 2 to the 53rd: from 0 up to, but never equal to, 1.
  double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
  bool chance(double p) { return unit() < p; }

 private:
  static uint64_t mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint64_t s_;
};

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

std::string quoteWord(const std::string& word) {
  std::string out = "\"";
  for (char c : word) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A name that is empty or not registered reads as unset. Of an array, only the first element is
// looked at.
bool isFlagSet(const std::string& name) {
  if (name.empty()) return false;
  const auto& g = registry::globals();
  auto it = g.find(name);
  if (it == g.end()) return false;
  return std::visit([](auto* p) { return p[0] != 0; }, it->second.ptr);
}

// Edges that merely touch do not count: a box at x -50 with width 50 ends at 0 and is off the
// screen.
bool onScreen(const Rect& box) {
  return box.size.width > 0 && box.size.height > 0 && box.origin.x < kW &&
         box.origin.x + box.size.width > 0 && box.origin.y < kH &&
         box.origin.y + box.size.height > 0;
}

bool visibleWithAncestors(Node* n) {
  for (; n; n = n->getParent())
    if (!n->isVisible()) return false;
  return true;
}

// A popup shows content when one of its visible descendants has a box on the screen (a
// closed exit popup stays in the tree with its buttons parked far off screen).
bool showsContent(Node* popup) {
  for (Node* n : drawingOrder(popup, true))
    if (n != popup && onScreen(n->getWorldBoundingBox())) return true;
  return false;
}

// Looks for actions or timers that run out by themselves, in the node and everything below it;
// StuckWatch accepts them as a reason for locked input.
bool hasEndingWork(Node* n) {
  if (n->getNumberOfEndingActions() > 0 || n->getNumberOfEndingTimers() > 0) return true;
  for (const auto& c : n->getChildren())
    if (hasEndingWork(c.get())) return true;
  return false;
}

bool popupOpen(const MonkeyRules& rules, Scene* scene) {
  if (isFlagSet(rules.popupFlag)) return true;
  if (!scene || rules.popupClasses.empty()) return false;
  for (Node* n : drawingOrder(scene, true)) {
    if (std::find(rules.popupClasses.begin(), rules.popupClasses.end(), n->gameClassName()) ==
        rules.popupClasses.end())
      continue;
    if (visibleWithAncestors(n) && showsContent(n)) return true;
  }
  return false;
}

// Copies of the registered globals, to start a relaunched game as a fresh process would.
class GlobalsSnapshot {
 public:
  void take() {
    saved_.clear();
    for (const auto& entry : registry::globals()) {
      const size_t count = entry.second.count;
      std::vector<unsigned char>& bytes = saved_[entry.first];
      std::visit(
          [&bytes, count](auto* p) {
            const auto* b = reinterpret_cast<const unsigned char*>(p);
            bytes.assign(b, b + sizeof(*p) * count);
          },
          entry.second.ptr);
    }
  }
  // A global registered after take has no copy and keeps its present value; so does one whose size
  // no longer matches.
  void restore() const {
    for (const auto& entry : registry::globals()) {
      auto it = saved_.find(entry.first);
      if (it == saved_.end()) continue;
      const size_t count = entry.second.count;
      const std::vector<unsigned char>& bytes = it->second;
      std::visit(
          [&bytes, count](auto* p) {
            if (bytes.size() == sizeof(*p) * count)
              std::memcpy(static_cast<void*>(p), bytes.data(), bytes.size());
          },
          entry.second.ptr);
    }
  }

 private:
  std::map<std::string, std::vector<unsigned char>> saved_;
};

// Drops everything written to it.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Borrows the application, renderer and streams, which must outlive it, but copies the options and
// rules.
class Monkey {
 public:
  Monkey(Application* app, Renderer* renderer, const MonkeyOptions& o, std::ostream& out,
         std::ostream& err)
      : app_(app),
        renderer_(renderer),
        o_(o),
        out_(out),
        err_(err),
        dice_(o.seed),
        sink_(&nullBuffer_),
        rules_(monkeyRules()) {
    for (const auto& name : registry::sceneNames())
      if (std::find(rules_.skipScenes.begin(), rules_.skipScenes.end(), name) ==
          rules_.skipScenes.end())
        scenes_.push_back(name);
  }

  int run();

 private:
  struct Finger {
    bool down = false;
    Vec2 at;
  };

  void newRunner();
  void relaunch();
  // Runs one runner command; false when it failed (failure_ holds why).
  bool exec(const std::string& line);
  void onFrame();
  void oneEvent();
  void betweenBursts();
  bool calm();
  Vec2 pickPoint();
  std::string at(Vec2 p) { return num(p.x) + " " + num(p.y); }
  void gap();
  void fail(const std::string& why);
  void updateWhere();

  Application* app_;
  Renderer* renderer_;
  MonkeyOptions o_;
  std::ostream& out_;
  std::ostream& err_;
  Dice dice_;
  NullBuffer nullBuffer_;
  // Needs nullBuffer_ above it, and stands before runner_, which writes to it and is therefore
  // destroyed first.
  std::ostream sink_;
  MonkeyRules rules_;
  std::vector<std::string> scenes_;  // the ones `goto` may pick
  std::unique_ptr<Runner> runner_;
  std::ofstream script_;
  std::deque<std::string> recent_;
  GlobalsSnapshot launchGlobals_;
  Size frameSize_;
  StuckWatch watch_;
  Finger fingers_[2];
  std::string failure_;

  // Figures of the run.
  long events_ = 0, frames_ = 0, gotos_ = 0, sets_ = 0, quits_ = 0, popups_ = 0, touches_ = 0;
  long sceneChanges_ = 0;
  double gameTime_ = 0;
  std::map<std::string, long> kinds_;
  std::map<std::string, long> framesIn_;  // shown scene (and the popup) -> frames
  // How often each scene became the shown one; betweenBursts looks here for scenes not seen yet.
  std::map<std::string, long> entered_;
  std::string lastScene_;
  bool lastPopup_ = false;
};

void Monkey::newRunner() {
  runner_ = std::make_unique<Runner>(app_, renderer_, sink_, sink_);
  runner_->onFrame = [this] { onFrame(); };
}

void Monkey::relaunch() {
  // What a fresh process would have: the launch globals, a new director state, silence.
  ++quits_;
  Director& d = Director::get();
  d.reset();
  // Size and globals go back before the launch below, since an application may read them while it
  // starts.
  d.setFrameSize(frameSize_);
  launchGlobals_.restore();
  if (dynamic_cast<NullAudio*>(&Audio::get())) Audio::set(std::make_unique<NullAudio>());
  // The touches went with the old game, so no up or cancel is sent for them.
  for (auto& f : fingers_) f.down = false;
  watch_.restart();
  // An empty name makes onFrame count the first scene as entered, but not as a scene change.
  lastScene_.clear();
  app_->applicationDidFinishLaunching();
  newRunner();
  if (script_.is_open()) script_ << "# the game quit; the monkey launched it again\n";
}

// Prepares the text in advance, because the crash handler can only print it.
void Monkey::updateWhere() {
  std::snprintf(g_where, sizeof g_where,
                "monkey: seed %llu, event %ld of %ld, frame %ld, in %s; replay with --monkey "
                "%ld --seed %llu\n",
                static_cast<unsigned long long>(o_.seed), events_, o_.events, frames_,
                sceneClassName(shownScene()).c_str(), o_.events,
                static_cast<unsigned long long>(o_.seed));
}

void Monkey::fail(const std::string& why) {
  if (failure_.empty()) failure_ = why;
}

// After a failure it does nothing, so callers may issue several commands in a row without checking
// each.
bool Monkey::exec(const std::string& line) {
  if (!failure_.empty()) return false;
  // Noted before it runs, so that after a crash the last line shown is the command under way.
  remember(line);
  recent_.push_back(line);
  if (recent_.size() > 30) recent_.pop_front();
  if (script_.is_open()) script_ << line << '\n';
  ParsedLine p = parseLine(line, 0);
  if (!p.error.empty() || !p.command) {
    fail("the monkey made a malformed command: " + line + " (" + p.error + ")");
    return false;
  }
  std::string error = runner_->execute(*p.command);
  if (!error.empty()) {
    fail("command failed: " + line + ": " + error);
    return false;
  }
  // The command itself may succeed while onFrame, called during it, finds the game stuck.
  return failure_.empty();
}

void Monkey::onFrame() {
  ++frames_;
  gameTime_ += Runner::kFrame;
  Director& d = Director::get();
  // The walks over the scene are only needed while the game is locked.
  bool locked = !d.getEventDispatcher().isEnabled() || d.isPaused();
  // Without the deep look a popup is known by its flag only, and ending work stays unexamined.
  FrameLook look = lookAtGame(rules_, locked);
  look.touches = touches_;

  if (look.scene != lastScene_) {
    ++entered_[look.scene];
    if (!lastScene_.empty()) ++sceneChanges_;
    lastScene_ = look.scene;
    updateWhere();
  }
  ++framesIn_[look.scene];
  if (look.popup) {
    ++framesIn_["Exit popup over " + look.scene];
    if (!lastPopup_) ++popups_;
  }
  lastPopup_ = look.popup;

  if (std::string why = watch_.frame(look, Runner::kFrame); !why.empty()) fail("stuck: " + why);
  // With drawEvery 3, frames 3, 6, 9 and so on are drawn; with 0 none are.
  if (o_.drawEvery > 0 && frames_ % o_.drawEvery == 0) d.drawFrame();
}

// True when a jump to another scene would not cut into a lock, a pause, a transition, a popup or a
// finished game.
bool Monkey::calm() {
  Director& d = Director::get();
  return !runner_->ended() && d.getEventDispatcher().isEnabled() && !d.isPaused() &&
         !d.isInTransition() && !popupOpen(rules_, shownScene());
}

// Half the picks aim at the middle of something on the screen; the others, and those that find
// nothing, fall anywhere.
Vec2 Monkey::pickPoint() {
  if (dice_.chance(0.5)) {
    if (Scene* s = shownScene()) {
      // Over an open exit popup a child looks at the popup, not at the scene under it (a
      // scene of a hundred sprites would otherwise hide its few buttons).
      Node* root = s;
      // There is no break in this loop: the last match in drawing order wins, so of several open
      // popups the later one is taken.
      for (Node* n : drawingOrder(s, true)) {
        if (std::find(rules_.popupClasses.begin(), rules_.popupClasses.end(), n->gameClassName()) !=
                rules_.popupClasses.end() &&
            visibleWithAncestors(n) && showsContent(n))
          root = n;
      }
      std::vector<Vec2> centres;
      for (Node* n : drawingOrder(root, true)) {
        if (n == s || n == root) continue;
        Rect b = n->getWorldBoundingBox();
        if (!onScreen(b)) continue;
        Vec2 c{b.midX(), b.midY()};
        // A box partly on the screen can have its middle off it: from x -300 to 100 the middle is
        // -100 and becomes 0.
        c.x = std::clamp(c.x, 0.0f, kW);
        c.y = std::clamp(c.y, 0.0f, kH);
        centres.push_back(c);
      }
      if (!centres.empty())
        return centres[static_cast<size_t>(dice_.range(0, static_cast<long>(centres.size()) - 1))];
    }
  }
  // Values in braces are evaluated left to right, so x gets the first draw and y the second, and a
  // seed keeps giving the same point.
  return {static_cast<float>(dice_.unit() * kW), static_cast<float>(dice_.unit() * kH)};
}

void Monkey::gap() {
  // Children do not tap every frame: mostly a few frames, sometimes a second or more.
  long n;
  // One draw picks the kind of pause: half are 1 to 3 frames, 35 percent 4 to 20, 12 percent 20 to
  // 90, and 3 percent 90 to 240.
  double r = dice_.unit();
  if (r < 0.5)
    n = dice_.range(1, 3);
  else if (r < 0.85)
    n = dice_.range(4, 20);
  else if (r < 0.97)
    n = dice_.range(20, 90);
  else
    n = dice_.range(90, 240);
  exec("frames " + std::to_string(n));
}

// Draws one event by weight, bends it to what the fingers can do now, runs its commands and then
// lets some frames pass.
void Monkey::oneEvent() {
  Finger& f0 = fingers_[0];
  Finger& f1 = fingers_[1];
  // The weights and the names below are indexed by these values, so all three keep the same order;
  // Count is their number.
  enum Kind { Tap, Drag, Down, Move, Up, Cancel, Second, Back, OtherKey, Background, Count };
  static constexpr int kWeights[Count] = {26, 20, 7, 10, 6, 3, 6, 5, 1, 2};
  int total = 0;
  for (int w : kWeights) total += w;
  // The weights add up to 86, so r is 0 to 85. With r 50, taking off 26 and 20 leaves 4, which is
  // less than 7: Down.
  long r = dice_.range(0, total - 1);
  int kind = 0;
  while (r >= kWeights[kind]) r -= kWeights[kind++];

  // A finger that is down lifts, moves or cancels rather than pressing again.
  if ((kind == Tap || kind == Drag || kind == Down) && f0.down)
    kind = dice_.chance(0.6) ? Move : Up;
  if ((kind == Move || kind == Up || kind == Cancel) && !f0.down && !f1.down) kind = Tap;

  const char* names[Count] = {"tap",    "drag",          "down",     "move",      "up",
                              "cancel", "second finger", "back key", "other key", "background"};
  ++kinds_[names[kind]];
  ++events_;
  // Counted before the command runs, because onFrame passes the figure on to StuckWatch during it.
  if (kind == Tap || kind == Drag || kind == Down || (kind == Second && !f1.down)) ++touches_;

  switch (kind) {
    case Tap:
      exec("tap " + at(pickPoint()));
      break;
    case Drag: {
      // Two separate declarators fix the order of the draws; inside one call's arguments it would
      // be open.
      Vec2 a = pickPoint(), b = pickPoint();
      // 6 to 72 frames at 60 a second, that is 0.1 to 1.2 s.
      double seconds = static_cast<double>(dice_.range(6, 72)) / 60.0;
      exec("drag " + at(a) + " " + at(b) + " " + num(seconds));
      break;
    }
    case Down:
      f0.at = pickPoint();
      f0.down = true;
      exec("down " + at(f0.at));
      break;
    case Move: {
      bool second = f1.down && (!f0.down || dice_.chance(0.3));
      Finger& f = second ? f1 : f0;
      Vec2 to = dice_.chance(0.5)
                    ? pickPoint()
                    : Vec2{std::clamp(f.at.x + static_cast<float>(dice_.range(-60, 60)), 0.0f, kW),
                           std::clamp(f.at.y + static_cast<float>(dice_.range(-60, 60)), 0.0f, kH)};
      long steps = dice_.range(1, 12);
      for (long i = 1; i <= steps && failure_.empty(); ++i) {
        // Going from 100 to 200 in 4 steps passes 125, 150, 175 and 200, with a frame after each
        // so that the game sees the path.
        float t = static_cast<float>(i) / static_cast<float>(steps);
        Vec2 p{f.at.x + (to.x - f.at.x) * t, f.at.y + (to.y - f.at.y) * t};
        exec("move " + at(p) + (second ? " 1" : ""));
        exec("frames 1");
      }
      f.at = to;
      break;
    }
    case Up: {
      bool second = f1.down && (!f0.down || dice_.chance(0.5));
      Finger& f = second ? f1 : f0;
      f.down = false;
      exec("up " + at(f.at) + (second ? " 1" : ""));
      break;
    }
    case Cancel: {
      bool second = f1.down && !f0.down;
      (second ? f1 : f0).down = false;
      exec(second ? "cancel 1" : "cancel");
      break;
    }
    case Second:
      // This event toggles the second finger: it goes down if it is up, otherwise it mostly lifts
      // and is sometimes cancelled.
      if (f1.down) {
        f1.down = false;
        exec(dice_.chance(0.8) ? "up " + at(f1.at) + " 1" : "cancel 1");
      } else {
        f1.at = pickPoint();
        f1.down = true;
        exec("down " + at(f1.at) + " 1");
      }
      break;
    case Back:
      exec("key back");
      break;
    case OtherKey:
      exec("key other");
      break;
    case Background:
      // The platform takes the fingers away when the game goes to the background.
      if (f0.down) exec("cancel");
      if (f1.down) exec("cancel 1");
      f0.down = f1.down = false;
      exec("background");
      if (dice_.chance(0.5)) exec("frames " + std::to_string(dice_.range(1, 30)));
      exec("foreground");
      break;
  }
  // A game that has quit gets no more frames; run launches it again.
  if (failure_.empty() && !runner_->ended()) gap();
}

void Monkey::betweenBursts() {
  runner_->forgetEvents();
  // Settle: let go of the fingers, and give a lock a moment to end.
  if (fingers_[0].down) exec("up " + at(fingers_[0].at));
  if (fingers_[1].down) exec("up " + at(fingers_[1].at) + " 1");
  fingers_[0].down = fingers_[1].down = false;
  // At most five waits, 2.5 s in all, ending as soon as the game is calm.
  for (int i = 0; i < 5 && failure_.empty() && !runner_->ended() && !calm(); ++i) exec("wait 0.5");
  if (!failure_.empty() || runner_->ended() || !calm()) return;

  if (!rules_.choices.empty() && dice_.chance(0.3)) {
    const auto& c = rules_.choices[static_cast<size_t>(
        dice_.range(0, static_cast<long>(rules_.choices.size()) - 1))];
    if (!c.values.empty()) {
      ++sets_;
      exec("set " + c.global + " " +
           c.values[static_cast<size_t>(dice_.range(0, static_cast<long>(c.values.size()) - 1))]);
    }
  }
  if (scenes_.empty()) return;
  std::string target;
  // A scene not shown yet is always taken, in the order of scenes_; once all have been seen, a
  // jump happens with chance 0.3.
  for (const auto& s : scenes_)
    if (!entered_.count(s)) {
      target = s;
      break;
    }
  if (target.empty() && dice_.chance(0.3))
    target = scenes_[static_cast<size_t>(dice_.range(0, static_cast<long>(scenes_.size()) - 1))];
  if (target.empty()) return;
  ++gotos_;
  // Such a scene belongs on top of another, so its parent is shown for a frame first and the scene
  // pushed over it.
  if (auto parent = rules_.pushedScenes.find(target); parent != rules_.pushedScenes.end()) {
    exec("goto " + quoteWord(parent->second));
    exec("frames 1");
    exec("push " + quoteWord(target));
  } else {
    exec("goto " + quoteWord(target));
  }
  exec("frames 1");
}

int Monkey::run() {
  auto start = std::chrono::steady_clock::now();
  frameSize_ = Director::get().getFrameSize();
  // Taken before the first command, so that a relaunch does not inherit what play has changed.
  launchGlobals_.take();
  if (!o_.scriptOut.empty()) {
    script_.open(o_.scriptOut);
    if (!script_) {
      err_ << "monkey: cannot write " << o_.scriptOut << '\n';
      // 2 tells a script that cannot be written from 1, a failed run, and 0, a good one.
      return 2;
    }
    script_ << "# monkey: seed " << o_.seed << ", " << o_.events << " events\n";
  }
  installCrashReport();
  // The game's log lines (a frame-size line at every launch) are kept for a failure report.
  setLogEcho(false);
  newRunner();
  updateWhere();

  constexpr long kBurst = 200;
  try {
    while (events_ < o_.events && failure_.empty()) {
      if (runner_->ended()) {
        relaunch();
        continue;
      }
      if (events_ > 0 && events_ % kBurst == 0) {
        betweenBursts();
        if (!failure_.empty() || runner_->ended()) {
          if (failure_.empty()) continue;
          break;
        }
      }
      updateWhere();
      oneEvent();
    }
    // One more second, so that trouble caused by the last event can still show.
    if (failure_.empty() && !runner_->ended()) exec("wait 1");
  } catch (const std::exception& e) {
    fail(std::string("exception: ") + e.what());
  } catch (...) {
    fail("an exception that is not a std::exception");
  }

  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::string tag = "monkey: seed " + std::to_string(o_.seed) + ": ";
  std::ostringstream visited;
  // The popup entries of framesIn_ have no counterpart in entered_, so they are printed without a
  // number of showings.
  for (const auto& [scene, frames] : framesIn_)
    visited << "\n  " << scene << ": " << frames << " frames"
            << (entered_.count(scene) ? ", shown " + std::to_string(entered_[scene]) + " times"
                                      : "");
  out_ << tag << "scenes visited:" << visited.str() << '\n';
  std::ostringstream kinds;
  for (const auto& [k, n] : kinds_) kinds << (kinds.tellp() ? ", " : "") << n << " " << k;

  // Each break between bursts jumps to at most one unseen scene, so only a run long enough for all
  // of them is held to it: with 5 scenes, 1200 events.
  if (failure_.empty() && events_ >= kBurst * static_cast<long>(scenes_.size() + 1)) {
    std::string missing;
    for (const auto& s : scenes_)
      if (!entered_.count(s)) missing += " " + s;
    if (!missing.empty()) fail("these scenes were never shown:" + missing);
  }

  char summary[512];
  std::snprintf(summary, sizeof summary,
                "%ld events (%s) in %ld frames, %.1f s of game time; %zu scenes, %ld scene "
                "changes, %ld gotos, %ld sets, %ld exit popups, %ld quits; longest input lock "
                "%.2f s (%s); %.1f s",
                events_, kinds.str().c_str(), frames_, gameTime_, entered_.size(), sceneChanges_,
                gotos_, sets_, popups_, quits_, watch_.longestLock(),
                watch_.longestLockScene().c_str(), wall);
  out_ << tag << summary << '\n';
  out_.flush();
  if (script_.is_open()) script_.flush();
  if (failure_.empty()) return 0;

  err_ << tag << "FAIL at event " << events_ << ", frame " << frames_ << ", t " << gameTime_
       << " s, in " << lastScene_ << ": " << failure_ << '\n'
       << "monkey: the last commands, oldest first:\n";
  for (const auto& line : recent_) err_ << "  " << line << '\n';
  if (runner_) {
    const auto& log = runner_->sinceDump().log;
    err_ << "monkey: the last log lines:\n";
    // Sizes are unsigned, so the length is tested before 10 is taken off: 25 lines start at 15, 4
    // lines at 0.
    for (size_t i = log.size() > 10 ? log.size() - 10 : 0; i < log.size(); ++i)
      err_ << "  " << log[i] << '\n';
  }
  err_ << "monkey: the state at the failure: " << stateJson(Events{}).str() << '\n'
       << "monkey: replay with --monkey " << o_.events << " --seed " << o_.seed
       << " (add --monkey-script FILE for a runner script of the run)\n";
  err_.flush();
  return 1;
}

}  // namespace

void setMonkeyRules(MonkeyRules rules) { rulesStore() = std::move(rules); }
const MonkeyRules& monkeyRules() { return rulesStore(); }

FrameLook lookAtGame(const MonkeyRules& rules, bool deep) {
  Director& d = Director::get();
  FrameLook look;
  look.inputOn = d.getEventDispatcher().isEnabled();
  look.paused = d.isPaused();
  look.transition = d.isInTransition();
  Scene* scene = shownScene();
  look.scene = sceneClassName(scene);
  look.popup = isFlagSet(rules.popupFlag);
  if (deep) {
    look.popup = look.popup || popupOpen(rules, scene);
    look.endingWork = scene && hasEndingWork(scene);
  }
  return look;
}

// Called once a frame; an empty answer means nothing is wrong so far. Three clocks run side by
// side: input off, popup open, and locked without an explanation, each with its own limit.
std::string StuckWatch::frame(const FrameLook& look, double dt) {
  const bool locked = !look.inputOn || (look.paused && !look.popup);
  if (!look.inputOn) {
    // Zero marks the first frame of a lock, so the scene where it began is kept even if the game
    // moves on to another.
    if (inputOff_ == 0) lockScene_ = look.scene;
    inputOff_ += dt;
    if (inputOff_ > longest_) {
      longest_ = inputOff_;
      longestScene_ = lockScene_;
    }
  } else {
    inputOff_ = 0;
  }
  // A popup explains the pause only: with input off the child cannot answer it.
  const bool explained = look.transition || (!look.paused && look.endingWork);
  // A frame that is unlocked or explained starts the count again. Ending work does not excuse a
  // pause, since the test above asks for a game that is not paused.
  if (!locked || explained)
    unexplained_ = 0;
  else
    unexplained_ += dt;

  char why[256];
  if (unexplained_ > kLimit) {
    const char* what = look.inputOn ? "the game paused without a popup"
                       : look.popup ? "input off under the exit popup (it cannot be answered)"
                                    : "input off";
    std::snprintf(why, sizeof why,
                  "%s for %.1f s in %s with no transition and nothing under way that ends by "
                  "itself",
                  what, unexplained_, look.scene.c_str());
    return why;
  }
  if (look.popup) {
    // The touches up to the opening are set aside, so only later ones count as unanswered.
    if (popupOpen_ == 0) touchesAtPopup_ = look.touches;
    popupOpen_ += dt;
  } else {
    popupOpen_ = 0;
  }
  // A popup that has not been touched since it opened may stay for any length of time.
  if (popupOpen_ > kPopupLimit && look.touches > touchesAtPopup_) {
    std::snprintf(why, sizeof why,
                  "the exit popup in %s answered none of %ld touches for %.1f s (nothing on it "
                  "to tap?)",
                  look.scene.c_str(), look.touches - touchesAtPopup_, popupOpen_);
    return why;
  }
  // Even a lock that is explained at each frame, say by one transition after another, has a limit.
  if (inputOff_ > kHardLimit) {
    std::snprintf(why, sizeof why, "input off for %.1f s in a row (since %s), now in %s", inputOff_,
                  lockScene_.c_str(), look.scene.c_str());
    return why;
  }
  return "";
}

// longest_ and its scene survive, because they are figures of the whole run.
void StuckWatch::restart() {
  unexplained_ = 0;
  inputOff_ = 0;
  popupOpen_ = 0;
}

int runMonkey(Application* app, Renderer* renderer, const MonkeyOptions& options, std::ostream& out,
              std::ostream& err) {
  Monkey m(app, renderer, options, out, err);
  return m.run();
}

}  // namespace eng::runner
