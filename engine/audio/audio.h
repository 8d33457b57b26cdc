// Audio service: background music and sound effects. Effect ids are never reused; stopping
// 0 or a stale id does nothing. Backends: audio/null (headless: records every call for the
// runner's dump) and audio/sdl (SDL2_mixer; silent, with one log line, without a device).
//
//   auto& audio = eng::Audio::get();
//   audio.playBackgroundMusic("LEVEL SCREEN MUSIC.mp3", true);
//   audio.setBackgroundMusicVolume(0.6f);
//   unsigned id = audio.playEffect("tap button.mp3");
//   audio.stopEffect(id);
//   eng::preloadSceneEffects("KOV_Spa_View");  // decoded ahead, before the spa's first touch
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace eng {

class AudioEngine {
 public:
  virtual ~AudioEngine() = default;
  virtual void playBackgroundMusic(const std::string& file, bool loop) = 0;
  virtual void pauseBackgroundMusic() = 0;
  virtual void resumeBackgroundMusic() = 0;
  virtual void stopBackgroundMusic() = 0;
  virtual bool isBackgroundMusicPlaying() const = 0;
  virtual void setBackgroundMusicVolume(float v) = 0;
  virtual float getBackgroundMusicVolume() const = 0;

  virtual unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f,
                              float pan = 0.0f, float gain = 1.0f) = 0;
  virtual void stopEffect(unsigned id) = 0;
  virtual void pauseAllEffects() = 0;
  virtual void resumeAllEffects() = 0;
  virtual void stopAllEffects() = 0;
  virtual void setEffectsVolume(float v) = 0;
  virtual float getEffectsVolume() const = 0;
  virtual void preloadEffect(const std::string& file) = 0;
  // The effects a scene may play soon, decoded ahead where the backend decodes: unlike
  // preloadEffect it leaves no trace in the headless runner's record of calls.
  virtual void preloadEffects(const std::vector<std::string>& files) { (void)files; }
  // Once a frame from the frame loop: a backend that opens its device in the background
  // takes it up here.
  virtual void update() {}
  // End the service (application shutdown).
  virtual void end() {}
};

namespace Audio {
AudioEngine& get();
void set(std::unique_ptr<AudioEngine> engine);
}  // namespace Audio

// The sound effects scene class `scene` plays, from the list "effects.txt" in the asset
// folder (written by tools/effect_list.py from the scenes' code); its line kLaunchList
// (engine/base/scene_lists.h) holds those any scene may play. Empty for a scene it does not
// name.
std::vector<std::string> sceneEffects(const std::string& scene);
// Has the sound decode them ahead: a scene asks for its own and those of the scenes that
// may follow it when it starts (AudioEngine::preloadEffects).
void preloadSceneEffects(const std::string& scene);

}  // namespace eng
