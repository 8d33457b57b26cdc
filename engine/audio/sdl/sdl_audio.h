// Sound on SDL2_mixer: one looping or single music track and up to 32 effects at once.
// Without a sound device the engine plays silently and says so once in the log; every
// call keeps the same state and ids as with a device. A file that cannot be loaded stays
// silent and is logged once. SDL_mixer has no pitch: the pitch argument is ignored.
//
// The device opens on a thread of its own, so that a slow or absent sound server never holds
// up the first frame: until it is open every call works silently (effects asked for then
// are not heard, music starts once the device is there). update() takes it up.
//
// Effects are decoded on a worker thread of their own, never on the main thread: ahead of
// need (preloadEffect, preloadEffects: a scene's list) or, for one asked for cold, at the
// front of the queue. An effect played before it is decoded waits (isEffectPlaying is true)
// and starts at the first update() after it is ready: a one-shot only if it is then no more
// than lateLimit() seconds late, else it stays silent; a loop whenever it is ready. Stopping
// it before then means it never starts. At most kChannels effects wait at once; the decoded
// effects stay within kDecodedBudget bytes, the least recently played that are not sounding
// let go first.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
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
  void preloadEffects(const std::vector<std::string>& files) override;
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
  // Whether effect `id` is still sounding or waiting for its decoding (or, silent, was
  // started and not stopped).
  bool isEffectPlaying(unsigned id) const;

  static constexpr int kChannels = 32;
  static constexpr size_t kDecodedBudget = size_t{16} << 20;
  // How late a one-shot effect may still start (seconds after playEffect).
  double lateLimit() const { return lateLimit_; }
  void setLateLimit(double seconds) { lateLimit_ = seconds; }
  struct EffectStats {
    unsigned long decoded = 0;        // files decoded (or found unreadable) by the worker
    unsigned long onMainThread = 0;   // decodings that ran on the main thread
    unsigned long askedEarly = 0;     // plays asked for before their effect was decoded
    unsigned long playedLate = 0;     // of those, started once it was
    unsigned long dropped = 0;        // of those, left silent: too late, unreadable, too many
    unsigned long evicted = 0;        // decoded effects let go for the budget
    size_t bytes = 0, peakBytes = 0;  // decoded samples held
  };
  const EffectStats& effectStats() const { return stats_; }
  // Blocks until the worker has decoded everything asked of it and takes it up (tests and
  // benchmarks; plays waiting for it start at the next update()).
  void waitForEffects();
  // Holds the worker before its next file until released (tests: an effect not ready yet).
  void holdDecoding(bool hold);

 private:
  // On the opening thread: SDL's audio and the mixer; "" when open, else why not.
  static std::string openDevice();
  // Main thread: the open device becomes ours, with the state set meanwhile.
  void takeDevice();
  // The decoded effect, or null when it is not decoded (yet) or unreadable.
  Mix_Chunk* chunk(const std::string& file);
  void failedOnce(const std::string& file, const char* what, const std::string& error);
  // Puts `file` on the worker's queue unless it is decoded, unreadable or on its way.
  void queue(const std::string& file, bool first);
  // Takes up what the worker has decoded; then keeps to the budget.
  void harvest();
  void keepToBudget();
  // Starts the waiting plays whose effects are ready (or drops them).
  void startWaiting();
  void startChannel(unsigned id, Mix_Chunk* c, bool loop, float pan, float gain);
  bool sounding(Mix_Chunk* c) const;
  void decodeLoop();
  Mix_Chunk* decode(const std::string& path, std::string& error);
  void stopWorker();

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
  struct Decoded {
    Mix_Chunk* chunk = nullptr;
    unsigned long lastUse = 0;
  };
  std::map<std::string, Decoded> chunks_;
  unsigned long useClock_ = 0;
  std::set<std::string> failed_;
  std::set<std::string> coming_;    // queued or being decoded (main thread's view)
  std::vector<std::string> early_;  // asked ahead before the device was open
  struct Waiting {
    unsigned id;
    std::string file;
    bool loop;
    float pan, gain;
    std::chrono::steady_clock::time_point asked;
  };
  std::vector<Waiting> waiting_;
  bool effectsPaused_ = false;
  double lateLimit_ = 0.25;
  EffectStats stats_;
  std::thread::id mainThread_ = std::this_thread::get_id();

  // Shared with the worker, under mutex_.
  struct Result {
    std::string file;
    Mix_Chunk* chunk;  // null: unreadable
    std::string error;
  };
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  struct Job {
    std::string file, path;
  };
  std::deque<Job> jobs_;
  std::vector<Result> results_;
  bool busy_ = false, held_ = false, quit_ = false;
};

}  // namespace eng::sdl
