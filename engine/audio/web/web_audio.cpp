/*
 * Hands sound calls to Module.malldayAudio in the page through EM_JS functions, and keeps volumes,
 * ids and the playing and paused flags on this side. Those flags decide which music calls are
 * passed on, and the page is asked back only whether the music has run out. File names are
 * resolved to full paths before they cross.
 */
#include "engine/audio/web/web_audio.h"

#include <emscripten.h>
#include <unistd.h>

#include <algorithm>

#include "engine/director/director.h"

// The Web Audio side lives in Module.malldayAudio (web/audio.js); these are its doors.
// clang-format off
EM_JS(void, md_audio_music, (const char* path, int loop), {
  Module.malldayAudio.playMusic(UTF8ToString(path), !!loop);
});
EM_JS(void, md_audio_music_op, (int op), { Module.malldayAudio.musicOp(op); });
EM_JS(int, md_audio_music_ended, (), { return Module.malldayAudio.musicEnded() ? 1 : 0; });
EM_JS(void, md_audio_volume, (int music, double v), {
  Module.malldayAudio.setVolume(!!music, v);
});
EM_JS(void, md_audio_effect, (unsigned id, const char* path, int loop, double rate, double pan,
                              double gain), {
  Module.malldayAudio.playEffect(id, UTF8ToString(path), !!loop, rate, pan, gain);
});
EM_JS(void, md_audio_effect_op, (unsigned id, int op), { Module.malldayAudio.effectOp(id, op); });
EM_JS(void, md_audio_preload, (const char* path), {
  Module.malldayAudio.preload(UTF8ToString(path));
});
// clang-format on

namespace eng::web {

namespace {
// Operations on the music (md_audio_music_op) and on effects (md_audio_effect_op; id 0: all).
enum Op { kPause = 0, kResume = 1, kStop = 2 };

std::string path(const std::string& file) { return Director::get().fullPath(file); }
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
}  // namespace

WebAudio::WebAudio() {}

void WebAudio::playBackgroundMusic(const std::string& file, bool loop) {
  // path() returns a temporary that lives until this call ends; UTF8ToString() makes the page's
  // own copy within it.
  md_audio_music(path(file).c_str(), loop);
  musicPlaying_ = true;
  musicPaused_ = false;
}

void WebAudio::pauseBackgroundMusic() {
  // Without a started track nothing is marked paused, so a later resume has nothing to undo.
  if (!musicPlaying_) return;
  musicPaused_ = true;
  md_audio_music_op(kPause);
}

void WebAudio::resumeBackgroundMusic() {
  if (!musicPlaying_ || !musicPaused_) return;
  musicPaused_ = false;
  md_audio_music_op(kResume);
}

void WebAudio::stopBackgroundMusic() {
  musicPlaying_ = musicPaused_ = false;
  md_audio_music_op(kStop);
}

bool WebAudio::isBackgroundMusicPlaying() const {
  // The page is asked last, and only when the flags leave the answer open.
  return musicPlaying_ && !musicPaused_ && !md_audio_music_ended();
}

void WebAudio::setBackgroundMusicVolume(float v) {
  musicVolume_ = clamp01(v);
  md_audio_volume(1, musicVolume_);
}

unsigned WebAudio::playEffect(const std::string& file, bool loop, float pitch, float pan,
                              float gain) {
  unsigned id = nextId_++;
  // A pitch of 0 or less becomes the normal rate 1. Gain has only a lower bound: 1.5 passes
  // unchanged, -2 becomes 0.
  md_audio_effect(id, path(file).c_str(), loop, pitch > 0 ? pitch : 1.0,
                  std::clamp(pan, -1.0f, 1.0f), std::max(0.0f, gain));
  return id;
}

void WebAudio::stopEffect(unsigned id) {
  // Id 0 means all effects in this operation, so it must not get through from here.
  if (id) md_audio_effect_op(id, kStop);
}
void WebAudio::pauseAllEffects() { md_audio_effect_op(0, kPause); }
void WebAudio::resumeAllEffects() { md_audio_effect_op(0, kResume); }
void WebAudio::stopAllEffects() { md_audio_effect_op(0, kStop); }

void WebAudio::setEffectsVolume(float v) {
  effectsVolume_ = clamp01(v);
  md_audio_volume(0, effectsVolume_);
}

// The file is not looked for first, unlike in preloadEffects(), which passes over those it cannot
// read.
void WebAudio::preloadEffect(const std::string& file) { md_audio_preload(path(file).c_str()); }

void WebAudio::preloadEffects(const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    const std::string p = path(file);
    if (access(p.c_str(), R_OK) == 0) md_audio_preload(p.c_str());
  }
}

void WebAudio::end() {
  stopAllEffects();
  stopBackgroundMusic();
}

}  // namespace eng::web
