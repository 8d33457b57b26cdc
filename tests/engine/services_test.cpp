// The small services of the engine: the recording audio backend, the key-value store, the
// registry of scenes and globals, the shared random source and the substitute native bridge.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/app/application.h"
#include "engine/audio/null/null_audio.h"
#include "engine/base/log.h"
#include "engine/native/null/null_native.h"
#include "engine/platform/main.h"
#include "engine/random/random.h"
#include "engine/runner/registry.h"
#include "engine/store/store.h"

namespace fs = std::filesystem;

namespace {

// Returns the bytes as they are, without newline conversion. A file that can't be opened gives an
// empty string.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces what the file held. The stream is flushed and closed when the function returns, so a
// store made afterwards sees the whole text.
void writeFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// A fresh folder per test, removed afterwards.
class TempDir {
 public:
  // mkdtemp fills in the X's in place, so it needs the string's own writable buffer. It returns a
  // pointer into that buffer, which is copied into dir_ before pattern goes away.
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "mallday-test-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
  }
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  // Links inside are removed as links, without following them.
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The name may contain slashes, as in "sub/store.txt"; nothing is created.
  fs::path operator/(const std::string& name) const { return fs::path(dir_) / name; }
  // Lists the top level only, folders and links included. Directory order is unspecified, so the
  // names are sorted and tests can compare whole lists, which also exposes forgotten temporary
  // files.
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
  // insert reports whether the id was new, so a repeated id shows up at once.
  std::set<unsigned> ids;
  unsigned first = audio.playEffect("a.mp3");
  EXPECT_NE(first, 0u);
  ids.insert(first);
  // Ended before the loop starts, so that a backend which recycled free ids would have this one to
  // hand out again.
  audio.stopEffect(first);
  // Plays looping and single effects in turn and stops every third, so ids are given out with both
  // live and stopped effects around.
  for (int i = 0; i < 50; ++i) {
    unsigned id = audio.playEffect("b.mp3", i % 2 == 0);
    EXPECT_TRUE(ids.insert(id).second) << "id " << id << " handed out twice";
    if (i % 3 == 0) audio.stopEffect(id);
  }
  unsigned live = audio.playEffect("voice.mp3");
  // Counted while voice.mp3 is live. The three stops that follow name effects that are not live,
  // so neither this number nor the voice may change.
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

// Walks the music through play, pause, resume and stop, then compares the record of calls. A call
// without effect is recorded too: the resume after the stop starts nothing, yet it appears in the
// list as a second resumeMusic.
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
  // A stop ends the playing but keeps the name of the last file.
  EXPECT_EQ(audio.musicFile(), "LEVEL SCREEN MUSIC.mp3");
  audio.setBackgroundMusicVolume(7);  // clamped
  EXPECT_FLOAT_EQ(audio.getBackgroundMusicVolume(), 1.0f);
  audio.setEffectsVolume(-1);
  EXPECT_FLOAT_EQ(audio.getEffectsVolume(), 0.0f);
  // The last argument is the volume, found again in calls[8] together with the id that was
  // returned.
  unsigned id = audio.playEffect("tap button.mp3", false, 1, 0, 0.5f);
  audio.stopEffect(id);
  audio.pauseAllEffects();
  audio.resumeAllEffects();
  audio.stopAllEffects();
  audio.preloadEffect("clock_ticking.mp3");

