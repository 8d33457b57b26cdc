/*
 * Plays one music track and many short effects through SDL_mixer, and keeps ids and flags going
 * when no device is open. One thread opens the device, a second decodes effects, and the main
 * thread takes up their work in update(). A cold effect goes from playEffect() to jobs_, is
 * decoded into results_, moves to chunks_ in harvest() and reaches a channel in startWaiting().
 * The decoder shares its queues and flags under mutex_; chunks_, waiting_, coming_ and channels_
 * have no lock and must stay on the main thread.
 */
#include "engine/audio/sdl/sdl_audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/base/log.h"
#include "engine/director/director.h"

namespace eng::sdl {

namespace {

constexpr int kChannels = SdlAudio::kChannels;
using Clock = std::chrono::steady_clock;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Maps 0..1 to the mixer's 0..128, rounding to the nearest: 0.5 gives 64, and 1.7 is clamped to
// 128.
int mixVolume(float v) { return static_cast<int>(std::lround(clamp01(v) * MIX_MAX_VOLUME)); }

}  // namespace

SdlAudio::SdlAudio() : SdlAudio(true) {}

SdlAudio::SdlAudio(bool useDevice) {
  if (!useDevice) {
    log("audio: sound is off, playing silently");
    return;
  }
  // SDL's own set-up once on this thread; the device itself on the opener's.
  SDL_Init(0);
  opener_ = std::thread([this] {
    // Written before the release store below, so a main thread that sees opened_ set also sees
    // this answer.
    openError_ = openDevice();
    SDL_TLSCleanup();  // SDL's error text of this thread, which SDL frees only for its own
    opened_.store(true, std::memory_order_release);
  });
}

SdlAudio::~SdlAudio() { end(); }

std::string SdlAudio::openDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_GetError();
  Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    std::string error = Mix_GetError();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return error.empty() ? "no device" : error;
  }
  return "";
}

void SdlAudio::update() {
  // opener_ stays joinable until takeDevice() joins it, so the device is taken up once; testing
  // the flag first keeps that join from holding up a frame.
  if (opener_.joinable() && opened_.load(std::memory_order_acquire)) takeDevice();
  if (!device_) return;
  harvest();
  startWaiting();
}

void SdlAudio::waitForDevice() {
  if (opener_.joinable()) takeDevice();
}

void SdlAudio::takeDevice() {
  opener_.join();
  if (!openError_.empty()) {
    log("audio: no sound device (%s), playing silently", openError_.c_str());
    return;
  }
  // Set before the calls below: while it is false, queue() would drop the early files and
  // playBackgroundMusic() would load nothing.
  device_ = true;
  Mix_AllocateChannels(kChannels);
  channels_.assign(kChannels, Channel{});
  Mix_VolumeMusic(mixVolume(musicVolume_));
  // Music asked for before the device was there starts now; effects of then are over, and
  // those asked ahead meanwhile go to the worker.
  silentLive_.clear();
  worker_ = std::thread([this] { decodeLoop(); });
  for (const std::string& file : early_) queue(file, false);
  early_.clear();
  if (musicPlaying_) {
    // playBackgroundMusic() clears the pause flag, so it is read first and the pause made again
    // after the start.
    const bool paused = musicPaused_;
    playBackgroundMusic(musicFile_, musicLoop_);
    if (paused) pauseBackgroundMusic();
  }
}

void SdlAudio::end() {
  if (opener_.joinable()) takeDevice();
  if (!device_) return;
  // The order matters: the worker must be gone before the mixer it decodes with is closed, and the
  // channels are halted before the chunks they read are freed. device_ then turns false, so a
  // second end(), such as the destructor's, returns early.
  stopWorker();
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  if (music_) Mix_FreeMusic(music_);
  music_ = nullptr;
  for (auto& [file, d] : chunks_) Mix_FreeChunk(d.chunk);
  chunks_.clear();
  stats_.bytes = 0;
  waiting_.clear();
  coming_.clear();
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device_ = false;
  channels_.clear();
}

// insert() tells whether the name is new, which limits the log to one line per file. The entry
// also prevents later attempts, as queue(), playEffect() and playBackgroundMusic() consult failed_
// before loading.
void SdlAudio::failedOnce(const std::string& file, const char* what, const std::string& error) {
  if (failed_.insert(file).second)
    log("audio: cannot load %s %s: %s", what, file.c_str(), error.c_str());
}

