/*
 * Stands in for a sound device by updating plain state flags and logging each request stamped with
 * the director's time and frame. Most operations append a blank entry through record() and then
 * fill in the fields that apply. Bulk preloading skips the log and only marks files as asked for
 * ahead, which playEffect later checks to count cold plays.
 */
#include "engine/audio/null/null_audio.h"

#include <algorithm>

#include "engine/base/bounded.h"
#include "engine/director/director.h"

namespace eng {

namespace {
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
}  // namespace

// The returned reference points into calls_, so fill it in before the next record() or
// takeCalls().
NullAudio::Call& NullAudio::record(const char* op) {
  Call c;
  c.t = Director::get().getTotalTime();
  c.frame = Director::get().getFrameCount();
  c.op = op;
  keepBounded(calls_, std::move(c), kMaxCalls, dropped_);
  return calls_.back();
}

// Swapping leaves the log empty for the next take; dropped_ keeps its running total.
std::vector<NullAudio::Call> NullAudio::takeCalls() {
  std::vector<Call> out;
  out.swap(calls_);
  return out;
}

void NullAudio::playBackgroundMusic(const std::string& file, bool loop) {
  Call& c = record("playMusic");
  c.file = file;
  c.hasFile = true;
  c.loop = loop;
  c.hasLoop = true;
  musicFile_ = file;
  musicLoop_ = loop;
  musicPlaying_ = true;
  musicPaused_ = false;
}

void NullAudio::pauseBackgroundMusic() {
  record("pauseMusic");
  // Pausing with no track started is logged but leaves the flag clear.
  if (musicPlaying_) musicPaused_ = true;
}

void NullAudio::resumeBackgroundMusic() {
  record("resumeMusic");
  musicPaused_ = false;
}

void NullAudio::stopBackgroundMusic() {
  record("stopMusic");
  musicPlaying_ = false;
  musicPaused_ = false;
}

void NullAudio::setBackgroundMusicVolume(float v) {
  // Clamped before logging, so a request for 1.5 is stored and recorded as 1.0.
  musicVolume_ = clamp01(v);
  record("musicVolume").volume = musicVolume_;
}

unsigned NullAudio::playEffect(const std::string& file, bool loop, float, float, float gain) {
  // Ids only grow: a stale id can never name a newer effect.
  unsigned id = nextId_++;
  if (nextId_ == 0) nextId_ = 1;  // after 4 billion effects, never hand out 0
  Call& c = record("play");
  c.file = file;
  c.hasFile = true;
  c.id = id;
  c.hasId = true;
  c.loop = loop;
  c.hasLoop = true;
  c.volume = gain;
  live_.insert(id);
  // The counter rises only when the file was not asked for ahead, and its old value of 0 picks out
  // the first such play. Playing one unprepared file twice counts 2, since playing does not add it
  // to ahead_.
  if (!ahead_.count(file) && !coldPlays_++) firstCold_ = file;
  return id;
}

void NullAudio::stopEffect(unsigned id) {
  Call& c = record("stop");
  c.id = id;
  c.hasId = true;
  live_.erase(id);  // 0 and stale ids are simply not there
}

void NullAudio::pauseAllEffects() {
  record("pauseAll");
  effectsPaused_ = true;
}

void NullAudio::resumeAllEffects() {
  record("resumeAll");
  effectsPaused_ = false;
}

void NullAudio::stopAllEffects() {
  record("stopAll");
  // Also lifts the effects pause, while nextId_ keeps counting so old ids stay stale.
  live_.clear();
  effectsPaused_ = false;
}

void NullAudio::setEffectsVolume(float v) {
  effectsVolume_ = clamp01(v);
  record("effectsVolume").volume = effectsVolume_;
}

void NullAudio::preloadEffect(const std::string& file) {
  Call& c = record("preload");
  c.file = file;
  c.hasFile = true;
  ahead_.insert(file);
}

void NullAudio::preloadEffects(const std::vector<std::string>& files) {
  ahead_.insert(files.begin(), files.end());
}

}  // namespace eng
