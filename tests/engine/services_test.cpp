// The small services of the engine: the recording audio backend, the key-value store, the
// registry of scenes and globals, the shared random source and the substitute native bridge.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/audio/null/null_audio.h"
#include "engine/base/log.h"
#include "engine/native/null/null_native.h"
#include "engine/random/random.h"
#include "engine/runner/registry.h"
#include "engine/store/store.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// A fresh folder per test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "mallday-test-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path operator/(const std::string& name) const { return fs::path(dir_) / name; }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::string dir_;
};

// ---- audio ----

TEST(NullAudio, EffectIdsAreNeverReusedAndStaleStopsDoNothing) {
  eng::NullAudio audio;
  std::set<unsigned> ids;
  unsigned first = audio.playEffect("a.mp3");
  EXPECT_NE(first, 0u);
  ids.insert(first);
  audio.stopEffect(first);
  for (int i = 0; i < 50; ++i) {
    unsigned id = audio.playEffect("b.mp3", i % 2 == 0);
    EXPECT_TRUE(ids.insert(id).second) << "id " << id << " handed out twice";
    if (i % 3 == 0) audio.stopEffect(id);
  }
  unsigned live = audio.playEffect("voice.mp3");
  size_t before = audio.liveEffectCount();
  audio.stopEffect(0);      // no effect has id 0
  audio.stopEffect(first);  // stopped long ago
  audio.stopEffect(live + 1000);
  EXPECT_EQ(audio.liveEffectCount(), before);
  EXPECT_TRUE(audio.isEffectLive(live));
  audio.stopEffect(live);
  EXPECT_FALSE(audio.isEffectLive(live));
  audio.stopEffect(live);  // twice: still nothing else stops
  EXPECT_EQ(audio.liveEffectCount(), before - 1);
}

TEST(NullAudio, RecordsEveryCallAndTracksMusic) {
  eng::NullAudio audio;
  audio.playBackgroundMusic("LEVEL SCREEN MUSIC.mp3", true);
  audio.setBackgroundMusicVolume(0.6f);
  EXPECT_TRUE(audio.isBackgroundMusicPlaying());
  audio.pauseBackgroundMusic();
  EXPECT_FALSE(audio.isBackgroundMusicPlaying());
  EXPECT_TRUE(audio.musicPaused());
  audio.resumeBackgroundMusic();
  EXPECT_TRUE(audio.isBackgroundMusicPlaying());
  audio.stopBackgroundMusic();
  audio.resumeBackgroundMusic();  // nothing to resume after a stop
  EXPECT_FALSE(audio.isBackgroundMusicPlaying());
  EXPECT_EQ(audio.musicFile(), "LEVEL SCREEN MUSIC.mp3");
  audio.setBackgroundMusicVolume(7);  // clamped
  EXPECT_FLOAT_EQ(audio.getBackgroundMusicVolume(), 1.0f);
  audio.setEffectsVolume(-1);
  EXPECT_FLOAT_EQ(audio.getEffectsVolume(), 0.0f);
  unsigned id = audio.playEffect("tap button.mp3", false, 1, 0, 0.5f);
  audio.stopEffect(id);
  audio.pauseAllEffects();
  audio.resumeAllEffects();
  audio.stopAllEffects();
  audio.preloadEffect("clock_ticking.mp3");

  auto calls = audio.takeCalls();
  std::vector<std::string> ops;
  for (const auto& c : calls) ops.push_back(c.op);
  EXPECT_EQ(ops, (std::vector<std::string>{"playMusic", "musicVolume", "pauseMusic", "resumeMusic",
                                           "stopMusic", "resumeMusic", "musicVolume",
                                           "effectsVolume", "play", "stop", "pauseAll", "resumeAll",
                                           "stopAll", "preload"}));
  EXPECT_TRUE(calls[0].loop);
  EXPECT_FLOAT_EQ(calls[1].volume, 0.6f);
  EXPECT_EQ(calls[8].file, "tap button.mp3");
  EXPECT_EQ(calls[8].id, id);
  EXPECT_FLOAT_EQ(calls[8].volume, 0.5f);
  EXPECT_EQ(calls[9].id, id);
  EXPECT_TRUE(audio.takeCalls().empty());
}

// ---- store ----

TEST(Store, RoundTripThroughTheFile) {
  TempDir dir;
  auto path = dir / "sub/store.txt";  // the folder is made on the first flush
  {
    eng::KeyValueStore s(path.string());
    EXPECT_FALSE(s.getBool("FIRST_TIME"));
    EXPECT_TRUE(s.getBool("FIRST_TIME", true));
    s.setBool("FIRST_TIME", true);
    s.setBool("odd key = with\nnewline %", false);
    s.setBool("#not a comment", true);
    ASSERT_TRUE(s.flush());
  }
  eng::KeyValueStore again(path.string());
  EXPECT_TRUE(again.getBool("FIRST_TIME"));
  EXPECT_FALSE(again.getBool("odd key = with\nnewline %", true));
  EXPECT_TRUE(again.getBool("#not a comment"));
  EXPECT_EQ(again.values().size(), 3u);
}

