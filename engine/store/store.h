// Key-value store of booleans, kept in one file (by default under the user's data folder,
// XDG_DATA_HOME or ~/.local/share, "mallday/store.txt").
//
// Nothing saved is lost by a bad file:
// - the file is read line by line: every good line is kept, a bad one is skipped and logged;
//   before the first write over a file with bad lines, its old bytes go to "<path>.bad";
// - a file that exists but cannot be read (no permission, larger than kMaxBytes, a folder,
//   a FIFO or a device at the path) is logged once and never written over;
// - a write goes to a temporary file that is synced, renamed over the file and the folder
//   synced after, so that a reader or a power cut sees the old file or the new one; temporary
//   files a killed write left behind are removed at the next start;
// - a path that is a symbolic link is written through: the link's target gets the new file.
//
//   auto& store = eng::Store::get();
//   if (!store.getBool("FIRST_TIME", false)) { store.setBool("FIRST_TIME", true); store.flush(); }
#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <string>

namespace eng {

class KeyValueStore {
 public:
  // The game keeps a handful of keys: a larger file is not ours.
  static constexpr size_t kMaxBytes = 1 << 20;

  // What the first read found at the path.
  enum class FileState {
    Missing,     // nothing there yet: the first write makes it
    Read,        // read whole, every line good
    BadLines,    // read, some lines skipped: kept as <path>.bad at the first write
    Unreadable,  // there, but not readable (permission, read error, too large): kept as is
    NotAFile,    // a folder, FIFO, device or socket: never opened, never written over
  };

  explicit KeyValueStore(std::string path);
  bool getBool(const std::string& key, bool fallback = false);
  void setBool(const std::string& key, bool value);
  // Writes the file now; false (and one log line) when it cannot or must not.
  bool flush();
  // A value was set since the last write (what a quitting window still writes).
  bool unsaved() const { return unsaved_; }
  const std::map<std::string, bool>& values();
  const std::string& path() const { return path_; }
  FileState fileState();

 private:
  void load();
  bool writeFile(const std::string& target, const std::string& text);
  std::string path_;
  std::map<std::string, bool> values_;
  std::string badBytes_;  // the file as read, while it still needs its .bad copy
  FileState state_ = FileState::Missing;
  bool loaded_ = false;
  bool refusalLogged_ = false;
  bool unsaved_ = false;
};

namespace Store {
KeyValueStore& get();
void setPath(const std::string& path);
std::string defaultPath();
// Called after each write of the file with its whole text, for a platform that keeps a
// copy where the file system forgets (the browser); false makes the flush fail.
void setFlushHook(std::function<bool(const std::string& path, const std::string& text)> hook);
}  // namespace Store

}  // namespace eng
