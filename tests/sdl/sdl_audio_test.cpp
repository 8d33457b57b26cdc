// Sound on SDL2_mixer: the same ids and states with a device (SDL's dummy driver) and
// without one; broken or missing files stay silent with one log line.
#include "engine/audio/sdl/sdl_audio.h"

#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/base/log.h"
#include "tests/sdl/sdl_test_support.h"

namespace fs = std::filesystem;
using eng::sdl::SdlAudio;

namespace {

fs::path tempDir() { return sdltest::tempDir("audio"); }

// A mono 16-bit WAV of `seconds` of a quiet square wave.
std::string writeWav(const std::string& name, double seconds) {
  // Two seconds give 44100 samples, which at two bytes each are 88200 bytes of data.
  const uint32_t rate = 22050, n = static_cast<uint32_t>(rate * seconds);
  std::string path = (tempDir() / name).string();
  std::ofstream f(path, std::ios::binary);
  // Writes the bytes in the machine's own order, which is what WAV wants on a little-endian
  // machine.
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f << "RIFF";
  // The size counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk, 8 for
  // the data chunk's header, then the samples.
  u32(36 + n * 2);
  f << "WAVEfmt ";
  // A format chunk of 16 bytes: PCM, one channel, the sample rate, bytes per second, bytes per
  // frame and bits per sample.
  u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
  f << "data";
  u32(n * 2);
  // The level flips every 50 samples, so half of all samples are 2000 and half are -2000. The
  // sample test further down relies on that share.
  for (uint32_t i = 0; i < n; ++i) u16(static_cast<uint16_t>((i / 50) % 2 ? 2000 : -2000));
  return path;
}

std::unique_ptr<SdlAudio> dummyDevice() {
  // Set before the object exists and removed only after the wait, so the background opening sees
  // it and later objects do not.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto a = std::make_unique<SdlAudio>();
  a->waitForDevice();  // the driver is read while the device opens
  unsetenv("SDL_AUDIODRIVER");
  return a;
}

// Runs each test twice, with true on the dummy device and with false on an object without one.
// Apart from log lines and samples, both must give the same answers.
class SdlAudioTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    eng::setLogEcho(false);
    audio = GetParam() ? dummyDevice() : std::make_unique<SdlAudio>(false);
    if (GetParam() && !audio->hasDevice()) GTEST_SKIP() << "SDL has no dummy audio driver";
    // Drops the lines logged while opening, so tests count only what they cause themselves.
    eng::takeLogLines();
  }
  void TearDown() override {
    // Destroyed while the echo is still off, so whatever closing logs stays out of the test
    // output.
    audio.reset();
    eng::setLogEcho(true);
  }
  std::unique_ptr<SdlAudio> audio;
};

}  // namespace

TEST_P(SdlAudioTest, MusicStates) {
  std::string track = writeWav("track.wav", 2.0);
  // Each step builds on the state the last one left. A pause before any play changes nothing, and
  // a resume after a stop does not bring the music back.
  struct Step {
    const char* op;
    bool playing;
  } steps[] = {{"pause", false}, {"play", true},    {"pause", false}, {"resume", true},
               {"stop", false},  {"resume", false}, {"play", true},   {"play", true}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.op);
    std::string op = s.op;
    if (op == "play") audio->playBackgroundMusic(track, true);
    if (op == "pause") audio->pauseBackgroundMusic();
    if (op == "resume") audio->resumeBackgroundMusic();
    if (op == "stop") audio->stopBackgroundMusic();
    EXPECT_EQ(audio->isBackgroundMusicPlaying(), s.playing);
  }
  // Volumes are held between 0 and 1: 1.7 becomes 1 and -1 becomes 0.
  audio->setBackgroundMusicVolume(1.7f);
  EXPECT_EQ(audio->getBackgroundMusicVolume(), 1.0f);
  audio->setBackgroundMusicVolume(-1);
  EXPECT_EQ(audio->getBackgroundMusicVolume(), 0.0f);
  audio->setEffectsVolume(0.25f);
  EXPECT_EQ(audio->getEffectsVolume(), 0.25f);
}

