// The monkey: a seeded pseudo-random child playing the game headless, to show that nothing a
// child can do crashes or sticks it.
//
//   build/mallday --headless --null-render --monkey 25000 --seed 3
//
// From launch it sends taps, drags, held and moved fingers, a second finger, cancels, back
// keys and background/foreground pairs, half of them at the centre of a visible node of the
// shown scene and half anywhere on the screen. Between bursts of events it may `goto` any
// registered scene (first every one it has not seen yet) and `set` the globals the game
// allows. Every event is a runner command, so a run can be written out as a script
// (--monkey-script FILE) and replayed or cut down with --script; the same seed and count
// replay the same run anyway.
//
// It prints the scenes it saw and a summary line, and fails (status 1, "monkey: FAIL ...")
// on an exception, a failed runner command, a stuck game (StuckWatch below) or a scene it
// never managed to show. Crashes and sanitizer reports end the process with the sanitizer's
// report and the monkey's position in the run.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/render/renderer.h"

namespace eng::runner {

// What the game tells the monkey about itself; everything is optional.
struct MonkeyRules {
  // Scenes the monkey never jumps to with `goto` (the engine's demo; popups that only make
  // sense pushed over their parent scene).
  std::vector<std::string> skipScenes;
  // Popup scenes a level pushes over its main scene, each with that scene: the monkey goes
  // to the parent and pushes the popup over it (on its own, the popup's close would pop the
  // last scene and end the game).
  std::map<std::string, std::string> pushedScenes;
  // Layer classes that wait for the child's answer while the game is paused (the exit
  // popup): while one shows content on screen, a lock or a pause is explained.
  std::vector<std::string> popupClasses;
  // A registered int or bool global that is non-zero while such a popup is open.
  std::string popupFlag;
  // Globals the monkey may set between bursts, each to one of the listed values.
  struct Choice {
    std::string global;
    std::vector<std::string> values;
  };
  std::vector<Choice> choices;
};
void setMonkeyRules(MonkeyRules rules);
const MonkeyRules& monkeyRules();

// What the stuck rule sees of one frame.
struct FrameLook {
  bool inputOn = true;      // the event dispatcher's switch
  bool paused = false;      // the director's pause
  bool transition = false;  // a scene transition runs
  bool popup = false;       // a popup waits for an answer (MonkeyRules)
  bool endingWork = false;  // the shown scene runs an action or a timer that ends by itself
  long touches = 0;         // touches the monkey began so far (taps, drags, fingers down)
  std::string scene;        // class of the shown scene
};
// Reads the running game. Without `deep` only the popup flag tells of a popup and
// endingWork stays false (the deep look walks the whole scene).
FrameLook lookAtGame(const MonkeyRules& rules, bool deep = true);

// The stuck rule. The game is locked when input is off, or when the director is paused
// without a popup (a frozen game takes taps but nothing moves; a popup that waits for an
// answer explains the pause). A lock is explained while
//   - a transition runs (it restores input when it ends), or
//   - the director is not paused and some node of the shown scene runs an action that ends
//     by itself or has a timer with a last call pending: the end of a step of play is on its
//     way, and its callback is what switches input back on (the jump of the play button and
//     the fade to the street; a scene's one-second lock, a once-timer).
// Input off under a popup is never explained: the game is paused, nothing will switch input
// back on, and the child cannot answer the popup.
// Endless actions and timers never explain a lock: every scene runs some for good (the
// banner check once a second, blinking eyes, a pulsing guide hand), so they would hide a
// real stick. The loading screen never switches input off, so it is never locked by itself.
// The game is stuck after kLimit seconds of game time locked with no explanation (any
// explained frame starts the count again), or after kHardLimit seconds with input off in a
// row whatever runs (no animation of a children's game holds input that long).
// A popup explains a pause only while it answers: one that stays open kPopupLimit seconds
// while the monkey touches it (half of its touches aim at the popup's buttons) answers no
// touch, and the game is stuck (a popup whose buttons lost their images has nothing to tap).
class StuckWatch {
 public:
  static constexpr double kLimit = 15.0;
  static constexpr double kHardLimit = 60.0;
  static constexpr double kPopupLimit = 60.0;
  // One frame of `dt` seconds; returns the reason once the game counts as stuck.
  std::string frame(const FrameLook& look, double dt);
  // Longest time input was off in a row, and where it began.
  double longestLock() const { return longest_; }
  const std::string& longestLockScene() const { return longestScene_; }
  // Forget the current lock (a relaunch).
  void restart();

 private:
  double unexplained_ = 0, inputOff_ = 0, longest_ = 0, popupOpen_ = 0;
  long touchesAtPopup_ = 0;
  std::string lockScene_, longestScene_;
};

struct MonkeyOptions {
  long events = 0;
  uint64_t seed = 1;
  std::string scriptOut;  // "" = none: write every command run to this file
  long drawEvery = 0;     // draw every that many frames (0: never)
};

// Plays `options.events` input events on the launched game; returns the exit status.
int runMonkey(Application* app, Renderer* renderer, const MonkeyOptions& options, std::ostream& out,
              std::ostream& err);

}  // namespace eng::runner
