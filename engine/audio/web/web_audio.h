// Sound in the browser on Web Audio: the files are decoded by the browser
// (decodeAudioData), music and effects each go through a gain node to the speakers. The
// state the engine sees (ids, volumes, playing, paused) is kept here and is the same
// whether or not the page may sound yet: browsers hold audio back until the first gesture
// (touchend, pointerup, mousedown, keydown); until then one-shot effects are skipped and the
// music starts at the unlock.
#pragma once
#include <set>
#include <string>

#include "engine/audio/audio.h"

namespace eng::web {

class WebAudio : public AudioEngine {
 public:
  WebAudio();
  void playBackgroundMusic(const std::string& file, bool loop) override;
  void pauseBackgroundMusic() override;
  void resumeBackgroundMusic() override;
  void stopBackgroundMusic() override;
  // True while a track sounds: started, not stopped, not paused, not run out.
  bool isBackgroundMusicPlaying() const override;
  void setBackgroundMusicVolume(float v) override;
  float getBackgroundMusicVolume() const override { return musicVolume_; }

  unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f,
                      float pan = 0.0f, float gain = 1.0f) override;
  void stopEffect(unsigned id) override;
  void pauseAllEffects() override;
  void resumeAllEffects() override;
  void stopAllEffects() override;
  void setEffectsVolume(float v) override;
  float getEffectsVolume() const override { return effectsVolume_; }
  void preloadEffect(const std::string& file) override;
  // Those of the files already in the file system (a level's pack may still be on its way:
  // the browser would keep a failed decoding).
  void preloadEffects(const std::vector<std::string>& files) override;
  void end() override;

 private:
  bool musicPlaying_ = false, musicPaused_ = false;
  float musicVolume_ = 1.0f, effectsVolume_ = 1.0f;
  unsigned nextId_ = 1;
};

}  // namespace eng::web