TEST_P(SdlAudioTest, EffectIdsAreNeverReusedAndStaleIdsStopNothing) {
  std::string tap = writeWav("tap.wav", 3.0);
  // Looped, so the effect cannot end by itself and only stopEffect can explain the change.
  unsigned a = audio->playEffect(tap, true);
  EXPECT_NE(a, 0u);
  EXPECT_TRUE(audio->isEffectPlaying(a));
  audio->stopEffect(a);
  EXPECT_FALSE(audio->isEffectPlaying(a));
  unsigned b = audio->playEffect(tap, true);  // may take a's channel
  EXPECT_GT(b, a);
  // As b may sit on the channel a had, stopping has to go by the id and not by the channel.
  audio->stopEffect(a);  // stale: b keeps playing
  audio->stopEffect(0);
  EXPECT_TRUE(audio->isEffectPlaying(b));
  audio->pauseAllEffects();
  audio->resumeAllEffects();
  EXPECT_TRUE(audio->isEffectPlaying(b));
  // Not looped but three seconds long, so it is still running when stopAllEffects ends it.
  unsigned c = audio->playEffect(tap, false, 1.5f, -0.7f, 0.5f);
  EXPECT_GT(c, b);
  audio->stopAllEffects();
  EXPECT_FALSE(audio->isEffectPlaying(b));
  EXPECT_FALSE(audio->isEffectPlaying(c));
  // Stopping everything does not restart the numbering.
  EXPECT_GT(audio->playEffect(tap), c);
  // More effects than channels: every one still gets its own id.
  unsigned last = 0;
  for (int i = 0; i < 40; ++i) {
    unsigned id = audio->playEffect(tap, true);
    EXPECT_GT(id, last);
    last = id;
  }
}

TEST_P(SdlAudioTest, MissingOrCorruptFilesStaySilentWithOneLogLine) {
  fs::path dir = tempDir();
  // Each temporary stream is closed at the end of its statement, so the files are complete before
  // the audio code opens them.
  std::ofstream(dir / "corrupt.mp3") << "ID3 certainly not a sound";
  std::ofstream(dir / "corrupt music.mp3") << "ID3 certainly not music";
  std::ofstream(dir / "empty.wav");
  struct Case {
    std::string file;
    bool music;
  } cases[] = {
      {(dir / "missing.mp3").string(), false},      {(dir / "corrupt.mp3").string(), false},
      {(dir / "empty.wav").string(), false},        {(dir / "missing music.mp3").string(), true},
      {(dir / "corrupt music.mp3").string(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Three tries of the same file must add up to a single line, so a failure has to be remembered
    // per file.
    for (int i = 0; i < 3; ++i) {
      if (c.music) {
        audio->playBackgroundMusic(c.file, true);
        EXPECT_TRUE(audio->isBackgroundMusicPlaying());  // the game sees no difference
      } else {
        audio->preloadEffect(c.file);
        // A file that cannot be played still gets a real id, so callers need no special case.
        EXPECT_NE(audio->playEffect(c.file), 0u);
        audio->waitForEffects();  // the worker's answer is taken up
        audio->update();
      }
    }
    size_t lines = eng::takeLogLines().size();
    // Without a device no line is expected, not even for a missing file.
    EXPECT_EQ(lines, audio->hasDevice() ? 1u : 0u);
  }
}

TEST_P(SdlAudioTest, EffectSamplesAreTheFileAsTheDeviceMixesIt) {
  std::string tap = writeWav("one second.wav", 1.0);
  auto s = audio->effectSamples(tap);
  EXPECT_TRUE(audio->effectSamples(tempDir() / "missing.wav").data.empty());
  if (!audio->hasDevice()) {
    EXPECT_TRUE(s.data.empty());
    return;
  }
  ASSERT_EQ(s.channels, 2);
  ASSERT_EQ(s.rate, 44100);
  // Resampled from 22050 Hz mono: one second still, the square wave's level kept.
  EXPECT_NEAR(static_cast<double>(s.data.size()) / 2, 44100.0, 44.0);
  // The threshold lies below the 2000 of the wave to leave room for what resampling does at the
  // edges. About half of the samples should pass, 44100 of 88200, and a third is asked for.
  auto loud = std::count_if(s.data.begin(), s.data.end(), [](int16_t v) { return v > 1500; });
  EXPECT_GT(loud, static_cast<long>(s.data.size() / 3));
}

INSTANTIATE_TEST_SUITE_P(DeviceAndSilent, SdlAudioTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Device" : "Silent"; });

TEST(SdlAudioFallback, NoDeviceMeansSilentWithOneLine) {
  eng::setLogEcho(false);
  eng::takeLogLines();
  // SDL has no driver of this name, so opening the device fails.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  {
    SdlAudio audio;
    audio.waitForDevice();
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_FALSE(audio.hasDevice());
    // Takes the one line about the fallback, so the check at the end sees only what the effect
    // calls add.
    auto lines = eng::takeLogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("silently"), std::string::npos);
    unsigned id = audio.playEffect("tap button.mp3");
    EXPECT_TRUE(audio.isEffectPlaying(id));
    audio.stopEffect(id);
    EXPECT_FALSE(audio.isEffectPlaying(id));
    EXPECT_TRUE(eng::takeLogLines().empty());
  }
  eng::setLogEcho(true);
}

TEST(SdlAudioOpening, SoundsAskedForWhileTheDeviceOpensPlaySilentlyOrLate) {
  // The device opens in the background: what the game asks for meanwhile never fails,
  // effects of then stay silent and the music starts once the device is there.
  eng::setLogEcho(false);
  std::string track = writeWav("late track.wav", 2.0);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  {
    SdlAudio audio;
    // Set before the device is ready, so the volume has to be remembered and applied later, which
    // the check against half of MIX_MAX_VOLUME proves.
    audio.setBackgroundMusicVolume(0.5f);
    audio.playBackgroundMusic(track, true);
    unsigned early = audio.playEffect(track);
    audio.preloadEffect(track);
    audio.pauseAllEffects();
    audio.resumeAllEffects();
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.waitForDevice();
    unsetenv("SDL_AUDIODRIVER");
    // If SDL has no dummy driver, only the calls made before the wait are tested.
    if (audio.hasDevice()) {
      EXPECT_TRUE(audio.isBackgroundMusicPlaying());
      EXPECT_NE(Mix_PlayingMusic(), 0) << "the music started late";
      EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);
      // The early effect is over although the same file plays when asked for now: effects are not
      // made up for, unlike the music.
      EXPECT_FALSE(audio.isEffectPlaying(early));
      unsigned now = audio.playEffect(track);
      EXPECT_TRUE(audio.isEffectPlaying(now));
    }
    audio.update();  // nothing left to take up
  }
  unsetenv("SDL_AUDIODRIVER");
  eng::setLogEcho(true);
}

