#include "engine/store/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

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

// A bad line as a log can show it: printable bytes as they are, the rest as \xNN.
std::string excerpt(const std::string& line) {
  constexpr size_t kShown = 40;
  std::string out;
  for (size_t i = 0; i < line.size() && i < kShown; ++i) {
    auto c = static_cast<unsigned char>(line[i]);
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  if (line.size() > kShown) out += "...";
  return out;
}

// One line of the file into `values`; false when it is not of the format.
bool parseLine(const std::string& line, std::map<std::string, bool>& values) {
  size_t eq = line.rfind('=');
  if (eq == std::string::npos || eq == 0) return false;
  std::string key, value = line.substr(eq + 1);
  if (!unescapeKey(line.substr(0, eq), key)) return false;
  if (value != "true" && value != "false") return false;
  values[key] = value == "true";
  return true;
}

// Every good line into `values`; the bad ones are logged (the first few) and counted.
size_t parse(const std::string& text, const std::string& path,
             std::map<std::string, bool>& values) {
  constexpr size_t kLogged = 5;
  size_t bad = 0, lineNo = 0, at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#' || parseLine(line, values)) continue;
    if (++bad <= kLogged)
      log("store: %s line %zu is not KEY=true or KEY=false, skipped: %s", path.c_str(), lineNo,
          excerpt(line).c_str());
  }
  if (bad > kLogged) log("store: %s: %zu more bad lines skipped", path.c_str(), bad - kLogged);
  return bad;
}

// Where a write to `path` lands: through symbolic links to the file they name (a link that
// names nothing yet names the file to make).
std::string resolveLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    if (ec) return path;
    if (target.is_relative()) target = std::filesystem::path(path).parent_path() / target;
    path = target.lexically_normal().string();
  }
  return path;
}

bool processGone(long pid) {
  if (pid <= 0) return false;
  if (pid == static_cast<long>(::getpid())) return true;  // an earlier process with our number
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Temporary files of writes to `target` whose process died before the rename.
void removeStaleTemporaries(const std::string& target) {
  namespace fs = std::filesystem;
  fs::path file(target);
  fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const std::string base = file.filename().string();
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    for (const std::string& prefix : {base + ".tmp.", base + ".bad.tmp."}) {
      if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
      const std::string digits = name.substr(prefix.size());
      long pid = 0;
      auto r = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
      if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) continue;
      struct stat st;
      if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      if (processGone(pid) && ::unlink(it->path().c_str()) == 0)
        log("store: removed %s, left by a write that did not finish", it->path().c_str());
    }
  }
}

// Reads a regular file of at most `max` bytes. Returns the errno of a failure, or EFBIG
// when the file holds more; ENODEV when the path is not a regular file.
int readSmallFile(const std::string& path, size_t max, std::string& out) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return ENODEV;  // never opened: a FIFO would block, a device feed
  if (st.st_size > static_cast<off_t>(max)) return EFBIG;
  // Non-blocking: should the path turn into a FIFO between the look and the open.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno;
  int error = 0;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) error = ENODEV;
  out.clear();
  char buf[16 * 1024];
  while (!error) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
    if (out.size() > max) error = EFBIG;  // a file that grows, or one that lies about its size
  }
  ::close(fd);
  return error;
}

void syncFolder(const std::string& file) {
  std::filesystem::path p(file);
  std::string dir = p.has_parent_path() ? p.parent_path().string() : ".";
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

KeyValueStore::KeyValueStore(std::string path) : path_(std::move(path)) {}

KeyValueStore::FileState KeyValueStore::fileState() {
  load();
  return state_;
}

void KeyValueStore::load() {
  if (loaded_) return;
  loaded_ = true;
  values_.clear();
  const std::string target = resolveLinks(path_);
  removeStaleTemporaries(target);
  std::string text;
  int error = readSmallFile(target, kMaxBytes, text);
  if (error == ENOENT) {
    state_ = FileState::Missing;
    log("store: no file at %s yet, starting empty", path_.c_str());
    return;
  }
  if (error == ENODEV) {
    state_ = FileState::NotAFile;
    log("store: %s is not a file (a folder, FIFO or device): starting empty, and nothing "
        "will be written there",
        path_.c_str());
    return;
  }
  if (error == EFBIG) {
    state_ = FileState::Unreadable;
    log("store: %s is larger than %zu bytes, not a store of this game: starting empty, the "
        "file is kept as it is",
        path_.c_str(), kMaxBytes);
    return;
  }
  if (error) {
    state_ = FileState::Unreadable;
    log("store: cannot read %s (%s): starting empty, the file is kept as it is", path_.c_str(),
        std::strerror(error));
    return;
  }
  if (parse(text, path_, values_) > 0) {
    state_ = FileState::BadLines;
    badBytes_ = std::move(text);
  } else {
    state_ = FileState::Read;
  }
}

bool KeyValueStore::getBool(const std::string& key, bool fallback) {
  load();
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

void KeyValueStore::setBool(const std::string& key, bool value) {
  load();
  auto [it, added] = values_.try_emplace(key, value);
  if (added || it->second != value) unsaved_ = true;
  it->second = value;
}

const std::map<std::string, bool>& KeyValueStore::values() {
  load();
  return values_;
}

// Writes `text` to a temporary file next to `target`, syncs it, renames it over the target
// and syncs the folder: a reader sees the old file or the new one, never half of one, and
// the new one survives a power cut once this returns true.
bool KeyValueStore::writeFile(const std::string& target, const std::string& text) {
  const std::string tmp = target + ".tmp." + std::to_string(::getpid());
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
  int fd = ::open(tmp.c_str(), flags, 0666);
  if (fd < 0 && errno == EEXIST && ::unlink(tmp.c_str()) == 0)
    fd = ::open(tmp.c_str(), flags, 0666);
  if (fd < 0) {
    log("store: cannot write %s: %s", tmp.c_str(), std::strerror(errno));
    return false;
  }
  bool ok = true;
  for (size_t done = 0; ok && done < text.size();) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = std::rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok) {
    log("store: cannot write %s: %s", target.c_str(), std::strerror(errno));
    ::unlink(tmp.c_str());
    return false;
  }
  syncFolder(target);
  return true;
}

bool KeyValueStore::flush() {
  load();
  if (state_ == FileState::Unreadable || state_ == FileState::NotAFile) {
    if (!refusalLogged_) log("store: not writing over %s, which could not be read", path_.c_str());
    refusalLogged_ = true;
    return false;
  }
  namespace fs = std::filesystem;
  const std::string target = resolveLinks(path_);
  std::error_code ec;
  if (fs::path(target).has_parent_path())
    fs::create_directories(fs::path(target).parent_path(), ec);

  if (state_ == FileState::BadLines) {
    // The old file goes aside first: nothing it held is lost without a copy.
    if (!writeFile(target + ".bad", badBytes_)) return false;
    log("store: the old %s is kept as %s.bad", path_.c_str(), target.c_str());
    badBytes_.clear();
    badBytes_.shrink_to_fit();
  }
  std::string text = "# mallday store\n";
  for (const auto& [key, value] : values_)
    text += escapeKey(key) + (value ? "=true\n" : "=false\n");
  if (!writeFile(target, text)) return false;
  state_ = FileState::Read;
  if (flushHook() && !flushHook()(path_, text)) {
    log("store: cannot keep a copy of %s", path_.c_str());
    return false;
  }
  unsaved_ = false;
  return true;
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
