// What the runner's dump shows and its node look-ups: the state of the director, the
// services and the running scene's node tree, as one JSON value.
#pragma once
#include <string>
#include <vector>

#include "engine/audio/null/null_audio.h"
#include "engine/base/bounded.h"
#include "engine/native/null/null_native.h"
#include "engine/node/node.h"
#include "engine/runner/json.h"
#include "engine/runner/script.h"

namespace eng::runner {

// Service calls and log lines gathered since some moment (a dump, an expect). At most kMax
// of each kind wait: past that the oldest go, and are counted.
struct Events {
  static constexpr size_t kMax = 10000;
  std::vector<NullAudio::Call> audio;
  std::vector<NullNative::Call> ads;
  std::vector<std::string> log;
  unsigned long droppedAudio = 0, droppedAds = 0, droppedLog = 0;

  void add(NullAudio::Call c) { keepBounded(audio, std::move(c), kMax, droppedAudio); }
  void add(NullNative::Call c) { keepBounded(ads, std::move(c), kMax, droppedAds); }
  void addLog(std::string line) { keepBounded(log, std::move(line), kMax, droppedLog); }
  unsigned long dropped() const { return droppedAudio + droppedAds + droppedLog; }
  void clear() { *this = Events{}; }
};

// Game seconds at a frame of the headless clock (exactly 1/60 s a frame): the frame count
// over 60, free of the rounding a sum of float steps gathers.
float frameTime(unsigned long frame);

// Class name of the game's layer of a scene (the scene's own class when it has one, else its
// first child of a game class); for a transition, that of the incoming scene.
std::string sceneClassName(Scene* scene);
// The scene the dump and tapnode look at: the running scene, or during a transition the
// incoming one. Null before the first scene.
Scene* shownScene();

// One node and its subtree, with the dump's keys.
Json nodeJson(Node* node);
// The whole dump object.
Json stateJson(const Events& events);

bool matches(const Selector& selector, Node* node);
// The N-th node of the selector in drawing order (eng::drawingOrder), visible ones only
// (the node and all its ancestors) when `visibleOnly`.
Node* findNode(Node* root, const Selector& selector, bool visibleOnly);
int countNodes(Node* root, const Selector& selector);

}  // namespace eng::runner