// Effects are decoded on the worker: the main thread never decodes, and a play asked for
// before its effect is ready starts once it is, or stays silent.
class SdlAudioAhead : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::setLogEcho(false);
    audio = dummyDevice();
    if (!audio->hasDevice()) GTEST_SKIP() << "SDL has no dummy audio driver";
  }
  void TearDown() override {
    audio.reset();
    eng::setLogEcho(true);
  }
  // Whether any mixer channel sounds (an effect that only waits does not).
  bool sounding() const {
    for (int ch = 0; ch < SdlAudio::kChannels; ++ch)
      if (Mix_Playing(ch)) return true;
    return false;
  }
  std::unique_ptr<SdlAudio> audio;
};

TEST_F(SdlAudioAhead, EffectsDecodedAheadPlayAtOnceAndNoneDecodesOnTheMainThread) {
  std::string a = writeWav("ahead a.wav", 0.5), b = writeWav("ahead b.wav", 0.5);
  // Both files are asked for twice, yet the count below expects two decodes, so repeated requests
  // must be merged.
  audio->preloadEffects({a, b, a});
  audio->preloadEffect(b);
  // Without the wait the play below could come before the decoding is done and count as asked
  // early.
  audio->waitForEffects();
  unsigned id = audio->playEffect(a);
  EXPECT_TRUE(sounding());
  EXPECT_TRUE(audio->isEffectPlaying(id));
  // Reading the samples must use what the worker decoded, or onMainThread below would not stay 0.
  EXPECT_FALSE(audio->effectSamples(b).data.empty());
  const auto& s = audio->effectStats();
  EXPECT_EQ(s.decoded, 2u);
  EXPECT_EQ(s.onMainThread, 0u);
  EXPECT_EQ(s.askedEarly, 0u);
  EXPECT_GT(s.bytes, 0u);
}