  // Takes the record and leaves it empty, as the last check of this test confirms.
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

// ---- work after the first frame ----

TEST(AfterFirstFrame, WaitsForTheHoldAndRunsInOrderElseAtOnce) {
  std::vector<std::string> done;
  // With no hold in place the work runs before the call returns.
  eng::afterFirstFrame([&] { done.push_back("unheld"); });
  EXPECT_EQ(done, std::vector<std::string>{"unheld"});
  eng::holdUntilFirstFrame(true);
  // When the hold ends, "first" runs and asks for more work. That work runs at once instead of
  // joining the queue, so it lands between "first" and "second".
  eng::afterFirstFrame([&] {
    done.push_back("first");
    eng::afterFirstFrame([&] { done.push_back("asked by first"); });
  });
  eng::afterFirstFrame([&] { done.push_back("second"); });
  // An empty function is accepted and adds nothing: the final count is four entries, none of them
  // from here.
  eng::afterFirstFrame(nullptr);
  EXPECT_EQ(done.size(), 1u);
  // Letting go runs the waiting work, in the order it was asked for, before the call returns.
  eng::holdUntilFirstFrame(false);
  EXPECT_EQ(done, (std::vector<std::string>{"unheld", "first", "asked by first", "second"}));
  eng::holdUntilFirstFrame(false);  // nothing twice
  EXPECT_EQ(done.size(), 4u);
}

// ---- store ----

TEST(Store, RoundTripThroughTheFile) {
  TempDir dir;
  auto path = dir / "sub/store.txt";  // the folder is made on the first flush
  {
    // This store lives only inside the block, so the second one below can know the values from the
    // file alone.
    eng::KeyValueStore s(path.string());
    EXPECT_FALSE(s.getBool("FIRST_TIME"));
    EXPECT_TRUE(s.getBool("FIRST_TIME", true));
    s.setBool("FIRST_TIME", true);
    // The file holds lines of KEY=value, so an equals sign, a newline or a percent sign in a key
    // has to be escaped on writing and restored on reading. The next key would pass for a comment
    // if written as it is.
    s.setBool("odd key = with\nnewline %", false);
    s.setBool("#not a comment", true);
    ASSERT_TRUE(s.flush());
  }
  eng::KeyValueStore again(path.string());
  EXPECT_TRUE(again.getBool("FIRST_TIME"));
  // The default is true on purpose: a lost key would answer true, so false must have come from the
  // file.
  EXPECT_FALSE(again.getBool("odd key = with\nnewline %", true));
  EXPECT_TRUE(again.getBool("#not a comment"));
  EXPECT_EQ(again.values().size(), 3u);
}

// Covers both outcomes of replacing the file: after a success only the new file is there, and
// after a failure the old contents are untouched and no temporary is left.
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
  // The file inside keeps the folder from being empty, and shows afterwards that nothing in it was
  // disturbed.
  writeFile(blocked / "keep", "x");
  eng::KeyValueStore b(blocked.string());
  b.setBool("A", true);
  // Drops earlier lines, so the check below sees only what the failed flush logged.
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
  // The hook is shared by all stores and holds references to this test's locals, which is why it
  // is taken out again at the end.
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
  // No value has changed since the first flush, yet the flush must still reach the hook and report
  // its refusal.
  EXPECT_FALSE(s.flush());
  EXPECT_FALSE(eng::takeLogLines().empty());
  eng::Store::setFlushHook(nullptr);
}

