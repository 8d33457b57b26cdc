/*
 * Carries out parsed script commands against the running game. run() reads lines and hands each
 * command to execute(), which queues input, advances frames, changes scenes or writes state, and
 * returns an error text that is empty on success. Queued input waits in pending_ until frame()
 * delivers it just before a tick; after the tick collect() adds the recorded audio, ad and log
 * events to two records, sinceDump_ for dumps and window_ for counting events in expects. Once
 * collect() has seen the game end, ended_ stays set and run() stops.
 */
#include "engine/runner/runner.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "engine/audio/audio.h"
#include "engine/base/log.h"
#include "engine/director/director.h"
#include "engine/native/native_bridge.h"
#include "engine/runner/registry.h"
#include "engine/store/store.h"

namespace eng::runner {

namespace {

// Script coordinates lie in this space with y pointing up; toView scales them to the real frame.
constexpr float kDesignW = 1024, kDesignH = 768;
// Id of finger 0. A script's finger number is added to it, so down, move, up and cancel with the
// same number speak of the same touch.
constexpr int kTouchId = 0;

// Waits and drags share this count: 0.51 s is 30.6 frames and gives 31, while 0 s gives 0.
long framesFor(double seconds) {
  // Whole frames, rounded up; a hair of slack so that 0.5 s is 30 frames, not 31.
  return static_cast<long>(std::ceil(seconds * 60 - 1e-6));
}

// ---- expect: reading paths and comparing values ----

std::optional<Json> walkPath(const Json& root, const std::string& path, std::string& error) {
  // cur points into root and goes one step deeper per turn; just the value reached at the end is
  // copied. For a[2].b the turns read a, then [2], then b. The path must have passed validPath, or
  // the search for ']' and the stoul below could fail.
  const Json* cur = &root;
  size_t i = 0;
  while (i < path.size()) {
    if (path[i] == '.') ++i;
    if (path[i] == '[') {
      size_t close = path.find(']', i);
      size_t index = std::stoul(path.substr(i + 1, close - i - 1));
      if (cur->kind() != Json::Kind::Array) {
        error = path.substr(0, i) + " is not an array";
        return std::nullopt;
      }
      if (index >= cur->items().size()) {
        error = path.substr(0, close + 1) + " is past the end (" +
                std::to_string(cur->items().size()) + " items)";
        return std::nullopt;
      }
      cur = &cur->items()[index];
      i = close + 1;
      continue;
    }
    size_t j = i;
    while (j < path.size() && path[j] != '.' && path[j] != '[') ++j;
    std::string key = path.substr(i, j - i);
    // An object is searched for a member of that name first, so a member called length wins over
    // the item count below.
    if (cur->kind() == Json::Kind::Object) {
      cur = cur->find(key);
      if (!cur) {
        error = "no " + path.substr(0, j);
        return std::nullopt;
      }
    } else if (key == "length" && j == path.size() &&
               (cur->kind() == Json::Kind::Array || cur->kind() == Json::Kind::String)) {
      // The number of items of an array (or characters of a text).
      return Json(static_cast<double>(cur->kind() == Json::Kind::Array ? cur->items().size()
                                                                       : cur->asString().size()));
    } else {
      // Here i stands just after a dot, so i - 1 drops the dot as well: for a.b.c, where b is a
      // number, the message is "a.b has no c".
      error = path.substr(0, i ? i - 1 : 0) + " has no " + key;
      return std::nullopt;
    }
    i = j;
  }
  return *cur;
}

// The margin is 0.001 plus a millionth of the larger number, so float rounding does not fail a
// script. 1000000 and 1000001 count as equal (margin about 1.001), 5 and 5.01 do not.
bool numbersEqual(double a, double b) {
  return std::fabs(a - b) <= 1e-3 + 1e-6 * std::max(std::fabs(a), std::fabs(b));
}

// The two sides are not interchangeable: a text in the game matches a number, bool or null written
// in the script, but a number in the game never matches a text. Arrays and objects apply the same
// rules to their items, so ["1"] matches [1].
bool looselyEqual(const Json& actual, const Json& wanted) {
  if (actual.kind() == Json::Kind::Number && wanted.kind() == Json::Kind::Number)
    return numbersEqual(actual.asNumber(), wanted.asNumber());
  if (actual.kind() == Json::Kind::String && wanted.kind() != Json::Kind::String &&
      wanted.kind() != Json::Kind::Array && wanted.kind() != Json::Kind::Object)
    return actual.asString() == wanted.str();  // a label showing "42", a name "1"
  if (actual.kind() != wanted.kind()) return false;
  if (actual.kind() == Json::Kind::Array) {
    if (actual.items().size() != wanted.items().size()) return false;
    for (size_t i = 0; i < actual.items().size(); ++i)
      if (!looselyEqual(actual.items()[i], wanted.items()[i])) return false;
    return true;
  }
  if (actual.kind() == Json::Kind::Object) {
    // Only the wanted members are looked up below, so without this size test an extra member in
    // the actual object would go unnoticed.
    if (actual.members().size() != wanted.members().size()) return false;
    for (const auto& [k, v] : wanted.members()) {
      const Json* a = actual.find(k);
      if (!a || !looselyEqual(*a, v)) return false;
    }
    return true;
  }
  // Two strings, two bools or two nulls get here; the other kinds were settled above.
  return actual == wanted;
}

const char* opText(Expectation::Op op) {
  switch (op) {
    case Expectation::Op::Eq:
      return "==";
    case Expectation::Op::Ne:
      return "!=";
    case Expectation::Op::Lt:
      return "<";
    case Expectation::Op::Le:
      return "<=";
    case Expectation::Op::Gt:
      return ">";
    case Expectation::Op::Ge:
      return ">=";
    case Expectation::Op::Contains:
      return "~";
  }
  return "?";
}

// Decides one comparison. A kind that does not suit the operator makes it false rather than an
// error, except for Ne, which is then true.
bool holds(const Json& actual, Expectation::Op op, const Json& wanted) {
  using Op = Expectation::Op;
  switch (op) {
    case Op::Eq:
      return looselyEqual(actual, wanted);
    case Op::Ne:
      return !looselyEqual(actual, wanted);
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge: {
      if (actual.kind() != Json::Kind::Number) return false;
      double a = actual.asNumber(), b = wanted.asNumber();
      // Near-equal numbers count as a tie, so exactly one of <, == and > holds for ordinary
      // numbers. 5 against 5.0005 is inside the margin: < is false, <= is true. parseExpect has
      // already made sure that wanted is a number.
      bool eq = numbersEqual(a, b);
      if (op == Op::Lt) return a < b && !eq;
      if (op == Op::Le) return a < b || eq;
      if (op == Op::Gt) return a > b && !eq;
      return a > b || eq;
    }
    case Op::Contains: {
      if (actual.kind() == Json::Kind::String) {
        // A number or bool is searched for as text, so ~ 4 holds for a label showing "42".
        std::string w = wanted.kind() == Json::Kind::String ? wanted.asString() : wanted.str();
        return actual.asString().find(w) != std::string::npos;
      }
      if (actual.kind() == Json::Kind::Array) {
        for (const Json& item : actual.items())
          if (looselyEqual(item, wanted)) return true;
        return false;
      }
      // For an object ~ asks whether the key is there, whatever its value.
      if (actual.kind() == Json::Kind::Object && wanted.kind() == Json::Kind::String)
        return actual.find(wanted.asString()) != nullptr;
      return false;
    }
  }
  return false;
}

std::string shortText(const Json& j) {
  std::string s = j.str();
  // Keeps failure messages readable: 297 characters and three dots make 300. The comparison itself
  // is done on the full value.
  if (s.size() > 300) s = s.substr(0, 297) + "...";
  return s;
}

}  // namespace

Runner::Runner(Application* app, Renderer* renderer, std::ostream& out, std::ostream& err)
    : app_(app), renderer_(renderer), out_(out), err_(err) {}

// Flips y, since the view counts down from the top, and scales each axis by itself. In a 2048 x
// 1536 frame the point (512, 192) becomes (1024, (768 - 192) * 2 = 1152).
Vec2 Runner::toView(Point p) const {
  Size frame = Director::get().getFrameSize();
  return {p.x * frame.width / kDesignW, (kDesignH - p.y) * frame.height / kDesignH};
}

// The point is converted now but the touch is sent later, by the next frame() that runs. The
// lambda holds copies because p is gone by then.
void Runner::queueDown(Point p, int finger) {
  Vec2 v = toView(p);
  pending_.push_back(
      [v, finger] { Director::get().getEventDispatcher().touchBegan(kTouchId + finger, v); });
}
void Runner::queueMove(Point p, int finger) {
  Vec2 v = toView(p);
  pending_.push_back(
      [v, finger] { Director::get().getEventDispatcher().touchMoved(kTouchId + finger, v); });
}
void Runner::queueUp(Point p, int finger) {
  Vec2 v = toView(p);
  pending_.push_back(
      [v, finger] { Director::get().getEventDispatcher().touchEnded(kTouchId + finger, v); });
}

// Must run before anything reads the records or ended_, as nothing else fills them. Commands that
// act outside a frame therefore call it themselves.
void Runner::collect() {
  // With an audio or native object of another class the cast gives null and nothing is recorded.
  if (auto* audio = dynamic_cast<NullAudio*>(&Audio::get())) {
    for (auto& c : audio->takeCalls()) {
      // The order matters: this add leaves c intact, the next one moves from it.
      sinceDump_.add(c);
      window_.add(std::move(c));
    }
  }
  if (auto* native = dynamic_cast<NullNative*>(&Native::get())) {
    for (auto& c : native->takeCalls()) {
      sinceDump_.add(c);
      window_.add(std::move(c));
    }
  }
  for (auto& line : takeLogLines()) {
    sinceDump_.addLog(line);
    window_.addLog(std::move(line));
  }
  if (Director::get().hasEnded()) ended_ = true;
}

void Runner::frame() {
  Director& d = Director::get();
  // A stopped frame loop (the game in the background) runs nothing: no time passes and
  // input waits for the loop to start again.
  if (d.isAnimating() && !d.hasEnded()) {
    // The queue is taken out before it is run, so input queued during delivery waits for the next
    // frame and cannot disturb the loop over events.
    auto events = std::move(pending_);
    pending_.clear();
    for (auto& e : events) e();
    d.tick(kFrame);
    collect();
    // Comes after collect(), so the callback sees this frame's events and an up-to-date ended().
    if (onFrame) onFrame();
    return;
  }
  // With the loop stopped, calls and log lines made outside it are still gathered, but onFrame is
  // not called.
  collect();
}

// Skipped frames count too: wait 1 with the loop stopped ends after 60 turns although no game time
// has passed.
void Runner::frames(long n) {
  for (long i = 0; i < n && !ended_; ++i) frame();
}

// Down and up go out in separate frames, so the game gets a tick with the finger held. If the loop
// is stopped both stay queued and go out together when it runs again.
void Runner::tapAt(Point p) {
  queueDown(p);
  frame();
  if (ended_) return;
  queueUp(p);
  frame();
}

void Runner::dragAlong(Point from, Point to, double seconds) {
  // At least one move is sent, so a drag of 0 s still reaches its target. A drag of 0.5 s has 30
  // moves and takes 32 frames with the down and the up.
  long n = std::max(1L, framesFor(seconds));
  queueDown(from);
  frame();
  for (long i = 1; i <= n && !ended_; ++i) {
    float f = static_cast<float>(i) / static_cast<float>(n);
    // The last step uses the target itself, because the interpolated value may miss it by a
    // rounding error.
    Point p = i == n ? to : Point{from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f};
    queueMove(p);
    frame();
  }
  if (ended_) return;
  queueUp(to);
  frame();
}

// Returns "" and fills out, or returns the reason and leaves out untouched. The centre is where
// the node is now; callers use it as a design-space point.
std::string Runner::nodeCentre(const std::string& word, Point& out) {
  auto selector = parseSelector(word, nullptr);
  if (!selector) return "bad selector: " + word;
  Scene* scene = shownScene();
  if (!scene) return "no running scene";
  Node* node = findNode(scene, *selector, true);
  if (!node) {
    // Counted with hidden nodes included, so the message can tell a node that is not there from
    // one that is merely not visible.
    int all = countNodes(scene, *selector);
    std::string what = selector->nth > 1 ? " #" + std::to_string(selector->nth) : "";
    return "no visible node" + what + " showing " + selector->value + " in " +
           sceneClassName(scene) +
           (all ? " (" + std::to_string(all) + " in all, hidden ones counted)" : "");
  }
  Rect box = node->getWorldBoundingBox();
  out = {box.midX(), box.midY()};
  return "";
}

std::string Runner::expect(const Expectation& e) {
  using S = Expectation::Subject;
  Json actual;
  std::string what;
  // A count over a window that lost its oldest events would be a wrong answer.
  auto lost = [&](unsigned long dropped, const char* what) {
    return "expect: " + std::to_string(dropped) + " " + what +
           " of this window were dropped (more than " + std::to_string(Events::kMax) +
           " since the previous dump or group of expects): dump more often";
  };
  // Counts the recorded events that satisfy pred, as a Json number ready for holds().
  auto count = [&](auto&& pred, const auto& list) {
    int n = 0;
    for (const auto& item : list)
      if (pred(item)) ++n;
    return Json(n);
  };
  switch (e.subject) {
    case S::Path: {
      // Built the same way as for dump, so a path read off a dump can be used here.
      Json state = stateJson(sinceDump_);
      std::string error;
      auto v = walkPath(state, e.path, error);
      if (!v) return "expect " + e.path + ": " + error;
      actual = *v;
      what = e.path;
      break;
    }
    case S::Node: {
      auto sel = parseSelector(e.selector, nullptr);
      Scene* scene = shownScene();
      // Hidden nodes are accepted here, unlike in nodeCentre, so a script can check the fields of
      // a node that is not showing.
      Node* node = scene && sel ? findNode(scene, *sel, false) : nullptr;
      if (!node) return "expect node " + e.selector + ": no such node";
      Json j = nodeJson(node);
      std::string error;
      auto v = walkPath(j, e.path, error);
      if (!v) return "expect node " + e.selector + " " + e.path + ": " + error;
      actual = *v;
      what = "node " + e.selector + " " + e.path;
      break;
    }
    case S::Count: {
      auto sel = parseSelector(e.selector, nullptr);
      Scene* scene = shownScene();
      // Having no scene counts as 0 nodes and is not an error, so "count X == 0" holds then.
      actual = Json(scene && sel ? countNodes(scene, *sel) : 0);
      what = "count " + e.selector;
      break;
    }
    case S::AudioPlayed:
      if (window_.droppedAudio) return lost(window_.droppedAudio, "audio calls");
      actual = count(
          [&](const NullAudio::Call& c) {
            return (c.op == "play" || c.op == "playMusic") && c.file == e.selector;
          },
          window_.audio);
      what = "audio-played " + e.selector;
      break;
    case S::AudioOp:
      if (window_.droppedAudio) return lost(window_.droppedAudio, "audio calls");
      actual = count([&](const NullAudio::Call& c) { return c.op == e.selector; }, window_.audio);
      what = "audio-op " + e.selector;
      break;
    case S::AdsCalled:
      if (window_.droppedAds) return lost(window_.droppedAds, "ad calls");
      actual =
          count([&](const NullNative::Call& c) { return c.method == e.selector; }, window_.ads);
      what = "ads-called " + e.selector;
      break;
    case S::EffectsCold: {
      auto* audio = dynamic_cast<NullAudio*>(&Audio::get());
      // Read from the audio object itself and not from window_, so dumps and new windows do not
      // reset it here, and no dropped-events test is needed.
      actual = Json(static_cast<double>(audio ? audio->coldPlays() : 0));
      what = "effects-cold";
      if (audio && !audio->firstColdPlay().empty())
        what += " (first: " + audio->firstColdPlay() + ")";
      break;
    }
    case S::Log:
      if (window_.droppedLog) return lost(window_.droppedLog, "log lines");
      actual =
          count([&](const std::string& line) { return line.find(e.selector) != std::string::npos; },
                window_.log);
      what = "log " + e.selector;
      break;
  }
  if (holds(actual, e.op, e.value)) return "";
  return "expect " + what + " " + opText(e.op) + " " + shortText(e.value) + ": got " +
         shortText(actual);
}

std::string Runner::execute(const Command& c) {
  Director& d = Director::get();
  // Holds just the numeric arguments, in order, so indexes differ from those of args: in "dragto
  // SELECTOR X Y" the X is n[0] but args[1]. parseLine has checked the counts and ranges relied on
  // below.
  const auto& n = c.numbers;
  const std::string& name = c.name;

  if (name == "expect") {
    // Picks up what was done since the last frame, so the expect judges the present state.
    collect();
    if (!lastWasExpect_) lastWasExpect_ = true;
    return expect(*c.expect);
  }
  // The first command after a group of expects starts a new window for the next group.
  if (lastWasExpect_) {
    // Cleared before the command runs, so its own events belong to the new window. In "tap,
    // expect, expect, wait" both expects see the tap's events, and the wait starts afresh.
    window_.clear();
    lastWasExpect_ = false;
  }

  if (name == "wait") {
    frames(framesFor(n[0]));
  } else if (name == "frames") {
    frames(static_cast<long>(n[0]));
  } else if (name == "down" || name == "move" || name == "up") {
    // Only queues; no frame runs. Two fingers can thus go down in one frame, but a down and an up
    // with nothing between them also arrive in the same frame.
    Point p{static_cast<float>(n[0]), static_cast<float>(n[1])};
    int finger = n.size() > 2 ? static_cast<int>(n[2]) : 0;
    if (name == "down")
      queueDown(p, finger);
    else if (name == "move")
      queueMove(p, finger);
    else
      queueUp(p, finger);
  } else if (name == "cancel") {
    int finger = n.empty() ? 0 : static_cast<int>(n[0]);
    pending_.push_back(
        [finger] { Director::get().getEventDispatcher().touchCancelled(kTouchId + finger); });
  } else if (name == "tap") {
    tapAt({static_cast<float>(n[0]), static_cast<float>(n[1])});
  } else if (name == "drag") {
    dragAlong({static_cast<float>(n[0]), static_cast<float>(n[1])},
              {static_cast<float>(n[2]), static_cast<float>(n[3])}, n.size() > 4 ? n[4] : 0.5);
  } else if (name == "tapnode") {
    Point p;
    if (auto err = nodeCentre(c.args[0], p); !err.empty()) return "tapnode: " + err;
    tapAt(p);
  } else if (name == "dragnode") {
    Point from, to;
    // Both centres are found before the drag begins, so the end point stays put even if the target
    // node moves meanwhile.
    if (auto err = nodeCentre(c.args[0], from); !err.empty()) return "dragnode: " + err;
    if (auto err = nodeCentre(c.args[1], to); !err.empty()) return "dragnode: " + err;
    dragAlong(from, to, n.empty() ? 0.5 : n[0]);
  } else if (name == "dragto") {
    Point from;
    if (auto err = nodeCentre(c.args[0], from); !err.empty()) return "dragto: " + err;
    dragAlong(from, {static_cast<float>(n[0]), static_cast<float>(n[1])},
              n.size() > 2 ? n[2] : 0.5);
  } else if (name == "key") {
    bool back = c.args[0] == "back";
    pending_.push_back([back] { Director::get().getEventDispatcher().keyReleased(back); });
  } else if (name == "background" || name == "foreground") {
    if (!app_) return name + ": no application";
    if (name == "background")
      app_->applicationDidEnterBackground();
    else
      app_->applicationWillEnterForeground();
    // The hooks run outside any frame, so what they play or log is gathered here.
    collect();
  } else if (name == "banner") {
    auto* native = dynamic_cast<NullNative*>(&Native::get());
    if (!native) return "banner: the native bridge is not the substitute one";
    native->setBannerHeight(static_cast<int>(n[0]));
  } else if (name == "set") {
    std::string error;
    if (!registry::setGlobal(c.args[0], c.args[1], &error)) return "set: " + error;
  } else if (name == "goto" || name == "push") {
    auto factory = registry::findScene(c.args[0]);
    if (!factory) {
      std::string known;
      for (const auto& s : registry::sceneNames()) known += (known.empty() ? "" : " ") + s;
      return name + ": unknown scene class " + c.args[0] + " (known: " + known + ")";
    }
    auto scene = factory();
    if (!scene) return name + ": " + c.args[0] + "::createScene() made no scene";
    // With no scene running there is nothing to replace or cover, so goto and push both start the
    // first scene.
    if (!d.getRunningScene())
      d.runWithScene(scene);
    else if (name == "push")
      d.pushScene(scene);  // over the running scene, as a level opens its popups
    else
      d.replaceScene(scene);
    collect();
  } else if (name == "dump") {
    Store::get().values();  // a first read of the store may log: that belongs in this dump
    // Collect, write, then clear: clearing earlier would lose events from the output. window_ is
    // emptied too, so an event expect right after a dump starts from 0.
    collect();
    out_ << stateJson(sinceDump_).str() << '\n';
    // Flushed at once so that a program driving the runner gets the answer before it sends its
    // next line.
    out_.flush();
    sinceDump_.clear();
    window_.clear();
  } else if (name == "screenshot") {
    if (!renderer_) return "screenshot: no renderer";
    d.drawFrame();
    if (!renderer_->saveScreenshot(c.args[0]))
      return "screenshot: the renderer has no pixels (run without --null-render, with the "
             "SDL backend) or " +
             c.args[0] + " cannot be written";
  } else {
    return "unknown command: " + name;
  }
  return "";
}

void Runner::finish() {
  out_ << "{\"ended\":true,\"t\":" << Json(frameTime(Director::get().getFrameCount())).str()
       << "}\n";
  out_.flush();
}

int Runner::run(std::istream& in, bool checkFirst) {
  // Gathers what happened before the script began and notices a game that has already ended.
  collect();
  if (ended_) {
    finish();
    return 0;
  }
  auto fail = [this](int line, const std::string& message) {
    err_ << line << ": " << message << '\n';
    err_.flush();
    return 1;
  };
  std::string text;
  int lineNo = 0;
  if (checkFirst) {
    // Everything is parsed before anything is executed, so a malformed last line means that no
    // command runs. Each command keeps its line number for errors found while running.
    std::vector<Command> commands;
    while (std::getline(in, text)) {
      ParsedLine p = parseLine(text, ++lineNo);
      if (!p.error.empty()) return fail(lineNo, p.error);
      if (p.command) commands.push_back(std::move(*p.command));
    }
    for (const Command& c : commands) {
      if (std::string err = execute(c); !err.empty()) return fail(c.line, err);
      if (ended_) {
        finish();
        return 0;
      }
    }
    return 0;
  }
  // Here earlier lines have already taken effect when a bad one stops the run. Blank and comment
  // lines are skipped but still counted, so reported numbers match the input.
  while (std::getline(in, text)) {
    ParsedLine p = parseLine(text, ++lineNo);
    if (!p.error.empty()) return fail(lineNo, p.error);
    if (!p.command) continue;
    if (std::string err = execute(*p.command); !err.empty()) return fail(lineNo, err);
    if (ended_) {
      finish();
      return 0;
    }
  }
  return 0;
}

}  // namespace eng::runner