TEST(Store, FlushReplacesTheFileWholeAndLeavesNoTemporary) {
  TempDir dir;
  auto path = dir / "store.txt";
  eng::KeyValueStore s(path.string());
  s.setBool("A", true);
  ASSERT_TRUE(s.flush());
  std::string first = readFile(path);
  s.setBool("B", false);
  ASSERT_TRUE(s.flush());
  EXPECT_EQ(dir.names(), std::vector<std::string>{"store.txt"});
  EXPECT_NE(readFile(path), first);

  // A write that cannot finish (the target is a folder, so the rename fails) leaves the
  // old contents alone and cleans up after itself.
  auto blocked = dir / "blocked";
  fs::create_directory(blocked);
  writeFile(blocked / "keep", "x");
  eng::KeyValueStore b(blocked.string());
  b.setBool("A", true);
  eng::takeLogLines();
  EXPECT_FALSE(b.flush());
  EXPECT_TRUE(fs::is_directory(blocked));
  EXPECT_EQ(readFile(blocked / "keep"), "x");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"blocked", "store.txt"}));
  EXPECT_FALSE(eng::takeLogLines().empty());
}

// The flush hook sees each written text whole, and its refusal fails the flush.
TEST(Store, FlushHookGetsTheTextAndCanFailTheFlush) {
  TempDir dir;
  auto path = dir / "store.txt";
  std::vector<std::string> copies;
  bool accept = true;
  eng::Store::setFlushHook([&](const std::string& p, const std::string& text) {
    EXPECT_EQ(p, path.string());
    copies.push_back(text);
    return accept;
  });
  eng::KeyValueStore s(path.string());
  s.setBool("FIRST_TIME", true);
  EXPECT_TRUE(s.flush());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0], readFile(path));
  accept = false;
  eng::takeLogLines();
  EXPECT_FALSE(s.flush());
  EXPECT_FALSE(eng::takeLogLines().empty());
  eng::Store::setFlushHook(nullptr);
}

TEST(Store, MissingOrCorruptFileReadsAsEmptyAndIsLoggedOnce) {
  eng::setLogEcho(false);
  TempDir dir;
  const std::string corrupt[] = {
      "FIRST_TIME=maybe\n",
      "no equals sign\n",
      "=true\n",
      "K%G1=true\n",
      std::string("FIRST_TIME=true\n\x00\x01garbage", 25),
  };
  for (const std::string& text : corrupt) {
    SCOPED_TRACE(text);
    auto path = dir / "store.txt";
    writeFile(path, text);
    eng::takeLogLines();
    eng::KeyValueStore s(path.string());
    EXPECT_FALSE(s.getBool("FIRST_TIME"));
    EXPECT_TRUE(s.values().empty());
    s.getBool("other");
    EXPECT_EQ(eng::takeLogLines().size(), 1u);
    // Writing again repairs it.
    s.setBool("FIRST_TIME", true);
    ASSERT_TRUE(s.flush());
    EXPECT_TRUE(eng::KeyValueStore(path.string()).getBool("FIRST_TIME"));
  }
  eng::takeLogLines();
  eng::KeyValueStore missing((dir / "nothing.txt").string());
  EXPECT_TRUE(missing.values().empty());
  missing.getBool("x");
  EXPECT_EQ(eng::takeLogLines().size(), 1u);
  // An empty file is a valid, empty store: nothing to report.
  writeFile(dir / "empty.txt", "");
  eng::KeyValueStore empty((dir / "empty.txt").string());
  EXPECT_TRUE(empty.values().empty());
  EXPECT_TRUE(eng::takeLogLines().empty());
}

