#include "engine/audio/sdl/sdl_audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/base/log.h"
#include "engine/director/director.h"

namespace eng::sdl {

namespace {

constexpr int kChannels = 32;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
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
  if (opener_.joinable() && opened_.load(std::memory_order_acquire)) takeDevice();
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
  device_ = true;
  Mix_AllocateChannels(kChannels);
  channels_.assign(kChannels, Channel{});
  Mix_VolumeMusic(mixVolume(musicVolume_));
  // Music asked for before the device was there starts now; effects of then are over.
  silentLive_.clear();
  if (musicPlaying_) {
    const bool paused = musicPaused_;
    playBackgroundMusic(musicFile_, musicLoop_);
    if (paused) pauseBackgroundMusic();
  }
}

void SdlAudio::end() {
  if (opener_.joinable()) takeDevice();
  if (!device_) return;
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  if (music_) Mix_FreeMusic(music_);
  music_ = nullptr;
  for (auto& [file, c] : chunks_) Mix_FreeChunk(c);
  chunks_.clear();
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device_ = false;
  channels_.clear();
}

void SdlAudio::failedOnce(const std::string& file, const char* what) {
  if (failed_.insert(file).second)
    log("audio: cannot load %s %s: %s", what, file.c_str(), Mix_GetError());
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
    failedOnce(file, "music");
    return;
  }
  Mix_VolumeMusic(mixVolume(musicVolume_));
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

Mix_Chunk* SdlAudio::chunk(const std::string& file) {
  if (auto it = chunks_.find(file); it != chunks_.end()) return it->second;
  if (failed_.count(file)) return nullptr;
  Mix_Chunk* c = Mix_LoadWAV(Director::get().fullPath(file).c_str());
  if (!c) {
    failedOnce(file, "sound");
    return nullptr;
  }
  chunks_[file] = c;
  return c;
}

unsigned SdlAudio::playEffect(const std::string& file, bool loop, float pitch, float pan,
                              float gain) {
  (void)pitch;
  // Ids only grow: a stale id never names a newer effect.
  unsigned id = nextId_++;
  if (nextId_ == 0) nextId_ = 1;
  if (!device_) {
    silentLive_.insert(id);
    return id;
  }
  Mix_Chunk* c = chunk(file);
  if (!c) return id;
  int ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
  if (ch < 0 || ch >= static_cast<int>(channels_.size())) return id;  // every channel busy
  channels_[ch] = Channel{id, gain};
  Mix_Volume(ch, mixVolume(effectsVolume_ * clamp01(gain)));
  pan = std::clamp(pan, -1.0f, 1.0f);
  if (pan == 0.0f) {
    Mix_SetPanning(ch, 255, 255);
  } else {
    auto left = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f - pan)));
    auto right = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f + pan)));
    Mix_SetPanning(ch, left, right);
  }
  return id;
}

bool SdlAudio::isEffectPlaying(unsigned id) const {
  if (id == 0) return false;
  if (!device_) return silentLive_.count(id) > 0;
  for (size_t ch = 0; ch < channels_.size(); ++ch)
    if (channels_[ch].id == id) return Mix_Playing(static_cast<int>(ch)) != 0;
  return false;
}

void SdlAudio::stopEffect(unsigned id) {
  if (id == 0) return;
  silentLive_.erase(id);
  if (!device_) return;
  for (size_t ch = 0; ch < channels_.size(); ++ch) {
    // A channel that has since been given to a newer effect carries that effect's id.
    if (channels_[ch].id == id) {
      Mix_HaltChannel(static_cast<int>(ch));
      channels_[ch].id = 0;
    }
  }
}

void SdlAudio::pauseAllEffects() {
  if (device_) Mix_Pause(-1);
}

void SdlAudio::resumeAllEffects() {
  if (device_) Mix_Resume(-1);
}

void SdlAudio::stopAllEffects() {
  silentLive_.clear();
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

void SdlAudio::preloadEffect(const std::string& file) {
  if (device_) chunk(file);
}

SdlAudio::Samples SdlAudio::effectSamples(const std::string& file) {
  Samples out;
  Uint16 format = 0;
  if (!device_ || !Mix_QuerySpec(&out.rate, &format, &out.channels)) return {};
  Mix_Chunk* c = chunk(file);
  if (!c || format != AUDIO_S16SYS) return {};
  const auto* begin = reinterpret_cast<const int16_t*>(c->abuf);
  out.data.assign(begin, begin + c->alen / sizeof(int16_t));
  return out;
}

}  // namespace eng::sdl