// For each damaged text: good lines are kept, bad ones are logged, and the first flush puts the
// original bytes in store.txt.bad before the clean file takes their place.
TEST(Store, BadLinesAreSkippedGoodOnesKeptAndTheOldFileSetAside) {
  using namespace std::string_literals;
  eng::setLogEcho(false);
  struct Case {
    std::string text;
    std::map<std::string, bool> kept;
    size_t badLines;
  };
  // In the second row a missing equals sign, an empty key, a broken % escape and TRUE in capitals
  // make four bad lines. In the last, comments and blank lines count as neither good nor bad, a
  // carriage return after a value is accepted, and the bad second C leaves the first one's true.
  // The s suffix keeps the zero bytes, where a plain literal would end.
  const Case cases[] = {
      {"A=true\nFIRST_TIME=maybe\nB=false\n", {{"A", true}, {"B", false}}, 1},
      {"no equals sign\n=true\nK%G1=true\nA=TRUE\nB=true\n", {{"B", true}}, 4},
      {"FIRST_TIME=true\n\x00\x01garbage\nX=false"s, {{"FIRST_TIME", true}, {"X", false}}, 1},
      {"\xff\xfe\x00\x01\r\nC=true\r\n# comment\n\nC=false junk\n"s, {{"C", true}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    auto path = dir / "store.txt";
    writeFile(path, c.text);
    // A copy from some earlier time is already there, and the first flush must replace it.
    writeFile(dir / "store.txt.bad", "an older copy");
    eng::takeLogLines();
    eng::KeyValueStore s(path.string());
    EXPECT_EQ(s.values(), c.kept);
    EXPECT_EQ(s.fileState(), eng::KeyValueStore::FileState::BadLines);
    EXPECT_EQ(eng::takeLogLines().size(), c.badLines);  // one line per bad line

    s.setBool("FIRST_TIME", true);
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(readFile(dir / "store.txt.bad"), c.text);  // the old bytes, exactly
    // What the new file should hold: the kept values plus the one just set. In the first row this
    // gives FIRST_TIME a value again after "maybe" was thrown out.
    auto expected = c.kept;
    expected["FIRST_TIME"] = true;
    EXPECT_EQ(eng::KeyValueStore(path.string()).values(), expected);

    // Only the first write over the bad file makes the copy.
    writeFile(dir / "store.txt.bad", "kept");
    s.setBool("Z", true);
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(readFile(dir / "store.txt.bad"), "kept");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"store.txt", "store.txt.bad"}));
  }
  {
    // The copy is made once even when the write after it fails (the file turned into a
    // folder meanwhile): a second try keeps the copy of the old bytes.
    TempDir dir;
    writeFile(dir / "store.txt", "A=true\nbad\n");
    // Loaded while the damaged file is still there, so the store owes a copy of it at the first
    // flush.
    eng::KeyValueStore s((dir / "store.txt").string());
    ASSERT_EQ(s.fileState(), eng::KeyValueStore::FileState::BadLines);
    fs::remove(dir / "store.txt");
    fs::create_directory(dir / "store.txt");
    // A folder with something in it can't be replaced by a rename, so the flush below fails after
    // the copy has been made.
    writeFile(dir / "store.txt/x", "x");
    EXPECT_FALSE(s.flush());
    fs::remove_all(dir / "store.txt");
    // Now nothing is at the path and the flush succeeds. The copy must still be the damaged file,
    // and A survives because the store held it in memory.
    EXPECT_TRUE(s.flush());
    EXPECT_EQ(readFile(dir / "store.txt.bad"), "A=true\nbad\n");
    EXPECT_TRUE(eng::KeyValueStore((dir / "store.txt").string()).getBool("A"));
  }
  // A whole file of garbage logs a few lines, not one per line.
  TempDir dir;
  std::string garbage;
  // A thousand bad lines may log at most six lines in all, while the small cases above log one for
  // each.
  for (int i = 0; i < 1000; ++i) garbage += "x\n";
  writeFile(dir / "store.txt", garbage);
  eng::takeLogLines();
  EXPECT_TRUE(eng::KeyValueStore((dir / "store.txt").string()).values().empty());
  EXPECT_LE(eng::takeLogLines().size(), 6u);
}

