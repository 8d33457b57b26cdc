/*
 * Formats a line, echoes it to stderr unless that is turned off, and keeps it until takeLogLines()
 * collects it. One mutex guards the kept lines and the echo flag, so several threads may log.
 */
#include "engine/base/log.h"

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <iterator>
#include <mutex>

namespace eng {
namespace {

struct LogState {
  std::mutex mutex;
  std::deque<std::string> lines;
  bool echo = true;
};

LogState& state() {
  // Built on first use, so logging works during static initialisation too.
  static LogState s;
  return s;
}

// Lines kept for the runner when nobody collects them (a long run without dumps).
constexpr size_t kMaxKeptLines = 10000;

}  // namespace

void log(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  std::string line;
  if (n >= 0 && static_cast<size_t>(n) < sizeof buffer) {
    line.assign(buffer, static_cast<size_t>(n));
  } else if (n >= 0) {
    line.resize(static_cast<size_t>(n) + 1);
    // The first pass used up args, so it is started again. n leaves out the closing zero: 1023
    // characters fit the buffer, 1024 come here.
    va_start(args, format);
    std::vsnprintf(line.data(), line.size(), format, args);
    va_end(args);
    line.resize(static_cast<size_t>(n));
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();

  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (s.echo) std::fprintf(stderr, "%s\n", line.c_str());
  // At 10000 lines the oldest makes room for the new one.
  if (s.lines.size() >= kMaxKeptLines) s.lines.pop_front();
  s.lines.push_back(std::move(line));
}

std::vector<std::string> takeLogLines() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  std::vector<std::string> out(std::make_move_iterator(s.lines.begin()),
                               std::make_move_iterator(s.lines.end()));
  s.lines.clear();
  return out;
}

void setLogEcho(bool echo) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.echo = echo;
}

}  // namespace eng