TEST_F(SdlAudioAhead, AnEffectAskedBeforeItIsReadyStartsLateOrStaysSilent) {
  std::string tap = writeWav("early tap.wav", 0.5);
  // A limit of 0 makes any wait too long for a one-shot, and 3600 is far more than the test takes.
  // A loop ignores the limit, as the third row shows.
  struct Case {
    const char* what;
    bool loop;
    double lateLimit;
    bool stopFirst, pauseFirst;
    bool starts;
  } cases[] = {
      {"a one-shot in time", false, 3600, false, false, true},
      {"a one-shot too late", false, 0, false, false, false},
      {"a loop however late", true, 0, false, false, true},
      {"a loop stopped before it started", true, 3600, true, false, false},
      {"a one-shot stopped before it started", false, 3600, true, false, false},
      {"effects paused: it waits for the resume", false, 3600, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new object for each row also starts its counters at zero, which the exact counts at the
    // end depend on.
    audio = dummyDevice();  // nothing decoded yet
    audio->setLateLimit(c.lateLimit);
    // Holds the worker back, so the play below surely comes before its effect is ready instead of
    // racing with it.
    audio->holdDecoding(true);
    unsigned id = audio->playEffect(tap, c.loop);
    EXPECT_TRUE(audio->isEffectPlaying(id));  // wanted: it waits
    EXPECT_FALSE(sounding());
    if (c.stopFirst) audio->stopEffect(id);
    if (c.pauseFirst) audio->pauseAllEffects();
    audio->holdDecoding(false);
    audio->waitForEffects();
    // The order matters: the worker is let go, its result is awaited, and only update() takes it
    // up and starts the waiting effect.
    audio->update();
    if (c.pauseFirst) {
      // Mix_Playing counts paused channels too, so this shows that the effect has not started at
      // all rather than started and paused.
      EXPECT_FALSE(sounding());
      EXPECT_TRUE(audio->isEffectPlaying(id));
      audio->resumeAllEffects();
      audio->update();
    }
    // The file lasts half a second, so even a one-shot that has just started is still sounding
    // here.
    EXPECT_EQ(sounding(), c.starts);
    EXPECT_EQ(audio->isEffectPlaying(id), c.starts);
    const auto& s = audio->effectStats();
    EXPECT_EQ(s.askedEarly, 1u);
    EXPECT_EQ(s.playedLate, c.starts ? 1u : 0u);
    // Only an effect given up for being late counts as dropped, which is the second row. One the
    // game stopped itself does not.
    EXPECT_EQ(s.dropped, !c.starts && !c.stopFirst ? 1u : 0u);
    EXPECT_EQ(s.onMainThread, 0u);
    audio->stopAllEffects();
  }
}

TEST_F(SdlAudioAhead, AnUnreadableEffectAskedEarlyIsDroppedAndAQueueFullOfThemToo) {
  // With decoding held, none of the requests can be answered, so they pile up beyond the number of
  // channels.
  audio->holdDecoding(true);
  for (int i = 0; i < SdlAudio::kChannels + 3; ++i)
    audio->playEffect((tempDir() / "never there.wav").string());
  audio->holdDecoding(false);
  audio->waitForEffects();
  audio->update();
  const auto& s = audio->effectStats();
  EXPECT_EQ(s.askedEarly, SdlAudio::kChannels + 3u);
  EXPECT_EQ(s.dropped, SdlAudio::kChannels + 3u);
  EXPECT_EQ(s.decoded, 1u);  // asked for many times, tried once
  EXPECT_EQ(eng::takeLogLines().size(), 1u);
}

TEST_F(SdlAudioAhead, DecodedEffectsStayInTheirBudgetLettingGoOfTheLeastRecentlyPlayed) {
  // 40 s of 22050 Hz mono is 6.7 MB at the device's 44100 Hz stereo: two fit, three do not.
  std::string files[] = {writeWav("long 1.wav", 40), writeWav("long 2.wav", 40),
                         writeWav("long 3.wav", 40)};
  audio->preloadEffects({files[0], files[1]});
  audio->waitForEffects();
  // This leaves the second file as the least recently played, so it is the one to go when the
  // third arrives.
  audio->playEffect(files[0], true);  // sounding: kept, and the most recently played
  audio->preloadEffect(files[2]);
  audio->waitForEffects();
  // A reference to live counters: the checks after the last playEffect read the new values through
  // it.
  const auto& s = audio->effectStats();
  EXPECT_EQ(s.evicted, 1u);
  EXPECT_LE(s.bytes, SdlAudio::kDecodedBudget);
  // The peak is held to the budget as well, so room has to be made before the new effect is
  // counted, not after.
  EXPECT_LE(s.peakBytes, SdlAudio::kDecodedBudget);
  audio->stopAllEffects();
  // The one let go decodes again when it is played: late, not on the main thread.
  audio->playEffect(files[1]);
  EXPECT_EQ(s.askedEarly, 1u);
  EXPECT_EQ(s.onMainThread, 0u);
}