TEST(Store, DefaultPathFollowsXdg) {
  std::string saved = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
  std::string home = getenv("HOME") ? getenv("HOME") : "";
  setenv("XDG_DATA_HOME", "/data/x", 1);
  EXPECT_EQ(eng::Store::defaultPath(), "/data/x/mallday/store.txt");
  setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored, as XDG says
  setenv("HOME", "/home/kid", 1);
  EXPECT_EQ(eng::Store::defaultPath(), "/home/kid/.local/share/mallday/store.txt");
  setenv("HOME", home.c_str(), 1);
  if (saved.empty())
    unsetenv("XDG_DATA_HOME");
  else
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

// ---- registry ----

TEST(Registry, SetGlobalsByNameAndElement) {
  static bool flag = true;
  static int level = 1;
  static unsigned sfx = 0;
  static float scale = 1.0f;
  static int prices[15] = {};
  eng::registry::addGlobal("t_flag", &flag);
  eng::registry::addGlobal("t_level", &level);
  eng::registry::addGlobal("t_sfx", &sfx);
  eng::registry::addGlobal("t_scale", &scale);
  eng::registry::addGlobal("t_prices", prices, 15);
  EXPECT_EQ(eng::registry::globals().at("t_prices").count, 15u);

  struct Row {
    const char* name;
    const char* value;
    const char* error;  // "" = accepted
  };
  const Row table[] = {
      {"t_flag", "false", ""},
      {"t_flag", "1", ""},
      {"t_flag", "yes", "not a bool"},
      {"t_level", "3", ""},
      {"t_level", "2.5", "not a whole number"},
      {"t_level", "x", "not a number"},
      {"t_level", "1e12", "out of range"},
      {"t_sfx", "4294967295", ""},
      {"t_sfx", "-1", "out of range"},
      {"t_scale", "0.8", ""},
      {"t_prices[3]", "12", ""},
      {"t_prices[14]", "20", ""},
      {"t_prices[15]", "1", "out of range"},
      {"t_prices", "1", "is an array"},
      {"t_prices[]", "1", "bad"},
      {"t_prices[-1]", "1", "bad index"},
      {"t_level[0]", "1", ""},
      {"nope", "1", "unknown global: nope"},
  };
  for (const Row& r : table) {
    SCOPED_TRACE(std::string(r.name) + " " + r.value);
    std::string error;
    bool ok = eng::registry::setGlobal(r.name, r.value, &error);
    EXPECT_EQ(ok, std::string(r.error).empty());
    EXPECT_NE(error.find(r.error), std::string::npos) << error;
  }
  EXPECT_TRUE(flag);
  EXPECT_EQ(level, 1);  // the last accepted write was t_level[0] = 1
  EXPECT_EQ(sfx, 4294967295u);
  EXPECT_FLOAT_EQ(scale, 0.8f);
  EXPECT_EQ(prices[3], 12);
  EXPECT_EQ(prices[14], 20);
}

TEST(Registry, ScenesByName) {
  int made = 0;
  eng::registry::addScene("T_Scene", [&made] {
    ++made;
    return eng::Ptr<eng::Scene>();
  });
  auto f = eng::registry::findScene("T_Scene");
  ASSERT_TRUE(f);
  f();
  EXPECT_EQ(made, 1);
  EXPECT_FALSE(eng::registry::findScene("Missing_Scene"));
  auto names = eng::registry::sceneNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "T_Scene"), names.end());
}

// ---- random ----

TEST(Random, SeededRunsRepeatAndStayInRange) {
  eng::Random::seed(7);
  std::vector<int> a;
  std::vector<uint32_t> ca;
  for (int i = 0; i < 20; ++i) a.push_back(eng::Random::uniformInt(1, 7));
  for (int i = 0; i < 20; ++i) ca.push_back(eng::Random::crand());
  eng::Random::seed(7);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(eng::Random::uniformInt(1, 7), a[i]);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(eng::Random::crand(), ca[i]);

  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int v = eng::Random::uniformInt(10, 20);
    ASSERT_GE(v, 10);
    ASSERT_LE(v, 20);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 11u);  // both ends are reached
  // The 32-bit source covers the whole range: high bits are set as often as not.
  int high = 0;
  uint32_t maxSeen = 0;
  for (int i = 0; i < 4000; ++i) {
    uint32_t r = eng::Random::crand();
    high += (r >> 31) & 1;
    maxSeen = std::max(maxSeen, r);
  }
  EXPECT_GT(high, 1700);
  EXPECT_LT(high, 2300);
  EXPECT_GT(maxSeen, 0xf0000000u);
}

// ---- native bridge ----

TEST(NullNative, AnswersAndRecords) {
  eng::NullNative n;
  const std::string cls = "org/mallday/Bridge", str = "()Ljava/lang/String;";
  EXPECT_EQ(n.callString(cls, "bannerHeight", str), "0");
  n.setBannerHeight(90);
  EXPECT_EQ(n.callString(cls, "bannerHeight", str), "90");
  EXPECT_EQ(n.callString(cls, "isIconLoaded", str), "NO");
  EXPECT_EQ(n.callString(cls, "isAlertLoaded", str), "NO");
  EXPECT_EQ(n.callString(cls, "somethingElse", str), "0");
  EXPECT_TRUE(n.callVoid(cls, "showRectangleBanner", "(I)V", {4}));
  auto calls = n.takeCalls();
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[5].method, "showRectangleBanner");
  EXPECT_EQ(calls[5].sig, "(I)V");
  EXPECT_EQ(calls[5].args, std::vector<int32_t>{4});
  EXPECT_TRUE(n.takeCalls().empty());
}

}  // namespace
