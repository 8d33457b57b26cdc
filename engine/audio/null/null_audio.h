// Recording audio backend for headless runs and tests: plays nothing, keeps the state a
// device would have (music file, playing, paused, volumes, live effect ids) and records
// every call with the game time, for the runner's dump.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio.h"

namespace eng {

class NullAudio : public AudioEngine {
 public:
  struct Call {
    float t = 0;              // the director's game time
    unsigned long frame = 0;  // the director's frame count
    std::string op;           // playMusic, pauseMusic, ..., play, stop, ..., preload
    std::string file;         // "" when the call has none
    unsigned id = 0;          // play (returned) and stop (asked); 0 otherwise
    bool loop = false;
    float volume = -1;  // musicVolume, effectsVolume, play (gain); -1 when the call has none
    bool hasFile = false, hasId = false, hasLoop = false;
  };

  void playBackgroundMusic(const std::string& file, bool loop) override;
  void pauseBackgroundMusic() override;
  void resumeBackgroundMusic() override;
  void stopBackgroundMusic() override;
  // True while a track sounds: started, not stopped and not paused.
  bool isBackgroundMusicPlaying() const override { return musicPlaying_ && !musicPaused_; }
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
  // Kept apart from the record of calls (the dump stays what the game's code asked for).
  void preloadEffects(const std::vector<std::string>& files) override;

  // State for the dump and for tests.
  const std::string& musicFile() const { return musicFile_; }
  bool musicPaused() const { return musicPaused_; }
  bool musicLooping() const { return musicLoop_; }
  // An effect is live from play until it is stopped (headless effects never end by
  // themselves: there is no sound to reach its end).
  bool isEffectLive(unsigned id) const { return live_.count(id) != 0; }
  bool effectsPaused() const { return effectsPaused_; }
  size_t liveEffectCount() const { return live_.size(); }
  // Calls since the previous take: at most the last kMaxCalls or so (a window build that
  // never takes them keeps no more).
  static constexpr size_t kMaxCalls = 10000;
  std::vector<Call> takeCalls();
  const std::vector<Call>& pendingCalls() const { return calls_; }
  unsigned long droppedCalls() const { return dropped_; }
  // Every effect asked to be decoded ahead so far (preloadEffect, preloadEffects), and the
  // plays of effects not asked for before they were played (a device would decode those
  // late), with the first of them.
  const std::set<std::string>& effectsAskedAhead() const { return ahead_; }
  unsigned long coldPlays() const { return coldPlays_; }
  const std::string& firstColdPlay() const { return firstCold_; }

 private:
  Call& record(const char* op);
  std::vector<Call> calls_;
  unsigned long dropped_ = 0;
  std::string musicFile_;
  bool musicPlaying_ = false, musicPaused_ = false, musicLoop_ = false;
  float musicVolume_ = 1.0f, effectsVolume_ = 1.0f;
  unsigned nextId_ = 1;
  std::set<unsigned> live_;
  bool effectsPaused_ = false;
  std::set<std::string> ahead_;
  unsigned long coldPlays_ = 0;
  std::string firstCold_;
};

}  // namespace eng