// ---- music ----------------------------------------------------------------------------

void SdlAudio::playBackgroundMusic(const std::string& file, bool loop) {
  musicFile_ = file;
  musicLoop_ = loop;
  musicPlaying_ = true;
  musicPaused_ = false;
  if (!device_) return;
  Mix_HaltMusic();
  if (music_) Mix_FreeMusic(music_);
  music_ = nullptr;
  if (failed_.count(file)) return;
  music_ = Mix_LoadMUS(Director::get().fullPath(file).c_str());
  if (!music_) {
    failedOnce(file, "music", Mix_GetError());
    return;
  }
  Mix_VolumeMusic(mixVolume(musicVolume_));
  // This count is of plays, so 1 is once; Mix_PlayChannel() counts repeats, so there 0 is once.
  Mix_PlayMusic(music_, loop ? -1 : 1);
}

void SdlAudio::pauseBackgroundMusic() {
  if (!musicPlaying_) return;
  musicPaused_ = true;
  if (device_) Mix_PauseMusic();
}

void SdlAudio::resumeBackgroundMusic() {
  musicPaused_ = false;
  if (device_) Mix_ResumeMusic();
}

void SdlAudio::stopBackgroundMusic() {
  musicPlaying_ = false;
  musicPaused_ = false;
  if (device_) Mix_HaltMusic();
}

bool SdlAudio::isBackgroundMusicPlaying() const {
  if (!musicPlaying_ || musicPaused_) return false;
  // A track played once that has run out is over; a track that never loaded still counts
  // as playing, as it does without a device.
  if (device_ && music_ && !musicLoop_ && !Mix_PlayingMusic()) return false;
  return true;
}

void SdlAudio::setBackgroundMusicVolume(float v) {
  musicVolume_ = clamp01(v);
  if (device_) Mix_VolumeMusic(mixVolume(musicVolume_));
}

// ---- effects --------------------------------------------------------------------------

// ---- decoding -------------------------------------------------------------------------

Mix_Chunk* SdlAudio::decode(const std::string& path, std::string& error) {
  if (std::this_thread::get_id() == mainThread_) ++stats_.onMainThread;
  // Read-only use of the mixer's open state: SDL_mixer decodes into the device's format
  // with objects of its own, so this runs beside the mixing and the main thread's calls.
  Mix_Chunk* c = Mix_LoadWAV(path.c_str());
  if (!c) error = Mix_GetError();
  return c;
}

void SdlAudio::decodeLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // quit_ is tested apart from held_, so a held worker can still be stopped.
    wake_.wait(lock, [this] { return quit_ || (!held_ && !jobs_.empty()); });
    if (quit_) break;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    std::string error;
    Mix_Chunk* c = decode(job.path, error);
    lock.lock();
    results_.push_back({std::move(job.file), c, std::move(error)});
    // Cleared under the same lock that stored the result: when waitForEffects() sees the worker
    // idle, the last result is already in results_.
    busy_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
  lock.unlock();
  SDL_TLSCleanup();  // SDL's error text of this thread
}

void SdlAudio::stopWorker() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  worker_.join();
  for (Result& r : results_)
    if (r.chunk) Mix_FreeChunk(r.chunk);
  results_.clear();
  quit_ = false;
}

void SdlAudio::queue(const std::string& file, bool first) {
  if (file.empty() || chunks_.count(file) || failed_.count(file)) return;
  if (!device_) {
    if (opener_.joinable()) early_.push_back(file);
    return;
  }
  // insert() adds nothing when the file is already on its way. A preload then has nothing to do,
  // while a play moves the job forward: with jobs a, b, c, asking for c gives c, a, b.
  const bool coming = !coming_.insert(file).second;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (coming) {
      if (!first) return;
      // Asked for now: to the front, unless the worker has it in hand already.
      auto it = std::find_if(jobs_.begin(), jobs_.end(),
                             [&file](const Job& j) { return j.file == file; });
      if (it == jobs_.end() || it == jobs_.begin()) return;
      jobs_.erase(it);
    }
    // The path is resolved on the calling thread, so the worker need not touch the Director.
    Job job{file, Director::get().fullPath(file)};
    if (first)
      jobs_.push_front(std::move(job));
    else
      jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void SdlAudio::harvest() {
  std::vector<Result> results;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (results_.empty()) return;
    results.swap(results_);
  }
  for (Result& r : results) {
    coming_.erase(r.file);
    ++stats_.decoded;
    if (!r.chunk) {
      failedOnce(r.file, "sound", r.error);
      continue;
    }
    chunks_[r.file] = Decoded{r.chunk, ++useClock_};
    stats_.bytes += r.chunk->alen;
  }
  keepToBudget();
  stats_.peakBytes = std::max(stats_.peakBytes, stats_.bytes);
}

