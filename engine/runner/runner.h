// The headless runner: plays the game on a virtual clock of exactly 1/60 s a frame, driven
// by a script (see script.h and the README's runner section).
#pragma once
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/render/renderer.h"
#include "engine/runner/script.h"
#include "engine/runner/state.h"

namespace eng::runner {

class Runner {
 public:
  // `app` gets the background and foreground hooks; `renderer` draws screenshots (may be
  // null). The frame size is the director's.
  Runner(Application* app, Renderer* renderer, std::ostream& out, std::ostream& err);

  // Runs a script to its end. A file is checked whole before it runs; standard input is
  // read and run line by line, so another program can drive the game. Returns the exit
  // status: 0 at the end of the script or when the game ends by itself, 1 on a malformed
  // line or a failed command (reported as "LINE: message").
  int run(std::istream& in, bool checkFirst);

  // One command; "" when it worked, else the reason.
  std::string execute(const Command& command);
  // One frame: pending input, then the director's tick of 1/60 s.
  void frame();
  bool ended() const { return ended_; }
  // Gathers the service calls and log lines made since the last look.
  void collect();
  const Events& sinceDump() const { return sinceDump_; }
  // Drops the gathered calls and log lines (a long run that never dumps).
  void forgetEvents() {
    sinceDump_.clear();
    window_.clear();
  }

  static constexpr float kFrame = 1.0f / 60;

  // Called after every frame that ran (the monkey watches the game through it).
  std::function<void()> onFrame;

 private:
  using Point = Vec2;
  Vec2 toView(Point design) const;
  void queueDown(Point p, int finger = 0);
  void queueMove(Point p, int finger = 0);
  void queueUp(Point p, int finger = 0);
  void frames(long n);
  void tapAt(Point p);
  void dragAlong(Point from, Point to, double seconds);
  std::string nodeCentre(const std::string& selector, Point& out);
  std::string expect(const Expectation& e);
  void finish();

  Application* app_;
  Renderer* renderer_;
  std::ostream& out_;
  std::ostream& err_;
  std::vector<std::function<void()>> pending_;
  Events sinceDump_, window_;
  bool lastWasExpect_ = false;
  bool ended_ = false;
};

}  // namespace eng::runner