// Whatever sits at the path, the game starts, and a file it could not read is never
// replaced: only a missing file is made.
TEST(Store, MissingUnreadableAndNotAFileAreToldApartAndOnlyMissingIsWritten) {
  using State = eng::KeyValueStore::FileState;
  eng::setLogEcho(false);
  TempDir dir;
  writeFile(dir / "good.txt", "A=true\n");
  writeFile(dir / "empty.txt", "");
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // One byte over the limit. Its text would read as a comment, so the size alone makes it
  // unreadable.
  std::string big(eng::KeyValueStore::kMaxBytes + 1, '#');
  writeFile(dir / "big.txt", big);
  writeFile(dir / "locked.txt", "A=true\n");
  // Nobody but root can open this file now. The folder can still be removed, since deleting
  // depends on the folder's permissions.
  fs::permissions(dir / "locked.txt", fs::perms::none);
  // A null in logged means that the first read must log nothing.
  struct Case {
    std::string path;
    State state;
    const char* logged;  // in the line the first read logs
  };
  const Case cases[] = {
      {(dir / "nothing.txt").string(), State::Missing, "no file"},
      {(dir / "good.txt").string(), State::Read, nullptr},
      {(dir / "empty.txt").string(), State::Read, nullptr},
      {(dir / "folder").string(), State::NotAFile, "not a file"},
      {(dir / "fifo").string(), State::NotAFile, "not a file"},  // would hang an open
      {"/dev/zero", State::NotAFile, "not a file"},              // would feed gigabytes
      {(dir / "big.txt").string(), State::Unreadable, "larger than"},
      {"/proc/self/mem", State::Unreadable, "cannot read"},  // a read error, even for root
      {(dir / "locked.txt").string(), State::Unreadable, "cannot read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Where the file can be read in spite of its permissions, the state would be Read, so the row
    // is left out.
    if (c.path == (dir / "locked.txt").string() && ::access(c.path.c_str(), R_OK) == 0)
      continue;  // root reads it anyway
    eng::takeLogLines();
    eng::KeyValueStore s(c.path);
    EXPECT_EQ(s.fileState(), c.state);
    auto lines = eng::takeLogLines();
    if (c.logged) {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
    } else {
      EXPECT_TRUE(lines.empty());
    }
    s.setBool("FIRST_TIME", true);
    // An empty file counts as read and may be replaced. For the other states the store keeps
    // working in memory, but flush returns false.
    bool writable = c.state == State::Missing || c.state == State::Read;
    EXPECT_EQ(s.flush(), writable);
    // Asked a second time, flush must give the same answer, and a refusal must not be logged
    // again.
    EXPECT_EQ(s.flush(), writable);
    EXPECT_LE(eng::takeLogLines().size(), 1u);  // a refusal is said once
  }
  EXPECT_EQ(readFile(dir / "big.txt"), big);
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
  EXPECT_TRUE(fs::is_empty(dir / "folder"));
  // nothing.txt is the one new name: it was missing and has been written. No copy or temporary
  // stands beside the others.
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"big.txt", "empty.txt", "fifo", "folder",
                                                   "good.txt", "locked.txt", "nothing.txt"}));
}

// Temporary files carry the number of the process that wrote them, and a starting store uses that
// number to tell leftovers from writes still under way. The second half checks that writing
// through a link leaves the link in place.
TEST(Store, StaleTemporariesGoAtTheNextStartAndALinkIsWrittenThrough) {
  eng::setLogEcho(false);
  TempDir dir;
  writeFile(dir / "store.txt", "A=true\n");
  // Left by killed writes: a process that is gone (pid 1 is init: alive and kept), and our
  // own number from an earlier process.
  pid_t gone = ::fork();
  // The child leaves through _exit, so it neither runs the parent's exit handlers nor flushes
  // copies of its buffers.
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  // The child has been waited for by now, so its number belongs to no process.
  const std::string stale = "store.txt.tmp." + std::to_string(gone);
  // No other live process can have our number, and this one has not written yet, so the file must
  // be a leftover.
  const std::string own = "store.txt.tmp." + std::to_string(::getpid());
  const std::string staleBad = "store.txt.bad.tmp." + std::to_string(gone);
  // Three of the six have to go. The others stay: process 1 is alive, x is no process number, and
  // other.txt belongs to another store.
  for (const auto& name : {stale, own, staleBad, std::string("store.txt.tmp.1"),
                           std::string("store.txt.tmp.x"), std::string("other.txt.tmp.9")})
    writeFile(dir / name, "half a fi");
  // The cleanup happens in the constructor, before anything is set or flushed.
  eng::KeyValueStore s((dir / "store.txt").string());
  EXPECT_TRUE(s.getBool("A"));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"other.txt.tmp.9", "store.txt",
                                                   "store.txt.tmp.1", "store.txt.tmp.x"}));

  // A link at the path stays a link; the file it names gets the write.
  TempDir linked;
  fs::create_directory(linked / "real");
  writeFile(linked / "real/store.txt", "A=true\n");
  // The target is relative to the folder of the link, not to the working directory. The second
  // link names a file that doesn't exist yet, and the flush has to create it.
  fs::create_symlink("real/store.txt", linked / "store.txt");
  fs::create_symlink("real/later.txt", linked / "dangling.txt");
  for (const char* name : {"store.txt", "dangling.txt"}) {
    SCOPED_TRACE(name);
    eng::KeyValueStore l((linked / name).string());
    l.setBool("B", true);
    ASSERT_TRUE(l.flush());
    // Renaming a temporary over the link itself would have left a plain file here.
    EXPECT_TRUE(fs::is_symlink(linked / name));
    EXPECT_TRUE(eng::KeyValueStore((linked / name).string()).getBool("B"));
  }
  // A was only in the file behind the link, so finding it shows that the store also read through
  // the link before writing.
  EXPECT_TRUE(eng::KeyValueStore((linked / "real/store.txt").string()).getBool("A"));
  EXPECT_TRUE(eng::KeyValueStore((linked / "real/later.txt").string()).getBool("B"));
}

