/*
 * Keeps the program's one audio backend in a single slot and finds which effect files a scene
 * needs. Preloading goes from scene name to file list to whichever backend the slot holds at that
 * moment.
 */
#include "engine/audio/audio.h"

#include "engine/audio/null/null_audio.h"
#include "engine/base/scene_lists.h"
#include "engine/director/director.h"

namespace eng::Audio {

namespace {
std::unique_ptr<AudioEngine>& slot() {
  static std::unique_ptr<AudioEngine> engine;
  return engine;
}
}  // namespace

AudioEngine& get() {
  auto& s = slot();
  if (!s) s = std::make_unique<NullAudio>();
  return *s;
}

// Destroys the previous backend, so references from an earlier get() dangle; after a null, the
// next get() creates a NullAudio.
void set(std::unique_ptr<AudioEngine> engine) { slot() = std::move(engine); }

}  // namespace eng::Audio

namespace eng {

std::vector<std::string> sceneEffects(const std::string& scene) {
  static std::string listPath;
  static std::map<std::string, std::vector<std::string>> lists;
  const std::string path = Director::get().fullPath("effects.txt");
  // The parsed lists are reused until the resolved path changes.
  if (path != listPath) {
    listPath = path;
    lists = readSceneLists(path);
  }
  auto it = lists.find(scene);
  return it == lists.end() ? std::vector<std::string>{} : it->second;
}

void preloadSceneEffects(const std::string& scene) {
  std::vector<std::string> files = sceneEffects(scene);
  if (!files.empty()) Audio::get().preloadEffects(files);
}

}  // namespace eng