bool SdlAudio::sounding(Mix_Chunk* c) const {
  // Mix_GetChunk() still names the last chunk after it has run out, hence the test of
  // Mix_Playing() as well. A paused channel counts as playing.
  for (size_t ch = 0; ch < channels_.size(); ++ch)
    if (Mix_Playing(static_cast<int>(ch)) && Mix_GetChunk(static_cast<int>(ch)) == c) return true;
  return false;
}

// Frees the idle chunk with the smallest lastUse until the total fits. With 10, 4 and 6 MiB held,
// last used at 3, 5 and 6, the 10 MiB chunk goes and 10 MiB stay. While every chunk is sounding
// the total may stay above the budget.
void SdlAudio::keepToBudget() {
  while (stats_.bytes > kDecodedBudget) {
    auto oldest = chunks_.end();
    for (auto it = chunks_.begin(); it != chunks_.end(); ++it) {
      if (sounding(it->second.chunk)) continue;
      if (oldest == chunks_.end() || it->second.lastUse < oldest->second.lastUse) oldest = it;
    }
    if (oldest == chunks_.end()) return;  // everything held is sounding
    stats_.bytes -= oldest->second.chunk->alen;
    Mix_FreeChunk(oldest->second.chunk);
    chunks_.erase(oldest);
    ++stats_.evicted;
  }
}

void SdlAudio::waitForEffects() {
  if (opener_.joinable()) takeDevice();
  if (!device_) return;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // A held worker would leave its jobs unfinished, so the wait ends at once then. The lock's
    // block closes before harvest(), which locks the same mutex.
    idle_.wait(lock, [this] { return held_ || (jobs_.empty() && !busy_); });
  }
  harvest();
}

void SdlAudio::holdDecoding(bool hold) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = hold;
  }
  wake_.notify_all();
}

Mix_Chunk* SdlAudio::chunk(const std::string& file) {
  auto it = chunks_.find(file);
  if (it == chunks_.end()) return nullptr;
  it->second.lastUse = ++useClock_;
  return it->second.chunk;
}

// ---- effects --------------------------------------------------------------------------

void SdlAudio::startChannel(unsigned id, Mix_Chunk* c, bool loop, float pan, float gain) {
  // The mixer picks a free channel and returns -1 when it has none; the effect then stays unheard
  // and its id is in no channel.
  int ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
  if (ch < 0 || ch >= static_cast<int>(channels_.size())) return;  // every channel busy
  channels_[ch] = Channel{id, gain};
  // A channel keeps the volume of its last effect, so it is set anew: effects volume 0.5 with gain
  // 0.5 gives 32 of 128.
  Mix_Volume(ch, mixVolume(effectsVolume_ * clamp01(gain)));
  pan = std::clamp(pan, -1.0f, 1.0f);
  if (pan == 0.0f) {
    Mix_SetPanning(ch, 255, 255);
  } else {
    // The side away from the pan is turned down and the other stays full: pan 0.5 gives left 128
    // and right 255, pan -1 gives left 255 and right 0.
    auto left = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f - pan)));
    auto right = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f + pan)));
    Mix_SetPanning(ch, left, right);
  }
}

unsigned SdlAudio::playEffect(const std::string& file, bool loop, float pitch, float pan,
                              float gain) {
  (void)pitch;
  // Ids only grow: a stale id never names a newer effect.
  unsigned id = nextId_++;
  // 0 means no effect in stopEffect() and isEffectPlaying(), so a wrapped counter skips it.
  if (nextId_ == 0) nextId_ = 1;
  if (!device_) {
    silentLive_.insert(id);
    return id;
  }
  harvest();
  if (Mix_Chunk* c = chunk(file)) {
    startChannel(id, c, loop, pan, gain);
    return id;
  }
  if (failed_.count(file)) return id;
  // Not decoded yet: it waits for the worker, which takes it next.
  ++stats_.askedEarly;
  if (waiting_.size() >= static_cast<size_t>(kChannels)) {
    ++stats_.dropped;
    return id;
  }
  queue(file, true);
  waiting_.push_back(Waiting{id, file, loop, pan, gain, Clock::now()});
  return id;
}