TEST(Store, DefaultPathFollowsXdg) {
  // Copied into strings, because setenv may invalidate the pointer that getenv returned.
  std::string saved = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
  std::string home = getenv("HOME") ? getenv("HOME") : "";
  setenv("XDG_DATA_HOME", "/data/x", 1);
  EXPECT_EQ(eng::Store::defaultPath(), "/data/x/mallday/store.txt");
  setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored, as XDG says
  setenv("HOME", "/home/kid", 1);
  EXPECT_EQ(eng::Store::defaultPath(), "/home/kid/.local/share/mallday/store.txt");
  setenv("HOME", home.c_str(), 1);
  // Unset and empty are treated alike: either way the variable ends up unset.
  if (saved.empty())
    unsetenv("XDG_DATA_HOME");
  else
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

// Without --assets the binary looks beside itself (the build folder), then in the installed
// tree at the same place relative to itself, wherever that tree was moved.
TEST(AssetRoot, BuildFolderFirstThenTheInstalledTree) {
  // Each row makes its own folder with bin in it and, as the flags say, assets beside the binary,
  // in the installed tree, in both or in neither.
  struct Case {
    const char* name;
    bool beside, installed;
    const char* expect;  // relative to the case's folder
  } cases[] = {
      {"build", true, false, "bin/assets"},
      {"installed", false, true, "share/mallday/assets"},
      {"both", true, true, "bin/assets"},
      {"neither", false, false, "bin/assets"},
  };
  TempDir tmp;
  for (const Case& c : cases) {
    fs::path root = tmp / c.name;
    fs::create_directories(root / "bin");
    if (c.beside) fs::create_directories(root / "bin/assets");
    if (c.installed) fs::create_directories(root / "share/mallday/assets");
    // The argument is the binary's folder. Strings are compared, so the installed path must come
    // back without a "bin/../" in it. With neither tree present the answer is still the path
    // beside the binary.
    EXPECT_EQ(eng::defaultAssetRoot((root / "bin").string()), (root / c.expect).string()) << c.name;
  }
}

// ---- registry ----

TEST(Registry, SetGlobalsByNameAndElement) {
  // Static because the registry keeps these addresses, and they must stay valid after the test
  // returns.
  static bool flag = true;
  static int level = 1;
  static unsigned sfx = 0;
  static float scale = 1.0f;
  static int prices[15] = {};
  eng::registry::addGlobal("t_flag", &flag);
  eng::registry::addGlobal("t_level", &level);
  eng::registry::addGlobal("t_sfx", &sfx);
  eng::registry::addGlobal("t_scale", &scale);
  // The count makes it an array, with elements 0 to 14.
  eng::registry::addGlobal("t_prices", prices, 15);
  EXPECT_EQ(eng::registry::globals().at("t_prices").count, 15u);

  struct Row {
    const char* name;
    const char* value;
    const char* error;  // "" = accepted
  };
  // Values are checked against the type of the variable: 2.5 and 1e12 are numbers but don't fit an
  // int, and -1 doesn't fit an unsigned. An array needs an index, while a single value also
  // accepts [0].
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
    // Accepted rows have an empty text here, which is found in any string, so for them only the
    // check above decides.
    EXPECT_NE(error.find(r.error), std::string::npos) << error;
  }
  // The values left at the end show that refused writes changed nothing: flag still has its true
  // from "1" after "yes" was refused, and sfx its largest value after -1.
  EXPECT_TRUE(flag);
  EXPECT_EQ(level, 1);  // the last accepted write was t_level[0] = 1
  EXPECT_EQ(sfx, 4294967295u);
  EXPECT_FLOAT_EQ(scale, 0.8f);
  EXPECT_EQ(prices[3], 12);
  EXPECT_EQ(prices[14], 20);
}

