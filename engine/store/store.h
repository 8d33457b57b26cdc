// Key-value store of booleans, kept in one file (by default under the user's data folder,
// XDG_DATA_HOME or ~/.local/share, "mallday/store.txt"). Written atomically: a temporary
// file, then rename. A missing or corrupt file reads as empty and is logged once.
//
//   auto& store = eng::Store::get();
//   if (!store.getBool("FIRST_TIME", false)) { store.setBool("FIRST_TIME", true); store.flush(); }
#pragma once
#include <functional>
#include <map>
#include <string>

namespace eng {

class KeyValueStore {
 public:
  explicit KeyValueStore(std::string path);
  bool getBool(const std::string& key, bool fallback = false);
  void setBool(const std::string& key, bool value);
  // Writes the file now; false (and one log line) when it cannot.
  bool flush();
  const std::map<std::string, bool>& values();
  const std::string& path() const { return path_; }

 private:
  void load();
  std::string path_;
  std::map<std::string, bool> values_;
  bool loaded_ = false;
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
