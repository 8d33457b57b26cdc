/*
 * Builds the runner's dump as one JSON value and answers selector look-ups on the node tree.
 * stateJson reads the director, the registered globals, the audio and store services and the
 * gathered events at the moment of the call, then hands the shown scene to nodeJson, which calls
 * itself for each child. Look-ups go the other way: findNode and countNodes walk eng::drawingOrder
 * and let matches judge each node. The code keeps no state of its own, so two dumps differ only by
 * what changed in those sources.
 */
#include "engine/runner/state.h"

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/director/director.h"
#include "engine/input/touch.h"
#include "engine/native/native_bridge.h"
#include "engine/node/label.h"
#include "engine/node/particle_system.h"
#include "engine/node/progress_timer.h"
#include "engine/node/sprite.h"
#include "engine/runner/registry.h"
#include "engine/store/store.h"

namespace eng::runner {

namespace {

Json pair(float a, float b) {
  Json j = Json::array();
  j.push(a);
  j.push(b);
  return j;
}

// An empty result means "shows no image": a node of another type, or a progress timer without a
// sprite. matches relies on that to reject such nodes.
std::string imageOf(Node* node) {
  if (auto* s = dynamic_cast<Sprite*>(node)) return s->getImageFile();
  if (auto* p = dynamic_cast<ProgressTimer*>(node))
    if (p->getSprite()) return p->getSprite()->getImageFile();
  return "";
}

// Children in drawing order: by local z, equal z in insertion order.
std::vector<Node*> sortedChildren(Node* node) {
  std::vector<Node*> kids;
  for (const auto& c : node->getChildren()) kids.push_back(c.get());
  // The sort must be stable, or siblings of equal z could change places. Children A (z 1), B (z
  // 0), C (z 0) come out as B, C, A.
  std::stable_sort(kids.begin(), kids.end(),
                   [](Node* a, Node* b) { return a->getLocalZOrder() < b->getLocalZOrder(); });
  return kids;
}

// A global with a count of 1 becomes a plain value and any other count an array, so a path needs
// an index only for the latter.
Json globalsJson() {
  Json g = Json::object();
  for (const auto& entry : registry::globals()) {
    const std::string& name = entry.first;
    const registry::Global& global = entry.second;
    // The visit picks the element type from the pointer held in the variant. p[i] is unchecked, so
    // i has to stay below global.count.
    auto value = [&](size_t i) -> Json {
      return std::visit([i](auto* p) { return Json(p[i]); }, global.ptr);
    };
    if (global.count == 1) {
      g.set(name, value(0));
    } else {
      Json arr = Json::array();
      for (size_t i = 0; i < global.count; ++i) arr.push(value(i));
      g.set(name, std::move(arr));
    }
  }
  return g;
}

}  // namespace

float frameTime(unsigned long frame) {
  // Dividing as double matters for long runs: a float holds every whole number only up to
  // 16777216, so a larger count would be rounded before the division. Frame 90 gives 1.5.
  return static_cast<float>(static_cast<double>(frame) / 60.0);
}

// Calls itself on the incoming scene, so a transition inside a transition is unwrapped too. Only
// direct children are searched for a game class; when none has one, the engine's type name is the
// answer. A null scene gives an empty string.
std::string sceneClassName(Scene* scene) {
  if (!scene) return "";
  if (auto* t = dynamic_cast<TransitionScene*>(scene)) {
    if (t->getInScene()) return sceneClassName(t->getInScene());
  }
  std::string own = scene->gameClassName();
  if (!own.empty()) return own;
  for (const auto& child : scene->getChildren()) {
    std::string c = child->gameClassName();
    if (!c.empty()) return c;
  }
  return scene->typeName();
}

Scene* shownScene() {
  Scene* s = Director::get().getRunningScene();
  // The cast of a null scene is null as well, so having no scene yet falls through to the last
  // return.
  if (auto* t = dynamic_cast<TransitionScene*>(s)) {
    if (t->getInScene()) return t->getInScene();
  }
  return s;
}

// The node must not be null. The keys class, image, text, percent and active appear only on nodes
// they apply to; the others are on every node. Hidden nodes are written too, with visible false.
Json nodeJson(Node* node) {
  Json j = Json::object();
  j.set("type", node->typeName());
  std::string cls = node->gameClassName();
  if (!cls.empty()) j.set("class", cls);
  // A progress timer without a sprite still gets the key, with an empty string.
  if (dynamic_cast<Sprite*>(node) || dynamic_cast<ProgressTimer*>(node))
    j.set("image", imageOf(node));
  if (auto* l = dynamic_cast<Label*>(node)) j.set("text", l->getString());
  if (auto* p = dynamic_cast<ProgressTimer*>(node)) j.set("percent", p->getPercentage());
  if (auto* p = dynamic_cast<ParticleSystem*>(node)) j.set("active", p->isActive());
  j.set("pos", pair(node->getPositionX(), node->getPositionY()));
  j.set("anchor", pair(node->getAnchorPoint().x, node->getAnchorPoint().y));
  j.set("size", pair(node->getContentSize().width, node->getContentSize().height));
  j.set("scale", pair(node->getScaleX(), node->getScaleY()));
  j.set("rot", node->getRotation());
  j.set("opacity", static_cast<int>(node->getOpacity()));
  j.set("visible", node->isVisible());
  j.set("z", node->getLocalZOrder());
  j.set("tag", node->getTag());
  j.set("name", node->getName());
  j.set("actions", node->getNumberOfRunningActions());
  Rect box = node->getWorldBoundingBox();
  Json b = Json::array();
  b.push(box.origin.x);
  b.push(box.origin.y);
  b.push(box.size.width);
  b.push(box.size.height);
  j.set("box", std::move(b));
  Json kids = Json::array();
  for (Node* c : sortedChildren(node)) kids.push(nodeJson(c));
  j.set("children", std::move(kids));
  return j;
}

Json stateJson(const Events& events) {
  Director& d = Director::get();
  Json j = Json::object();
  j.set("t", frameTime(d.getFrameCount()));
  j.set("frame", d.getFrameCount());
  j.set("scene", sceneClassName(d.getRunningScene()));
  Json stack = Json::array();
  for (const auto& s : d.getSceneStack()) stack.push(sceneClassName(s.get()));
  j.set("stack", std::move(stack));
  j.set("transition", d.isInTransition());
  j.set("paused", d.isPaused());
  j.set("input", d.getEventDispatcher().isEnabled());
  j.set("globals", globalsJson());

  AudioEngine& audio = Audio::get();
  // Only NullAudio can tell the music file and the paused flag. With another backend the keys stay
  // in the dump, as an empty string and false.
  auto* nullAudio = dynamic_cast<NullAudio*>(&audio);
  Json music = Json::object();
  music.set("file", nullAudio ? nullAudio->musicFile() : std::string());
  music.set("playing", audio.isBackgroundMusicPlaying());
  music.set("paused", nullAudio ? nullAudio->musicPaused() : false);
  music.set("volume", audio.getBackgroundMusicVolume());
  j.set("music", std::move(music));
  j.set("effectsVolume", audio.getEffectsVolume());

  Json calls = Json::array();
  for (const auto& c : events.audio) {
    Json e = Json::object();
    // Events carry a frame number; the same conversion as the dump's own t puts both on one clock.
    e.set("t", frameTime(c.frame));
    e.set("op", c.op);
    if (c.hasFile) e.set("file", c.file);
    if (c.hasId) e.set("id", c.id);
    if (c.hasLoop) e.set("loop", c.loop);
    // A negative volume marks a call that has none, while 0 is a real volume and is written.
    if (c.volume >= 0) e.set("volume", c.volume);
    calls.push(std::move(e));
  }
  j.set("audio", std::move(calls));

  Json ads = Json::array();
  for (const auto& c : events.ads) {
    Json e = Json::object();
    e.set("t", frameTime(c.frame));
    e.set("method", c.method);
    e.set("sig", c.sig);
    Json args = Json::array();
    for (int32_t a : c.args) args.push(static_cast<int>(a));
    e.set("args", std::move(args));
    ads.push(std::move(e));
  }
  j.set("ads", std::move(ads));

  Json store = Json::object();
  // values() loads the store's file on first use, so a dump can be what triggers that read.
  for (const auto& [k, v] : Store::get().values()) store.add(k, v);
  j.set("store", std::move(store));

  Json log = Json::array();
  for (const auto& line : events.log) log.push(line);
  // The note goes into the dump's array and not into events.log, so a later dump of the same
  // events does not repeat it.
  if (events.dropped() > 0)
    log.push("runner: at most " + std::to_string(Events::kMax) +
             " of each kind are kept between dumps, the oldest went: " +
             std::to_string(events.droppedAudio) + " audio calls, " +
             std::to_string(events.droppedAds) + " ad calls and " +
             std::to_string(events.droppedLog) + " log lines were dropped");
  j.set("log", std::move(log));

  Scene* root = shownScene();
  j.set("root", root ? nodeJson(root) : Json());
  return j;
}

bool matches(const Selector& s, Node* node) {
  switch (s.by) {
    case Selector::By::Image: {
      std::string image = imageOf(node);
      // Without this an empty selector value would equal the empty image of every node that shows
      // none.
      if (image.empty()) return false;
      if (image == s.value) return true;
      // A selector may leave out leading folders, but only whole ones. "star.png" picks
      // "img/star.png", where index 12 - 8 - 1 = 3 holds the slash, and not "bigstar.png", where
      // index 2 holds a 'g'. The strict size test keeps that index from going below zero.
      return image.size() > s.value.size() &&
             image.compare(image.size() - s.value.size(), s.value.size(), s.value) == 0 &&
             image[image.size() - s.value.size() - 1] == '/';
    }
    case Selector::By::Name:
      return node->getName() == s.value;
    case Selector::By::Class:
      return node->gameClassName() == s.value;
    case Selector::By::Type:
      return s.value == node->typeName();
    case Selector::By::Text: {
      auto* l = dynamic_cast<Label*>(node);
      return l && l->getString() == s.value;
    }
    case Selector::By::Tag:
      // Tags are compared as text, so the value "07" does not pick tag 7.
      return std::to_string(node->getTag()) == s.value;
  }
  return false;
}

// The counter rises only on a match, because && skips it otherwise: nth 2 returns the second
// match, not the second node. Too few matches, or an nth below 1, give null.
Node* findNode(Node* root, const Selector& s, bool visibleOnly) {
  int seen = 0;
  for (Node* node : eng::drawingOrder(root, visibleOnly))
    if (matches(s, node) && ++seen == s.nth) return node;
  return nullptr;
}

// Counts hidden nodes as well and ignores the selector's nth, so "#2" at its end changes nothing
// here.
int countNodes(Node* root, const Selector& s) {
  int n = 0;
  for (Node* node : eng::drawingOrder(root, false))
    if (matches(s, node)) ++n;
  return n;
}

}  // namespace eng::runner