// findScene hands back the factory without calling it: made is 1 only after f() runs. An unknown
// name gives something that tests as false, so a caller has to check before calling.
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
  // The replay after the second seed must draw in the same order, whole numbers first and then
  // crand, to get the same results.
  for (int i = 0; i < 20; ++i) a.push_back(eng::Random::uniformInt(1, 7));
  for (int i = 0; i < 20; ++i) ca.push_back(eng::Random::crand());
  eng::Random::seed(7);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(eng::Random::uniformInt(1, 7), a[i]);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(eng::Random::crand(), ca[i]);

  // About 180 draws fall on each of the 11 values from 10 to 20, so a value missing from the set
  // means that it can't be reached, not bad luck.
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
    // Bit 31 should be set in about 2000 of 4000 draws, give or take 32, so the limits of 1700 and
    // 2300 leave ample room. About one draw in sixteen lies above 0xf0000000. A source of only 31
    // bits would fail both checks.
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
  // Every call made through the bridge is recorded, the unknown method too, which makes five
  // callString and one callVoid. setBannerHeight sets an answer and is not recorded.
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[5].method, "showRectangleBanner");
  EXPECT_EQ(calls[5].sig, "(I)V");
  EXPECT_EQ(calls[5].args, std::vector<int32_t>{4});
  EXPECT_TRUE(n.takeCalls().empty());
}

}  // namespace

// Nobody takes the calls in the window build: the record keeps its newest calls only.
TEST(NullServices, RecordsThatNobodyTakesStayBounded) {
  eng::NullNative native;
  eng::NullAudio audio;
  // Past three times the bound, so the records must shed old calls more than once or keep shedding
  // them.
  const size_t n = 3 * eng::NullNative::kMaxCalls + 7;
  // Appended: "text" + std::string&& sets off a false -Wrestrict in GCC 12 at -O3.
  for (size_t i = 0; i < n; ++i) {
    // The number in each name lets the checks below recognise the very last call.
    native.callVoid("C", std::string("m").append(std::to_string(i)), "()V", {});
    audio.playEffect(std::string("e").append(std::to_string(i)).append(".mp3"));
  }
  // pendingCalls looks at the record without emptying it. The size may be below the bound, so it
  // is left open how many calls go at a time.
  EXPECT_LE(native.pendingCalls().size(), eng::NullNative::kMaxCalls);
  EXPECT_LE(audio.pendingCalls().size(), eng::NullAudio::kMaxCalls);
  EXPECT_EQ(native.pendingCalls().back().method, std::string("m").append(std::to_string(n - 1)));
  EXPECT_EQ(audio.pendingCalls().back().file, "e" + std::to_string(n - 1) + ".mp3");
  // Kept and dropped calls must add up to all n, so no call vanishes uncounted.
  EXPECT_EQ(native.pendingCalls().size() + native.droppedCalls(), n);
  EXPECT_EQ(audio.pendingCalls().size() + audio.droppedCalls(), n);
}
