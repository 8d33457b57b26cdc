// Sound on SDL2_mixer: one looping or single music track and up to 32 effects at once.
// Without a sound device the engine plays silently and says so once in the log; every
// call keeps the same state and ids as with a device. A file that cannot be loaded stays
// silent and is logged once. SDL_mixer has no pitch: the pitch argument is ignored.
//
// The device opens on a thread of its own, so that a slow or absent sound server never holds
// up the first frame: until it is open every call works silently (effects asked for then
// are not heard, music starts once the device is there). update() takes it up.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio.h"

typedef struct Mix_Chunk Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace eng::sdl {

class SdlAudio : public AudioEngine {
 public:
  // Opens the default device in the background, or plays silently when there is none.
  SdlAudio();
  // `useDevice` false: silent from the start (tests).
  explicit SdlAudio(bool useDevice);
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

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
  void update() override;
  void end() override;

  bool hasDevice() const { return device_; }
  // Waits for the device to be opened (or found missing) and takes it up (tests).
  void waitForDevice();
  // The samples effect `file` plays, as loaded for the device: interleaved 16-bit at the
  // device's rate and channels. Empty without a device or when the file cannot be loaded.
  struct Samples {
    int rate = 0, channels = 0;
    std::vector<int16_t> data;
  };
  Samples effectSamples(const std::string& file);
  // Whether effect `id` is still sounding (or, silent, was started and not stopped).
  bool isEffectPlaying(unsigned id) const;

 private:
  // On the opening thread: SDL's audio and the mixer; "" when open, else why not.
  static std::string openDevice();
  // Main thread: the open device becomes ours, with the state set meanwhile.
  void takeDevice();
  Mix_Chunk* chunk(const std::string& file);
  void failedOnce(const std::string& file, const char* what);

  bool device_ = false;
  std::thread opener_;
  std::atomic<bool> opened_{false};  // the opening thread is done
  std::string openError_;            // its answer, read once opened_ is set
  std::string musicFile_;
  bool musicLoop_ = false, musicPlaying_ = false, musicPaused_ = false;
  float musicVolume_ = 1.0f, effectsVolume_ = 1.0f;
  Mix_Music* music_ = nullptr;
  unsigned nextId_ = 1;
  struct Channel {
    unsigned id = 0;
    float gain = 1.0f;
  };
  std::vector<Channel> channels_;
  std::set<unsigned> silentLive_;  // without a device: ids started and not stopped
  std::map<std::string, Mix_Chunk*> chunks_;
  std::set<std::string> failed_;
};

}  // namespace eng::sdl
