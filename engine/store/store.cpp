#include "engine/store/store.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/base/log.h"

namespace eng {

namespace {

std::function<bool(const std::string&, const std::string&)>& flushHook() {
  static std::function<bool(const std::string&, const std::string&)> hook;
  return hook;
}

// File format: one "KEY=true" or "KEY=false" a line; '%', '=', '#', CR and LF in keys are
// written as %XX ('#' too, so that a key starting with it is not read back as a comment).
// Lines starting with '#' are comments.
std::string escapeKey(const std::string& key) {
  std::string out;
  for (char ch : key) {
    if (ch == '%' || ch == '=' || ch == '#' || ch == '\n' || ch == '\r') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(ch));
      out += buf;
    } else {
      out += ch;
    }
  }
  return out;
}

bool unescapeKey(const std::string& in, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out += in[i];
      continue;
    }
    if (i + 2 >= in.size()) return false;
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      return -1;
    };
    int hi = hex(in[i + 1]), lo = hex(in[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

// Parses the whole file; false when any line is not of the format.
bool parse(const std::string& text, std::map<std::string, bool>& values) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.rfind('=');
    if (eq == std::string::npos || eq == 0) return false;
    std::string key, value = line.substr(eq + 1);
    if (!unescapeKey(line.substr(0, eq), key)) return false;
    if (value == "true") {
      values[key] = true;
    } else if (value == "false") {
      values[key] = false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

KeyValueStore::KeyValueStore(std::string path) : path_(std::move(path)) {}

void KeyValueStore::load() {
  if (loaded_) return;
  loaded_ = true;
  values_.clear();
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    log("store: no file at %s yet, starting empty", path_.c_str());
    return;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::map<std::string, bool> parsed;
  if (in.bad() || !parse(text.str(), parsed)) {
    log("store: %s is unreadable, starting empty", path_.c_str());
    return;
  }
  values_ = std::move(parsed);
}

bool KeyValueStore::getBool(const std::string& key, bool fallback) {
  load();
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

void KeyValueStore::setBool(const std::string& key, bool value) {
  load();
  values_[key] = value;
}

const std::map<std::string, bool>& KeyValueStore::values() {
  load();
  return values_;
}

bool KeyValueStore::flush() {
  load();
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target(path_);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);

  // Write everything to a temporary file next to the target, then rename it over the
  // target: a reader sees the old file or the new one, never half of one.
  std::string tmp = path_ + ".tmp." + std::to_string(::getpid());
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    log("store: cannot write %s", tmp.c_str());
    return false;
  }
  std::string text = "# mallday store\n";
  for (const auto& [key, value] : values_)
    text += escapeKey(key) + (value ? "=true\n" : "=false\n");
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = std::fflush(f) == 0 && ok;
  ok = ::fsync(fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(tmp.c_str(), path_.c_str()) == 0;
  if (ok && flushHook()) ok = flushHook()(path_, text);
  if (!ok) {
    std::remove(tmp.c_str());
    log("store: cannot write %s", path_.c_str());
  }
  return ok;
}

namespace Store {

namespace {
std::unique_ptr<KeyValueStore>& slot() {
  static std::unique_ptr<KeyValueStore> store;
  return store;
}
}  // namespace

void setFlushHook(std::function<bool(const std::string& path, const std::string& text)> hook) {
  flushHook() = std::move(hook);
}

std::string defaultPath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && home[0] ? home : ".") + "/.local/share";
  }
  return base + "/mallday/store.txt";
}

KeyValueStore& get() {
  auto& s = slot();
  if (!s) s = std::make_unique<KeyValueStore>(defaultPath());
  return *s;
}

void setPath(const std::string& path) { slot() = std::make_unique<KeyValueStore>(path); }

}  // namespace Store

}  // namespace eng