void SdlAudio::startWaiting() {
  if (waiting_.empty() || effectsPaused_) return;
  const auto now = Clock::now();
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if (failed_.count(it->file)) {
      ++stats_.dropped;
      it = waiting_.erase(it);
      continue;
    }
    Mix_Chunk* c = chunk(it->file);
    if (!c) {
      queue(it->file, true);  // again, should the budget have let it go meanwhile
      ++it;
      continue;
    }
    // With the default limit of 0.25, a one-shot asked for at 10.00 s starts at 10.20 but is
    // dropped at 10.30. Time spent paused counts too.
    const double late = std::chrono::duration<double>(now - it->asked).count();
    if (it->loop || late <= lateLimit_) {
      startChannel(it->id, c, it->loop, it->pan, it->gain);
      ++stats_.playedLate;
    } else {
      ++stats_.dropped;  // a one-shot this late no longer belongs to its touch
    }
    it = waiting_.erase(it);
  }
}

bool SdlAudio::isEffectPlaying(unsigned id) const {
  // Idle channels carry id 0, so without this test 0 would match one of them.
  if (id == 0) return false;
  if (!device_) return silentLive_.count(id) > 0;
  for (const Waiting& w : waiting_)
    if (w.id == id) return true;
  // An id stays in its channel after the effect has run out, so the mixer decides whether it still
  // sounds.
  for (size_t ch = 0; ch < channels_.size(); ++ch)
    if (channels_[ch].id == id) return Mix_Playing(static_cast<int>(ch)) != 0;
  return false;
}

void SdlAudio::stopEffect(unsigned id) {
  if (id == 0) return;
  silentLive_.erase(id);
  if (!device_) return;
  waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(),
                                [id](const Waiting& w) { return w.id == id; }),
                 waiting_.end());
  for (size_t ch = 0; ch < channels_.size(); ++ch) {
    // A channel that has since been given to a newer effect carries that effect's id.
    if (channels_[ch].id == id) {
      Mix_HaltChannel(static_cast<int>(ch));
      channels_[ch].id = 0;
    }
  }
}

void SdlAudio::pauseAllEffects() {
  effectsPaused_ = true;  // effects waiting for their decoding wait for the resume too
  if (device_) Mix_Pause(-1);
}

void SdlAudio::resumeAllEffects() {
  effectsPaused_ = false;
  if (device_) Mix_Resume(-1);
}

void SdlAudio::stopAllEffects() {
  silentLive_.clear();
  waiting_.clear();
  if (!device_) return;
  Mix_HaltChannel(-1);
  for (Channel& c : channels_) c.id = 0;
}

void SdlAudio::setEffectsVolume(float v) {
  effectsVolume_ = clamp01(v);
  if (!device_) return;
  for (size_t ch = 0; ch < channels_.size(); ++ch)
    Mix_Volume(static_cast<int>(ch), mixVolume(effectsVolume_ * clamp01(channels_[ch].gain)));
}

void SdlAudio::preloadEffect(const std::string& file) { queue(file, false); }

void SdlAudio::preloadEffects(const std::vector<std::string>& files) {
  for (const std::string& file : files) queue(file, false);
}

// Runs the usual path in one blocking call: queue, wait, look up. The samples are copied, so they
// outlive the chunk's eviction.
SdlAudio::Samples SdlAudio::effectSamples(const std::string& file) {
  Samples out;
  Uint16 format = 0;
  if (!device_ || !Mix_QuerySpec(&out.rate, &format, &out.channels)) return {};
  queue(file, true);
  waitForEffects();
  Mix_Chunk* c = chunk(file);
  if (!c || format != AUDIO_S16SYS) return {};
  const auto* begin = reinterpret_cast<const int16_t*>(c->abuf);
  out.data.assign(begin, begin + c->alen / sizeof(int16_t));
  return out;
}

}  // namespace eng::sdl
